// The choice of the next feature tutorial by its priority and the scene, and
// the rechecks that follow an outside call.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/add_manager.h"
#include "core/main_script.h"
#include "engine/anim/animator.h"
#include "engine/runtime/engine.h"
#include "engine/scene/world.h"
#include "farm/farm_cert_stars_script.h"
#include "farm/farm_manager_script.h"
#include "farm/light_bulb_cabinet_script.h"
#include "support/engine_fixture.h"
#include "tutorial/tutorial_manager_script.h"

using namespace sheep;

namespace {

// Scene and helpers for choosing a tutorial. The members are public because the table's lambdas
// work on a TutorialSelectionTest&, and the test's derived class could not reach protected members
// through a reference to its base.
class TutorialSelectionTest : public testing_support::EngineTest {
 public:
  void SetUp() override {
    eng::World::RegisterScene("TutorialSelection", [](eng::SceneBuilder& b) {
      auto& hub = b.Add<MainScript>(b.Object("Hub"));
      hub.MainPanelTransform = &b.Object("MainPanel");
      hub.SettingsPanelTransform = &b.Object("SettingsPanel", nullptr, false);
      hub.barnSheepsPanelTransform = &b.Object("BarnSheepsPanel", nullptr, false);
      hub.MarketPanelTransform = &b.Object("MarketPanel", nullptr, false);
      hub.FarmCertStarsPanelTransform = &b.Object("CertsPanel", nullptr, false);
      auto& farm = AddManager(b.Object("Farm"), hub, &MainScript::farmManagerScript);
      farm.mainPanelAnimator = &b.Add<eng::Animator>(*hub.MainPanelTransform);
      auto& certs = b.Add<FarmCertStarsScript>(b.Object("Certs"));
      // The list is a child of the certificates panel, which starts inactive, so rows bring the
      // list into view by activating that panel.
      certs.farmCertsPanelAllListView = &b.Object("CertList", hub.FarmCertStarsPanelTransform.get());
      farm.farmCertStarsScript = &certs;
      AddManager(b.Object("Cabinet"), hub, &MainScript::lightBulbCabinetScript);
      AddManager(b.Object("Tutorial"), hub, &MainScript::tutorialManagerScript);
    });
    engine->world().LoadSceneNow("TutorialSelection");
    // The rows call the managers directly, so one frame lets the components start first.
    engine->Step();
    engine->RunFor(7);  // past the start-up pause and the 6 s of the later rows
  }
  MainScript& hub() { return *engine->world().FindRoot("Hub")->Get<MainScript>(); }
  FarmManagerScript& farm() { return *hub().farmManagerScript; }
  TutorialManagerScript& tutorial() { return *hub().tutorialManagerScript; }
  PlayerData& data() { return hub().GetPlayerData(); }

  // A fresh player on the main menu with nothing but the given changes.
  void Reset() {
    tutorial().currentlyInMenuTutorial = false;
    tutorial().menuTutorialType.clear();
    // The clock is past 7 s after SetUp, so an end time of 0 lies outside the 6 s pause and does
    // not hold back a row.
    tutorial().lastTimeMenuTutorialEnded = 0;
    data() = PlayerData{};
    // The record is present but has no finish in it. That differs from no record at all, with
    // which nothing starts, as the first row of the table shows.
    data().user_tutorial_finished_states = UserTutorialFinishedStatesResult{};
    farm().currentlyFarmViewOpened = false;
    // Main menu or farm is told by three things that have to agree: the farm flag, this animator
    // flag and whether the main panel is active. OnFarm sets the opposite of all three.
    farm().mainPanelAnimator->SetBool(FarmManagerScript::kMainPanelOpenFlag, true);
    hub().MainPanelTransform->SetActive(true);
    hub().SettingsPanelTransform->SetActive(false);
    hub().MarketPanelTransform->SetActive(false);
    hub().barnSheepsPanelTransform->SetActive(false);
    hub().FarmCertStarsPanelTransform->SetActive(false);
    hub().lightBulbCabinetScript->broken = false;
    farm().farmCertStarsScript->anyCertificatePurchaseAvailable = false;
    farm().createdTrashPropsList.clear();
  }
  void OnFarm() {
    farm().currentlyFarmViewOpened = true;
    farm().mainPanelAnimator->SetBool(FarmManagerScript::kMainPanelOpenFlag, false);
    hub().MainPanelTransform->SetActive(false);
  }
  // One entry with a single play is enough to count as having played. The entry's other fields
  // keep their defaults.
  void Played() {
    data().user_game_type_scores_info_result = UserGameTypeScoresInfoResult{};
    data().user_game_type_scores_info_result->user_game_scores_info.push_back({});
    data().user_game_type_scores_info_result->user_game_scores_info.back().times_played = 1;
  }
  // Replaces the whole building list with one farm house, building type 1, so a row has either
  // this entry or no building record.
  void FarmHouse(int level) {
    data().saved_user_buildings_info = UserBuildingsInfoResult{};
    auto& house = data().saved_user_buildings_info->user_buildings_info.emplace_back();
    house.building_type = 1;
    house.level = level;
  }
  // Marks tutorials as finished through member pointers, so a misspelt state does not compile. The
  // states record must be present, because the optional is dereferenced without a check; Reset
  // provides it.
  void Done(std::initializer_list<bool UserTutorialFinishedStatesResult::*> states) {
    for (auto s : states) (*data().user_tutorial_finished_states).*s = true;
  }
  void BuildingSkin(int type, int id) {
    // Creates the inventory on the first call and keeps it on later ones, so a row could add
    // several skins.
    if (!data().user_building_skins_inventory_result) data().user_building_skins_inventory_result.emplace();
    data().user_building_skins_inventory_result->user_building_skins_inventory_info.emplace_back(type, id, "", "", "");
  }
};

using S = UserTutorialFinishedStatesResult;

// Each row starts from Reset, changes what it needs and makes one check. The expected page matters
// as much as the name: the same tutorial enters at another page when the player already stands
// further along, such as first_farm_house_upgrade at page 0 from the menu and at page 2 on the
// farm.
TEST_F(TutorialSelectionTest, TheFirstDueRowStartsAtItsEntryPage) {
  // Stands in the trash list of one row below. It is created outside the table so that the lambda
  // can capture it by reference while the rows run.
  eng::Node& prop = eng::NewObject("TrashProp");
  const struct {
    const char* name;
    std::function<void(TutorialSelectionTest&)> setup;
    const char* starts;  // empty: nothing
    int page;
  } cases[] = {
      {"states not fetched", [](TutorialSelectionTest& t) { t.data().user_tutorial_finished_states.reset(); t.Played(); },
       "", 0},
      {"on the main menu after a game", [](TutorialSelectionTest& t) { t.Played(); }, "first_farm_house_upgrade", 0},
      {"on the main menu before any game", [](TutorialSelectionTest&) {}, "", 0},
      {"on the farm, never played", [](TutorialSelectionTest& t) { t.OnFarm(); }, "first_farm_house_upgrade", 2},
      {"on the farm with the settings open",
       [](TutorialSelectionTest& t) {
         t.OnFarm();
         // Without the open settings this is the row above, which starts first_farm_house_upgrade
         // at page 2. The panel alone holds it back.
         t.hub().SettingsPanelTransform->SetActive(true);
       },
       "", 0},
      {"all tutorials skipped",
       [](TutorialSelectionTest& t) {
         t.OnFarm();
         // A player on the farm would otherwise get first_farm_house_upgrade, so the empty result
         // comes from the skip flag.
         t.data().skipAllTutorials = true;
       },
       "", 0},
      {"a tutorial ended 5 s ago",
       [](TutorialSelectionTest& t) {
         t.OnFarm();
         // 5 s is inside the 6 s pause after a tutorial, so nothing may start although the farm
         // has one due.
         t.tutorial().lastTimeMenuTutorialEnded = static_cast<float>(eng::Time::time()) - 5;
       },
       "", 0},
      {"first done, farm house built", [](TutorialSelectionTest& t) { t.OnFarm(); t.FarmHouse(1); t.Done({&S::first_farm_house_upgrade}); },
       "show_extra_building_slot", 0},
      {"first done, no farm house entry",
       [](TutorialSelectionTest& t) {
         t.OnFarm();
         // The next row shows that the certificates start on the farm once the first tutorial is
         // finished, so they are finished here too. show_extra_building_slot is left open and
         // still must not start, because there is no farm house entry.
         t.Done({&S::first_farm_house_upgrade, &S::show_farm_certs_panel, &S::show_daily_objectives,
                 &S::show_market});
       },
       "", 0},
      {"first done, on the farm: the certificates", [](TutorialSelectionTest& t) { t.OnFarm(); t.Done({&S::first_farm_house_upgrade}); },
       "show_farm_certs_panel", 0},
      {"the certificates list showing before the first tutorial",
       [](TutorialSelectionTest& t) {
         // Having played on the menu would by itself start first_farm_house_upgrade, as the second
         // row shows. The visible list wins over it, and the tutorial enters at page 3 instead of
         // page 0.
         t.hub().FarmCertStarsPanelTransform->SetActive(true);
         t.Played();
       },
       "show_farm_certs_panel", 3},
      {"the list showing and a star to buy",
       [](TutorialSelectionTest& t) {
         t.hub().FarmCertStarsPanelTransform->SetActive(true);
         t.farm().farmCertStarsScript->anyCertificatePurchaseAvailable = true;
         // show_farm_certs_panel has to be finished here, or the visible list would start that
         // one, as in the row above.
         t.Done({&S::first_farm_house_upgrade, &S::show_farm_certs_panel});
       },
       "farm_certificate_purchase_available", 2},
      {"a broken light bulb on the farm",
       [](TutorialSelectionTest& t) {
         t.OnFarm();
         t.hub().lightBulbCabinetScript->broken = true;
         // The certificates are finished because they are due on the farm as well, as an earlier
         // row shows.
         t.Done({&S::first_farm_house_upgrade, &S::show_farm_certs_panel});
       },
       "show_fix_light_bulb", 0},
      {"the menu after the objectives: the market",
       [](TutorialSelectionTest& t) { t.Done({&S::first_farm_house_upgrade, &S::show_daily_objectives}); },
       "show_market", 0},
      {"the market open before the first tutorial",
       [](TutorialSelectionTest& t) { t.hub().MarketPanelTransform->SetActive(true); },
       "show_market", 2},
      {"the barn after the extra slot",
       [](TutorialSelectionTest& t) {
         t.OnFarm();
         t.FarmHouse(1);
         // With the extra slot open, this farm would start show_extra_building_slot. The
         // certificates are still open here, so the row also shows the barn chosen ahead of them.
         t.Done({&S::first_farm_house_upgrade, &S::show_extra_building_slot});
       },
       "show_barn_and_sheeps_panel", 0},
      {"a farm house skin of id 2 is no new look",
       [&prop](TutorialSelectionTest& t) {
         t.OnFarm();
         t.FarmHouse(1);
         t.Done({&S::first_farm_house_upgrade, &S::show_extra_building_slot, &S::show_barn_and_sheeps_panel});
         // Building type 1 with skin id 2 must not count as a new look; the next row uses id 3,
         // which does.
         t.BuildingSkin(1, 2);
         // Gives the check something else to start. The expected name then shows that the skin was
         // passed over and the selection went on to a later choice.
         t.farm().createdTrashPropsList = {&prop};
       },
       "show_collect_trash", 0},
      {"a farm house skin of id 3",
       [](TutorialSelectionTest& t) {
         t.OnFarm();
         t.FarmHouse(1);
         t.Done({&S::first_farm_house_upgrade, &S::show_extra_building_slot, &S::show_barn_and_sheeps_panel});
         // The same farm and finished states as the row above, but with skin id 3 and no trash, so
         // the skin tutorial starts.
         t.BuildingSkin(1, 3);
       },
       "change_farm_house_building_skin", 0},
      {"a fence skin on the main menu",
       [](TutorialSelectionTest& t) {
         t.Done({&S::first_farm_house_upgrade});
         t.data().user_decoration_skins_inventory_result.emplace().user_decoration_skins_inventory_info.emplace_back();
         // Decoration type 1 is what makes this entry a fence skin; the other fields keep their
         // defaults.
         t.data().user_decoration_skins_inventory_result->user_decoration_skins_inventory_info.back().decoration_type = 1;
       },
       "change_fence_skin", 0},
      {"a fence skin on the farm, rows above done",
       [](TutorialSelectionTest& t) {
         t.OnFarm();
         t.FarmHouse(1);
         // The extra slot and the barn are finished because, with a farm house built, they would
         // start first. The tutorial then enters at page 2, against page 0 from the main menu in
         // the row above.
         t.Done({&S::first_farm_house_upgrade, &S::show_extra_building_slot, &S::show_barn_and_sheeps_panel});
         t.data().user_decoration_skins_inventory_result.emplace().user_decoration_skins_inventory_info.emplace_back();
         t.data().user_decoration_skins_inventory_result->user_decoration_skins_inventory_info.back().decoration_type = 1;
       },
       "change_fence_skin", 2},
      {"a sheep skin, on the main menu",
       [](TutorialSelectionTest& t) {
         // The objectives and the market are due on the main menu too, so both are finished to let
         // the sheep skin be chosen.
         t.Done({&S::first_farm_house_upgrade, &S::show_daily_objectives, &S::show_market});
         t.data().user_sheep_skins_inventory_result =
             eng::json::Read<sheep::UserSheepSkinsInventoryResult>(eng::json::Json::parse(R"({"user_sheep_skins_inventory_info":[{"sheep_skin_id":3}]})"));
       },
       "change_sheep_skin", 0},
      {"a sheep skin, with the barn panel open",
       [](TutorialSelectionTest& t) {
         t.Done({&S::first_farm_house_upgrade, &S::show_daily_objectives, &S::show_market});
         // An entry with default values is enough here; this row is about the entry page, not
         // about which skin is owned.
         t.data().user_sheep_skins_inventory_result.emplace().user_sheep_skins_inventory_info.emplace_back();
         // The open barn panel moves the entry from page 0 to page 2: the player is already where
         // the earlier pages lead.
         t.hub().barnSheepsPanelTransform->SetActive(true);
       },
       "change_sheep_skin", 2},
  };
  for (const auto& c : cases) {
    // The rows share one scene, so a panel opened or a tutorial started by one row would change
    // the result of the next.
    Reset();
    c.setup(*this);
    // Passes true for a single check. The test below passes false, which is the outside call that
    // brings the later rechecks.
    tutorial().CheckToShowAnyTutorial(true);
    EXPECT_EQ(tutorial().currentlyInMenuTutorial, *c.starts != 0) << c.name;
    // Reset does not touch menuTutorialPageIndex, so after a row that starts nothing the index may
    // still be that of an earlier one.
    if (*c.starts == 0) continue;
    EXPECT_EQ(tutorial().menuTutorialType, c.starts) << c.name;
    EXPECT_EQ(tutorial().menuTutorialPageIndex, c.page) << c.name;
    engine->Step(2);  // the page runs
  }
}

// Records at which second each check happens and compares the whole list, so a missing check, an
// extra one or one at the wrong time all fail the test.
TEST_F(TutorialSelectionTest, AnOutsideCallChecksAgainAtOneToTwelveAndFourteenToThirtyEightSeconds) {
  Reset();
  OnFarm();
  // Every check starts the tutorial; noting and clearing that marks each check's time.
  std::vector<int> checks;
  const double start = eng::Time::time();
  tutorial().CheckToShowAnyTutorial(false);
  // 421 steps of 0.1 s cover about 42 s. That is past the last check at 38 s, so a check at 40 s
  // would show up as an extra entry.
  for (int tenth = 0; tenth <= 420; ++tenth) {
    if (tutorial().currentlyInMenuTutorial) {
      // A start is noticed up to one step after its check. Rounding to the nearest second removes
      // that delay: a check seen at 1.1 s counts as 1.
      checks.push_back(static_cast<int>(std::lround(eng::Time::time() - start)));
      // Clearing the flag lets the next check start the tutorial again; left set, later checks
      // would leave no trace.
      tutorial().currentlyInMenuTutorial = false;
    }
    engine->RunFor(0.1);
  }
  // The 0 is the check made by the call itself. With 12 checks one second apart and 13 more two
  // seconds apart, the list has 26 entries.
  std::vector<int> want = {0};
  for (int s = 1; s <= 12; ++s) want.push_back(s);
  for (int s = 14; s <= 38; s += 2) want.push_back(s);
  EXPECT_EQ(checks, want);

  // A second outside call starts the schedule again.
  checks.clear();
  const double again = eng::Time::time();
  tutorial().CheckToShowAnyTutorial(false);
  // Drops the start made by the immediate check, so that the checks noted below come from the
  // schedule.
  tutorial().currentlyInMenuTutorial = false;
  // The extra 0.05 s sets the next call off from the full seconds of this schedule. Its checks are
  // then due at about 6.05 and 7.05 s.
  engine->RunFor(5.05);
  tutorial().currentlyInMenuTutorial = false;  // the check at 1 s started one
  tutorial().CheckToShowAnyTutorial(false);
  tutorial().currentlyInMenuTutorial = false;
  // 25 steps of 0.1 s run from 5.05 to 7.55 s: long enough for the checks 1 s and 2 s after the
  // new call, and over before the third.
  for (int tenth = 0; tenth < 25; ++tenth) {
    if (tutorial().currentlyInMenuTutorial) {
      checks.push_back(static_cast<int>(std::lround(eng::Time::time() - again)));
      tutorial().currentlyInMenuTutorial = false;
    }
    engine->RunFor(0.1);
  }
  // The times count from the call at `again`, so 6 and 7 are 1 s and 2 s after the later call. The
  // immediate check at 5 s is missing because its flag was cleared before the loop.
  EXPECT_EQ(checks, (std::vector<int>{6, 7}));
}

}  // namespace
