// The client, headless: builds the scene and runs the frame loop on the real
// clock against the servers named on the command line.
#include <atomic>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/client_options.h"
#include "app/client_start.h"
#include "app/main_scene.h"
#include "app/run_script.h"
#include "engine/core/log.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_system.h"
#include "engine/base/crypto.h"
#include "engine/gfx/screen_capture.h"
#include "engine/native/ads_client.h"
#include "engine/native/browser.h"
#include "engine/native/consent_client.h"
#include "engine/native/device_info.h"
#include "engine/native/google_sign_in.h"
#include "engine/native/http_identity_service.h"
#include "engine/native/key_store_bridge.h"
#include "engine/native/native_alert.h"
#include "engine/native/natives.h"
#include "engine/native/store_billing.h"
#include "engine/native/push_messaging.h"
#include "engine/native/web_view.h"
#include "engine/net/curl_transport.h"
#include "engine/net/host_probe.h"
#include "engine/platform/files.h"
#include "engine/platform/prefs.h"
#include "engine/runtime/engine.h"
#include "ui/localization_manager.h"

namespace {
std::atomic<bool> g_stop{false};
void OnSignal(int) { g_stop = true; }

// The headless device: its identifier is made once per data folder and kept
// there, as a phone keeps its own. None, and the reason, when it cannot be kept.
std::optional<eng::DeviceInfo> HeadlessDevice(const std::filesystem::path& data, std::string& reason) {
  eng::DeviceInfo info;
  auto idFile = data / "device_id";
  if (auto id = eng::files::ReadAll(idFile); id && id->size() >= 16) {
    info.uniqueId = *id;
    return info;
  }
  info.uniqueId = eng::crypto::HexEncode(eng::crypto::RandomBytes(16));
  try {
    eng::files::WriteAtomic(idFile, info.uniqueId);
  } catch (const std::exception& e) {
    reason = e.what();
    return std::nullopt;
  }
  return info;
}

// The client ends before its game runs: one line says why.
int CannotStart(const std::string& reason) {
  eng::Log::SetEnabled(true);
  eng::Log::Error("client cannot start: " + reason);
  return 1;
}

// Timed taps from --script; the message when the file cannot be read or parsed.
std::optional<std::string> ReadScript(const std::string& file, std::vector<sheep::app::ScriptStep>& steps) {
  if (file.empty()) return std::nullopt;
  std::string error;
  auto text = eng::files::ReadAll(file);
  auto parsed = text ? sheep::app::ParseRunScript(*text, error) : std::nullopt;
  if (!parsed) return text ? error : "cannot read " + file;
  steps = std::move(*parsed);
  return std::nullopt;
}

std::shared_ptr<eng::NativeKits> HeadlessNatives(const sheep::app::ClientOptions& options, eng::DeviceInfo device,
                                                 eng::StoreSettings store, eng::AdsSettings ads) {
  auto natives = std::make_shared<eng::NativeKits>();
  natives->Set<eng::StoreBilling>(std::make_shared<eng::ScriptedStoreBilling>(std::move(store)));
  // The ad network calls the app's server over a connection of its own.
  natives->Set<eng::AdsClient>(std::make_shared<eng::ScriptedAdsClient>(
      std::move(ads), std::make_shared<eng::CurlTransport>(
                          eng::CurlTransport::Options{.caFile = options.caFile, .resolve = options.resolve})));
  natives->Set<eng::ConsentClient>(std::make_shared<eng::ScriptedConsentClient>());
  natives->Set<eng::NativeAlert>(std::make_shared<eng::ScriptedNativeAlert>());
  // This build is the Android one: a Google account stands in for the device's, and there is no Apple sign-in.
  natives->Set<eng::GoogleSignIn>(
      std::make_shared<eng::StandInGoogleSignIn>(device.uniqueId, "Player", "player@headless.test"));
  natives->Set<eng::DeviceInfoProvider>(std::make_shared<eng::ScriptedDeviceInfo>(std::move(device)));
  natives->Set<eng::KeyStoreBridge>(std::make_shared<eng::ScriptedKeyStoreBridge>());
  natives->Set<eng::BrowserOpener>(std::make_shared<eng::ScriptedBrowser>());
  // Links of the app's scheme come back through this entry.
  natives->Set<eng::AppLinkEntry>(std::make_shared<eng::AppLinkEntry>());
  if (!options.identityServer.empty()) {
    // The identity service's client has a transport of its own, as the phone's does.
    eng::HttpIdentityService::Options identity;
    identity.baseUrl = options.identityServer;
    identity.transport = std::make_shared<eng::CurlTransport>(eng::CurlTransport::Options{
        .connectTimeoutSeconds = 10, .timeoutSeconds = 10, .caFile = options.caFile, .resolve = options.resolve});
    natives->Set<eng::IdentityService>(std::make_shared<eng::HttpIdentityService>(identity));
  }
  // The web view keeps its own cookies, as a phone's does.
  natives->Set<eng::WebViewKit>(std::make_shared<eng::ScriptedWebViewKit>(std::make_shared<eng::CurlTransport>(
      eng::CurlTransport::Options{.caFile = options.caFile, .keepCookies = false, .resolve = options.resolve})));
  // No push service reaches a headless device: the client is there, no token comes.
  natives->Set<eng::PushMessaging>(std::make_shared<eng::ScriptedPushMessaging>());
  natives->Set<eng::HostLookup>(std::make_shared<eng::SystemHostLookup>());
  natives->Set<eng::Pinger>(std::make_shared<eng::SystemPinger>());
  return natives;
}

// The frame loop on the real clock until the time, the awaited object or a
// signal ends it; then the app is left as a phone leaves it.
void RunUntilTheEnd(eng::Engine& engine, const sheep::app::ClientOptions& options,
                    std::vector<sheep::app::ScriptStep> steps) {
  double limit = options.seconds.value_or(-1);
  bool shot = options.screenshot.empty();
  auto takeShot = [&] {
    if (!shot && eng::WriteScreenshot(options.screenshot)) eng::Log::Info("screenshot written: " + options.screenshot);
    shot = true;
  };
  sheep::app::RunScriptPlayer script(std::move(steps));
  bool reached = false;
  engine.RunRealtime([&] {
    double now = engine.realtimeSinceStartup();
    script.Tick(now);
    if (options.untilScriptDone && script.done()) return false;
    if (!shot && options.screenshotAt && now >= *options.screenshotAt) takeShot();
    if (!options.untilActive.empty()) {
      eng::Node* n = engine.world().FindPath(options.untilActive);
      if (n && n->activeInHierarchy()) {
        reached = true;
        return false;
      }
    }
    return !g_stop && (limit < 0 || now < limit);
  });
  if (!options.untilActive.empty())
    eng::Log::Info(std::string(reached ? "shown: " : "not shown before the end: ") + options.untilActive);
  if (script.failedSteps() > 0)
    eng::Log::Warn("script: " + std::to_string(script.failedSteps()) + " steps found nothing to act on");
  if (!script.done()) eng::Log::Warn("script: the run ended before its last step");
  takeShot();
  // Leaving the app: the platform takes focus away first, which saves.
  engine.SetFocus(false);
  engine.SetPause(true);
  eng::Prefs::Save();
}

// The game run offline on a manual clock for --seconds, its audio mixed as
// the device would play it and written to --mix-music, so a person can
// listen to what the game plays.
int MixMusicOffline(eng::Engine& engine, const sheep::app::ClientOptions& options) {
  eng::AudioSystem& audio = engine.State<eng::AudioSystem>();
  audio.BeginMix();
  engine.RunFor(*options.seconds);
  std::vector<float> mix = audio.TakeMix();
  std::string error;
  eng::Log::SetEnabled(true);
  if (!eng::WriteWavFile(options.mixMusic, mix, eng::AudioSystem::kOutputRate, &error)) return CannotStart(error);
  eng::Log::Info("music mix written: " + options.mixMusic + " (" + std::to_string(mix.size()) + " samples)");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace sheep::app;
  ClientOptions options = ParseClientOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (options.help) {
    std::fputs(ClientUsage().c_str(), stdout);
    return 0;
  }
  if (!options.error.empty()) {
    std::fprintf(stderr, "%s\n%s", options.error.c_str(), ClientUsage().c_str());
    return 2;
  }
  std::vector<sheep::app::ScriptStep> steps;
  if (auto error = ReadScript(options.scriptFile, steps)) {
    std::fprintf(stderr, "%s\n", error->c_str());
    return 2;
  }
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);

  std::error_code ec;
  std::filesystem::path data = std::filesystem::absolute(options.dataDir, ec);
  if (ec) data = options.dataDir;
  // Checked before anything is read or written there, so a folder that takes
  // no writes loses nothing to a run that could not save.
  const auto unusable = PrepareDataFolder(data);
  if (!options.logFile.empty()) eng::Log::SetFile(options.logFile);
  if (unusable) return CannotStart(*unusable);
  eng::Log::Info("client starting; data folder " + data.string());
  sheep::LocalizationManager::SetAssetsFolder(options.assetsDir.empty() ? SHEEP_DEFAULT_ASSETS_DIR : options.assetsDir);
  std::string reason;
  auto device = HeadlessDevice(data, reason);
  if (!device) return CannotStart(reason);
  std::optional<eng::StoreSettings> store = sheep::app::StoreSettingsFor(options, reason);
  if (!store) return CannotStart(reason);
  std::optional<eng::AdsSettings> ads = sheep::app::AdsSettingsFor(options, reason);
  if (!ads) return CannotStart(reason);

  eng::EngineConfig config;
  // An offline mix runs as fast as it can on a clock of its own.
  if (options.mixMusic.empty()) config.clock = std::make_shared<eng::SystemClock>();
  config.transport = std::make_shared<eng::CurlTransport>(
      eng::CurlTransport::Options{.caFile = options.caFile, .resolve = options.resolve});
  config.dataFolder = data;  // the engine opens the prefs there
  config.natives = HeadlessNatives(options, std::move(*device), std::move(*store), std::move(*ads));
  {
    // A phone's draws differ from run to run; tests seed their own.
    std::string seed = eng::crypto::RandomBytes(8);
    for (unsigned char c : seed) config.seed = (config.seed << 8) | c;
  }
  {
    eng::Engine engine(config);
    SweepInterruptedWrites();
    RegisterMainScene(options);
    if (auto failed = LoadSceneReportingFailure(kMainSceneName))
      return CannotStart("scene '" + std::string(kMainSceneName) + "' could not be built: " + *failed);
    if (!options.mixMusic.empty()) return MixMusicOffline(engine, options);
    RunUntilTheEnd(engine, options, std::move(steps));
    // Logging may have been switched off by the game; the shutdown line is the app's own.
    eng::Log::SetEnabled(true);
    eng::Log::Info("client stopped after " + std::to_string(engine.frameCount()) + " frames");
  }
  return 0;
}
