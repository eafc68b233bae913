#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "server/state.h"
#include "support/local_server_fixture.h"

namespace sheep::server {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

json ReadJson(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return json::parse(text.str(), nullptr, false);
}

TEST(StateWrites, AChangeThatCannotBeKeptLeavesNoTraceAndLaterOnesAreWritten) {
  TempFolder folder;
  fs::path file = folder.path() / "sub" / "state.json";
  fs::create_directories(file.parent_path());
  std::vector<std::string> log;
  State state(file, [&](std::string_view line) { log.emplace_back(line); });
  ASSERT_TRUE(state.Update([](json& doc) { doc["a"] = 1; }));

  const struct {
    const char* what;
    std::function<void(json&)> change;
  } unkept[] = {
      {"a text that is not UTF-8",
       [](json& doc) {
         doc["a"] = 2;
         doc["bad"] = "\xFF";
       }},
      {"a name that is not UTF-8",
       [](json& doc) {
         doc["a"] = 2;
         doc["users"]["\xC0\xAF"] = 1;
       }},
  };
  for (const auto& c : unkept) {
    EXPECT_FALSE(state.Update(c.change)) << c.what;
    EXPECT_EQ(state.Snapshot(), json({{"a", 1}})) << c.what;
    EXPECT_EQ(ReadJson(file), json({{"a", 1}})) << c.what;
  }
  // The folder is gone: nothing can be written, so nothing is kept.
  fs::remove_all(file.parent_path());
  EXPECT_FALSE(state.Update([](json& doc) { doc["lost"] = true; }));
  EXPECT_EQ(state.Snapshot(), json({{"a", 1}}));

  fs::create_directories(file.parent_path());
  ASSERT_TRUE(state.Update([](json& doc) { doc["b"] = 2; }));
  EXPECT_EQ(ReadJson(file), json({{"a", 1}, {"b", 2}}));
  EXPECT_EQ(state.Snapshot(), ReadJson(file));
  for (const auto& line : log) EXPECT_EQ(line.find('\xFF'), std::string::npos);
}

// Parallel writers each count their own changes; some changes throw and some
// would not serialize. Whatever groups they fall into, each stands or fails
// alone, and an Update that returns true is in the file already.
TEST(StateWrites, ParallelChangesAreKeptOrRefusedEachOnItsOwn) {
  TempFolder folder;
  fs::path file = folder.path() / "state.json";
  State state(file);
  constexpr int kWriters = 12;
  constexpr int kChanges = 30;
  std::vector<int> kept(kWriters, 0);
  std::vector<char> durable(kWriters, 0);  // not vector<bool>: each thread sets its own
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w) {
    writers.emplace_back([&, w] {
      std::string name = "w" + std::to_string(w);
      for (int i = 0; i < kChanges; ++i) {
        bool throws = i % 5 == 4;
        bool unserializable = i % 7 == 6;
        auto change = [&](json& doc) {
          json& counts = doc["counts"];
          if (!counts.is_object()) counts = json::object();
          counts[name] = counts.value(name, 0) + 1;
          if (throws) throw std::runtime_error("refused");
          if (unserializable) doc["junk"] = "\xFE";
        };
        bool ok = false;
        try {
          ok = state.Update(change);
        } catch (const std::runtime_error&) {
          ok = false;
        }
        EXPECT_EQ(ok, !throws && !unserializable) << name << " " << i;
        if (ok) ++kept[w];
      }
      durable[w] = ReadJson(file)["counts"].value(name, -1) == kept[w];
    });
  }
  for (auto& writer : writers) writer.join();

  json doc = state.Snapshot();
  EXPECT_EQ(ReadJson(file), doc);
  EXPECT_FALSE(doc.contains("junk"));
  for (int w = 0; w < kWriters; ++w) {
    EXPECT_EQ(doc["counts"]["w" + std::to_string(w)], kept[w]) << w;
    EXPECT_TRUE(durable[w]) << "writer " << w << " returned before its change was in the file";
  }
}

}  // namespace
}  // namespace sheep::server
