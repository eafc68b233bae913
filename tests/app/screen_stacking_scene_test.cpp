// How the app's screens lie over each other, read from the frame's draw list:
// a game's ending screen, the new-league view and the reward dialog come in
// the order the player meets them, the covers over other screens are opaque,
// the game view keeps clear of the currency bar, a Watch game's ending screen
// says nothing of leagues, and leaving a game leaves nothing of the game
// before on the ending screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/signed_in_main_scene.h"
#include "core/game_client_basic_script.h"
#include "core/main_script.h"
#include "core/user_base_functions_script.h"
#include "engine/gfx/screen_capture.h"
#include "engine/input/input_script.h"
#include "engine/ui/draw_list.h"
#include "engine/ui/graphic.h"
#include "farm/light_bulb_cabinet_script.h"
#include "gameplay/game_play_manager_script.h"
#include "gameplay/leagues_manager_script.h"
#include "protocol/game_sessions.h"
#include "support/account_test_support.h"
#include "support/scripted_transport.h"
#include "ui/easy_find_in_parent.h"
#include "ui/localized_text_paragraph.h"
#include "ui/tolvern_warning_manager.h"

using namespace sheep;
namespace wire = protocol::game_sessions;

namespace {

// Ends with a slash, so Find and the TapNode calls append a path that starts with the child's
// name, such as "MainPanel/Menu".
constexpr const char* kHolder = "MainUICanvas/ParentSafeArea/CanvasInnerHolder/";
using M = TolvernWarningManager;
using Items = std::vector<eng::ui::DrawItem>;

// Climbs the parent chain from the node. A node counts as under itself, so a text drawn by the
// root is found too. A null node gives false.
bool Under(const eng::Node* node, const eng::Node* root) {
  for (const eng::Node* n = node; n; n = n->parent())
    if (n == root) return true;
  return false;
}

// Where the node's own picture stands in the frame's draw order; -1 when it is not drawn.
int DrawIndex(const Items& items, const eng::Node* node) {
  // The list is in draw order, so a higher index lies over a lower one. Indices can be compared
  // only within one list: the tests collect a new list after they step the engine.
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i].node == node && items[i].visible) return static_cast<int>(i);
  return -1;
}

// The pointer reaches into the caller's list and is good only until that list is reassigned or
// destroyed. Null means the node is not drawn, the case where DrawIndex gives -1.
const eng::ui::DrawItem* DrawnItem(const Items& items, const eng::Node* node) {
  const int i = DrawIndex(items, node);
  return i < 0 ? nullptr : &items[static_cast<size_t>(i)];
}

// Null for an item whose graphic is something other than a text, such as an image, so callers test
// the result before they use it.
const eng::ui::Text* AsText(const eng::ui::DrawItem& item) { return dynamic_cast<const eng::ui::Text*>(item.graphic); }

// The texts drawn under `root`, those with something to show.
std::vector<std::string> DrawnTexts(const Items& items, const eng::Node* root) {
  std::vector<std::string> out;
  // A text with zero alpha or an empty string counts as not shown, even when its item is marked
  // visible.
  for (const eng::ui::DrawItem& item : items)
    if (const eng::ui::Text* t = AsText(item); t && item.visible && item.color.a > 0 && !t->text().empty() &&
                                               Under(item.node, root))
      out.push_back(t->text());
  return out;
}

// A node's box on the screen, whether or not it draws anything itself.
eng::Rect ScreenRect(const eng::Node& node) {
  const auto c = eng::ui::ScreenCorners(node);
  // The box starts from the first corner and not from zero, which would stretch it to the origin.
  // Taking the smallest and largest values makes the corners' order irrelevant: corners spanning x
  // 10 to 30 and y 20 to 50 give {10, 20, 20, 30}.
  float x0 = c[0].x, y0 = c[0].y, x1 = c[0].x, y1 = c[0].y;
  for (const eng::Vec3& p : c) x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
  return {x0, y0, x1 - x0, y1 - y0};
}

bool Overlap(const eng::Rect& a, const eng::Rect& b) {
  // The comparisons are strict, so boxes that merely share an edge do not overlap: for 0 to 10 and
  // 10 to 20, the test 10 < 10 fails.
  return a.xMin() < b.xMax() && b.xMin() < a.xMax() && a.yMin() < b.yMax() && b.yMin() < a.yMax();
}

// Texts of other screens that the cover lets through: drawn before it, inside
// it, while it is not opaque.
std::vector<std::string> ShowingThrough(const Items& items, const eng::Node* cover) {
  std::vector<std::string> out;
  const int at = DrawIndex(items, cover);
  // An empty answer means that the cover is opaque or that it is not drawn at all. A test that
  // relies on it therefore also shows, by index or by item, that the cover is in the list.
  if (at < 0 || items[static_cast<size_t>(at)].color.a >= 1) return out;
  // Stops below the cover's own index, since whatever is drawn later lies over it and cannot show
  // through. For a cover at index 12, items 0 to 11 are looked at.
  for (int i = 0; i < at; ++i) {
    const eng::ui::DrawItem& item = items[static_cast<size_t>(i)];
    if (const eng::ui::Text* t = AsText(item); t && item.color.a > 0 && !t->text().empty() &&
                                               Overlap(item.bounds, items[static_cast<size_t>(at)].bounds))
      out.push_back(t->text());
  }
  return out;
}

std::string Lower(std::string s) {
  // The lambda takes an unsigned char because std::tolower is undefined for negative values other
  // than EOF, which a plain char can hold for bytes above 127.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

std::string Joined(const std::vector<std::string>& texts) {
  std::string all;
  // The separator keeps neighbouring texts from running together, so a search cannot match across
  // the seam of two labels. It also follows the last text.
  for (const std::string& t : texts) all += t + " | ";
  return all;
}

// Gives each test a signed-in player, a scripted server and a small league table. A test that
// cares about the submission's answer calls ServerAnswers before Play, then runs the engine until
// the screens it wants have come up, and reads them from a newly collected draw list.
class ScreenStackingSceneTest : public testing_support::SignedInMainSceneTest {
 protected:
  void SetUp() override {
    SignedInMainSceneTest::SetUp();
    hub().TopPanelTransform->SetActive(true);  // as the signed-in start shows it
    SignInAgainstScriptedServer(true);
    PlayerData& data = hub().GetPlayerData();
    // Iron 1 to 3, the first with a reach award.
    GameTypeLeaguesInfo table;
    // Tiers are added in rising order, so index 0 is tier 1, the row that gets the award of 5 gems
    // below.
    for (int tier = 1; tier <= 3; ++tier) {
      GameTypeLeaguesInfo_AllLeaguesInfo league;
      league.rank_group = 1, league.inner_tier = tier;
      table.all_leagues_info.push_back(league);
    }
    table.all_leagues_info[0].reach_award_currency_array = {{"gem", "5"}};
    // The player data gets its own copy, so the award has to be in the table before this
    // assignment.
    data.game_type_leagues_info = table;
    // Scripted here and not in ServerAnswers, because several tests start games without calling
    // ServerAnswers.
    net->On("POST", std::string("*") + wire::kGameTypeSessionPath).Reply(200, R"({"game_temp_random_key":"key-1"})");
  }

  GamePlayManagerScript& game() { return *hub().gamePlayManagerScript; }
  LeaguesManagerScript& leagues() { return *hub().leaguesManagerScript; }
  TolvernWarningManager& dialogs() { return *hub().tolvernWarningManager; }
  eng::Node* Find(const std::string& path) { return engine->world().FindPath(kHolder + path); }
  std::string Today() {
    // Takes the day from the server-corrected clock, not the machine's, cuts the time of day off
    // and labels the result as UTC before it is written as text. The score row in ServerAnswers
    // carries it as its day.
    return hub().GetServerCorrectedNow().Date().WithKind(eng::DateTime::Kind::Utc).ToIso8601();
  }

  // The server's answer to the submission, and its copy of the scores for the fetch after it.
  void ServerAnswers(const std::string& submission, int type, int points) {
    // The submission is passed through as given, while the score row is built here. The points
    // fill both the current and the highest league points: 15 gives "league_point":15 and
    // "highest_league_point_reached":15. The best and total scores stay at 152, the score that the
    // league-reaching tests play.
    net->On("POST", std::string("*") + wire::kSubmitNewGameScorePath).Reply(200, submission);
    net->On("POST", std::string("*") + wire::kUserGameTypeScoresInfoPath)
        .Reply(200, R"({"game_scores_state_save_counter":1,"user_game_scores_info":[{"user_id":"u1","game_type":)" +
                        std::to_string(type) + R"(,"times_played":1,"best_score":152,"total_score":"152","league_point":)" +
                        std::to_string(points) + R"(,"highest_league_point_reached":)" + std::to_string(points) +
                        R"(,"date_as_today_for_scores":")" + Today() + R"("}]})");
  }

  // A game of the type with that score and play time, left to the ending screen.
  void Play(GamePlayType type, int64_t score, double seconds) {
    game().StartGameMode(static_cast<int>(type));
    // Waits up to five seconds for the game clock to start, so that the play time below is not
    // used up by the lead-in. A failed ASSERT in a helper returns from the helper alone; the
    // calling test goes on.
    ASSERT_TRUE(engine->RunUntil([&] { return game().gameTimeStarted; }, 5));
    game().gameFloatingScreenPointManagerScript = nullptr;  // its penalties would move the score
    game().SetGameScore(score);
    engine->RunFor(seconds);
    // Returns as soon as leaving has begun, so callers run the engine on, mostly for 1.5 seconds,
    // before they look at the ending screen.
    game().ExitGameMode();
  }

  eng::Node* NewestDialog() {
    // The list keeps ownership and the caller gets a plain pointer, which must not be used after
    // the dialog is closed or destroyed.
    auto& open = dialogs().allCreatedCurrentWarnings;
    return open.empty() ? nullptr : open.back().get();
  }

  void KeepScreenshot(const char* name) {
    // The variable names the folder to write into. When it is unset, no picture is captured.
    if (const char* keep = std::getenv("SHEEP_KEEP_SCREENSHOTS"))
      eng::CaptureScreen()->WritePng(std::filesystem::path(keep) / name);
  }

};

const LeagueTierObject& TierRow(LeaguesManagerScript& leagues, LeagueTier tier) {
  // Uses the tier's numeric value as the index, so the list has to be in the order of the enum. A
  // tier beyond the list throws from at() instead of reading out of bounds.
  return leagues.leagueTiersList.at(static_cast<size_t>(tier));
}

// A new player's first Jump game: no saved scores yet, the server counts the
// game, and the first league is reached with its award.
TEST_F(ScreenStackingSceneTest, AFirstGamesEndingScreenNewLeagueViewAndRewardDialogStackInTheOrderTheyCome) {
  ServerAnswers(R"({"game_scores_state_save_counter":1,"added_league_points":15,"total_league_points":15,
                    "highest_league_point_reached":15,"a_new_highest_league_is_reached":true,
                    "new_best_score":true,"new_today_best_score":true})",
                static_cast<int>(GamePlayType::Jump), 15);
  // Guards the starting point: with scores already saved, this would no longer be a new player's
  // first game.
  ASSERT_FALSE(hub().GetPlayerData().user_game_type_scores_info_result);
  Play(GamePlayType::Jump, 152, 35);
  engine->RunFor(1.5);

  eng::Node* ending = hub().GameEndingScreenTransform.get();
  eng::Node* panel = hub().LeagueTiersPanelTransform.get();
  ASSERT_TRUE(leagues().leagueTiersPanel_NewLeagueView->activeInHierarchy());
  const std::string announced = testing_support::TextsUnder(leagues().leagueTiersPanel_NewLeagueView.get());
  EXPECT_NE(announced.find(TierRow(leagues(), LeagueTier::Iron1).league_name_original_english), std::string::npos)
      << announced;
  EXPECT_EQ(announced.find(TierRow(leagues(), LeagueTier::Unranked).league_name_original_english), std::string::npos)
      << "the league reached is no unranked one\n" << announced;

  Items items = eng::ui::CollectDrawList();
  // If neither were drawn, -1 < -1 would fail, so a pass also proves that the panel is drawn. The
  // see-through check after it depends on that.
  EXPECT_LT(DrawIndex(items, ending), DrawIndex(items, panel)) << "the new-league view comes after the ending screen";
  EXPECT_TRUE(ShowingThrough(items, panel).empty()) << Joined(ShowingThrough(items, panel));

  engine->RunFor(3);  // the award follows the announcement
  eng::Node* reward = NewestDialog();
  ASSERT_NE(reward, nullptr);
  EXPECT_NE(testing_support::TextsUnder(reward).find("reward"), std::string::npos);
  eng::Node* body = reward->Find("Body");
  // The engine has run since the last list was taken, so the order is read again with the reward
  // dialog in it.
  items = eng::ui::CollectDrawList();
  EXPECT_LT(DrawIndex(items, panel), DrawIndex(items, body)) << "the reward comes last, over the announcement";
  ASSERT_NE(DrawnItem(items, body), nullptr);
  EXPECT_EQ(DrawnItem(items, body)->color.a, 1) << "the reward's body is opaque";
  EXPECT_TRUE(ShowingThrough(items, body).empty()) << Joined(ShowingThrough(items, body));
  KeepScreenshot("first_game_reward_over_new_league.png");

  // The top view is closed first and the announcement under it second, as the player would do it.
  // The handlers are called directly, without going through a tap.
  testing_support::ButtonWithText(reward, "Close")->onClick();
  engine->Step(2);
  testing_support::ButtonWithText(leagues().leagueTiersPanel_NewLeagueView.get(), "Close")->onClick();
  engine->Step(2);
  items = eng::ui::CollectDrawList();
  EXPECT_TRUE(DrawnTexts(items, panel).empty()) << Joined(DrawnTexts(items, panel));
  EXPECT_TRUE(dialogs().allCreatedCurrentWarnings.empty());
  EXPECT_GE(DrawIndex(items, ending), 0) << "the ending screen is what is left";
  EXPECT_TRUE(ShowingThrough(items, ending).empty()) << "nothing shows through the ending screen: "
                                                     << Joined(ShowingThrough(items, ending));
}

// Unranked, and Null before the league table came, is where every player
// starts: reaching it is no new league, and no award box follows.
TEST_F(ScreenStackingSceneTest, ReachingTheLowestTierIsNotAnnounced) {
  // Removes the table that SetUp stored, which gives the case of a league table that has not come
  // yet.
  hub().GetPlayerData().game_type_leagues_info.reset();
  ServerAnswers(R"({"game_scores_state_save_counter":1,"added_league_points":15,"total_league_points":15,
                    "highest_league_point_reached":15,"a_new_highest_league_is_reached":true})",
                static_cast<int>(GamePlayType::SheepRush), 15);
  Play(GamePlayType::SheepRush, 152, 35);
  // Longer than the 4.5 seconds after which the first-game test expects its reward, so an
  // announcement or award box on its way would be up by now.
  engine->RunFor(6);
  EXPECT_TRUE(game().lastSubmitResult.newHighestLeague) << "the server said so";
  // The server's flag and the app's own conclusion are checked apart: the flag is kept as
  // received, yet no new league results from it.
  EXPECT_FALSE(game().lastSubmitResult.newLeagueResult);
  EXPECT_FALSE(hub().LeagueTiersPanelTransform->activeSelf());
  EXPECT_TRUE(dialogs().allCreatedCurrentWarnings.empty());
}

// Both types get the same scripted answer, so a difference between their ending screens comes from
// the type and not from the server.
TEST_F(ScreenStackingSceneTest, OnlyLeagueTypesEndingScreensSpeakOfLeagues) {
  // Too short to count, and the day's first game: every league line a game can bring.
  ServerAnswers(R"({"game_scores_state_save_counter":1,"game_too_short":true})", 0, 0);
  for (GamePlayType type : {GamePlayType::Jump, GamePlayType::Watch}) {
    const bool league = type != GamePlayType::Watch;
    SCOPED_TRACE(league ? "Jump" : "Watch");
    Play(type, 40, 10);
    engine->RunFor(1.5);
    // Lower case lets one search find "League", "LEAGUE" and "league" alike.
    const std::string texts = Lower(Joined(DrawnTexts(eng::ui::CollectDrawList(), hub().GameEndingScreenTransform.get())));
    // Comparing with the flag tests both directions: the word must appear for Jump and must be
    // absent for Watch.
    EXPECT_EQ(texts.find("league") != std::string::npos, league) << texts;
    // The leading space keeps "lp" inside a word such as "help" from matching. A label that starts
    // with "LP" still matches after another text, because the separator in Joined ends in a space.
    EXPECT_EQ(texts.find(" lp") != std::string::npos, league) << texts;
    EXPECT_EQ(game().gameEndingScreen_leagueIconHolderTransform->activeInHierarchy(), league);
    game().ReturnToMainMenu();
    engine->RunFor(1);
  }
}

// A tutorial game sends nothing, so only the ending screen's first step can
// clear what the game before it left there.
TEST_F(ScreenStackingSceneTest, LeavingAGameLeavesNothingOfTheGameBeforeOnTheEndingScreen) {
  ServerAnswers(R"({"game_scores_state_save_counter":1,"game_too_short":true,"today_first_game_of_type":true,
                    "today_first_game_cash_amount":"100"})",
                static_cast<int>(GamePlayType::Jump), 0);
  Play(GamePlayType::Jump, 40, 10);
  engine->RunFor(1.5);
  const std::vector<eng::Ref<eng::Node>> left = {
      game().gameEndingScreen_SessionWarningsHolder, game().gameEndingScreen_GameTooShortText,
      game().gameEndingScreen_CurrencyAwardsTextsHolder, game().gameEndingScreen_DoubleLeaguePointsGetPremiumTransform};
  // Proves that the first game really put these on show. Without it, finding them hidden after the
  // second game would prove nothing.
  for (const eng::Ref<eng::Node>& n : left) ASSERT_TRUE(n->activeInHierarchy()) << n->name << " after the first game";

  hub().GetPlayerData().skipAllTutorials = false;  // Count was never played: its game is the tutorial
  game().StartGameMode(static_cast<int>(GamePlayType::Count));
  ASSERT_TRUE(game().inTutorial);
  ASSERT_TRUE(engine->RunUntil([&] { return game().gameTimeStarted; }, 5));
  // Differs from the first game's 40, so a score left over from that game would be noticed in the
  // text checks at the end.
  game().SetGameScore(7);
  game().ExitGameMode();
  engine->RunFor(1.5);
  GamePlayManagerScript& g = game();
  // Looks at more nodes than the first game switched on. It reads activeSelf and not
  // activeInHierarchy, because a hidden parent would mask a child that is still switched on and
  // would reappear with the parent.
  for (const eng::Ref<eng::Node>& n :
       {g.gameEndingScreen_SessionWarningsHolder, g.gameEndingScreen_SessionWarningText,
        g.gameEndingScreen_OfflineWarningText, g.gameEndingScreen_GameTooShortText, g.gameEndingScreen_ScoreTooLowText,
        g.gameEndingScreen_GamePlayTimeDoesNotMatchServerTimeWarning, g.gameEndingScreen_ScoreTooHighWarning,
        g.gameEndingScreen_NeedMoreScoreToEarnLeaguePointsTextHolder, g.gameEndingScreen_DailyLeaguePointLimitReachedText,
        g.gameEndingScreen_CurrencyAwardsTextsHolder, g.gameEndingScreen_DoubleLeaguePointsGetPremiumTransform,
        g.gameEndingScreen_DoubleLeaguePointsActivatedTransform,
        g.gameEndingScreen_DoubleLeaguePointsMoreScoreNeededTransform})
    EXPECT_FALSE(n->activeSelf()) << n->name;
  // The text's parent is checked here, since that is the node to be hidden, not the text alone.
  EXPECT_FALSE(g.gameEndingScreen_TodaysFirstGameOfTypeAwardText->node().parent()->activeSelf());
  EXPECT_TRUE(g.gameEndingScreen_LeagueInfoPremiumInfoBoxesHolder->activeSelf());
  EXPECT_FALSE(g.sessionWarningsShown);
  EXPECT_EQ(g.endingScreenScoreText->Get<eng::ui::Text>()->text(), "7");
  EXPECT_EQ(g.endingScreenGameScoreShadowText->Get<eng::ui::Text>()->text(), "7");
}

// The Count lines lie on the field: under the continue prompt while it asks,
// under the ending screen after, and the prompt goes with the game.
TEST_F(ScreenStackingSceneTest, TheCountLinesStayUnderThePromptAndTheEndingScreen) {
  game().StartGameMode(static_cast<int>(GamePlayType::Count));
  ASSERT_TRUE(engine->RunUntil([&] { return game().gameTimeStarted; }, 5));
  // Brings up the continue prompt while the game is still on, so field, lines and prompt are in
  // one frame.
  game().HandleGameOver();
  engine->Step(2);
  eng::Node* line = game().countMapLines->child(0);
  eng::Node* prompt = &game().continueGameWithGemPromptAnimator->node();
  Items items = eng::ui::CollectDrawList();
  // Makes sure the line is drawn, because an index of -1 would pass the comparison below without
  // showing anything about the order.
  ASSERT_GE(DrawIndex(items, line), 0);
  EXPECT_LT(DrawIndex(items, line), DrawIndex(items, prompt));
  EXPECT_EQ(DrawnItem(items, prompt)->color.a, 1) << "the prompt is opaque";

  game().ExitGameMode();  // the pause menu's way out while the prompt asks
  engine->RunFor(1.5);
  items = eng::ui::CollectDrawList();
  EXPECT_LT(DrawIndex(items, line), DrawIndex(items, hub().GameEndingScreenTransform.get()));
  EXPECT_EQ(DrawIndex(items, prompt), -1) << "the prompt closed with the game";
  EXPECT_TRUE(ShowingThrough(items, hub().GameEndingScreenTransform.get()).empty());
}

// The ending screen's type button opens the grid over it, and a tap there starts the other type.
TEST_F(ScreenStackingSceneTest, TheTypeGridOpensOverTheEndingScreen) {
  Play(GamePlayType::Count, 0, 2);
  engine->RunFor(1.5);
  // Goes through the input system by path, and the ASSERT stops the test when the tap cannot be
  // made.
  ASSERT_TRUE(eng::InputScript().TapNode(std::string(kHolder) + "GameEndingScreen/Content/BottomButtons/GameTypeButton"));
  engine->Step(2);
  eng::Node* grid = game().switchGameTypeGridHolder.get();
  const Items items = eng::ui::CollectDrawList();
  EXPECT_GT(DrawIndex(items, grid), DrawIndex(items, game().gameEndingScreenBottomButtons->child(0)));
  eng::Node* jump = game().switchGameTypeGridButtonTemplate->parent()->child(2);  // the template, then Count, Jump
  ASSERT_NE(jump, nullptr);
  eng::InputScript().TapNode(*jump);
  engine->Step(2);
  EXPECT_TRUE(game().inGame);
  EXPECT_EQ(game().currentGamePlayType, GamePlayType::Jump);
}

TEST_F(ScreenStackingSceneTest, TheGameViewsBoxesKeepClearOfTheCurrencyBarAndOfEachOther) {
  // The panel's first child carries the bar's picture, so its bounds stand for the bar.
  const eng::Node* bar = hub().TopPanelTransform->child(0);
  GamePlayManagerScript& g = game();
  for (GamePlayType type : {GamePlayType::Jump, GamePlayType::Count, GamePlayType::Watch}) {
    SCOPED_TRACE(static_cast<int>(type));
    g.StartGameMode(static_cast<int>(type));
    ASSERT_TRUE(engine->RunUntil([&] { return g.gameTimeStarted; }, 5));
    engine->Step();
    const Items items = eng::ui::CollectDrawList();
    // Which boxes are on show depends on the game type, so the list is built from the active ones.
    // A hidden box has no drawn item to compare.
    std::vector<const eng::Node*> boxes;
    for (const eng::Ref<eng::Node>& n : {g.nextScoreTargetTextBoxHolder, g.gameScoreBoxHolderTransform,
                                         g.leftTimeTextBoxHolder, g.leftLivesTextBoxHolder})
      if (n->activeInHierarchy()) boxes.push_back(n.get());
    if (g.topPanelButtonsWatch->activeInHierarchy())  // the three toggles and the slider
      for (const eng::Node* control : g.topPanelButtonsWatch->Children())
        if (control->activeInHierarchy()) boxes.push_back(control);
    boxes.push_back(g.topStopButtons->child(0));  // the pause button
    // Keeps the comparisons below from passing on a nearly empty list.
    ASSERT_GE(boxes.size(), 3u);
    // Each box is compared with the bar and then with the boxes after it, so a pair is tested
    // once: four boxes make four bar checks and six pair checks.
    for (size_t i = 0; i < boxes.size(); ++i) {
      const eng::ui::DrawItem* a = DrawnItem(items, boxes[i]);
      ASSERT_NE(a, nullptr) << boxes[i]->name;
      EXPECT_FALSE(Overlap(a->bounds, DrawnItem(items, bar)->bounds)) << boxes[i]->name << " under the bar";
      for (size_t j = i + 1; j < boxes.size(); ++j)
        EXPECT_FALSE(Overlap(a->bounds, DrawnItem(items, boxes[j])->bounds)) << boxes[i]->name << ", " << boxes[j]->name;
    }
    // Leaves the game and lets the ending screen settle before the next type starts.
    g.ExitGameMode();
    engine->RunFor(1.5);
  }
}

TEST_F(ScreenStackingSceneTest, EveryStatisticsRowKeepsToOneLine) {
  GamePlayManagerScript& g = game();
  // Wide values: a long game with big counts.
  g.gameStartTime = 0, g.gameEndTime = 3725, g.gamePausedTotalTimeLost = 0;
  // With the times above, the game lasts 3725 seconds, or 1 hour, 2 minutes and 5 seconds, with
  // nothing lost to pauses.
  g.countedSheepTotal = 1234, g.totalSheepJumpsInCurrentGame = 1200, g.maxSheepRushTapsPerSecond = 14;
  g.correctHowManyAnswers = 120, g.howManyAnswerIndex = 130, g.bestClockPerfectWindow = 0.125f;
  for (int type = 0; type < 6; ++type) {
    // Draws the rows directly from the fields set above, so no game has to be played for each of
    // the six types.
    g.DrawEndingScreenScoreDetails(static_cast<GamePlayType>(type));
    for (const eng::Ref<eng::Node>& row : g.scoreDetailRows)
      for (eng::Node* part : row->Children()) {
        const eng::ui::Text* text = part->Get<eng::ui::Text>();
        // Each part of a row has to be a text itself; a part that is not would crash the line
        // count below.
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->lineCount(), 1) << "type " << type << ": " << text->text();
      }
  }
}

TEST_F(ScreenStackingSceneTest, TheCabinetViewHasItsOwnGroundBetweenTheBars) {
  ASSERT_TRUE(eng::InputScript().TapNode(std::string(kHolder) + "MainPanel/CabinetLogo"));
  engine->Step(2);
  eng::Node* holder = hub().LightBulbCabinetHolderTransform.get();
  ASSERT_TRUE(holder->activeInHierarchy());
  const Items items = eng::ui::CollectDrawList();
  // The first child is the view's ground, drawn before its siblings, and its bounds are what must
  // fit between the two bars.
  const eng::ui::DrawItem* ground = DrawnItem(items, holder->child(0));
  ASSERT_NE(ground, nullptr);
  EXPECT_EQ(ground->color.a, 1);
  const eng::Rect bar = DrawnItem(items, hub().TopPanelTransform->child(0))->bounds;
  const eng::Rect strip = DrawnItem(items, Find("MainPanel/Menu"))->bounds;
  EXPECT_FALSE(Overlap(ground->bounds, bar));
  EXPECT_FALSE(Overlap(ground->bounds, strip));
  EXPECT_GT(DrawIndex(items, holder->child(0)), DrawIndex(items, Find("MainPanel/JumpGameButton")))
      << "the view covers the main menu's buttons";
  // Both ways out of the view have to stay clear of the bars, or the player could not reach them.
  for (eng::Node* button : {hub().lightBulbCabinetScript->okButton.get(), Find("LightBulbCabinetHolder/CabinetView/CloseButton")}) {
    ASSERT_NE(button, nullptr);
    const eng::Rect b = DrawnItem(items, button)->bounds;
    EXPECT_FALSE(Overlap(b, bar)) << button->name;
    EXPECT_FALSE(Overlap(b, strip)) << button->name;
  }
  KeepScreenshot("light_bulb_cabinet.png");
}

// Every style's body is opaque under its tint, and a ticked box shows its tick.
TEST_F(ScreenStackingSceneTest, DialogBodiesAreOpaqueInEveryStyleAndATickedBoxShowsItsTick) {
  using Row = TolvernWarningManager_TextObject;
  for (const char* style : {M::kStylePlain, M::kStyleGold, M::kStyleGreen}) {
    SCOPED_TRACE(style);
    WarningRows rows;
    rows.emplace_back(Row(TextType::HeaderText, "Settings"));
    rows.emplace_back(Row(TextType::CheckboxRightNormal, "Ticked", "", "", {}, false, {}, nullptr, true, [](bool) {}));
    rows.emplace_back(Row(TextType::CheckboxRightNormal, "Not ticked", "", "", {}, false, {}, nullptr, false,
                          [](bool) {}));
    // The returned rows are kept because the checks below read the objects created for them
    // through createdObject.
    rows = dialogs().OpenCustomWarning(rows, style);
    engine->Step(2);
    eng::Node* dialog = NewestDialog();
    const Items items = eng::ui::CollectDrawList();
    const eng::ui::DrawItem* body = DrawnItem(items, dialog->Find("Body"));
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->color.a, 1);
    EXPECT_TRUE(ShowingThrough(items, dialog->Find("Body")).empty());
    // The panel image the style tints lies over the body, the rows over both, and the body spans the rows.
    const int tint = DrawIndex(items, dialog->Get<EasyFindInParent>()->Part(M::kPanelImagePart));
    // Together with the next check this fixes the order from bottom to top: body, tinted panel,
    // rows. If the tint came after the rows, it would colour or cover their texts.
    EXPECT_GT(tint, DrawIndex(items, dialog->Find("Body")));
    EXPECT_LT(tint, DrawIndex(items, rows[0]->createdObject.get()));
    for (const auto& row : rows) {
      // Measured from the node's corners and not from the draw list, since a row may be a plain
      // holder that draws nothing itself.
      const eng::Rect r = ScreenRect(*row->createdObject);
      EXPECT_TRUE(r.yMin() >= body->bounds.yMin() && r.yMax() <= body->bounds.yMax()) << row->englishText;
    }
    // Rows 1 and 2 are the ticked and the unticked box; row 0 is the header and has no mark.
    for (size_t i : {size_t{1}, size_t{2}}) {
      auto* parts = rows[i]->createdObject->Get<EasyFindInParent>();
      const eng::ui::DrawItem* mark = DrawnItem(items, parts->Part(2));
      // Part 2 is the mark and part 1 the box under it. The mark must be drawn for row 1 and
      // missing for row 2, so a mark that ignores the state fails in one of them.
      EXPECT_EQ(mark != nullptr, i == 1) << rows[i]->englishText;
      if (mark) {
        EXPECT_GT(DrawIndex(items, parts->Part(2)), DrawIndex(items, parts->Part(1)));
        const auto* tick = dynamic_cast<const eng::ui::Image*>(mark->graphic);
        ASSERT_NE(tick, nullptr);
        EXPECT_TRUE(tick->sprite && tick->sprite->image) << "the mark is a tick, not a plain square";
      }
    }
    // The conversion to std::string compares the characters; two plain char pointers would be
    // compared by address.
    if (std::string(style) == M::kStyleGold) KeepScreenshot("dialog_gold_with_checkboxes.png");
    // Removes this dialog and steps once, so the next style's list is not taken with this body
    // still on the screen.
    eng::Destroy(*dialog);
    engine->Step();
  }
}

}  // namespace
