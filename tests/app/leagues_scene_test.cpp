// The leagues in the app's own scene: the badge on a game button shows its
// type's tier and opens that type's league map, whose arrows step through the
// types; the ending screen's league-map button opens the map of the type just
// played (and its session warning's button the explanation); the farm's
// stones show the tiers; a new month's notice closes.
#include <gtest/gtest.h>

#include <string>

#include "core/main_script.h"
#include "engine/base/date_time.h"
#include "engine/input/input_script.h"
#include "engine/scene/world.h"
#include "gameplay/game_play_manager_script.h"
#include "gameplay/leagues_manager_script.h"
#include "ui/tolvern_warning_manager.h"
#include "app/signed_in_main_scene.h"

using namespace sheep;

namespace {

// Checks that a tier computed from player data reaches the badges, the map stones and the notice,
// and that taps carry the right game type into the league panel. The tests write a league table
// and one score entry into the player data, then have the leagues manager calculate the tiers from
// them. Navigation is checked through the type the panel is currently viewing. Paths given to the
// tap helper are relative to this prefix.
constexpr const char* kHolder = "MainUICanvas/ParentSafeArea/CanvasInnerHolder/";

class LeaguesSceneTest : public testing_support::SignedInMainSceneTest {
 protected:
  LeaguesManagerScript& leagues() { return *hub().leaguesManagerScript; }
  GamePlayManagerScript& game() { return *hub().gamePlayManagerScript; }
  bool PanelShown() { return hub().LeagueTiersPanelTransform->activeSelf(); }
  void Tap(const std::string& path) {
    eng::InputScript in;
    // Fails at once when the node cannot be tapped, so a wrong path is not mistaken for a button
    // that does nothing.
    ASSERT_TRUE(in.TapNode(kHolder + path));
    engine->Step(in.framesPending() + 1);
  }
  // The usual 25 leagues, one per 100 points, and one played score entry.
  void Played(GamePlayType type, int64_t points, eng::DateTime when) {
    GameTypeLeaguesInfo table;
    // Groups 1 to 8 have three tiers each and group 9 has one: 8 * 3 + 1 = 25 leagues, added from
    // lowest to highest.
    for (int group = 1; group <= 9; ++group)
      for (int tier = 1; tier <= (group == 9 ? 1 : 3); ++tier) {
        auto& league = table.all_leagues_info.emplace_back();
        league.rank_group = group;
        league.inner_tier = tier;
      }
    PlayerData& data = hub().GetPlayerData();
    // The table has to be in the player data before the calculation at the end, which places the
    // points in it.
    ASSERT_TRUE(StoreGameTypeLeaguesInfo(data, table));
    // emplace discards earlier scores, so a second call in the same test leaves just the new entry
    // and not two months side by side.
    auto& scores = data.user_game_type_scores_info_result.emplace();
    auto& entry = scores.user_game_scores_info.emplace_back();
    entry.game_type = static_cast<int>(type);
    entry.times_played = 3;
    entry.league_point = points;
    // The date is what sets this month's scores apart from last month's. It is stored as ISO text.
    entry.date_as_today_for_scores = when.ToIso8601();
    leagues().CalculateLeagueTiers(true);
  }
};

TEST_F(LeaguesSceneTest, AGameButtonsBadgeOpensItsLeagueMapWhoseArrowsStepThroughTheTypes) {
  // The badge is a child of the game button, so the tap lands on both areas and the inner one has
  // to win.
  Tap("MainPanel/SheepRushGameButton/LeagueBadge");
  ASSERT_TRUE(PanelShown());
  EXPECT_EQ(leagues().currentViewingGameTypeInLeagueTiersPanel, GamePlayType::SheepRush);
  EXPECT_FALSE(game().inGame) << "the badge takes the tap, not its game button";
  EXPECT_EQ(leagues().createdLeagueTierBoxesInGrid.size(), 26u);

  const struct {
    const char* button;
    GamePlayType shows;
  } steps[] = {{"NextGameTypeButton", GamePlayType::TimeItRight},
               {"NextGameTypeButton", GamePlayType::HowMany},
               {"NextGameTypeButton", GamePlayType::Count},
               {"PreviousGameTypeButton", GamePlayType::HowMany}};
  for (const auto& step : steps) {
    Tap(std::string("LeagueTiersPanel/MainView/") + step.button);
    EXPECT_EQ(leagues().currentViewingGameTypeInLeagueTiersPanel, step.shows) << step.button;
  }
  Tap("LeagueTiersPanel/MainView/CloseButton");
  EXPECT_FALSE(PanelShown());
}

TEST_F(LeaguesSceneTest, TheEndingScreensButtonsOpenTheLeagueMapOfTheTypeJustPlayedAndTheWarningsExplanation) {
  game().StartGameMode(static_cast<int>(GamePlayType::TimeItRight));
  // Waits for the play clock to start, with a limit of 5 s, so that the game is left while it is
  // really running.
  ASSERT_TRUE(engine->RunUntil([&] { return game().gameTimeStarted; }, 5));
  game().ExitGameMode();
  engine->RunFor(1.5);  // faded in
  Tap("GameEndingScreen/Content/LeagueIconHolder/LeagueMapButton");
  EXPECT_TRUE(PanelShown());
  // The type comes from the game just left, as nothing in the test picks one for the panel.
  EXPECT_EQ(leagues().currentViewingGameTypeInLeagueTiersPanel, GamePlayType::TimeItRight);

  // The session warning's information button opens its explanation.
  hub().LeagueTiersPanelTransform->SetActive(false);
  // The button lies under the text, which lies under the holder. Both are switched on by hand
  // because a node shows only while all its parents are active.
  game().gameEndingScreen_SessionWarningsHolder->SetActive(true);
  game().gameEndingScreen_SessionWarningText->SetActive(true);
  engine->Step();
  // Counted before the tap, so the check measures one added dialog whatever was open already.
  const size_t dialogs = hub().tolvernWarningManager->allCreatedCurrentWarnings.size();
  Tap("GameEndingScreen/Content/SessionWarningsHolder/SessionWarningText/MoreInfoButton");
  EXPECT_EQ(hub().tolvernWarningManager->allCreatedCurrentWarnings.size(), dialogs + 1);
}

TEST_F(LeaguesSceneTest, BadgesAndStonesShowAPlayedTypesTierAndANewMonthsNoticeCloses) {
  eng::Node& stones = *leagues().mapLeagueStonesHolder;
  EXPECT_FALSE(stones.activeSelf()) << "nothing played yet";
  const eng::DateTime now = hub().GetServerCorrectedNow();
  // With a league per 100 points, 230 points pass two leagues and land in the third, which is
  // group 1, tier 3. The badge shortens it to I3.
  Played(GamePlayType::Jump, 230, now);  // Iron 3
  LeagueDisplayerObject& badge = *leagues().jumpgame_leaguedisplays.at(0);
  EXPECT_EQ(badge.short_league_text->text(), "I3");
  EXPECT_TRUE(badge.icon_size3->node().activeSelf());
  EXPECT_EQ(badge.icon_size3->sprite, leagues().Iron3_sprite);
  // Two null sprites would also compare equal above, so this check and the next show that a
  // picture exists and that Iron 2 does not share it.
  ASSERT_NE(leagues().Iron3_sprite, nullptr);
  EXPECT_NE(leagues().Iron3_sprite, leagues().Iron2_sprite);
  EXPECT_TRUE(stones.activeSelf());
  EXPECT_EQ(leagues().jumpGameTypeLeagueStoneOnMap->sprite, leagues().Iron3_sprite);
  EXPECT_EQ(leagues().jumpGameTypeLeagueStoneDisplay->sprite, leagues().leagueStoneDisplaySpritesList.at(1));
  EXPECT_EQ(leagues().countgame_leaguedisplays.at(0)->short_league_text->text(), "-") << "Count is unranked";

  // Played last month only: every league is new, and the menu says so until closed.
  Played(GamePlayType::Jump, 230, now.AddMonths(-1));
  eng::Node& notice = *leagues().mainPanelLeaguesWipedTextBox;
  ASSERT_TRUE(notice.activeInHierarchy());
  Tap("MainPanel/InfoTextBoxes/LeaguesWipedTextBox/CloseButton");
  EXPECT_FALSE(notice.activeSelf());
  // Calculates again from the same last-month data. That would bring the notice back if closing it
  // only hid the node and was not remembered.
  leagues().CalculateLeagueTiers(true);
  EXPECT_FALSE(notice.activeSelf()) << "closed for the rest of the month";
}

}  // namespace
