/*
 * Feeds damaged preference files to a restart and checks that the bytes survive under another name
 * while the store starts empty and can save again.
 */
#include "engine/platform/prefs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/platform/files.h"
#include "support/engine_fixture.h"

using eng::Prefs;
namespace files = eng::files;

namespace {

class PrefsTest : public testing_support::EngineTest {
 protected:
  std::filesystem::path File() const { return dataFolder / "prefs.json"; }
  std::vector<std::filesystem::path> KeptAside() const {
    std::vector<std::filesystem::path> out;
    // Matches by prefix only, so copies whose names go on differently after the suffix are found
    // too.
    for (const auto& f : files::List(dataFolder))
      if (f.filename().string().starts_with("prefs.json" + std::string(Prefs::kAsideSuffix))) out.push_back(f);
    return out;
  }
};

TEST_F(PrefsTest, AnUnreadableFileIsKeptAsideBeforeAnythingIsWrittenOverIt) {
  // The third case is well-formed JSON, but nested 50,000 deep; it counts as unreadable as well.
  const std::string cases[] = {
      R"({"securestore_wrapped_save_key":"a:b"}})",  // trailing text
      R"(["not", "an", "object"])",
      "{\"k\":" + std::string(50'000, '[') + std::string(50'000, ']') + "}",
      std::string("\xff\xfe{", 3),
  };
  size_t kept = 0;
  for (const std::string& damaged : cases) {
    SCOPED_TRACE(damaged.substr(0, 30));
    files::WriteAtomic(File(), damaged);
    Restart();
    EXPECT_FALSE(Prefs::Has("k"));
    Prefs::SetInt("slot", 2);
    Prefs::Save();

    // One more kept copy with the damaged bytes; those of earlier cases stay.
    const auto aside = KeptAside();
    ASSERT_EQ(aside.size(), ++kept);
    bool found = false;
    for (const auto& f : aside) found = found || files::ReadAll(f) == damaged;
    EXPECT_TRUE(found);
    Restart();
    EXPECT_EQ(Prefs::GetInt("slot"), 2);
    // The second restart reads a good file, so it must not add another copy.
    EXPECT_EQ(KeptAside().size(), kept);
  }
}

}  // namespace
