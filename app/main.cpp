// The client, headless: builds the scene and runs the frame loop on the real
// clock against the servers named on the command line.
#include <atomic>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "app/client_options.h"
#include "app/main_scene.h"
#include "app/run_script.h"
#include "engine/core/log.h"
#include "engine/base/crypto.h"
#include "engine/gfx/screen_capture.h"
#include "engine/native/browser.h"
#include "engine/native/device_info.h"
#include "engine/native/http_identity_service.h"
#include "engine/native/key_store_bridge.h"
#include "engine/native/natives.h"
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
// there, as a phone keeps its own.
eng::DeviceInfo HeadlessDevice(const std::filesystem::path& data) {
  eng::DeviceInfo info;
  auto idFile = data / "device_id";
  if (auto id = eng::files::ReadAll(idFile); id && id->size() >= 16) {
    info.uniqueId = *id;
  } else {
    info.uniqueId = eng::crypto::HexEncode(eng::crypto::RandomBytes(16));
    eng::files::WriteAtomic(idFile, info.uniqueId);
  }
  return info;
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
  if (!options.scriptFile.empty()) {
    std::string error;
    auto text = eng::files::ReadAll(options.scriptFile);
    auto parsed = text ? sheep::app::ParseRunScript(*text, error) : std::nullopt;
    if (!parsed) {
      std::fprintf(stderr, "%s\n", text ? error.c_str() : ("cannot read " + options.scriptFile).c_str());
      return 2;
    }
    steps = std::move(*parsed);
  }
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);

  std::filesystem::path data = std::filesystem::absolute(options.dataDir);
  std::filesystem::create_directories(data);
  if (!options.logFile.empty()) eng::Log::SetFile(options.logFile);
  eng::Log::Info("client starting; data folder " + data.string());
  sheep::LocalizationManager::SetAssetsFolder(options.assetsDir.empty() ? SHEEP_DEFAULT_ASSETS_DIR : options.assetsDir);
  auto natives = std::make_shared<eng::NativeKits>();
  natives->Set<eng::DeviceInfoProvider>(std::make_shared<eng::ScriptedDeviceInfo>(HeadlessDevice(data)));
  natives->Set<eng::KeyStoreBridge>(std::make_shared<eng::ScriptedKeyStoreBridge>());
  natives->Set<eng::BrowserOpener>(std::make_shared<eng::ScriptedBrowser>());
  if (!options.identityServer.empty()) {
    // The identity service's client has a transport of its own, as the phone's does.
    eng::HttpIdentityService::Options identity;
    identity.baseUrl = options.identityServer;
    identity.transport = std::make_shared<eng::CurlTransport>(eng::CurlTransport::Options{10, 10});
    natives->Set<eng::IdentityService>(std::make_shared<eng::HttpIdentityService>(identity));
  }
  natives->Set<eng::HostLookup>(std::make_shared<eng::SystemHostLookup>());
  natives->Set<eng::Pinger>(std::make_shared<eng::SystemPinger>());

  eng::EngineConfig config;
  config.clock = std::make_shared<eng::SystemClock>();
  config.transport = std::make_shared<eng::CurlTransport>();
  config.dataFolder = data;  // the engine opens the prefs there
  config.natives = natives;
  {
    // A phone's draws differ from run to run; tests seed their own.
    std::string seed = eng::crypto::RandomBytes(8);
    for (unsigned char c : seed) config.seed = (config.seed << 8) | c;
  }
  {
    eng::Engine engine(config);
    RegisterMainScene(options);
    engine.world().LoadSceneNow(kMainSceneName);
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
    takeShot();
    // Leaving the app: the platform takes focus away first, which saves.
    engine.SetFocus(false);
    engine.SetPause(true);
    eng::Prefs::Save();
    // Logging may have been switched off by the game; the shutdown line is the app's own.
    eng::Log::SetEnabled(true);
    eng::Log::Info("client stopped after " + std::to_string(engine.frameCount()) + " frames");
  }
  return 0;
}
