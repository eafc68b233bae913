// The choice of the next due feature tutorial: the first row of the priority
// table whose conditions hold starts, at its entry page; every outside call
// restarts the rechecks at 1 ... 12 s and 14 ... 38 s after it.
#include <iterator>
#include <optional>
#include <span>

#include "core/main_script.h"
#include "engine/runtime/engine.h"
#include "farm/farm_manager_script.h"
#include "gameplay/game_play_manager_script.h"
#include "tutorial/feature_tutorial_page.h"
#include "tutorial/tutorial_manager_script.h"
#include "ui/tolvern_warning_manager.h"

namespace sheep {
namespace {

constexpr float kStartupSeconds = 0.5f;
constexpr float kPauseAfterEndSeconds = 8;
constexpr int kRechecks = 25;
constexpr int kRechecksOneSecondApart = 12;

// What the conditions read, gathered once per check.
struct Scene {
  MainScript& hub;
  const PlayerData& data;
  FarmManagerScript* farm;
  const UserTutorialFinishedStatesResult& states;

  static bool Active(const eng::Ref<eng::Node>& n) { return n && n->activeSelf(); }

  bool DialogOpen() const {
    const TolvernWarningManager* dialogs = hub.tolvernWarningManager.get();
    if (!dialogs) return false;
    for (const auto& d : dialogs->allCreatedCurrentWarnings)
      if (d) return true;
    return false;
  }
  bool OtherPanelOpen() const {
    for (const eng::Ref<eng::Node>* p :
         {&hub.SettingsPanelTransform, &hub.ItemInventoryPanelTransform, &hub.FarmCertStarsPanelTransform,
          &hub.LightBulbCabinetHolderTransform, &hub.MarketPanelTransform, &hub.DailyQuestionsPanelTransform,
          &hub.barnSheepsPanelTransform, &hub.LeagueTiersPanelTransform, &hub.SignInPanelTransform,
          &hub.GameEndingScreenTransform, &hub.DecorationMovePanelBoxTransform, &hub.BuyRoadPanelBoxTransform})
      if (Active(*p)) return true;
    return false;
  }
  bool Quiet() const { return !DialogOpen() && !OtherPanelOpen(); }
  bool FarmView() const { return farm && farm->currentlyFarmViewOpened; }
  bool MainMenuShown() const {
    const eng::Animator* a = farm ? farm->mainPanelAnimator.get() : nullptr;
    return a && a->GetBool(FarmManagerScript::kMainPanelOpenFlag);
  }
  bool MainMenuVisible() const {
    return MainMenuShown() && farm->mainPanelAnimator->node().activeInHierarchy();
  }
  bool PlayedAGame() const {
    if (!data.user_game_type_scores_info_result) return false;
    for (const auto& entry : data.user_game_type_scores_info_result->user_game_scores_info)
      if (entry.times_played > 0) return true;
    return false;
  }
  const UserBuildingsInfoResult_UserBuildingInfoObject* Building(int type) const {
    if (!data.saved_user_buildings_info) return nullptr;
    for (const auto& b : data.saved_user_buildings_info->user_buildings_info)
      if (b.building_type == type) return &b;
    return nullptr;
  }
  bool FarmHouseBuilt() const {
    const auto* house = Building(1);
    return house && house->level > 0;
  }
  bool BuiltExtraBuilding() const {
    if (!data.saved_user_buildings_info) return false;
    for (const auto& b : data.saved_user_buildings_info->user_buildings_info)
      if (b.building_type == 6 && b.level > 0) return true;
    return false;
  }
  bool OwnsBuildingSkin(int type) const {
    if (!data.user_building_skins_inventory_result) return false;
    for (const auto& s : data.user_building_skins_inventory_result->user_building_skins_inventory_info)
      if (s.building_type == type && s.building_skin_id > 2) return true;
    return false;
  }
  bool OwnsFenceSkin() const {
    if (!data.user_decoration_skins_inventory_result) return false;
    for (const auto& s : data.user_decoration_skins_inventory_result->user_decoration_skins_inventory_info)
      if (s.decoration_type == 1) return true;
    return false;
  }
  bool TrashOnFarm() const { return farm && !farm->createdTrashPropsList.empty(); }
  // Farm view, quiet and the first tutorial done: what most farm rows need.
  bool OnQuietFarm() const { return states.first_farm_house_upgrade && FarmView() && Quiet(); }
  bool OnMainMenu() const { return MainMenuVisible() && !FarmView() && Quiet(); }
};

// A row: its tutorial and the entry page its conditions give, or none.
struct Row {
  bool UserTutorialFinishedStatesResult::*state;
  const char* name;
  std::optional<int> (*due)(const Scene&);
};

const Row kRows[] = {
    {&UserTutorialFinishedStatesResult::first_farm_house_upgrade, "first_farm_house_upgrade",
     [](const Scene& s) -> std::optional<int> {
       if (s.PlayedAGame() && s.OnMainMenu()) return 0;
       if (!s.MainMenuShown() && s.FarmView() && s.Quiet()) return 2;
       return std::nullopt;
     }},
    {&UserTutorialFinishedStatesResult::show_extra_building_slot, "show_extra_building_slot",
     [](const Scene& s) -> std::optional<int> {
       if (s.OnQuietFarm() && s.FarmHouseBuilt()) return 0;
       return std::nullopt;
     }},
    {&UserTutorialFinishedStatesResult::show_barn_and_sheeps_panel, "show_barn_and_sheeps_panel",
     [](const Scene& s) -> std::optional<int> {
       if (s.OnQuietFarm() && s.FarmHouseBuilt()) return 0;
       return std::nullopt;
     }},
    {&UserTutorialFinishedStatesResult::change_farm_house_building_skin, "change_farm_house_building_skin",
     [](const Scene& s) -> std::optional<int> {
       if (s.OnQuietFarm() && s.OwnsBuildingSkin(1) && s.FarmHouseBuilt()) return 0;
       return std::nullopt;
     }},
    {&UserTutorialFinishedStatesResult::change_extra_building_slot_skin, "change_extra_building_slot_skin",
     [](const Scene& s) -> std::optional<int> {
       if (s.OnQuietFarm() && s.FarmHouseBuilt() && s.BuiltExtraBuilding() && s.OwnsBuildingSkin(6)) return 0;
       return std::nullopt;
     }},
    {&UserTutorialFinishedStatesResult::change_fence_skin, "change_fence_skin",
     [](const Scene& s) -> std::optional<int> {
       if (!s.states.first_farm_house_upgrade || !s.OwnsFenceSkin()) return std::nullopt;
       if (s.OnMainMenu()) return 0;
       if (!s.MainMenuShown() && s.FarmView() && s.Quiet()) return 2;
       return std::nullopt;
     }},
    {&UserTutorialFinishedStatesResult::show_collect_trash, "show_collect_trash",
     [](const Scene& s) -> std::optional<int> {
       if (s.OnQuietFarm() && s.TrashOnFarm()) return 0;
       return std::nullopt;
     }},
};

bool Blocked(const TutorialManagerScript& t, MainScript& hub) {
  const PlayerData& data = hub.GetPlayerData();
  const GamePlayManagerScript* game = hub.gamePlayManagerScript.get();
  return !data.user_tutorial_finished_states || t.currentlyInMenuTutorial || (game && (game->inTutorial || game->inGame)) ||
         data.skipAllTutorials;
}

}  // namespace

void TutorialManagerScript::CheckToShowAnyTutorial(bool disable_recheck) {
  MainScript* hub = mainscript.get();
  if (!hub || Blocked(*this, *hub)) return;
  if (!disable_recheck) {
    StopRoutine(recheckRoutine);
    recheckRoutine = StartRoutine(RecheckTutorialsRoutine(), "RecheckTutorialsRoutine");
  }
  const float now = static_cast<float>(eng::Time::time());
  if (now < kStartupSeconds) return;
  if (lastTimeMenuTutorialEnded != 0 && lastTimeMenuTutorialEnded > now - kPauseAfterEndSeconds) return;
  const PlayerData& data = hub->GetPlayerData();
  const Scene scene{*hub, data, hub->farmManagerScript.get(), *data.user_tutorial_finished_states};
  for (const Row& row : kRows) {
    if (scene.states.*(row.state) || !FindFeatureTutorialScript(row.name)) continue;
    if (std::optional<int> page = row.due(scene)) {
      menuTutorialType = row.name;
      currentlyInMenuTutorial = true;
      menuTutorialPageIndex = *page;
      MenuTutorialPageRoutine(row.name, *page, false);
      return;
    }
  }
}

eng::Task<> TutorialManagerScript::RecheckTutorialsRoutine() {
  co_await eng::Seconds{1};
  for (int call = 1; call <= kRechecks; ++call) {
    CheckToShowAnyTutorial(true);
    if (call == kRechecks) break;
    co_await eng::Seconds{call < kRechecksOneSecondApart ? 1.0 : 2.0};
  }
}

}  // namespace sheep
