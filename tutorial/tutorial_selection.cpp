// The choice of the next due feature tutorial: the first row of the priority
// table whose conditions hold starts, at its entry page; every outside call
// restarts the rechecks at 1 ... 12 s and 14 ... 38 s after it.
#include <iterator>
#include <optional>
#include <span>

#include "core/main_script.h"
#include "daily/daily_objectives_manager_script.h"
#include "farm/decorations_manager_script.h"
#include "farm/farm_cert_stars_script.h"
#include "engine/runtime/engine.h"
#include "farm/farm_manager_script.h"
#include "farm/light_bulb_cabinet_script.h"
#include "gameplay/game_play_manager_script.h"
#include "protocol/farm.h"
#include "tutorial/feature_tutorial_page.h"
#include "tutorial/tutorial_manager_script.h"
#include "ui/tolvern_warning_manager.h"

namespace sheep {
namespace {

constexpr float kStartupSeconds = 0.5f;
// With an end at 13 s, a check at 20 s stops (13 > 12) and one at 21 s goes on (13 > 13 is false).
constexpr float kPauseAfterEndSeconds = 8;
// Twelve calls one second apart reach 12 s; the other thirteen, two seconds apart, run from 14 s
// to 14 + 12 * 2 = 38 s.
constexpr int kRechecks = 25;
constexpr int kRechecksOneSecondApart = 12;

// What the conditions read, gathered once per check.
struct Scene {
  MainScript& hub;
  const PlayerData& data;
  FarmManagerScript* farm;
  const UserTutorialFinishedStatesResult& states;

  // Reads the node's own flag, so a panel switched on under a hidden parent still counts as open.
  // Shown() below also needs the parents to be active.
  static bool Active(const eng::Ref<eng::Node>& n) { return n && n->activeSelf(); }

  bool DialogOpen() const {
    const TolvernWarningManager* dialogs = hub.tolvernWarningManager.get();
    if (!dialogs) return false;
    // The list can hold null entries, which do not count as open dialogs.
    for (const auto& d : dialogs->allCreatedCurrentWarnings)
      if (d) return true;
    return false;
  }
  // None of the twelve panels is active but `except` (none: any counts).
  bool NoPanelBut(const eng::Ref<eng::Node>* except) const {
    for (const eng::Ref<eng::Node>* p :
         {&hub.SettingsPanelTransform, &hub.ItemInventoryPanelTransform, &hub.FarmCertStarsPanelTransform,
          &hub.LightBulbCabinetHolderTransform, &hub.MarketPanelTransform, &hub.DailyQuestionsPanelTransform,
          &hub.barnSheepsPanelTransform, &hub.LeagueTiersPanelTransform, &hub.SignInPanelTransform,
          &hub.GameEndingScreenTransform, &hub.DecorationMovePanelBoxTransform, &hub.BuyRoadPanelBoxTransform})
      if (p != except && Active(*p)) return false;
    return true;
  }
  bool OtherPanelOpen() const { return !NoPanelBut(nullptr); }
  bool Quiet() const { return !DialogOpen() && !OtherPanelOpen(); }
  bool FarmView() const { return farm && farm->currentlyFarmViewOpened; }
  // False also when there is no farm or animator, so !MainMenuShown() alone does not prove a farm
  // is there; the rows that use it test FarmView() as well.
  bool MainMenuShown() const {
    const eng::Animator* a = farm ? farm->mainPanelAnimator.get() : nullptr;
    return a && a->GetBool(FarmManagerScript::kMainPanelOpenFlag);
  }
  bool MainMenuVisible() const {
    // The farm and its animator can be dereferenced here because MainMenuShown() is true only when
    // both exist.
    return MainMenuShown() && farm->mainPanelAnimator->node().activeInHierarchy();
  }
  bool PlayedAGame() const {
    if (!data.user_game_type_scores_info_result) return false;
    for (const auto& entry : data.user_game_type_scores_info_result->user_game_scores_info)
      if (entry.times_played > 0) return true;
    return false;
  }
  // Gives the first entry of the type, or null both when the buildings are not loaded and when
  // there is no such entry.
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
  // Scans all entries of type 6 instead of asking Building(6): with two of them at levels 0 and 2,
  // the first alone would give the wrong answer.
  bool BuiltExtraBuilding() const {
    if (!data.saved_user_buildings_info) return false;
    for (const auto& b : data.saved_user_buildings_info->user_buildings_info)
      if (b.building_type == 6 && b.level > 0) return true;
    return false;
  }
  bool OwnsBuildingSkin(int type) const {
    if (!data.user_building_skins_inventory_result) return false;
    // Skin ids up to 2 do not count: owning 1 and 2 gives false, owning 3 gives true.
    for (const auto& s : data.user_building_skins_inventory_result->user_building_skins_inventory_info)
      if (s.building_type == type && s.building_skin_id > 2) return true;
    return false;
  }
  bool OwnsSheepSkin() const {
    return data.user_sheep_skins_inventory_result &&
           !data.user_sheep_skins_inventory_result->user_sheep_skins_inventory_info.empty();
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
  FarmCertStarsScript* Certs() const { return farm ? farm->farmCertStarsScript.get() : nullptr; }
  static bool Shown(const eng::Ref<eng::Node>& n) { return n && n->activeInHierarchy(); }
  bool RoadMachineOnFarm() const { return Certs() && Shown(Certs()->drumRollerMachineTransform); }
  bool ShippingBoxOnFarm() const {
    const DecorationsManagerScript* d = hub.decorationsManagerScript.get();
    return d && Shown(d->decorationShippingBox);
  }
  // This panel is not among the twelve NoPanelBut() looks at, so Quiet() takes no notice of it.
  bool DailyObjectivesPanelOpen() const {
    const DailyObjectivesManagerScript* d = hub.dailyObjectivesManagerScript.get();
    return d && Shown(d->dailyObjectivesPanel);
  }
  // The certificates panel on its list of all certificates, and nothing over it.
  bool CertListShowing() const {
    // The panel must be visible itself, since NoPanelBut() merely leaves it out of the count.
    return Shown(hub.FarmCertStarsPanelTransform) && Certs() && Shown(Certs()->farmCertsPanelAllListView) &&
           !DialogOpen() && NoPanelBut(&hub.FarmCertStarsPanelTransform);
  }
  bool CertPurchasePossible() const { return Certs() && Certs()->anyCertificatePurchaseAvailable; }
  bool LightBulbBroken() const {
    const LightBulbCabinetScript* c = hub.lightBulbCabinetScript.get();
    return c && c->broken;
  }
  bool AfterStartup() const { return eng::Time::time() > 6; }
  bool EarnedAward(const char* award) const {
    FarmCertStarsScript* c = Certs();
    return c && c->CountEarnedCertAwards(award, 0, true) > 0;
  }
  bool HasRevenue(int type) const { return farm && farm->GetBuildingRevenue(type).amount > 0; }
};

// A row: its tutorial and the entry page its conditions give, or none.
struct Row {
  bool UserTutorialFinishedStatesResult::*state;
  const char* name;
  std::optional<int> (*due)(const Scene&);
};

// Array order decides priority here, so a new row has to go in the same place as its field in the
// state list. music_panel_info_boxes has no row and is therefore not started by this table.
const Row kRows[] = {
    {&UserTutorialFinishedStatesResult::first_farm_house_upgrade, "first_farm_house_upgrade",
     [](const Scene& s) -> std::optional<int> {
       // The entry page follows where the player already is: page 0 from the main menu, after at
       // least one game played, or page 2 when the farm is open, where no played game is asked
       // for.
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
       // Same conditions as the row above, so this one gets its turn once show_extra_building_slot
       // is finished.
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
    {&UserTutorialFinishedStatesResult::change_sheep_skin, "change_sheep_skin",
     [](const Scene& s) -> std::optional<int> {
       if (!s.states.first_farm_house_upgrade || !s.OwnsSheepSkin()) return std::nullopt;
       // Two ways in that exclude each other: OnMainMenu() needs all twelve panels closed, while
       // page 2 needs the barn panel active and the others closed.
       if (s.OnMainMenu()) return 0;
       if (Scene::Active(s.hub.barnSheepsPanelTransform) && !s.DialogOpen() && s.NoPanelBut(&s.hub.barnSheepsPanelTransform))
         return 2;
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
    {&UserTutorialFinishedStatesResult::show_farm_certs_panel, "show_farm_certs_panel",
     [](const Scene& s) -> std::optional<int> {
       // With the certificates panel open Quiet() is false, so the farm view gives page 0 and the
       // open list gives page 3, never both.
       if (s.states.first_farm_house_upgrade && !s.MainMenuShown() && s.FarmView() && s.Quiet()) return 0;
       if (s.CertListShowing()) return 3;
       return std::nullopt;
     }},
    {&UserTutorialFinishedStatesResult::farm_certificate_purchase_available, "farm_certificate_purchase_available",
     [](const Scene& s) -> std::optional<int> {
       // Waits for show_farm_certs_panel to be finished, so the purchase pages cannot come before
       // the panel's own introduction.
       if (!s.states.show_farm_certs_panel || !s.states.first_farm_house_upgrade || !s.CertPurchasePossible())
         return std::nullopt;
       if (!s.MainMenuShown() && s.FarmView() && s.Quiet()) return 0;
       if (s.CertListShowing()) return 2;
       return std::nullopt;
     }},
    {&UserTutorialFinishedStatesResult::build_road, "build_road",
     [](const Scene& s) -> std::optional<int> {
       if (s.OnQuietFarm() && s.RoadMachineOnFarm()) return 0;
       return std::nullopt;
     }},
    {&UserTutorialFinishedStatesResult::place_decoration, "place_decoration",
     [](const Scene& s) -> std::optional<int> {
       if (s.OnQuietFarm() && s.ShippingBoxOnFarm()) return 0;
       return std::nullopt;
     }},
    {&UserTutorialFinishedStatesResult::show_fix_light_bulb, "show_fix_light_bulb",
     [](const Scene& s) -> std::optional<int> {
       if (s.OnQuietFarm() && s.LightBulbBroken()) return 0;
       return std::nullopt;
     }},
    {&UserTutorialFinishedStatesResult::show_daily_objectives, "show_daily_objectives",
     [](const Scene& s) -> std::optional<int> {
       // Needs no farm view, so it can come due on the main menu as well. The startup test holds
       // it back until the clock has passed 6 s.
       if (s.Quiet() && s.states.first_farm_house_upgrade && s.AfterStartup()) return 0;
       if (!s.DialogOpen() && s.DailyObjectivesPanelOpen() && !Scene::Active(s.hub.SettingsPanelTransform)) return 2;
       return std::nullopt;
     }},
    {&UserTutorialFinishedStatesResult::show_market, "show_market",
     [](const Scene& s) -> std::optional<int> {
       // Page 0 has the same conditions as show_daily_objectives, which stands earlier and goes
       // first until it is finished. Page 2 applies when the market is the one open panel.
       if (s.Quiet() && s.states.first_farm_house_upgrade && s.AfterStartup()) return 0;
       if (!s.DialogOpen() && Scene::Shown(s.hub.MarketPanelTransform) && s.NoPanelBut(&s.hub.MarketPanelTransform))
         return 2;
       return std::nullopt;
     }},
    {&UserTutorialFinishedStatesResult::hotel_building_unlocked, "hotel_building_unlocked",
     [](const Scene& s) -> std::optional<int> {
       if (s.OnQuietFarm() && s.EarnedAward(protocol::farm::kAwardHotel)) return 0;
       return std::nullopt;
     }},
    {&UserTutorialFinishedStatesResult::toll_booth_building_unlocked, "toll_booth_building_unlocked",
     [](const Scene& s) -> std::optional<int> {
       if (s.OnQuietFarm() && s.EarnedAward(protocol::farm::kAwardTollBooth)) return 0;
       return std::nullopt;
     }},
    {&UserTutorialFinishedStatesResult::gem_mine_building_unlocked, "gem_mine_building_unlocked",
     [](const Scene& s) -> std::optional<int> {
       if (s.OnQuietFarm() && s.EarnedAward(protocol::farm::kAwardGemMine)) return 0;
       return std::nullopt;
     }},
    {&UserTutorialFinishedStatesResult::show_collect_hotel_revenue, "show_collect_hotel_revenue",
     [](const Scene& s) -> std::optional<int> {
       // The revenue rows depend on the matching unlock tutorial's flag, so collecting is not
       // explained before the building has been introduced.
       if (s.states.hotel_building_unlocked && s.OnQuietFarm() && s.HasRevenue(10)) return 0;
       return std::nullopt;
     }},
    {&UserTutorialFinishedStatesResult::show_collect_toll_booth_revenue, "show_collect_toll_booth_revenue",
     [](const Scene& s) -> std::optional<int> {
       if (s.states.toll_booth_building_unlocked && s.OnQuietFarm() && s.HasRevenue(9)) return 0;
       return std::nullopt;
     }},
    {&UserTutorialFinishedStatesResult::show_collect_gem_mine_revenue, "show_collect_gem_mine_revenue",
     [](const Scene& s) -> std::optional<int> {
       if (s.states.gem_mine_building_unlocked && s.OnQuietFarm() && s.HasRevenue(8)) return 0;
       return std::nullopt;
     }},
};

// Also the guard for the caller's dereference of the finished states: while they are absent the
// check ends here. A missing game manager does not block.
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
  // The recheck routine passes true; with false, each of its calls would stop the routine making
  // the call and start a new series. The series starts before the time tests below, so a call that
  // comes too early is still followed up: after a tutorial ends at 10 s and a check is made at
  // once, the rechecks up to 17 s stop at the pause and the one at about 18 s reads the table.
  if (!disable_recheck) {
    StopRoutine(recheckRoutine);
    recheckRoutine = StartRoutine(RecheckTutorialsRoutine(), "RecheckTutorialsRoutine");
  }
  const float now = static_cast<float>(eng::Time::time());
  if (now < kStartupSeconds) return;
  // Zero means no tutorial has ended yet. Without that test a check at 3 s would see 0 > -5 and be
  // held back for the first 8 s.
  if (lastTimeMenuTutorialEnded != 0 && lastTimeMenuTutorialEnded > now - kPauseAfterEndSeconds) return;
  const PlayerData& data = hub->GetPlayerData();
  const Scene scene{*hub, data, hub->farmManagerScript.get(), *data.user_tutorial_finished_states};
  for (const Row& row : kRows) {
    // A row without a page script is passed over, so it cannot claim the turn and keep later rows
    // from starting.
    if (scene.states.*(row.state) || !FindFeatureTutorialScript(row.name)) continue;
    if (std::optional<int> page = row.due(scene)) {
      // The type and the running flag must be set before the routine starts: PageRoutine tests
      // both first and would otherwise close the view. The flag also makes Blocked() turn away
      // further checks while the tutorial runs.
      menuTutorialType = row.name;
      currentlyInMenuTutorial = true;
      menuTutorialPageIndex = *page;
      MenuTutorialPageRoutine(row.name, *page, false);
      // One tutorial per check; lower rows wait for a later one.
      return;
    }
  }
}

// Keeps running when a call starts a tutorial; the calls that follow end in Blocked() until it is
// over.
eng::Task<> TutorialManagerScript::RecheckTutorialsRoutine() {
  co_await eng::Seconds{1};
  for (int call = 1; call <= kRechecks; ++call) {
    CheckToShowAnyTutorial(true);
    // Leaves before the wait, which would have no call after it.
    if (call == kRechecks) break;
    co_await eng::Seconds{call < kRechecksOneSecondApart ? 1.0 : 2.0};
  }
}

}  // namespace sheep
