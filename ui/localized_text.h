#pragma once
// Shows one localization key on the text of its object, with inline variables
// and optional markup in front, and follows language changes.
#include <string>
#include <vector>

#include "engine/scene/component.h"
#include "ui/inline_variable_object.h"
#include "ui/localization_manager.h"

namespace sheep {

class LocalizedText : public eng::Component {
 public:
  std::string LocalizationKey;  // empty: not localized, OriginalEnglishText is shown
  std::vector<InlineVariableObject> inline_variables;
  std::string OriginalEnglishText;  // taken from the text at start
  std::string AddRichTextTagsToStart;

  void Start() override;
  void OnDestroy() override;

  // Localizes now with the current key, fallback text and inline variables
  // (runs the start step when it has not run yet); nothing once destroyed.
  void RefreshLocalization();

  bool started() const { return startDone_; }
  bool subscribed() const { return subscription_.active(); }
  bool destroyed() const { return destroyed_; }

 private:
  void StartStep();
  void LocalizeStep();
  void OnLanguageChanged();

  InstanceFlag startDone_;
  InstanceFlag destroyed_;
  LanguageChangedSubscription subscription_;
};

}  // namespace sheep
