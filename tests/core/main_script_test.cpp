/*
 * Drives MainScript through a test engine whose time the tests advance, and checks what a player
 * would notice: which panel is up, when a save is written, what a reset keeps and which links
 * open. The fixture registers a small scene but does not load it, so a test can first write a save
 * file or install a scripted native and then call Load. Saves live on disk and outlast Restart,
 * which is how the tests play a second start. After a Restart they call SetUp by hand, then Load,
 * to register the scene again before entering it.
 */
#include <gtest/gtest.h>

#include "barn_audio/audio_player_manager.h"
#include "core/add_manager.h"
#include "core/main_script.h"
#include "core/save_system.h"
#include "engine/core/log.h"
#include "engine/native/browser.h"
#include "engine/native/device_info.h"
#include "engine/native/natives.h"
#include "engine/platform/files.h"
#include "engine/scene/world.h"
#include "support/engine_fixture.h"

using namespace sheep;
using testing_support::EngineTest;

namespace {

// Holds the scene and the lookups shared by the tests. The helpers search the running world on
// each call and cache nothing, so they stay valid after a scene reload.
class HubTest : public EngineTest {
 protected:
  void SetUp() override {
    eng::Natives::Clear();
    eng::World::RegisterScene("HubTest", [](eng::SceneBuilder& b) {
      eng::Node& hubNode = b.Object("Hub");
      auto& hub = b.Add<MainScript>(hubNode);
      AddManager(b.Object("Music"), hub, &MainScript::audioPlayerManagerScript);
      hub.websiteserverurl_array_predifined_live = {"https://www.tolvern.com", "https://web2.tolvern.com"};
      eng::Node& canvas = b.Ui("Canvas");
      // SignIn starts inactive while the other panels start with the default state, so a test that
      // finds SignIn on and Main off has seen the hub switch them.
      hub.SignInPanelTransform = &b.Ui("SignIn", &canvas, false);
      hub.MainPanelTransform = &b.Ui("Main", &canvas);
      hub.TopPanelTransform = &b.Ui("Top", &canvas);
      hub.MarketPanelTransform = &b.Ui("Market", &canvas);
    });
  }
  void TearDown() override { eng::Natives::Clear(); }
  MainScript& Load() {
    engine->world().LoadSceneNow("HubTest");
    return hub();
  }
  // Looks the hub up afresh. After a reset has reloaded the scene, use this and not the reference
  // Load returned, which belongs to the earlier scene.
  MainScript& hub() { return *engine->world().FindRoot("Hub")->Get<MainScript>(); }
  bool PanelActive(const char* name) { return engine->world().FindPath(std::string("Canvas/") + name)->activeSelf(); }
  bool SaveOnDisk() { return SaveSystem::SaveFileExists(MainScript::kSaveFileName); }
};

// The two runs bracket the half second: after one step and 0.45 s nothing is on disk, and 0.1 s
// later there is exactly one save.
TEST_F(HubTest, FirstStartUsesDefaultsShowsSignInAndSavesHalfASecondAfterCreation) {
  MainScript& h = Load();
  EXPECT_FALSE(h.GetPlayerData().was_signed_in);
  engine->Step();
  EXPECT_TRUE(PanelActive("SignIn"));
  EXPECT_FALSE(PanelActive("Main"));
  EXPECT_FALSE(PanelActive("Market"));
  engine->RunFor(0.45);
  EXPECT_FALSE(SaveOnDisk());
  engine->RunFor(0.1);
  EXPECT_TRUE(SaveOnDisk());
  EXPECT_EQ(SaveSystem::SaveCount(), 1);
}

TEST_F(HubTest, ASecondStartLoadsTheSave) {
  MainScript& h = Load();
  h.GetPlayerData().was_signed_in = true;
  h.GetPlayerData().lastyearhappynewyearshown = 2026;
  engine->Step();
  // Writes at once instead of waiting for the delayed save, so the file exists before Restart.
  h.SavePlayerDataNow();
  Restart();
  SetUp();
  MainScript& again = Load();
  engine->Step();
  EXPECT_EQ(again.GetPlayerData().lastyearhappynewyearshown, 2026);
  EXPECT_TRUE(PanelActive("Main"));
  EXPECT_FALSE(PanelActive("SignIn"));
}

TEST_F(HubTest, RequestsWithinHalfASecondJoinIntoOneSave) {
  MainScript& h = Load();
  engine->RunFor(1);  // the start-up save
  int before = SaveSystem::SaveCount();
  h.RequestSave();
  engine->RunFor(0.2);
  h.RequestSave();
  engine->RunFor(0.25);
  EXPECT_EQ(SaveSystem::SaveCount(), before);
  engine->RunFor(0.1);
  EXPECT_EQ(SaveSystem::SaveCount(), before + 1);
  engine->RunFor(0.5);
  EXPECT_EQ(SaveSystem::SaveCount(), before + 1);
}

TEST_F(HubTest, SavesEveryFiveSecondsAndAtOnceOnFocusLoss) {
  Load();
  // Gets past the start-up save, so the next five seconds hold one periodic save and nothing else.
  engine->RunFor(0.6);
  int afterStart = SaveSystem::SaveCount();
  engine->RunFor(5);
  EXPECT_EQ(SaveSystem::SaveCount(), afterStart + 1);
  // No time is run between the focus change and the check, so the save has to happen inside the
  // call. Regaining focus adds none.
  engine->SetFocus(false);
  EXPECT_EQ(SaveSystem::SaveCount(), afterStart + 2);
  engine->SetFocus(true);
  EXPECT_EQ(SaveSystem::SaveCount(), afterStart + 2);
}

TEST_F(HubTest, AFailingSaveIsLoggedAndThePeriodicSaveKeepsRunning) {
  eng::LogCapture log;
  Load();
  engine->RunFor(0.6);
  // A file where the save folder should be makes every write fail.
  auto folder = SaveSystem::GetSaveDirectory();
  // A path ending in a separator has an empty filename. Its parent is the same folder without the
  // separator, a name that a plain file can take.
  if (folder.filename().empty()) folder = folder.parent_path();
  std::filesystem::remove_all(folder);
  eng::files::WriteAtomic(folder, "in the way");
  int before = SaveSystem::SaveCount();
  engine->RunFor(5.1);
  EXPECT_TRUE(log.Contains("save failed"));
  // Frees the folder's name again, so the next periodic save can succeed. That save only comes if
  // the earlier failure did not end the routine.
  std::filesystem::remove(folder);
  engine->RunFor(5);
  EXPECT_GT(SaveSystem::SaveCount(), before);
  EXPECT_TRUE(SaveOnDisk());
}

TEST_F(HubTest, WithThePrimaryCopyGoneTheBackupIsLoadedAndNotSavedOver) {
  MainScript& h = Load();
  h.GetPlayerData().was_signed_in = true;
  h.GetPlayerData().lastyearhappynewyearshown = 2026;
  // No time runs in this first session, so these four direct saves are its only ones and the count
  // that picks the backup is exact.
  for (int n = 0; n < 4; ++n) h.SavePlayerDataNow();  // the fourth goes to the backup
  std::filesystem::remove(SaveSystem::PrimaryFile(MainScript::kSaveFileName));
  Restart();
  SetUp();
  MainScript& again = Load();
  engine->Step();
  EXPECT_EQ(again.GetPlayerData().lastyearhappynewyearshown, 2026);
  EXPECT_TRUE(PanelActive("Main"));
  engine->RunFor(16);  // the save after the load and three periodic ones: the fourth of the run
  // The saves fall at about 0.5, 5, 10 and 15 s. The exact count matters because the fourth is the
  // one that goes to the backup; with fewer, the next start would not test that copy's rewrite.
  ASSERT_EQ(SaveSystem::SaveCount(), 4);
  Restart();
  SetUp();
  EXPECT_EQ(Load().GetPlayerData().lastyearhappynewyearshown, 2026);
}

// The file is readable, but its own flag says it is not sound. The year 1999 is a marker: finding
// 0 after loading proves the defaults were used, and the folder search proves the rejected file
// was renamed, not deleted.
TEST_F(HubTest, ASaveNotMarkedUncorruptedIsReplacedByDefaultsAndKeptAside) {
  PlayerData bad(false);
  bad.check_for_uncorrupted_save = false;
  bad.lastyearhappynewyearshown = 1999;
  ASSERT_TRUE(SaveSystem::Save(bad, MainScript::kSaveFileName));
  MainScript& h = Load();
  EXPECT_EQ(h.GetPlayerData().lastyearhappynewyearshown, 0);
  EXPECT_TRUE(h.GetPlayerData().check_for_uncorrupted_save);
  bool keptAside = false;
  for (auto& p : eng::files::List(SaveSystem::GetSaveDirectory()))
    keptAside = keptAside || p.filename().string().find(SaveSystem::kAsideSuffix) != std::string::npos;
  EXPECT_TRUE(keptAside);
}

// The stored was_signed_in flag is not set here, so the reason text alone decides. Another reason
// leaves the sign-in panel up.
TEST_F(HubTest, TheSignedInMarkerShowsTheMainPanelsWithoutThePriorFlag) {
  MainScript& h = Load();
  engine->Step();
  h.ShowMainPanelsOrSignIn("some other reason");
  EXPECT_TRUE(PanelActive("SignIn"));
  h.ShowMainPanelsOrSignIn(MainScript::kSignedInReason);
  EXPECT_TRUE(PanelActive("Main"));
  EXPECT_TRUE(PanelActive("Top"));
  EXPECT_FALSE(PanelActive("SignIn"));
}

// Checks at 2.9 s and 3.1 s bracket the reload. The sign-in flags and the guest token must survive
// it, while the year and the consent state return to 0.
TEST_F(HubTest, ResetKeepingSignInKeepsTokensResetsTheRestAndReloadsAboutThreeSecondsLater) {
  MainScript& h = Load();
  engine->Step();
  auto& d = h.GetPlayerData();
  d.was_signed_in = true;
  d.was_signed_in_as_guest = true;
  d.guestRefreshToken = "refresh";
  d.lastyearhappynewyearshown = 2025;
  d.under_age_18_state_from_consent_screen = 1;
  uint64_t loads = engine->world().sceneLoads();
  h.DataUserResetKeepSignIn();
  engine->RunFor(2.9);
  EXPECT_EQ(engine->world().sceneLoads(), loads);
  engine->RunFor(0.2);
  EXPECT_EQ(engine->world().sceneLoads(), loads + 1);
  auto& after = hub().GetPlayerData();
  EXPECT_TRUE(after.was_signed_in);
  EXPECT_TRUE(after.was_signed_in_as_guest);
  EXPECT_EQ(after.guestRefreshToken.value_or(""), "refresh");
  EXPECT_EQ(after.lastyearhappynewyearshown, 0);
  EXPECT_EQ(after.under_age_18_state_from_consent_screen, 0);
}

TEST_F(HubTest, UserResetSignsOut) {
  MainScript& h = Load();
  engine->Step();
  h.GetPlayerData().was_signed_in = true;
  h.GetPlayerData().guestRefreshToken = "refresh";
  h.DataUserReset();
  // Well past the wait before the reload, so hub() below finds the new scene's hub with the reset
  // data.
  engine->RunFor(6);
  EXPECT_FALSE(hub().GetPlayerData().was_signed_in);
  EXPECT_FALSE(hub().GetPlayerData().guestRefreshToken.has_value());
  EXPECT_TRUE(PanelActive("SignIn"));
}

// From 12:00 on, the next day counts: 11:59 on 4 March stays the 4th, 12:00 gives the 5th, and
// 13:00 on 31 December rolls over into 2027.
TEST_F(HubTest, NoonBoundaryAndFrameRate) {
  using eng::DateTime;
  EXPECT_EQ(MainScript::GetDateForNoonBoundary(DateTime(2026, 3, 4, 11, 59, 0, DateTime::Kind::Utc)).Day(), 4);
  EXPECT_EQ(MainScript::GetDateForNoonBoundary(DateTime(2026, 3, 4, 12, 0, 0, DateTime::Kind::Utc)).Day(), 5);
  EXPECT_EQ(MainScript::GetDateForNoonBoundary(DateTime(2026, 12, 31, 13, 0, 0, DateTime::Kind::Utc)).Year(), 2027);

  // The display rate is a fraction: 60000/1001 is about 59.94 and must round to 60, not be cut to
  // 59. The 0/0 case must not divide and falls back to 60.
  struct Case {
    int num, den, fps;
  } cases[] = {{60000, 1001, 60}, {120, 1, 120}, {90, 1, 90}, {0, 0, 60}};
  for (auto& c : cases) {
    eng::DeviceInfo info;
    info.refreshNumerator = c.num;
    info.refreshDenominator = c.den;
    eng::Natives::Set<eng::DeviceInfoProvider>(std::make_shared<eng::ScriptedDeviceInfo>(info));
    Load().SetTargetFrameRateToDisplay();
    EXPECT_EQ(engine->targetFrameRate(), c.fps) << c.num << "/" << c.den;
  }
}

TEST_F(HubTest, OwnLinksGoToTheBrowserWhenNotSignedInOrWhenAsked) {
  auto browser = std::make_shared<eng::ScriptedBrowser>();
  eng::Natives::Set<eng::BrowserOpener>(browser);
  MainScript& h = Load();
  h.ButtonOpenURL("{website}/privacy?app={appid}");
  h.ButtonOpenURL("https://shop.sub.tolvern.com/x", true);
  // Both links must open, but only the first is compared in full, to check that both placeholders
  // were filled in.
  ASSERT_EQ(browser->opened().size(), 2u);
  EXPECT_EQ(browser->opened()[0], "https://www.tolvern.com/privacy?app=" + h.appid);
}

// A level is a linear factor, turned into decibels as 20 * log10(level): 0.1 gives -20 dB. Level 0
// has no finite logarithm, so it maps to the fixed silence value. The base level is left untouched
// and comes out at 0 dB.
TEST_F(HubTest, SavedVolumeLevelsReachTheMixerInDecibels) {
  PlayerData d(false);
  d.masterVolumeLevel = 0.1f;
  d.environmentVolumeLevel = 0;
  ASSERT_TRUE(SaveSystem::Save(d, MainScript::kSaveFileName));
  Load();
  auto* music = engine->world().FindRoot("Music")->Get<AudioPlayerManager>();
  EXPECT_NEAR(*music->MainMusicMixer->GetFloat(AudioPlayerManager::kMasterParam), -20.f, 1e-4);
  EXPECT_NEAR(*music->MainMusicMixer->GetFloat(AudioPlayerManager::kBaseParam), 0.f, 1e-6);
  EXPECT_EQ(*music->MainMusicMixer->GetFloat(AudioPlayerManager::kEnvironmentParam), AudioPlayerManager::kSilenceDb);
}

}  // namespace

namespace {
TEST_F(HubTest, TheParentalSettingBlocksLinksOutsideTheAllowedPaths) {
  auto browser = std::make_shared<eng::ScriptedBrowser>();
  eng::Natives::Set<eng::BrowserOpener>(browser);
  MainScript& h = Load();
  h.GetPlayerData().user = eng::json::Read<GetUserResultObject>(nlohmann::ordered_json::parse(
      R"({"user_id":"u1","user_settings":[{"parental_setting_no_web_pages":true}]})"));
  h.ButtonOpenURL("https://www.tolvern.com/support/chat/42");  // allowed prefix, but excluded
  h.ButtonOpenURL("https://www.tolvern.com/shop");
  EXPECT_TRUE(browser->opened().empty());
  h.ButtonOpenURL("https://www.tolvern.com/privacy");
  EXPECT_EQ(browser->opened().size(), 1u);
  // An empty settings list reads as the default entry: nothing blocked.
  h.GetPlayerData().user =
      eng::json::Read<GetUserResultObject>(nlohmann::ordered_json::parse(R"({"user_id":"u1","user_settings":[]})"));
  h.ButtonOpenURL("https://www.tolvern.com/shop");
  EXPECT_EQ(browser->opened().size(), 2u);
}
}  // namespace

namespace {
// The second reset comes 1.5 s into the first one's wait. At 3.5 s the reload has happened, which
// a restarted wait would have put at about 4.5 s. Five more seconds show that the second reset was
// not queued either.
TEST_F(HubTest, ASecondResetWhileOneRunsIsIgnored) {
  MainScript& h = Load();
  engine->Step();
  uint64_t loads = engine->world().sceneLoads();
  h.DataUserResetKeepSignIn();
  engine->RunFor(1.5);
  h.DataUserReset();  // would sign out and restart the wait
  engine->RunFor(2);
  EXPECT_EQ(engine->world().sceneLoads(), loads + 1);
  engine->RunFor(5);
  EXPECT_EQ(engine->world().sceneLoads(), loads + 1);
}
}  // namespace
