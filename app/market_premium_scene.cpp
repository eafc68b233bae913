// The market panel's top sections: a buy button per store product with its
// price and value badge and the restore button; the premium gifts box, the
// premium information button and the first-days offer.
#include <string>
#include <vector>

#include "app/scene_context.h"
#include "app/scene_parts.h"
#include "app/scene_parts_list.h"
#include "core/currency_functions_script.h"
#include "core/user_base_functions_script.h"
#include "market/market_manager_script.h"
#include "ui/easy_find_in_parent.h"
#include "ui/localized_text.h"
#include "ui/localized_text_paragraph.h"
#include "ui/show_countdown_text_script.h"

namespace sheep::app {

namespace {

// Rows are 900 wide inside the 960-wide section that BuildMarketPanel makes, which leaves 30 on
// each side when they are centred.
constexpr float kRowWidth = 900;
constexpr eng::Color kRowColour{0.93f, 0.90f, 0.80f, 1};
constexpr eng::Color kBadgeColour{0.85f, 0.25f, 0.25f, 1};
constexpr eng::Color kPremiumColour{0.98f, 0.85f, 0.45f, 1};

// The English text goes on the label itself, with the key on a LocalizedText beside it. The colour
// stays as Label set it, so a caller that needs another one changes it through the returned
// reference.
eng::ui::Text& Localized(eng::SceneBuilder& b, eng::Node& parent, const char* name, const char* text, const char* key,
                         float size, eng::Vec2 at, eng::Vec2 box) {
  eng::ui::Text& label = Label(b, parent, name, text, size, at, box);
  b.Add<LocalizedText>(label.node()).LocalizationKey = key;
  return label;
}

// A paragraph of one key whose inline variables the market fills.
LocalizedTextParagraph& Paragraph(eng::SceneBuilder& b, eng::Node& parent, const char* name, const char* text,
                                  const char* key, std::vector<InlineVariableObject> values, eng::Vec2 at,
                                  eng::Vec2 box) {
  // The label starts empty because the wording belongs to the paragraph component, which holds it
  // as parallel lists: entry 0 of the keys goes with entry 0 of the English texts.
  eng::ui::Text& label = Label(b, parent, name, "", 34, at, box);
  auto& paragraph = b.Add<LocalizedTextParagraph>(label.node());
  paragraph.LocalizationKeys = {key};
  paragraph.OriginalEnglishTexts = {text};
  // Index 0 is the position of the only key. With no values the variable list is left untouched.
  if (!values.empty()) paragraph.inline_variables = {ParagraphInlineVariableObject(0, std::move(values))};
  return paragraph;
}

// The caller decides whether the countdown starts visible: the gifts box passes false because its
// countdown shares a spot with the collect button, while the first-days offer passes true.
eng::Node& Countdown(SceneContext& ctx, eng::Node& parent, eng::Vec2 at, bool active) {
  eng::ui::Text& text = Label(ctx.b, parent, "Countdown", "", 38, at, {600, 60});
  text.node().SetActive(active);
  ctx.b.Add<ShowCountdownTextScript>(text.node()).mainscript = &ctx.hub;
  return text.node();
}

// The premium product is recognised by its marker in currency_name and shows no amount. For the
// others, an amount of 500 becomes "500" followed directly by the suffix for that currency, so any
// space between them has to come from CurrencySuffix.
std::string ProductCaption(const InAppPurchaseTransform& t) {
  if (t.currency_name == MarketManagerScript::kPremiumMarker) return "Premium";
  return std::to_string(t.currency_amount) + MarketManagerScript::CurrencySuffix(t.currency_name);
}

// One row per store product: the button with its caption, the price the store
// fills in and the value badge it shows or hides. The premium row is for
// players who are not premium.
void BuildStoreProducts(SceneContext& ctx, MarketManagerScript& market, eng::Node& area) {
  eng::SceneBuilder& b = ctx.b;
  // The loop takes each entry by reference because the button and the text fields are written back
  // into the market's own list; a copy would lose them. The list has to be filled before this
  // runs, as an empty one yields only the restore button.
  for (InAppPurchaseTransform& t : market.inAppPurchaseTransformsList) {
    const std::string name = "Buy_" + t.product_id;
    eng::ui::Button& button = TextButton(b, area, name.c_str(), ProductCaption(t), {0, 0}, {kRowWidth, 140}, kRowColour);
    // The caption moves left to make room for the price, which is 240 wide at x 320 and so covers
    // 200 to 440 of a row that ends at 450. The lookup relies on TextButton naming its caption
    // node "Label".
    button.node().Find("Label")->rect()->SetAnchoredPosition({-120, 0});
    t.button = &button;
    t.priceText = &Label(b, button.node(), "Price", MarketManagerScript::kPlaceholderPrice, 44, {320, 0}, {240, 100});
    eng::Node& badge = Box(b, button.node(), "Badge", {-380, 40}, {120, 56}, kBadgeColour, false);
    t.valueText = &Label(b, badge, "Value", "", 32, {0, 0}, {116, 52});
    // This is the counterpart of the member note in openTransformsWhenPremium. The button's node
    // is listed, so the price and badge under it go with the row.
    if (t.currency_name == MarketManagerScript::kPremiumMarker) market.closeTransformsWhenPremium.push_back(&button.node());
  }
  eng::ui::Button& restore = TextButton(b, area, "RestorePurchasesButton", "Restore purchases", {0, 0}, {kRowWidth, 110});
  LocalizeLabel(b, restore, "market_restore_button");
  restore.onClick.AddPersistent(market, [](MarketManagerScript& m) { m.RestorePurchasesTrigger(); });
}

// The collect button, the countdown and the loading text all sit at {0, -90} and all start
// inactive. The market gets a reference to each, and has to show one at a time or they overlap.
void BuildGiftsBox(SceneContext& ctx, MarketManagerScript& market, eng::Node& area) {
  eng::SceneBuilder& b = ctx.b;
  eng::Node& box = Box(b, area, "PremiumGiftsBox", {0, 0}, {kRowWidth, 420}, kPremiumColour, false);
  market.collectPremiumGiftsBox = &box;
  Localized(b, box, "Title", "Your premium gifts", "market_premium_gifts_title", 46, {0, 160}, {860, 70}).bold = true;
  // Each placeholder starts with an empty value. The names come from the market's own list, so the
  // braces in the wording below must be kept in step with that list.
  std::vector<InlineVariableObject> amounts;
  for (const char* placeholder : MarketManagerScript::kGiftAmountPlaceholders) amounts.emplace_back(placeholder, "");
  market.collectPremiumGiftsAmountsText =
      &Paragraph(b, box, "Amounts", "{gems} gems, {cash} cash, {screws} screws, {bulbs} light bulbs and {planks} planks",
                 "market_premium_gifts_amounts", std::move(amounts), {0, 60}, {860, 110});
  eng::ui::Button& collect = TextButton(b, box, "CollectButton", "Collect", {0, -90}, {440, 120});
  LocalizeLabel(b, collect, "market_premium_gifts_collect");
  collect.node().SetActive(false);
  // Claiming is a routine, so the click hands it to StartRoutine under a name instead of making a
  // plain call.
  collect.onClick.AddPersistent(
      market, [](MarketManagerScript& m) { m.StartRoutine(m.ClaimPremiumDailyGifts(), "ClaimPremiumDailyGifts"); });
  market.collectPremiumGiftsButton = &collect.node();
  eng::Node& countdown = Countdown(ctx, box, {0, -90}, false);
  // The next gifts are due when it ends.
  countdown.Get<ShowCountdownTextScript>()->onCountdownEnded.AddPersistent(
      market, [](MarketManagerScript& m) { m.RefreshPremiumDailyGiftsBox(); });
  market.collectPremiumGiftsCountdown = &countdown;
  // Despite the field's name, the loading sign is a plain text of three dots.
  eng::ui::Text& loading = Label(b, box, "Loading", "...", 60, {0, -90}, {200, 80});
  loading.node().SetActive(false);
  market.collectPremiumGiftsLoadingGif = &loading.node();
}

// The offer's parts by index: 0 the countdown, 1 the text.
void BuildFirstDaysOffer(SceneContext& ctx, MarketManagerScript& market, eng::Node& area) {
  eng::SceneBuilder& b = ctx.b;
  eng::Node& offer = Box(b, area, "FirstDaysOffer", {0, 0}, {kRowWidth, 300}, kPremiumColour, false);
  auto& parts = b.Add<EasyFindInParent>(offer);
  // The order of these two pushes is what gives the parts their indexes, so a new part belongs
  // after them.
  parts.easyAccess.push_back(&Countdown(ctx, offer, {0, 100}, true));
  parts.easyAccess.push_back(&Label(b, offer, "Text", "", 36, {0, 10}, {860, 110}).node());
  // back() is the text node pushed just above, so this line must come before any further push. The
  // paragraph gets no key or wording here.
  b.Add<LocalizedTextParagraph>(*parts.easyAccess.back());
  eng::ui::Button& toPacks = TextButton(b, offer, "ToGemPacksButton", "See the gem packs", {0, -95}, {440, 100});
  LocalizeLabel(b, toPacks, "market_first_days_offer_button");
  toPacks.onClick.AddPersistent(market, [](MarketManagerScript& m) { m.MarketPanelPositionToGems(); });
  market.firstDaysFirstPurchaseOffer = &offer;
}

}  // namespace

// Run this after BuildMarketPanel, which creates the two section areas needed here. The sections
// stack their children vertically, so the order of the calls sets the order on screen: member
// note, gifts box, information button, first-days offer. The {0, 0} positions passed to them are
// only starting values.
void BuildMarketPremium(SceneContext& ctx) {
  eng::SceneBuilder& b = ctx.b;
  auto& market = ctx.Need(ctx.hub.marketManagerScript, "marketManagerScript");
  BuildStoreProducts(ctx, market, ctx.Need(market.marketStoreProductsArea, "marketStoreProductsArea"));
  eng::Node& area = ctx.Need(market.marketPremiumArea, "marketPremiumArea");
  eng::ui::Text& premiumNote =
      Localized(b, area, "YouArePremium", "You are a premium member", "market_premium_member_note", 40, {0, 0}, {kRowWidth, 70});
  premiumNote.node().SetActive(false);
  market.openTransformsWhenPremium.push_back(&premiumNote.node());
  BuildGiftsBox(ctx, market, area);
  eng::ui::Button& info = TextButton(b, area, "PremiumInfoButton", "About premium", {0, 0}, {kRowWidth, 110});
  LocalizeLabel(b, info, "market_premium_info_button");
  info.onClick.AddPersistent(market, [](MarketManagerScript& m) { m.ShowInfoAboutCurrentUserPremium(); });
  BuildFirstDaysOffer(ctx, market, area);
  // Every fresh app-user record rechecks premium.
  UserBaseFunctionsScript& account = ctx.Need(ctx.hub.userBaseScript, "userBaseScript");
  account.OnAppUserReCheck.AddPersistent(market, [](MarketManagerScript& m) { m.CheckOpenPremiumFeaturesStarter(); });
}

}  // namespace sheep::app
