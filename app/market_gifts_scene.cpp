// The market's free gifts and supporters: the special-day button and the
// social gift box in the gift area, and in the supporters section the grid of
// latest supporters, the show-my-name button and the promo-code button.
#include <string>

#include "app/scene_context.h"
#include "app/scene_parts.h"
#include "app/scene_parts_list.h"
#include "core/main_script.h"
#include "engine/ui/canvas.h"
#include "engine/ui/layout.h"
#include "market/market_manager_script.h"
#include "protocol/gifts.h"
#include "ui/easy_find_in_parent.h"
#include "ui/grid_layout_change_height.h"
#include "ui/localized_text.h"
#include "ui/localized_text_paragraph.h"
#include "ui/vertical_layout_refresh.h"

namespace sheep::app {

namespace {

// The width shared by the full-width rows; the cell sizes of both grids below add up to it.
constexpr float kWidth = 900;
// The game's social accounts, in the order of the claimed list.
constexpr const char* kSocialAccounts[protocol::gifts::kSocialAccountCount][2] = {
    {"Instagram", "https://www.instagram.com/sheepflock"},
    {"TikTok", "https://www.tiktok.com/@sheepflock"},
    {"YouTube", "https://www.youtube.com/@sheepflock"},
    {"Facebook", "https://www.facebook.com/sheepflock"},
};

// A visit opens the account's page and claims its gift.
template <int I>
void VisitSocialAccount(MarketManagerScript& m) {
  // Without a hub no page opens, but the gift is still claimed. The account's index is a template
  // argument because Visit is a plain function pointer and cannot carry a captured value.
  if (MainScript* hub = m.mainscript.get()) hub->ButtonOpenURL(kSocialAccounts[I][1]);
  m.ClaimSocialAccountVisitGift(I);
}
using Visit = void (*)(MarketManagerScript&);
// Entry i handles kSocialAccounts[i]. The loop in BuildGiftArea runs to kSocialAccountCount, so a
// new account needs an entry here as well as in the table above.
constexpr Visit kVisits[] = {VisitSocialAccount<0>, VisitSocialAccount<1>, VisitSocialAccount<2>,
                             VisitSocialAccount<3>};

// Adds the special-day button, the header and the row of accounts directly to the area. Their
// positions are all zero because the area's list places them.
void BuildGiftArea(eng::SceneBuilder& b, eng::Node& area, MarketManagerScript& market) {
  // Straight in the section's list, whose size follows its children's.
  eng::Node& gifts = area;
  eng::ui::Button& special = TextButton(b, gifts, "SpecialDayGiftButton", "Claim your special-day gift!", {0, 0},
                                        {kWidth, 140}, {0.95f, 0.80f, 0.30f, 1});
  LocalizeLabel(b, special, "market_special_day_gift_button");
  special.onClick.AddPersistent(market, [](MarketManagerScript& m) { m.ClaimSpecialDayGift(); });
  // Starts hidden. The market script gets the button's own node, despite the field's name, and can
  // show it through that.
  special.node().SetActive(false);
  market.specialDayGiftButtonParent = &special.node();

  eng::Node& box = gifts;
  eng::ui::Text& header = Label(b, box, "SocialGiftBoxHeader", "Follow the flock on social media.", 36, {0, 0}, {kWidth, 110});
  header.color = eng::Color::White();
  auto& paragraph = b.Add<LocalizedTextParagraph>(header.node());
  // Keys and English texts are parallel lists, so an added paragraph needs an entry in both.
  paragraph.LocalizationKeys = {"social_gifts_header"};
  paragraph.OriginalEnglishTexts = {"Follow the flock on social media."};
  market.socialAccountVisitGiftBoxHeaderText = &paragraph;
  eng::Node& row = b.Ui("SocialAccounts", &box);
  row.rect()->SetSizeDelta({kWidth, 130});
  auto& grid = b.Add<eng::ui::GridLayout>(row);
  grid.cellSize = {210, 120};
  grid.spacing = {20, 0};
  grid.constraint = eng::ui::GridLayout::Constraint::FixedColumnCount;
  // One column per account keeps them in a single row: four cells of 210 and three gaps of 20 make
  // 900, which is kWidth.
  grid.constraintCount = protocol::gifts::kSocialAccountCount;
  // Emptied first, so that entry i is the gem label of account i, the same index the claim uses.
  market.socialAccountVisitGiftsGemTexts.clear();
  for (int i = 0; i < protocol::gifts::kSocialAccountCount; ++i) {
    eng::ui::Button& account = TextButton(b, row, kSocialAccounts[i][0], kSocialAccounts[i][0], {0, 0}, {210, 120});
    account.onClick.AddPersistent(market, kVisits[i]);
    eng::ui::Text& gems = Label(b, account.node(), "GemReward", "+10 <sprite name=\"gem\">", 26, {0, -40}, {200, 40});
    gems.node().SetActive(false);
    market.socialAccountVisitGiftsGemTexts.push_back(&gems.node());
  }
}

// Builds the grid of supporter slots, then the two buttons below it, in the order they are to be
// listed.
void BuildSupporters(eng::SceneBuilder& b, eng::Node& area, MarketManagerScript& market) {
  eng::Node& holder = area;
  // The area may already carry this component; a second one is not added.
  if (!holder.Get<VerticalLayoutRefresh>()) b.Add<VerticalLayoutRefresh>(holder);
  eng::Node& gridNode = b.Ui("Grid", &holder);
  gridNode.rect()->SetSizeDelta({kWidth, 0});
  auto& grid = b.Add<eng::ui::GridLayout>(gridNode);
  grid.cellSize = {290, 100};
  grid.spacing = {15, 15};
  grid.constraint = eng::ui::GridLayout::Constraint::FixedColumnCount;
  // Three cells of 290 and two gaps of 15 make 900, the full kWidth.
  grid.constraintCount = 3;
  b.Add<GridLayoutChangeHeight>(gridNode);
  auto& parts = b.Add<EasyFindInParent>(gridNode);
  // The slots are made once, with empty names. Their labels go into easyAccess in slot order, so
  // easyAccess[0] is the label of Supporter1.
  for (int i = 0; i < MarketManagerScript::kSupporterSlots; ++i) {
    const std::string name = "Supporter" + std::to_string(i + 1);
    eng::Node& slot = Box(b, gridNode, name.c_str(), {0, 0}, {290, 100}, kButtonCream, false);
    b.Add<eng::ui::Button>(slot);
    eng::ui::Text& label = Label(b, slot, "Name", "", 30, {0, 0}, {280, 90});
    // Names are shown as plain text, so markup typed into one appears as written instead of being
    // applied.
    label.richText = false;
    parts.easyAccess.push_back(&label.node());
  }
  market.latestSupportersGird = &gridNode;

  eng::ui::Button& show = TextButton(b, holder, "ShowMyNameButton", "Show my name on the list", {0, 0}, {kWidth, 120});
  LocalizeLabel(b, show, "supporters_show_my_name_button");
  show.onClick.AddPersistent(market, [](MarketManagerScript& m) { m.InfoBoxAboutLatestSupportersListShowMyName(); });
  // The market script keeps the opacity group, not the button, so it can change how the whole
  // button looks with its label.
  market.show_my_name_latest_supporters_button_canvas_group = &b.Add<eng::ui::OpacityGroup>(show.node());

  // The promo-code entry has no place of its own; it sits with the supporters.
  eng::ui::Button& promo = TextButton(b, holder, "PromoCodeButton", "Redeem a promo code", {0, 0}, {kWidth, 120});
  LocalizeLabel(b, promo, "promo_code_open_button");
  promo.onClick.AddPersistent(market, [](MarketManagerScript& m) { m.OpenRedeemPromoCodeBox(); });
}

}  // namespace

// Needs the market manager and both of its areas in place, so it has to come after the part that
// builds the market.
void BuildMarketGifts(SceneContext& ctx) {
  auto& market = ctx.Need(ctx.hub.marketManagerScript, "marketManagerScript");
  BuildGiftArea(ctx.b, ctx.Need(market.AreaToSlideDownToAds, "AreaToSlideDownToAds"), market);
  BuildSupporters(ctx.b, ctx.Need(market.marketSupportersArea, "marketSupportersArea"), market);
}

}  // namespace sheep::app
