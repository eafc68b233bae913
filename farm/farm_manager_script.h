#pragma once
// The farm manager: the farm view's panels and the effect templates the
// farm's objects share.
#include <array>
#include <functional>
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
  // Stands in for the building info box until it is built: notes the tapped place.
  void OpenBuildingInfoBox(int building_type, int building_slot_index);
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
  // Refetches the owned decoration skins once the decorations have their
  // fetch; until then the fence chooser reads the copy at hand.
  void CheckIfUserDecorationSkinsInventoryInfoSameAsServer() {}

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

  // ---- Asset catalogue (farm/buildings_database_script.cpp) ----
  eng::Ref<BuildingsDatabaseScript> buildingDatabaseScript;
  // ---- end of the asset catalogue ----

  void VisitRefs(eng::RefVisitor& v) override;
};

}  // namespace sheep
