/*
 * Forwards pointer events to the panel and keeps a drag from ending in a click. A press stores its
 * position, a drag past the tolerance makes the button not interactable, and the release starts a
 * routine that makes it interactable again. Each release stops the previous routine first, so an
 * older wait cannot end early for a newer release.
 */
#include "farm/button_in_slideable_panel.h"

#include "engine/scene/node.h"
#include "engine/ui/controls.h"
#include "farm/slideable_panel_script.h"

namespace sheep {

void ButtonInSlideablePanel::VisitRefs(eng::RefVisitor& v) { v(slideablePanelScript); }

void ButtonInSlideablePanel::OnPointerDown(const eng::ui::PointerEvent& e) {
  if (slideablePanelScript) slideablePanelScript->OnPointerDown(e);
  pressPosition_ = e.position;
  pressed_ = true;
}

void ButtonInSlideablePanel::OnDrag(const eng::ui::PointerEvent& e) {
  if (slideablePanelScript) slideablePanelScript->OnPointerMove(e);
  // Squared lengths avoid a square root: a move of (6, 8) gives 100 and may still click, (8, 8)
  // gives 128 and may not.
  if (!pressed_ || (e.position - pressPosition_).SqrMagnitude() <= buttonMoveTolerance * buttonMoveTolerance) return;
  // The release of a drag must not click.
  if (auto* button = node().Get<eng::ui::Button>()) button->interactable = false;
}

void ButtonInSlideablePanel::OnPointerUp(const eng::ui::PointerEvent& e) {
  if (slideablePanelScript) slideablePanelScript->OnPointerUp(e);
  StopRoutine(reenable_);
  reenable_ = StartRoutine(ReenableButtonAfterRelease(), "reenable button");
  pressed_ = false;
}

// Waits out the click that follows the release in the same frame.
eng::Task<> ButtonInSlideablePanel::ReenableButtonAfterRelease() {
  eng::Seconds wait{kReenableSeconds};
  co_await wait;
  if (auto* button = node().Get<eng::ui::Button>()) button->interactable = true;
}

void ButtonInSlideablePanel::InvokeButtonClick() {
  if (auto* button = node().Get<eng::ui::Button>()) button->onClick();
}

}  // namespace sheep
