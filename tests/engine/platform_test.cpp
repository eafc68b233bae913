#include <gtest/gtest.h>

#include "engine/platform/files.h"
#include "engine/platform/prefs.h"
#include "support/engine_fixture.h"

using namespace eng;
using testing_support::EngineTest;

namespace {

class PlatformTest : public EngineTest {};

TEST_F(PlatformTest, PreferencesSurviveARestartOnlyWhenSaved) {
  Prefs::SetInt("slot", 3);
  Prefs::SetString("flag", "yes");
  Prefs::SetFloat("volume", 0.25f);
  Prefs::Save();
  Prefs::SetInt("unsaved", 1);
  Restart();
  EXPECT_EQ(Prefs::GetInt("slot"), 3);
  EXPECT_EQ(Prefs::GetString("flag"), "yes");
  EXPECT_FLOAT_EQ(Prefs::GetFloat("volume"), 0.25f);
  EXPECT_FALSE(Prefs::Has("unsaved"));
  EXPECT_EQ(Prefs::GetInt("flag", -1), -1);  // wrong kind reads as the fallback
  Prefs::Delete("slot");
  EXPECT_FALSE(Prefs::Has("slot"));
}

TEST_F(PlatformTest, UnreadablePreferencesStartEmpty) {
  files::WriteAtomic(dataFolder / "prefs.json", "{not json");
  Restart();
  EXPECT_FALSE(Prefs::Has("slot"));
  Prefs::SetInt("slot", 1);
  Prefs::Save();
  Restart();
  EXPECT_EQ(Prefs::GetInt("slot"), 1);
}

TEST_F(PlatformTest, AtomicWriteReplacesWholeAndLeavesNoTemporaryFiles) {
  auto path = dataFolder / "sub" / "file.txt";
  files::WriteAtomic(path, "first");
  files::WriteAtomic(path, std::string("sec\0ond", 7));
  EXPECT_EQ(files::ReadAll(path).value(), std::string("sec\0ond", 7));
  EXPECT_EQ(files::List(dataFolder / "sub").size(), 1u);
  EXPECT_FALSE(files::ReadAll(dataFolder / "missing").has_value());
  EXPECT_THROW(files::WriteAtomic("/proc/definitely/not/here", "x"), std::runtime_error);
}

}  // namespace
