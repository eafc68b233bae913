#pragma once
// The sheep barn: keeps the barn's sheep and the owned sheep skins in step
// with the server, draws the barn panel's 15 sheep buttons and the main
// menu's sheep button, changes a sheep's skin through the farm's skin
// chooser panel, and shows a sheep model wearing a skin under any interface
// element. Duties live in sheeps_inventory_sync.cpp (checks, fetches, skin
// change), sheeps_inventory_barn_panel.cpp (panel, chooser, slots) and
// sheeps_inventory_models.cpp (models and the main-menu button).
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "barn_audio/barn_audio_records.h"
#include "engine/async/task.h"
#include "engine/gfx/color.h"
#include "engine/scene/component.h"
#include "engine/scene/node.h"
#include "engine/ui/sprite.h"
#include "protocol/barn.h"
#include "ui/text_pair.h"

namespace sheep {

class MainScript;
class EasyFindInParent;
class SpriteAlphaColorGroupScript;
class VerticalLayoutRefresh;

// One look a barn button's background may take.
struct BarnSheepButtonAlternativeBackgroundInfo {
  std::shared_ptr<const eng::ui::Sprite> sprite;
  float pixelPerUnitMultiplier = 1;
  float edgeGap = 0;
  std::vector<eng::Color> openColors;
  std::vector<eng::Color> closedColors;

  BarnSheepButtonAlternativeBackgroundInfo() = default;
  BarnSheepButtonAlternativeBackgroundInfo(std::shared_ptr<const eng::ui::Sprite> sprite, float pixelPerUnitMultiplier,
                                           float edgeGap)
      : sprite(std::move(sprite)), pixelPerUnitMultiplier(pixelPerUnitMultiplier), edgeGap(edgeGap) {}
};

class SheepsInventoryManagerScript : public eng::Component {
 public:
  // Parts of a barn button's list, and of a main-menu box's.
  enum ButtonPart : size_t { kNameLabel = 0, kIcon = 1, kBackground = 2, kShade = 3, kOpenDecoration = 4 };
  static constexpr size_t kBoxModelHolder = 0;

  // Texts of the build.
  static constexpr TextPair kDefaultSkinName{"Classic sheep", "barn_default_sheep_skin"};
  static constexpr TextPair kPremiumSlotText{"Premium", "barn_premium_slot"};
  static constexpr TextPair kLockedSlotText{"Locked", "barn_locked_slot"};
  static constexpr TextPair kLockedSlotHeader{"More room in the barn", "barn_locked_slot_header"};
  static constexpr TextPair kLockedSlotBody{"Upgrade the barn on your farm to make room for more sheep.",
                                            "barn_locked_slot_body"};
  static constexpr TextPair kLockedSlotOk{"OK", "barn_locked_slot_ok"};
  static constexpr TextPair kChooserHeader{"Choose a look for your sheep", "barn_sheep_skin_chooser_header"};
  static constexpr const char* kBarnPanelOpenSound = "barn_panel_open";
  static constexpr const char* kMainMenuSheepGroup = "main_menu_sheeps";
  static constexpr double kFetchThrottleSeconds = 5;
  static constexpr int kSheepSlots = protocol::barn::kSheepSlots;

  // Set in the scene.
  eng::Ref<MainScript> mainscript;
  eng::Ref<eng::Node> barnSheepsPanel, barnSheepsPanelSheepButtonsGrid, barnSheepsPanelSheepButtonPrototype;
  eng::Ref<VerticalLayoutRefresh> barnSheepsPanelVerticalLayoutRefresh;
  std::shared_ptr<const eng::ui::Sprite> lock_icon_sprite, premium_icon_sprite;
  eng::Ref<eng::Node> mainMenuSheepButtonSheepGrid, mainMenuSheepButtonSheepBoxPrototype;
  eng::Ref<SpriteAlphaColorGroupScript> mainMenuPanelSpriteAlphaColorGroupScript;
  std::vector<BarnSheepButtonAlternativeBackgroundInfo> barnSheepButtonAlternativeBackgroundInfos;
  bool logging = false;
  // Set by the farm before it opens the panel; cleared when the panel closes.
  bool openedFromMap = false;

  // Own state.
  std::vector<eng::Ref<eng::Node>> createdBarnPanelSheepButtons;
  std::map<int, BarnSheepButtonAlternativeBackgroundInfo> barnSlotBackgrounds;  // slot -> its look
  std::map<int, uint64_t> backgroundSeedOverrides{{2, 10039}};                   // skin id -> seed
  int lastDrawnBarnStateCounter = -1;
  int lastDrawnMainMenuSheepCount = 0;
  double lastSkinsFetchTime = 0, lastBarnFetchTime = 0;  // game time of the last fetch start; 0: never

  void Start() override;
  void VisitRefs(eng::RefVisitor& v) override;

  // ---- Server sync (sheeps_inventory_sync.cpp) ----
  void CheckIfUserSheepSkinsInventoryInfoSameAsServer();
  void CheckIfUserBarnSheepsInfoSameAsServer();
  eng::RoutineHandle FetchUserSheepSkinsInventoryInfoFromServer();
  eng::RoutineHandle FetchUserBarnSheepsInfoFromServer();
  // Changes the local list first, then sends; the handle runs until the answer is taken in.
  eng::RoutineHandle ChangeSheepSkinCall(int sheep_index, int sheep_skin_id);

  // ---- Barn panel and skin chooser (sheeps_inventory_barn_panel.cpp) ----
  void OpenBarnSheepPanel(bool open);
  void DrawBarnSheepButtons();
  void OpenSheepSkinChooser(int sheep_index);
  void ShowLockedSheepSlotInfo();
  // The barn's sheep capacity at its level; premium; whether slot i is open.
  double BarnCapacity() const;
  bool IsPremium() const;
  bool IsSlotOpen(int sheep_index) const;
  // The sheep of slot i: the list's entry, or skin 1 when none.
  UserBarnSheepsInfoResult_Sheep SheepOfSlot(int sheep_index) const;
  // The owned skin record of that id, or the default skin's record.
  UserSheepSkinsInventoryResult_SheepSkin SkinRecordOf(int sheep_skin_id) const;
  static UserSheepSkinsInventoryResult_SheepSkin DefaultSkinRecord();

  // ---- Sheep models and the main-menu button (sheeps_inventory_models.cpp) ----
  // Returns at once; the figures are rebuilt only when the barn counter or
  // the number of open slots changed since the last draw.
  void ReDrawMainMenuSheepButton();
  // Completes with the preview cell once the model is placed; none when the
  // skin has no model or the parent went meanwhile.
  eng::Task<eng::Ref<eng::Node>> AsyncShowSheepPrefabUnderTransform(
      int sheep_skin_id, eng::Ref<eng::Node> parentTransform, int sortingOrder, bool playWalkingAnimation,
      eng::Ref<EasyFindInParent> addToEasyFindEmptyAccessAfterCreated, bool sortingGroupSortAsRoot,
      bool useCustomPositionCorrectionY, float customPositionCorrectionY, bool useTransformAspectRatioFitter,
      float customPseudoImageScale);

 private:
  eng::Task<> FetchSkinsRoutine();
  eng::Task<> FetchBarnRoutine();
  eng::Task<> ChangeSheepSkinRoutine(int sheep_index, int sheep_skin_id);
  void AfterFetch();
  void DrawBarnSheepButton(int i, eng::Node& button, bool premium, double capacity, double closedPick);
  void CreateBarnSheepButtons();
  void ApplyBackground(eng::Node& button, const BarnSheepButtonAlternativeBackgroundInfo& info, eng::Color color);
  // A model of a barn button, placed only while that button's draw is the latest.
  eng::Task<> ShowBarnButtonModel(int sheep_index, uint64_t draw, int sheep_skin_id);
  void DestroyBarnButtonModel(int sheep_index);
  eng::Task<> ReDrawMainMenuSheepButtonRoutine();
  eng::Task<> RefitMainMenuSheepGridRoutine();
  void RefitMainMenuSheepGrid();

  std::vector<uint64_t> barnButtonDraws_ = std::vector<uint64_t>(kSheepSlots, 0);  // per slot: its latest draw
  uint64_t mainMenuDraw_ = 0;  // the latest main-menu run; older runs stop
};

}  // namespace sheep
