#include "app/main_scene.h"

#include "barn_audio/audio_player_manager.h"
#include "core/main_script.h"
#include "core/save_settings.h"
#include "core/save_system.h"
#include "core/secure_store_keys_script.h"
#include "engine/core/log.h"
#include "engine/scene/world.h"

namespace sheep::app {
namespace {

eng::Node& Panel(eng::SceneBuilder& b, eng::Node& canvas, const char* name, bool active) {
  eng::Node& n = b.Ui(name, &canvas, active);
  n.rect()->Stretch();
  return n;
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

  auto& music = b.Add<AudioPlayerManager>(b.Object("AudioPlayerManager"));
  music.mainscript = &hub;
  hub.audioPlayerManagerScript = &music;

  eng::Node& canvas = b.Ui("MainUICanvas");
  canvas.rect()->SetSizeDelta({1080, 1920});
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
}

}  // namespace

void RegisterMainScene(const ClientOptions& options) {
  eng::World::RegisterScene(kMainSceneName, [options](eng::SceneBuilder& b) { BuildMainScene(b, options); });
}

}  // namespace sheep::app
