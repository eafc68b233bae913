// A new player's first game of each type in the app's own scene: its pages
// show one after another, play pages wait for what the player does, and the
// last page (or the pause menu's skip) starts a real game, which alone opens
// a session at the server.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/run_script.h"
#include "app/signed_in_main_scene.h"
#include "core/game_client_basic_script.h"
#include "core/main_script.h"
#include "core/user_base_functions_script.h"
#include "engine/gfx/screen_capture.h"
#include "engine/input/input_script.h"
#include "gameplay/game_play_manager_script.h"
#include "protocol/game_sessions.h"
#include "support/account_test_support.h"
#include "support/scripted_transport.h"
#include "tutorial/tutorial_manager_script.h"
#include "ui/localized_text_paragraph.h"

using namespace sheep;

namespace {

namespace wire = protocol::game_sessions;
constexpr const char* kHolder = "MainUICanvas/ParentSafeArea/CanvasInnerHolder/";
constexpr double kFrame = 1.0 / 60;

class GameModeTutorialSceneTest : public testing_support::SignedInMainSceneTest {
 protected:
  void SetUp() override {
    SignedInMainSceneTest::SetUp();
    hub().TopPanelTransform->SetActive(true);
    SignInAgainstScriptedServer(true);
    PlayerData& data = hub().GetPlayerData();
    net->On("POST", std::string("*") + wire::kGameTypeSessionPath).Reply(200, R"({"game_temp_random_key":"key-1"})");
    // A new player: the main road no longer skips the tutorials.
    data.skipAllTutorials = false;
    data.locallyPlayedGameTypeTutorials.clear();
    data.floatingPointTutorialShown = false;
  }

  GamePlayManagerScript& game() { return *hub().gamePlayManagerScript; }
  TutorialManagerScript& tutorial() { return *hub().tutorialManagerScript; }
  bool PanelOpen() { return tutorial().tutorialViewPanelAnimator->GetBool(TutorialManagerScript::kTutorialViewOpenFlag); }
  std::string PanelKey() { return tutorial().tutorialViewPanelText->LocalizationKeys.at(0); }
  int Sessions() {
    int n = 0;
    for (const auto& r : net->sent()) n += r.url.ends_with(wire::kGameTypeSessionPath);
    return n;
  }
  // As a player does: a tap on the shown next button.
  void TapNext() {
    eng::InputScript().TapNode(*tutorial().tutorialViewPanelNextButton);
    engine->Step();
  }
  void StartFromTheMainMenu(GamePlayType type) {
    static constexpr const char* kButtons[] = {"Count", "Jump", "SheepRush", "TimeItRight", "HowMany", "Watch"};
    ASSERT_TRUE(eng::InputScript().TapNode(std::string(kHolder) + "MainPanel/" + kButtons[static_cast<int>(type)] +
                                           "GameButton"));
    engine->Step();
    ASSERT_TRUE(game().inTutorial);
  }
  // What the player's play brings about on a page without a panel: each wait's aim met.
  void MeetPlayPage() {
    GamePlayManagerScript& g = game();
    g.SetGameScore(std::max<int64_t>(g.GetGameScore() + 20, 210));
    g.totalPerfectHitsInCurrentGame += 5;
    g.comboAmount = 5;
    g.successfullyCollectedFloatingObjectCount += 4;
  }
  // Plays the running tutorial to its end: the pages met in order, a play
  // page marked *, a page whose circle highlights a target marked h.
  std::string PlayThrough(int sessionsBefore) {
    EXPECT_TRUE(engine->RunUntil([&] { return game().gameTimeStarted; }, 5));
    std::string trail;
    int last = -1;
    for (int guard = 0; guard < 60 && game().inTutorial; ++guard) {
      engine->RunUntil([&] { return !game().inTutorial || PanelOpen() || game().tutorialPageIndex != last; }, 40);
      if (!game().inTutorial) break;
      EXPECT_EQ(Sessions(), sessionsBefore) << "a tutorial game opens no session, page " << game().tutorialPageIndex;
      last = game().tutorialPageIndex;
      trail += std::to_string(last);
      if (PanelOpen()) {
        if (tutorial().tutorialCircleMaskTransform->activeSelf()) trail += "h";
        TapNext();
      } else {
        trail += "*";
        MeetPlayPage();
        engine->Step();
        game().comboAmount = 0;  // a combo wait to come counts its own
      }
      trail += " ";
    }
    return trail;
  }
  eng::Vec2 JumpButtonCentre() {
    eng::Node* button = engine->world().FindPath(std::string(kHolder) + "GamePlayUI/GameButtonLayer/JumpButton");
    auto corners = button->rect()->WorldCorners();
    return {(corners[0].x + corners[2].x) / 2, (corners[0].y + corners[2].y) / 2};
  }
  // A hold released at the current target mark: a perfect jump.
  void PerfectHold() {
    const int frames = std::max(1, static_cast<int>(std::lround(game().nextJumpTargetRatio / kFrame)));
    eng::InputScript in;
    in.Press(JumpButtonCentre());
    engine->Step(frames);
    in.Release(JumpButtonCentre());
    engine->Step();
    engine->RunFor(1.5);
  }
  // From a panel's tap on to the play page after it, which starts 0.1 s after the panel hid.
  void HoldUntilThePageChanges() {
    engine->RunFor(0.2);
    const int page = game().tutorialPageIndex;
    for (int i = 0; i < 30 && game().tutorialPageIndex == page; ++i) PerfectHold();
    ASSERT_NE(game().tutorialPageIndex, page);
  }
  bool WaitForPanel() { return engine->RunUntil([&] { return PanelOpen(); }, 5); }

};

TEST_F(GameModeTutorialSceneTest, EachTypesFirstGameTeachesPageByPageAndThenPlaysARealGame) {
  const struct {
    GamePlayType type;
    bool floatingShown;  // an earlier tutorial showed the floating-point steps
    const char* trail;
  } cases[] = {
      {GamePlayType::Count, false, "0 1 2* 3 4* 5 6* 7h 8h 9* 10 11* 12 13 "},
      {GamePlayType::Count, true, "0 1 2* 3 4* 5 6* 7h 8h 9* 13 "},
      {GamePlayType::Jump, true, "0 1* 2 3* 4 5* 6h 7h 8* 12 "},
      {GamePlayType::SheepRush, false, "0 1* 2h 3 4* 5 6 "},
      {GamePlayType::SheepRush, true, "0 1* 2h 6 "},
      {GamePlayType::TimeItRight, false, "0 1* 2 3* 4h 5h 6* 7 8* 9 10 "},
      {GamePlayType::HowMany, true, "0 1* 2h 3h 4* 8 "},
      {GamePlayType::Watch, false, "0 1h 2h 3h 4h 5 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    PlayerData& data = hub().GetPlayerData();
    data.locallyPlayedGameTypeTutorials.clear();
    data.floatingPointTutorialShown = c.floatingShown;
    const int sessions = Sessions();
    StartFromTheMainMenu(c.type);
    EXPECT_EQ(PlayThrough(sessions), c.trail);
    EXPECT_FALSE(game().inTutorial);
    EXPECT_TRUE(game().inGame);
    EXPECT_EQ(game().currentGamePlayType, c.type);
    engine->Step();
    EXPECT_EQ(Sessions(), sessions + 1) << "the real game opens its session";
    EXPECT_TRUE(tutorial().IsGameTypeTutorialDone(c.type));
    EXPECT_TRUE(data.floatingPointTutorialShown);
    EXPECT_FALSE(PanelOpen());
    engine->RunFor(1.1);
    EXPECT_FALSE(tutorial().tutorialViewPanelTransform->activeSelf()) << "the view hides under the real game";
    game().ExitGameMode();
    game().ReturnToMainMenu();
    engine->RunFor(1);
  }
}

// The main road of a new player, with taps and holds only.
TEST_F(GameModeTutorialSceneTest, ANewPlayersFirstJumpGameIsItsTutorialPlayedWithTapsAndHolds) {
  StartFromTheMainMenu(GamePlayType::Jump);
  ASSERT_TRUE(WaitForPanel());
  EXPECT_EQ(PanelKey(), "tutorial_jump_intro");
  EXPECT_TRUE(game().jumpClickHoldStarted) << "the hold bar is shown filling";
  TapNext();
  engine->RunFor(0.2);
  ASSERT_EQ(game().tutorialPageIndex, 1);
  EXPECT_FALSE(game().jumpClickHoldStarted);
  EXPECT_TRUE(game().gameScoreBoxHolderTransform->activeSelf());
  HoldUntilThePageChanges();  // 20 points
  ASSERT_TRUE(WaitForPanel());
  EXPECT_EQ(PanelKey(), "tutorial_jump_hold");
  TapNext();
  HoldUntilThePageChanges();  // 5 perfect jumps
  ASSERT_TRUE(WaitForPanel());
  EXPECT_EQ(game().tutorialPageIndex, 4);
  EXPECT_EQ(game().comboAmount, 0) << "no combo before the combo page";
  // While the panel shows, the blocker takes a hold meant for the jump button.
  const int64_t jumps = game().totalSheepJumpsInCurrentGame, score = game().GetGameScore();
  PerfectHold();
  EXPECT_EQ(game().totalSheepJumpsInCurrentGame, jumps);
  EXPECT_EQ(game().GetGameScore(), score);
  EXPECT_EQ(tutorial().tutorialViewPanelText->inline_variables.size(), 1u);
  TapNext();
  HoldUntilThePageChanges();  // a combo of 5
  EXPECT_GE(game().comboAmount, 5);
  ASSERT_TRUE(WaitForPanel());
  ASSERT_EQ(game().tutorialPageIndex, 6);
  EXPECT_TRUE(game().gamePaused);
  EXPECT_FLOAT_EQ(game().gameTimeLimit, 300);
  EXPECT_TRUE(tutorial().tutorialCircleMaskTransform->activeSelf());
  const eng::Vec3 mask = tutorial().tutorialCircleMaskTransform->transform().position();
  const eng::Vec3 box = game().leftTimeTextBoxHolder->transform().position();
  EXPECT_FLOAT_EQ(mask.x, box.x);
  EXPECT_FLOAT_EQ(mask.y, box.y);
  if (const char* keep = std::getenv("SHEEP_KEEP_SCREENSHOTS"))
    eng::CaptureScreen()->WritePng(std::filesystem::path(keep) / "game_mode_tutorial_page.png");
  TapNext();
  ASSERT_TRUE(WaitForPanel());
  EXPECT_EQ(game().GetGameScore(), 160);
  EXPECT_EQ(game().nextScoreTarget, 200);
  TapNext();
  HoldUntilThePageChanges();  // past the target of 200 to 210
  EXPECT_GT(game().nextScoreTarget, 200) << "the target was passed";
  EXPECT_FLOAT_EQ(game().gameTimeLimit, 320) << "Jump's target pays 20 s";
  ASSERT_TRUE(WaitForPanel());
  EXPECT_EQ(PanelKey(), "tutorial_game_floating_intro");
  TapNext();
  engine->RunFor(0.2);
  EXPECT_EQ(game().tutorialPageIndex, 10);
  ASSERT_TRUE(engine->RunUntil([&] { return PanelOpen(); }, 31)) << "the floating play ends after 30 s";
  TapNext();
  ASSERT_TRUE(WaitForPanel());
  EXPECT_EQ(PanelKey(), "tutorial_game_closing");
  EXPECT_EQ(Sessions(), 0);
  TapNext();
  EXPECT_FALSE(game().inTutorial);
  engine->Step();
  EXPECT_EQ(Sessions(), 1);
  ASSERT_TRUE(engine->RunUntil([&] { return game().gameTimeStarted; }, 3));
  EXPECT_FLOAT_EQ(game().gameTimeLimit, 60) << "the real game's own clock";
}

TEST_F(GameModeTutorialSceneTest, CountsPenaltyPageEndsAtTwentyPointsEitherWayAfterTwelveSecondsOrAtNoLives) {
  const struct {
    const char* name;
    double after;    // seconds of game time before the change
    int64_t score;   // -1: unchanged
    int lives;       // -1: unchanged
    bool ends;
  } cases[] = {
      {"score down to 80", 1, 80, -1, true},   {"score up to 120", 1, 120, -1, true},
      {"score 119 at 11 s", 11, 119, -1, false}, {"12 s pass", 12.1, -1, -1, true},
      {"no lives left", 1, -1, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    hub().GetPlayerData().locallyPlayedGameTypeTutorials.clear();
    StartFromTheMainMenu(GamePlayType::Count);
    ASSERT_TRUE(WaitForPanel());
    tutorial().StartGameTypeTutorialPage(GamePlayType::Count, 6, true);
    engine->Step();
    ASSERT_EQ(game().tutorialPageIndex, 6);
    EXPECT_EQ(game().GetGameScore(), 100);
    EXPECT_EQ(game().GetLivesLeft(), 3);
    game().PauseGame(true);  // the sheep stop: only the case moves score and lives
    engine->RunFor(c.after);
    if (c.score >= 0) game().SetGameScore(c.score);
    if (c.lives >= 0) game().SetLivesLeft(c.lives);
    engine->RunFor(0.3);
    EXPECT_EQ(game().tutorialPageIndex, c.ends ? 7 : 6);
    if (c.ends) {
      EXPECT_EQ(PanelKey(), "tutorial_game_lives");
      EXPECT_EQ(game().GetLivesLeft(), 3) << "page 7 gives the lives back";
      EXPECT_TRUE(game().inGame) << "lives at 0 end no tutorial game";
    }
    game().ExitGameMode();
    game().ReturnToMainMenu();
    engine->RunFor(1);
  }
}

TEST_F(GameModeTutorialSceneTest, ThePauseMenusSkipStartsARealGameOnAnyPage) {
  StartFromTheMainMenu(GamePlayType::HowMany);
  ASSERT_TRUE(WaitForPanel());
  TapNext();
  engine->RunFor(0.3);
  ASSERT_EQ(game().tutorialPageIndex, 1);  // a play page
  game().OpenGamePauseMenu();
  engine->RunFor(0.5);
  // A tap on the shown button that reads the skip, as a player's finger lands.
  std::string error;
  auto steps = app::ParseRunScript(std::string("0 tap-text ") + GamePlayManagerScript::kPauseMenuSkipTutorialText, error);
  ASSERT_TRUE(steps) << error;
  app::RunScriptPlayer player(*steps);
  player.Tick(0);
  engine->Step(2);
  ASSERT_TRUE(player.done());
  EXPECT_EQ(player.failedSteps(), 0);
  EXPECT_FALSE(game().inTutorial);
  EXPECT_TRUE(game().inGame);
  EXPECT_EQ(Sessions(), 1);
  EXPECT_TRUE(tutorial().IsGameTypeTutorialDone(GamePlayType::HowMany));
  // The wait of the skipped page ends in a page call that the real game drops.
  engine->RunFor(1.5);
  EXPECT_FALSE(PanelOpen());
  EXPECT_FALSE(tutorial().tutorialViewPanelTransform->activeSelf());
}

TEST_F(GameModeTutorialSceneTest, LeavingOnAPlayPageHidesTheViewAndLeavesTheTypeToTeachAgain) {
  StartFromTheMainMenu(GamePlayType::SheepRush);
  ASSERT_TRUE(WaitForPanel());
  TapNext();
  engine->Step();
  EXPECT_EQ(game().tutorialPageIndex, 0) << "a page asked for right after the panel hid waits 0.1 s";
  engine->RunFor(0.15);
  ASSERT_EQ(game().tutorialPageIndex, 1);
  game().ExitGameMode();
  engine->Step(2);
  EXPECT_FALSE(tutorial().tutorialViewPanelTransform->activeSelf());
  EXPECT_FALSE(tutorial().IsGameTypeTutorialDone(GamePlayType::SheepRush));
  EXPECT_EQ(Sessions(), 0);
  game().ReturnToMainMenu();
  engine->RunFor(1);
  StartFromTheMainMenu(GamePlayType::SheepRush);
  ASSERT_TRUE(WaitForPanel());
  EXPECT_EQ(game().tutorialPageIndex, 0);

  // Left while the next panel waits its 0.1 s: that panel never opens over the ending screen.
  game().ExitGameMode();
  game().ReturnToMainMenu();
  engine->RunFor(1);
  StartFromTheMainMenu(GamePlayType::Watch);
  ASSERT_TRUE(WaitForPanel());
  TapNext();
  game().ExitGameMode();
  engine->RunFor(0.3);
  EXPECT_EQ(game().tutorialPageIndex, 0);
  EXPECT_FALSE(PanelOpen());
  EXPECT_FALSE(tutorial().tutorialViewPanelTransform->activeSelf());
}

}  // namespace
