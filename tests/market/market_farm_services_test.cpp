// What the market gives the farm: amount texts and the late picture correction.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/base/decimal.h"
#include "engine/scene/world.h"
#include "engine/ui/graphic.h"
#include "farm/buildings_database_script.h"
#include "market/market_manager_script.h"
#include "support/engine_fixture.h"

using sheep::MarketManagerScript;

namespace {

// Checks two things the market does for other screens: turning a currency amount into text with
// its icon, and scaling a picture to its entry's proportions. The text check is a plain table of
// inputs. The scaling check puts a market and a one-entry catalogue in a scene, asks for the
// correction while the entry has no picture, and supplies one some frames later.
TEST(MarketFarmServicesTest, AmountTextsCarryTheCurrencyIconAndUnknownKeysGiveNothing) {
  struct Case {
    const char* key;
    const char* amount;
    std::string text;
  } cases[] = {
      {"cash", "1234.5", "1.23K <sprite name=\"cash\">"},
      {"cash", "15", "15 <sprite name=\"cash\">"},
      {"gem", "12", "12 <sprite name=\"gem\">"},
      {"wooden_plank", "2.5", "2 <sprite name=\"wooden_plank\">"},  // whole numbers, ties to even
      {"gem", "7.6", "8 <sprite name=\"gem\">"},
      {"simple_screw", "1500", "1500 <sprite name=\"simple_screw\">"},
      {"gold", "5", ""},
      {"", "5", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + c.amount);
    // Parse's result is dereferenced unchecked, so each amount in the table must be a valid
    // decimal. Only the cash row is shortened with K; 1500 screws stay in full.
    EXPECT_EQ(MarketManagerScript::FormatCurrencyAmountText(c.key, *eng::Decimal::Parse(c.amount)), c.text);
  }
}

class LateSpriteCorrectionTest : public testing_support::EngineTest {
 protected:
  LateSpriteCorrectionTest() {
    market = &eng::NewObject("Market").Add<MarketManagerScript>();
    catalogue = &eng::NewObject("Catalogue").Add<sheep::BuildingsDatabaseScript>();
    // The correction is given a reference to entry 0, so the list must not be resized again while
    // one is waiting.
    catalogue->buildingsDatabase.resize(1);
    engine->Step();
  }
  eng::ui::Image& NewImage() {
    eng::Node& node = eng::NewUiObject("Image", nullptr);
    // 7 appears in no expected result, so an untouched scale can't be mistaken for a corrected
    // one.
    node.transform().SetLocalScale({7, 7, 7});
    return node.Add<eng::ui::Image>();
  }
  static std::shared_ptr<const eng::ui::Sprite> Picture(int width, int height) {
    auto sprite = std::make_shared<eng::ui::Sprite>();
    sprite->width = width;
    sprite->height = height;
    return sprite;
  }

  MarketManagerScript* market;
  sheep::BuildingsDatabaseScript* catalogue;
};

// The scale waits for the picture, then keeps the entry's proportions on the
// side where the picture is the longer one.
TEST_F(LateSpriteCorrectionTest, TheImageIsScaledOnceThePictureHasLoaded) {
  // In the last row the entry's ratio 1/2 times the picture's 400/100 gives 2, which is above 1,
  // so x is 1 and y is 2.
  struct Case {
    eng::Vec2 entryScale;
    int width, height;
    eng::Vec3 scale;
  } cases[] = {
      {{2, 1}, 100, 100, {1, 0.5f, 0}},  // r * h = 2
      {{1, 2}, 100, 100, {0.5f, 1, 0}},  // r * h = 0.5
      {{1, 1}, 100, 100, {1, 1, 0}},     // r * h = 1 is not above 1
      {{1, 2}, 400, 100, {1, 2, 0}},     // r * h = 2
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    sheep::BuildingDatabaseObject& entry = catalogue->buildingsDatabase[0];
    // The entry is shared by the rows. Without the reset, the picture of the row before would be
    // found at once and the wait would not be tested.
    entry.skin_sprite.reset();
    entry.scale = c.entryScale;
    eng::ui::Image& image = NewImage();
    market->LateCorrectionForMarketItemProductNonSquareImageSprite(*catalogue, entry, image);
    engine->Step(3);
    EXPECT_EQ(image.node().transform().localScale(), (eng::Vec3{7, 7, 7})) << "no picture yet";
    entry.skin_sprite = Picture(c.width, c.height);
    engine->Step(2);
    EXPECT_EQ(image.node().transform().localScale(), c.scale);
  }
}

}  // namespace
