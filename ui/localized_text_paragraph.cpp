/*
 * Builds one string from the keys in order, writes it to the Text, and can size a parent node to
 * the measured height. Start, RefreshLocalization and language changes all lead to LocalizeStep,
 * which rebuilds the two index maps only when they are marked dirty. Rect size changes take
 * another path: they mark a layout as pending, and a routine fits the parent on a later frame.
 * Paragraphs that share a height call each other through FitParent and MatchHeight, and fitting_
 * stops the recursion.
 */
#include "ui/localized_text_paragraph.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <optional>

#include "engine/core/log.h"
#include "engine/ui/graphic.h"

namespace sheep {
namespace {

// The tolerance is a millionth of the larger magnitude, so heights near 500 match when they differ
// by less than about 0.0005. The tiny floor lets two zeros compare equal, since the test is
// strict.
bool Approximately(float a, float b) {
  float tolerance = std::max(0.000001f * std::max(std::fabs(a), std::fabs(b)),
                             8 * std::numeric_limits<float>::denorm_min());
  return std::fabs(a - b) < tolerance;
}

// Resets the flag on every way out of the scope, so an early return or an exception in FitParent
// can't leave fitting_ set.
struct FlagScope {
  InstanceFlag& flag;
  explicit FlagScope(InstanceFlag& f) : flag(f) { flag = true; }
  ~FlagScope() { flag = false; }
};

}  // namespace

void LocalizedTextParagraph::Start() {
  // A RefreshLocalization before the first frame may have run it already.
  if (!startDone_) StartStep();
}

void LocalizedTextParagraph::StartStep() {
  if (!node().Get<eng::ui::Text>())
    eng::Log::Warn("LocalizedTextParagraph on " + node().Path() + " has no text to localize");
  indexesDirty_ = true;
  LocalizeStep();
  subscription_.Add(*this, &LocalizedTextParagraph::LocalizeStep);
  startDone_ = true;
}

void LocalizedTextParagraph::RefreshLocalization() {
  if (destroyed_) return;
  // The maps hold copies of the list entries, so edits to the public lists show only after a
  // rebuild.
  indexesDirty_ = true;
  if (startDone_)
    LocalizeStep();
  else
    StartStep();
}

void LocalizedTextParagraph::BuildInlineVariableIndex() {
  variableIndex_.clear();
  for (const ParagraphInlineVariableObject& v : inline_variables) {
    if (!variableIndex_.emplace(v.keyIndex, v).second)
      eng::Log::Error("paragraph " + node().Path() + " has two inline variable lists for key " +
                      std::to_string(v.keyIndex) + "; the first is used");
  }
}

void LocalizedTextParagraph::BuildTagIndex() {
  tagIndex_.clear();
  for (const ParagraphRichTextTags& t : add_rich_text_tags) {
    if (!tagIndex_.emplace(t.keyIndex, t).second)
      eng::Log::Error("paragraph " + node().Path() + " has two tag pairs for key " + std::to_string(t.keyIndex) +
                      "; the first is used");
  }
}

void LocalizedTextParagraph::LocalizeStep() {
  if (destroyed_) return;
  try {
    if (indexesDirty_) {
      BuildInlineVariableIndex();
      BuildTagIndex();
      indexesDirty_ = false;
    }
    auto* text = node().Get<eng::ui::Text>();
    if (!text) return;

    std::string result;
    const size_t n = LocalizationKeys.size();
    for (size_t i = 0; i < n; ++i) {
      const int position = static_cast<int>(i);
      std::string piece;
      auto tag = tagIndex_.find(position);
      if (tag != tagIndex_.end()) piece += tag->second.startTagText;
      if (std::optional<std::string> t = LocalizationManager::Localize(LocalizationKeys[i], &node()))
        piece += *t;
      else if (i < OriginalEnglishTexts.size())
        piece += OriginalEnglishTexts[i];
      // The start tag is part of the piece here, so a placeholder inside it is replaced too.
      if (auto vars = variableIndex_.find(position); vars != variableIndex_.end())
        ApplyInlineVariables(piece, vars->second.inline_variable_list);
      // Added after the variables are applied, so a placeholder in the end tag stays as written.
      if (tag != tagIndex_.end()) piece += tag->second.endTagText;
      // The last piece gets no separator; with both options on, the others end in a line break and
      // then a space.
      if (i + 1 < n) {
        if (AutoLineBreaks) piece += '\n';
        if (autoSingleSpaceBetween) piece += ' ';
      }
      result += piece;
    }
    // With no keys or an empty result the text on screen stays as it is.
    if (n >= 1 && !result.empty()) text->SetText(std::move(result));
    if (parentToSetSizeAfterChange) FitParent();
    onLocalize.Invoke();
  } catch (const std::exception& e) {
    eng::Log::Error("localizing " + node().Path() + " failed: " + e.what());
  }
}

float LocalizedTextParagraph::MeasureHeight(bool forceRebuild) {
  float rendered = 0;
  if (auto* text = node().Get<eng::ui::Text>()) {
    if (forceRebuild) text->ForceUpdate();
    rendered = std::max(text->renderedHeight(), 0.f);
  }
  return std::max(rendered + bottomGapForParent, minimumHeightForParent);
}

void LocalizedTextParagraph::FitParent() {
  // Paragraphs that list each other would otherwise ask each other back and forth.
  if (fitting_ || destroyed_) return;
  FlagScope scope(fitting_);
  float h = MeasureHeight(true);
  // The tallest paragraph decides: 120 here with 90 and 150 in the others gives 150.
  for (auto& other : checkSizeForOtherLocalizedTextParagraphs)
    if (other && other.get() != this) h = std::max(h, other->MeasureHeight(true));
  if (!std::isfinite(h)) {
    eng::Log::Error("paragraph " + node().Path() + " measured no usable height; parent left as it is");
    return;
  }
  eng::RectTransform* own = node().rect();
  if (!own || own->size().x < 0 || own->size().y < 0) return;
  eng::Node* parent = parentToSetSizeAfterChange.get();
  if (!parent || !parent->rect()) return;
  parent->rect()->SetSizeWithCurrentAnchors(eng::Axis::Vertical, h);
  // Copied: a size change above may edit the list.
  auto others = checkSizeForOtherLocalizedTextParagraphs;
  for (auto& other : others)
    if (other && other.get() != this) other->MatchHeight(h);
}

// Called by a paragraph that has just sized its own parent to h. If this one needs a different
// height it runs its own fit, which measures its own list; if the heights agree, a fit is needed
// only when this parent's current height is off.
void LocalizedTextParagraph::MatchHeight(float h) {
  if (fitting_ || destroyed_) return;
  float own = MeasureHeight(false);
  if (!Approximately(own, h)) {
    FitParent();
    return;
  }
  eng::Node* parent = parentToSetSizeAfterChange.get();
  if (!parent || !parent->rect()) return;
  float current = parent->rect()->size().y;
  if (current != own && !Approximately(current, own)) FitParent();
}

void LocalizedTextParagraph::OnRectSizeChanged() {
  if (destroyed_) return;
  layoutPending_ = true;
  // On an inactive node only the pending mark is kept, and OnEnable starts the routine later.
  if (node().activeInHierarchy() && !layoutRoutine_.handle.Running())
    layoutRoutine_.handle = StartRoutine(LayoutRoutine(), "paragraph layout");
}

void LocalizedTextParagraph::OnEnable() {
  if (layoutPending_ && !destroyed_ && !layoutRoutine_.handle.Running())
    layoutRoutine_.handle = StartRoutine(LayoutRoutine(), "paragraph layout");
}

eng::Task<> LocalizedTextParagraph::LayoutRoutine() {
  // One fit per frame while size changes keep coming.
  while (layoutPending_) {
    co_await eng::NextFrame{};
    if (destroyed_ || !node().activeInHierarchy()) co_return;
    // Cleared before the fit, so a size change during the fit sets it again and the loop runs for
    // another frame.
    layoutPending_ = false;
    if (parentToSetSizeAfterChange) FitParent();
    onLocalize.Invoke();
  }
}

void LocalizedTextParagraph::OnDestroy() {
  destroyed_ = true;
  subscription_.Remove();
}

}  // namespace sheep
