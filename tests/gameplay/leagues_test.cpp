/*
 * Checks the league ladder from the point arithmetic up to the panel, map stones and share
 * picture. The first group of tests calls free functions with a ladder, a server table and score
 * facts: points pick a league by index, and its rank group and inner tier pick the ladder row. The
 * component tests then put the same data into the hub's player data and either recalculate the
 * tiers or open the panel before reading the nodes. Player data alone changes nothing on screen,
 * so that call must follow each change. Later fixtures extend the first one with the tier box
 * template and with the share view.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/add_manager.h"
#include "core/main_script.h"
#include "core/player_data.h"
#include "barn_audio/audio_common_sound_effects_script.h"
#include "core/server_answers.h"
#include "engine/core/log.h"
#include "engine/native/natives.h"
#include "engine/native/share_sheet.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "gameplay/game_play_manager_script.h"
#include "gameplay/leagues_manager_script.h"
#include "market/market_manager_script.h"
#include "ui/easy_find_in_parent.h"
#include "ui/fit_height_if_smaller.h"
#include "ui/localized_text_paragraph.h"
#include "support/engine_fixture.h"

using namespace sheep;
using testing_support::EngineTest;

namespace {

// The usual table: eight groups of three tiers, then the master league; every
// league type has a limit per league.
GameTypeLeaguesInfo UsualTable(int version = 1) {
  GameTypeLeaguesInfo table;
  table.game_type_leagues_info_version_counter = version;
  for (int group = 1; group <= 9; ++group)
    for (int tier = 1; tier <= (group == 9 ? 1 : 3); ++tier) {
      // Leagues are appended in ladder order, so the index is 3 * (group - 1) + tier - 1: group 4
      // tier 2 is index 10. The last group has one tier, which makes 8 * 3 + 1 = 25.
      GameTypeLeaguesInfo_AllLeaguesInfo league;
      league.rank_group = group, league.inner_tier = tier;
      table.all_leagues_info.push_back(league);
    }
  for (GamePlayType type : kLeagueGamePlayTypes) {
    GameTypeLeaguesInfo_GameTypeLimits limits{static_cast<int>(type), {}};
    // The limits run parallel to the leagues, each naming the group and tier it belongs to. The
    // least score is 10 * index + type, so a value found later tells both the league and the game
    // type it came from.
    for (size_t i = 0; i < table.all_leagues_info.size(); ++i)
      limits.limits.push_back({table.all_leagues_info[i].rank_group, table.all_leagues_info[i].inner_tier,
                               static_cast<int>(10 * i + static_cast<int>(type)), 0});
    table.game_type_limits.push_back(limits);
  }
  return table;
}

// The ladder as the component builds it.
std::vector<LeagueTierObject> Ladder() {
  LeaguesManagerScript leagues;
  // Awake fills the list without any scene around the component, so the pure lookups need no
  // engine fixture.
  leagues.Awake();
  return leagues.leagueTiersList;
}

// Row 0 is Null and row 1 Unranked, so the league at index n has tier n + 2.
LeagueTier TierAt(int index) { return static_cast<LeagueTier>(index); }

TEST(LeagueTiers, TheLadderHasItsRowsInTierOrder) {
  std::vector<LeagueTierObject> ladder = Ladder();
  ASSERT_EQ(ladder.size(), static_cast<size_t>(kLeagueTierCount));
  for (int i = 0; i < kLeagueTierCount; ++i) EXPECT_EQ(ladder[i].leagueTierEnum, TierAt(i)) << i;
  EXPECT_EQ(ladder[0].abbreviation, ladder[1].abbreviation) << "the Null row borrows Unranked's texts";
  // Row 12 is the league at index 10: 10 / 3 = 3 gives group 4, and the remainder 1 gives tier 2.
  EXPECT_EQ(ladder[12].rank_group, 4);  // Gold 2
  EXPECT_EQ(ladder[12].inner_tier, 2);
  EXPECT_EQ(ladder[12].display_tier, 2);
  EXPECT_EQ(ladder[26].rank_group, 9);
  // The master league has the single inner tier 1 but is displayed as tier 3, so the two values
  // must not be mixed up.
  EXPECT_EQ(ladder[26].display_tier, 3);
}

// Every boundary of the 25 leagues, one point below, at and the last point of it.
TEST(LeagueTiers, PointsFindTheirLeagueAtAndAroundEveryBoundary) {
  const std::vector<LeagueTierObject> ladder = Ladder();
  const std::optional<GameTypeLeaguesInfo> table = UsualTable();
  for (int league = 0; league < 25; ++league) {
    const LeagueTier expected = TierAt(league + 2);
    // Each league spans 100 points: index 11 runs from 1100 to 1199. One point less than its start
    // belongs to the row before.
    for (int64_t points : {int64_t{100} * league, int64_t{100} * league + 99}) {
      LeagueForPoints found = FindLeagueForPoints(ladder, table, points, 1);
      ASSERT_TRUE(found.tierRow) << points;
      EXPECT_EQ(found.tierRow->leagueTierEnum, expected) << points;
      EXPECT_EQ(found.leagueIndex, league) << points;
      ASSERT_TRUE(found.limit && found.league) << points;
      // Type 1 is Jump and the limit is 10 * index + 1, so this also proves that the limit was
      // taken from the right type's list.
      EXPECT_EQ(found.limit->min_required_score, 10 * league + 1) << "Jump's limit of that league";
    }
    if (league > 0) {
      EXPECT_EQ(FindLeagueForPoints(ladder, table, 100 * league - 1, -1).tierRow->leagueTierEnum, TierAt(league + 1));
    }
  }
  struct Case {
    int64_t points;
    LeagueTier tier;
    int index;
  };
  // Points below zero are held at the first league, and points past the start of the last one stay
  // in it, so the index remains between 0 and 24.
  for (Case c : {Case{-1, LeagueTier::Iron1, 0}, Case{-500, LeagueTier::Iron1, 0},
                 Case{2400, LeagueTier::MasterLeague, 24}, Case{999999, LeagueTier::MasterLeague, 24}}) {
    LeagueForPoints found = FindLeagueForPoints(ladder, table, c.points, -1);
    EXPECT_EQ(found.tierRow->leagueTierEnum, c.tier) << c.points;
    EXPECT_EQ(found.leagueIndex, c.index) << c.points;
    EXPECT_FALSE(found.limit) << "no game type asked";
  }
}

TEST(LeagueTiers, WithoutATableOrWithAnEmptyOneTheLookupFindsTheNullRowAndNoLeague) {
  const std::vector<LeagueTierObject> ladder = Ladder();
  for (const std::optional<GameTypeLeaguesInfo>& table :
       {std::optional<GameTypeLeaguesInfo>{}, std::optional<GameTypeLeaguesInfo>{GameTypeLeaguesInfo{}}}) {
    // 5000 / 100 = 50 comes back as it is, because there is no league count to clamp it to. A
    // caller must check the league before using the index on a table.
    LeagueForPoints found = FindLeagueForPoints(ladder, table, 5000, 0);
    EXPECT_EQ(found.leagueIndex, 50) << "unclamped";
    EXPECT_FALSE(found.league);
    EXPECT_FALSE(found.limit);
    ASSERT_TRUE(found.tierRow);
    EXPECT_EQ(found.tierRow->leagueTierEnum, LeagueTier::Null);
  }
}

// A league the ladder lacks finds no row, and the game type shows no tier.
TEST(LeagueTiers, ALeagueWithoutATierRowMapsToNone) {
  const std::vector<LeagueTierObject> ladder = Ladder();
  std::optional<GameTypeLeaguesInfo> table = UsualTable();
  // 150 points give index 1, whose league now asks for tier 7 of group 1. The limits still name
  // tier 2 for that place, so neither a row nor a limit is found, though the group and tier are
  // still reported.
  table->all_leagues_info[1].inner_tier = 7;
  LeagueForPoints found = FindLeagueForPoints(ladder, table, 150, 0);
  EXPECT_EQ(found.rankGroup, 1);
  EXPECT_EQ(found.innerTier, 7);
  EXPECT_FALSE(found.tierRow);
  EXPECT_FALSE(found.limit);

  const eng::DateTime now(2026, 5, 10);
  auto tiers = CalculateGameLeagueTiers(ladder, table, {{0, 3, "2026-05-09T00:00:00Z", 150, 150}}, now);
  EXPECT_EQ(tiers.at(GamePlayType::Count), LeagueTier::Null);
}

// The month of the last score day against the month of now, year included.
TEST(LeagueTiers, TheMonthlyWipeFallsAtTheMonthBoundary) {
  const std::vector<LeagueTierObject> ladder = Ladder();
  const std::optional<GameTypeLeaguesInfo> table = UsualTable();
  struct Case {
    const char* now;
    const char* day;
    int64_t timesPlayed;
    LeagueTier tier;
  };
  // 650 points are index 6, group 3 tier 1, hence Silver1; the highest value of 900 plays no part
  // here. The same month of another year counts as wiped, and a day that is empty or cannot be
  // parsed ranks nothing.
  const Case cases[] = {
      {"2026-12-01T00:00:00Z", "2026-11-30T23:59:59Z", 4, LeagueTier::Unranked},
      {"2026-12-01T00:00:00Z", "2026-12-01T00:00:00Z", 4, LeagueTier::Silver1},
      {"2026-12-31T23:59:59Z", "2026-12-01T00:00:00Z", 4, LeagueTier::Silver1},
      {"2027-01-01T00:00:00Z", "2026-12-31T23:59:59Z", 4, LeagueTier::Unranked},
      {"2026-12-15T00:00:00Z", "2025-12-15T00:00:00Z", 4, LeagueTier::Unranked},
      {"2026-12-15T00:00:00Z", "2026-12-15T00:00:00Z", 0, LeagueTier::Unranked},
      {"2026-12-15T00:00:00Z", "", 4, LeagueTier::Unranked},
      {"2026-12-15T00:00:00Z", "not a date", 4, LeagueTier::Unranked},
  };
  for (const Case& c : cases) {
    const eng::DateTime now = ParseServerDateTime(c.now);
    auto tiers = CalculateGameLeagueTiers(ladder, table, {{2, c.timesPlayed, c.day, 650, 900}}, now);
    EXPECT_EQ(tiers.at(GamePlayType::SheepRush), c.tier) << c.now << " / " << c.day;
    EXPECT_EQ(tiers.size(), 6u);
    EXPECT_EQ(tiers.at(GamePlayType::Count), LeagueTier::Unranked) << "no entry";
  }
  // Played this month, but without a table there is no league to name: the result is Null, which
  // is kept apart from Unranked.
  auto noTable = CalculateGameLeagueTiers(ladder, std::nullopt, {{2, 1, "2026-12-15T00:00:00Z", 650, 650}},
                                          ParseServerDateTime("2026-12-20T00:00:00Z"));
  EXPECT_EQ(noTable.at(GamePlayType::SheepRush), LeagueTier::Null);
}

TEST(LeagueTiers, TheWipeNoticeShowsUntilClosedAndReturnsNextMonth) {
  std::map<GamePlayType, LeagueTier> unranked, ranked;
  for (GamePlayType type : kLeagueGamePlayTypes) unranked[type] = ranked[type] = LeagueTier::Unranked;
  // Watch is Null in the first map, and the notice must still show; a real tier such as the Iron1
  // of HowMany in the other map suppresses it.
  unranked[GamePlayType::Watch] = LeagueTier::Null;
  ranked[GamePlayType::HowMany] = LeagueTier::Iron1;
  const eng::DateTime now(2026, 3, 1), closedLastMonth(2026, 2, 28, 23), closedThisMonth(2026, 3, 1);
  struct Case {
    bool playedAny;
    const std::map<GamePlayType, LeagueTier>* tiers;
    eng::DateTime closed;
    bool shown;
  };
  // The minimum date stands for a notice never closed. A closing one hour before the month turns
  // no longer hides it, and one in March of the year before does not hide it either.
  for (Case c : {Case{true, &unranked, eng::DateTime::Min(), true}, Case{true, &unranked, closedLastMonth, true},
                 Case{true, &unranked, closedThisMonth, false}, Case{true, &unranked, eng::DateTime(2025, 3, 1), true},
                 Case{false, &unranked, eng::DateTime::Min(), false}, Case{true, &ranked, eng::DateTime::Min(), false}})
    EXPECT_EQ(ShouldShowLeaguesWipedNotice(c.playedAny, *c.tiers, c.closed, now), c.shown)
        << c.playedAny << " " << c.closed.ToIso8601();
}

TEST(LeagueTiers, ThePanelCyclesThroughTheLeagueTypesAndWraps) {
  using G = GamePlayType;
  struct Case {
    G viewed;
    bool next;
    G shown;
  };
  // HowMany and Count are neighbours across the wrap, so Watch has no place in the cycle. From
  // Watch the step forward leads to Count, and the step back to TimeItRight, not to HowMany.
  for (Case c : {Case{G::Count, true, G::Jump}, Case{G::HowMany, true, G::Count}, Case{G::Count, false, G::HowMany},
                 Case{G::SheepRush, false, G::Jump}, Case{G::Watch, true, G::Count},
                 Case{G::Watch, false, G::TimeItRight}})
    EXPECT_EQ(NextLeagueGameType(c.viewed, c.next), c.shown) << static_cast<int>(c.viewed) << c.next;
}

TEST(LeagueTiers, TheHighestTierNeedsAPlayedEntry) {
  const std::vector<LeagueTierObject> ladder = Ladder();
  const std::optional<GameTypeLeaguesInfo> table = UsualTable();
  // The highest points of 1200 are index 12, group 5 tier 1, so Platinum1. The 50 current points
  // and the old date do not matter, but an entry with no games played gives Unranked whatever its
  // points say.
  LeagueScoreFacts played{1, 3, "2026-01-01T00:00:00Z", 50, 1200}, never{1, 0, "", 50, 1200};
  EXPECT_EQ(HighestLeagueTier(ladder, table, &played), LeagueTier::Platinum1) << "last month's best still counts";
  EXPECT_EQ(HighestLeagueTier(ladder, table, &never), LeagueTier::Unranked);
  EXPECT_EQ(HighestLeagueTier(ladder, table, nullptr), LeagueTier::Unranked);
}

// A table that cannot serve is refused as a whole; the stored one stays.
TEST(LeagueTiers, AnEmptyOrMismatchedTableIsRefusedAndTheStoredOneStays) {
  struct Case {
    const char* what;
    void (*spoil)(GameTypeLeaguesInfo&);
  };
  // Each entry spoils one thing in an otherwise good table. Unranked has a ladder row and is still
  // refused as a league; a limits list must have one entry per league; and index 5 is group 2 tier
  // 3, so a limit naming tier 1 there does not match.
  const Case cases[] = {
      {"no leagues", [](GameTypeLeaguesInfo& t) { t.all_leagues_info.clear(); }},
      {"a league off the ladder", [](GameTypeLeaguesInfo& t) { t.all_leagues_info[3].rank_group = 12; }},
      {"an Unranked league", [](GameTypeLeaguesInfo& t) { t.all_leagues_info[0] = {}; }},
      {"a short limits list", [](GameTypeLeaguesInfo& t) { t.game_type_limits[2].limits.pop_back(); }},
      {"limits of another league", [](GameTypeLeaguesInfo& t) { t.game_type_limits[4].limits[5].for_inner_tier = 1; }},
  };
  for (const Case& c : cases) {
    PlayerData data;
    ASSERT_TRUE(StoreGameTypeLeaguesInfo(data, UsualTable(3)));
    // The spoiled table carries version 4, so a stored counter of 3 with all 25 leagues shows that
    // no part of the new one was taken over.
    GameTypeLeaguesInfo spoiled = UsualTable(4);
    c.spoil(spoiled);
    eng::LogCapture log;
    EXPECT_FALSE(StoreGameTypeLeaguesInfo(data, spoiled)) << c.what;
    ASSERT_TRUE(data.game_type_leagues_info) << c.what;
    EXPECT_EQ(data.game_type_leagues_info->game_type_leagues_info_version_counter, 3) << c.what;
    EXPECT_EQ(data.game_type_leagues_info->all_leagues_info.size(), 25u) << c.what;
    EXPECT_TRUE(log.Contains("league table is refused")) << c.what;
  }
  PlayerData fresh;
  EXPECT_FALSE(StoreGameTypeLeaguesInfo(fresh, GameTypeLeaguesInfo{}));
  EXPECT_FALSE(fresh.game_type_leagues_info) << "nothing stored stays nothing";
  EXPECT_TRUE(StoreGameTypeLeaguesInfo(fresh, UsualTable(9)));
  EXPECT_EQ(fresh.game_type_leagues_info->game_type_leagues_info_version_counter, 9);
}

// The component over a hub: the badges, the holders and the wipe notice.
class LeaguesManagerTest : public EngineTest {
 protected:
  LeaguesManagerTest() {
    // The hub node stays inactive: it serves as a holder of player data and manager references
    // only.
    hub = &eng::NewObject("Hub", nullptr, false).Add<MainScript>();
    canvas = &eng::NewUiObject("Canvas");
    canvas->Add<eng::ui::Canvas>();
    badge = &AddManager<LeagueDisplayerObject>(eng::NewUiObject("Badge", canvas), *hub);
    for (auto* icon : {&badge->icon_size1, &badge->icon_size2, &badge->icon_size3})
      *icon = &eng::NewUiObject("Icon", canvas).Add<eng::ui::Image>();
    badge->short_league_text = &eng::NewUiObject("Abbreviation", canvas).Add<eng::ui::Text>();
    badge->hideIfNeverAnyGamePlayed = true;
    badge->parentHolder = &eng::NewUiObject("Holder", canvas);
    notice = &eng::NewUiObject("WipeNotice", canvas);
    stones = &eng::NewObject("Stones");
    // Created inactive so that its fields and the hub's reference are all in place before the
    // component wakes. Activating it and stepping once below then runs the first calculation over
    // complete data.
    eng::Node& node = eng::NewObject("Leagues", nullptr, false);
    leagues = &AddManager<LeaguesManagerScript>(node, *hub);
    leagues->countgame_leaguedisplays = {badge};
    leagues->mainPanelLeaguesWipedTextBox = notice;
    leagues->mapLeagueStonesHolder = stones;
    leagues->Gold3_sprite = Picture();
    leagues->Unranked_sprite = Picture();
    leagues->MasterLeague_sprite = Picture();
    // The icon sits two levels below the holder because the layout moves the icon's grandparent;
    // the map stone test reaches the holder by the same two steps.
    eng::Node& stoneHolder = eng::NewObject("StoneHolder");
    eng::Node& iconParent = eng::NewObject("IconParent", &stoneHolder);
    leagues->countGameTypeLeagueStoneOnMap = &eng::NewUiObject("TierIcon", &iconParent).Add<eng::ui::Image>();
    leagues->countGameTypeLeagueStoneDisplay = &eng::NewObject("Stone").Add<eng::SpriteRenderer>();
    leagues->countGameTypeLeagueStoneOnMap_GameIcon = &eng::NewObject("GameIcon");
    // One picture per rank group, indexed by the group itself: 0 for Unranked, 1 to 9 for the
    // leagues.
    for (int group = 0; group < 10; ++group) leagues->leagueStoneDisplaySpritesList.push_back(Picture());
    hub->leaguesManagerScript = leagues;
    node.SetActive(true);
    engine->Step();
  }

  void Played(int64_t timesPlayed, eng::DateTime day, int64_t points, int64_t highest = 0) {
    PlayerData& data = hub->GetPlayerData();
    const std::string doc = R"({"user_game_scores_info":[{"game_type":0,"times_played":)" +
                            std::to_string(timesPlayed) + R"(,"date_as_today_for_scores":")" + day.ToIso8601() +
                            R"(","league_point":)" + std::to_string(points) +
                            R"(,"highest_league_point_reached":)" + std::to_string(highest) + "}]}";
    // Replaces the whole result, so after each call there is one entry, for Count (game type 0),
    // and no trace of the one before. Every other type has no entry. The tiers stay as they were
    // until they are calculated again.
    data.user_game_type_scores_info_result.emplace();
    ASSERT_TRUE(eng::json::ReadLenient(*eng::json::Parse(doc).doc, *data.user_game_type_scores_info_result,
                                       [](const std::string&) {}));
  }
  static LeaguesManagerScript::Picture Picture() { return std::make_shared<eng::ui::Sprite>(); }
  bool Shown(eng::ui::Image* image) const { return image->node().activeSelf(); }

  MainScript* hub = nullptr;
  eng::Node* canvas = nullptr;
  LeagueDisplayerObject* badge = nullptr;
  eng::Node *notice = nullptr, *stones = nullptr;
  LeaguesManagerScript* leagues = nullptr;
};

TEST_F(LeaguesManagerTest, ANeverPlayedPlayerSeesNoStonesNoMarkedBadgeAndNoNotice) {
  EXPECT_EQ(leagues->userCalculatedGameLeagueTiers.size(), 6u) << "calculated at start";
  EXPECT_FALSE(stones->activeSelf());
  EXPECT_FALSE(badge->parentHolder->activeSelf());
  EXPECT_FALSE(notice->activeSelf());
  EXPECT_EQ(badge->tier(), LeagueTier::Unranked);
}

TEST_F(LeaguesManagerTest, BadgesShowTheirTierInTheSlotOfItsSize) {
  const eng::DateTime now = hub->GetServerCorrectedNow();
  hub->GetPlayerData().game_type_leagues_info = UsualTable();
  // 1150 points are index 11, group 4 tier 3. The display tier picks the icon slot, so the third
  // one shows and the other two are hidden.
  Played(2, now, 1150);  // Gold 3
  leagues->CalculateLeagueTiers(true);
  EXPECT_EQ(badge->tier(), LeagueTier::Gold3);
  EXPECT_FALSE(Shown(badge->icon_size1.get()));
  EXPECT_FALSE(Shown(badge->icon_size2.get()));
  ASSERT_TRUE(Shown(badge->icon_size3.get()));
  EXPECT_EQ(badge->icon_size3->sprite, leagues->Gold3_sprite);
  EXPECT_EQ(badge->short_league_text->text(), "G3");
  EXPECT_TRUE(stones->activeSelf());
  EXPECT_TRUE(badge->parentHolder->activeSelf());
  EXPECT_FALSE(notice->activeSelf()) << "a ranked league type";

  // Played this month without a table: Null, drawn as Unranked in grey in the smallest slot.
  hub->GetPlayerData().game_type_leagues_info.reset();
  leagues->CalculateLeagueTiers(true);
  EXPECT_EQ(badge->tier(), LeagueTier::Null);
  ASSERT_TRUE(Shown(badge->icon_size1.get()));
  EXPECT_FALSE(Shown(badge->icon_size3.get()));
  EXPECT_EQ(badge->icon_size1->sprite, leagues->Unranked_sprite);
  EXPECT_EQ(badge->icon_size1->color, (eng::Color{0.5f, 0.5f, 0.5f, 1}));
}

TEST_F(LeaguesManagerTest, ClosingTheWipeNoticeKeepsItAwayForTheMonth) {
  const eng::DateTime now = hub->GetServerCorrectedNow();
  hub->GetPlayerData().game_type_leagues_info = UsualTable();
  // The entry's 900 points would be a league if they were from this month. A month back they are
  // wiped, so no type is ranked although games were played, which is the state the notice is for.
  Played(5, now.AddMonths(-1), 900);
  leagues->CalculateLeagueTiers(true);
  EXPECT_EQ(leagues->userCalculatedGameLeagueTiers.at(GamePlayType::Count), LeagueTier::Unranked);
  EXPECT_TRUE(notice->activeSelf());
  leagues->CloseMonthlyLeagueWipeInfoText();
  EXPECT_FALSE(notice->activeSelf());
  EXPECT_TRUE(InSameMonth(hub->GetPlayerData().lastTimeMonthlyLeagueWipeInfoTextIgnored, now));
  // Closing stores its time in the player data, and this recalculation must read it there instead
  // of showing the notice again.
  leagues->CalculateLeagueTiers(true);
  EXPECT_FALSE(notice->activeSelf());
}

TEST_F(LeaguesManagerTest, ThePanelShowsTheViewedTypesPointsAndKeepsThemWithoutAnEntry) {
  for (auto* text : {&leagues->leagueTiersPanel_CurrentLeaguePointsText,
                     &leagues->leagueTiersPanel_TodayEarnedPointsText,
                     &leagues->leagueTiersPanel_HighestReachedPointsText})
    *text = &eng::NewUiObject("Points", canvas).Add<eng::ui::Text>();
  leagues->leagueTiersPanel = &eng::NewUiObject("Panel", canvas);
  leagues->leagueTiersPanel->SetActive(false);
  const std::string kPoints420 = std::string("420") + LeaguesManagerScript::kLeaguePointsSuffix;
  hub->GetPlayerData().game_type_leagues_info = UsualTable();
  Played(3, hub->GetServerCorrectedNow(), 420);
  leagues->OpenLeagueTiersPanel(0);
  EXPECT_TRUE(leagues->leagueTiersPanel->activeSelf());
  EXPECT_EQ(leagues->leagueTiersPanel_CurrentLeaguePointsText->text(), kPoints420);
  // The entry's highest points are 0, which is index 0: an entry with games played starts at the
  // first league, not at Unranked.
  EXPECT_EQ(leagues->leagueTiersPanelHighestTier, LeagueTier::Iron1) << "a played entry without highest points";

  leagues->OpenNextGameTypeInLeagueTiersPanel(true);  // Jump: no entry
  EXPECT_EQ(leagues->currentViewingGameTypeInLeagueTiersPanel, GamePlayType::Jump);
  // Jump has no entry, so the text written for Count is left standing instead of being cleared.
  EXPECT_EQ(leagues->leagueTiersPanel_CurrentLeaguePointsText->text(), kPoints420);

  // Changed while Jump is in view; going back to Count has to read the new entry, find it wiped
  // and write the text for no points.
  Played(3, hub->GetServerCorrectedNow().AddMonths(-1), 420);
  leagues->OpenNextGameTypeInLeagueTiersPanel(false);  // Count again, wiped
  EXPECT_EQ(leagues->leagueTiersPanel_CurrentLeaguePointsText->text(), LeaguesManagerScript::kNoLeaguePointsText);
}

TEST_F(LeaguesManagerTest, TheNewLeagueViewShowsBothIconsAtTheirSizes) {
  leagues->leagueTiersPanel_MainView = &eng::NewUiObject("MainView", canvas);
  leagues->leagueTiersPanel_NewLeagueView = &eng::NewUiObject("NewLeagueView", canvas);
  leagues->newLeagueBox_OldLeagueIconImage = &eng::NewUiObject("Old", canvas).Add<eng::ui::Image>();
  leagues->newLeagueBox_NewLeagueIconImage = &eng::NewUiObject("New", canvas).Add<eng::ui::Image>();
  leagues->newLeagueBox_LeagueAbbreviation = &eng::NewUiObject("Abbreviation", canvas).Add<eng::ui::Text>();
  leagues->newLeagueBox_LeaguePointsText = &eng::NewUiObject("Points", canvas).Add<eng::ui::Text>();
  leagues->newLeagueBox_HighestEverInfoText = &eng::NewUiObject("HighestEver", canvas);
  Played(2, hub->GetServerCorrectedNow(), 2450);
  struct Case {
    LeagueTier oldTier, newTier;
    float oldSide, newSide;
    bool oldGrey;
  };
  for (Case c : {Case{LeagueTier::Unranked, LeagueTier::Iron2, 350, 475, true},
                 Case{LeagueTier::Legendary3, LeagueTier::MasterLeague, 600, 630, false}}) {
    // The last argument also decides whether the highest-ever line shows, so one field of the case
    // serves for both. The grey of the old icon goes with Unranked as the old tier.
    leagues->ShowNewLeagueResult(GamePlayType::Count, c.oldTier, c.newTier, c.oldGrey);
    EXPECT_FALSE(leagues->leagueTiersPanel_MainView->activeSelf());
    EXPECT_TRUE(leagues->leagueTiersPanel_NewLeagueView->activeSelf());
    EXPECT_EQ(leagues->newLeagueBox_OldLeagueIconImage->node().rect()->sizeDelta().x, c.oldSide);
    EXPECT_EQ(leagues->newLeagueBox_NewLeagueIconImage->node().rect()->sizeDelta().y, c.newSide);
    EXPECT_EQ(leagues->newLeagueBox_OldLeagueIconImage->color == eng::Color::White(), !c.oldGrey);
    EXPECT_EQ(leagues->newLeagueBox_LeagueAbbreviation->text(),
              leagues->leagueTiersList[static_cast<int>(c.newTier)].abbreviation);
    EXPECT_EQ(leagues->newLeagueBox_HighestEverInfoText->activeSelf(), c.oldGrey);
  }
  // Both rounds read the points from the player data entry, not from the tiers passed in, which is
  // why 2450 appears here.
  EXPECT_EQ(leagues->newLeagueBox_LeaguePointsText->text(),
            std::string("2450") + LeaguesManagerScript::kLeaguePointsSuffix);
}

// The stone grows with the rank group and the icon on it with the display tier.
TEST_F(LeaguesManagerTest, MapStonesAreLaidOutByRankGroupAndDisplayTier) {
  hub->GetPlayerData().game_type_leagues_info = UsualTable();
  eng::ui::Image& icon = *leagues->countGameTypeLeagueStoneOnMap;
  eng::SpriteRenderer& stone = *leagues->countGameTypeLeagueStoneDisplay;
  eng::Node& holder = *icon.node().parent()->parent();
  eng::Node& gameIcon = *leagues->countGameTypeLeagueStoneOnMap_GameIcon;
  struct Case {
    int64_t points;
    int group;
    float iconScale, iconY, stoneX, stoneY, stoneScaleY, holderY, gameIconY;
  };
  // The points are chosen by league: 1150 is index 11 (group 4, display tier 3), 2600 is held at
  // index 24 (group 9, display tier 3), 150 is index 1 (group 1, display tier 2). Group 9 is the
  // one case here whose stone is also moved from its origin.
  const Case cases[] = {{1150, 4, 1.8f, 106, 0, 0, 46, 370, -270},        // Gold 3
                        {2600, 9, 2.1f, 145, -10, 130, 80, 700, -370},   // Master league
                        {150, 1, 1.4f, 53, 0, 0, 33, 330, -230}};        // Iron 2
  for (const Case& c : cases) {
    Played(1, hub->GetServerCorrectedNow(), c.points);
    leagues->CalculateLeagueTiers(true);
    EXPECT_FLOAT_EQ(icon.node().transform().localScale().x, c.iconScale) << c.points;
    EXPECT_FLOAT_EQ(icon.node().transform().localPosition().y, c.iconY) << c.points;
    EXPECT_EQ(icon.color, eng::Color::White());
    EXPECT_EQ(stone.sprite, leagues->leagueStoneDisplaySpritesList[c.group]) << c.points;
    EXPECT_FLOAT_EQ(stone.node().transform().localScale().y, c.stoneScaleY) << c.points;
    EXPECT_FLOAT_EQ(stone.node().transform().localPosition().x, c.stoneX) << c.points;
    EXPECT_FLOAT_EQ(stone.node().transform().localPosition().y, c.stoneY) << c.points;
    EXPECT_FLOAT_EQ(holder.transform().localPosition().y, c.holderY) << c.points;
    EXPECT_FLOAT_EQ(gameIcon.transform().localPosition().y, c.gameIconY) << c.points;
  }
  // No games played, so 2600 points count for nothing: the stone takes picture 0 and the icon
  // turns grey, which the previous rounds had set to white.
  Played(0, hub->GetServerCorrectedNow(), 2600);
  leagues->CalculateLeagueTiers(true);
  EXPECT_EQ(icon.color, (eng::Color{0.5f, 0.5f, 0.5f, 1})) << "Unranked";
  EXPECT_EQ(stone.sprite, leagues->leagueStoneDisplaySpritesList[0]);
}

}  // namespace

namespace {

// The tier box template with its fourteen parts, as the scene lays it out.
class LeagueTierBoxesTest : public LeaguesManagerTest {
 protected:
  LeagueTierBoxesTest() {
    eng::Node& list = eng::NewUiObject("TierBoxes", canvas);
    eng::Node& box = eng::NewUiObject("TierBoxTemplate", &list, false);
    auto& parts = box.Add<EasyFindInParent>();
    // Parts are found by position, so this order is a contract with the box code. As the tests
    // below read them: 0 marker, 1 connector, 2 abbreviation, 4 tier icon, 6 second English name,
    // 7 ring, 9 points, 10 and 11 the award, 13 least score. A component missing on its part would
    // make the helpers here read through null.
    for (int part = 0; part < 14; ++part) {
      eng::Node& node = eng::NewUiObject("Part" + std::to_string(part), &box);
      if (part == 0 || part == 1 || part == 3 || part == 4 || part == 7) node.Add<eng::ui::Image>();
      if (part == 8 || part == 10) node.Add<eng::ui::OpacityGroup>();
      if (part == 2 || part == 5 || part == 6 || part == 9 || part == 11 || part == 13) node.Add<eng::ui::Text>();
      parts.easyAccess.push_back(&node);
    }
    leagues->leagueTiersPanelLeaugeTierBoxPrototype = &box;
    for (auto* picture : {&leagues->circle_vector, &leagues->empty_circle_vector, &leagues->star_vector,
                          &leagues->empty_star_vector})
      *picture = Picture();
    GameTypeLeaguesInfo table = UsualTable();
    // Index 1 is Iron 2. It gets one award in cash and one in a currency code made up for the
    // test.
    table.all_leagues_info[1].reach_award_currency_array = {{"cash", "2.5"}, {"nope", "1"}};  // Iron 2
    hub->GetPlayerData().game_type_leagues_info = table;
  }
  EasyFindInParent& BoxOf(LeagueTier tier) {
    // The Null row gets no box, so Unranked is at 0 and the master league at 25. Asking for Null
    // would wrap the index and make at() throw.
    return *leagues->createdLeagueTierBoxesInGrid.at(static_cast<size_t>(tier) - 1);
  }
  eng::Node& PartOf(LeagueTier tier, size_t part) { return *BoxOf(tier).Part(part); }
  eng::ui::Image& ImageOf(LeagueTier tier, size_t part) { return *PartOf(tier, part).Get<eng::ui::Image>(); }
  const std::string& TextOf(LeagueTier tier, size_t part) { return PartOf(tier, part).Get<eng::ui::Text>()->text(); }
  float SideOf(LeagueTier tier, size_t part) { return PartOf(tier, part).rect()->sizeDelta().x; }
};

TEST_F(LeagueTierBoxesTest, OneBoxPerTierIsBuiltOnceAndRebuiltWhenTheLanguageChanges) {
  auto* title = &eng::NewUiObject("Title", canvas).Add<LocalizedTextParagraph>();
  leagues->leagueTiersPanelCurrentViewingGameTypeText = title;
  hub->GetPlayerData().language = "English";
  Played(2, hub->GetServerCorrectedNow(), 150);
  leagues->OpenLeagueTiersPanel(0);
  ASSERT_EQ(leagues->createdLeagueTierBoxesInGrid.size(), 26u);
  EXPECT_FALSE(leagues->leagueTiersPanelLeaugeTierBoxPrototype->activeSelf()) << "the template stays hidden";
  EXPECT_EQ(TextOf(LeagueTier::Unranked, 2), "-");
  // The points line is 100 * (tier - 2), which gives -100 for Unranked, 0 for Iron1 and 2400 for
  // the master league.
  EXPECT_EQ(TextOf(LeagueTier::Unranked, 9), "-100");
  EXPECT_FALSE(PartOf(LeagueTier::Unranked, 8).activeSelf());
  EXPECT_FALSE(PartOf(LeagueTier::Unranked, 10).activeSelf()) << "no award below the first league";
  EXPECT_EQ(ImageOf(LeagueTier::Unranked, 4).color, (eng::Color{0.5f, 0.5f, 0.5f, 1}));
  EXPECT_EQ(TextOf(LeagueTier::Iron1, 9), "0");
  EXPECT_EQ(TextOf(LeagueTier::MasterLeague, 9), "2400");
  EXPECT_EQ(TextOf(LeagueTier::MasterLeague, 2), "M");
  EXPECT_FALSE(PartOf(LeagueTier::MasterLeague, 1).activeSelf()) << "no connector above the top";
  EXPECT_TRUE(PartOf(LeagueTier::Legendary3, 1).activeSelf());
  // The icon's side follows the display tier: 280 for Gold 2 and 360 for Gold 3. The master league
  // is larger still, at 440.
  EXPECT_EQ(SideOf(LeagueTier::MasterLeague, 4), 440);
  EXPECT_EQ(SideOf(LeagueTier::Gold3, 4), 360);
  EXPECT_EQ(SideOf(LeagueTier::Gold2, 4), 280);
  EXPECT_FALSE(PartOf(LeagueTier::Gold2, 6).activeSelf()) << "no second English name in English";
  EXPECT_EQ(TextOf(LeagueTier::Iron2, 11), "First reach: 2.5 <sprite name=\"cash\">, " +
                                               MarketManagerScript::FormatCurrencyAmountText("nope", eng::Decimal()));
  // A league without awards keeps the bare lead-in, while awards are joined with a comma and a
  // space.
  EXPECT_EQ(TextOf(LeagueTier::Iron1, 11), "First reach: ");
  EXPECT_EQ(title->LocalizationKeys, std::vector<std::string>{"league_panel_game_type_count"});
  leagues->OpenLeagueTiersPanel(static_cast<int>(GamePlayType::Watch));
  EXPECT_TRUE(title->LocalizationKeys.empty()) << "Watch has no league title";

  // These references do not keep the boxes alive, so the same copy serves to compare identity now
  // and to see the old boxes gone after the rebuild.
  const std::vector<eng::Ref<EasyFindInParent>> first = leagues->createdLeagueTierBoxesInGrid;
  leagues->OpenNextGameTypeInLeagueTiersPanel(true);
  EXPECT_EQ(leagues->createdLeagueTierBoxesInGrid, first) << "same language: the boxes are reused";

  hub->GetPlayerData().language = "German";
  leagues->OpenLeagueTiersPanel(0);
  ASSERT_EQ(leagues->createdLeagueTierBoxesInGrid.size(), 26u);
  EXPECT_NE(leagues->createdLeagueTierBoxesInGrid.front(), first.front()) << "rebuilt in the new language";
  // The old boxes are removed only when a frame runs, so without this step the reference below
  // could still be valid.
  engine->Step();
  EXPECT_FALSE(first.front()) << "the old boxes are gone";
  EXPECT_TRUE(PartOf(LeagueTier::Gold2, 6).activeSelf());
  EXPECT_EQ(TextOf(LeagueTier::Gold2, 6), "Gold 2");
}

TEST_F(LeagueTierBoxesTest, BoxesMarkTheReachedTiersTheCurrentOneAndTheHighestEver) {
  Played(2, hub->GetServerCorrectedNow(), 1050, 1250);  // Gold 2 now, Platinum 1 at best
  leagues->OpenLeagueTiersPanel(0);
  ASSERT_EQ(leagues->createdLeagueTierBoxesInGrid.size(), 26u);
  // Tiers below the current one have a filled circle, the ones above an empty one, and the highest
  // ever a star. That star is empty as long as it lies above the current tier.
  EXPECT_EQ(ImageOf(LeagueTier::Gold1, 0).sprite, leagues->circle_vector);
  EXPECT_EQ(ImageOf(LeagueTier::Gold1, 0).color, (eng::Color{241 / 255.f, 241 / 255.f, 241 / 255.f, 1}));
  EXPECT_EQ(SideOf(LeagueTier::Gold1, 0), 80);
  EXPECT_FALSE(PartOf(LeagueTier::Gold1, 7).activeSelf());
  EXPECT_EQ(SideOf(LeagueTier::Gold2, 0), 110) << "the current tier is enlarged";
  EXPECT_TRUE(PartOf(LeagueTier::Gold2, 7).activeSelf()) << "with a ring";
  EXPECT_FLOAT_EQ(SideOf(LeagueTier::Gold2, 7), 132);
  EXPECT_EQ(ImageOf(LeagueTier::Gold3, 0).sprite, leagues->empty_circle_vector);
  EXPECT_EQ(ImageOf(LeagueTier::Platinum1, 0).sprite, leagues->empty_star_vector);
  EXPECT_FLOAT_EQ(SideOf(LeagueTier::Platinum1, 0), 112);
  EXPECT_FALSE(PartOf(LeagueTier::Platinum1, 3).activeSelf());
  // Part 12 marks awards still to be won, so it goes by the highest tier ever reached and not by
  // the current one. Platinum 1 is above the current Gold 2 but already won, hence its award is
  // also dimmed to 0.4.
  EXPECT_FALSE(PartOf(LeagueTier::Platinum1, 12).activeSelf()) << "won up to the highest tier";
  EXPECT_TRUE(PartOf(LeagueTier::Platinum2, 12).activeSelf()) << "still to win above it";
  EXPECT_FLOAT_EQ(PartOf(LeagueTier::Platinum1, 10).Get<eng::ui::OpacityGroup>()->alpha(), 0.4f);
  EXPECT_FLOAT_EQ(PartOf(LeagueTier::Platinum2, 10).Get<eng::ui::OpacityGroup>()->alpha(), 1);
  // The dimming of part 8 goes by the current tier instead: Gold 3 lies just above Gold 2 and
  // drops to 0.65.
  EXPECT_FLOAT_EQ(PartOf(LeagueTier::Gold3, 8).Get<eng::ui::OpacityGroup>()->alpha(), 0.65f);
  EXPECT_FLOAT_EQ(PartOf(LeagueTier::Gold2, 8).Get<eng::ui::OpacityGroup>()->alpha(), 1);
  // Count is type 0 and Iron 2 is index 1, so the limit is 10 * 1 + 0 = 10.
  EXPECT_EQ(TextOf(LeagueTier::Iron2, 13), "10") << "least score of the second league";
  EXPECT_FALSE(PartOf(LeagueTier::Unranked, 13).activeSelf());

  Played(2, hub->GetServerCorrectedNow(), 1250, 1250);  // current equals highest
  leagues->OpenLeagueTiersPanel(0);
  // With both tiers the same, the star is filled, grows from 112 to 143 and gets a ring in star
  // shape. The box that was current before must fall back to the plain circle, since the boxes are
  // reused.
  EXPECT_EQ(ImageOf(LeagueTier::Platinum1, 0).sprite, leagues->star_vector);
  EXPECT_FLOAT_EQ(SideOf(LeagueTier::Platinum1, 0), 143);
  EXPECT_EQ(ImageOf(LeagueTier::Platinum1, 7).sprite, leagues->star_vector);
  EXPECT_TRUE(PartOf(LeagueTier::Platinum1, 7).activeSelf());
  EXPECT_EQ(ImageOf(LeagueTier::Gold2, 0).sprite, leagues->circle_vector);
  EXPECT_EQ(SideOf(LeagueTier::Gold2, 0), 80) << "no longer current";

  // Changes the stored table directly, without the check that would refuse one with no limits, to
  // see the panel cope with it.
  hub->GetPlayerData().game_type_leagues_info->game_type_limits.clear();
  leagues->OpenLeagueTiersPanel(0);
  EXPECT_FALSE(PartOf(LeagueTier::Iron2, 13).activeSelf()) << "no least score without limits";
}

TEST_F(LeagueTierBoxesTest, ClosingThePanelRestartsTheCelebrationOnlyIfItWasPlaying) {
  auto& game = eng::NewObject("Game", nullptr, false).Add<GamePlayManagerScript>();
  game.currentGamePlayType = GamePlayType::Jump;
  hub->gamePlayManagerScript = &game;
  auto& sounds = eng::NewObject("Sounds").Add<AudioCommonSoundEffectsScript>();
  // The three sounds these calls ask for are listed with no clip, so the play counter can be
  // checked without audio data.
  for (const char* name : {GamePlayManagerScript::kFireworksLoopSound, GamePlayManagerScript::kCrowdApplauseLoopSound,
                           LeaguesManagerScript::kLeagueTiersPanelSound})
    sounds.soundEffectsList.push_back({name, std::shared_ptr<const eng::AudioClip>(), 1});
  hub->audioCommonSoundEffectsScript = &sounds;
  leagues->OpenLeagueMapFromEndingScreen();
  EXPECT_EQ(leagues->currentViewingGameTypeInLeagueTiersPanel, GamePlayType::Jump) << "the type just played";
  EXPECT_EQ(sounds.playCount(), 1u) << "the panel's sound";
  leagues->ClosingLeagueTiersPanel();
  EXPECT_EQ(sounds.playCount(), 1u) << "no celebration to restart";
  // Closing alone does not restart anything. This flag tells that the celebration was running, and
  // both of its loops are then started again, taking the count from 1 to 3.
  game.fireworksSoundEffectWasPlaying = true;
  leagues->ClosingLeagueTiersPanel();
  EXPECT_EQ(sounds.playCount(), 3u) << "both celebration sounds again";
  EXPECT_TRUE(sounds.lastPlay().loop);
}

TEST_F(LeagueTierBoxesTest, MarkersConnectorsAndLeastScoresArePlacedByTier) {
  // Added to the template before the panel first opens, because the boxes are copied from it at
  // that moment and a later addition would not reach them.
  leagues->leagueTiersPanelLeaugeTierBoxPrototype->Get<EasyFindInParent>()->Part(13)->Add<LocalizedTextParagraph>();
  Played(2, hub->GetServerCorrectedNow(), 1050, 1250);  // Gold 2 now, Platinum 1 at best
  leagues->OpenLeagueTiersPanel(0);
  ASSERT_EQ(leagues->createdLeagueTierBoxesInGrid.size(), 26u);
  auto at = [&](LeagueTier tier, size_t part) { return PartOf(tier, part).rect()->anchoredPosition(); };
  EXPECT_EQ(at(LeagueTier::Gold1, 0), (eng::Vec2{40, -40}));
  // The star is larger than a plain marker, and its centre lies 5 lower than the usual -40.
  EXPECT_EQ(at(LeagueTier::Platinum1, 0), (eng::Vec2{40, -45})) << "the highest tier above the current one";
  EXPECT_EQ(at(LeagueTier::Gold2, 7), at(LeagueTier::Gold2, 0)) << "the ring sits on the marker";
  EXPECT_EQ(PartOf(LeagueTier::Gold2, 2).Get<eng::ui::Text>()->fontSize, 52);
  EXPECT_EQ(PartOf(LeagueTier::Gold1, 2).Get<eng::ui::Text>()->fontSize, 44);
  // The connector's top gap and bottom offset, read back from its stretched rect.
  struct Case {
    LeagueTier tier;
    float top, bottom;
  } cases[] = {{LeagueTier::Gold1, 65, -15}, {LeagueTier::Gold2, 110, 50}, {LeagueTier::Gold3, 95, 50}};
  for (const Case& c : cases) {
    const eng::RectTransform& r = *PartOf(c.tier, 1).rect();
    EXPECT_EQ(r.anchorMin().y, 0);
    EXPECT_EQ(r.anchorMax().y, 1);
    // With anchors at 0 and 1, the position and size give the distances to the parent's edges. For
    // Gold 1 and a pivot of 0.5, a position of -40 and a size of -50 give -(-40 - 25) = 65 at the
    // top and -40 + 25 = -15 at the bottom.
    EXPECT_FLOAT_EQ(-(r.anchoredPosition().y + r.sizeDelta().y * (1 - r.pivot().y)), c.top);
    EXPECT_FLOAT_EQ(r.anchoredPosition().y - r.sizeDelta().y * r.pivot().y, c.bottom);
  }
  auto* least = PartOf(LeagueTier::Iron2, 13).Get<LocalizedTextParagraph>();
  EXPECT_EQ(least->LocalizationKeys, std::vector<std::string>{LeaguesManagerScript::kLeastScoreKey});
  // With the paragraph component present, the number is set into the localized line; without it,
  // as in the test of the marks above, the text is the bare 10.
  EXPECT_EQ(TextOf(LeagueTier::Iron2, 13), "Points from a score of 10") << "the value inline in the line";
}

TEST_F(LeaguesManagerTest, ThePanelShowsTheTypesIconAndWatchLeavesItAsItWas) {
  auto& game = eng::NewObject("Game", nullptr, false).Add<GamePlayManagerScript>();
  game.playTypeJumpIcon = Picture();
  game.playTypeHowManyIcon = Picture();
  hub->gamePlayManagerScript = &game;
  auto* background = &eng::NewUiObject("Background", canvas).Add<eng::ui::Image>();
  auto* announced = &eng::NewUiObject("Announced", canvas).Add<eng::ui::Image>();
  leagues->leagueTiersPanel_BackgroundGameTypeIconImage = background;
  leagues->newLeagueBox_GameTypeIconImage = announced;
  leagues->OpenLeagueTiersPanel(static_cast<int>(GamePlayType::Jump));
  EXPECT_EQ(background->sprite, game.playTypeJumpIcon);
  leagues->OpenLeagueTiersPanel(static_cast<int>(GamePlayType::Watch));
  // Opening for Watch must not clear the picture, so the one set for Jump stays in view.
  EXPECT_EQ(background->sprite, game.playTypeJumpIcon) << "Watch has no league icon";
  leagues->ShowNewLeagueResult(GamePlayType::HowMany, LeagueTier::Unranked, LeagueTier::Iron1, false);
  EXPECT_EQ(announced->sprite, game.playTypeHowManyIcon);
}

class NewLeagueShareTest : public LeaguesManagerTest {
 protected:
  NewLeagueShareTest() {
    view = &eng::NewUiObject("NewLeagueView", canvas);
    // The view's size is what the content is scaled against; the cases below derive their ratios
    // from 1000 by 2000.
    view->rect()->SetSizeDelta({1000, 2000});
    content = &eng::NewUiObject("Content", view);
    fit = &view->Add<FitHeightIfSmaller>();
    fit->childRect = content;
    logo = &eng::NewUiObject("Logo", view);
    close = &eng::NewUiObject("Close", view);
    buttons = &eng::NewUiObject("Buttons", view);
    hub->TopPanelTransform = &eng::NewUiObject("TopPanel", canvas);
    leagues->leagueTiersPanel_NewLeagueView = view;
    leagues->newLeagueBox_GameLogo = logo;
    leagues->newLeagueBox_closeButton = close;
    leagues->newLeagueBox_BottomButtons = buttons;
    sheet = std::make_shared<eng::ScriptedShareSheet>();
    eng::Natives::Set<eng::ShareSheet>(sheet);
  }
  // The share sheet is registered globally, so it is taken out here; otherwise the scripted one
  // would still be in place for the tests that follow.
  ~NewLeagueShareTest() override { eng::Natives::Set<eng::ShareSheet>(nullptr); }
  float Scale(eng::Node* n) const { return n->transform().localScale().x; }
  bool ButtonsShown() const {
    return close->activeSelf() && buttons->activeSelf() && hub->TopPanelTransform->activeSelf();
  }

  eng::Node *view = nullptr, *content = nullptr, *logo = nullptr, *close = nullptr, *buttons = nullptr;
  FitHeightIfSmaller* fit = nullptr;
  std::shared_ptr<eng::ScriptedShareSheet> sheet;
};

TEST_F(NewLeagueShareTest, ASmallViewGrowsByTheLargerRatioAndTheLogoMovesUp) {
  struct Case {
    eng::Vec2 contentSize;
    // The larger of the two ratios wins. 400 by 1000 gives 1000 / 400 = 2.5 against 2000 / 1000 =
    // 2. The logo's height is 75 * scale + 75, so 262.5 at 2.5 and 150 at 1.
    float scale, logoY;
  } cases[] = {
      {{500, 800}, 2.5f, 2.5f * 75 + 75},  // by height: 2000 / 800 beats 1000 / 500
      {{400, 1000}, 2.5f, 2.5f * 75 + 75},  // by width
      {{1200, 800}, 1, 150},                // wider than the view: not enlarged
  };
  for (const Case& c : cases) {
    content->rect()->SetSizeDelta(c.contentSize);
    // Each case starts from an unscaled content, so its result does not depend on what the one
    // before left.
    content->transform().SetLocalScale({1, 1, 1});
    leagues->SetNewLeagueShareLayout(true, false);
    EXPECT_FLOAT_EQ(Scale(content), c.scale) << c.contentSize.x;
    EXPECT_FLOAT_EQ(Scale(logo), c.scale);
    EXPECT_FLOAT_EQ(logo->rect()->anchoredPosition().y, c.logoY);
    // The fitting component sizes the same content, so it must be off while the enlarged layout
    // stands and back on afterwards.
    EXPECT_FALSE(fit->enabled());
    EXPECT_FALSE(close->activeSelf() || buttons->activeSelf() || hub->TopPanelTransform->activeSelf());
    leagues->SetNewLeagueShareLayout(false, false);
    EXPECT_TRUE(fit->enabled());
    EXPECT_FLOAT_EQ(Scale(logo), 1);
    EXPECT_EQ(logo->rect()->anchoredPosition(), (eng::Vec2{0, 75}));
    EXPECT_TRUE(ButtonsShown());
  }
}

TEST_F(NewLeagueShareTest, SharingHandsOneJpegToTheSheetAndRestoresTheLayout) {
  content->rect()->SetSizeDelta({500, 800});
  leagues->ShareNewLeagueResultButtonClick();
  EXPECT_FALSE(ButtonsShown()) << "laid out for the picture until the frame is drawn";
  // The picture is taken from a drawn frame, so the click only prepares the layout; this step
  // draws, hands over the image and brings the buttons back.
  engine->Step();
  ASSERT_EQ(sheet->shared.size(), 1u);
  EXPECT_EQ(sheet->shared[0].mimeType, "image/jpeg");
  EXPECT_TRUE(ButtonsShown());
}

}  // namespace
