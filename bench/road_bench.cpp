// 1,000 sequential calls to the local server on loopback: through the request
// road (ModularApiCall on the engine's frame loop) and through the bare
// transport with the same form. Prints road / bare at the end; the target is
// under 1.3, that is, under 1 ms of road work a call.
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>

#include "core/main_script.h"
#include "core/player_data.h"
#include "core/user_base_functions_script.h"
#include "engine/base/crypto.h"
#include "engine/core/log.h"
#include "engine/native/device_info.h"
#include "engine/net/curl_transport.h"
#include "engine/runtime/clock.h"
#include "engine/runtime/engine.h"
#include "engine/scene/world.h"
#include "server/local_server.h"
#include "server/road_routes.h"

namespace {

namespace fs = std::filesystem;
using namespace sheep;

// This is the iteration count of both benchmarks and also the divisor in main, so the two uses
// must stay the same number or the per-call figures come out wrong.
constexpr int kCalls = 1000;
constexpr const char* kPath = "/bench/echo";

// Holds the server, the transport and the engine that both benchmarks use. The constructor depends
// on its order: the server with its guest and route comes first, then the engine and the scene,
// then the signed-in player data, and last a warm-up call that needs all of them.
struct Setup {
  fs::path folder;
  std::unique_ptr<server::LocalServer> localServer;
  std::shared_ptr<server::RoadGate> gate;
  std::shared_ptr<eng::CurlTransport> transport;
  std::unique_ptr<eng::Engine> engine;
  UserBaseFunctionsScript* account = nullptr;
  MainScript* hub = nullptr;

  Setup() {
    folder = fs::temp_directory_path() / ("sheep-road-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    localServer = std::make_unique<server::LocalServer>();
    localServer->SetLogSink([](std::string_view) {});
    gate = server::RegisterRoadRoutes(*localServer);
    // The refresh token and the user id must match those put into the player data below, and the
    // id also the one in BareForm, since the calls are made as this guest.
    server::AddGuest(localServer->state(), "bench-refresh", "u-bench");
    // Both benchmarks post to this route, so the guard and the authentication weigh on either side
    // of the ratio alike. The handler just echoes the user and n.
    localServer->AddAppRoute(
        kPath, gate->Guard(server::LocalServer::Kind::App,
                           server::AuthenticatedRoute(localServer->state(),
                                                      [](const server::Request& r, const server::RoadCaller& c) {
                                                        return server::JsonReply(
                                                            {{"user", c.user_id}, {"n", r.Field("n")}});
                                                      })));
    // Port 0 asks for a free port, so the base addresses are read after this call.
    localServer->Start(0);

    transport = std::make_shared<eng::CurlTransport>();
    eng::EngineConfig config;
    config.clock = std::make_shared<eng::SystemClock>();
    // The engine gets the same transport object that BareCall uses, so the two measurements differ
    // in the road and not in the transport.
    config.transport = transport;
    config.dataFolder = folder;
    engine = std::make_unique<eng::Engine>(std::move(config));

    std::vector<std::string> websites{localServer->WebsiteBase(0), localServer->WebsiteBase(1)};
    std::vector<std::string> apps{localServer->AppBase(0), localServer->AppBase(1)};
    eng::World::RegisterScene("RoadBench", [websites, apps](eng::SceneBuilder& b) {
      // Inside the lambda, hub and account are locals that hide the members of the same names. The
      // members are filled after the load, through FindRoot.
      auto& hub = b.Add<MainScript>(b.Object("Hub"));
      auto& account = b.Add<UserBaseFunctionsScript>(b.Object("Account"));
      account.mainscript = &hub;
      hub.userBaseScript = &account;
      // Disabled: its creation step runs, its start-up routines (user check, polls,
      // first call) do not; the road works without them.
      account.SetEnabled(false);
      hub.websiteserverurl_array_predifined_live = websites;
      hub.appserverurl_array_predifined_live = apps;
    });
    engine->world().LoadSceneNow("RoadBench");
    engine->Frame();
    hub = engine->world().FindRoot("Hub")->Get<MainScript>();
    account = engine->world().FindRoot("Account")->Get<UserBaseFunctionsScript>();
    PlayerData& data = hub->GetPlayerData();
    data.was_signed_in = data.was_signed_in_as_guest = true;
    data.guestRefreshToken = "bench-refresh";
    GetUserResultObject user;
    user.user_id = "u-bench";
    data.user = user;
    data.appUser = AppUserObject{};
    // The first call renews the guest token; the timed ones reuse it.
    if (RoadCall().apiCallErrorType != ApiCallErrorType::Null) std::fprintf(stderr, "road warm-up failed\n");
  }
  // The engine goes first, while the server is still running, and the folder last, when the engine
  // no longer uses it. The error_code overload keeps a failed removal from throwing out of the
  // destructor.
  ~Setup() {
    engine.reset();
    localServer->Stop();
    std::error_code ec;
    fs::remove_all(folder, ec);
  }

  // The form comes in built: g++ 12 cannot compile a braced map inside a co_await expression.
  static eng::Task<> Run(UserBaseFunctionsScript* account, FormFields form, ModularApiCallResult* out, bool* done) {
    *out = co_await account->ModularApiCall(UserBaseFunctionsScript::ServerTypeAppServer, kPath, std::move(form),
                                            {.wait_if_no_user_data = true});
    *done = true;
  }
  // Turns the asynchronous call into a blocking one. Run writes through pointers to r and done on
  // this stack, so the function must not return before done is set; Run stores the result first
  // and sets done after it.
  ModularApiCallResult RoadCall() {
    ModularApiCallResult r;
    bool done = false;
    eng::Spawn(Run(account, FormFields{{"n", "1"}}, &r, &done), "bench call");
    // Frames back to back, as fast as they come; yielding leaves the transport's
    // and the server's threads their share of the cores.
    while (!done) {
      engine->Frame();
      std::this_thread::yield();
    }
    return r;
  }

  // The form the road would send, with a fresh request id.
  eng::NameValues BareForm() const {
    // The guest token is the one the warm-up call obtained, so this works only after the
    // constructor has finished. The form is built inside the timed call, and 16 random bytes give
    // a request id of 32 hex digits.
    FormFields form{{"n", "1"},
                    {road::kFieldGuestToken, account->guestAccessToken},
                    {road::kFieldUserId, "u-bench"},
                    {road::kFieldAppId, hub->appid},
                    {road::kFieldAppVisibility, hub->app_visibility_code},
                    {road::kFieldAppVersion, eng::Device().appVersion},
                    {road::kFieldRequestId, eng::crypto::HexEncode(eng::crypto::RandomBytes(16))}};
    return {form.begin(), form.end()};
  }
  eng::HttpResponse BareCall() {
    eng::HttpRequest request;
    // Static, so the count goes on from call to call: 1073741825 first, then 1073741826. The high
    // start keeps these ids away from low ones, as the engine sends through the same transport.
    static uint64_t id = 1u << 30;
    request.id = ++id;
    request.method = "POST";
    request.url = account->appserverurl + kPath;
    request.form = BareForm();
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    eng::HttpResponse response;
    // The callback holds references to locals of this function, which stay alive because the wait
    // below does not end before done is set. Notifying under the lock keeps the waiter from
    // leaving, and destroying cv, before the notify is through.
    transport->Start(request, [&](eng::HttpResponse r) {
      std::lock_guard lk(m);
      response = std::move(r);
      done = true;
      cv.notify_one();
    });
    std::unique_lock lk(m);
    // The predicate covers an answer that arrives before the wait begins, as well as spurious
    // wake-ups.
    cv.wait(lk, [&] { return done; });
    return response;
  }
};

Setup* g_setup = nullptr;
// Totals in seconds, handed from the benchmarks to main. Zero means that the benchmark did not
// run, for example because a filter left it out.
double g_roadSeconds = 0, g_bareSeconds = 0;

void BM_ModularApiCall(benchmark::State& state) {
  // A stopwatch of its own around the whole loop, because main needs the total for the ratio and
  // the library's console report does not hand it back.
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    ModularApiCallResult r = g_setup->RoadCall();
    if (r.apiCallErrorType != ApiCallErrorType::Null) state.SkipWithError("road call failed");
    benchmark::DoNotOptimize(r);
  }
  g_roadSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_BareTransport(benchmark::State& state) {
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    eng::HttpResponse r = g_setup->BareCall();
    if (r.status != 200) state.SkipWithError("bare call failed");
    benchmark::DoNotOptimize(r);
  }
  g_bareSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// With a fixed iteration count the library does not try out smaller counts first, so each stored
// total covers a loop of kCalls calls.
BENCHMARK(BM_BareTransport)->Iterations(kCalls)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ModularApiCall)->Iterations(kCalls)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Built before the benchmarks run, so starting the server, loading the scene and the warm-up
  // call stay out of both totals.
  Setup setup;
  g_setup = &setup;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (g_roadSeconds > 0 && g_bareSeconds > 0) {
    // Seconds over calls, times 1e3, gives milliseconds per call. With 1.2 s for the road and 1.0
    // s bare, that is 1.2 ms against 1.0 ms: the road adds 0.2 ms and the ratio is 1.20.
    double road = g_roadSeconds / kCalls * 1e3, bare = g_bareSeconds / kCalls * 1e3;
    std::printf("road %.3f ms/call, bare %.3f ms/call, road adds %.3f ms, road / bare = %.2f (target < 1.3)\n",
                road, bare, road - bare, road / bare);
  }
  // The target is just printed: a ratio over 1.3 does not change the exit code.
  return 0;
}
