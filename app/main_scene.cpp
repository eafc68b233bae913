#include "app/main_scene.h"

#include "app/scene_parts.h"

#include "app/asset_templates.h"
#include "app/feature_scenes.h"
#include "app/game_scene.h"
#include "app/leagues_scene.h"

#include "barn_audio/audio_player_manager.h"
#include "core/apple_sign_in_script_ios.h"
#include "core/currency_functions_script.h"
#include "core/firebase_sign_in_script.h"
#include "core/google_sign_in_script.h"
#include "core/main_script.h"
#include "core/game_client_basic_script.h"
#include "daily/daily_questions_box_script.h"
#include "core/daily_notifications_database.h"
#include "core/user_base_functions_script.h"
#include "core/save_settings.h"
#include "core/save_system.h"
#include "core/url_sign_in_script.h"
#include "core/webview_manager_script.h"
#include "core/secure_store_keys_script.h"
#include "engine/anim/animator.h"
#include "engine/core/log.h"
#include "engine/native/device_info.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "market/market_manager_script.h"
#include "barn_audio/audio_common_sound_effects_script.h"
#include "app/sound_effects_list.h"
#include "ui/localization_start_helper.h"
#include "ui/other_app_settings_script.h"
#include "ui/dialog_templates.h"
#include "ui/easy_find_in_parent.h"
#include "ui/localized_text_paragraph.h"
#include "ui/display_notification_manager.h"
#include "ui/notification_templates.h"
#include "ui/tolvern_warning_manager.h"
#include "ui/copy_paste_solution_manager_script.h"
#include "ui/developer_settings_manager.h"
#include "ui/device_screen_size_manager.h"
#include "ui/input_info_script.h"
#include "ui/input_info_script_helper.h"
#include "ui/input_keyboard_screen_manager.h"
#include "ui/localized_text.h"
#include "ui/set_parent_size_for_text.h"
#include "ui/translations_suggestion_manager.h"
#include "ui/vertical_layout_refresh.h"

namespace sheep::app {
namespace {

eng::Node& Panel(eng::SceneBuilder& b, eng::Node& canvas, const char* name, bool active) {
  eng::Node& n = b.Ui(name, &canvas, active);
  n.rect()->Stretch();
  return n;
}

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
  Label(b, button, "Label", "Settings", 28, {0, 0}, {126, 60}).color = eng::Color::White();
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
  raw.color = {0.85f, 0.85f, 0.85f, 1};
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

// The start language and server texts, the greeting table and the game-client credentials.
void AddAccountServices(eng::SceneBuilder& b, MainScript& hub, UserBaseFunctionsScript& account) {
  auto& language = b.Add<LocalizationStartHelper>(b.Object("LocalizationStartHelper"));
  language.mainscript = &hub;
  hub.localizationStartHelper = &language;
  auto& greetings = b.Add<DailyNotificationsDatabase>(b.Object("DailyNotificationsDatabase"));
  account.dailyNotificationsDatabase = &greetings;
  auto& gameClient = b.Add<GameClientBasicScript>(b.Object("GameClientBasicScript"));
  gameClient.mainscript = &hub;
  hub.gameClientBasicScript = &gameClient;
}

// The other-settings dialog and the daily-question privacy settings it leads to, opened from the account screen.
void AddOtherSettings(eng::SceneBuilder& b, MainScript& hub, eng::Node& settingsPanel) {
  auto& other = b.Add<OtherAppSettingsScript>(b.Object("OtherAppSettingsScript"));
  other.mainscript = &hub;
  hub.otherAppSettingsScript = &other;
  auto& daily = b.Add<DailyQuestionsBoxScript>(b.Object("DailyQuestionsBoxScript"));
  daily.mainscript = &hub;
  hub.dailyQuestionsBoxScript = &daily;
  TextButton(b, settingsPanel, "OtherSettingsButton", "More settings", {0, -800})
      .onClick.AddPersistent(other, [](OtherAppSettingsScript& o) { o.OpenOtherAppSettingsMain(); });
}

// The account screen: its places for the profile, the notice, the website pages and the account actions.
void BuildSettingsPanel(eng::SceneBuilder& b, UserBaseFunctionsScript& account, eng::Node& panel) {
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
void BuildProviderSignIn(eng::SceneBuilder& b, MainScript& hub) {
  eng::Node& providers = b.Object("ProviderSignIn");
  auto& googleSignIn = b.Add<GoogleSignInScript>(providers);
  googleSignIn.mainscript = &hub;
  hub.googleSignInScript = &googleSignIn;
  auto& appleSignIn = b.Add<AppleSignInScript_ios>(providers);
  appleSignIn.mainscript = &hub;
  b.Add<FirebaseSignInScript>(providers).mainscript = &hub;
  eng::Node& google = b.Ui("GoogleButton", hub.signInPanelSocialButtons_android.get());
  google.rect()->SetSizeDelta({640, 140});
  google.rect()->SetAnchoredPosition({0, -20});
  b.Add<eng::ui::Image>(google).color = {0.96f, 0.96f, 0.96f, 1};
  b.Add<eng::ui::Button>(google).onClick.AddPersistent(googleSignIn, [](GoogleSignInScript& g) { g.OnSignIn(); });
  Label(b, google, "Label", "Sign in with Google", 48, {0, 0}, {600, 120});
  eng::Node& appleButton = b.Ui("AppleButton", hub.signInPanelSocialButtons_ios.get());
  appleButton.rect()->SetSizeDelta({640, 140});
  appleButton.rect()->SetAnchoredPosition({0, -20});
  b.Add<eng::ui::Image>(appleButton).color = {0.05f, 0.05f, 0.05f, 1};
  b.Add<eng::ui::Button>(appleButton)
      .onClick.AddPersistent(appleSignIn, [](AppleSignInScript_ios& a) { a.SignInWithAppleButtonPressed(); });
  Label(b, appleButton, "Label", "Sign in with Apple", 48, {0, 0}, {600, 120}).color = eng::Color::White();
}

// The web view: the native view lies over the screens; its foreground dims what is behind it.
void AddWebview(eng::SceneBuilder& b, MainScript& hub, eng::Node& canvas) {
  auto& webview = b.Add<WebviewManagerScript>(b.Object("WebviewManagerScript"));
  webview.mainscript = &hub;
  eng::Node& foreground = b.Ui("WebviewForeground", &canvas, false);
  foreground.rect()->SetAnchors({0, 0}, {1, 1});
  foreground.rect()->SetSizeDelta({0, 0});
  b.Add<eng::ui::Image>(foreground).color = {0, 0, 0, 0.6f};
  webview.foreground_image = &foreground;
  hub.webviewManagerScript = &webview;
}

// The top-level panels, all hidden until the hub shows them.
void BuildPanels(eng::SceneBuilder& b, MainScript& hub, eng::Node& holder) {
  hub.SignInPanelTransform = &Panel(b, holder, "SignInPanel", false);
  hub.signInPanelSocialButtons_android = &Panel(b, *hub.SignInPanelTransform, "SocialButtonsAndroid", true);
  hub.signInPanelSocialButtons_ios = &Panel(b, *hub.SignInPanelTransform, "SocialButtonsIos", false);
  hub.MainPanelTransform = &Panel(b, holder, "MainPanel", false);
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
  hub.LeagueTiersPanelTransform = &Panel(b, holder, "LeagueTiersPanel", false);
  hub.TutorialScreenTransform = &Panel(b, holder, "TutorialScreen", false);
  hub.GameEndingScreenTransform = &Panel(b, holder, "GameEndingScreen", false);
  hub.GamePlayUITransform = &Panel(b, holder, "GamePlayUI", false);
  hub.barnSheepsPanelTransform = &Panel(b, holder, "BarnSheepsPanel", false);
}

// The sign-in panel: title, the guest, provider and website sign-ins.
void BuildSignInPanel(eng::SceneBuilder& b, MainScript& hub, UserBaseFunctionsScript& account,
                      UrlSignInScript& urlSignIn) {
  eng::Node& signIn = *hub.SignInPanelTransform;
  Label(b, signIn, "Title", "Sheep Flock", 96, {0, 420}, {900, 160}).bold = true;
  Label(b, signIn, "Subtitle", "Sign in to keep your flock", 44, {0, 280}, {900, 80});
  eng::Node& guest = b.Ui("GuestButton", hub.signInPanelSocialButtons_android.get());
  guest.rect()->SetSizeDelta({640, 140});
  guest.rect()->SetAnchoredPosition({0, -200});
  b.Add<eng::ui::Image>(guest).color = {0.96f, 0.96f, 0.96f, 1};
  b.Add<eng::ui::Button>(guest).onClick.AddPersistent(account, [](UserBaseFunctionsScript& a) { a.StartGuestSignIn(); });
  Label(b, guest, "Label", "Play as guest", 48, {0, 0}, {600, 120});

  BuildProviderSignIn(b, hub);
  eng::Node& website = b.Ui("WebsiteSignInButton", hub.signInPanelSocialButtons_android.get());
  website.rect()->SetSizeDelta({640, 140});
  website.rect()->SetAnchoredPosition({0, -380});
  b.Add<eng::ui::Image>(website).color = {0.96f, 0.96f, 0.96f, 1};
  b.Add<eng::ui::Button>(website).onClick.AddPersistent(urlSignIn, [](UrlSignInScript& u) { u.UrlSignInNextButton(); });
  Label(b, website, "Label", "Sign in on the website", 48, {0, 0}, {600, 120});
}

// The top bar: the currency counts and the settings button.
void BuildTopBar(eng::SceneBuilder& b, UserBaseFunctionsScript& account, CurrencyFunctionsScript& currency,
                 eng::Node& topPanel) {
  eng::Node& top = Bar(b, topPanel, "Bar", 170, true, {0.30f, 0.45f, 0.25f, 1});
  auto& cash = Label(b, top, "CashText", "0.00", 48, {-300, 0}, {300, 90});
  auto& gems = Label(b, top, "GemText", "0", 48, {0, 0}, {300, 90});
  auto& screws = Label(b, top, "ScrewText", "0", 48, {240, 0}, {260, 90});
  for (auto* t : {&cash, &gems, &screws}) t->color = eng::Color::White();
  currency.cashCountTexts = {&cash};
  currency.gemCountTexts = {&gems};
  currency.simpleScrewCountTexts = {&screws};
  BuildSettingsButton(b, account, top);
}

// The hidden developer panel and its manager; the corner gesture opens it.
void BuildDeveloperSettings(eng::SceneBuilder& b, MainScript& hub, eng::Node& holder) {
  auto& dev = b.Add<DeveloperSettingsManager>(b.Object("DeveloperSettingsManager"));
  dev.mainscript = &hub;
  eng::Node& panel = Panel(b, holder, "DeveloperSettingsPanel", false);
  b.Add<eng::ui::Image>(panel).color = {0.93f, 0.93f, 0.97f, 1};
  dev.developerSettingsPanel = &panel;
  dev.panelVerticalLayoutRefreshScript = &b.Add<VerticalLayoutRefresh>(panel);
  Label(b, panel, "Title", "Developer settings", 56, {0, 760}, {900, 100});
  dev.infoText_saveSystemKeystore = &Label(b, panel, "KeyStoreText", "", 36, {0, 620}, {960, 70});
  dev.infoText_saveEncodedKey = &Label(b, panel, "EncodedKeyText", "", 36, {0, 540}, {960, 70});
  dev.infoText_saveDecodedKey = &Label(b, panel, "DecodedKeyText", "", 36, {0, 460}, {960, 70});
  TextButton(b, panel, "CloseButton", "Close", {400, 880}, {200, 90})
      .onClick.AddPersistent(dev, [](DeveloperSettingsManager& d) {
        if (eng::Node* p = d.developerSettingsPanel.get()) p->SetActive(false);
      });

  eng::Node& moderator = b.Ui("ModeratorItems", &panel, false);
  moderator.rect()->SetSizeDelta({1000, 800});
  moderator.rect()->SetAnchoredPosition({0, -300});
  dev.onlyForModerators.push_back(&moderator);
  struct Choice {
    const char* name;
    const char* label;
    const char* forceType;
    eng::Vec2 at;
  };
  const Choice servers[] = {
      {"Website1Button", "Website 1", DeveloperSettingsManager::kWebsite1, {-250, 300}},
      {"Website2Button", "Website 2", DeveloperSettingsManager::kWebsite2, {250, 300}},
      {"AppServer1Button", "App server 1", DeveloperSettingsManager::kAppServer1, {-250, 150}},
      {"AppServer2Button", "App server 2", DeveloperSettingsManager::kAppServer2, {250, 150}},
      {"RestoreServersButton", "Restore servers", DeveloperSettingsManager::kRestoreServers, {0, 0}},
  };
  for (const Choice& c : servers) {
    std::string forceType = c.forceType;
    TextButton(b, moderator, c.name, c.label, c.at)
        .onClick.AddPersistent(dev, [forceType](DeveloperSettingsManager& d) { d.ForceServers(forceType); });
  }
  for (bool on : {true, false}) {
    const char* name = on ? "SafeAreaOnButton" : "SafeAreaOffButton";
    TextButton(b, panel, name, on ? "Safe area debug on" : "Safe area debug off", {on ? -250.f : 250.f, 320})
        .onClick.AddPersistent(dev, [on](DeveloperSettingsManager& d) { d.StartDebugSafeArea(on); });
  }
}

// The safe area of the device, in canvas units from the bottom-left corner, and
// the holder of every panel stretched under it; the size manager scales the holder.
eng::Node& BuildSafeAreaHolder(eng::SceneBuilder& b, eng::Node& canvas) {
  eng::Rect safe = eng::Device().safeArea;
  eng::Node& area = b.Ui("ParentSafeArea", &canvas);
  area.rect()->SetAnchors({0, 0}, {0, 0});
  area.rect()->SetPivot({0, 0});
  area.rect()->SetAnchoredPosition({safe.x, safe.y});
  area.rect()->SetSizeDelta(safe.size());
  eng::Node& holder = b.Ui("CanvasInnerHolder", &area);
  holder.rect()->Stretch();
  return holder;
}

// The set box of the text-size panel: the presets, the free scale and the ways out.
void BuildTextSizeSetBox(eng::SceneBuilder& b, DeviceScreenSizeManager& sizes, eng::Node& panel) {
  eng::Node& set = b.Ui("SetBox", &panel, false);
  set.rect()->Stretch();
  sizes.textSizeChangerSetBox = &set;
  Label(b, set, "Title", "Text size", 56, {0, 600}, {900, 100}).bold = true;
  struct Preset {
    const char* name;
    const char* label;
    const char* type;
    eng::Vec2 at;
  };
  const Preset presets[] = {
      {"PhoneButton", "Phone", DeviceScreenSizeManager::kPresetPhone, {-250, 400}},
      {"LargeButton", "Large", DeviceScreenSizeManager::kPresetLarge, {250, 400}},
      {"MediumButton", "Medium", DeviceScreenSizeManager::kPresetMedium, {-250, 250}},
      {"SmallButton", "Small", DeviceScreenSizeManager::kPresetSmall, {250, 250}},
  };
  for (const Preset& p : presets) {
    std::string type = p.type;
    TextButton(b, set, p.name, p.label, p.at)
        .onClick.AddPersistent(sizes, [type](DeviceScreenSizeManager& m) { m.SetSizeWithDeviceTypeManuallyButton(type); });
  }
  eng::Node& sliderNode = Box(b, set, "SizeSlider", {0, 80}, {900, 60}, {0.85f, 0.85f, 0.80f, 1});
  auto& slider = b.Add<eng::ui::Slider>(sliderNode);
  slider.minValue = DeviceScreenSizeManager::kMinCustomScale;
  slider.maxValue = DeviceScreenSizeManager::kMaxCustomScale;
  slider.handleRect = &Box(b, sliderNode, "Handle", {0, 0}, {50, 80}, {0.30f, 0.45f, 0.25f, 1});
  eng::Ref<eng::ui::Slider> sliderRef = &slider;
  slider.onValueChanged.AddPersistent(sizes, [sliderRef](DeviceScreenSizeManager& m, float) {
    if (eng::ui::Slider* s = sliderRef.get()) m.SetCustomSizeRange(*s);
  });
  sizes.sizeSliders = {&slider};
  TextButton(b, set, "ResetButton", "Default size", {-250, -100})
      .onClick.AddPersistent(sizes, [](DeviceScreenSizeManager& m) { m.ResetToDefaultSize(); });
  TextButton(b, set, "OptionsButton", "Options", {250, -100})
      .onClick.AddPersistent(sizes, [](DeviceScreenSizeManager& m) { m.OpenTextSizeChangerOptions(true); });
  TextButton(b, set, "CloseButton", "Close", {0, -260})
      .onClick.AddPersistent(sizes, [](DeviceScreenSizeManager& m) { m.CloseTextSizeChangerPanelFirst(); });
}

// The question after a change, and the two options with their on icons.
void BuildTextSizeInfoAndOptions(eng::SceneBuilder& b, DeviceScreenSizeManager& sizes, eng::Node& panel) {
  eng::Node& info = b.Ui("InfoBox", &panel, false);
  info.rect()->Stretch();
  sizes.textSizeChangerInfoBox = &info;
  Label(b, info, "Question", "Keep this text size?", 48, {0, 300}, {900, 100});
  TextButton(b, info, "KeepButton", "Keep", {-250, 100})
      .onClick.AddPersistent(sizes, [](DeviceScreenSizeManager& m) { m.CloseTextSizeChangerPanelSecond(); });
  TextButton(b, info, "BackButton", "Change", {250, 100})
      .onClick.AddPersistent(sizes, [](DeviceScreenSizeManager& m) { m.OpenTextSizeChangerOptions(false); });

  eng::Node& options = b.Ui("OptionsBox", &panel, false);
  options.rect()->Stretch();
  sizes.textSizeChangerOptionsBox = &options;
  for (int option : {1, 2}) {
    const bool first = option == 1;
    eng::ui::Button& toggle = TextButton(b, options, first ? "Option1Button" : "Option2Button",
                                         first ? "Four taps in the corner" : "Ask before keeping",
                                         {0, first ? 300.f : 150.f}, {800, 120});
    toggle.onClick.AddPersistent(sizes, [option](DeviceScreenSizeManager& m) { m.ToggleOption(option); });
    eng::Node& icon = Box(b, toggle.node(), "OnIcon", {-360, 0}, {50, 50}, {0.30f, 0.45f, 0.25f, 1}, false);
    (first ? sizes.option1Icon : sizes.option2Icon) = &icon;
  }
  TextButton(b, options, "BackButton", "Back", {0, -100})
      .onClick.AddPersistent(sizes, [](DeviceScreenSizeManager& m) { m.OpenTextSizeChangerOptions(false); });
}

// The size manager on the canvas, its hidden panel, and the settings button that opens it.
// The panel stays outside the scaled holder so its controls keep their size while the player tries one.
void AddDeviceScreenSize(eng::SceneBuilder& b, MainScript& hub, eng::Node& canvas, eng::Node& holder) {
  auto& sizes = b.Add<DeviceScreenSizeManager>(canvas);
  sizes.mainScript = &hub;
  sizes.ParentSafeArea = holder.parent();
  sizes.CanvasInnerHolder = &holder;
  hub.deviceScreenSizeManager = &sizes;
  eng::Node& panel = Panel(b, canvas, "TextSizePanel", false);
  b.Add<eng::ui::Image>(panel).color = {0.98f, 0.97f, 0.92f, 0.97f};
  sizes.textSizeChangerPanel = &panel;
  BuildTextSizeSetBox(b, sizes, panel);
  BuildTextSizeInfoAndOptions(b, sizes, panel);
  TextButton(b, *hub.SettingsPanelTransform, "TextSizeButton", "Text size", {-300, 760}, {360, 90})
      .onClick.AddPersistent(sizes, [](DeviceScreenSizeManager& m) { m.OpenTextSizeChangerPanel(); });
}

// The shared copy-and-paste menu and the keyboard avoidance that moves the holder.
void AddTextInputServices(eng::SceneBuilder& b, MainScript& hub, eng::Node& canvas, eng::Node& holder) {
  auto& copyPaste = b.Add<CopyPasteSolutionManagerScript>(b.Object("CopyPasteSolutionManagerScript"));
  eng::Node& area = b.Ui("CopyPasteMenuArea", &canvas);
  area.rect()->Stretch();
  eng::Node& menu = b.Ui("CopyPasteMenu", &area, false);
  eng::Node& box = Box(b, menu, "Box", {0, 0}, {640, 110}, {0.15f, 0.15f, 0.15f, 0.95f});
  eng::Node& arrow = Box(b, box, "Pointer", {0, -70}, {30, 30}, {0.15f, 0.15f, 0.15f, 0.95f});
  struct Action {
    const char* name;
    const char* label;
    void (CopyPasteSolutionManagerScript::*act)();
    float x;
  };
  const Action actions[] = {{"CopyButton", "Copy", &CopyPasteSolutionManagerScript::CopyButton, -210},
                            {"CutButton", "Cut", &CopyPasteSolutionManagerScript::CutButton, 0},
                            {"PasteButton", "Paste", &CopyPasteSolutionManagerScript::PasteButton, 210}};
  for (const Action& a : actions) {
    auto act = a.act;
    TextButton(b, box, a.name, a.label, {a.x, 0}, {200, 90})
        .onClick.AddPersistent(copyPaste, [act](CopyPasteSolutionManagerScript& m) { (m.*act)(); });
  }
  copyPaste.copyPasteMenuPrototype = &menu;
  copyPaste.copyPasteMenuBoxRectTransform = &box;
  copyPaste.copyPasteMenuPointer = &arrow;
  copyPaste.copyPasteMenuParentRectTransform = &area;
  copyPaste.mainCamera = hub.mainCamera.get();

  auto& keyboard = b.Add<InputKeyboardScreenManager>(b.Object("InputKeyboardScreenManager"));
  keyboard.canvas = canvas.Get<eng::ui::Canvas>();
  keyboard.m_canvasScaler = canvas.Get<eng::ui::CanvasScaler>();
  keyboard.canvasHolderMainTransform = holder.parent();
  keyboard.canvasHolderMovableTransform = &holder;
}

// The gesture hints: a hidden prototype that plays one state for each kind.
void AddInputInfo(eng::SceneBuilder& b, MainScript& hub, eng::Node& canvas) {
  eng::Node& prototype = Box(b, canvas, "InputInfoPrototype", {0, 0}, {120, 120}, {1, 1, 1, 0.9f}, false);
  auto& animator = b.Add<eng::Animator>(prototype);
  animator.AddState("Idle", "idle");
  for (const char* state : {InputInfoScript::kStateTap, InputInfoScript::kStateSwipe, InputInfoScript::kStateHold})
    animator.AddState(state, state);
  eng::Node& services = b.Object("InputInfoScript");
  auto& hints = b.Add<InputInfoScript>(services);
  auto& helper = b.Add<InputInfoScript_Helper>(services);
  helper.inputInfoScript = &hints;
  hints.inputInfoPrototype = &prototype;
  hints.inputInfoScript_Helper = &helper;
  hub.inputInfoScript = &hints;
}

eng::Node& TextNode(eng::SceneBuilder& b, eng::Node& parent, const char* name, eng::Vec2 at, eng::Vec2 box) {
  return Label(b, parent, name, "", 36, at, box).node();
}

eng::Node& InputBox(eng::SceneBuilder& b, eng::Node& parent, const char* name, eng::Vec2 at, eng::Vec2 size) {
  eng::Node& n = Box(b, parent, name, at, size, {1, 1, 1, 1});
  auto& field = b.Add<eng::ui::InputField>(n);
  field.textComponent = &Label(b, n, "Text", "", 36, {0, 0}, {size.x - 20, size.y - 20});
  return n;
}

// The suggestion list: a hidden button prototype in the list, its parts found by index.
void BuildSuggestionList(eng::SceneBuilder& b, TranslationsSuggestionManager& tool, eng::Node& panel) {
  eng::Node& listView = b.Ui("ListView", &panel);
  listView.rect()->Stretch();
  tool.allListViewObject = &listView;
  Label(b, listView, "Title", "Texts on the screen", 52, {0, 800}, {900, 90}).bold = true;
  eng::Node& list = b.Ui("List", &listView);
  list.rect()->SetSizeDelta({1000, 1400});
  b.Add<VerticalLayoutRefresh>(list);
  eng::Node& proto = Box(b, list, "ChooseButton", {0, 0}, {960, 160}, kButtonCream, false);
  b.Add<eng::ui::Button>(proto);
  eng::Node& container = b.Ui("Container", &proto);
  container.rect()->SetSizeDelta({940, 150});
  b.Add<VerticalLayoutRefresh>(container);
  eng::Node& key = TextNode(b, container, "KeyText", {0, 40}, {920, 50});
  b.Add<LocalizedTextParagraph>(key);
  eng::Node& english = TextNode(b, container, "EnglishText", {0, -30}, {920, 80});
  b.Add<SetParentSizeForText>(english).parentToSetSizeAfterChange = &container;
  b.Add<EasyFindInParent>(proto).easyAccess = {&container, &key, &english};
  tool.textChooseButtonPrototype = &proto;
  eng::Node& help = TextButton(b, listView, "HelpButton", "Translation help", {0, -850}).node();
  b.Add<LocalizedText>(*help.child(0)).LocalizationKey = TranslationsSuggestionManager::kExcludedKey;
  help.Get<eng::ui::Button>()->onClick.AddPersistent(
      tool, [](TranslationsSuggestionManager& t) { t.ShowOpeningGestureHelp(); });
}

// The form for one text: its English and current texts, the language line and the two inputs.
void BuildSuggestionForm(eng::SceneBuilder& b, TranslationsSuggestionManager& tool, eng::Node& panel) {
  eng::Node& form = b.Ui("Form", &panel, false);
  form.rect()->Stretch();
  tool.suggestionFormViewObject = &form;
  tool.singleSuggestionView_originalEnglishText = &TextNode(b, form, "English", {0, 700}, {960, 120});
  tool.singleSuggestionView_currentTranslationText = &TextNode(b, form, "Current", {0, 540}, {960, 120});
  eng::Node& line = TextNode(b, form, "LanguageLine", {0, 420}, {960, 60});
  b.Add<LocalizedTextParagraph>(line).LocalizationKeys = {TranslationsSuggestionManager::kLanguageLabelKey};
  tool.singleSuggestionView_currentLanguageText = &line;
  tool.singleSuggestionView_suggestionInput = &InputBox(b, form, "Suggestion", {0, 200}, {960, 200});
  tool.singleSuggestionView_descriptionInput = &InputBox(b, form, "Comment", {0, -60}, {960, 200});
  TextButton(b, form, "BackButton", "Back", {-250, -300})
      .onClick.AddPersistent(tool, [](TranslationsSuggestionManager& t) { t.ReturnToAllList(); });
  TextButton(b, form, "SendButton", "Send", {250, -300})
      .onClick.AddPersistent(tool, [](TranslationsSuggestionManager& t) { t.MakeTranslationSuggestionCall(); });
}

// The translation suggestion tool, its hidden panel and the help's hand over the two corner zones.
void AddTranslationsSuggestion(eng::SceneBuilder& b, MainScript& hub, eng::Node& canvas, eng::Node& holder) {
  auto& tool = b.Add<TranslationsSuggestionManager>(b.Object("TranslationsSuggestionManager"));
  tool.mainscript = &hub;
  tool.canvasRectTransform = &canvas;
  tool.mainCamera = hub.mainCamera.get();
  hub.translationsSuggestionManager = &tool;
  eng::Node& panel = Panel(b, holder, "TranslationsSuggestionPanel", false);
  b.Add<eng::ui::Image>(panel).color = {0.98f, 0.97f, 0.92f, 1};
  tool.translationsSuggestionPanel = &panel;
  BuildSuggestionList(b, tool, panel);
  BuildSuggestionForm(b, tool, panel);
  eng::Node& zones = b.Ui("SuggestionDemoZones", &canvas, false);
  zones.rect()->Stretch();
  tool.demoAreaTransform = &zones;
  eng::Node& hand = Box(b, zones, "Hand", {0, 0}, {90, 90}, {1.0f, 0.85f, 0.70f, 1});
  hand.rect()->SetAnchors({0, 1}, {0, 1});
  tool.demoTouchImage = &hand;
}

void BuildMainScene(eng::SceneBuilder& b, const ClientOptions& options) {
  SaveSettings settings = SaveSettings::Load();
  SaveSystem::Configure(settings);

  eng::Node& hubNode = b.Object("MainScript");
  auto& hub = b.Add<MainScript>(hubNode);
  hub.websiteserverurl_array_predifined_live = options.websiteServers;
  hub.appserverurl_array_predifined_live = options.appServers;

  if (!options.noKeyStore) {
    auto& keys = b.Add<SecureStoreKeysScript>(b.Object("SecureStoreKeys"));
    keys.mainscript = &hub;
    keys.appid = hub.appid;
    keys.settings = settings;
    hub.secureStoreKeysScript = &keys;
  }

  eng::Node& accountNode = b.Object("UserBaseFunctionsScript");
  auto& account = b.Add<UserBaseFunctionsScript>(accountNode);
  account.mainscript = &hub;
  hub.userBaseScript = &account;
  auto& currency = b.Add<CurrencyFunctionsScript>(b.Object("CurrencyFunctionsScript"));
  currency.mainscript = &hub;
  account.currencyFunctionsScript = &currency;
  auto& urlSignIn = b.Add<UrlSignInScript>(b.Object("UrlSignInScript"));
  urlSignIn.mainscript = &hub;
  account.urlsigninscript = &urlSignIn;
  AddAccountServices(b, hub, account);

  auto& music = b.Add<AudioPlayerManager>(b.Object("AudioPlayerManager"));
  music.mainscript = &hub;
  hub.audioPlayerManagerScript = &music;

  eng::Node& canvas = b.Ui("MainUICanvas");
  canvas.rect()->SetSizeDelta({1080, 1920});
  b.Add<eng::ui::Canvas>(canvas);
  b.Add<eng::ui::CanvasScaler>(canvas);
  // Clear: the world draws the meadow, and its objects under the panels take the pointer.
  auto& backdrop = b.Add<eng::ui::Image>(canvas);
  backdrop.color = {0.80f, 0.90f, 0.72f, 0};
  backdrop.raycastTarget = false;
  hub.MainUICanvas = &canvas;
  hub.mainCamera = &b.Object("MainCamera");

  eng::Node& holder = BuildSafeAreaHolder(b, canvas);
  BuildPanels(b, hub, holder);
  BuildSignInPanel(b, hub, account, urlSignIn);
  BuildTopBar(b, account, currency, *hub.TopPanelTransform);
  Label(b, *hub.MainPanelTransform, "Farm", "Your farm", 72, {0, 200}, {900, 140});
  Bar(b, *hub.MainPanelTransform, "Menu", 220, false, {0.95f, 0.93f, 0.85f, 1});
  BuildSettingsPanel(b, account, *hub.SettingsPanelTransform);
  AddOtherSettings(b, hub, *hub.SettingsPanelTransform);
  BuildGameWorld(b, hub);
  BuildGamePlay(b, hub);
  BuildLeagues(b, hub);
  BuildCountPlay(b, hub);
  BuildHowManyAndClock(b, hub);
  BuildWatchAndContinue(b, hub);
  BuildFloatingPoints(b, hub);
  BuildBuildingUpgrades(b, hub);
  BuildBuildingInfoBox(b, hub);
  BuildCertificatePanels(b, hub);
  BuildProceduralGround(b, hub);
  BuildDecorations(b, hub);
  BuildDecorationPlacement(b, hub);
  BuildRoadBatches(b, hub);
  BuildTrashAndBushes(b, hub);
  BuildLightBulbCabinet(b, hub);

  AddWebview(b, hub, canvas);

  // Shared interface services, drawn over the panels.
  eng::Node& services = b.Object("InterfaceServices");
  auto& sounds = b.Add<AudioCommonSoundEffectsScript>(services);
  hub.audioCommonSoundEffectsScript = &sounds;
  sounds.mainscript = &hub;
  sounds.soundEffectsList = SceneSoundEffectsList();
  auto& market = b.Add<MarketManagerScript>(services);
  hub.marketManagerScript = &market;
  auto& dialogs = b.Add<TolvernWarningManager>(services);
  dialogs.mainscript = &hub;
  hub.tolvernWarningManager = &dialogs;
  BuildDialogTemplates(canvas, dialogs);
  BuildItemPreviewTemplate(canvas, market);
  BuildMarketDialogs(b, hub);
  auto& banners = b.Add<DisplayNotificationManager>(services);
  hub.displaynotificationmanager = &banners;
  BuildNotificationTemplates(canvas, banners);
  BuildDeveloperSettings(b, hub, holder);
  AddDeviceScreenSize(b, hub, canvas, holder);
  AddTextInputServices(b, hub, canvas, holder);
  AddInputInfo(b, hub, canvas);
  AddTranslationsSuggestion(b, hub, canvas, holder);
}

}  // namespace

void RegisterMainScene(const ClientOptions& options) {
  RegisterAssetTemplates();
  eng::World::RegisterScene(kMainSceneName, [options](eng::SceneBuilder& b) { BuildMainScene(b, options); });
}

}  // namespace sheep::app
