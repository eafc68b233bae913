/*
 * Checks that a change to the state is kept whole or not at all, both in memory and in the file.
 * Changes are made through Update, Change and AsOne, and the result is compared through Snapshot
 * and through a second State opened on the same file, which sees only what has been written.
 * Refusals are provoked by text that is not UTF-8, by exceptions and by a callback that returns
 * false. The last test uses a State without a file and nests changes inside one transaction.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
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

// Opens the file afresh beside the State under test, so nothing held in that one's memory can pass
// for written.
json OnDisk(const fs::path& file) { return State(file).Snapshot(); }

TEST(StateWrites, AChangeThatCannotBeKeptLeavesNoTraceAndLaterOnesAreWritten) {
  TempFolder folder;
  fs::path file = folder.path() / "sub" / "state.db";
  fs::create_directories(file.parent_path());
  std::vector<std::string> log;
  State state(file, [&](std::string_view line) { log.emplace_back(line); });
  const json kept = {{"r", {{"s", {{"a", 1}}}}}};
  ASSERT_TRUE(state.Update([](Records& doc) { doc.At("r", "s", "a") = 1; }));

  // Each change first sets a to 2, which is valid, so a refusal that dropped only the bad entry
  // would show as a difference from kept.
  const struct {
    const char* what;
    std::function<void(Records&)> change;
  } unkept[] = {
      {"a text that is not UTF-8",
       [](Records& doc) {
         doc.At("r", "s", "a") = 2;
         doc.At("r", "s", "bad") = "\xFF";
       }},
      {"a name that is not UTF-8",
       [](Records& doc) {
         doc.At("r", "s", "a") = 2;
         doc.At("r", "users", "\xC0\xAF") = 1;
       }},
  };
  for (const auto& c : unkept) {
    EXPECT_FALSE(state.Update(c.change)) << c.what;
    EXPECT_EQ(state.Snapshot(), kept) << c.what;
    EXPECT_EQ(OnDisk(file), kept) << c.what;
  }
  ASSERT_TRUE(state.Update([](Records& doc) { doc.At("r", "s", "b") = 2; }));
  EXPECT_EQ(OnDisk(file), json({{"r", {{"s", {{"a", 1}, {"b", 2}}}}}}));
  EXPECT_EQ(state.Snapshot(), OnDisk(file));
  for (const auto& line : log) EXPECT_EQ(line.find('\xFF'), std::string::npos);
}

// Parallel writers each count their own changes; some changes throw and some
// would not serialize. Each stands or fails alone, and an Update that returns
// true is in the file already.
TEST(StateWrites, ParallelChangesAreKeptOrRefusedEachOnItsOwn) {
  TempFolder folder;
  fs::path file = folder.path() / "state.db";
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
        // Of 30 changes, 6 throw (4, 9 and so on to 29) and 4 carry a bad text (6, 13, 20, 27);
        // none do both, so each writer ends at 20.
        bool throws = i % 5 == 4;
        bool unserializable = i % 7 == 6;
        auto change = [&](Records& doc) {
          json& count = doc.At("counts", "all", name);
          // Raised before the throw or the bad text, so a change that is not rolled back makes the
          // count run ahead of kept.
          count = count.is_number() ? count.get<int>() + 1 : 1;
          if (throws) throw std::runtime_error("refused");
          if (unserializable) doc.At("junk", "all", name) = "\xFE";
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
      // Read while other writers may still be busy, so only the thread's own count is compared; a
      // missing one reads -1 and never matches.
      durable[w] = OnDisk(file)["counts"]["all"].value(name, -1) == kept[w];
    });
  }
  for (auto& writer : writers) writer.join();

  json doc = state.Snapshot();
  EXPECT_EQ(OnDisk(file), doc);
  EXPECT_FALSE(doc.contains("junk"));
  for (int w = 0; w < kWriters; ++w) {
    EXPECT_EQ(doc["counts"]["all"]["w" + std::to_string(w)], kept[w]) << w;
    EXPECT_TRUE(durable[w]) << "writer " << w << " returned before its change was in the file";
  }
}

// A change joins the one open on its thread: a refusal of the outer rolls
// back the inner, and a refused inner leaves the outer's own changes.
TEST(StateWrites, ChangesWithinOneTransactionStandOrFallTogether) {
  State state;
  // AsOne answers true here though the callback returns false and its change is dropped, so its
  // result does not tell whether anything was kept.
  EXPECT_TRUE(state.AsOne([&] {
    state.Update([](Records& doc) { doc.At("t", "s", "inner") = 1; });
    return false;
  }));
  EXPECT_EQ(state.Snapshot(), json::object());
  EXPECT_TRUE(state.AsOne([&] {
    state.Update([](Records& doc) { doc.At("t", "s", "outer") = 1; });
    EXPECT_TRUE(state.Change([](Records& doc) {
      doc.At("t", "s", "refused") = 1;
      return false;
    }));
    bool seen = false;
    state.Read([&](const Records& doc) { seen = doc.Find("t", "s", "outer") != nullptr; });
    EXPECT_TRUE(seen) << "a read within the transaction sees its changes";
    return true;
  }));
  EXPECT_EQ(state.Snapshot(), json({{"t", {{"s", {{"outer", 1}}}}}}));
}

}  // namespace
}  // namespace sheep::server
