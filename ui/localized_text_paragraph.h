#pragma once
// Joins several localization keys into the text of its object, each piece with
// its own inline variables and markup, follows language changes, and can fit
// a parent's height to the text (sharing one height with sibling paragraphs).
#include <map>
#include <string>
#include <vector>

#include "engine/async/scheduler.h"
#include "engine/async/task.h"
#include "engine/core/signal.h"
#include "engine/scene/component.h"
#include "engine/scene/node.h"
#include "ui/inline_variable_object.h"
#include "ui/localization_manager.h"

namespace sheep {

class LocalizedTextParagraph : public eng::Component {
 public:
  std::vector<std::string> LocalizationKeys;      // in display order
  std::vector<std::string> OriginalEnglishTexts;  // per key, shown when it has no text; may be shorter
  bool AutoLineBreaks = false;                    // a line break between consecutive pieces
  bool autoSingleSpaceBetween = false;            // one space between consecutive pieces
  std::vector<ParagraphInlineVariableObject> inline_variables;
  std::vector<ParagraphRichTextTags> add_rich_text_tags;
  eng::Ref<eng::Node> parentToSetSizeAfterChange;  // optional: its height follows the text
  float bottomGapForParent = 0;
  float minimumHeightForParent = 0;
  eng::Signal<> onLocalize;  // after each localization and each re-fit
  bool ignoreOnVerticalLayoutChecks = false;  // read by the layout helpers, not here
  bool logging = false;
  std::vector<eng::Ref<LocalizedTextParagraph>> checkSizeForOtherLocalizedTextParagraphs;

  void Start() override;
  void OnEnable() override;
  void OnDestroy() override;
  void OnRectSizeChanged() override;
  void VisitRefs(eng::RefVisitor& v) override {
    v(parentToSetSizeAfterChange);
    v(onLocalize);
    v(checkSizeForOtherLocalizedTextParagraphs);
  }

  // Localizes now with the current keys, texts, variables and tags (runs the
  // start step when it has not run yet); nothing once destroyed.
  void RefreshLocalization();
  // Rebuilds the variable index from inline_variables at once.
  void BuildInlineVariableIndex();

  bool started() const { return startDone_; }
  bool subscribed() const { return subscription_.active(); }
  bool destroyed() const { return destroyed_; }

 private:
  void StartStep();
  void LocalizeStep();
  void BuildTagIndex();
  // The height the parent needs: rendered text + bottom gap, at least the minimum.
  float MeasureHeight(bool forceRebuild);
  void FitParent();
  void MatchHeight(float h);
  eng::Task<> LayoutRoutine();

  InstanceFlag startDone_;
  InstanceFlag destroyed_;
  InstanceFlag layoutPending_;
  InstanceFlag fitting_;  // a fit of a shared height that comes back here is dropped
  bool indexesDirty_ = true;
  std::map<int, ParagraphInlineVariableObject> variableIndex_;
  std::map<int, ParagraphRichTextTags> tagIndex_;
  struct OwnRoutine {  // a clone runs its own
    eng::RoutineHandle handle;
    OwnRoutine() = default;
    OwnRoutine(const OwnRoutine&) {}
    OwnRoutine& operator=(const OwnRoutine&) = delete;
  } layoutRoutine_;
  LanguageChangedSubscription subscription_;
};

}  // namespace sheep
