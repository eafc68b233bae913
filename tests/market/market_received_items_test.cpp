// The received-items box and the item views it shows.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "market/market_manager_script.h"
#include "market/market_test_scene.h"

using sheep::MarketItemViewObject;
using sheep::MarketManagerScript;
using sheep::TextType;
using Row = sheep::TolvernWarningManager_TextObject;

namespace {

// Checks how item views are built from currency and purchase rows, how those views become rows of
// the received-items box, and how the box is shown. The fixture gives the market one named picture
// per currency, so a mixed-up picture fails the pointer comparison. The first two tests look at
// the returned views and rows and open no dialog. The last opens real dialogs, which needs an
// engine step after each call before dialogs, copies and sounds are counted.
std::shared_ptr<const eng::ui::Sprite> Picture(const std::string& name) {
  auto sprite = std::make_shared<eng::ui::Sprite>();
  sprite->name = name;
  return sprite;
}

class ReceivedItemsTest : public testing_support::MarketSceneTest {
 protected:
  void SetUp() override {
    // The base set-up runs first because the lines after it already write to market().
    MarketSceneTest::SetUp();
    market().gem_sprite = Picture("gem");
    market().cash_sprite = Picture("cash");
    market().simple_screw_sprite = Picture("simple_screw");
    market().light_bulb_sprite = Picture("light_bulb");
    market().wooden_plank_sprite = Picture("wooden_plank");
  }
  // Builds the expected text: the amount, one space, then a sprite tag holding the currency's key,
  // so "gem" and "25" give 25 <sprite name="gem">.
  static std::string Caption(const char* key, const char* amount) {
    return std::string(amount) + " <sprite name=\"" + key + "\">";
  }
};

TEST_F(ReceivedItemsTest, ItemViewsShowTheChangeOrCountWithTheCurrencysSuffixAndPicture) {
  struct Case {
    const char* name;
    const char* amount;
    // Reaches only the currency view, since the call for a purchased product takes no such flag.
    bool rawCash;
    std::string fromCurrency, fromProduct;  // empty: no caption
  } cases[] = {
      {"gem", "25", false, Caption("gem", "25"), Caption("gem", "25")},
      {"cash", "1234.50", false, Caption("cash", "1.23K"), Caption("cash", "1.23K")},
      // Raw cash text is shown as it came; a product row's cash is always formatted.
      {"cash", "1234.50", true, Caption("cash", "1234.50"), Caption("cash", "1.23K")},
      {"simple_screw", "3", false, Caption("simple_screw", "3"), Caption("simple_screw", "3")},
      {"light_bulb", "1", false, Caption("light_bulb", "1"), Caption("light_bulb", "1")},
      {"wooden_plank", "12", false, Caption("wooden_plank", "12"), Caption("wooden_plank", "12")},
      {"gold", "5", false, "", ""},
      {"premium", "1", true, "", ""},
  };
  // With the flag off, 1234.50 cash is shortened to thousands with two decimals, 1.23K. The names
  // gold and premium were given no picture in the set-up and are expected to get no caption from
  // either call.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.rawCash ? " raw" : ""));
    // The caption takes the change, never the new total.
    MarketItemViewObject view = market().MakeItemViewFromCurrency({c.name, "99999", c.amount}, c.rawCash);
    // A product row has its amount in the second field, while the currency row above has the total
    // there and the change in the third.
    MarketItemViewObject product = market().MakeItemViewFromPurchasedProduct({c.name, c.amount, "", ""});
    EXPECT_EQ(view.item_name, c.fromCurrency);
    EXPECT_EQ(product.item_name, c.fromProduct);
    EXPECT_EQ(view.item_sprite, market().CurrencySprite(c.name));
    EXPECT_EQ(product.item_sprite, market().CurrencySprite(c.name));
    // Caption and picture come together or not at all: a name without a caption must not leave a
    // picture behind.
    EXPECT_EQ(view.item_sprite == nullptr, c.fromCurrency.empty());
    EXPECT_TRUE(view.item_name_localization_key.empty());
    EXPECT_EQ(view.image_aspect_ratio, 0);
    EXPECT_EQ(view.prefabToClone.get(), nullptr);
    EXPECT_FALSE(view.afterPrefabInstantiatedCallback);
  }
}

TEST_F(ReceivedItemsTest, TheBoxHasTheHeaderOfItsKindAGridRowPerItemTheExtraRowsAndACloseButton) {
  struct Case {
    std::string headerKind;
    std::string headerKey;
  } cases[] = {
      {MarketManagerScript::kHeaderKindPurchase, "market_purchase_thanks"},
      {MarketManagerScript::kHeaderKindLeagueReward, "market_league_reward_header"},
      {"reward", "market_received_items_header"},  // a sound name passed as the kind
      {"", "market_received_items_header"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.headerKind);
    // Static call with no items and no extra rows, so the header's choice is tested alone. A kind
    // that is not one of the two constants, the empty one included, falls back to the general
    // header.
    sheep::WarningRows rows = MarketManagerScript::ReceivedItemsRows({}, {}, c.headerKind);
    ASSERT_EQ(rows.size(), 2u) << "an empty list keeps header and button";
    EXPECT_EQ(rows[0]->textType, TextType::HeaderText);
    EXPECT_EQ(rows[0]->localizationKey, c.headerKey);
    EXPECT_EQ(rows[1]->textType, TextType::WhiteButton);
    EXPECT_TRUE(rows[1]->closeOnClick);
    // The button carries no action of its own; closeOnClick alone closes the box.
    EXPECT_FALSE(rows[1]->onClick);
  }

  eng::Node& model = eng::NewUiObject("Sheep", nullptr, false);
  MarketItemViewObject modelItem("A sheep", "sheep_name", Picture("unused"), 0.5f, &model, {2, 3}, {999, 250}, {4, 5},
                                 {});
  MarketItemViewObject gems = market().MakeItemViewFromCurrency({"gem", "30", "10"}, false);
  sheep::WarningRows extra{Row(TextType::NormalText, "Extra"), Row(TextType::LowerText, "More")};
  sheep::WarningRows rows = MarketManagerScript::ReceivedItemsRows({modelItem, gems}, extra, "reward");
  // Six rows: the header, two items, two extra rows and the close button, in that order.
  ASSERT_EQ(rows.size(), 6u);
  const Row& m = *rows[1];
  EXPECT_EQ(m.textType, TextType::GridItemImages);
  EXPECT_EQ(m.englishText, "A sheep");
  EXPECT_EQ(m.localizationKey, "sheep_name");
  EXPECT_EQ(m.aspectRatio, 0.5f);
  EXPECT_EQ(m.height, 250) << "only the y of the cell size counts";
  EXPECT_EQ(m.sourceObject.get(), &model);
  // The view had a picture, but a view with a model passes on the model and leaves the row's
  // picture empty.
  EXPECT_EQ(m.sprite, nullptr);
  EXPECT_EQ(m.objectScale, (eng::Vec2{2, 3}));
  EXPECT_EQ(m.objectPosition, (eng::Vec2{4, 5}));
  const Row& g = *rows[2];
  // The gem view sets no cell size, so its row keeps the default height instead of becoming 0
  // high.
  EXPECT_EQ(g.height, Row::kDefaultHeight);
  EXPECT_EQ(g.sprite, market().gem_sprite);
  EXPECT_EQ(g.englishText, "10 <sprite name=\"gem\">");
  EXPECT_EQ(rows[3]->englishText, "Extra");
  EXPECT_EQ(rows[4]->englishText, "More");
  EXPECT_EQ(rows[5]->textType, TextType::WhiteButton);
}

TEST_F(ReceivedItemsTest, ShowingTheBoxOpensOneDialogFinishesModelCopiesAndPlaysOnlyANamedSound) {
  eng::Node& model = eng::NewUiObject("Sheep", nullptr, false);
  eng::Node* finished = nullptr;
  // The callback writes to a local by reference, so that local has to outlive the engine step in
  // which the copy is made.
  MarketItemViewObject sheep("A sheep", "", nullptr, 1, &model, {1, 1}, {0, 300}, {}, [&](eng::Node& copy) {
    finished = &copy;
  });
  market().ShowReceivedItemsBox({sheep}, {}, "", "");
  engine->Step();
  EXPECT_EQ(OpenDialogs(), 1u);
  EXPECT_EQ(sounds().playCount(), 0u) << "no sound named, none played";
  ASSERT_NE(finished, nullptr) << "the caller finishes the copy in the cell";
  EXPECT_NE(finished, &model);
  // Closing the first box brings the count back to 0, so the count of 1 further down belongs to
  // the second box alone.
  EXPECT_TRUE(Tap("Close"));
  EXPECT_EQ(OpenDialogs(), 0u);

  // "reward" names a sound but no header kind, so one sound plays and the header is the general
  // "You received". The text shows the change, 75, and not the total, 1.
  market().ShowReceivedItemsBox({market().MakeItemViewFromCurrency({"cash", "1", "75"}, true)}, {}, "reward",
                                "reward");
  engine->Step();
  EXPECT_EQ(OpenDialogs(), 1u);
  EXPECT_EQ(sounds().playCount(), 1u);
  const std::string texts = testing_support::TextsUnder(LastDialog());
  EXPECT_NE(texts.find("You received"), std::string::npos) << texts;
  EXPECT_NE(texts.find("75 <sprite name=\"cash\">"), std::string::npos) << texts;
}

}  // namespace
