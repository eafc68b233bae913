// The light-bulb cabinet: when it counts as broken, and the repair walked
// step by step through its parts' drag events, with the inventory counts the
// repair shows on the way.
#include <gtest/gtest.h>

#include <string>

#include "core/add_manager.h"
#include "core/currency_functions_script.h"
#include "core/main_script.h"
#include "core/player_data.h"
#include "core/user_base_functions_script.h"
#include "engine/scene/world.h"
#include "engine/ui/graphic.h"
#include "farm/farm_records.h"
#include "farm/light_bulb_cabinet_parts.h"
#include "farm/light_bulb_cabinet_script.h"
#include "support/engine_fixture.h"

namespace sheep {
namespace {

using eng::Vec2;

// Holds a whole cabinet built from plain nodes, so a repair can be played by calling the parts'
// drag handlers directly. Tests start with 2 bulbs and 5 screws stored, and the amounts shown may
// move away from these during a repair.
class LightBulbCabinetTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    eng::World::RegisterScene("LightBulbCabinetTest", [](eng::SceneBuilder& b) {
      auto& hub = b.Add<MainScript>(b.Object("Hub"));
      auto& account = AddManager(b.Object("Account"), hub, &MainScript::userBaseScript);
      account.SetEnabled(false);  // no account routines: the tests look at the local side
      AddManager(b.Object("Currency"), hub, account, &UserBaseFunctionsScript::currencyFunctionsScript);
      // Created hidden, because showing the view is the job of the cabinet's open call.
      eng::Node& view = b.Ui("Cabinet", nullptr, false);
      auto& cabinet = AddManager(view, hub, &MainScript::lightBulbCabinetScript);
      cabinet.cabinetViewHolder = &view;
      cabinet.okButtonImage = &b.Ui("Ok", &view).Add<eng::ui::Image>();
      cabinet.lightBulbAmountMarketBackground = &b.Ui("BulbCount", &view).Add<eng::ui::Image>();
      // The parts and their spots; one unit of pointer movement is one unit of the part.
      auto spot = [&](const char* name, float x, float y) {
        eng::Node& n = b.Ui(name, &view);
        n.transform().SetLocalPosition({x, y, 0});
        return &n;
      };
      // Gives a part its cabinet and its picture, which the parts need before their first drag. It
      // returns the same part, so the caller can go on setting the fields of its own type.
      auto part = [&]<class T>(T& p) -> T& {
        p.cabinet = &cabinet;
        p.picture = &p.node().template Add<eng::ui::Image>();
        return p;
      };
      eng::Node* screwInventory = spot("ScrewInventory", 1000, 0);
      // Screw numbers run from 1 to 4 while the cabinet's arrays start at 0, hence n - 1. The
      // holes lie in a row at x 300, 600, 900 and 1200, all at y 500.
      for (int n = 1; n <= 4; ++n) {
        auto& screw = part(b.Ui("Screw" + std::to_string(n), &view).Add<SimpleScrewMoveScript>());
        screw.screwIndex = n;
        screw.holeSpot = spot(("Hole" + std::to_string(n)).c_str(), 300.0f * n, 500);
        screw.inventorySpot = screwInventory;
        cabinet.screws[n - 1] = &screw;
        cabinet.screwInfoFades[n - 1] = &b.Ui("Marker" + std::to_string(n), &view, false);
      }
      cabinet.frontPanel = &part(b.Ui("FrontPanel", &view).Add<LightBulbCabinetFrontPanelMove>());
      auto& bulb = part(b.Ui("Bulb", &view).Add<LightBulbMoveScript>());
      bulb.socketSpot = spot("Socket", 0, 0);
      bulb.inventorySpot = spot("BulbInventory", -1000, 0);
      cabinet.movableBulb = &bulb;
      auto& placeable = part(b.Ui("PlaceableScrew", &view).Add<PlaceableSimpleScrewScript>());
      placeable.inventorySpot = screwInventory;
      // The anchors are the very nodes the screws use as holes, so a drop aimed at a screw's hole
      // is also a drop on the placeable screw's anchor.
      placeable.screw1Anchor = cabinet.screws[0]->holeSpot;
      placeable.screw2Anchor = cabinet.screws[1]->holeSpot;
      placeable.screw3Anchor = cabinet.screws[2]->holeSpot;
      placeable.screw4Anchor = cabinet.screws[3]->holeSpot;
      cabinet.placeableScrew = &placeable;
    });
    engine->world().LoadSceneNow("LightBulbCabinetTest");
    eng::Node* view = engine->world().FindRoot("Cabinet");
    cabinet = view->Get<LightBulbCabinetScript>();
    hub = engine->world().FindRoot("Hub")->Get<MainScript>();
    currency = engine->world().FindRoot("Currency")->Get<CurrencyFunctionsScript>();
    hub->GetPlayerData().was_signed_in = hub->GetPlayerData().was_signed_in_as_guest = true;
    hub->GetPlayerData().appUser = AppUserObject{};
    // Must follow the creation of the app-user record, which it writes into.
    SetStored("2", "5");
    engine->Step();
  }

  AppUserObject& appUser() { return *hub->GetPlayerData().appUser; }
  // The record keeps amounts as text. Reading them into the currency script afterwards is what
  // makes Shown return them.
  void SetStored(const char* bulbs, const char* screws) {
    appUser().user_currency_info.light_bulb = bulbs;
    appUser().user_currency_info.simple_screw = screws;
    currency->InitCurrencyFromAppUser();
  }
  // The amount as displayed, including what the running repair has taken or given back, and not
  // the stored one.
  eng::Decimal Shown(const char* key) const { return currency->GetCurrencyAmount(key); }
  SimpleScrewMoveScript& screw(int n) { return *cabinet->screws[n - 1]; }
  LightBulbMoveScript& bulb() { return *cabinet->movableBulb; }
  LightBulbCabinetFrontPanelMove& panel() { return *cabinet->frontPanel; }
  PlaceableSimpleScrewScript& placeable() { return *cabinet->placeableScrew; }

  // A drag of `move` units on a part; optional stops in between.
  template <class Part>
  void Drag(Part& part, Vec2 move, bool release = true) {
    eng::ui::PointerEvent e{{0, 0}, {0, 0}, {}};
    part.OnBeginDrag(e);
    e.position = move;
    part.OnDrag(e);
    if (release) part.OnEndDrag(e);
  }
  // Drags a part onto a node, measured from where it is now.
  template <class Part>
  void DropOn(Part& part, const eng::Node& target, Vec2 aside = {}) {
    const eng::Vec3 d = target.transform().position() - part.node().transform().position();
    Drag(part, Vec2{d.x + aside.x, d.y + aside.y});
  }
  // Long enough for a part's automatic movement to its inventory spot to end.
  void Glide() { engine->RunFor(5); }

  MainScript* hub = nullptr;
  LightBulbCabinetScript* cabinet = nullptr;
  CurrencyFunctionsScript* currency = nullptr;
};

TEST_F(LightBulbCabinetTest, ABulbLastsSevenDaysAndAnEmptyTimeIsBrokenWithHints) {
  // Read once, so both limits are measured from the same moment: exactly seven days still counts
  // as working, one second more as broken.
  const eng::DateTime now = hub->GetServerCorrectedNow();
  appUser().pellowvarne_user.last_light_bulb_change_time = FarmDateTimeText(now.AddDays(-7));
  cabinet->CheckWhichStateToShow();
  EXPECT_FALSE(cabinet->broken);
  appUser().pellowvarne_user.last_light_bulb_change_time = FarmDateTimeText(now.AddDays(-7).AddSeconds(-1));
  cabinet->CheckWhichStateToShow();
  EXPECT_TRUE(cabinet->broken);
  appUser().pellowvarne_user.last_light_bulb_change_time = "";
  cabinet->CheckWhichStateToShow();
  EXPECT_TRUE(cabinet->broken);
  // An empty change time means that no bulb was changed before, which also sets the flag for the
  // first repair.
  EXPECT_TRUE(cabinet->firstTime);
}

TEST_F(LightBulbCabinetTest, TheRepairRunsStepByStepAndShowsWhatItTakes) {
  cabinet->OpenLighBulbCabinetPanelHolder();
  ASSERT_TRUE(cabinet->broken);
  EXPECT_TRUE(cabinet->node().activeSelf());

  // Screws 2 to 4 are gone already; screw 1 comes out past 170 units.
  Drag(screw(2), {0, 300});
  // A screw that is already gone must not take up the drag.
  EXPECT_FALSE(screw(2).isDragging);
  // One unit short of the limit, still held. The next drag of 170 along the other axis is enough,
  // so distance counts and not direction.
  Drag(screw(1), {0, 169}, false);
  EXPECT_FALSE(screw(1).isAutoMoving);
  Drag(screw(1), {170, 0});
  Glide();
  EXPECT_TRUE(screw(1).removed);
  EXPECT_FALSE(screw(1).node().activeSelf());
  EXPECT_TRUE(panel().moveable);
  // The screw taken out is added to the display: 5 + 1 = 6.
  EXPECT_EQ(Shown(CurrencyFunctionsScript::kSimpleScrew), eng::Decimal(6));

  // A swipe of 99 does nothing; one of 300 opens the panel once.
  Drag(panel(), {0, 99});
  EXPECT_FALSE(panel().opened);
  Drag(panel(), {0, 300});
  EXPECT_TRUE(panel().opened);

  // The old bulb out, then a new one dropped near the socket.
  Drag(bulb(), {-200, 0}, false);
  Glide();
  EXPECT_TRUE(bulb().removed);
  // The drop is 160 off on both axes, about 226 in a straight line, and is still accepted as being
  // in the socket.
  DropOn(bulb(), *bulb().socketSpot.get(), {160, -160});
  EXPECT_TRUE(bulb().newBulbInserted);
  // Putting in the new bulb lowers the display from 2 to 1; the old bulb is not added back.
  EXPECT_EQ(Shown(CurrencyFunctionsScript::kLightBulb), eng::Decimal(1));

  // Closing the panel is a swipe the other way, and 100 units are enough. It has to be shut before
  // the screws go in.
  Drag(panel(), {0, -100});
  EXPECT_FALSE(panel().opened);

  // Four screws into the holes: the first reuses the one taken out.
  for (int n = 1; n <= 4; ++n) DropOn(placeable(), *screw(n).holeSpot.get());
  EXPECT_FALSE(screw(4).removed);
  // Four screws are placed from the 6 shown, which leaves 2. Against the stored 5 that is a cost
  // of three.
  EXPECT_EQ(Shown(CurrencyFunctionsScript::kSimpleScrew), eng::Decimal(2));
  // Full opacity on the button's picture shows that the repair can now be confirmed.
  EXPECT_EQ(cabinet->okButtonImage->color.a, 1);

  cabinet->CloseLighBulbCabinetPanelHolder(true);
  EXPECT_FALSE(cabinet->broken);
  EXPECT_FALSE(cabinet->node().activeSelf());
  EXPECT_FALSE(appUser().pellowvarne_user.last_light_bulb_change_time.empty());
  // The stored amounts wait for the server's answer.
  EXPECT_EQ(Shown(CurrencyFunctionsScript::kLightBulb), eng::Decimal(2));
  // The display is back at the stored amounts, 2 bulbs and 5 screws, and not at the 1 and 2 seen
  // during the repair.
  EXPECT_EQ(Shown(CurrencyFunctionsScript::kSimpleScrew), eng::Decimal(5));
}

TEST_F(LightBulbCabinetTest, OkBeforeTheRepairIsDoneKeepsTheViewAndClosingUsesNothing) {
  cabinet->OpenLighBulbCabinetPanelHolder();
  // Confirming with true is refused while steps are missing, so the view stays open.
  cabinet->CloseLighBulbCabinetPanelHolder(true);
  EXPECT_TRUE(cabinet->node().activeSelf());
  EXPECT_TRUE(cabinet->broken);

  Drag(screw(1), {0, 200});
  Glide();
  EXPECT_EQ(Shown(CurrencyFunctionsScript::kSimpleScrew), eng::Decimal(6));
  // Closing with false gives up the repair, so the extra screw on display is taken back: 6 becomes
  // 5 again.
  cabinet->CloseLighBulbCabinetPanelHolder(false);
  EXPECT_FALSE(cabinet->node().activeSelf());
  EXPECT_TRUE(cabinet->broken);
  EXPECT_EQ(Shown(CurrencyFunctionsScript::kSimpleScrew), eng::Decimal(5));

  // Reopened: back to the first step.
  cabinet->OpenLighBulbCabinetPanelHolder();
  EXPECT_FALSE(screw(1).removed);
  EXPECT_FALSE(panel().moveable);
}

TEST_F(LightBulbCabinetTest, WithoutBulbsTheNewBulbStaysAndTheCountFlashesRed) {
  // Set before opening, so the repair starts with no bulb in stock.
  SetStored("0", "5");
  cabinet->Start();  // remembers the count's normal colour
  const eng::Color normal = cabinet->lightBulbAmountMarketBackground->color;
  cabinet->OpenLighBulbCabinetPanelHolder();
  Drag(screw(1), {0, 200});
  Glide();
  Drag(panel(), {0, 150});
  // Taking out the old bulb needs no stock; the lack of bulbs shows when the new one is dropped.
  Drag(bulb(), {-200, 0}, false);
  Glide();
  ASSERT_TRUE(bulb().removed);

  DropOn(bulb(), *bulb().socketSpot.get());
  EXPECT_FALSE(bulb().newBulbInserted);
  EXPECT_FLOAT_EQ(cabinet->lightBulbAmountMarketBackground->color.r, 0.7f);
  // The red lasts for a short time, and after 1.2 seconds the remembered colour must be back.
  engine->RunFor(1.2);
  EXPECT_EQ(cabinet->lightBulbAmountMarketBackground->color.r, normal.r);
}

TEST_F(LightBulbCabinetTest, AScrewDroppedBetweenTwoEmptyHolesFillsTheFirst) {
  SetStored("1", "5");
  cabinet->OpenLighBulbCabinetPanelHolder();
  Drag(screw(1), {0, 200});
  Glide();
  Drag(panel(), {0, 150});
  Drag(bulb(), {-200, 0}, false);
  Glide();
  DropOn(bulb(), *bulb().socketSpot.get());
  ASSERT_TRUE(bulb().newBulbInserted);
  // The single bulb in stock is used up, which is allowed: 1 - 1 = 0.
  EXPECT_EQ(Shown(CurrencyFunctionsScript::kLightBulb), eng::Decimal(0));
  Drag(panel(), {0, -150});

  // The drop lands at x 450, exactly 150 from the holes at 300 and 600. One screw may fill one
  // hole, and the tie goes to the lower number.
  DropOn(placeable(), *screw(1).holeSpot.get(), {150, 0});  // holes are 300 apart
  EXPECT_FALSE(screw(1).removed);
  EXPECT_TRUE(screw(2).removed);
  // Far from every hole: nothing is placed.
  DropOn(placeable(), *screw(4).holeSpot.get(), {0, 400});
  // The drop 400 units above hole 4 is out of reach, so holes 2 to 4 are still empty.
  EXPECT_TRUE(screw(2).removed && screw(3).removed && screw(4).removed);
}

}  // namespace
}  // namespace sheep
