// The market panel: a header with the gift hint and the close button over a
// scrolling list of the market's sections, and the market icon in the currency bar.
#include "app/scene_context.h"
#include "app/scene_parts.h"
#include "app/scene_parts_list.h"
#include "engine/ui/canvas.h"
#include "engine/ui/layout.h"
#include "market/market_manager_script.h"
#include "ui/dialog_labels.h"
#include "ui/localized_text.h"
#include "ui/vertical_layout_refresh.h"

namespace sheep::app {

namespace {

constexpr float kWindowWidth = 1000, kHeaderHeight = 160, kSectionWidth = 960;
constexpr eng::Color kMarketBackground{0.20f, 0.26f, 0.36f, 0.98f};

eng::ui::Text& LocalizedLabel(eng::SceneBuilder& b, eng::Node& parent, const char* name, const char* text,
                              const char* key, float size, eng::Vec2 at, eng::Vec2 box) {
  eng::ui::Text& label = Label(b, parent, name, text, size, at, box);
  label.color = eng::Color::White();
  b.Add<LocalizedText>(label.node()).LocalizationKey = key;
  return label;
}

// A vertical list that takes the height of what it holds. The content sets
// its sections' heights from what they hold in the same pass, so a section
// that grew never overlaps the next; a section keeps its children's own heights.
void StackChildren(eng::SceneBuilder& b, eng::Node& node, float spacing, bool sizeChildren) {
  auto& layout = b.Add<eng::ui::LinearLayout>(node);
  layout.spacing = spacing;
  layout.controlChildHeight = sizeChildren;
  layout.childAlignment = eng::ui::Alignment::UpperCenter;
  b.Add<eng::ui::ContentSizeFitter>(node).verticalFit = eng::ui::ContentSizeFitter::Fit::Preferred;
}

// One section of the content: its title, then what the market's parts put in it.
eng::Node& Section(eng::SceneBuilder& b, eng::Node& content, const char* name, const char* title, const char* key) {
  eng::Node& section = b.Ui(name, &content);
  section.rect()->SetSizeDelta({kSectionWidth, 0});
  StackChildren(b, section, 16, false);
  eng::ui::Text& heading = LocalizedLabel(b, section, "Title", title, key, 52, {0, 0}, {kSectionWidth, 90});
  heading.bold = true;
  return section;
}

void BuildHeader(eng::SceneBuilder& b, eng::Node& window, MarketManagerScript& market) {
  eng::Node& header = Box(b, window, "Header", {0, 0}, {kWindowWidth, kHeaderHeight}, {0.12f, 0.16f, 0.24f, 1});
  header.rect()->SetAnchors({0.5f, 1}, {0.5f, 1});
  header.rect()->SetPivot({0.5f, 1});
  LocalizedLabel(b, header, "Title", "Market", "market_panel_title", 64, {-120, 20}, {600, 90}).bold = true;
  eng::ui::Text& hint = LocalizedLabel(b, header, "GiftsBelowHint", "Gifts are waiting further down",
                                       "market_panel_gifts_below", 34, {-120, -50}, {640, 50});
  hint.node().SetActive(false);
  market.scrollDownToGetGiftsTextUnderHeader = &hint.node();
  eng::ui::Button& close = TextButton(b, header, "CloseButton", "Close", {360, 0}, {220, 110});
  LocalizeLabel(b, close, dialog_labels::kClose.key);
  close.onClick.AddPersistent(market, [](MarketManagerScript& m) { m.OpenMarketPanel(false); });
}

void BuildContent(eng::SceneBuilder& b, eng::Node& window, MarketManagerScript& market) {
  eng::Node& view = b.Ui("View", &window);
  view.rect()->SetAnchors({0, 0}, {1, 1});
  view.rect()->SetSizeDelta({0, -kHeaderHeight});
  view.rect()->SetAnchoredPosition({0, -kHeaderHeight / 2});
  b.Add<eng::ui::Mask>(view);
  auto& scroll = b.Add<eng::ui::ScrollView>(view);
  scroll.horizontal = false;
  market.marketPanelScrollRect = &scroll;
  eng::Node& content = b.Ui("Content", &view);
  content.rect()->SetAnchors({0.5f, 1}, {0.5f, 1});
  content.rect()->SetPivot({0.5f, 1});
  content.rect()->SetSizeDelta({kSectionWidth, 0});
  scroll.content = &content;
  StackChildren(b, content, 40, true);
  market.marketPanelContentTransform = &content;
  market.marketPanelVerticalLayoutRefresh = &b.Add<VerticalLayoutRefresh>(content);
  market.marketStoreProductsArea = &Section(b, content, "StoreProducts", "Gems", "market_section_gems");
  market.marketPremiumArea = &Section(b, content, "Premium", "Premium", "market_section_premium");
  market.AreaToSlideDownToDailyMarket = &Section(b, content, "DailyOffers", "Daily offers", "market_section_offers");
  market.AreaToSlideDownToAds = &Section(b, content, "AdsAndGifts", "Free gifts", "market_section_gifts");
  market.marketSupportersArea = &Section(b, content, "Supporters", "Latest supporters", "market_section_supporters");
}

// The icon in the currency bar, which stays over the panel: a waiting gift,
// waiting ads, or the plain look.
void BuildMarketIcon(eng::SceneBuilder& b, eng::Node& bar, MarketManagerScript& market) {
  eng::ui::Button& icon = TextButton(b, bar, "MarketButton", "", {-475, 0}, {110, 130});
  icon.onClick.AddPersistent(market, [](MarketManagerScript& m) { m.ToggleMarketPanel(); });
  struct Look {
    const char* name;
    const char* text;
    const char* key;
    eng::Ref<eng::Node> MarketManagerScript::*field;
    bool shown;
  };
  const Look looks[] = {
      {"DefaultLook", "Market", "market_icon_default", &MarketManagerScript::marketIconDefaultButton, true},
      {"GiftLook", "Gift!", "market_icon_gift", &MarketManagerScript::marketIconGiftPart, false},
      {"AdLook", "Free", "market_icon_ad", &MarketManagerScript::marketIconAdPart, false},
  };
  for (const Look& look : looks) {
    eng::ui::Text& text = Label(b, icon.node(), look.name, look.text, 28, {0, 0}, {106, 60});
    b.Add<LocalizedText>(text.node()).LocalizationKey = look.key;
    text.node().SetActive(look.shown);
    market.*look.field = &text.node();
  }
}

}  // namespace

void BuildMarketPanel(SceneContext& ctx) {
  eng::SceneBuilder& b = ctx.b;
  auto& market = ctx.Need(ctx.hub.marketManagerScript, "marketManagerScript");
  eng::Node& panel = ctx.Need(ctx.hub.MarketPanelTransform, "MarketPanelTransform");
  market.marketPanel = &panel;
  // Below the currency bar, so credits fly to counters the player sees.
  eng::Node& window = b.Ui("Window", &panel);
  window.rect()->SetAnchors({0.5f, 0}, {0.5f, 1});
  window.rect()->SetSizeDelta({kWindowWidth, -kTopBarHeight});
  window.rect()->SetAnchoredPosition({0, -kTopBarHeight / 2});
  b.Add<eng::ui::Image>(window).color = kMarketBackground;
  BuildHeader(b, window, market);
  BuildContent(b, window, market);
  eng::Node& top = ctx.Need(ctx.hub.TopPanelTransform, "TopPanelTransform");
  eng::Node* bar = top.Find("Bar");
  BuildMarketIcon(b, ctx.Need(bar, "the currency bar"), market);
}

}  // namespace sheep::app
