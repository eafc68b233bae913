/*
 * Decides from the time of the last bulb change whether the cabinet is broken, and leads the
 * player through the repair. Opening the view resets the parts to match that state. The parts then
 * report their steps, and the next step is worked out from their flags rather than from a step
 * counter. Closing the view with everything in place records the repair locally and sends it to
 * the server, whose answer may replace the recorded time. The state check runs again after each
 * change to that time, so logos and the broken flag follow it.
 */
#include "farm/light_bulb_cabinet_script.h"

#include "barn_audio/audio_common_sound_effects_script.h"
#include "core/app_call.h"
#include "core/currency_functions_script.h"
#include "core/main_script.h"
#include "core/player_data.h"
#include "core/user_base_functions_script.h"
#include "engine/core/log.h"
#include "farm/farm_records.h"
#include "farm/light_bulb_cabinet_parts.h"
#include "ui/input_info_script.h"

namespace sheep {
namespace {

// The answer's amounts are taken, from a late answer too.
constexpr CallPolicy kFixPolicy{.apply_currencies = true};

}  // namespace

void LightBulbCabinetScript::VisitRefs(eng::RefVisitor& v) {
  v(mainscript);
  v(cabinetViewHolder);
  for (auto& s : screws) v(s);
  v(okButton);
  v(okButtonImage);
  v(movableBulb);
  v(frontPanel);
  v(placeableScrew);
  v(placeableScrewAnchor);
  for (auto& m : screwInfoFades) v(m);
  v(sleepTextAnimator);
  v(frontPanelAnimator);
  v(backPanelAnimator);
  v(mainPanelLogoAnimator);
  v(worldLogoAnimator);
  v(lightBulbAmountMarketBackground);
  v(simpleScrewAmountMarketBackground);
  v(canvas);
}

void LightBulbCabinetScript::Start() {
  CheckWhichStateToShow();
  if (auto* g = lightBulbAmountMarketBackground.get()) lightBulbAmountMarketBackgroundColor = g->color;
  if (auto* g = simpleScrewAmountMarketBackground.get()) simpleScrewAmountMarketBackgroundColor = g->color;
}

// Without a loaded user nothing changes and the earlier state stays.
void LightBulbCabinetScript::CheckWhichStateToShow() {
  MainScript* hub = mainscript.get();
  if (!hub || !hub->GetPlayerData().appUser) return;
  const AppUserObject_user& user = hub->GetPlayerData().appUser->pellowvarne_user;
  eng::DateTime changed = ParseServerDateTime(user.last_light_bulb_change_time);
  // The minimum time stands for no usable bulb change. It turns on the first-time hints and, being
  // so far back, also makes the cabinet broken. A later check with another time leaves the flag as
  // it is.
  if (changed == eng::DateTime::Min()) firstTime = true;
  if (logging) eng::Log::Info("cabinet: last bulb change " + changed.ToIso8601());
  // An earlier routine may still be waiting for the logo to appear and would then play an outdated
  // state.
  StopRoutine(logoRoutine);
  // The cabinet breaks once more than kBulbLifeDays have passed by the server-corrected clock. At
  // exactly that moment it still works.
  broken = changed.AddDays(kBulbLifeDays) < hub->GetServerCorrectedNow();
  const char* state = broken ? kLogoBroken : kLogoWorking;
  logoRoutine = StartRoutine(ShowMainPanelLogoState(state), "ShowMainPanelLogoState");
  PlayState(worldLogoAnimator, state);
}

// The main panel's logo can be hidden when the state is decided, so the state is played only once
// the logo is active. The animator is looked up on every check of the wait.
eng::Task<> LightBulbCabinetScript::ShowMainPanelLogoState(std::string state) {
  eng::Until shown{[this] {
    eng::Animator* logo = mainPanelLogoAnimator.get();
    return logo && logo->node().activeInHierarchy();
  }};
  co_await shown;
  PlayState(mainPanelLogoAnimator, state.c_str());
}

// The state check comes first because the setup below depends on broken. Both logos are then shown
// as working while the view is open, and the check in CloseView puts the real state back.
void LightBulbCabinetScript::OpenLighBulbCabinetPanelHolder() {
  CheckWhichStateToShow();
  PlayState(mainPanelLogoAnimator, kLogoWorking);
  PlayState(worldLogoAnimator, kLogoWorking);
  PlaySound(kSoundOpen);
  if (eng::Node* holder = cabinetViewHolder.get()) holder->SetActive(true);
  if (SimpleScrewMoveScript* first = Screw(1)) {
    // Taking screw 1 out switches its node off, so it is switched on again for the new attempt.
    first->node().SetActive(true);
    first->ResetScrew(false);
  }
  OpenBrokenOrWorking();
  if (CurrencyFunctionsScript* c = Currencies()) c->lightbulbbox_placedscrews = 0;
  if (PlaceableSimpleScrewScript* p = placeableScrew.get()) p->ResetPlaceableScrew(false);
  PlayState(frontPanelAnimator, kFrontClosed);
  if (eng::Animator* a = frontPanelAnimator.get()) a->SetBool(kFrontOpenFlag, false);
  if (LightBulbCabinetFrontPanelMove* panel = frontPanel.get()) panel->moveable = panel->opened = false;
  if (LightBulbMoveScript* bulb = movableBulb.get()) bulb->ResetBulb(true);
  ShowHoleMarkers(false, false);
  RefreshCounts();
}

// Screws 2 to 4 and the looks of a broken or a working cabinet.
void LightBulbCabinetScript::OpenBrokenOrWorking() {
  for (int n = 2; n <= 4; ++n) {
    SimpleScrewMoveScript* screw = Screw(n);
    if (!screw) continue;
    screw->node().SetActive(!broken);
    // The extra-screw mark is shared by all screws, so clearing it once, with the last screw, is
    // enough.
    screw->ResetScrew(n == 4);
    // This has to follow ResetScrew, which sets removed to false. With screws 2 to 4 out, removing
    // screw 1 is enough to free the panel.
    if (broken) screw->removed = true;
  }
  if (eng::ui::Graphic* ok = okButtonImage.get()) ok->color = {1, 1, 1, broken ? 0.5f : 1.0f};
  if (!broken) {
    PlayState(sleepTextAnimator, kSleepFixed);
    PlayState(backPanelAnimator, kBackNewBulb);
    return;
  }
  PlayState(sleepTextAnimator, kSleepBroken);
  PlayState(backPanelAnimator, kBackClosedOldBulb);
  if (firstTime && Screw(1)) Hint(kHintTap, &Screw(1)->node(), 30);
  PlaySound(kSoundBrokenAlert);
}

// The screw sets its removed flag before calling this, so the check already counts it.
void LightBulbCabinetScript::OnSimpleScrewRemoved() {
  if (!AllScrewsRemoved()) return;
  if (LightBulbCabinetFrontPanelMove* panel = frontPanel.get()) panel->moveable = true;
  if (firstTime) PanelHint(kHintSwipe);
}

// The panel's swipe asks for the change here, and it is refused while the cabinet works or a screw
// is still in. In that case opened keeps its value.
void LightBulbCabinetScript::SetFrontPanelOpen(bool open) {
  if (!broken || !AllScrewsRemoved()) return;
  PlaySound(kSoundPanel);
  const bool newBulb = NewBulbInserted();
  LightBulbCabinetFrontPanelMove* panel = frontPanel.get();
  if (panel) panel->opened = open;
  if (eng::Animator* a = frontPanelAnimator.get()) a->SetBool(kFrontOpenFlag, open);
  if (open) {
    PlayState(backPanelAnimator, newBulb ? kBackNewBulb : kBackOldBulb);
    PlayState(sleepTextAnimator, kSleepPanelOpen);
    if (firstTime && !newBulb && movableBulb.get()) Hint(kHintTap, &movableBulb->node(), 30);
    ShowHoleMarkers(false, false);
    return;
  }
  PlayState(backPanelAnimator, newBulb ? kBackNewBulb : kBackClosedOldBulb);
  PlayState(sleepTextAnimator, newBulb ? kSleepFixed : kSleepBroken);
  // With the new bulb in and the panel shut, the screws are the next step, so the first-time hint
  // moves to the inventory screw.
  if (firstTime && newBulb) {
    Hint(kHintSwipe, placeableScrewAnchor.get(), 30);
    ShowHoleMarkers(false, true);
  }
}

void LightBulbCabinetScript::OnBulbMoveFinished(bool oldBulbOut) {
  if (!firstTime) return;
  if (oldBulbOut && movableBulb.get())
    Hint(kHintSwipe, &movableBulb->node(), 30);
  else if (!oldBulbOut)
    PanelHint(kHintTap);
}

// n runs from 1 to 4, while the markers are indexed from 0. The screw was switched off or marked
// as removed, so both are undone before it is drawn in its hole.
void LightBulbCabinetScript::PlaceScrewIntoHole(int n) {
  if (SimpleScrewMoveScript* screw = Screw(n)) {
    screw->node().SetActive(true);
    screw->removed = false;
    screw->ResetScrew(false);
  }
  if (eng::Node* marker = screwInfoFades[n - 1].get()) marker->SetActive(false);
  // The OK button lights up only when the last hole is filled and the new bulb is in.
  if (!NoScrewRemoved() || !NewBulbInserted()) return;
  if (eng::ui::Graphic* ok = okButtonImage.get()) ok->color = {1, 1, 1, 1};
  if (firstTime) Hint(kHintHold, okButton.get(), 0);
}

// With asDone an unfinished repair keeps the view open and gives a hint. Without it the view
// closes at any stage and the progress is dropped. The repair has to be completed before
// CloseView, which clears the marks and works out broken again.
void LightBulbCabinetScript::CloseLighBulbCabinetPanelHolder(bool asDone) {
  if (asDone && broken && !(NewBulbInserted() && !PanelOpened() && NoScrewRemoved())) {
    PointToNextStep();
    return;
  }
  PlaySound(kSoundClose);
  CompleteRepairIfReady();
  CloseView();
}

// OK before the repair is complete: a hint at the next step; the view stays.
void LightBulbCabinetScript::PointToNextStep() {
  LightBulbMoveScript* bulb = movableBulb.get();
  const bool oldBulbOut = bulb && bulb->removed;
  // Until the new bulb is in, the hint goes to the first step still open: screw 1, then the panel,
  // then the old bulb, then the new one.
  if (!NewBulbInserted()) {
    if (PanelOpened()) {
      if (bulb) Hint(oldBulbOut ? kHintSwipe : kHintTap, &bulb->node(), 30);
    } else if (SimpleScrewMoveScript* first = Screw(1); first && !first->removed) {
      Hint(kHintTap, &first->node(), 30);
    } else {
      PanelHint(kHintSwipe);
    }
    return;
  }
  if (PanelOpened()) {
    PanelHint(kHintTap);
    return;
  }
  Hint(kHintSwipe, placeableScrewAnchor.get(), 30);
  ShowHoleMarkers(true, true);
}

// A broken cabinet with the new bulb in, the panel shut and every screw in is repaired.
bool LightBulbCabinetScript::CompleteRepairIfReady() {
  if (!broken || !NewBulbInserted() || PanelOpened() || !NoScrewRemoved()) return false;
  // Cleared before the call goes out, so closing again does not send the same repair twice.
  broken = false;
  if (logging) eng::Log::Info("cabinet: repaired");
  CallServerForFixedLightBulbCabinet();
  PlaySound(kSoundRepaired);
  return true;
}

// The parts only set marks and leave the amounts alone, so clearing the marks makes an abandoned
// repair cost nothing.
void LightBulbCabinetScript::CloseView() {
  CheckWhichStateToShow();
  if (eng::Node* holder = cabinetViewHolder.get()) holder->SetActive(false);
  if (CurrencyFunctionsScript* c = Currencies()) {
    c->lightbulbbox_extrascrew = c->lightbulbbox_bulbused = false;
    c->lightbulbbox_placedscrews = 0;
  }
  RefreshCounts();
}

void LightBulbCabinetScript::CallServerForFixedLightBulbCabinet() {
  MainScript* hub = mainscript.get();
  if (!hub) return;
  const std::string now = FarmDateTimeText(hub->GetServerCorrectedNow());
  // Repaired at once; the server's answer brings its own time and the amounts.
  if (hub->GetPlayerData().appUser) hub->GetPlayerData().appUser->pellowvarne_user.last_light_bulb_change_time = now;
  // Needs the new time in the record first. With the old one this check would set broken again
  // right after the repair.
  CheckWhichStateToShow();
  StartRoutine(CallServerRoutine(now), "CallServerForFixedLightBulbCabinet");
}

// The time is taken by value because the routine outlives its caller. It is the same text that was
// written to the local record.
eng::Task<> LightBulbCabinetScript::CallServerRoutine(std::string fixedTime) {
  MainScript* hub = mainscript.get();
  UserBaseFunctionsScript* account = hub ? hub->userBaseScript.get() : nullptr;
  if (!account) co_return;
  FormFields form{{protocol::light_bulb_cabinet::kFieldFixedTime, fixedTime}};
  // A lost answer is stored and retried under the same request id, so it is paid once.
  AppCallResult r = co_await account->AppCall(UserBaseFunctionsScript::ServerTypeAppServer, kFixPath, std::move(form),
                                              {.auto_add_to_failed_requests = true,
                                               .show_internal_and_request_errors = true,
                                               .without_auth = false,
                                               .wait_if_no_user_data = true,
                                               .auto_reject_if_already_waiting_user_data = false},
                                              kFixPolicy);
  TakeFixAnswer(r);
}

// Takes in a result that was not awaited by CallServerRoutine. There the policy is handed to
// AppCall, so here its effects are applied directly before both paths meet in TakeFixAnswer.
void LightBulbCabinetScript::ApplyLightBulbCabinetFixResult(const ModularApiCallResult& result) {
  const AppCallResult r(result);
  MainScript* hub = mainscript.get();
  if (UserBaseFunctionsScript* account = hub ? hub->userBaseScript.get() : nullptr)
    account->ApplyCallEffects(r, kFixPolicy);
  TakeFixAnswer(r);
}

// A failed answer changes nothing here, so the time recorded at the repair stays.
void LightBulbCabinetScript::TakeFixAnswer(const AppCallResult& r) {
  if (!r.ok()) return;
  MainScript* hub = mainscript.get();
  if (!hub) return;
  if (!Currencies() && r.Doc()) eng::Log::Warn("cabinet: no currency component; the repair's amounts are not applied");
  std::optional<std::string> changed = r.Value(kChangeTimePath);
  PlayerData& data = hub->GetPlayerData();
  // An answer without a time, or with an empty one, keeps the local time. Writing an empty text
  // would lose the moment of the repair.
  if (changed && !changed->empty() && data.appUser)
    data.appUser->pellowvarne_user.last_light_bulb_change_time = *changed;
  CheckWhichStateToShow();
}

}  // namespace sheep
