// The account's side of the main scene: the hub's key store, the account
// layer, the music, the canvas with its safe area and panels, the sign-in
// panel, the top bar, the main menu's frame and the account screen.
#include <string>

#include "app/scene_parts.h"
#include "app/scene_parts_list.h"
#include "barn_audio/audio_player_manager.h"
#include "core/add_manager.h"
#include "core/apple_sign_in_script_ios.h"
#include "core/currency_functions_script.h"
#include "core/daily_notifications_database.h"
#include "core/firebase_sign_in_script.h"
#include "core/game_client_basic_script.h"
#include "core/google_sign_in_script.h"
#include "core/main_script.h"
#include "core/secure_store_keys_script.h"
#include "core/url_sign_in_script.h"
#include "core/user_base_functions_script.h"
#include "daily/daily_questions_box_script.h"
#include "engine/native/device_info.h"
#include "engine/ui/canvas.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "market/icon_purchase_spread_effect.h"
#include "ui/easy_find_in_parent.h"
#include "ui/localization_start_helper.h"
#include "ui/localized_text.h"
#include "ui/localized_text_paragraph.h"
#include "ui/other_app_settings_script.h"

namespace sheep::app {
namespace {

// A rectangle anchored to the top (or bottom) of its parent, full width.
eng::Node& Bar(eng::SceneBuilder& b, eng::Node& parent, const char* name, float height, bool top, eng::Color color) {
  eng::Node& n = b.Ui(name, &parent);
  auto* r = n.rect();
  r->SetAnchors({0, top ? 1.f : 0.f}, {1, top ? 1.f : 0.f});
  r->SetPivot({0.5f, top ? 1.f : 0.f});
  r->SetSizeDelta({0, height});
  b.Add<eng::ui::Image>(n).color = color;
  return n;
}


// The website pages the settings panel opens signed in.
constexpr const char* kFriendsPage = "{website}/friends";
constexpr const char* kNotificationsPage = "{website}/notifications";
constexpr const char* kTicketsPage = "{website}/support/tickets";

constexpr eng::Color kBadgeRed{0.86f, 0.18f, 0.16f, 1};
constexpr const char* kNoProfilePicture = "account/no_profile_picture.png";

constexpr const char* kSettingsButtonKey = "settings_button_label";
constexpr const char* kMainMenuTitleKey = "main_menu_title";

// A red dot at the top right corner of its parent, hidden until a badge refresh shows it.
eng::Node& Badge(eng::SceneBuilder& b, eng::Node& parent, const char* name = "Badge") {
  eng::Node& n = b.Ui(name, &parent, false);
  auto* r = n.rect();
  r->SetAnchors({1, 1}, {1, 1});
  r->SetSizeDelta({40, 40});
  r->SetAnchoredPosition({-10, -10});
  b.Add<eng::ui::Image>(n).color = kBadgeRed;
  return n;
}

// The button in the top bar that opens the settings panel, with its badge and maintenance icons.
void BuildSettingsButton(eng::SceneBuilder& b, UserBaseFunctionsScript& account, eng::Node& topBar) {
  eng::Node& button = Box(b, topBar, "SettingsButton", {460, 0}, {130, 130}, {0.22f, 0.34f, 0.19f, 1});
  eng::ui::Text& label = Label(b, button, "Label", "Settings", 28, {0, 0}, {126, 60});
  label.color = eng::Color::White();
  b.Add<LocalizedText>(label.node()).LocalizationKey = kSettingsButtonKey;
  b.Add<eng::ui::Button>(button).onClick.AddPersistent(account, [](UserBaseFunctionsScript& a) {
    if (MainScript* hub = a.mainscript.get())
      if (eng::Node* panel = hub->SettingsPanelTransform.get()) panel->SetActive(true);
    a.OpeningSettingsFromButton();
  });
  account.notifications_icon_on_settings_icon = &Badge(b, button, "NotificationBadge");
  account.maintenance_icon_on_setting_button = &Box(b, button, "MaintenanceIcon", {-45, -45}, {40, 40},
                                                    {0.95f, 0.55f, 0.10f, 1}, false);
  account.maintenance_icon_idle_on_setting_button = &Box(b, button, "MaintenanceIdleIcon", {-45, -45}, {40, 40},
                                                         {0.60f, 0.60f, 0.60f, 1}, false);
}

// Empty places that the picture, names and version fill at run time.
void BuildProfileBlock(eng::SceneBuilder& b, UserBaseFunctionsScript& account, eng::Node& panel) {
  eng::Node& picture = b.Ui("ProfilePicture", &panel);
  picture.rect()->SetSizeDelta({260, 260});
  picture.rect()->SetAnchoredPosition({-330, 560});
  auto& raw = b.Add<eng::ui::RawImage>(picture);
  // Shown until the player's own picture arrives, and for a player without one.
  raw.texture = ScenePicture(kNoProfilePicture)->image;
  account.currentUserProfileRawImageObjects = {&raw};

  eng::Node& names = b.Ui("NameBlock", &panel);
  names.rect()->SetSizeDelta({600, 360});
  names.rect()->SetAnchoredPosition({150, 560});
  auto& visible = Label(b, names, "VisibleNameText", "", 52, {0, 140}, {600, 70});
  visible.bold = true;
  eng::Node& frame = Box(b, names, "UserNameFrame", {0, 70}, {600, 60}, {0.92f, 0.92f, 0.88f, 1});
  account.settingsPanelVisibleNameText = &visible;
  account.settingsPanelUserNameText = &Label(b, frame, "UserNameText", "", 36, {0, 0}, {580, 56});
  eng::ui::Text& prompt = Label(b, names, "NamePrompt", "", 32, {0, 10}, {600, 50});
  prompt.node().SetActive(false);
  account.settingsPanelLetsGiveYouAUsername = &prompt.node();
  account.settingsPanelTolvernLevelAndPointsText = &Label(b, names, "LevelPointsText", "", 34, {0, -50}, {600, 50});
  account.settingsPanelUserIDText = &Label(b, names, "UserIdText", "", 28, {0, -105}, {600, 44});
  account.settingsPanelAppVersionText = &Label(b, names, "AppVersionText", "", 28, {0, -150}, {600, 44});
}

// The maintenance notice: a button whose first listed part carries the notice's paragraph.
void BuildMaintenanceNotice(eng::SceneBuilder& b, UserBaseFunctionsScript& account, eng::Node& panel) {
  eng::Node& block = Box(b, panel, "MaintenanceNotice", {0, 250}, {960, 240}, {1.0f, 0.93f, 0.80f, 1}, false);
  b.Add<eng::ui::Button>(block);
  eng::ui::Text& text = Label(b, block, "NoticeText", "", 32, {0, 0}, {920, 240});
  text.alignment = eng::ui::Alignment::UpperLeft;
  // The segments carry their own line breaks; the block grows with the full view.
  auto& paragraph = b.Add<LocalizedTextParagraph>(text.node());
  paragraph.parentToSetSizeAfterChange = &block;
  paragraph.minimumHeightForParent = 240;
  paragraph.bottomGapForParent = 20;
  b.Add<EasyFindInParent>(block).easyAccess = {&text.node()};
  account.maintenance_info_panel_in_settings = &block;
}

// The account screen: its places for the profile, the notice, the website pages and the account actions.
void BuildAccountScreen(eng::SceneBuilder& b, UserBaseFunctionsScript& account, eng::Node& panel) {
  b.Add<eng::ui::Image>(panel).color = {0.98f, 0.97f, 0.92f, 1};
  TextButton(b, panel, "CloseButton", "Close", {400, 760}, {200, 90})
      .onClick.AddPersistent(account, [](UserBaseFunctionsScript& a) {
        if (MainScript* hub = a.mainscript.get())
          if (eng::Node* p = hub->SettingsPanelTransform.get()) p->SetActive(false);
      });
  BuildProfileBlock(b, account, panel);
  BuildMaintenanceNotice(b, account, panel);

  struct PageButton {
    const char* name;
    const char* label;
    const char* page;
    eng::Ref<eng::Node> UserBaseFunctionsScript::*badge;
  };
  const PageButton pages[] = {
      {"FriendsButton", "Friends", kFriendsPage,
       &UserBaseFunctionsScript::notifications_icon_in_settings_panel_friends_button},
      {"NotificationsButton", "Notifications", kNotificationsPage,
       &UserBaseFunctionsScript::notifications_icon_in_settings_panel_notifications_button},
      {"TicketsButton", "Tickets", kTicketsPage,
       &UserBaseFunctionsScript::notifications_icon_in_settings_panel_tickets_button}};
  float y = 0;
  for (const PageButton& p : pages) {
    eng::ui::Button& button = TextButton(b, panel, p.name, p.label, {0, y}, {600, 120});
    std::string page = p.page;
    button.onClick.AddPersistent(account, [page](UserBaseFunctionsScript& a) { a.OpenURLOnBrowserWithAutoSignIn(page); });
    account.*p.badge = &Badge(b, button.node());
    y -= 150;
  }

  TextButton(b, panel, "LogOutButton", "Log out", {-250, -520})
      .onClick.AddPersistent(account, [](UserBaseFunctionsScript& a) { a.LogOutPrompt(); });
  TextButton(b, panel, "DeleteAccountButton", "Delete account", {250, -520})
      .onClick.AddPersistent(account, [](UserBaseFunctionsScript& a) { a.OpenAccountDeletionSettings(); });
  eng::ui::Button& refresh = TextButton(b, panel, "RefreshButton", "Refresh", {0, -670});
  eng::Node& busy = Box(b, refresh.node(), "RefreshBusy", {0, 0}, {440, 120}, {0.2f, 0.2f, 0.2f, 0.5f}, false);
  eng::Ref<eng::Node> holder = &busy;
  refresh.onClick.AddPersistent(account, [holder](UserBaseFunctionsScript& a) {
    if (eng::Node* h = holder.get()) h->SetActive(true);
    a.RefreshSettingsPanel(holder.get());
  });
}

// The Google and Apple sign-in components and their controls on the sign-in panel.
void BuildProviderSignIn(eng::SceneBuilder& b, MainScript& hub, eng::Node& android, eng::Node& ios) {
  eng::Node& providers = b.Object("ProviderSignIn");
  auto& googleSignIn = AddManager(providers, hub, &MainScript::googleSignInScript);
  auto& appleSignIn = AddManager<AppleSignInScript_ios>(providers, hub);
  AddManager<FirebaseSignInScript>(providers, hub);
  eng::Node& google = b.Ui("GoogleButton", &android);
  google.rect()->SetSizeDelta({640, 140});
  google.rect()->SetAnchoredPosition({0, -20});
  b.Add<eng::ui::Image>(google).color = {0.96f, 0.96f, 0.96f, 1};
  b.Add<eng::ui::Button>(google).onClick.AddPersistent(googleSignIn, [](GoogleSignInScript& g) { g.OnSignIn(); });
  Label(b, google, "Label", "Sign in with Google", 48, {0, 0}, {600, 120});
  eng::Node& appleButton = b.Ui("AppleButton", &ios);
  appleButton.rect()->SetSizeDelta({640, 140});
  appleButton.rect()->SetAnchoredPosition({0, -20});
  b.Add<eng::ui::Image>(appleButton).color = {0.05f, 0.05f, 0.05f, 1};
  b.Add<eng::ui::Button>(appleButton)
      .onClick.AddPersistent(appleSignIn, [](AppleSignInScript_ios& a) { a.SignInWithAppleButtonPressed(); });
  Label(b, appleButton, "Label", "Sign in with Apple", 48, {0, 0}, {600, 120}).color = eng::Color::White();
}

// The safe area of the device, in canvas units from the bottom-left corner, and
// the holder of every panel stretched under it; the size manager scales the holder.
eng::Node& BuildSafeAreaHolder(SceneContext& ctx) {
  eng::SceneBuilder& b = ctx.b;
  eng::Rect safe = eng::Device().safeArea;
  eng::Node& area = b.Ui("ParentSafeArea", &ctx.At(Anchor::Canvas));
  area.rect()->SetAnchors({0, 0}, {0, 0});
  area.rect()->SetPivot({0, 0});
  area.rect()->SetAnchoredPosition({safe.x, safe.y});
  area.rect()->SetSizeDelta(safe.size());
  eng::Node& holder = b.Ui("CanvasInnerHolder", &area);
  holder.rect()->Stretch();
  ctx.Keep(Anchor::SafeArea, area);
  ctx.Keep(Anchor::Holder, holder);
  return holder;
}

}  // namespace

// The hub's key store, unless the run was asked to go without it (--no-key-store).
void BuildKeyStore(SceneContext& ctx) {
  if (ctx.options.noKeyStore) return;
  auto& keys = ctx.Manager("SecureStoreKeys", &MainScript::secureStoreKeysScript);
  keys.appid = ctx.hub.appid;
  keys.settings = ctx.settings;
}

// The account layer, its currencies and website sign-in, the start language
// and server texts, the greeting table and the game-client credentials.
void BuildAccount(SceneContext& ctx) {
  MainScript& hub = ctx.hub;
  auto& account = ctx.Manager("UserBaseFunctionsScript", &MainScript::userBaseScript);
  AddManager(ctx.b.Object("CurrencyFunctionsScript"), hub, account, &UserBaseFunctionsScript::currencyFunctionsScript);
  AddManager(ctx.b.Object("UrlSignInScript"), hub, account, &UserBaseFunctionsScript::urlsigninscript);
  ctx.Manager("LocalizationStartHelper", &MainScript::localizationStartHelper);
  AddManager(ctx.b.Object("DailyNotificationsDatabase"), hub, account,
             &UserBaseFunctionsScript::dailyNotificationsDatabase);
  ctx.Manager("GameClientBasicScript", &MainScript::gameClientBasicScript);
}

void BuildCanvas(SceneContext& ctx) {
  eng::SceneBuilder& b = ctx.b;
  eng::Node& canvas = b.Ui("MainUICanvas");
  canvas.rect()->SetSizeDelta({1080, 1920});
  b.Add<eng::ui::Canvas>(canvas);
  b.Add<eng::ui::CanvasScaler>(canvas);
  // Clear: the world draws the meadow, and its objects under the panels take the pointer.
  auto& backdrop = b.Add<eng::ui::Image>(canvas);
  backdrop.color = {0.80f, 0.90f, 0.72f, 0};
  backdrop.raycastTarget = false;
  ctx.hub.MainUICanvas = &canvas;
  ctx.Keep(Anchor::Canvas, canvas);
}

// The camera's object; the farm world gives it its camera and map view.
void BuildCamera(SceneContext& ctx) {
  eng::Node& camera = ctx.b.Object("MainCamera");
  ctx.hub.mainCamera = &camera;
  ctx.Keep(Anchor::Camera, camera);
}

// The safe area with the panels' holder, and the top-level panels, all hidden
// until the hub shows them. A later panel draws over an earlier one, so they
// come in the order the player meets them: the game view over the main menu,
// the currency bar over both, and a game's ending screen, then the league
// panel it leads to, over the rest.
void BuildPanels(SceneContext& ctx) {
  eng::SceneBuilder& b = ctx.b;
  MainScript& hub = ctx.hub;
  eng::Node& holder = BuildSafeAreaHolder(ctx);
  hub.SignInPanelTransform = &Panel(b, holder, "SignInPanel", false);
  hub.signInPanelSocialButtons_android = &Panel(b, *hub.SignInPanelTransform, "SocialButtonsAndroid", true);
  hub.signInPanelSocialButtons_ios = &Panel(b, *hub.SignInPanelTransform, "SocialButtonsIos", false);
  hub.MainPanelTransform = &Panel(b, holder, "MainPanel", false);
  hub.GamePlayUITransform = &Panel(b, holder, "GamePlayUI", false);
  hub.TopPanelTransform = &Panel(b, holder, "TopPanel", false);
  hub.SettingsPanelTransform = &Panel(b, holder, "SettingsPanel", false);
  hub.MarketPanelTransform = &Panel(b, holder, "MarketPanel", false);
  hub.MusicPanelTransform = &Panel(b, holder, "MusicPanel", false);
  hub.ItemInventoryPanelTransform = &Panel(b, holder, "ItemInventoryPanel", false);
  hub.DailyQuestionsPanelTransform = &Panel(b, holder, "DailyQuestionsPanel", false);
  hub.FarmCertStarsPanelTransform = &Panel(b, holder, "FarmCertStarsPanel", false);
  hub.DecorationMovePanelBoxTransform = &Panel(b, holder, "DecorationMovePanelBox", false);
  hub.BuyRoadPanelBoxTransform = &Panel(b, holder, "BuyRoadPanelBox", false);
  hub.LightBulbCabinetHolderTransform = &Panel(b, holder, "LightBulbCabinetHolder", false);
  hub.TutorialScreenTransform = &Panel(b, holder, "TutorialScreen", false);
  hub.GameEndingScreenTransform = &Panel(b, holder, "GameEndingScreen", false);
  hub.LeagueTiersPanelTransform = &Panel(b, holder, "LeagueTiersPanel", false);
  hub.barnSheepsPanelTransform = &Panel(b, holder, "BarnSheepsPanel", false);
}

// The sign-in panel: title, the guest, provider and website sign-ins.
void BuildSignInPanel(SceneContext& ctx) {
  eng::SceneBuilder& b = ctx.b;
  MainScript& hub = ctx.hub;
  auto& account = ctx.Need(hub.userBaseScript, "userBaseScript");
  auto& urlSignIn = ctx.Need(account.urlsigninscript, "urlsigninscript");
  eng::Node& signIn = ctx.Need(hub.SignInPanelTransform, "SignInPanelTransform");
  eng::Node& android = ctx.Need(hub.signInPanelSocialButtons_android, "signInPanelSocialButtons_android");
  eng::Node& ios = ctx.Need(hub.signInPanelSocialButtons_ios, "signInPanelSocialButtons_ios");
  Label(b, signIn, "Title", "Sheep Flock", 96, {0, 420}, {900, 160}).bold = true;
  Label(b, signIn, "Subtitle", "Sign in to keep your flock", 44, {0, 280}, {900, 80});
  eng::Node& guest = b.Ui("GuestButton", &android);
  guest.rect()->SetSizeDelta({640, 140});
  guest.rect()->SetAnchoredPosition({0, -200});
  b.Add<eng::ui::Image>(guest).color = {0.96f, 0.96f, 0.96f, 1};
  b.Add<eng::ui::Button>(guest).onClick.AddPersistent(account, [](UserBaseFunctionsScript& a) { a.StartGuestSignIn(); });
  Label(b, guest, "Label", "Play as guest", 48, {0, 0}, {600, 120});

  BuildProviderSignIn(b, hub, android, ios);
  eng::Node& website = b.Ui("WebsiteSignInButton", &android);
  website.rect()->SetSizeDelta({640, 140});
  website.rect()->SetAnchoredPosition({0, -380});
  b.Add<eng::ui::Image>(website).color = {0.96f, 0.96f, 0.96f, 1};
  b.Add<eng::ui::Button>(website).onClick.AddPersistent(urlSignIn, [](UrlSignInScript& u) { u.UrlSignInNextButton(); });
  Label(b, website, "Label", "Sign in on the website", 48, {0, 0}, {600, 120});
}

namespace {

// A count on its flashing background, with the spread effect whose icons
// fly into it on a credit and out of it on spending.
eng::ui::Text& SpreadCounter(eng::SceneBuilder& b, eng::Node& top, const std::string& name, const char* shown,
                             eng::Vec2 at, FlatShape shape, eng::Color iconColor, eng::Ref<IconPurchaseSpreadEffect>& slot) {
  eng::Node& counter = Box(b, top, (name + "Counter").c_str(), at, {280, 84}, eng::Color::FromBytes(34, 34, 34));
  auto& effect = b.Add<IconPurchaseSpreadEffect>(counter);
  effect.currencyBackgroundImage = counter.Get<eng::ui::Image>();
  eng::Node& icon = b.Ui("Icon", &counter, false);
  icon.rect()->SetSizeDelta({44, 44});
  b.Add<eng::ui::Image>(icon).sprite = FlatSprite("spread_icon_" + name, shape, iconColor);
  b.Add<eng::ui::OpacityGroup>(icon);
  effect.IconPrototypeTransform = &icon;
  slot = &effect;
  return Label(b, counter, (name + "Text").c_str(), shown, 48, {0, 0}, {280, 90});
}

}  // namespace

// The top bar: the currency counts and the settings button.
void BuildTopBar(SceneContext& ctx) {
  eng::SceneBuilder& b = ctx.b;
  auto& account = ctx.Need(ctx.hub.userBaseScript, "userBaseScript");
  auto& currency = ctx.Need(account.currencyFunctionsScript, "currencyFunctionsScript");
  eng::Node& top = Bar(b, ctx.Need(ctx.hub.TopPanelTransform, "TopPanelTransform"), "Bar", kTopBarHeight, true,
                       {0.30f, 0.45f, 0.25f, 1});
  auto& cash = SpreadCounter(b, top, "Cash", "0.00", {-290, 0}, FlatShape::Disc, {0.95f, 0.80f, 0.25f, 1},
                             currency.cashIconPurchaseSpreadEffect);
  auto& gems = SpreadCounter(b, top, "Gem", "0", {0, 0}, FlatShape::Diamond, {0.30f, 0.75f, 0.95f, 1},
                             currency.gemIconPurchaseSpreadEffect);
  auto& screws = Label(b, top, "ScrewText", "0", 48, {240, 0}, {260, 90});
  for (auto* t : {&cash, &gems, &screws}) t->color = eng::Color::White();
  currency.cashCountTexts = {&cash};
  currency.gemCountTexts = {&gems};
  currency.simpleScrewCountTexts = {&screws};
  BuildSettingsButton(b, account, top);
}

// The main menu's title and the strip along its foot.
void BuildMainMenu(SceneContext& ctx) {
  eng::Node& menu = ctx.Need(ctx.hub.MainPanelTransform, "MainPanelTransform");
  eng::ui::Text& title = Label(ctx.b, menu, "Farm", "Your farm", 72, {0, 200}, {900, 140});
  ctx.b.Add<LocalizedText>(title.node()).LocalizationKey = kMainMenuTitleKey;
  Bar(ctx.b, menu, "Menu", kMainMenuBarHeight, false, {0.95f, 0.93f, 0.85f, 1});
}

void BuildSettingsPanel(SceneContext& ctx) {
  BuildAccountScreen(ctx.b, ctx.Need(ctx.hub.userBaseScript, "userBaseScript"),
                     ctx.Need(ctx.hub.SettingsPanelTransform, "SettingsPanelTransform"));
}

// The other-settings dialog and the daily-question privacy settings it leads to, opened from the account screen.
void BuildOtherSettings(SceneContext& ctx) {
  auto& other = ctx.Manager("OtherAppSettingsScript", &MainScript::otherAppSettingsScript);
  ctx.Manager("DailyQuestionsBoxScript", &MainScript::dailyQuestionsBoxScript);
  TextButton(ctx.b, ctx.Need(ctx.hub.SettingsPanelTransform, "SettingsPanelTransform"), "OtherSettingsButton",
             "More settings", {0, -800})
      .onClick.AddPersistent(other, [](OtherAppSettingsScript& o) { o.OpenOtherAppSettingsMain(); });
}

}  // namespace sheep::app
