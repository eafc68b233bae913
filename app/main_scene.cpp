#include "app/main_scene.h"

#include "barn_audio/audio_player_manager.h"
#include "core/apple_sign_in_script_ios.h"
#include "core/currency_functions_script.h"
#include "core/firebase_sign_in_script.h"
#include "core/google_sign_in_script.h"
#include "core/main_script.h"
#include "core/user_base_functions_script.h"
#include "core/save_settings.h"
#include "core/save_system.h"
#include "core/url_sign_in_script.h"
#include "core/webview_manager_script.h"
#include "core/secure_store_keys_script.h"
#include "engine/core/log.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "market/market_manager_script.h"
#include "barn_audio/audio_common_sound_effects_script.h"
#include "ui/dialog_templates.h"
#include "ui/display_notification_manager.h"
#include "ui/notification_templates.h"
#include "ui/tolvern_warning_manager.h"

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

eng::ui::Text& Label(eng::SceneBuilder& b, eng::Node& parent, const char* name, const std::string& text, float size,
                     eng::Vec2 at, eng::Vec2 box) {
  eng::Node& n = b.Ui(name, &parent);
  n.rect()->SetSizeDelta(box);
  n.rect()->SetAnchoredPosition(at);
  auto& t = b.Add<eng::ui::Text>(n);
  t.SetText(text);
  t.fontSize = size;
  t.alignment = eng::ui::Alignment::MiddleCenter;
  return t;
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

  auto& music = b.Add<AudioPlayerManager>(b.Object("AudioPlayerManager"));
  music.mainscript = &hub;
  hub.audioPlayerManagerScript = &music;

  eng::Node& canvas = b.Ui("MainUICanvas");
  canvas.rect()->SetSizeDelta({1080, 1920});
  b.Add<eng::ui::Canvas>(canvas);
  b.Add<eng::ui::CanvasScaler>(canvas);
  b.Add<eng::ui::Image>(canvas).color = {0.80f, 0.90f, 0.72f, 1};  // meadow
  hub.MainUICanvas = &canvas;
  hub.mainCamera = &b.Object("MainCamera");

  hub.SignInPanelTransform = &Panel(b, canvas, "SignInPanel", false);
  hub.signInPanelSocialButtons_android = &Panel(b, *hub.SignInPanelTransform, "SocialButtonsAndroid", true);
  hub.signInPanelSocialButtons_ios = &Panel(b, *hub.SignInPanelTransform, "SocialButtonsIos", false);
  hub.MainPanelTransform = &Panel(b, canvas, "MainPanel", false);
  hub.TopPanelTransform = &Panel(b, canvas, "TopPanel", false);
  hub.SettingsPanelTransform = &Panel(b, canvas, "SettingsPanel", false);
  hub.MarketPanelTransform = &Panel(b, canvas, "MarketPanel", false);
  hub.MusicPanelTransform = &Panel(b, canvas, "MusicPanel", false);
  hub.ItemInventoryPanelTransform = &Panel(b, canvas, "ItemInventoryPanel", false);
  hub.DailyQuestionsPanelTransform = &Panel(b, canvas, "DailyQuestionsPanel", false);
  hub.FarmCertStarsPanelTransform = &Panel(b, canvas, "FarmCertStarsPanel", false);
  hub.DecorationMovePanelBoxTransform = &Panel(b, canvas, "DecorationMovePanelBox", false);
  hub.BuyRoadPanelBoxTransform = &Panel(b, canvas, "BuyRoadPanelBox", false);
  hub.LightBulbCabinetHolderTransform = &Panel(b, canvas, "LightBulbCabinetHolder", false);
  hub.LeagueTiersPanelTransform = &Panel(b, canvas, "LeagueTiersPanel", false);
  hub.TutorialScreenTransform = &Panel(b, canvas, "TutorialScreen", false);
  hub.GameEndingScreenTransform = &Panel(b, canvas, "GameEndingScreen", false);
  hub.GamePlayUITransform = &Panel(b, canvas, "GamePlayUI", false);
  hub.barnSheepsPanelTransform = &Panel(b, canvas, "BarnSheepsPanel", false);

  // What the panels show.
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

  eng::Node& top = Bar(b, *hub.TopPanelTransform, "Bar", 170, true, {0.30f, 0.45f, 0.25f, 1});
  auto& cash = Label(b, top, "CashText", "0.00", 48, {-300, 0}, {300, 90});
  auto& gems = Label(b, top, "GemText", "0", 48, {0, 0}, {300, 90});
  auto& screws = Label(b, top, "ScrewText", "0", 48, {300, 0}, {300, 90});
  for (auto* t : {&cash, &gems, &screws}) t->color = eng::Color::White();
  currency.cashCountTexts = {&cash};
  currency.gemCountTexts = {&gems};
  currency.simpleScrewCountTexts = {&screws};
  Label(b, *hub.MainPanelTransform, "Farm", "Your farm", 72, {0, 200}, {900, 140});
  Bar(b, *hub.MainPanelTransform, "Menu", 220, false, {0.95f, 0.93f, 0.85f, 1});

  AddWebview(b, hub, canvas);

  // Shared interface services, drawn over the panels.
  eng::Node& services = b.Object("InterfaceServices");
  auto& sounds = b.Add<AudioCommonSoundEffectsScript>(services);
  hub.audioCommonSoundEffectsScript = &sounds;
  auto& market = b.Add<MarketManagerScript>(services);
  hub.marketManagerScript = &market;
  auto& dialogs = b.Add<TolvernWarningManager>(services);
  dialogs.mainscript = &hub;
  hub.tolvernWarningManager = &dialogs;
  BuildDialogTemplates(canvas, dialogs);
  BuildItemPreviewTemplate(canvas, market);
  auto& banners = b.Add<DisplayNotificationManager>(services);
  hub.displaynotificationmanager = &banners;
  BuildNotificationTemplates(canvas, banners);
}

}  // namespace

void RegisterMainScene(const ClientOptions& options) {
  eng::World::RegisterScene(kMainSceneName, [options](eng::SceneBuilder& b) { BuildMainScene(b, options); });
}

}  // namespace sheep::app
