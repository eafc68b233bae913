// The ads manager and what the player sees of it: the under-18 question of
// the consent step, the cover shown while an ad plays (with its close
// button), one row of rewarded-ad buttons per currency in the market's ads
// area, the privacy-choices button of the settings and the developer panel's
// ads actions.
#include <string>

#include "app/scene_context.h"
#include "app/scene_parts.h"
#include "app/scene_parts_list.h"
#include "engine/ui/layout.h"
#include "market/admob_manager_script.h"
#include "market/market_manager_script.h"
#include "ui/dialog_labels.h"
#include "ui/localized_text.h"
#include "ui/show_countdown_text_script.h"

namespace sheep::app {

namespace {

// The row box, the layout element and the width of the whole ads area share these two sizes, so a
// change here resizes them together.
constexpr float kRowWidth = 900, kRowHeight = 150;
// The rewarded ad unit of each application server, in the order of the server list.
constexpr const char* kRewardedUnits[] = {"ca-app-pub-7381946215240613/5592207314",
                                          "ca-app-pub-7381946215240613/1160184023"};
// The currencies the market offers ads for, with their row titles.
struct AdCurrency {
  // Doubles as the currency_name handed to the manager and as the start of the row's node name, so
  // "gem" gives "gemAdRow".
  const char* key;
  const char* title;
  const char* titleKey;
};
// Rows are built and added to the manager's list in this order, gems first.
constexpr AdCurrency kAdCurrencies[] = {{"gem", "Free gems", "ads_row_gems"}, {"cash", "Free cash", "ads_row_cash"}};

// For plain labels. Text inside a button goes through LocalizeLabel instead, which takes the
// button.
void Localize(eng::SceneBuilder& b, eng::ui::Text& text, const char* key) {
  b.Add<LocalizedText>(text.node()).LocalizationKey = key;
}

// Starts hidden and is handed to the manager through underAge18AskPanel. Neither button hides the
// panel itself; both leave that to CloseUnderAge18AskPanel and differ only in the flag they pass.
// The Holder anchor must already be kept, which BuildPanels does through the safe area.
void BuildAskPanel(SceneContext& ctx, AdmobManagerScript& ads) {
  eng::SceneBuilder& b = ctx.b;
  eng::Node& panel = Panel(b, ctx.At(Anchor::Holder), "UnderAge18AskPanel", false);
  b.Add<eng::ui::Image>(panel).color = {0.16f, 0.2f, 0.3f, 0.97f};
  Localize(b, Label(b, panel, "Question", "Are you under 18 years old?", 64, {0, 260}, {960, 200}),
           "ads_under_18_question");
  Localize(b, Label(b, panel, "Why", "We ask so that the ads you see suit your age.", 40, {0, 100}, {960, 140}),
           "ads_under_18_why");
  eng::ui::Button& yes = TextButton(b, panel, "UnderAge18Button", "Yes, I am under 18", {0, -120}, {700, 130});
  LocalizeLabel(b, yes, "ads_under_18_yes");
  // True means under 18. The flag has to match the button's label, since it is the only thing that
  // carries the answer.
  yes.onClick.AddPersistent(ads, [](AdmobManagerScript& a) { a.CloseUnderAge18AskPanel(true); });
  eng::ui::Button& no = TextButton(b, panel, "NotUnderAge18Button", "No, I am 18 or older", {0, -290}, {700, 130});
  LocalizeLabel(b, no, "ads_under_18_no");
  no.onClick.AddPersistent(ads, [](AdmobManagerScript& a) { a.CloseUnderAge18AskPanel(false); });
  ads.underAge18AskPanel = &panel;
}

// Built after the question panel under the same holder, so it draws over it. Its background is
// nearly opaque, and the close button only tells the manager, which holds the cover as
// foreground_image.
void BuildAdCover(SceneContext& ctx, AdmobManagerScript& ads) {
  eng::SceneBuilder& b = ctx.b;
  eng::Node& cover = Panel(b, ctx.At(Anchor::Holder), "AdCover", false);
  b.Add<eng::ui::Image>(cover).color = {0, 0, 0, 0.92f};
  eng::ui::Button& close = TextButton(b, cover, "CloseAdButton", "Close", {380, 850}, {220, 110});
  LocalizeLabel(b, close, dialog_labels::kClose.key);
  close.onClick.AddPersistent(ads, [](AdmobManagerScript& a) { a.CloseRewardedAdEarly(); });
  ads.foreground_image = &cover;
}

// One currency's row: title, the gift and ad buttons, the countdown and the next amount.
AdRewardButtonObject BuildRow(SceneContext& ctx, eng::Node& area, const AdCurrency& c) {
  eng::SceneBuilder& b = ctx.b;
  // The position stays at zero because the area's vertical list places the row. The temporary name
  // string lives until the Box call has returned, so its c_str() is valid for that long.
  eng::Node& row = Box(b, area, (std::string(c.key) + "AdRow").c_str(), {0, 0}, {kRowWidth, kRowHeight},
                       {0.26f, 0.33f, 0.45f, 1});
  // The row keeps its height in the area's list.
  auto& element = b.Add<eng::ui::LayoutElement>(row);
  element.preferredWidth = kRowWidth;
  element.preferredHeight = kRowHeight;
  Localize(b, Label(b, row, "Title", c.title, 42, {-290, 30}, {300, 70}), c.titleKey);
  // Gathers the row's parts for the manager, which reaches them through this set and not by node
  // name.
  AdRewardButtonObject set;
  set.currency_name = c.key;
  set.amount_text = &Label(b, row, "Amount", "", 36, {-290, -35}, {300, 60});
  // The gift button, the ad button and the countdown share one place and size, so only one of them
  // should be active at a time. They span x from -10 to 410, clear of the title and amount, which
  // span -440 to -140.
  eng::ui::Button& gift = TextButton(b, row, "GiftButton", "Free gift", {200, 0}, {420, 120});
  LocalizeLabel(b, gift, "ads_gift_button");
  eng::ui::Button& ad = TextButton(b, row, "AdButton", "Watch an ad", {200, 0}, {420, 120});
  LocalizeLabel(b, ad, "ads_watch_button");
  eng::ui::Text& countdown = Label(b, row, "Countdown", "", 40, {200, 0}, {420, 120});
  auto& script = b.Add<ShowCountdownTextScript>(countdown.node());
  script.mainscript = &ctx.hub;
  set.gift_button_transform = &gift.node();
  set.ad_button_transform = &ad.node();
  set.countdown_transform = &countdown.node();
  set.countdown_script = &script;
  // Until the rules arrive only the countdown shows.
  gift.node().SetActive(false);
  ad.node().SetActive(false);
  return set;
}

// The market manager and its ads area must exist before this runs, as the rows hang under that
// area.
void BuildRewardedAdsArea(SceneContext& ctx, AdmobManagerScript& ads) {
  auto& market = ctx.Need(ctx.hub.marketManagerScript, "marketManagerScript");
  eng::Node& section = ctx.Need(market.AreaToSlideDownToAds, "the market's ads area");
  eng::SceneBuilder& b = ctx.b;
  eng::Node& area = b.Ui("RewardedAds", &section);
  // The height starts at zero and the fitter sets it from the rows: two rows and one gap give 150
  // + 16 + 150 = 316.
  area.rect()->SetSizeDelta({kRowWidth, 0});
  auto& layout = b.Add<eng::ui::LinearLayout>(area);
  layout.spacing = 16;
  layout.childAlignment = eng::ui::Alignment::UpperCenter;
  b.Add<eng::ui::ContentSizeFitter>(area).verticalFit = eng::ui::ContentSizeFitter::Fit::Preferred;
  for (const AdCurrency& c : kAdCurrencies) ads.AdRewardButtonObjectsList.push_back(BuildRow(ctx, area, c));
}

void BuildAdsControls(SceneContext& ctx, AdmobManagerScript& ads) {
  eng::SceneBuilder& b = ctx.b;
  eng::ui::Button& privacy = TextButton(b, ctx.Need(ctx.hub.SettingsPanelTransform, "SettingsPanelTransform"),
                                        "AdsPrivacyButton", "Privacy choices for ads", {0, -950}, {700, 120});
  LocalizeLabel(b, privacy, "ads_privacy_button");
  privacy.onClick.AddPersistent(ads, [](AdmobManagerScript& a) { a.TriggerResetConsentFormAndAdSettingsForUser(); });

  // Looked up by node name under the holder, so the developer panel must be built earlier and keep
  // this exact name.
  eng::Node& developer = ctx.Need(ctx.At(Anchor::Holder).Find("DeveloperSettingsPanel"), "the developer panel");
  eng::Node& items = b.Ui("AdsItems", &developer);
  // Moves the whole group at once; the buttons' own offsets of 0, -140 and -280 count from here.
  items.rect()->SetAnchoredPosition({0, -560});
  eng::ui::Button& testAds = TextButton(b, items, "TestAdsButton", AdmobManagerScript::kTestAdsOffText, {-250, 0});
  testAds.onClick.AddPersistent(ads, [](AdmobManagerScript& a) { a.RegisterForTestAds_Toggle(); });
  // The manager gets the label itself, so it can change the wording when the toggle flips.
  ads.developerSettings_registerForTestAds_Text = testAds.node().GetInChildren<eng::ui::Text>();
  TextButton(b, items, "ResetAdsPrivacyButton", "Reset ads privacy", {250, 0})
      .onClick.AddPersistent(ads, [](AdmobManagerScript& a) { a.DeveloperSettingResetAdmobPrivacy(); });
  TextButton(b, items, "ForceEeaButton", "Consent: EEA", {-250, -140})
      .onClick.AddPersistent(ads, [](AdmobManagerScript& a) { a.DeveloperSettingForceGeography(1); });
  TextButton(b, items, "ForceOtherButton", "Consent: other region", {250, -140})
      .onClick.AddPersistent(ads, [](AdmobManagerScript& a) { a.DeveloperSettingForceGeography(2); });
  TextButton(b, items, "BannerButton", "Show a banner", {0, -280})
      .onClick.AddPersistent(ads, [](AdmobManagerScript& a) { a.CreateBannerAtBottomAuto(); });
}

}  // namespace

// The manager comes first because every later step binds its buttons to it or stores nodes in it.
void BuildAds(SceneContext& ctx) {
  auto& ads = ctx.Manager("AdmobManagerScript", &MainScript::admobManagerScript);
  int i = 0;
  // Units are dealt out in turn and wrap round: with two units, servers 0, 1 and 2 get units 0, 1
  // and 0. A server listed twice keeps the unit of its last place, and an empty list registers
  // none.
  for (const std::string& server : ctx.hub.appserverurl_array_predifined_live)
    ads.admobAdUnitID_rewardedAds_android_production_listforservers[server] =
        kRewardedUnits[i++ % static_cast<int>(std::size(kRewardedUnits))];
  BuildAskPanel(ctx, ads);
  BuildAdCover(ctx, ads);
  BuildRewardedAdsArea(ctx, ads);
  BuildAdsControls(ctx, ads);
}

}  // namespace sheep::app
