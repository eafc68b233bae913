/*
 * Fits a parent's height to this object's text plus a bottom gap. Changes set a dirty flag and
 * start a pass that measures in the next frame, while an immediate request on an active object
 * measures at once. On an inactive object the flag stays set until OnEnable starts the pass.
 */
#include "ui/set_parent_size_for_text.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/ui/graphic.h"

namespace sheep {

void SetParentSizeForText::Start() { SetDirty(false); }

void SetParentSizeForText::OnEnable() {
  if (dirty_) StartDeferredPass();
}

void SetParentSizeForText::OnRectSizeChanged() {
  dirty_ = true;
  StartDeferredPass();
}

void SetParentSizeForText::SetDirty(bool immediate) {
  dirty_ = true;
  if (!immediate) {
    StartDeferredPass();
    return;
  }
  if (!node().activeInHierarchy()) return;  // served by the pass the next enable starts
  dirty_ = false;
  if (parentToSetSizeAfterChange) ApplyParentHeight();
}

void SetParentSizeForText::StartDeferredPass() {
  // A routine cannot run on an inactive object; the flag waits for OnEnable.
  if (!node().activeInHierarchy()) return;
  StartRoutine(DeferredPass(), "parent size for text");
}

eng::Task<> SetParentSizeForText::DeferredPass() {
  if (!dirty_) co_return;
  co_await eng::NextFrame{};
  // The object may have been switched off during the wait; leaving the flag set lets OnEnable try
  // again.
  if (!node().activeInHierarchy()) co_return;
  dirty_ = false;
  if (parentToSetSizeAfterChange) ApplyParentHeight();
}

void SetParentSizeForText::ApplyParentHeight() {
  eng::Node* target = parentToSetSizeAfterChange.get();
  if (!target || !target->rect()) return;
  auto* text = node().Get<eng::ui::Text>();
  if (!text) {
    eng::Log::Warn("parent size for text: no text on " + node().Path());
    return;
  }
  // Updates the text first, so that the height read next belongs to its current content.
  text->ForceUpdate();
  // The gap is added after the clamp, so a text with no height still leaves the parent as tall as
  // the gap.
  const float height = std::max(text->renderedHeight(), 0.f) + bottomGapForParent;
  eng::RectTransform& r = *target->rect();
  r.SetSizeDelta({r.sizeDelta().x, height});
  onSizeChange.Invoke();
}

}  // namespace sheep
