// The certificate, road, shipping-box, light-bulb, daily-objectives,
// unlocked-building and revenue tutorials in the app's own scene, driven page
// by page with taps; a tap outside the mask's hole is swallowed while the view
// shows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <type_traits>

#include "app/feature_tutorial_scene.h"
#include "core/main_script.h"
#include "daily/daily_objectives_manager_script.h"
#include "engine/anim/animator.h"
#include "engine/gfx/screen_capture.h"
#include "engine/input/input_script.h"
#include "engine/scene/world.h"
#include "engine/ui/draw_list.h"
#include "engine/ui/event_system.h"
#include "farm/building_bottom_tile_grid_script.h"
#include "farm/decorations_manager_script.h"
#include "farm/farm_cert_stars_script.h"
#include "farm/farm_manager_script.h"
#include "farm/farm_records.h"
#include "farm/light_bulb_cabinet_script.h"
#include "market/market_manager_script.h"
#include "protocol/farm.h"
#include "tutorial/tutorial_manager_script.h"
#include "ui/input_info_script.h"
#include "ui/tolvern_warning_manager.h"

using namespace sheep;

namespace {

using S = UserTutorialFinishedStatesResult;

// Walks the menu tutorials page by page in the running scene. A test clears or leaves unset the
// finished flag of the tutorial it wants, prepares the player data or farm objects that call for
// it, and waits for its first page. It then checks the mask, the blockers and the hints, moves on
// with the view's button or a tap on the target, and ends by checking that the flag is set and the
// view is gone. Several tests run a table of cases in one scene, so each round has to close what
// it opened.
class PanelTutorialSceneTest : public testing_support::FeatureTutorialSceneBase {
 protected:
  // The order matters: the finished flags are set before the clock runs 6 s, or the tutorials they
  // hold back would start during set-up. A test that wants one of them sets its flag back to false
  // afterwards.
  void SetUp() override {
    FeatureTutorialSceneBase::SetUp();
    hub().GetPlayerData().appUser.emplace();
    hub().TopPanelTransform->SetActive(true);  // as the signed-in main panels show it
    // The start-up's notices of the missing servers would lie over the top bar.
    engine->world().FindPath("MainUICanvas/Notifications")->SetActive(false);
    // No decoration is on offer until a test puts the shipping box on the farm.
    hub().decorationsManagerScript->decorationShippingBox->SetActive(false);
    // The certificates would start on the farm and the daily objectives and
    // market on the menu once 6 s have passed; the test that wants them says so.
    Done({&S::first_farm_house_upgrade, &S::show_extra_building_slot, &S::show_barn_and_sheeps_panel,
          &S::show_farm_certs_panel, &S::show_daily_objectives, &S::show_market});
    engine->RunFor(6);
  }
  FarmCertStarsScript& certs() { return *farm().farmCertStarsScript; }
  // Takes member pointers, so Done({&S::build_road}) sets states().build_road to true. It never
  // clears a flag.
  void Done(std::initializer_list<bool S::*> done) {
    for (auto s : done) states().*s = true;
  }
  // The next tutorial shows its page; an outside call starts the rechecks.
  void AwaitTutorial(const char* name, int page) {
    tutorial().CheckToShowAnyTutorial(false);
    // Both conditions are needed, since a silent page keeps the tutorial running with its view
    // hidden. The limit of 15 also outlasts the pause of about 8 s after a previous tutorial, so
    // table rounds can follow one another directly.
    ASSERT_TRUE(engine->RunUntil([&] { return tutorial().currentlyInMenuTutorial && ViewShown(); }, 15)) << name;
    EXPECT_EQ(tutorial().menuTutorialType, name);
    EXPECT_EQ(tutorial().menuTutorialPageIndex, page) << name;
  }
  // The name is just a label for failures and may be a case's description. Nothing is waited for
  // here, so a caller whose tutorial ends with a delay runs the clock first.
  void ExpectEnded(const char* name, bool S::*state) {
    EXPECT_FALSE(tutorial().currentlyInMenuTutorial) << name;
    EXPECT_TRUE(states().*state) << name;
    EXPECT_FALSE(tutorial().tutorialViewPanelTransform->activeSelf()) << name;
  }
  // Compares screen centres to within half a unit; the size of the hole is not checked. An
  // inactive mask stops the check, as its position would mean nothing.
  void ExpectMaskOn(eng::Node& target, const char* name) {
    eng::Node& mask = *tutorial().tutorialCircleMaskTransform;
    ASSERT_TRUE(mask.activeInHierarchy()) << name;
    EXPECT_NEAR(eng::ui::ScreenCentre(mask).x, eng::ui::ScreenCentre(target).x, 0.5) << name;
    EXPECT_NEAR(eng::ui::ScreenCentre(mask).y, eng::ui::ScreenCentre(target).y, 0.5) << name;
  }
  // Away from the mask's hole, towards the middle of the screen, the tap is swallowed while the view shows.
  void ExpectTapOutsideSwallowed(eng::Node& target, bool S::*state) {
    const eng::Vec2 at = eng::ui::ScreenCentre(target);
    const float middle = eng::ui::ScreenCentre(*hub().MainUICanvas).y;
    // Moves 300 units vertically towards the middle so that the point stays on the screen: with
    // the middle at 960, a target at 1800 is tapped at 1500 and one at 200 at 500.
    const eng::Vec2 away = at + eng::Vec2{0, at.y > middle ? -300.f : 300.f};
    eng::Node* hit = eng::ui::EventSystem::Raycast(away);
    EXPECT_TRUE(hit && (hit->name == "SquareClickBlockerHolder" || hit->name == "FullClickBlocker"))
        << (hit ? hit->name : "none");
    // Counted just before the tap, so a dialog opened by something under the blocker shows up as a
    // difference.
    const size_t dialogs = hub().tolvernWarningManager->allCreatedCurrentWarnings.size();
    TapAt(away);
    EXPECT_FALSE(states().*state);
    EXPECT_TRUE(ViewShown());
    EXPECT_EQ(hub().tolvernWarningManager->allCreatedCurrentWarnings.size(), dialogs) << "nothing below opened";
  }
  // Matches the direct parent only; a hint deeper under the node does not count. Entries whose
  // info node is gone are skipped.
  bool HintUnder(const eng::Node* parent) {
    for (const InputInfoObject& hint : hub().inputInfoScript->currentInfos)
      if (hint.info && hint.info->parent() == parent) return true;
    return false;
  }
  // The content's offset inside its view: 0 at the top, growing as the list slides down.
  float LocalY(const eng::Ref<eng::Node>& scrollView) {
    return scrollView->Get<eng::ui::ScrollView>()->content->transform().localPosition().y;
  }
  eng::Node& SignStars() { return *certs().mapCertSignStarCountText; }
};

// Each case goes the same way: page 0 masks the object and blocks the rest, page 1 hides the view
// and leaves the hint, and a tap on the object opens its panel, which finishes the tutorial.
TEST_F(PanelTutorialSceneTest, EachMapObjectIsPointedAtUntilItsPanelOpens) {
  DecorationsManagerScript& decorations = *hub().decorationsManagerScript;
  OpenFarm();
  eng::Node* billboardArea = tutorial().farmSignBillboardButtonAreaOnWorldMap.get();
  // The parent is needed before the table is built, because the last case reads the parent's own
  // parent.
  ASSERT_TRUE(billboardArea && billboardArea->parent());
  const struct {
    const char* name;
    bool S::*state;
    eng::Node* target;
    eng::Node* panel;
    eng::Node* hintParent;
  } cases[] = {
      {"build_road", &S::build_road, certs().drumRollerMachineTransform.get(), hub().BuyRoadPanelBoxTransform.get(),
       certs().drumRollerMachineTransform.get()},
      {"place_decoration", &S::place_decoration, decorations.decorationShippingBox.get(),
       hub().ItemInventoryPanelTransform.get(), decorations.decorationShippingBox.get()},
      // The sign's hint is made beside its button area, under the sign itself.
      {"show_fix_light_bulb", &S::show_fix_light_bulb, billboardArea, hub().LightBulbCabinetHolderTransform.get(),
       billboardArea->parent()->parent()},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(c.target && c.panel) << c.name;
    // This tutorial is called up by the cabinet's broken state; the other two by their object
    // being active on the farm.
    if (c.state == &S::show_fix_light_bulb)
      hub().lightBulbCabinetScript->broken = true;
    else
      c.target->SetActive(true);  // the object stands on the farm
    AwaitTutorial(c.name, 0);
    ExpectMaskOn(*c.target, c.name);
    EXPECT_TRUE(HintUnder(c.hintParent)) << c.name;
    ExpectTapOutsideSwallowed(*c.target, c.state);
    PressNext();
    EXPECT_EQ(tutorial().menuTutorialPageIndex, 1) << c.name;
    EXPECT_FALSE(ViewShown()) << c.name << ": the silent page only hints";
    Tap(*c.target);
    engine->RunFor(0.5);
    EXPECT_TRUE(c.panel->activeInHierarchy()) << c.name;
    ExpectEnded(c.name, c.state);
    // Closed by hand, as a panel or dialog left open would lie over the next case's object.
    c.panel->SetActive(false);
    CloseDialogs();
  }
}

// The pages checked run 0, 1, 3, 4, 5, 7, 8: the tap on the sign leads from 1 to 3, and the tap on
// a certificate from 5 to 7.
TEST_F(PanelTutorialSceneTest, TheCertificatesTutorialLeadsFromTheSignThroughTheListToOneCertificate) {
  // Cleared before the farm opens, since this tutorial starts by itself there, without the call
  // that AwaitTutorial makes.
  states().show_farm_certs_panel = false;
  OpenFarm();
  ExpectPage("show_farm_certs_panel", 0, true);
  PressNext();
  engine->RunFor(0.5);
  ExpectPage("show_farm_certs_panel", 1, true);
  ExpectMaskOn(SignStars(), "the sign's stars");
  ExpectTapOutsideSwallowed(SignStars(), &S::show_farm_certs_panel);
  if (const char* keep = std::getenv("SHEEP_KEEP_SCREENSHOTS"))
    eng::CaptureScreen()->WritePng(std::filesystem::path(keep) / "certificates_tutorial_sign.png");

  Tap(SignStars());  // through the hole, on the sign
  ASSERT_TRUE(hub().FarmCertStarsPanelTransform->activeInHierarchy());
  ExpectPage("show_farm_certs_panel", 3, true);
  EXPECT_FLOAT_EQ(LocalY(certs().allListViewScrollRect), 0) << "the list at its top";
  PressNext();
  ExpectPage("show_farm_certs_panel", 4, true);
  // The strip is found by climbing two levels from the map's content; the name check below catches
  // a changed hierarchy before the mask is compared with the wrong node.
  eng::Node& strip = *certs().starMapParentContentTransform->parent()->parent();
  EXPECT_EQ(strip.name, "StarMapView");
  ExpectMaskOn(strip, "the star map");
  // Any dialog over this page takes the blockers and the mask away.
  hub().tolvernWarningManager->OpenCustomWarning({TolvernWarningManager_TextObject(TextType::NormalText, "Info")});
  engine->Step(2);
  EXPECT_FALSE(tutorial().tutorialBackgroundFullClickBlocker->activeSelf());
  EXPECT_FALSE(tutorial().tutorialBackgroundSquareClickBlockerHolder->activeSelf());
  EXPECT_FALSE(tutorial().tutorialCircleMaskTransform->activeSelf());
  CloseDialogs();

  PressNext();
  // Time for the list to finish sliding; the offset is compared exactly, so a slide still under
  // way would fail.
  engine->RunFor(1.3);
  ExpectPage("show_farm_certs_panel", 5, true);
  EXPECT_FLOAT_EQ(LocalY(certs().allListViewScrollRect), 400) << "the list slid down to the certificates";
  eng::Node& first = *certs().certAllViewListButtonEasyFinds[0];
  EXPECT_TRUE(HintUnder(&first));
  Tap(first);
  ASSERT_TRUE(certs().farmCertsPanelSingleCertView->activeInHierarchy());
  ExpectPage("show_farm_certs_panel", 7, true);
  PressNext();
  engine->RunFor(0.4);
  ExpectPage("show_farm_certs_panel", 8, true);
  EXPECT_FLOAT_EQ(LocalY(certs().singleCertViewScrollRect), 500) << "down to the purchase";
  // The tutorial counts as finished on reaching page 8, while its text still shows. The last press
  // therefore just hides the view.
  EXPECT_FALSE(tutorial().currentlyInMenuTutorial);
  EXPECT_TRUE(states().show_farm_certs_panel);
  PressNext();
  EXPECT_FALSE(tutorial().tutorialViewPanelTransform->activeSelf());
}

// The start and the slide hang on different data: the availability flag calls the tutorial up,
// while the second certificate's levels decide where the list stops and whether that certificate
// gets a hint.
TEST_F(PanelTutorialSceneTest, TheStarPurchaseTutorialSlidesToTheCertificateWhoseStarIsReady) {
  PlayerData& data = hub().GetPlayerData();
  data.appUser->user_cert_stars_info.beautiful_farms_comitee_stars = 1;
  data.farm_cert_stars_info.emplace();
  const struct {
    const char* name;
    bool ready;  // the second certificate's next star has no unmet need
    float slidTo;
  } cases[] = {{"one star ready", true, 500}, {"none ready", false, 400}};
  OpenFarm();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The round before ended by setting this flag, so it is cleared to let the tutorial start
    // again.
    states().farm_certificate_purchase_available = false;
    data.farm_cert_stars_info->global_sheeps_foundation_cert.cert_star_levels.clear();
    // A level made with default values lists no needs, so it counts as ready. Without it the list
    // is empty, and the slide stops at 400 instead of 500.
    if (c.ready) data.farm_cert_stars_info->global_sheeps_foundation_cert.cert_star_levels.emplace_back();
    // Set by hand in both cases, so the tutorial also starts when no star is ready.
    certs().anyCertificatePurchaseAvailable = true;
    AwaitTutorial("farm_certificate_purchase_available", 0);
    ExpectMaskOn(SignStars(), c.name);
    Tap(SignStars());
    engine->RunFor(0.8);
    ExpectPage("farm_certificate_purchase_available", 2, true);
    EXPECT_FLOAT_EQ(LocalY(certs().allListViewScrollRect), c.slidTo);
    eng::Node& second = *certs().certAllViewListButtonEasyFinds[1];
    EXPECT_EQ(HintUnder(&second), c.ready);
    Tap(second);
    ASSERT_TRUE(certs().farmCertsPanelSingleCertView->activeInHierarchy());
    // Unlike the hint on the list entry, this one is expected in both cases.
    EXPECT_TRUE(HintUnder(certs().singleCertView_purchaseButton.get()));
    ExpectEnded(c.name, &S::farm_certificate_purchase_available);
    hub().FarmCertStarsPanelTransform->SetActive(false);
    engine->RunFor(8);  // the pause after a tutorial
  }
}

// From the market's button down the panel; the full blocker stays on under the
// masks of the walk, so only the view's button takes a tap.
TEST_F(PanelTutorialSceneTest, TheMarketTutorialWalksDownThePanelWhileOnlyItsButtonTakesTaps) {
  states().show_market = false;
  MarketManagerScript& market = *hub().marketManagerScript;
  AwaitTutorial("show_market", 0);
  eng::Node& button = *tutorial().topPanelMarketButton;
  ExpectMaskOn(button, "the market button");
  ExpectTapOutsideSwallowed(button, &S::show_market);
  Tap(button);  // through the hole
  ASSERT_TRUE(hub().MarketPanelTransform->activeInHierarchy());
  // The tap on the market button takes the tutorial from page 0 to page 2.
  ExpectPage("show_market", 2, true);

  const struct {
    int page;
    eng::Node* masked;
  } walk[] = {{3, market.AreaToSlideDownToDailyMarket.get()}, {4, nullptr}, {5, market.AreaToSlideDownToAds.get()}};
  // Each press moves one page on and needs a second for the panel to slide and the mask to settle.
  // Page 4 has no masked area, so just its blockers are checked.
  for (const auto& w : walk) {
    PressNext();
    engine->RunFor(1);
    ExpectPage("show_market", w.page, true);
    EXPECT_TRUE(tutorial().tutorialBackgroundFullClickBlocker->activeSelf()) << w.page;
    EXPECT_FALSE(tutorial().tutorialBackgroundSquareClickBlockerHolder->activeSelf()) << w.page;
    if (w.masked) {
      eng::Node& mask = *tutorial().tutorialCircleMaskTransform;
      EXPECT_TRUE(mask.activeInHierarchy()) << w.page;
      // Only the horizontal centre is compared here, unlike in ExpectMaskOn.
      EXPECT_NEAR(eng::ui::ScreenCentre(mask).x, eng::ui::ScreenCentre(*w.masked).x, 0.5) << w.page;
      // The tutorial's own screen takes the tap (its blocker, or its text
      // panel where that lies over the area), never the market under it.
      const eng::Node* hit = eng::ui::EventSystem::Raycast(eng::ui::ScreenCentre(*w.masked));
      // Accepts the tutorial screen itself or any node under it, so it does not matter which of
      // its parts lies on top at that point.
      EXPECT_TRUE(hit && (hit == hub().TutorialScreenTransform.get() || hit->IsChildOf(*hub().TutorialScreenTransform)))
          << w.page << ": " << (hit ? hit->Path() : "none");
    }
  }
  if (const char* keep = std::getenv("SHEEP_KEEP_SCREENSHOTS"))
    eng::CaptureScreen()->WritePng(std::filesystem::path(keep) / "market_tutorial_ads.png");
  PressNext();
  engine->RunFor(1);
  ExpectEnded("show_market", &S::show_market);
  EXPECT_TRUE(hub().MarketPanelTransform->activeInHierarchy()) << "the market stays open";
}

// Its last page lasts until the panel closes, or until its button is pressed.
TEST_F(PanelTutorialSceneTest, TheDailyObjectivesTutorialEndsWhenThePanelClosesOrItsButtonIsPressed) {
  // Marked as finished so that neither of these is picked in place of the objectives tutorial.
  Done({&S::build_road, &S::place_decoration});
  eng::Node& button = *tutorial().topPanelDailyObjectivesButton;
  eng::Node& panel = *hub().dailyObjectivesManagerScript->dailyObjectivesPanel;
  const struct {
    const char* name;
    bool pressFinish;
  } cases[] = {{"the panel closed", false}, {"the button pressed", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    states().show_daily_objectives = false;
    AwaitTutorial("show_daily_objectives", 0);
    ExpectMaskOn(button, "the objectives button");
    ExpectTapOutsideSwallowed(button, &S::show_daily_objectives);
    Tap(button);  // through the hole
    engine->RunFor(0.5);
    ASSERT_TRUE(panel.activeInHierarchy());
    ExpectPage("show_daily_objectives", 2, true);
    EXPECT_FALSE(tutorial().tutorialBackgroundFullClickBlocker->activeSelf()) << "free clicks in the panel";
    // Well beyond the other waits on this page, to show that time alone does not end it.
    engine->RunFor(5);
    EXPECT_TRUE(tutorial().currentlyInMenuTutorial) << "the page waits";
    if (c.pressFinish) {
      PressNext();
      // The view's button ends the tutorial but leaves the panel open; in the other case the menu
      // button that opened the panel closes it.
      EXPECT_TRUE(panel.activeInHierarchy());
    } else {
      Tap(button);
      EXPECT_FALSE(panel.activeInHierarchy());
    }
    engine->RunFor(0.3);
    ExpectEnded(c.name, &S::show_daily_objectives);
    // After the button case the panel is still open, and an open panel would make the next tap on
    // the menu button close it.
    panel.SetActive(false);
    engine->RunFor(8);  // the pause after a tutorial
  }
}

// Opening the building's box counts only once the second page has been passed, so each case opens
// it twice, once too early and once in time.
TEST_F(PanelTutorialSceneTest, AnUnlockedBuildingNeedsItsBoxOpenedAgainAfterTheSecondPage) {
  PlayerData& data = hub().GetPlayerData();
  Done({&S::build_road, &S::place_decoration});
  // One star meets the for_level of 1 given to each award below, so all three buildings are
  // unlocked before the first case. The cases must therefore stand in the order in which the
  // tutorials come up.
  data.appUser->user_cert_stars_info.beautiful_farms_comitee_stars = 1;
  auto& rewards = data.farm_cert_stars_info.emplace().cert_rewards_for_levels;
  for (const char* award : {protocol::farm::kAwardHotel, protocol::farm::kAwardTollBooth, protocol::farm::kAwardGemMine}) {
    FarmCertStarAward& reward = rewards.emplace_back();
    reward.for_level = 1;
    reward.award_type = award;
    reward.award_count = 1;
  }
  const struct {
    const char* name;
    bool S::*state;
    int type;
  } cases[] = {
      {"hotel_building_unlocked", &S::hotel_building_unlocked, 10},
      {"toll_booth_building_unlocked", &S::toll_booth_building_unlocked, 9},
      {"gem_mine_building_unlocked", &S::gem_mine_building_unlocked, 8},
  };
  OpenFarm();
  for (const auto& c : cases) {
    AwaitTutorial(c.name, 0);
    farm().OpenBuildingInfoBox(c.type, 0);  // opened before the second page
    CloseDialogs();
    PressNext();
    engine->RunFor(1.2);
    // The wait gives the early opening time to take effect; had it been remembered, the tutorial
    // would have left page 1.
    EXPECT_EQ(tutorial().menuTutorialPageIndex, 1) << c.name << ": the earlier opening is forgotten";
    EXPECT_TRUE(ViewShown()) << c.name;
    PressNext();
    EXPECT_EQ(tutorial().menuTutorialPageIndex, 2) << c.name;
    EXPECT_FALSE(ViewShown()) << c.name;
    farm().OpenBuildingInfoBox(c.type, 0);  // what a tap on the place does
    engine->RunFor(0.5);
    ExpectEnded(c.name, c.state);
    CloseDialogs();
  }
}

// The player gets one building of each kind with revenue waiting. Each tutorial then goes silent
// on page 1 and finishes when the box of its own building type opens.
TEST_F(PanelTutorialSceneTest, EachRevenueTutorialWaitsForItsBuildingsBox) {
  PlayerData& data = hub().GetPlayerData();
  // The unlock tutorials are marked as finished too, so that they do not come up before the
  // revenue ones.
  Done({&S::build_road, &S::place_decoration, &S::hotel_building_unlocked,
        &S::toll_booth_building_unlocked, &S::gem_mine_building_unlocked});
  // The alias below merely names a type: the emplace_back calls inside decltype are never run and
  // add nothing to this table.
  auto& table = data.general_building_level_info.emplace().building_level_info;
  using Stat = std::decay_t<decltype(table.hotel.building_stats.emplace_back().base_stats.emplace_back())>;
  table.hotel.building_stats.clear();
  const struct {
    std::decay_t<decltype(table.hotel)>* kind;
    const char* rate;
    const char* capacity;
  } stats[] = {{&table.hotel, protocol::farm::kStatHotelRevenuePerDay, protocol::farm::kStatHotelRevenueCapacity},
               {&table.toll_booth, protocol::farm::kStatTollBoothRevenuePerDay,
                protocol::farm::kStatTollBoothRevenueCapacity},
               {&table.gem_mine, protocol::farm::kStatGemMineRevenuePerDay, protocol::farm::kStatGemMineRevenueCapacity}};
  for (const auto& s : stats) {
    s.kind->building_stats.resize(1);
    // One entry reaching up to level 10 covers the level 1 buildings added below.
    s.kind->building_stats[0].to_level = 10;
    s.kind->building_stats[0].base_stats = {Stat{s.rate, 24}, Stat{s.capacity, 10}};
  }
  // A full day at a rate of 24 per day is more than the capacity of 10, so there is revenue to
  // collect. It is counted back from the server's time, so the result does not depend on the date
  // of the run.
  const std::string dayAgo = FarmDateTimeText(hub().GetServerCorrectedNow().AddSeconds(-86400));
  auto& user = data.appUser->pellowvarne_user;
  user.last_time_hotel_money_collected = user.last_time_toll_booth_money_collected =
      user.last_time_gem_mine_collected = dayAgo;
  // The same type numbers as in the cases below: 8 is the gem mine, 9 the toll booth and 10 the
  // hotel.
  for (int kind : {8, 9, 10}) {
    auto& r = data.saved_user_buildings_info->user_buildings_info.emplace_back();
    r.building_type = kind;
    r.building_skin_id = 1;
    r.level = 1;
  }
  // The records were written straight into the player's data, so the farm is drawn again to give
  // them their buildings.
  farm().DrawFarmBuildings();
  const struct {
    const char* name;
    bool S::*state;
    int type;
  } cases[] = {
      {"show_collect_hotel_revenue", &S::show_collect_hotel_revenue, 10},
      {"show_collect_toll_booth_revenue", &S::show_collect_toll_booth_revenue, 9},
      {"show_collect_gem_mine_revenue", &S::show_collect_gem_mine_revenue, 8},
  };
  OpenFarm();
  for (const auto& c : cases) {
    AwaitTutorial(c.name, 0);
    PressNext();
    EXPECT_EQ(tutorial().menuTutorialPageIndex, 1) << c.name;
    // Reaching the silent page must not finish the tutorial; that is left to the opening of the
    // box.
    EXPECT_FALSE(states().*(c.state)) << c.name;
    farm().OpenBuildingInfoBox(c.type, 0);
    engine->RunFor(0.5);
    ExpectEnded(c.name, c.state);
    CloseDialogs();
  }
}

}  // namespace
