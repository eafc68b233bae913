// The ending screen: header modes and their celebration sounds, the rows of
// each type and how their values are written, the league points count-up,
// the fireworks, and sharing a capture of the screen.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "barn_audio/audio_common_sound_effects_script.h"
#include "barn_audio/audio_player_manager.h"
#include "core/add_manager.h"
#include "core/main_script.h"
#include "engine/audio/audio_source.h"
#include "engine/gfx/image_decode.h"
#include "engine/native/natives.h"
#include "engine/native/share_sheet.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/controls.h"
#include "gameplay/game_play_manager_script.h"
#include "gameplay/leagues_manager_script.h"
#include "support/engine_fixture.h"
#include "ui/fit_height_if_smaller.h"
#include "ui/localized_text_paragraph.h"

using namespace sheep;
using Game = GamePlayManagerScript;
using Kind = Game::ScoreDetailRowKind;

namespace {

// Builds a clip in memory, so no sound file has to be loaded. The fixture registers each effect
// under the same name as its clip, which lets a test compare lastPlay().clip with the effect's own
// constant.
std::shared_ptr<const eng::AudioClip> Clip(const std::string& name) {
  auto c = std::make_shared<eng::AudioClip>();
  c->name = name;
  c->length = 2;
  return c;
}

// A hub that only holds references, the effect pool with the screen's
// sounds, and the ending screen's pieces under a canvas.
class EndingScreenTest : public testing_support::EngineTest {
 protected:
  // The hub has to exist first, because each AddManager call takes it and the manager pointers are
  // reached through it. The canvas comes before BuildScreen, which hangs the whole screen under
  // it.
  EndingScreenTest() {
    hub = &eng::NewObject("Hub", nullptr, false).Add<MainScript>();
    eng::Node& musicNode = eng::NewObject("Music");
    music = &AddManager(musicNode, *hub, &MainScript::audioPlayerManagerScript);
    sounds = &AddManager(eng::NewObject("Sounds"), *hub, &MainScript::audioCommonSoundEffectsScript);
    // These four are the sounds the header tests count: one header sound for each celebration
    // mode, and the fireworks and crowd loops that both modes share.
    for (const char* name : {Game::kNewBestHeaderSound, Game::kNewTodayBestHeaderSound, Game::kFireworksLoopSound,
                             Game::kCrowdApplauseLoopSound})
      sounds->soundEffectsList.emplace_back(name, Clip(name), 1.f);
    canvas = &eng::NewUiObject("Canvas");
    canvas->Add<eng::ui::Canvas>();
    hub->TopPanelTransform = &eng::NewUiObject("TopPanel", canvas);
    game = &AddManager<Game>(eng::NewObject("Game"), *hub);
    BuildScreen();
    engine->RunFor(0.05);  // the pool's first slots
  }

  // The Text goes on the node before the paragraph that writes to it. Tests read the result back
  // from that Text, while the returned paragraph gives access to the localization keys.
  LocalizedTextParagraph& Paragraph(const char* name, eng::Node& parent) {
    eng::Node& n = eng::NewUiObject(name, &parent);
    n.Add<eng::ui::Text>();
    return n.Add<LocalizedTextParagraph>();
  }

  // Builds by hand the nodes the tests reach through the game's fields. The sizes matter: content
  // of 800 by 900 in a root of 1000 by 1000 is what gives the sharing test its expected scale, and
  // the row template's place under Rows gives the row test its child count.
  void BuildScreen() {
    eng::Node& root = eng::NewUiObject("EndingScreen", canvas);
    root.rect()->SetSizeDelta({1000, 1000});
    root.Add<eng::ui::OpacityGroup>();
    content = &eng::NewUiObject("Content", &root);
    content->rect()->SetSizeDelta({800, 900});
    root.Add<FitHeightIfSmaller>().childRect = content;
    game->endingScreen = &root;
    eng::Node& background = eng::NewUiObject("HeaderBackground", content, false);
    game->gameEndingScreen_YourScoreHeaderTextBackground = &background;
    // The header is stretched inside a box of its own, so its sizeDelta is measured against that
    // box. A y of 0 means as tall as the box, and 30 means 30 units taller.
    eng::Node& headerBox = eng::NewUiObject("HeaderBox", content);
    game->gameEndingScreen_YourScoreHeaderText = &Paragraph("Header", headerBox);
    game->gameEndingScreen_YourScoreHeaderText->node().rect()->Stretch();
    eng::Node& rows = eng::NewUiObject("Rows", content);
    // The template stays in Rows as a hidden child next to the rows made from it, so Rows holds
    // one child more than there are rows. Label is added before Value, and RowTexts relies on that
    // order.
    eng::Node& row = eng::NewUiObject("RowTemplate", &rows, false);
    Paragraph("Label", row);
    Paragraph("Value", row);
    game->scoreDetailsStatSpreadTextPrototype = &row;
    game->endingScreenPerformanceReviewHolder = &eng::NewUiObject("ReviewHolder", content);
    game->endingScreenPerformanceReviewText = &Paragraph("Review", *game->endingScreenPerformanceReviewHolder);
    game->gameEndingScreen_TotalLeaguePointsText = &eng::NewUiObject("Total", content).Add<eng::ui::Text>();
    game->gameEndingScreen_leaguePointFillImage = &eng::NewUiObject("Ring", content).Add<eng::ui::Image>();
    eng::Node& particles = eng::NewUiObject("Particles", &root);
    particles.rect()->SetSizeDelta({600, 400});
    game->ScoreWinParticleHolderPrototype = &eng::NewUiObject("Burst", &particles, false);
    game->gameEndingScreenPanelHolderUnderEdge = &eng::NewUiObject("PanelUnderEdge", content);
    game->gameEndingScreenBottomButtons = &eng::NewUiObject("BottomButtons", content);
    game->gameEndingScreen_SessionWarningsHolder = &eng::NewUiObject("Warnings", content);
    game->gameEndingScreen_LeagueInfoPremiumInfoBoxesHolder = &eng::NewUiObject("Premium", content);
  }

  // Flattens the current rows into one list in child order, so each row gives its label and then
  // its value. Watch's three rows come out as six strings.
  std::vector<std::string> RowTexts() const {
    std::vector<std::string> out;
    for (const eng::Ref<eng::Node>& row : game->scoreDetailRows)
      for (auto* t : row->GetAllInChildren<eng::ui::Text>(true)) out.push_back(t->text());
    return out;
  }
  // Looks the handle's slot up among the audio sources on the music node; a slot beyond the
  // existing sources counts as silent. The answer is about the slot, not the sound, so a slot
  // given to a later sound would read as playing again.
  bool Playing(PooledEffectHandle h) const {
    auto sources = music->node().GetAll<eng::AudioSource>();
    return h.playerIndex < static_cast<int>(sources.size()) && sources[h.playerIndex]->isPlaying();
  }

  // Plain pointers to objects that live in the scene. The constructor fills them for each test,
  // and the fixture never deletes them.
  MainScript* hub = nullptr;
  AudioPlayerManager* music = nullptr;
  AudioCommonSoundEffectsScript* sounds = nullptr;
  eng::Node* canvas = nullptr;
  eng::Node* content = nullptr;
  Game* game = nullptr;
};

TEST_F(EndingScreenTest, HeaderModesDrawTheirLook) {
  // gap is the room the header asks of its parent below it, and height is how far it outgrows its
  // box. Both are 30 with the background shown and 0 without it.
  struct Case {
    const char* mode;
    const char* key;
    bool background;
    float gap, height;
  } cases[] = {{Game::kEndingHeaderModeNewBest, Game::kEndingScreenNewBestHeaderKey, true, 30, 30},
               {Game::kEndingHeaderModeNewTodayBest, Game::kEndingScreenNewTodayBestHeaderKey, true, 30, 30},
               {"anything else", Game::kEndingScreenPlainHeaderKey, false, 0, 0}};
  // The plain case comes last on purpose: it has to undo the background, gap, height and colour
  // the two celebration modes left behind. Any mode string that is not one of the two known ones
  // ends there.
  for (const Case& c : cases) {
    game->SetEndingScreenScoreHeader(c.mode);
    LocalizedTextParagraph& header = *game->gameEndingScreen_YourScoreHeaderText;
    EXPECT_EQ(header.LocalizationKeys, std::vector<std::string>{c.key}) << c.mode;
    EXPECT_EQ(game->gameEndingScreen_YourScoreHeaderTextBackground->activeSelf(), c.background) << c.mode;
    EXPECT_EQ(header.bottomGapForParent, c.gap) << c.mode;
    EXPECT_EQ(header.node().rect()->sizeDelta().y, c.height) << c.mode;
    EXPECT_EQ(header.node().rect()->anchoredPosition().y, 0) << c.mode;
    // The red channel is enough to tell the two text colours apart: 41/255, about 0.16, over the
    // background and 229/255, about 0.90, without it.
    EXPECT_NEAR(header.node().Get<eng::ui::Text>()->color.r, c.background ? 41 / 255.f : 229 / 255.f, 1e-4) << c.mode;
  }
}

// Today's best then the best in the same second: one header sound and one
// pair of loops; a later celebration stops that pair and starts its own.
TEST_F(EndingScreenTest, CelebrationsWithinThreeSecondsShareOneHeaderSound) {
  game->SetEndingScreenScoreHeader(Game::kEndingHeaderModeNewTodayBest);
  // Three plays make one celebration: the header sound, the fireworks loop and the crowd loop.
  const uint64_t afterFirst = sounds->playCount();
  EXPECT_EQ(afterFirst, 3u);
  const PooledEffectHandle fireworks = game->fireworksSoundEffectHandle, crowd = game->crowdApplauseSoundEffectHandle;
  EXPECT_TRUE(Playing(fireworks));
  EXPECT_TRUE(Playing(crowd));
  // The loops need separate pool slots, otherwise starting the second would replace the first and
  // one handle would stand for both.
  EXPECT_NE(fireworks, crowd);
  engine->RunFor(1);
  game->SetEndingScreenScoreHeader(Game::kEndingHeaderModeNewBest);
  // One second after the first celebration the count is still 3, so neither a header sound nor a
  // loop was started, and the handles still name the first pair.
  EXPECT_EQ(sounds->playCount(), afterFirst);
  EXPECT_EQ(game->fireworksSoundEffectHandle, fireworks);

  // This is 3.5 s after the celebration that sounded but 2.5 s after the silent one. The next call
  // plays again, so the three seconds run from the last sound that was really played and a silent
  // celebration does not prolong them.
  engine->RunFor(2.5);
  game->SetEndingScreenScoreHeader(Game::kEndingHeaderModeNewBest);
  EXPECT_EQ(sounds->playCount(), afterFirst + 3);
  // The crowd loop is the last of the three plays, so it is the one reported here.
  EXPECT_EQ(sounds->lastPlay().clip, Game::kCrowdApplauseLoopSound);
  engine->RunFor(0.6);  // past the 0.5 s fade
  // The old pair kept its slots while fading, so the new pair had to take others. If a new loop
  // had landed in an old slot, these two checks would see it playing.
  EXPECT_FALSE(Playing(fireworks));
  EXPECT_FALSE(Playing(crowd));
  EXPECT_TRUE(Playing(game->fireworksSoundEffectHandle));
  EXPECT_TRUE(Playing(game->crowdApplauseSoundEffectHandle));
}

TEST_F(EndingScreenTest, EachTypeGetsItsRowsAndWatchNoReview) {
  // rows counts the label and value pairs drawn for the type, and review tells whether the holder
  // of the review text is shown.
  struct Case {
    GamePlayType type;
    size_t rows;
    bool review;
  } cases[] = {{GamePlayType::Count, 6, true},       {GamePlayType::Jump, 5, true},
               {GamePlayType::SheepRush, 5, true},   {GamePlayType::TimeItRight, 6, true},
               {GamePlayType::HowMany, 6, true},     {GamePlayType::Watch, 3, false}};
  for (const Case& c : cases) {
    game->DrawEndingScreenScoreDetails(c.type);
    // Rows replaced by this draw leave the tree during the step. Without it, childCount could
    // still include the previous type's rows.
    engine->Step();
    ASSERT_EQ(game->scoreDetailRows.size(), c.rows);
    // The extra child is the template. After Count's 6 rows, Jump must leave 5 + 1 = 6 children,
    // not 12.
    EXPECT_EQ(game->scoreDetailsStatSpreadTextPrototype->parent()->childCount(), c.rows + 1)
        << "the previous rows are gone";
    EXPECT_EQ(game->endingScreenPerformanceReviewHolder->activeSelf(), c.review);
  }
  // Watch was the last case, so these are its rows. No game has been played, which is why all the
  // values are zero; this also pins down how zero is written for each kind.
  EXPECT_EQ(RowTexts(), (std::vector<std::string>{"Game time", "0s", "Sheep jumps", "0", "Floating points", "0/0"}));
}

TEST_F(EndingScreenTest, RowValuesCoverTheirEdges) {
  struct Case {
    const char* what;
    Kind kind;
    float playTime;
    int64_t jumps, counted;
    float window;
    const char* value;
  } cases[] = {
      {"half a second counts as one", Kind::JumpsPerSecond, 0.5f, 3, 0, 60, "3.00/s"},
      {"a rate over longer play", Kind::JumpsPerSecond, 8, 10, 0, 60, "1.25/s"},
      {"no perfect window", Kind::BestPerfectWindow, 10, 0, 0, 60, "- s"},
      {"a perfect window", Kind::BestPerfectWindow, 10, 0, 0, 0.25f, "0.25 s"},
      {"counted too many", Kind::CountedDifference, 10, 10, 12, 60, "+2 (12)"},
      {"counted too few", Kind::CountedDifference, 10, 10, 9, 60, "-1 (9)"},
      {"counted right", Kind::CountedDifference, 10, 10, 10, 60, "0 (10)"},
      {"play time rounds up", Kind::GameTime, 4.2f, 0, 0, 60, "5s"},
  };
  // The clock is set so that playing time equals playTime: (102 + playTime) - 100 - 2 paused
  // seconds. For 8 s and 10 jumps the rate is 10 / 8 = 1.25. For 0.5 s the divisor is raised to 1,
  // so 3 jumps give 3.00 and not 6.00.
  for (const Case& c : cases) {
    game->gameStartTime = 100;
    game->gamePausedTotalTimeLost = 2;
    game->gameEndTime = 102 + c.playTime;
    game->totalSheepJumpsInCurrentGame = c.jumps;
    game->countedSheepTotal = c.counted;
    game->bestClockPerfectWindow = c.window;
    // The counted difference is the player's count minus the real jumps, with the count itself in
    // brackets: 12 - 10 is written +2 (12), while an exact count carries no sign. A window of 60
    // is written as a dash.
    EXPECT_EQ(game->ScoreDetailRowValue(c.kind), c.value) << c.what;
  }
}

TEST_F(EndingScreenTest, ReviewsComeFromTheRightList) {
  // A set drops repeated keys, so its size reveals duplicates. Once both lists are in, a key
  // repeated within a list or between them would leave fewer than 19 + 52 = 71.
  std::set<std::string> keys;
  for (const auto& r : Game::goodPerformanceReviewTexts) keys.insert(r.key);
  const size_t good = keys.size();
  for (const auto& r : Game::otherPerformanceReviewTexts) keys.insert(r.key);
  EXPECT_EQ(good, 19u);
  EXPECT_EQ(keys.size(), 19u + 52u) << "keys are unique";
  // One call shows one text, so twenty calls for each list sample several of them. This checks
  // which list a text came from, not how evenly the texts are chosen.
  for (bool isGood : {true, false})
    for (int i = 0; i < 20; ++i) {
      game->ShowPerformanceReview(isGood);
      const std::string key = game->endingScreenPerformanceReviewText->LocalizationKeys.at(0);
      // Searching backwards from position 0 can match only at the very start, so a result of 0
      // means that the key begins with the prefix.
      EXPECT_EQ(key.rfind(isGood ? "ending_review_good_" : "ending_review_other_", 0), 0u) << key;
    }
}

TEST_F(EndingScreenTest, LeaguePointsCountUpInTenthsAndTheRingWraps) {
  game->StartRoutine(game->LeaguePointsCountUpRoutine(97, 103));
  // The first number is already one above the start, because the routine shows 98 as soon as it is
  // started. Each further 0.1 s then adds one point.
  const std::string expected[] = {"98", "99", "100", "101", "102", "103"};
  // The fill is the points' remainder over 100 as a share of the ring, whose full turn is 0.315 of
  // the image. So 98 gives 0.98 * 0.315 = 0.3087, 100 drops back to 0 and 103 gives 0.03 * 0.315.
  const float fills[] = {0.98f, 0.99f, 0, 0.01f, 0.02f, 0.03f};
  for (int i = 0; i < 6; ++i) {
    if (i > 0) engine->RunFor(0.1);
    EXPECT_EQ(game->gameEndingScreen_TotalLeaguePointsText->text(), expected[i] + Game::kLeaguePointsSuffix);
    EXPECT_NEAR(game->gameEndingScreen_leaguePointFillImage->fillAmount(), fills[i] * 0.315f, 1e-5);
  }
  // When the target is below the start nothing is counted: 40 stands there at once, without any
  // time being run.
  game->StartRoutine(game->LeaguePointsCountUpRoutine(103, 40));
  EXPECT_EQ(game->gameEndingScreen_TotalLeaguePointsText->text(), std::string("40") + Game::kLeaguePointsSuffix);
}

// A game start or a plain header stops the bursts.
TEST_F(EndingScreenTest, FireworksBurstUntilStoppedAndEachLastsFourSeconds) {
  eng::Node& holder = *game->ScoreWinParticleHolderPrototype->parent();
  for (bool byGameStart : {true, false}) {
    // The first pass leaves inGame set, and that would stop the second pass's bursts as well.
    game->inGame = false;
    game->StartNewBestScoreFireworks();
    engine->Step();
    // Child 0 is the hidden template and child 1 the first burst, which is there after a single
    // step.
    ASSERT_EQ(holder.childCount(), 2u);
    eng::Node& first = *holder.child(1);
    EXPECT_TRUE(first.activeSelf());
    const eng::Vec3 at = first.transform().localPosition();
    // The burst lies within 350 of the centre on x. On y the same range is moved down by 300, so
    // it runs from -650 to 50.
    EXPECT_LE(std::abs(at.x), 350.f);
    EXPECT_LE(at.y, 350.f - 300);
    EXPECT_GE(at.y, -350.f - 300);
    // Just short of a burst's four seconds, so even the first one is still there and the children
    // counted are all those launched so far plus the template.
    engine->RunFor(3.9);
    EXPECT_GT(holder.childCount(), 10u);
    if (byGameStart)
      game->inGame = true;
    else
      game->SetEndingScreenScoreHeader();
    // Long enough for a burst launched right before the stop to live out its four seconds. One
    // launched after the stop would still be standing and raise the count above 1.
    engine->RunFor(4.6);
    EXPECT_EQ(holder.childCount(), 1u) << "no new bursts, the old ones gone";
  }
}

// The icon follows the held tier's row: its size and height by display tier,
// grey until ranked; Watch has no league block at all.
TEST_F(EndingScreenTest, LeagueIconFollowsTheHeldTier) {
  // The manager is put on the hub by hand and its tier list replaced, so the test depends on these
  // three rows and not on the real table. The last number of each row goes with the expected look:
  // 1 with side 125 and y 92, 2 with 155 and 102, 3 with 185 and 112.
  auto& leagues = eng::NewObject("Leagues", nullptr, false).Add<LeaguesManagerScript>();
  hub->leaguesManagerScript = &leagues;
  leagues.leagueTiersList.clear();
  leagues.leagueTiersList.push_back({LeagueTier::Unranked, 0, 0, nullptr, "UR", "", "", 1});
  leagues.leagueTiersList.push_back({LeagueTier::Gold2, 4, 2, nullptr, "G2", "", "", 2});
  leagues.leagueTiersList.push_back({LeagueTier::MasterLeague, 9, 1, nullptr, "M", "", "", 3});
  eng::Node& holder = eng::NewUiObject("LeagueIconHolder", content);
  game->gameEndingScreen_leagueIconHolderTransform = &holder;
  game->gameEndingScreen_MiddleLeagueInfoHolder = &eng::NewUiObject("MiddleInfo", content);
  game->gameEndingScreen_leagueIconImage = &eng::NewUiObject("LeagueIcon", &holder).Add<eng::ui::Image>();
  game->gameEndingScreen_LeagueAbbreviationText = &eng::NewUiObject("Abbreviation", &holder).Add<eng::ui::Text>();
  struct Case {
    LeagueTier tier;
    const char* abbreviation;
    float side, y, shade;
  } cases[] = {{LeagueTier::MasterLeague, "M", 185, 112, 1},
               {LeagueTier::Gold2, "G2", 155, 102, 1},
               {LeagueTier::Unranked, "UR", 125, 92, 0.5f}};
  game->currentGamePlayType = GamePlayType::Jump;
  for (const Case& c : cases) {
    // Tiers are held per game type, so the entry must be the one for currentGamePlayType, which is
    // Jump for all three cases.
    leagues.userCalculatedGameLeagueTiers[GamePlayType::Jump] = c.tier;
    game->RefreshEndingScreenLeagueIcon();
    eng::ui::Image& icon = *game->gameEndingScreen_leagueIconImage;
    EXPECT_EQ(game->gameEndingScreen_LeagueAbbreviationText->text(), c.abbreviation);
    EXPECT_EQ(icon.node().rect()->sizeDelta().x, c.side) << c.abbreviation;
    EXPECT_EQ(icon.node().rect()->anchoredPosition().y, c.y) << c.abbreviation;
    EXPECT_EQ(icon.color.r, c.shade) << c.abbreviation;
    EXPECT_TRUE(holder.activeSelf());
  }
  // Both league holders were active until now, so finding them hidden shows that the refresh
  // turned them off.
  game->currentGamePlayType = GamePlayType::Watch;
  game->RefreshEndingScreenLeagueIcon();
  EXPECT_FALSE(holder.activeSelf());
  EXPECT_FALSE(game->gameEndingScreen_MiddleLeagueInfoHolder->activeSelf());
}

// Each decision shows its own text, and the box only when one of them shows.
TEST_F(EndingScreenTest, SubmitResultShowsItsWarningsAwardsAndAddedPoints) {
  eng::Node& box = *game->gameEndingScreen_SessionWarningsHolder;
  game->gameEndingScreen_OfflineWarningText = &eng::NewUiObject("Offline", &box);
  game->gameEndingScreen_ScoreTooHighWarning = &eng::NewUiObject("TooHigh", &box);
  eng::Node& needMore = eng::NewUiObject("NeedMore", &box);
  game->gameEndingScreen_NeedMoreScoreToEarnLeaguePointsTextHolder = &needMore;
  LocalizedTextParagraph& needMoreText = Paragraph("NeedMoreText", needMore);
  // The placeholder stands where the minimum score goes. With needMoreScoreMin at 120 the text
  // must end up as "at least 120".
  needMoreText.OriginalEnglishTexts = {std::string("at least ") + Game::kMinScorePlaceholder};
  needMoreText.LocalizationKeys = {""};
  game->gameEndingScreen_NeedMoreScoreToEarnLeaguePointsText = &needMoreText;
  eng::Node& awards = eng::NewUiObject("Awards", content);
  game->gameEndingScreen_CurrencyAwardsTextsHolder = &awards;
  game->gameEndingScreen_TodaysFirstGameOfTypeAwardText = &Paragraph("Award", eng::NewUiObject("AwardRow", &awards));
  game->gameEndingScreen_loadingIcon = &eng::NewUiObject("Loading", content);
  game->gameEndingScreen_AddedLeaguePointsText = &eng::NewUiObject("Added", content).Add<eng::ui::Text>();

  using R = Game::GameScoreSubmitResult;
  // Four results, each changing just the fields that matter to it; the others keep their defaults.
  R waiting;
  waiting.waitingForAnswer = true;
  R offline;
  offline.warning = R::Warning::Offline;
  R needMoreScore;
  needMoreScore.needMoreScoreMin = 120;
  needMoreScore.addedPoints = 7;
  needMoreScore.todaysFirstGameCashAwardText = "50";
  R clean;
  clean.addedPoints = 12;
  struct Case {
    const char* what;
    R result;
    // The names given to the nodes above, listed for those that must be active. They are compared
    // as a set, so their order is free but a renamed node has to be renamed here too.
    std::vector<const char*> shown;
    const char* added;  // null: hidden
  } cases[] = {{"waiting", waiting, {"Loading"}, nullptr},
               {"offline", offline, {"Warnings", "Offline"}, nullptr},
               {"need more score", needMoreScore, {"Warnings", "NeedMore", "Awards", "AwardRow"}, "+7 LP"},
               {"clean", clean, {}, "+12 LP"}};
  // The result is written straight into lastSubmitResult, so no submission takes place. Each case
  // is drawn over the one before it, which means a draw must also hide what it does not need: the
  // last case has to clear the warnings and awards of the third.
  for (const Case& c : cases) {
    game->lastSubmitResult = c.result;
    game->DrawEndingScreenSubmitResult();
    std::set<std::string> shown;
    // TooHigh is watched although no case expects it, so showing it by mistake would fail any of
    // them. The awards' first child is the row around the award text.
    for (eng::Node* n : {&box, game->gameEndingScreen_OfflineWarningText.get(), game->gameEndingScreen_ScoreTooHighWarning.get(),
                         &needMore, &awards, awards.child(0), game->gameEndingScreen_loadingIcon.get()})
      if (n->activeSelf()) shown.insert(n->name);
    EXPECT_EQ(shown, std::set<std::string>(c.shown.begin(), c.shown.end())) << c.what;
    // The two flags must agree with what is visible. Sharing reads sessionWarningsShown to decide
    // whether the warnings box comes back after the capture.
    EXPECT_EQ(game->sessionWarningsShown, shown.count("Warnings") == 1) << c.what;
    EXPECT_EQ(game->currencyAwardShown, shown.count("Awards") == 1) << c.what;
    eng::ui::Text& added = *game->gameEndingScreen_AddedLeaguePointsText;
    EXPECT_EQ(added.node().activeSelf(), c.added != nullptr) << c.what;
    // Text is compared just for the cases that show it, since a hidden node may still hold an
    // earlier value.
    if (c.added) {
      EXPECT_EQ(added.text(), c.added) << c.what;
    }
  }
  EXPECT_EQ(needMoreText.node().Get<eng::ui::Text>()->text(), "at least 120");
}

// For one frame the screen fits whole without its top panel, buttons and
// boxes; the capture goes out as JPEG and the layout comes back.
TEST_F(EndingScreenTest, SharingHidesThePanelsForTheCapturedFrameOnly) {
  // Replaces the platform's share sheet with one that records what it is given, so the test can
  // inspect the picture.
  auto sheet = std::make_shared<eng::ScriptedShareSheet>();
  eng::Natives::Set<eng::ShareSheet>(sheet);
  for (bool warnings : {false, true}) {
    game->sessionWarningsShown = warnings;
    // The click changes the layout at once, before any frame has run. The checks up to the step
    // see the layout that will be captured.
    game->ShareGameResultButtonClick();
    EXPECT_FALSE(hub->TopPanelTransform->activeSelf());
    EXPECT_FALSE(game->gameEndingScreenBottomButtons->activeSelf());
    EXPECT_FALSE(game->gameEndingScreen_SessionWarningsHolder->activeSelf());
    EXPECT_FALSE(game->gameEndingScreen_LeagueInfoPremiumInfoBoxesHolder->activeSelf());
    // Content is 800 by 900 in a square of 1000. Width alone would allow 1.25, but the height
    // allows 1000 / 900, about 1.11, and the smaller factor keeps the whole screen in view.
    EXPECT_NEAR(content->transform().localScale().x, 1000.f / 900.f, 1e-4);
    EXPECT_EQ(game->gameEndingScreenPanelHolderUnderEdge->rect()->size().y, Game::kSharePanelHeight);
    // This one step takes the capture and puts the layout back.
    engine->Step();
    EXPECT_TRUE(hub->TopPanelTransform->activeSelf());
    EXPECT_TRUE(game->gameEndingScreenBottomButtons->activeSelf());
    EXPECT_TRUE(game->gameEndingScreen_LeagueInfoPremiumInfoBoxesHolder->activeSelf());
    // The box returns only if the flag says it was showing. In the first pass it is active before
    // the click, yet it must end up hidden because the flag is false.
    EXPECT_EQ(game->gameEndingScreen_SessionWarningsHolder->activeSelf(), warnings);
    EXPECT_EQ(content->transform().localScale().x, 1);
    EXPECT_EQ(game->gameEndingScreenPanelHolderUnderEdge->rect()->size().y, Game::kNormalPanelHeight);
    EXPECT_FLOAT_EQ(game->gameEndingScreenPanelHolderUnderEdge->transform().localPosition().y, Game::kNormalPanelY);
  }
  ASSERT_EQ(sheet->shared.size(), 2u);
  EXPECT_EQ(sheet->shared[0].mimeType, "image/jpeg");
  const std::vector<uint8_t>& bytes = sheet->shared[0].imageBytes;
  // Decoding proves that the bytes really are a JPEG and not just labelled as one. The size of the
  // picture is left open apart from not being empty.
  auto picture = eng::DecodeJpeg({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
  ASSERT_TRUE(picture.has_value());
  EXPECT_GT(picture->width, 0);
}

}  // namespace
