// The cabinet's small view helpers: the parts' state, the counts, sounds,
// animation states, hints, distances and the red flash of an empty count.
#include <cmath>

#include "barn_audio/audio_common_sound_effects_script.h"
#include "core/currency_functions_script.h"
#include "core/main_script.h"
#include "core/user_base_functions_script.h"
#include "farm/light_bulb_cabinet_parts.h"
#include "farm/light_bulb_cabinet_script.h"
#include "ui/input_info_script.h"

namespace sheep {

SimpleScrewMoveScript* LightBulbCabinetScript::Screw(int n) const {
  return n >= 1 && n <= 4 ? screws[n - 1].get() : nullptr;
}

bool LightBulbCabinetScript::AllScrewsRemoved() const {
  for (int n = 1; n <= 4; ++n)
    if (!Screw(n) || !Screw(n)->removed) return false;
  return true;
}

bool LightBulbCabinetScript::NoScrewRemoved() const {
  for (int n = 1; n <= 4; ++n)
    if (Screw(n) && Screw(n)->removed) return false;
  return true;
}

bool LightBulbCabinetScript::PanelOpened() const { return frontPanel.get() && frontPanel->opened; }

bool LightBulbCabinetScript::NewBulbInserted() const { return movableBulb.get() && movableBulb->newBulbInserted; }

eng::Node* LightBulbCabinetScript::frontPanelNode() const { return frontPanel.get() ? &frontPanel->node() : nullptr; }

CurrencyFunctionsScript* LightBulbCabinetScript::Currencies() const { return sheep::Currencies(mainscript.get()); }

void LightBulbCabinetScript::RefreshCounts() const {
  if (CurrencyFunctionsScript* c = Currencies()) c->RefreshCurrencyTexts();
}

void LightBulbCabinetScript::PlaySound(const char* name) const { sheep::PlaySound(mainscript.get(), name); }

void LightBulbCabinetScript::PlayState(const eng::Ref<eng::Animator>& animator, const char* state) const {
  if (eng::Animator* a = animator.get()) a->Play(state);
}

void LightBulbCabinetScript::Hint(int kind, eng::Node* target, float rotation, eng::Vec2 offset) const {
  MainScript* hub = mainscript.get();
  InputInfoScript* info = hub ? hub->inputInfoScript.get() : nullptr;
  if (!info || !target || !target->parent()) return;
  static constexpr const char* kKinds[] = {InputInfoScript::kKindTap, InputInfoScript::kKindSwipe,
                                           InputInfoScript::kKindHold};
  if (kind < 1 || kind > 3) return;
  info->ShowInputInfo(kKinds[kind - 1], *target->parent(), target->transform().localPosition(), rotation, offset, 1);
}

void LightBulbCabinetScript::ShowHoleMarkers(bool missingOnly, bool shown) const {
  for (int n = 1; n <= 4; ++n) {
    eng::Node* marker = screwInfoFades[n - 1].get();
    if (!marker) continue;
    const bool missing = Screw(n) && Screw(n)->removed;
    marker->SetActive(shown && (!missingOnly || missing));
  }
}

eng::Vec2 LightBulbCabinetScript::DragDistance(const eng::Node& part, eng::Vec2 pointer, eng::Vec2 press) const {
  const eng::ui::Canvas* c = canvas.get();
  const float scaleFactor = c && c->scaleFactor() > 0 ? c->scaleFactor() : 1;
  const float canvasScale = c ? c->node().transform().lossyScale().x : 1;
  const float partScale = part.transform().lossyScale().x;
  const float k = (1 / scaleFactor) * (partScale != 0 ? canvasScale / partScale : 1);
  return (pointer - press) * k;
}

eng::Vec2 LightBulbCabinetScript::DropDistance(const eng::Node& part, const eng::Node& a, const eng::Node& b) {
  const eng::Vec3 d = a.transform().position() - b.transform().position();
  const eng::Vec3 s = part.transform().lossyScale();
  return {s.x != 0 ? std::abs(d.x / s.x) : std::abs(d.x), s.y != 0 ? std::abs(d.y / s.y) : std::abs(d.y)};
}

void LightBulbCabinetScript::Flash(bool bulbs) {
  eng::RoutineHandle& running = bulbs ? flashBulbs_ : flashScrews_;
  StopRoutine(running);
  running = StartRoutine(FlashRoutine(bulbs), bulbs ? "FlashNoBulbsLeft" : "FlashNoScrewsLeft");
}

eng::Task<> LightBulbCabinetScript::FlashRoutine(bool bulbs) {
  const eng::Ref<eng::ui::Graphic>& background = bulbs ? lightBulbAmountMarketBackground : simpleScrewAmountMarketBackground;
  const eng::Color normal = bulbs ? lightBulbAmountMarketBackgroundColor : simpleScrewAmountMarketBackgroundColor;
  if (eng::ui::Graphic* g = background.get()) g->color = {0.7f, 0.2f, 0.2f, 1};
  eng::Seconds flash{kFlashSeconds};
  co_await flash;
  if (eng::ui::Graphic* g = background.get()) g->color = normal;
}

}  // namespace sheep
