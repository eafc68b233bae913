// The feature-tutorial page driver: a page starts (or, after its tutorial has
// ended, only closes the view), runs its script, and shows its text with the
// one button that hides the view and runs the page's next actions.
#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include "barn_audio/audio_common_sound_effects_script.h"
#include "core/main_script.h"
#include "engine/core/log.h"
#include "engine/runtime/engine.h"
#include "engine/ui/controls.h"
#include "tutorial/feature_tutorial_page.h"
#include "tutorial/tutorial_manager_script.h"
#include "tutorial/tutorial_view_parts.h"
#include "ui/localized_text_paragraph.h"
#include "ui/tolvern_warning_manager.h"

namespace sheep {
namespace {

using tutorial_view::SetShown;
using tutorial_view::SetParagraph;

// Shortest gap between hiding the view and showing the next page, applied in PageRoutine unless
// the start is immediate.
constexpr float kPageGapSeconds = 0.1f;

float Now() { return static_cast<float>(eng::Time::time()); }

bool AnyDialogOpen(MainScript* hub) {
  TolvernWarningManager* dialogs = hub ? hub->tolvernWarningManager.get() : nullptr;
  return dialogs && !dialogs->allCreatedCurrentWarnings.empty();
}

}  // namespace

// The time stored here is what PageRoutine measures the page gap from, so a hide that skipped this
// method would let the next page follow with no gap.
void TutorialManagerScript::HideTutorialView() {
  SetTutorialViewOpen(false);
  lastTutorialViewHideTime = Now();
}

void TutorialManagerScript::CloseMenuTutorialView() {
  eng::Log::Info("tutorial: the view closes");
  HideTutorialView();
  SetShown(tutorialViewPanelTransform, false);
}

void TutorialManagerScript::StartMenuTutorial(const std::string& name, int page, bool immediate) {
  // Stored before the routine starts, because WaitRoutine and HideBlockersRoutine compare this
  // index with their own page to learn whether they are still current.
  menuTutorialPageIndex = page;
  MenuTutorialPageRoutine(name, page, immediate);
}

void TutorialManagerScript::MenuTutorialPageRoutine(const std::string& name, int page, bool immediate) {
  StartRoutine(PageRoutine(name, page, immediate), "MenuTutorialPageRoutine");
}

// The name is taken by value: the coroutine reads it after suspending, when a caller's string may
// be gone.
eng::Task<> TutorialManagerScript::PageRoutine(std::string name, int page, bool immediate) {
  if (currentlyInMenuTutorial && menuTutorialType == name) {
    // A hide at 5.00 s and a start at 5.03 s give a difference of 0.03, so the full 0.1 s is
    // waited and the page appears at about 5.13 s.
    if (!immediate && Now() - lastTutorialViewHideTime < kPageGapSeconds) co_await eng::Seconds{kPageGapSeconds};
  } else if (currentlyInMenuTutorial) {
    co_return;  // another tutorial runs
  } else {
    CloseMenuTutorialView();
    co_return;
  }
  auto closure = std::make_shared<FeatureTutorialPageClosure>(*this, name, page);
  eng::Log::Info("tutorial: " + name + " page " + std::to_string(page) + (immediate ? " at once" : ""));
  if (MainScript* hub = mainscript.get()) SetShown(hub->TutorialScreenTransform, true);
  SetShown(tutorialCircleMaskTransform, false);
  SetShown(tutorialBackgroundFullClickBlocker, true);
  SetShown(tutorialBackgroundSquareClickBlockerHolder, false);
  // The script is awaited before the closure's text, label and next actions are read, so what it
  // fills in there is what the page shows. The default blockers are set above it for the same
  // reason: the script can still change them.
  if (FeatureTutorialPageScript script = FindFeatureTutorialScript(name)) co_await script(closure);
  if (std::string(closure->text.english).empty()) co_return;  // a silent page

  SetShown(tutorialViewPanelTransform, true);
  SetParagraph(tutorialViewPanelText.get(), closure->text);
  SetShown(tutorialViewPanelNextButton, true);
  eng::ui::Button* button = tutorialViewPanelNextButton ? tutorialViewPanelNextButton->Get<eng::ui::Button>() : nullptr;
  if (button && !std::string(closure->label.english).empty()) {
    // Handlers left from an earlier page would otherwise run along with this page's actions.
    button->onClick.RemoveAll();
    eng::Ref<TutorialManagerScript> self(this);
    // The handler shares ownership of the closure, which must outlive this coroutine until the
    // click. The manager is held as a Ref and tested at the click.
    button->onClick.Add([self, closure] {
      if (TutorialManagerScript* m = self.get()) m->HideTutorialView();
      closure->nextActions.Invoke();
    });
    SetParagraph(tutorialViewPanelNextButtonText.get(), closure->label);
  }
  SetTutorialViewOpen(true);
  MainScript* hub = mainscript.get();
  if (AudioCommonSoundEffectsScript* sounds = hub ? hub->audioCommonSoundEffectsScript.get() : nullptr)
    sounds->PlaySoundEffect(kTutorialPageSound);
}

void TutorialManagerScript::WaitThenShowMenuTutorialPage(std::function<bool()> condition, const std::string& name,
                                                         int page, bool immediate) {
  StartRoutine(WaitRoutine(std::move(condition), name, page, immediate), "WaitThenShowMenuTutorialPage");
}

eng::Task<> TutorialManagerScript::WaitRoutine(std::function<bool()> condition, std::string name, int page,
                                               bool immediate) {
  eng::Until shown{std::move(condition)};
  co_await shown;
  // Pages move forward only: a wait for page 3 does nothing if the index is already 3 or more, or
  // if another tutorial has taken over.
  if (menuTutorialType != name || menuTutorialPageIndex >= page) co_return;
  // Hiding here sets a fresh hide time, so the start below waits out the page gap.
  if (!immediate) HideTutorialView();
  StartMenuTutorial(name, page, immediate);
}

void TutorialManagerScript::SlideLocalY(eng::Node& target, float delta, float duration) {
  StartRoutine(SlideRoutine(eng::Ref<eng::Node>(&target), delta, duration), "SlideLocalY");
}

eng::Task<> TutorialManagerScript::SlideRoutine(eng::Ref<eng::Node> target, float delta, float duration) {
  if (!target) co_return;
  const float start = target->transform().localPosition().y;
  const float began = Now();
  eng::Log::Info("tutorial: slide from " + std::to_string(start) + " by " + std::to_string(delta));
  // A duration of zero or less skips the loop, and with it the division, and the node goes
  // straight to its end position.
  while (target && Now() - began < duration) {
    const float t = std::clamp((Now() - began) / duration, 0.0f, 1.0f);
    const float s = 3 * t * t - 2 * t * t * t;
    eng::Vec3 p = target->transform().localPosition();
    // Smoothstep weight, blended from the current y and not from the start: with start 0, delta 10
    // and s = 0.5, a node now at 4 moves to 7.
    p.y = (start + delta) * s + p.y * (1 - s);
    target->transform().SetLocalPosition(p);
    co_await eng::NextFrame{};
  }
  if (!target) co_return;
  eng::Vec3 p = target->transform().localPosition();
  // Sets the exact end, since the last frame of the loop falls short of t = 1.
  p.y = start + delta;
  target->transform().SetLocalPosition(p);
}

void TutorialManagerScript::HideBlockersWhenDialogOpens(const std::string& name, int page) {
  StartRoutine(HideBlockersRoutine(name, page), "HideBlockersWhenDialogOpens");
}

// Polls once a frame and ends at the first open dialog or as soon as the page changes; it does not
// bring the blockers back when the dialog closes.
eng::Task<> TutorialManagerScript::HideBlockersRoutine(std::string name, int page) {
  while (menuTutorialType == name && menuTutorialPageIndex == page) {
    if (AnyDialogOpen(mainscript.get())) {
      SetShown(tutorialBackgroundFullClickBlocker, false);
      SetShown(tutorialBackgroundSquareClickBlockerHolder, false);
      SetShown(tutorialCircleMaskTransform, false);
      co_return;
    }
    co_await eng::NextFrame{};
  }
}

}  // namespace sheep
