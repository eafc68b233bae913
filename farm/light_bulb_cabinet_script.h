#pragma once
// The light-bulb cabinet: needs a new bulb 7 days after its last change and is
// repaired by the player in a hands-on view (screw out, panel up, bulb out,
// new bulb in, panel down, four screws in, OK); the server answers a repair
// with the new currency amounts and change time. The draggable parts are in
// light_bulb_cabinet_parts.h.
#include <array>
#include <string>

#include "core/modular_api_call_result.h"
#include "engine/anim/animator.h"
#include "engine/async/task.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/gfx/color.h"
#include "engine/scene/component.h"
#include "engine/scene/node.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "protocol/light_bulb_cabinet.h"

namespace sheep {

class AppCallResult;
class MainScript;
class CurrencyFunctionsScript;
class LightBulbCabinetFrontPanelMove;
class SimpleScrewMoveScript;
class LightBulbMoveScript;
class PlaceableSimpleScrewScript;

class LightBulbCabinetScript : public eng::Component {
 public:
  // The repair call on the application server; stored repairs that succeed
  // later are recognised by this path.
  static constexpr const char* kFixPath = protocol::light_bulb_cabinet::kFixedPath;
  // Where a repair answer carries the new change time.
  static constexpr const char* kChangeTimePath = protocol::light_bulb_cabinet::kChangeTimeKey;
  static constexpr double kBulbLifeDays = protocol::light_bulb_cabinet::kBulbLifeDays;

  // Animation states.
  static constexpr const char* kLogoBroken = "Broken";
  static constexpr const char* kLogoWorking = "Working";
  static constexpr const char* kBackClosedOldBulb = "ClosedOldBulb";
  static constexpr const char* kBackOldBulb = "OldBulb";
  static constexpr const char* kBackNewBulb = "NewBulb";
  static constexpr const char* kBackBulbLifted = "BulbLifted";
  static constexpr const char* kSleepBroken = "Broken";
  static constexpr const char* kSleepFixed = "Fixed";
  static constexpr const char* kSleepPanelOpen = "PanelOpen";
  static constexpr const char* kFrontClosed = "Closed";
  static constexpr const char* kFrontOpenFlag = "open";
  // Sounds.
  static constexpr const char* kSoundOpen = "light_bulb_cabinet_open";
  static constexpr const char* kSoundClose = "light_bulb_cabinet_close";
  static constexpr const char* kSoundBrokenAlert = "light_bulb_cabinet_broken_alert";
  static constexpr const char* kSoundRepaired = "light_bulb_cabinet_repaired";
  static constexpr const char* kSoundPanel = "light_bulb_cabinet_panel";
  static constexpr const char* kSoundScrewTurn = "light_bulb_cabinet_screw_turn";
  static constexpr const char* kSoundDrop = "light_bulb_cabinet_drop";
  static constexpr const char* kSoundInventory = "light_bulb_cabinet_inventory";
  static constexpr const char* kSoundOldBulb = "light_bulb_cabinet_old_bulb";
  static constexpr const char* kSoundBulbIn = "light_bulb_cabinet_bulb_in";
  // Hint kinds 1, 2 and 3.
  static constexpr int kHintTap = 1, kHintSwipe = 2, kHintHold = 3;
  // Reach of a drag or a drop, and of a panel swipe, in the part's units.
  static constexpr float kDragReach = 170, kSwipeReach = 100;
  static constexpr double kFlashSeconds = 1;

  // Set in the scene.
  eng::Ref<MainScript> mainscript;
  bool logging = false;
  eng::Ref<eng::Node> cabinetViewHolder;
  std::array<eng::Ref<SimpleScrewMoveScript>, 4> screws;  // screwIndex 1 to 4
  eng::Ref<eng::Node> okButton;
  eng::Ref<eng::ui::Graphic> okButtonImage;
  eng::Ref<LightBulbMoveScript> movableBulb;
  eng::Ref<LightBulbCabinetFrontPanelMove> frontPanel;
  eng::Ref<PlaceableSimpleScrewScript> placeableScrew;
  eng::Ref<eng::Node> placeableScrewAnchor;
  std::array<eng::Ref<eng::Node>, 4> screwInfoFades;  // screw1infoFade to screw4infoFade
  eng::Ref<eng::Animator> sleepTextAnimator, frontPanelAnimator, backPanelAnimator, mainPanelLogoAnimator,
      worldLogoAnimator;
  eng::Ref<eng::ui::Graphic> lightBulbAmountMarketBackground, simpleScrewAmountMarketBackground;
  eng::Ref<eng::ui::Canvas> canvas;  // the canvas whose scale the drag distances use

  bool broken = false;     // the bulb needs changing
  bool firstTime = false;  // the bulb was never changed
  eng::RoutineHandle logoRoutine;
  eng::Color lightBulbAmountMarketBackgroundColor = eng::Color::White();
  eng::Color simpleScrewAmountMarketBackgroundColor = eng::Color::White();

  void Start() override;
  void VisitRefs(eng::RefVisitor& v) override;

  // Recomputes `broken` from the app-user record's change time, and the logos.
  void CheckWhichStateToShow();
  void OpenLighBulbCabinetPanelHolder();
  // OK passes true, the close button false.
  void CloseLighBulbCabinetPanelHolder(bool asDone);
  // Started and not awaited; the request is stored for a retry when it fails.
  void CallServerForFixedLightBulbCabinet();
  // Applies the answer of a repair request, also one that arrives late from
  // the stored-request retry; failures and refusals change nothing.
  void ApplyLightBulbCabinetFixResult(const ModularApiCallResult& result);

  // Called by the parts.
  void OnSimpleScrewRemoved();
  void SetFrontPanelOpen(bool open);
  void OnBulbMoveFinished(bool oldBulbOut);
  void PlaceScrewIntoHole(int n);
  void FlashNoBulbsLeft() { Flash(true); }
  void FlashNoScrewsLeft() { Flash(false); }
  bool AllScrewsRemoved() const;
  bool NoScrewRemoved() const;
  bool PanelOpened() const;
  bool NewBulbInserted() const;
  SimpleScrewMoveScript* Screw(int n) const;  // 1 to 4
  CurrencyFunctionsScript* Currencies() const;
  void RefreshCounts() const;
  void PlaySound(const char* name) const;
  void PlayState(const eng::Ref<eng::Animator>& animator, const char* state) const;
  void Hint(int kind, eng::Node* target, float rotation, eng::Vec2 offset = {}) const;
  void PanelHint(int kind) const { Hint(kind, frontPanelNode(), 0, {0, -100}); }
  void ShowHoleMarkers(bool missingOnly, bool shown) const;
  // Pointer movement in `part`'s own units, and the distance of two nodes in
  // `part`'s units, per axis.
  eng::Vec2 DragDistance(const eng::Node& part, eng::Vec2 pointer, eng::Vec2 press) const;
  static eng::Vec2 DropDistance(const eng::Node& part, const eng::Node& a, const eng::Node& b);

 private:
  eng::Task<> ShowMainPanelLogoState(std::string state);
  eng::Task<> CallServerRoutine(std::string fixedTime);
  // The server's change time from an accepted repair; its amounts came with the call's effects.
  void TakeFixAnswer(const AppCallResult& r);
  eng::Task<> FlashRoutine(bool bulbs);
  void Flash(bool bulbs);
  void OpenBrokenOrWorking();
  bool CompleteRepairIfReady();
  void PointToNextStep();
  void CloseView();
  eng::Node* frontPanelNode() const;

  eng::RoutineHandle flashBulbs_, flashScrews_;
};

}  // namespace sheep
