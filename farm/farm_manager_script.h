#pragma once
// The farm manager: the farm view's panels and the effect templates the
// farm's objects share.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/scene/component.h"
#include "engine/scene/node.h"
#include "engine/ui/sprite.h"
#include "farm/building_top_icon_button.h"
#include "farm/cert_records.h"
#include "farm/farm_records.h"
#include "ui/tolvern_warning_manager.h"

namespace sheep {

class MainScript;
class SlideablePanelScript;
class BuildingBottomTileGridScript;
class ShowCountdownTextScript;
class JumpingAreaManagerScript;
class FarmCertStarsScript;
class VerticalLayoutRefresh;
class LocalizedTextParagraph;
class BuildingsDatabaseScript;
enum class GenericType : int32_t;

class FarmManagerScript : public eng::Component {
 public:
  eng::Ref<MainScript> mainscript;
  eng::Ref<SlideablePanelScript> worldSlideablePanelScript;
  eng::Ref<eng::Node> farmViewAutoCameraPoint, wideViewAutoCameraPoint;
  eng::Ref<eng::Node> OtherCurrencyInfoOnTopForFarmView, MainMenuButtonForFarmView;
  eng::Ref<eng::Animator> mainPanelAnimator;  // its open flag shows the main menu panel
  bool firstFarmOpenHappened = false;

  // Effect templates (hidden nodes whose first child carries a particle
  // emitter; the landing effect's second child too) and their holder.
  eng::Ref<eng::Node> sheepJumpStartParticleAnimationTransform, sheepJumpEndParticleAnimationTransform,
      sheepSpawnParticleAnimationTransform, sheepFadeOutParticleAnimationTransform;
  eng::Ref<eng::Node> miscTemporaryAnimationsSameLayerTransform;

  static constexpr const char* kMainPanelOpenFlag = "open";

  void OpenMainMenuPanel(bool open);

  // ---- Farm view and buildings on the map (farm/farm_view.cpp) ----
  eng::Ref<FarmCertStarsScript> farmCertStarsScript;
  eng::Ref<JumpingAreaManagerScript> jumpingAreaManagerScript;
  // Building places; the extra tiles' list index is the slot of kind 6.
  eng::Ref<BuildingBottomTileGridScript> farmHouseBottomTileScript, barnBottomTileScript,
      veterinaryBottomTileScript, workerHousingBottomTileScript, foodProductionBottomTileScript,
      gemMineBottomTileScript, tollBoothBottomTileScript, hotelBottomTileScript, sheepJumpingAreaBottomTileScript;
  std::vector<eng::Ref<BuildingBottomTileGridScript>> extraBuildingBottomTileScriptsList;
  eng::Ref<ShowCountdownTextScript> farmHouseConstructionCountdownScript, barnConstructionCountdownScript,
      veterinaryConstructionCountdownScript, workerHousingConstructionCountdownScript,
      foodProductionConstructionCountdownScript, gemMineConstructionCountdownScript,
      tollBoothConstructionCountdownScript, hotelConstructionCountdownScript;
  std::vector<eng::Ref<ShowCountdownTextScript>> extraBuildingConstructionCountdownScriptsList;
  // Ground tiles under buildings: index i is building_bottom_tile_sprite_(i + 1).
  std::array<std::shared_ptr<const eng::ui::Sprite>, 10> building_bottom_tile_sprites;
  eng::Ref<eng::Node> constructionIconPrototype, certificateButtonIconPrototype, roadBuildIconPrototype,
      newDecorationIconPrototype, gemRevenueIconPrototype, cashRevenueIconPrototype, collectableTrashIconPrototype,
      collectableGiftIconPrototype;
  eng::Ref<eng::Node> mainMenuFarmButton_ButtonIconsGrid, mainMenuFarmButton_ButtonIconPrototype,
      mainMenuFarmButton_SeemsFineText;
  std::vector<eng::Ref<eng::Node>> wheatFieldTransforms, foodSiloTransforms;  // 6 each
  // Icon rows of the certificate sign, the drum roller and the decoration
  // shipping box, held here until their own components carry them.
  eng::Ref<eng::Node> farmCertSign_buttonIconsGrid, drumRoller_buttonIconsGrid, decorationShippingBox_buttonIconsGrid;
  bool currentlyFarmViewOpened = false;
  std::vector<BuildingTopIconButton> shownTopIconButtons;

  static constexpr const char* kConstructionIcon = "construction";
  static constexpr const char* kCertificateIcon = "certificate";
  static constexpr const char* kRoadBuildIcon = "road_build";
  static constexpr const char* kNewDecorationIcon = "new_decoration";
  static constexpr const char* kGemRevenueIcon = "gem_revenue";
  static constexpr const char* kCashRevenueIcon = "cash_revenue";
  static constexpr const char* kCollectableTrashIcon = "collectable_trash";
  static constexpr const char* kCollectableGiftIcon = "collectable_gift";
  static constexpr std::array<const char*, 6> kFarmEntrySounds = {"farm_enter_1", "farm_enter_2", "farm_enter_3",
                                                                  "farm_enter_4", "farm_enter_5", "farm_enter_6"};
  static constexpr const char* kFarmExitSound = "farm_exit";
  static constexpr float kFarmViewFocusSeconds = 0.5f;

  struct BuildingTileLook {
    std::shared_ptr<const eng::ui::Sprite> sprite;
    eng::Vec2 offset{0, 0};
    int tier = 0;
  };

  void OpenFarmWorldView(bool open);
  void FocusFarmViewCamera();
  void DrawFarmBuildings();
  void WireBuildingTileButtons();
  BuildingTileLook GetBuildingTileLook(const UserBuildingsInfoResult_UserBuildingInfoObject& record) const;
  // action: none for an indicator; kind 7 holds the farm objects (slot 3: the main menu's farm button).
  void ShowBuildingTopIcons(bool show, int kind, const std::string& iconKind, std::function<void()> action,
                            int slot);
  void RefreshMainMenuFarmButtonShownIcons();
  // The prop settings dialog's close: save the levels, then back to the area's box.
  void SaveJumpingAreaPropsAndReopenInfoBox();
  // The icon row of a place, or null for a kind or slot that has none.
  eng::Node* TopIconRow(int kind, int slot) const;
  void VisitFarmViewRefs(eng::RefVisitor& v);

 private:
  void DrawFoodProductionDecor(const UserBuildingsInfoResult& buildings);
  void DrawExtraBuildingTiles(const UserBuildingsInfoResult& buildings);
  void DrawRevenueBuildingTiles(const UserBuildingsInfoResult& buildings);
  eng::Node* IconTemplate(const std::string& iconKind) const;
  BuildingTopIconButton MakeFarmButtonIcon(eng::Node& row, const eng::Node& templ, const std::string& iconKind);
  void FitMainMenuFarmButtonIcons();
  eng::Task<> RefitMainMenuFarmButtonIconsRoutine();
  eng::RoutineHandle refitIconsRoutine_;

 public:
  // ---- end of the farm view ----

  // ---- Jumping area prop settings and the skin chooser panel (farm/jumping_area_settings.cpp) ----
  // The skin chooser panel that the building, fence, decoration and sheep
  // skin choosers share; the item template's parts: 0 the name, 1 the picture.
  eng::Ref<eng::Node> buildingSkinChooserPanel, buildingSkinChooserPanelSkinsGrid,
      buildingSkinChooserPanelSkinItemPrototype, buildingSkinChooserPanel_NoItemWarning;
  eng::Ref<VerticalLayoutRefresh> buildingSkinChooserPanelVerticalLayoutRefresh;
  eng::Ref<LocalizedTextParagraph> buildingSkinChooserPanelHeaderText;
  // The four prop levels while the prop settings dialog is open.
  std::vector<int> editedJumpingAreaPropLevels;
  // The prop settings dialog's title; the info box's button that opens it says the same.
  static constexpr const char* kJumpingAreaPropSettingsTitle = "Jumping area scenery";
  static constexpr const char* kJumpingAreaPropSettingsTitleKey = "jumping_area_props_title";

  void ClearBuildingSkinChooserPanelGrid();
  void OpenJumpingAreaPropSettings();
  // Stores the edited levels and sends them; nothing without edits.
  eng::RoutineHandle SaveJumpingAreaGeneratedPropSettingsCall();
  void VisitJumpingAreaSettingsRefs(eng::RefVisitor& v);

 private:
  eng::Task<> SaveJumpingAreaPropLevelsRoutine(std::vector<int> levels);

 public:
  // ---- end of the jumping area settings ----

  // ---- Building stats and certificate star status (farm/building_stats.cpp, farm/cert_star_status.cpp) ----
  // The stat at that level of the kind's table and what the next level adds;
  // (0, 0) without a table for the kind.
  std::pair<double, double> GetBuildingStatValue(int building_type, int level, const std::string& stat_name) const;
  // How far the user is on the named certificate; all empty for an unknown name.
  CertStarStatus GetCertStarNeeds(const std::string& cert_name) const;
  // The current value of a certificate need; 0 for a name the farm cannot measure.
  double GetCertNeededStatValue(const std::string& needed_stat_name) const;
  // ---- end of certificate star status ----

  // ---- Farm records and server sync (farm/farm_records_sync.cpp) ----
  // Map areas where no trash prop may appear; the children of
  // autoSkipAreasParent (when set) join them at start.
  eng::Ref<eng::Node> autoSkipAreasParent;
  std::vector<eng::Ref<eng::Node>> skipAreas;
  static constexpr double kLevelInfoVersionFetchSeconds = 10;
  static constexpr double kDailyRevenueCheckSeconds = 30;
  static constexpr double kTrashCountCheckSeconds = 185;

  void Start() override;
  // Each starts its fetch when the local copy is stale; nobody waits for the fetches.
  void CheckIfSavedBuildingsStateSameAsServer();
  void FetchUserBuildingsInfoFromServer();
  // At most one fetch pair in kLevelInfoVersionFetchSeconds.
  void CheckIfNewVersionForGeneralBuildingLevelInfo();
  void FetchGeneralBuildingLevelInfoFromServer();
  void CheckIfUserBuildingSkinsInventoryInfoSameAsServer();
  // The two fields every building call sends: the kind and the slot as decimal text.
  static std::map<std::string, std::string> BuildingCallForm(int building_type, int building_slot_index);
  void FetchUserBuildingSkinsInventoryInfoFromServer();
  void VisitRecordsSyncRefs(eng::RefVisitor& v);

 private:
  eng::Task<> FetchUserBuildingsInfoRoutine();
  eng::Task<> FetchGeneralBuildingLevelInfoRoutine();
  eng::Task<> FetchUserBuildingSkinsInventoryInfoRoutine();
  eng::Task<> DailyRevenueCheckRoutine();
  eng::Task<> TrashCountCheckRoutine();
  // Game time of the last version fetch; meaningful only once one was made
  // (game time itself may be 0 at the first check).
  double lastLevelInfoVersionFetchTime = 0;
  bool levelInfoVersionFetched = false;

 public:
  // ---- end of farm records and server sync ----

  // ---- Building upgrades and building revenue (farm/building_upgrades.cpp, farm/building_revenue.cpp) ----
  using UpgradePrice = std::vector<GameGeneralBuildingLevelInfo_BuildingLevelInfo_Currency>;
  struct BuildingUpgradeInfo {
    bool can_upgrade = false;
    int min_farm_house_level = 0;  // 0: no condition
    double seconds = 0;
    UpgradePrice price;  // a copy the caller may change
    int range_index = 0;  // the construction range holding the current level
  };
  struct BuildingRevenue {
    double amount = 0;
    bool over_capacity = false;  // the earnings strictly exceed the capacity
  };
  // Scene settings: the sounds by their names in the common sound list, and
  // the construction animation's templates (hidden; cloned into the tile's
  // animation layer).
  static constexpr const char* kConstructionStartSound = "construction_start";
  static constexpr const char* kConstructionEndSound = "construction_end";
  static constexpr const char* kCollectRevenueSound = "collect_revenue";
  eng::Ref<eng::Node> constructionStartAnim_GroundTransformPrototype, constructionStartAnim_GlowUpTransformPrototype,
      constructionStartAnim_GlowDownTransformPrototype;
  // Real time since start of the last construction-end sound; 0: never.
  float lastConstructionEndSoundTime = 0;

  BuildingUpgradeInfo GetBuildingUpgradeInfo(int building_type, int level) const;
  static double GetFinishUpgradeGemCost(double remaining_seconds);
  // Both change the local record first, then send; the handle runs until the answer is taken in.
  eng::RoutineHandle BuyUpgradeBuildingCall(int building_type, int building_slot_index);
  eng::RoutineHandle FinishUpgradeBuildingWithGemCall(int building_type, int building_slot_index,
                                                      double needed_gems_to_finish);
  void CheckIfBuildingUpgradesHasFinished();
  void PlayConstructionAnimation(bool start, int building_type, int building_slot_index);
  // (0, false) for a kind that earns nothing, no record or no collection time yet.
  BuildingRevenue GetBuildingRevenue(int building_type) const;
  void CheckDailyRevenueFromBuildings();
  eng::RoutineHandle CollectBuildingRevenueCall(int building_type, int building_slot_index);
  void VisitBuildingUpgradesRefs(eng::RefVisitor& v);

 private:
  eng::Task<> BuyUpgradeBuildingRoutine(int building_type, int building_slot_index, UpgradePrice price,
                                        int min_farm_house_level);
  eng::Task<> FinishUpgradeBuildingWithGemRoutine(int building_type, int building_slot_index, double gems);
  eng::Task<> CollectBuildingRevenueRoutine(int building_type, int building_slot_index);
  eng::Task<> DelayedConstructionEndSoundRoutine();
  void PlayConstructionEndSound();
  // The prompt for gems short of a finish; its purchase reopens the finish prompt.
  void OpenMissingGemsForFinish(int building_type, int building_slot_index, double gems);
  // Refetches the buildings that a refused purchase may have left wrong locally.
  void RepairAfterRefusedUpgrade();
  void FinishUpgradeCall();

 public:
  // ---- end of building upgrades and building revenue ----

  // ---- Building info box and building skin chooser (farm/building_info_box.cpp, farm/building_skin_chooser.cpp) ----
  // Row tags by which the tutorial finds the open box's buttons.
  static constexpr const char* UpgradeButtonTag = "building_info_upgrade";
  static constexpr const char* CollectButtonTag = "building_info_collect";
  static constexpr const char* SkinsButtonTag = "building_info_skins";
  static constexpr const char* FenceSkinsButtonTag = "building_info_fence_skins";
  static constexpr const char* BarnButtonTag = "building_info_barn";
  static constexpr const char* kBuildingInfoBoxOpenSound = "building_info_open";
  // The box opened last; the tutorial waits for a kind here and then sets it to -1.
  int lastOpenedBuildingInfoBox_buildingType = -1;
  int lastOpenedBuildingInfoBox_buildingSlotIndex = -1;
  WarningRows lastOpenedBuildingUpgradeBoxTextObjects;

  // A snapshot of the building's record, stats and upgrade state; the buttons hand over to their operations.
  void OpenBuildingInfoBox(int building_type, int building_slot_index);
  // The price is the one the box showed; cancelling reopens the box with fresh values.
  void OpenFinishUpgradeWithGemsPrompt(int building_type, int building_slot_index, double needed_gems);
  // The kind's owned skins, latest first, then its default skin.
  void OpenBuildingSkinChooser(int building_type, int building_slot_index);
  // Rebuilds the chooser for the building it was opened for last (a fresh
  // inventory arrived); nothing when another chooser has the panel now.
  void ReopenBuildingSkinChooser();
  // Changes the local record first, then sends; the handle runs until the farm is redrawn.
  eng::RoutineHandle ChangeBuildingSkinCall(int building_type, int building_slot_index, int building_skin_id);

  // One entry of the skin chooser panel, filled the same way by every chooser on it.
  struct SkinChooserPanelEntry {
    std::string header_text, header_text_localization_key;
    GenericType genericType{};
    int catalogue_type = 0, skin_id = 0;  // the catalogue key of the entry's picture
    std::function<void()> onChoose;
  };
  // Empties the grid and hides the item template and its picture part (the
  // clones show their picture once the catalogue has set it); false without the panel.
  bool PrepareBuildingSkinChooserPanelGrid();
  void AddBuildingSkinChooserPanelEntry(const SkinChooserPanelEntry& entry);
  void SetBuildingSkinChooserPanelTitle(const std::string& english, const std::string& key);
  void ShowBuildingSkinChooserPanel(bool showNoItemWarning);

 private:
  eng::Task<> ChangeBuildingSkinRoutine(int building_type, int building_slot_index, int building_skin_id);
  int skinChooserBuildingType = 0;
  int skinChooserBuildingSlotIndex = 0;
  // The panel's entries are the building chooser's: the fence, decoration and
  // sheep choosers fill the same panel with lists of their own.
  bool skinChooserPanelHoldsBuildingSkins = false;

 public:
  // ---- end of the building info box and building skin chooser ----

  // ---- Decoration records and server sync (farm/decorations_sync.cpp) ----
  // Each starts its fetch when the local copy is stale; nobody waits for the fetches.
  void CheckIfUserDecorationSkinsInventoryInfoSameAsServer();
  void CheckIfSavedPlacedDecorationsStateSameAsServer();
  eng::RoutineHandle FetchUserDecorationSkinsInventoryInfoFromServer();
  eng::RoutineHandle FetchUserPlacedDecorationsInfoFromServer();

 private:
  eng::Task<> FetchUserDecorationSkinsInventoryRoutine();
  eng::Task<> FetchUserPlacedDecorationsRoutine();

 public:
  // ---- end of decoration records and server sync ----

  // ---- Trash props (farm/trash_props.cpp) ----
  // The prop template's parts: 0 the picture, 1 the effects' anchor, 3 the
  // tap button; reserved slots: 0 the confetti, 1 the opening effect.
  eng::Ref<eng::Node> trashPropPrototype, trashSpawnAreaRectTransform;
  std::vector<std::shared_ptr<const eng::ui::Sprite>> trash_and_garbage_sprites_list, gift_box_prop_sprites_list;
  eng::Ref<eng::Node> confettiParticlesAnimationTransform, trashOpeningParticlesAnimationTransform,
      revenueCollectionTextAnimationTransform;
  std::vector<eng::Ref<eng::Node>> createdTrashPropsList;
  float last_time_trash_spawn_points_moved = 0;  // game time
  bool lastSpawnWasPremium = false;
  static constexpr std::array<const char*, 3> kTrashClearSounds = {"trash_clear_1", "trash_clear_2", "trash_clear_3"};
  static constexpr std::array<const char*, 3> kGiftOpenSounds = {"gift_open_1", "gift_open_2", "gift_open_3"};
  static constexpr std::array<const char*, 3> kGiftCheerSounds = {"gift_cheer_1", "gift_cheer_2", "gift_cheer_3"};
  static constexpr const char* kTrashRewardSound = "trash_reward";

  void CheckHowManyTrashToShow();
  eng::RoutineHandle RefreshTrashCountFromServerCall();
  // The handle runs until the clear's answer is taken in (none when nothing is sent).
  eng::RoutineHandle ClearTrashPropCall(eng::Ref<eng::Node> prop);
  bool IsInTrashSkipArea(eng::Vec3 p) const;
  void VisitTrashPropsRefs(eng::RefVisitor& v);

 private:
  void SpawnTrashPropRoutine();
  bool IsPremiumAccount() const;
  eng::Task<> TrashPropAppearRoutine(eng::Ref<eng::Node> prop, eng::Ref<eng::Node> picture, float c);
  eng::Task<> FadeOutTrashPropRoutine(eng::Ref<eng::Node> prop, bool stopConfetti);
  eng::Task<> TrashOpeningEffectRoutine(eng::Ref<eng::Node> prop);
  eng::Task<> RefreshTrashCountRoutine();
  eng::Task<> ClearTrashPropRoutine(eng::Ref<eng::Node> prop);

 public:
  // ---- end of trash props ----

  // ---- Asset catalogue (farm/buildings_database_script.cpp) ----
  eng::Ref<BuildingsDatabaseScript> buildingDatabaseScript;
  // ---- end of the asset catalogue ----

  void VisitRefs(eng::RefVisitor& v) override;
};

}  // namespace sheep
