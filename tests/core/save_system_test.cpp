/*
 * Exercises saving and loading of player data through real files in a test data folder, from
 * single copies up to a hub scene and a guest sign-in that gets killed. Saves alternate between a
 * primary and a backup folder, and a stored preference names the newer of the two, which decides
 * where a load begins. Tests put a distinct year into each save, damage or remove copies, and tell
 * from the year that comes back which copy served. Three things carry state between steps: the
 * files, the preference and the save count of the current run, so the number of saves since the
 * last Restart() matters in nearly every test. The file format is also checked against a second
 * decryption built directly on OpenSSL.
 */
#include "core/save_system.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "core/main_script.h"
#include "core/player_data.h"
#include "core/save_settings.h"
#include "core/simple_aes.h"
#include "core/user_base_functions_script.h"
#include "engine/base/crypto.h"
#include "engine/core/log.h"
#include "engine/native/natives.h"
#include "engine/platform/files.h"
#include "engine/platform/prefs.h"
#include "engine/runtime/engine.h"
#include "engine/scene/world.h"
#include "protocol/website.h"
#include "support/account_test_support.h"
#include "support/engine_fixture.h"
#include "support/scripted_identity_service.h"
#include "support/scripted_transport.h"

namespace sheep {
namespace {

namespace fs = std::filesystem;
using eng::json::Json;

constexpr const char* kName = "player";

// Restart() is a new run on the same data folder: a new engine, so a new save
// count, default settings and no other passphrases until they are offered again.
class SaveSystemTest : public testing_support::EngineTest {
 protected:
  // The year serves only as a marker: the other members keep their defaults, so a loaded record
  // can be traced to the save that wrote it.
  static PlayerData WithYear(int year) {
    PlayerData d;
    d.lastyearhappynewyearshown = year;
    return d;
  }

  // The player data as saved, with one held document nested this deep.
  static std::string NestedSaveJson(int depth, int year) {
    std::string json = eng::json::Dump(eng::json::Write(WithYear(year)));
    // The search relies on the dump having no spaces and on the map being empty in a default
    // record. Depth 2 turns this text into "imageCacheInfo":{"deep":[[]]}.
    const std::string empty = "\"imageCacheInfo\":{}";
    const size_t at = json.find(empty);
    EXPECT_NE(at, std::string::npos);
    json.replace(at, empty.size(),
                 "\"imageCacheInfo\":{\"deep\":" + std::string(depth, '[') + std::string(depth, ']') + "}");
    return json;
  }

  // The marker value held by one copy, read with the default passphrase; -1 when unreadable.
  static int YearIn(const fs::path& file) {
    // A copy that does not exist ends up as -1 too, so callers can use one value for both a
    // missing and a damaged file.
    auto text = eng::files::ReadAll(file);
    if (!text) return -1;
    try {
      return Json::parse(SimpleAES::Decrypt(*text, SaveSettings{}.defaultSavePassphrase))
          .at("lastyearhappynewyearshown")
          .get<int>();
    } catch (const std::exception&) {
      // Covers a failed decryption, text that is not JSON and a record without the year, since
      // each of them throws.
      return -1;
    }
  }

  static void WriteCopy(const fs::path& file, const std::string& plainJson, const std::string& passphrase) {
    // Writes the file directly instead of through SaveSystem::Save, so the save count and the
    // newest-copy preference stay as earlier saves left them. The newline matches what Save puts
    // at the end.
    eng::files::WriteAtomic(file, SimpleAES::Encrypt(plainJson, passphrase) + "\n");
  }

  // Files in both save folders whose name holds the text.
  static int CopiesNamed(std::string_view part) {
    int n = 0;
    for (const auto& folder : {SaveSystem::GetSaveDirectory(), SaveSystem::GetBackupSaveDirectory()})
      for (const auto& f : eng::files::List(folder)) n += f.filename().string().find(part) != std::string::npos;
    // Each match adds 1, so the same suffix in both folders gives 2; a test that expects 1 also
    // proves that the other folder holds none.
    return n;
  }

  // The device's other passphrases, counting how often they are asked for.
  void OfferOtherPassphrases(std::vector<std::string> passphrases) {
    // The list is captured by value, while the counter is reached through the fixture and so keeps
    // counting when a test calls this again after Restart().
    SaveSystem::SetOtherPassphrases([this, passphrases] {
      ++othersAsked_;
      return passphrases;
    });
  }

  // Restart() does not reset this, so a test spanning several runs sees the total.
  int othersAsked_ = 0;
};

// The fourth and eighth saves go to the backup and the rest to the primary, so the backup is at
// most a few saves behind. Save 5, for example, makes the primary 5 and leaves the backup at 4.
TEST_F(SaveSystemTest, EveryFourthSaveGoesToTheBackup) {
  struct Expect {
    // A value of -1 means the copy does not exist yet. The preference is 0 when the primary is
    // newest and 1 when the backup is.
    int primary, backup, pref;
  };
  // After save n (the year written is n): which copy holds what.
  const Expect expected[] = {{1, -1, 0}, {2, -1, 0}, {3, -1, 0}, {3, 4, 1},
                             {5, 4, 0},  {6, 4, 0},  {7, 4, 0},  {7, 8, 1}};
  for (int n = 1; n <= 8; ++n) {
    ASSERT_TRUE(SaveSystem::Save(WithYear(n), kName));
    const Expect& e = expected[n - 1];
    EXPECT_EQ(YearIn(SaveSystem::PrimaryFile(kName)), e.primary) << "save " << n;
    EXPECT_EQ(YearIn(SaveSystem::BackupFile(kName)), e.backup) << "save " << n;
    EXPECT_EQ(eng::Prefs::GetInt(SaveSystem::kNewestCopyPrefKey, -1), e.pref) << "save " << n;
  }
  // The preference is on disk, not only in memory.
  eng::Prefs::Open(dataFolder);
  // Reopening from the folder drops the values held in memory, so the 1 left by save 8 must come
  // from the file.
  EXPECT_EQ(eng::Prefs::GetInt(SaveSystem::kNewestCopyPrefKey, -1), 1);
}

TEST_F(SaveSystemTest, FileIsOneBase64LineOfTheJson) {
  const PlayerData data = WithYear(7);
  ASSERT_TRUE(SaveSystem::Save(data, kName));
  const std::string text = *eng::files::ReadAll(SaveSystem::PrimaryFile(kName));
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
  // The first newline is also the last character, which rules out line breaks inside the base64
  // text.
  EXPECT_EQ(text.find('\n'), text.size() - 1);
  EXPECT_EQ(text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=\n"),
            std::string::npos);
  // Decrypt gets the text with its newline still on, as it stands in the file, and must return
  // exactly the bytes that were serialized.
  EXPECT_EQ(SimpleAES::Decrypt(text, SaveSettings{}.defaultSavePassphrase),
            eng::json::Dump(eng::json::Write(data)));
}

TEST_F(SaveSystemTest, LoadReadsTheNewestCopyFirst) {
  // Leaves the primary at 3 and the backup at 4 with the preference at 1, so a load that began
  // with the primary would return 3.
  for (int n = 1; n <= 4; ++n) ASSERT_TRUE(SaveSystem::Save(WithYear(n), kName));
  Restart();  // the last save of the run went to the backup
  auto loaded = SaveSystem::Load<PlayerData>(kName);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->lastyearhappynewyearshown, 4);

  ASSERT_TRUE(SaveSystem::Save(WithYear(5), kName));  // first of the new run: primary
  Restart();
  // The count began again at Restart(), so year 5 went to the primary and set the preference back
  // to 0. The backup still holds 4 and must lose.
  EXPECT_EQ(SaveSystem::Load<PlayerData>(kName)->lastyearhappynewyearshown, 5);
}

TEST_F(SaveSystemTest, DamagedNewestCopyFallsBackToTheOtherLeniently) {
  for (int n = 1; n <= 5; ++n) ASSERT_TRUE(SaveSystem::Save(WithYear(n), kName));  // primary 5, backup 4
  // The preference still names the primary, so the load starts with this file, fails and moves on
  // to the backup.
  eng::files::WriteAtomic(SaveSystem::PrimaryFile(kName), "not base64 at all\n");
  // The backup has one member of a wrong type.
  Json doc = eng::json::Write(WithYear(4));
  // Only this member is unusable. The year and the language beside it must survive, which shows
  // that a lenient read replaces single members and not the whole record.
  doc["customScreenScale"] = "wide";
  doc["language"] = "de";
  WriteCopy(SaveSystem::BackupFile(kName), doc.dump(), SaveSettings{}.defaultSavePassphrase);

  eng::LogCapture log;
  auto loaded = SaveSystem::Load<PlayerData>(kName);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->lastyearhappynewyearshown, 4);
  EXPECT_EQ(loaded->language, "de");
  EXPECT_EQ(loaded->customScreenScale, 1.0f);  // its default
  EXPECT_TRUE(log.Contains(std::string(SaveSystem::kLenientReadPrefix) + "customScreenScale"));
  EXPECT_GE(log.Count(eng::LogLevel::Error), 3);
}

TEST_F(SaveSystemTest, NewestCopyWithAWrongMemberIsReadStrictlyAndRejected) {
  for (int n = 1; n <= 5; ++n) ASSERT_TRUE(SaveSystem::Save(WithYear(n), kName));
  Json doc = eng::json::Write(WithYear(5));
  // An array where a number belongs: the document still decrypts and parses, so only the strict
  // read of its members can reject it.
  doc["masterVolumeLevel"] = Json::array();
  WriteCopy(SaveSystem::PrimaryFile(kName), doc.dump(), SaveSettings{}.defaultSavePassphrase);
  // An intact older copy is preferred to a newest copy with one bad member: 4 is returned although
  // the primary holds 5.
  EXPECT_EQ(SaveSystem::Load<PlayerData>(kName)->lastyearhappynewyearshown, 4);  // the backup

  // With no other copy to fall back on, the newest one is read leniently rather than lost.
  fs::remove(SaveSystem::BackupFile(kName));
  auto loaded = SaveSystem::Load<PlayerData>(kName);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->lastyearhappynewyearshown, 5);
  // The bad member falls back to its default while the year 5 beside it is kept.
  EXPECT_EQ(loaded->masterVolumeLevel, 1.0f);
}

TEST_F(SaveSystemTest, BothCopiesUnreadableGiveNoneAndCanBeKeptAside) {
  for (int n = 1; n <= 4; ++n) ASSERT_TRUE(SaveSystem::Save(WithYear(n), kName));
  const std::string primaryText = "garbage\n";
  eng::files::WriteAtomic(SaveSystem::PrimaryFile(kName), primaryText);
  WriteCopy(SaveSystem::BackupFile(kName), "[1,2,3]", SaveSettings{}.defaultSavePassphrase);  // not a record
  EXPECT_FALSE(SaveSystem::Load<PlayerData>(kName));

  // The return value counts the files moved. They lose their normal names, so the existence checks
  // below find neither copy.
  EXPECT_EQ(SaveSystem::KeepUnreadableAside(kName), 2);
  EXPECT_FALSE(SaveSystem::SaveFileExists(kName));
  EXPECT_FALSE(eng::files::Exists(SaveSystem::BackupFile(kName)));
  int aside = 0;
  for (const auto& folder : {SaveSystem::GetSaveDirectory(), SaveSystem::GetBackupSaveDirectory()})
    for (const auto& f : eng::files::List(folder)) {
      if (f.filename().string().find(SaveSystem::kAsideSuffix) == std::string::npos) continue;
      ++aside;
      if (folder == SaveSystem::GetSaveDirectory()) {
        // A kept copy must hold the same bytes as before, or a later run could not open it.
        EXPECT_EQ(*eng::files::ReadAll(f), primaryText);
      }
    }
  EXPECT_EQ(aside, 2);
  // Keeping aside again does not overwrite the copies kept before.
  ASSERT_TRUE(SaveSystem::Save(WithYear(9), kName));
  // This is the fifth save of the run, so it went to the primary and only one file is there to
  // move. The call takes it although it is readable: the caller decides when copies are to be put
  // aside.
  EXPECT_EQ(SaveSystem::KeepUnreadableAside(kName), 1);
  // One file from the first call and one from the second, which also shows that the primary itself
  // is gone.
  EXPECT_EQ(eng::files::List(SaveSystem::GetSaveDirectory()).size(), 2u);
}

TEST_F(SaveSystemTest, NoFilesGiveNone) {
  EXPECT_FALSE(SaveSystem::SaveFileExists(kName));
  EXPECT_FALSE(SaveSystem::Load<PlayerData>(kName));
  EXPECT_EQ(SaveSystem::KeepUnreadableAside(kName), 0);
}

TEST_F(SaveSystemTest, SaveFileExistsLooksOnlyAtThePrimaryFolder) {
  // The content is not a valid save, which does not matter here: only the presence of the file is
  // tested, not whether it opens.
  eng::files::WriteAtomic(SaveSystem::BackupFile(kName), "x\n");
  EXPECT_FALSE(SaveSystem::SaveFileExists(kName));
  eng::files::WriteAtomic(SaveSystem::PrimaryFile(kName), "x\n");
  EXPECT_TRUE(SaveSystem::SaveFileExists(kName));
}

TEST_F(SaveSystemTest, PassphrasesAndTheDefaultFallback) {
  // Saved with one key, loaded with another: both copies fail.
  for (int n = 1; n <= 4; ++n) ASSERT_TRUE(SaveSystem::Save(WithYear(n), kName, "key-A-123"));
  // The load tries the given key and then the default passphrase on both copies. Neither wrote
  // these files, so the result is empty rather than a default record.
  EXPECT_FALSE(SaveSystem::Load<PlayerData>(kName, "key-B-456"));
  EXPECT_FALSE(SaveSystem::Load<PlayerData>(kName));
  EXPECT_EQ(SaveSystem::Load<PlayerData>(kName, "key-A-123")->lastyearhappynewyearshown, 4);

  // Saved with the default passphrase (no key then), loaded with a key now: still opens.
  Restart();
  // The first save of the new run replaces the primary and becomes the newest copy; the backup is
  // still encrypted with the earlier key.
  ASSERT_TRUE(SaveSystem::Save(WithYear(11), kName));
  auto loaded = SaveSystem::Load<PlayerData>(kName, "key-from-store");
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->lastyearhappynewyearshown, 11);

  // The default passphrase comes from the settings.
  SaveSettings custom;
  custom.defaultSavePassphrase = "configured-passphrase";
  // From here on a save without a key uses the configured passphrase, so the file is decrypted by
  // hand to show which one was really used.
  SaveSystem::Configure(custom);
  ASSERT_TRUE(SaveSystem::Save(WithYear(12), kName));
  EXPECT_EQ(Json::parse(SimpleAES::Decrypt(*eng::files::ReadAll(SaveSystem::PrimaryFile(kName)),
                                           "configured-passphrase"))["lastyearhappynewyearshown"],
            12);
}

TEST_F(SaveSystemTest, OtherPassphrasesOfTheDeviceAreAskedOnlyWhenTheKeyAndTheDefaultFail) {
  OfferOtherPassphrases({"key-store-K", "fallback-F"});
  ASSERT_TRUE(SaveSystem::Save(WithYear(1), kName, "fallback-F"));
  EXPECT_EQ(SaveSystem::Load<PlayerData>(kName, "fallback-F")->lastyearhappynewyearshown, 1);
  ASSERT_TRUE(SaveSystem::Save(WithYear(2), kName));
  // The given key fails on this file and the default opens it, so the device's list is still not
  // needed and the count stays 0.
  EXPECT_EQ(SaveSystem::Load<PlayerData>(kName, "fallback-F")->lastyearhappynewyearshown, 2);
  EXPECT_EQ(othersAsked_, 0);

  // Written while the key store worked, read in a run that fell back: asked once for both copies.
  Restart();
  OfferOtherPassphrases({"key-store-K", "fallback-F"});
  for (int n = 1; n <= 5; ++n) ASSERT_TRUE(SaveSystem::Save(WithYear(n), kName, "key-store-K"));
  // The newest copy now opens with nothing, so the load goes through its passphrases for the
  // primary and again for the backup. The backup holds year 4 under the first offered passphrase,
  // and the count of 1 shows that the list was reused.
  eng::files::WriteAtomic(SaveSystem::PrimaryFile(kName), "garbage\n");
  EXPECT_EQ(SaveSystem::Load<PlayerData>(kName, "fallback-F")->lastyearhappynewyearshown, 4);
  EXPECT_EQ(othersAsked_, 1);

  // With no source of further passphrases the same backup cannot be opened any more, so the
  // earlier success came from the list alone.
  SaveSystem::SetOtherPassphrases(nullptr);
  EXPECT_FALSE(SaveSystem::Load<PlayerData>(kName, "fallback-F"));
}

TEST_F(SaveSystemTest, ASaveKeptAsideIsPutBackByALaterRunThatOpensIt) {
  // Run 1 saves with the key store's passphrase; run 2 has only its fallback.
  for (int n = 1; n <= 4; ++n) ASSERT_TRUE(SaveSystem::Save(WithYear(n), kName, "key-store-K"));
  Restart();
  ASSERT_FALSE(SaveSystem::Load<PlayerData>(kName, "fallback-F"));
  ASSERT_EQ(SaveSystem::KeepUnreadableAside(kName), 2);
  // Run 2 now has its own readable save in the primary, which competes in run 3 with the two
  // copies kept aside.
  ASSERT_TRUE(SaveSystem::Save(WithYear(20), kName, "fallback-F"));

  // Run 3 can open run 1's save again: it comes back, newest copy first, and
  // run 2's copy is kept rather than overwritten.
  Restart();
  OfferOtherPassphrases({"key-store-K"});
  auto loaded = SaveSystem::Load<PlayerData>(kName, "fallback-F");
  ASSERT_TRUE(loaded);
  // Year 20 would open with the given key, yet the older save put back takes precedence. Its
  // backup held year 4 and its primary year 3, so 4 is the newest of that pair.
  EXPECT_EQ(loaded->lastyearhappynewyearshown, 4);
  EXPECT_EQ(CopiesNamed(SaveSystem::kAsideSuffix), 0);
  // Both kept copies have their normal names again, and the primary with year 20 was renamed to
  // make room for one of them.
  EXPECT_EQ(CopiesNamed(SaveSystem::kReplacedSuffix), 1);
  // The preference has to follow the restored files: it was 0 after run 2's save, and would
  // otherwise point at year 3 in the primary.
  EXPECT_EQ(eng::Prefs::GetInt(SaveSystem::kNewestCopyPrefKey, -1), 1);
  ASSERT_TRUE(SaveSystem::Save(*loaded, kName, "fallback-F"));

  // Run 4 reads what run 3 saved; the replaced copy is not put back.
  Restart();
  SaveSystem::SetOtherPassphrases(nullptr);
  EXPECT_EQ(SaveSystem::Load<PlayerData>(kName, "fallback-F")->lastyearhappynewyearshown, 4);
  EXPECT_EQ(CopiesNamed(SaveSystem::kReplacedSuffix), 1);
}

TEST_F(SaveSystemTest, KeptAsideCopiesThatStillFailOrAreUnsoundStayAside) {
  PlayerData unsound = WithYear(7);
  // The record reads without an error, but its own flag says it is not sound. Being readable is
  // therefore not enough for a kept copy to come back.
  unsound.check_for_uncorrupted_save = false;
  const std::string unsoundJson = eng::json::Dump(eng::json::Write(unsound));
  const std::string soundJson = eng::json::Dump(eng::json::Write(WithYear(6)));
  const std::string pass = SaveSettings{}.defaultSavePassphrase;
  struct Case {
    const char* name;
    std::function<void()> write;  // the copies that are then kept aside
  } cases[] = {
      {"unreadable", [&] { eng::files::WriteAtomic(SaveSystem::PrimaryFile(kName), "garbage\n"); }},
      {"unsound", [&] { WriteCopy(SaveSystem::PrimaryFile(kName), unsoundJson, pass); }},
      // The hub discarded the save for its newest copy: an older sound one does not undo that.
      {"newest unsound",
       [&] {
         WriteCopy(SaveSystem::BackupFile(kName), soundJson, pass);
         WriteCopy(SaveSystem::PrimaryFile(kName), unsoundJson, pass);
         // Set by hand because the files were written without Save, which would have recorded the
         // newest copy itself.
         eng::Prefs::SetInt(SaveSystem::kNewestCopyPrefKey, 0);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both folders go before Restart(), so that each case begins with no copies and a save count
    // of zero.
    fs::remove_all(dataFolder / "saves");
    fs::remove_all(dataFolder / "saves_backup");
    Restart();
    c.write();
    // Gives 1 for the first two cases and 2 for the last, where both folders hold a file. The same
    // number must still be aside after the save and the load.
    const int kept = SaveSystem::KeepUnreadableAside(kName);
    ASSERT_TRUE(SaveSystem::Save(WithYear(5), kName));
    EXPECT_EQ(SaveSystem::Load<PlayerData>(kName)->lastyearhappynewyearshown, 5);
    EXPECT_EQ(CopiesNamed(SaveSystem::kAsideSuffix), kept);
    EXPECT_EQ(CopiesNamed(SaveSystem::kReplacedSuffix), 0);
  }
}

TEST_F(SaveSystemTest, EitherCopyMissingLeavesTheOtherToLoad) {
  struct Case {
    const char* name;
    int saves;  // 5: primary 5 newest, backup 4; 4: backup 4 newest, primary 3
    bool removePrimary;
    int expected;
  } cases[] = {{"primary gone, backup older", 5, true, 4},
               {"primary gone, backup newest", 4, true, 4},
               {"backup gone, backup newest", 4, false, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dataFolder / "saves");
    fs::remove_all(dataFolder / "saves_backup");
    Restart();
    for (int n = 1; n <= c.saves; ++n) ASSERT_TRUE(SaveSystem::Save(WithYear(n), kName));
    // The preference is left alone, so in the second and third case it names a file that no longer
    // exists.
    fs::remove(c.removePrimary ? SaveSystem::PrimaryFile(kName) : SaveSystem::BackupFile(kName));
    Restart();
    // This check looks at the primary folder alone and so reports false when only the backup is
    // left; AnyCopyExists covers both.
    EXPECT_EQ(SaveSystem::SaveFileExists(kName), !c.removePrimary);
    EXPECT_TRUE(SaveSystem::AnyCopyExists(kName));
    auto loaded = SaveSystem::Load<PlayerData>(kName);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->lastyearhappynewyearshown, c.expected);
    EXPECT_EQ(CopiesNamed(SaveSystem::kFailedSuffix), 0);  // a missing copy has nothing to keep
  }
  // The last case had already removed the backup, so this takes away the only copy left.
  fs::remove(SaveSystem::PrimaryFile(kName));
  EXPECT_FALSE(SaveSystem::AnyCopyExists(kName));
}

TEST_F(SaveSystemTest, ADocumentNestedDeeperThanTheLimitIsUnreadable) {
  const std::string pass = SaveSettings{}.defaultSavePassphrase;
  // Depth 2 (the record and its map) plus the nested arrays.
  WriteCopy(SaveSystem::PrimaryFile(kName), NestedSaveJson(eng::json::kMaxParseDepth - 2, 6), pass);
  auto atLimit = SaveSystem::Load<PlayerData>(kName);
  ASSERT_TRUE(atLimit);
  EXPECT_EQ(atLimit->lastyearhappynewyearshown, 6);

  eng::LogCapture log;
  // Far past the limit and without a backup to fall back on. The load must end with an empty
  // result and a log line instead of recursing through 50,000 levels.
  WriteCopy(SaveSystem::PrimaryFile(kName), NestedSaveJson(50'000, 7), pass);
  EXPECT_FALSE(SaveSystem::Load<PlayerData>(kName));
  EXPECT_TRUE(log.Contains("nested deeper than"));
}

TEST_F(SaveSystemTest, MapEntriesLoadInTimeLinearInTheirNumber) {
  // Seconds to load a save with this many map entries, checked whole.
  const auto loadSeconds = [&](int entries) {
    PlayerData d;
    for (int i = 0; i < entries; ++i) {
      GetImageFromURLResult entry;
      entry.image_url = "https://img.example/" + std::to_string(i);
      entry.etag_cookie = std::to_string(i);
      d.imageCacheInfo[entry.image_url] = entry;
    }
    EXPECT_TRUE(SaveSystem::Save(d, kName));
    // Starts a new run before the timing begins. It also resets the save count, so the second,
    // larger save goes to the primary again and is the one loaded.
    Restart();
    const auto start = std::chrono::steady_clock::now();
    auto loaded = SaveSystem::Load<PlayerData>(kName);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Compared after the clock has been read, so the cost of checking the map is not part of the
    // measured time.
    EXPECT_TRUE(loaded && loaded->imageCacheInfo == d.imageCacheInfo);
    return seconds;
  };
  const double tenThousand = loadSeconds(10'000);
  const double hundredThousand = loadSeconds(100'000);
  // Linear: about ten times as long. A search on every insert made it over a hundred times.
  EXPECT_LT(hundredThousand, 40 * tenThousand) << tenThousand << " s, then " << hundredThousand << " s";
}

// The hub on the data folder, run after run: it loads at its creation and
// saves 0.5 s later.
class HubSaveTest : public SaveSystemTest {
 protected:
  static constexpr const char* kHubFile = MainScript::kSaveFileName;

  // Loading the scene creates the hub, and with it the load of the save. The returned reference
  // belongs to the current engine's world, so it must not be used after the next Restart().
  MainScript& StartHub() {
    eng::World::RegisterScene("SaveHub", [](eng::SceneBuilder& b) { b.Add<MainScript>(b.Object("Hub")); });
    engine->world().LoadSceneNow("SaveHub");
    return *engine->world().FindRoot("Hub")->Get<MainScript>();
  }
  void NewDevice() {
    fs::remove_all(dataFolder / "saves");
    fs::remove_all(dataFolder / "saves_backup");
    eng::Prefs::DeleteAll();
    // Written out before Restart(), because the new run reads the preferences from disk and would
    // otherwise still find the newest copy of the case before.
    eng::Prefs::Save();
    Restart();
  }
  // Returns the text instead of writing it, so that a test can later compare a kept file byte for
  // byte with what it put there.
  static std::string Encrypted(const std::string& json) {
    return SimpleAES::Encrypt(json, SaveSettings{}.defaultSavePassphrase) + "\n";
  }
  static std::string UnsoundJson(int year) {
    PlayerData d = WithYear(year);
    d.check_for_uncorrupted_save = false;
    return eng::json::Dump(eng::json::Write(d));
  }
  // Returns the first match, or an empty path if there is none. It is the only one when
  // CopiesNamed gives 1 for the same text.
  static fs::path OnlyCopyNamed(std::string_view part) {
    for (const auto& folder : {SaveSystem::GetSaveDirectory(), SaveSystem::GetBackupSaveDirectory()})
      for (const auto& f : eng::files::List(folder))
        if (f.filename().string().find(part) != std::string::npos) return f;
    return {};
  }
};

TEST_F(HubSaveTest, ANewestCopyThatDoesNotLoadIsKeptBeforeTheHubSavesOverIt) {
  Json wrongMember = eng::json::Write(WithYear(5));
  // The type error sits in one member, so a lenient read could still use this copy; the hub gets
  // the intact backup all the same.
  wrongMember["masterVolumeLevel"] = Json::array();
  const struct Case {
    const char* name;
    std::string primary;  // the file's text; the backup holds year 4
  } cases[] = {{"not decryptable", "garbage\n"},
               {"not marked uncorrupted", Encrypted(UnsoundJson(5))},
               {"a member of a wrong type", Encrypted(wrongMember.dump())},
               {"nested too deep", Encrypted(NestedSaveJson(50'000, 5))}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NewDevice();
    for (int n = 1; n <= 5; ++n) ASSERT_TRUE(SaveSystem::Save(WithYear(n), kHubFile));  // newest: primary
    // Replaces year 5 in place. The preference still names the primary, so the hub meets the
    // damaged copy first.
    eng::files::WriteAtomic(SaveSystem::PrimaryFile(kHubFile), c.primary);

    // Killed before its first save, and started again: one kept copy, not two.
    Restart();
    // No engine time passes between this start and the Restart() below, so the hub's delayed save
    // never runs and the damaged primary is still in place for the second start.
    EXPECT_EQ(StartHub().GetPlayerData().lastyearhappynewyearshown, 4);
    Restart();
    EXPECT_EQ(StartHub().GetPlayerData().lastyearhappynewyearshown, 4);
    // One second is enough for the save at 0.5 s, which overwrites the primary with year 4. From
    // here the kept copy is the only place that holds the original text.
    engine->RunFor(1);
    EXPECT_EQ(YearIn(SaveSystem::PrimaryFile(kHubFile)), 4);
    EXPECT_EQ(CopiesNamed(SaveSystem::kFailedSuffix), 1);
    EXPECT_EQ(eng::files::ReadAll(OnlyCopyNamed(SaveSystem::kFailedSuffix)), c.primary);
    // Copies kept after a failed load have a different suffix from those put aside. An aside copy
    // may be put back by a later load, which must not happen to these.
    EXPECT_EQ(CopiesNamed(SaveSystem::kAsideSuffix), 0);

    // The next run goes on from what was saved; the kept copy is never put back.
    Restart();
    EXPECT_EQ(StartHub().GetPlayerData().lastyearhappynewyearshown, 4);
    EXPECT_EQ(CopiesNamed(SaveSystem::kFailedSuffix), 1);
  }
}

TEST_F(HubSaveTest, CopiesThatCannotServeAreKeptAsideAndTheHubStartsOver) {
  const struct Case {
    const char* name;
    std::string primary, backup;
  } cases[] = {{"both nested too deep", Encrypted(NestedSaveJson(50'000, 5)), Encrypted(NestedSaveJson(50'000, 4))},
               {"neither marked uncorrupted", Encrypted(UnsoundJson(5)), Encrypted(UnsoundJson(4))}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NewDevice();
    // Written without Save on a new device, so no preference says which copy is newest.
    eng::files::WriteAtomic(SaveSystem::PrimaryFile(kHubFile), c.primary);
    eng::files::WriteAtomic(SaveSystem::BackupFile(kHubFile), c.backup);
    for (int run = 0; run < 2; ++run) {  // not on every start: the first keeps them aside
      Restart();
      const PlayerData& data = StartHub().GetPlayerData();
      EXPECT_TRUE(data.check_for_uncorrupted_save);
      // The default year shows that the hub began with a fresh record and took nothing from either
      // copy.
      EXPECT_EQ(data.lastyearhappynewyearshown, 0);
      engine->RunFor(1);
      // The first run moves both files; the second loads what the first one saved. A count above 2
      // would mean that a start had put a good save aside.
      EXPECT_EQ(CopiesNamed(SaveSystem::kAsideSuffix), 2);
    }
    for (const auto& f : eng::files::List(SaveSystem::GetSaveDirectory())) {
      if (f.filename().string().find(SaveSystem::kAsideSuffix) != std::string::npos) {
        // The comparison covers the primary's folder only, so the expected text is always that of
        // the primary.
        EXPECT_EQ(eng::files::ReadAll(f), c.primary);
      }
    }
  }
}

// A guest sign-in, the app being killed right after one of its steps.
class GuestSignInSaveTest : public SaveSystemTest {
 protected:
  void StartSignInScene() {
    eng::Natives::Clear();
    // Registered before the scene is loaded, so the sign-in objects find the scripted service as
    // soon as they are created.
    eng::Natives::Set<eng::IdentityService>(
        std::make_shared<eng::ScriptedIdentityService>(eng::ScriptedIdentityService::Delivery::Inline));
    eng::World::RegisterScene("GuestSave", [](eng::SceneBuilder& b) {
      testing_support::BuildSignInScene(b, {"https://a.test"}, {"https://app1.test"});
    });
    // The lambda reads the fixture's clock at each call, so the transport follows the engine's
    // time and not the moment it was built.
    net = std::make_shared<eng::ScriptedTransport>([this] { return clock->RealNow(); });
    // Set before the scene loads, so that requests made during creation already go to the script.
    engine->SetTransport(net);
    engine->world().LoadSceneNow("GuestSave");
    engine->Step();
    account().websiteurl = "https://a.test";
  }
  void TearDown() override { eng::Natives::Clear(); }
  // Looked up again on each call, because Restart() replaces the engine and a stored reference
  // would point into the old world.
  UserBaseFunctionsScript& account() { return *engine->world().FindRoot("Account")->Get<UserBaseFunctionsScript>(); }
  PlayerData& data() { return engine->world().FindRoot("Hub")->Get<MainScript>()->GetPlayerData(); }

  std::shared_ptr<eng::ScriptedTransport> net;
};

TEST_F(GuestSignInSaveTest, WhatOnlyTheClientKnowsIsOnDiskAtOnce) {
  const struct Case {
    const char* name;
    bool renewalAnswers;
    // Tells from the live player data when the step has been reached; the app is killed right
    // after that.
    bool (*reached)(const PlayerData&);
  } cases[] = {
      {"account made, access token pending", false, [](const PlayerData& d) { return d.guestRefreshToken.has_value(); }},
      {"signed in", true, [](const PlayerData& d) { return d.was_signed_in; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dataFolder / "saves");
    fs::remove_all(dataFolder / "saves_backup");
    Restart();
    StartSignInScene();
    net->On("POST", std::string("*") + UserBaseFunctionsScript::kGuestSignInPath)
        .Reply(200, R"({"result":"success","guest_refresh_token":"guest-refresh-9"})");
    if (c.renewalAnswers)
      net->On("POST", std::string("*") + road::kGuestRenewalPath)
          .Reply(200, R"({"result":"success","guest_access_token":"guest-access-9"})");
    else
      net->On("POST", std::string("*") + road::kGuestRenewalPath).Hang();
    net->On("*", "*").Reply(404, "");
    engine->RunFor(1);  // past the save that follows the load: the disk holds a signed-out player
    account().StartGuestSignIn();
    // Returns as soon as the step is reached, and no further engine time runs before Restart(). A
    // save that was merely scheduled for later would therefore be lost, and the check below would
    // find the signed-out player.
    ASSERT_TRUE(engine->RunUntil([&] { return c.reached(data()); }, 30));

    Restart();  // killed: nothing more runs
    auto saved = SaveSystem::Load<PlayerData>(MainScript::kSaveFileName);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->guestRefreshToken, "guest-refresh-9");
    EXPECT_TRUE(saved->was_signed_in_as_guest);
    // With a hanging renewal the saved record must not claim a completed sign-in, although it
    // already holds the refresh token.
    EXPECT_EQ(saved->was_signed_in, c.renewalAnswers);
  }
}

TEST_F(SaveSystemTest, NonAsciiTextRoundTrips) {
  const std::string text = "Schäfchen zählen 🐑 羊 — «ça va»";
  EXPECT_EQ(SimpleAES::Decrypt(SimpleAES::Encrypt(text, "pässwörd 🔑"), "pässwörd 🔑"), text);
  // Empty text still encrypts to one block made up of padding, so it must come back as empty and
  // not as an error.
  EXPECT_EQ(SimpleAES::Decrypt(SimpleAES::Encrypt("", "p"), "p"), "");

  PlayerData d;
  d.language = "Türkçe";
  // Covers text in a map key as well as in a value; the passphrase below is not ASCII either.
  d.userCurrency["ключ"] = eng::Decimal("1.25");
  ASSERT_TRUE(SaveSystem::Save(d, kName, "clé-✓"));
  auto loaded = SaveSystem::Load<PlayerData>(kName, "clé-✓");
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->language, "Türkçe");
  EXPECT_EQ(loaded->userCurrency.at("ключ"), eng::Decimal("1.25"));
}

TEST_F(SaveSystemTest, DecryptRejectsBadInput) {
  const std::string good = SimpleAES::Encrypt("{\"a\":1}", "p");
  // One input is no base64 at all and two decode to a length AES cannot use. The seven bytes of
  // JSON become one 16-byte block, or 24 base64 characters; without the last four, 15 bytes are
  // left, and the four-character text gives 3.
  for (const std::string& bad : {std::string("###"), good.substr(0, good.size() - 4), std::string("QUJD")}) {
    EXPECT_THROW(SimpleAES::Decrypt(bad, "p"), eng::crypto::CryptoError) << bad;
  }
  // White space around the text is accepted, so a file ending in the newline of Save, or text that
  // was pasted with a line break, still opens.
  EXPECT_NO_THROW(SimpleAES::Decrypt("  " + good + "\r\n", "p"));
}

TEST_F(SaveSystemTest, AnInterruptedWriteLeavesALoadableSave) {
  for (int n = 1; n <= 5; ++n) ASSERT_TRUE(SaveSystem::Save(WithYear(n), kName));  // primary 5, backup 4
  // A crash mid-write leaves a cut temporary file beside the target: ignored.
  const std::string full = *eng::files::ReadAll(SaveSystem::PrimaryFile(kName));
  {
    std::ofstream tmp(SaveSystem::PrimaryFile(kName).string() + ".tmp999-1", std::ios::binary);
    // The name differs from the primary's, so neither the load nor the choice of the newest copy
    // takes any notice of it.
    tmp << full.substr(0, full.size() / 2);
  }
  EXPECT_EQ(SaveSystem::Load<PlayerData>(kName)->lastyearhappynewyearshown, 5);

  // A primary cut in the middle (a write without the temporary file): the backup serves.
  {
    // Opened with truncation at the real name, so this time the newest copy itself is half a file
    // and the load has to go on to year 4.
    std::ofstream cut(SaveSystem::PrimaryFile(kName), std::ios::binary | std::ios::trunc);
    cut << full.substr(0, full.size() / 2);
  }
  EXPECT_EQ(SaveSystem::Load<PlayerData>(kName)->lastyearhappynewyearshown, 4);
}

// A record whose serialization fails.
struct Unwritable {
  int n = 0;
};
// Found through the argument's namespace when the record's member is converted. The exception
// therefore arises inside the serialization of a larger record, before there is any text to write.
[[maybe_unused]] void to_json(Json&, const Unwritable&) { throw std::runtime_error("cannot serialize"); }
[[maybe_unused]] void from_json(const Json&, Unwritable&) {}
struct HoldsUnwritable {
  Unwritable u;
};
ENG_JSON_FIELDS(HoldsUnwritable, u)

TEST_F(SaveSystemTest, AFailedSaveReportsAndChangesNothing) {
  for (int n = 1; n <= 4; ++n) ASSERT_TRUE(SaveSystem::Save(WithYear(n), kName));  // pref 1
  const std::string primaryBefore = *eng::files::ReadAll(SaveSystem::PrimaryFile(kName));

  eng::LogCapture log;
  EXPECT_FALSE(SaveSystem::Save(HoldsUnwritable{}, kName));  // save 5 -> primary
  // A save that fails while serializing must not have opened or emptied its target, since the
  // primary still holds the good year 3.
  EXPECT_EQ(*eng::files::ReadAll(SaveSystem::PrimaryFile(kName)), primaryBefore);
  EXPECT_EQ(eng::Prefs::GetInt(SaveSystem::kNewestCopyPrefKey, -1), 1);

  // The target cannot be replaced (a folder stands in its place).
  fs::remove(SaveSystem::PrimaryFile(kName));
  // The child makes the folder non-empty, so a file cannot be renamed over it. Here the
  // serialization succeeds and the write is what fails.
  fs::create_directories(SaveSystem::PrimaryFile(kName) / "blocker");
  EXPECT_FALSE(SaveSystem::Save(WithYear(6), kName));
  // The preference may change only after a successful write. With 0 here, the next run would look
  // first for a copy that was never written.
  EXPECT_EQ(eng::Prefs::GetInt(SaveSystem::kNewestCopyPrefKey, -1), 1);
  EXPECT_EQ(log.Count(eng::LogLevel::Error), 2);
  Restart();
  // The backup from save 4 is untouched by both failures and is still named as the newest copy.
  EXPECT_EQ(SaveSystem::Load<PlayerData>(kName)->lastyearhappynewyearshown, 4);
}

TEST_F(SaveSystemTest, NothingSecretReachesTheLog) {
  const std::string key = "store-key-SECRET-1";
  PlayerData d;
  d.guestRefreshToken = "refresh-SECRET-2";
  eng::LogCapture log;
  for (int n = 1; n <= 4; ++n) ASSERT_TRUE(SaveSystem::Save(d, kName, key));
  // A document that does not parse: the parser's message would quote it.
  WriteCopy(SaveSystem::BackupFile(kName), R"({"guestRefreshToken":"refresh-SECRET-3", oops)", key);
  // A member of a wrong type holding a secret.
  Json doc = eng::json::Write(d);
  doc["webview_secret_key"] = Json{{"v", "webview-SECRET-4"}};
  WriteCopy(SaveSystem::PrimaryFile(kName), doc.dump(), key);
  // The backup is newest and does not parse, so the primary is read leniently with its one bad
  // member dropped. Both paths log something about documents that hold secrets.
  EXPECT_TRUE(SaveSystem::Load<PlayerData>(kName, key));
  EXPECT_FALSE(SaveSystem::Load<PlayerData>(kName, "wrong-SECRET-5").has_value());
  // Without any log lines the searches below would pass without proving anything.
  EXPECT_GT(log.Lines().size(), 0u);
  // Each secret in this test contains the same marker word, so one search covers the keys, the
  // tokens and the member of a wrong type.
  EXPECT_EQ(log.All().find("SECRET"), std::string::npos) << log.All();
  EXPECT_EQ(log.All().find(SaveSettings{}.defaultSavePassphrase), std::string::npos);
}

// ---------------------------------------------------------------------------
// The file format, checked against a derivation written here step by step with
// OpenSSL alone.

std::string Sha1(const std::string& data) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EXPECT_EQ(EVP_Digest(data.data(), data.size(), out, &len, EVP_sha1(), nullptr), 1);
  // Returns the 20 raw bytes rather than hex text, because the derivation feeds them straight into
  // the next hash.
  return std::string(reinterpret_cast<char*>(out), len);
}

std::string ReferenceKey(const std::string& passphrase) {
  std::string b = Sha1(passphrase);            // SHA-1 once
  for (int i = 0; i < 98; ++i) b = Sha1(b);    // 98 more: 99 in all
  std::string key = Sha1(b);                   // bytes 0..19
  // SHA-1 gives 20 bytes and AES-256 needs 32, so a second hash of the same 99th result, with the
  // character 1 in front, supplies the other 12.
  key += Sha1("1" + b).substr(0, 12);          // bytes 20..31
  return key;
}

std::string ReferenceDecrypt(const std::string& fileText, const std::string& passphrase) {
  std::string b64 = fileText;
  while (!b64.empty() && (b64.back() == '\n' || b64.back() == '\r')) b64.pop_back();
  // Four base64 characters stand for three bytes, so 24 characters need room for 18.
  std::string cipher(b64.size() / 4 * 3, '\0');
  int len = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(cipher.data()),
                            reinterpret_cast<const unsigned char*>(b64.data()), static_cast<int>(b64.size()));
  EXPECT_GE(len, 0);
  size_t pad = 0;
  while (pad < 2 && b64.size() > pad && b64[b64.size() - 1 - pad] == '=') ++pad;
  // EVP_DecodeBlock counts the padding characters as zero bytes. For 24 characters ending in two
  // equal signs it reports 18, and taking off 2 gives the true 16; the extra bytes would break the
  // block length.
  cipher.resize(static_cast<size_t>(len) - pad);

  const std::string key = ReferenceKey(passphrase);
  // The same 16 bytes serve every save file and are not stored in it, so they must match what
  // SimpleAES uses.
  const std::string iv = "SheepFlockSaveIV";
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  // The spare 16 bytes leave room for one block more than the input, which OpenSSL may ask for
  // while decrypting.
  std::string plain(cipher.size() + 16, '\0');
  int outLen = 0, finalLen = 0;
  EVP_DecryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                     reinterpret_cast<const unsigned char*>(iv.data()));
  EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(plain.data()), &outLen,
                    reinterpret_cast<const unsigned char*>(cipher.data()), static_cast<int>(cipher.size()));
  // Writes behind the bytes already produced and checks the padding. A wrong key shows up here, as
  // a result other than 1.
  const int ok = EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(plain.data()) + outLen, &finalLen);
  EVP_CIPHER_CTX_free(ctx);
  EXPECT_EQ(ok, 1) << "padding";
  // Cuts off the padding and the spare room, so that the text can be compared exactly with the
  // JSON.
  plain.resize(static_cast<size_t>(outLen + finalLen));
  return plain;
}

TEST_F(SaveSystemTest, SaveFileDecryptsWithAnIndependentDerivation) {
  PlayerData d;
  d.language = "Español";
  for (const std::string& key : {std::string(), std::string("Xy7+/abcdefghijklmnopQRS")}) {
    // Resets the save count, so each pass writes the primary, which is the file read back below.
    Restart();
    ASSERT_TRUE(SaveSystem::Save(d, kName, key));
    const std::string passphrase = key.empty() ? SaveSettings{}.defaultSavePassphrase : key;
    const std::string plain = ReferenceDecrypt(*eng::files::ReadAll(SaveSystem::PrimaryFile(kName)), passphrase);
    EXPECT_EQ(plain, eng::json::Dump(eng::json::Write(d))) << "key '" << key << "'";
    // Comparing the keys as well separates an error in the derivation from one in the encryption
    // or the encoding.
    EXPECT_EQ(SimpleAES::DeriveKey(passphrase), ReferenceKey(passphrase));
  }
}

// ---------------------------------------------------------------------------

TEST_F(SaveSystemTest, SettingsFileIsOptionalAndChecked) {
  const fs::path file = SaveSettings::DefaultPath();
  EXPECT_EQ(file, dataFolder / "client_settings.json");
  const SaveSettings defaults;
  EXPECT_EQ(SaveSettings::Load().defaultSavePassphrase, defaults.defaultSavePassphrase);  // no file

  eng::files::WriteAtomic(file, R"({"defaultSavePassphrase":"from-file","keyStoreFillerPassphrase":7,
                                    "keyStoreFallbackSuffix":""})");
  eng::LogCapture log;
  SaveSettings s = SaveSettings::Load(file);
  EXPECT_EQ(s.defaultSavePassphrase, "from-file");
  EXPECT_EQ(s.keyStoreFillerPassphrase, "7");  // a number reads as its text
  EXPECT_EQ(s.keyStoreFallbackSuffix, defaults.keyStoreFallbackSuffix);  // empty: default kept
  EXPECT_EQ(log.Count(eng::LogLevel::Warning), 1);

  // The string is never closed, so the file does not parse and the settings return to their
  // defaults instead of keeping values from the earlier load.
  eng::files::WriteAtomic(file, R"({"defaultSavePassphrase":"half-SECRET)");
  s = SaveSettings::Load(file);
  EXPECT_EQ(s.defaultSavePassphrase, defaults.defaultSavePassphrase);
  // The log may say that the file is bad but must not quote it, since its content is a passphrase.
  EXPECT_EQ(log.All().find("SECRET"), std::string::npos);
  EXPECT_EQ(log.All().find("from-file"), std::string::npos);
}

TEST_F(SaveSystemTest, SaveTextToolExportsAndImportsRawText) {
  ASSERT_TRUE(SaveSystem::Save(WithYear(3), kName));
  SaveTextTool tool;
  tool.fileName = kName;
  ASSERT_TRUE(tool.ExportSaveText());
  // The export is the encrypted text exactly as it stands in the file, with its newline, and not
  // the JSON inside.
  EXPECT_EQ(tool.exportValue, *eng::files::ReadAll(SaveSystem::PrimaryFile(kName)));

  // Has no newline at the end, unlike a file written by Save, and must load all the same once it
  // is imported.
  tool.importValue = SimpleAES::Encrypt(eng::json::Dump(eng::json::Write(WithYear(21))),
                                        SaveSettings{}.defaultSavePassphrase);
  ASSERT_TRUE(tool.ImportSaveText(false));
  EXPECT_EQ(SaveSystem::Load<PlayerData>(kName)->lastyearhappynewyearshown, 21);
  tool.ClearSaveTextFields();
  EXPECT_EQ(tool.importValue, SaveTextTool::kToolText);
}

}  // namespace
}  // namespace sheep
