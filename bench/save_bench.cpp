// Save and load of a large player data (about 1.4 MB of JSON) next to the raw
// cost of the same bytes: for the save one JSON dump plus one AES-256-CBC
// encryption and Base64, for the load Base64 decoding, decryption and one
// JSON parse. Prints save / raw (target: within 3x) and load / raw load
// (target: at most 2x) at the end. Also loads a save whose maps hold 100,000
// entries, which must stay near linear: under 1 s.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "core/player_data.h"
#include "core/web_pictures.h"
#include "core/save_system.h"
#include "engine/base/crypto.h"
#include "engine/base/json_fields.h"
#include "engine/runtime/engine.h"
#include "run_times_reporter.h"

namespace {

namespace fs = std::filesystem;
using sheep::PlayerData;
using sheep::SaveSystem;

// Two separate saves: BM_Save rewrites the first one over and over, while the second is written
// once by the fixture and then only read.
constexpr const char* kFile = "bench_player";
constexpr const char* kManyEntriesFile = "bench_many_entries";
constexpr int kManyEntries = 100'000;

// Fills the player data with fixed values and nothing random, so runs can be compared. The bulk is
// 2,500 failed requests, 800 purchases, 800 cached products, 1,200 image entries and 5 times 200
// daily answers.
PlayerData MakeLargePlayerData() {
  PlayerData d;
  d.language = "English";
  d.guestRefreshToken = std::string(300, 'r');
  const eng::DateTime t(2025, 6, 1, 12, 0, 0, eng::DateTime::Kind::Utc);
  for (int i = 0; i < 2500; ++i) {
    std::map<std::string, std::string> form = {{"score", std::to_string(i * 13)},
                                               {"game_type", std::to_string(i % 6)},
                                               {"session", "s-" + std::to_string(i)},
                                               {"client_time", "2025-06-01T12:00:00Z"}};
    d.failedServerRequests.emplace_back(t.AddSeconds(i), std::move(form), "ServerTypeAppServer",
                                        "/api/v1/games/submit_score", false, true, t, false);
  }
  for (int i = 0; i < 800; ++i) {
    // The product ids repeat after eight, but the transaction ids are all different. The
    // 120-character string stands in each entry to add bulk.
    d.PurchasedProductsTransactionIds_WaitingForTolvernServer.emplace_back(
        "user-" + std::to_string(i), "gems_pack_" + std::to_string(i % 8), "GPA.3344-" + std::to_string(i),
        t.AddSeconds(i), std::string(120, 'x'));
    d.billingProductsCache.emplace_back("gems_pack_" + std::to_string(i), "4.99", "4,99 EUR", "EUR", 4.99);
  }
  for (int i = 0; i < 1200; ++i) {
    const std::string url = "https://images.example/profile/" + std::to_string(i) + ".webp";
    // operator[] creates the entry and the reference fills it in place. Each url is different, so
    // the loop leaves 1,200 entries.
    sheep::GetImageFromURLResult& entry = d.imageCacheInfo[url];
    entry.image_url = url;
    entry.cache_file_name = "img_" + std::to_string(i);
    entry.storeTime = entry.lastCheckTime = eng::DateTime(2025, 6, 1, 12, 0, 0, eng::DateTime::Kind::Local);
    entry.successful = entry.isPublic = entry.isWebp = entry.cache_in_memory = entry.cache_in_disk = true;
  }
  for (int q = 0; q < 5; ++q)
    for (int i = 0; i < 200; ++i)
      d.dailyQuestionAnswers[q].emplace_back("2025-06-01", eng::DateTime(2025, 6, 1).AddDays(i), q, i % 5);
  // Given as text, so the amount does not pass through a binary double, which cannot hold .78
  // exactly.
  d.userCurrency["cash"] = eng::Decimal("123456.78");
  d.userCurrency["gem"] = eng::Decimal(250);
  return d;
}

// Small entries, so the time is the cost per entry, not per byte.
PlayerData MakeManyEntriesPlayerData() {
  // Even numbers go to the image cache and odd ones to the currencies, 50,000 each: 0 becomes an
  // image url, 1 becomes currency c1 with the amount 1. No key repeats, so the two sizes add up to
  // kManyEntries, which BM_LoadManyEntries checks.
  PlayerData d;
  for (int i = 0; i < kManyEntries; ++i) {
    const std::string key = "https://images.example/" + std::to_string(i);
    if (i % 2 == 0)
      d.imageCacheInfo[key].image_url = key;
    else
      d.userCurrency["c" + std::to_string(i)] = eng::Decimal(i);
  }
  return d;
}

// Prepares everything the benchmarks read, so that none of it is timed. The folder must exist
// before the engine is given it, and the engine is up before the first Save.
struct Fixture {
  Fixture() {
    folder = fs::temp_directory_path() / ("sheep-save-bench-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    engine = std::make_unique<eng::Engine>(eng::EngineConfig{.dataFolder = folder});
    data = MakeLargePlayerData();
    // The document is built once here, so the raw save benchmark leaves out the cost of turning
    // PlayerData into JSON.
    doc = eng::json::Write(data);
    jsonBytes = eng::json::Dump(doc).size();
    // A SHA-256 digest has the 32 bytes an AES-256 key needs, and the iv below has the 16 bytes of
    // one AES block.
    key = eng::crypto::Sha256("bench key");
    iv = std::string(16, 'i');
    cipherText = eng::crypto::Base64Encode(eng::crypto::AesCbcEncrypt(key, iv, eng::json::Dump(doc)));
    SaveSystem::Save(data, kFile);  // so Load always has a primary copy
    SaveSystem::Save(MakeManyEntriesPlayerData(), kManyEntriesFile);
  }
  ~Fixture() {
    // The engine is closed before its data folder is deleted.
    engine.reset();
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
  fs::path folder;
  std::unique_ptr<eng::Engine> engine;  // the data folder and prefs of the run
  PlayerData data;
  eng::json::Json doc;
  size_t jsonBytes = 0;
  std::string key, iv;
  std::string cipherText;
};

// Built on the first call, which main makes before it runs the benchmarks, and destroyed at
// program exit, which removes the folder.
Fixture& F() {
  static Fixture f;
  return f;
}

void BM_RawDumpAndEncrypt(benchmark::State& state) {
  auto& f = F();
  for (auto _ : state) {
    // The loop times the dump and the encryption, with nothing written to disk.
    std::string cipher = eng::crypto::AesCbcEncrypt(f.key, f.iv, f.doc.dump());
    benchmark::DoNotOptimize(cipher);
  }
  // All four benchmarks on the large data count the size of the plain JSON, not of the encrypted
  // text, so their throughputs compare directly.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.jsonBytes));
}

// The library's own parse into its own document: the floor a load cannot go
// under without a faster parser.
void BM_RawDecodeDecryptAndParse(benchmark::State& state) {
  auto& f = F();
  for (auto _ : state) {
    // Undoes the fixture's steps in reverse order: Base64 first, then the encryption.
    const std::string plain = eng::crypto::AesCbcDecrypt(f.key, f.iv, eng::crypto::Base64Decode(f.cipherText));
    nlohmann::json doc = nlohmann::json::parse(plain);
    benchmark::DoNotOptimize(doc);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.jsonBytes));
}

void BM_Save(benchmark::State& state) {
  auto& f = F();
  for (auto _ : state) {
    // The data does not change between iterations, so the file BM_Load reads holds the same player
    // data whether or not this benchmark ran.
    if (!SaveSystem::Save(f.data, kFile)) state.SkipWithError("save failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.jsonBytes));
}

void BM_Load(benchmark::State& state) {
  auto& f = F();
  for (auto _ : state) {
    // The loaded object dies at the end of each iteration, so the time includes freeing it.
    auto loaded = SaveSystem::Load<PlayerData>(kFile);
    if (!loaded) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(loaded);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.jsonBytes));
}

void BM_LoadManyEntries(benchmark::State& state) {
  // Called for its effect alone: it makes sure the fixture has written the save with many entries,
  // even when this benchmark is the only one chosen.
  F();
  for (auto _ : state) {
    auto loaded = SaveSystem::Load<PlayerData>(kManyEntriesFile);
    // The null check comes first because the sizes are read through loaded. The sum shows that no
    // entry was lost on the way through the file.
    if (!loaded || loaded->imageCacheInfo.size() + loaded->userCurrency.size() != kManyEntries)
      state.SkipWithError("load failed");
    benchmark::DoNotOptimize(loaded);
  }
}

// main looks the results up by these exact names, so a rename must be made there too. An argument
// or a fixed iteration count would lengthen the reported name and the lookup would miss it. All
// share one unit, as the ratios need, and main prints the last one as milliseconds.
BENCHMARK(BM_RawDumpAndEncrypt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawDecodeDecryptAndParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadManyEntries)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!StartBenchmarks(&argc, argv)) return 1;
  std::printf("player data JSON: %zu bytes\n", F().jsonBytes);
  RunTimesReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // find rather than operator[], so a benchmark left out by a filter shows up as missing and its
  // line is skipped instead of being printed with a zero.
  const auto raw = reporter.times.find("BM_RawDumpAndEncrypt");
  const auto save = reporter.times.find("BM_Save");
  const auto load = reporter.times.find("BM_Load");
  // The check against zero guards the divisions below. A raw time of 10 ms and a save of 25 ms
  // print 2.50, which is within the target.
  if (raw != reporter.times.end() && raw->second > 0) {
    if (save != reporter.times.end())
      std::printf("save / raw = %.2f (target: within 3x)\n", save->second / raw->second);
    // Load against the raw save is printed for information and has no target; the load is judged
    // against the raw load below.
    if (load != reporter.times.end()) std::printf("load / raw save = %.2f\n", load->second / raw->second);
  }
  const auto rawLoad = reporter.times.find("BM_RawDecodeDecryptAndParse");
  if (rawLoad != reporter.times.end() && rawLoad->second > 0 && load != reporter.times.end())
    std::printf("load / raw load = %.2f (target: at most 2x)\n", load->second / rawLoad->second);
  const auto many = reporter.times.find("BM_LoadManyEntries");
  if (many != reporter.times.end())
    std::printf("load of %d map entries: %.0f ms (target: under 1000 ms)\n", kManyEntries, many->second);
  benchmark::Shutdown();
  return 0;
}
