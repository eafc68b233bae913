/*
 * Checks the offer to continue a finished game for gems, first against scripted server answers and
 * then against a local server over loopback. A test sets a gem balance, brings a game to its end
 * so that the prompt opens, and then accepts, waits or is refused. Accepting takes the gems
 * locally at once, play resumes a second later, and the request reports the session and the number
 * of continues used. The tests therefore compare the local balance, the pause and game flags and
 * the requests sent, and must register the server's answer before they accept.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "barn_audio/audio_common_sound_effects_script.h"
#include "core/add_manager.h"
#include "core/currency_functions_script.h"
#include "core/game_client_basic_script.h"
#include "core/main_script.h"
#include "core/player_data.h"
#include "core/user_base_functions_script.h"
#include "engine/anim/animator.h"
#include "engine/runtime/clock.h"
#include "engine/scene/world.h"
#include "engine/ui/graphic.h"
#include "gameplay/game_loopback_scene.h"
#include "gameplay/game_play_manager_script.h"
#include "market/market_manager_script.h"
#include "protocol/common.h"
#include "protocol/game_sessions.h"
#include "server/app_routes.h"
#include "server/currency_ledger.h"
#include "server/identity_routes.h"
#include "support/account_test_support.h"
#include "support/engine_fixture.h"
#include "support/scripted_transport.h"
#include "ui/localized_text_paragraph.h"
#include "ui/tolvern_warning_manager.h"

using namespace sheep;
using testing_support::EngineTest;
using testing_support::FieldOf;
using Game = GamePlayManagerScript;
namespace wire = protocol::game_sessions;

namespace {

constexpr const char* App1 = "https://app1.test";
constexpr const char* kSessionKey = "gs_session_1";
// The star takes the place of the host, so the scripted answers depend on the path alone.
const std::string kContinueUrl = std::string("*") + wire::kContinueGameWithGemPath;

// Both numbers travel as JSON strings. GemsAnswer(7, -5) reports a balance of 7 after a charge of
// 5, so count is the balance left, not the price.
std::string GemsAnswer(int count, int change) {
  return R"({"updated_currency_info":[{"name":"gem","count":")" + std::to_string(count) + R"(","change":")" +
         std::to_string(change) + R"("}]})";
}

// A signed-in player with gems, the market's missing-currency prompt, and a
// game-play manager with the continue prompt's parts.
class ContinueWithGemsTest : public EngineTest {
 protected:
  void SetUp() override {
    eng::World::RegisterScene("ContinueWithGemsTest", [](eng::SceneBuilder& b) {
      // Has to come first: it supplies the Hub and Canvas looked up next, and the account script
      // that the currencies manager is attached to.
      testing_support::BuildManualAccountScene(b, {"https://web1.test"}, {App1});
      MainScript& hub = *b.world().FindRoot("Hub")->Get<MainScript>();
      eng::Node& canvas = *b.world().FindRoot("Canvas");
      AddManager(b.Object("Currencies"), hub, *hub.userBaseScript, &UserBaseFunctionsScript::currencyFunctionsScript);
      AddManager(b.Object("Market"), hub, &MainScript::marketManagerScript);
      auto& sounds = b.Add<AudioCommonSoundEffectsScript>(b.Object("Sounds"));
      sounds.soundEffectsList.push_back({Game::kContinueGameOverSound, "game_over_clip", 1});
      hub.audioCommonSoundEffectsScript = &sounds;

      auto& game = AddManager(b.Object("Game"), hub, &MainScript::gamePlayManagerScript);
      // Starts inactive, so that an active prompt later proves the game over opened it.
      eng::Node& prompt = b.Ui("Prompt", &canvas, false);
      game.continueGameWithGemPromptAnimator = &b.Add<eng::Animator>(prompt);
      game.continueGameWithGemTextInfoLocalizedText = &b.Add<LocalizedTextParagraph>(b.Ui("Offer", &prompt));
      auto& accept = b.Add<LocalizedTextParagraph>(b.Ui("Accept", &prompt));
      accept.LocalizationKeys = {Game::kContinueAcceptKey};
      accept.OriginalEnglishTexts = {Game::kContinueAcceptText};
      game.continueGameWithGemAcceptButtonLocalizedText = &accept;
      game.continueGameWithGemPromptTimeBarImage = &b.Add<eng::ui::Image>(b.Ui("Bar", &prompt));
    });
    net = std::make_shared<eng::ScriptedTransport>([this] { return clock->RealNow(); });
    // Set before the scene loads, so that requests made while its scripts start up also go to the
    // scripted transport.
    engine->SetTransport(net);
    engine->world().LoadSceneNow("ContinueWithGemsTest");
    engine->Step();
    account().appserverurl = App1;
    testing_support::SignInGuestWithFreshToken(data(), account());
    data().user = testing_support::UserRecord("w-u1", "u1");
    data().appUser = AppUserObject{};
    // Stands in for the key a started session would have left here; the continue request has to
    // carry it.
    game().gameClientBasic_game_temp_random_key = kSessionKey;
  }

  MainScript& hub() { return *engine->world().FindRoot("Hub")->Get<MainScript>(); }
  UserBaseFunctionsScript& account() { return *engine->world().FindRoot("Account")->Get<UserBaseFunctionsScript>(); }
  CurrencyFunctionsScript& currencies() { return *account().currencyFunctionsScript; }
  Game& game() { return *engine->world().FindRoot("Game")->Get<Game>(); }
  TolvernWarningManager& dialogs() { return *engine->world().FindRoot("Dialogs")->Get<TolvernWarningManager>(); }
  PlayerData& data() { return hub().GetPlayerData(); }
  eng::Node& prompt() { return game().continueGameWithGemPromptAnimator->node(); }

  int64_t Gems() { return std::stoll(currencies().GetCurrencyAmount(CurrencyFunctionsScript::kGem).ToString()); }
  // Adds the difference to the present balance: going from 12 to 5 adds -7. It can therefore be
  // called again in the middle of a test.
  void SetGems(int64_t gems) {
    currencies().AddCurrencyAmount(CurrencyFunctionsScript::kGem, eng::Decimal(gems - Gems()), false);
  }
  std::vector<eng::ScriptedTransport::SentRequest> ContinueCalls() const {
    std::vector<eng::ScriptedTransport::SentRequest> out;
    for (auto& r : net->sent())
      if (r.url.ends_with(wire::kContinueGameWithGemPath)) out.push_back(r);
    return out;
  }
  // Counts just the entries whose dialog still exists, since the list can hold references to
  // closed ones. Callers compare with a count taken beforehand, not with zero.
  size_t OpenDialogs() {
    size_t n = 0;
    for (auto& d : dialogs().allCreatedCurrentWarnings) n += d.get() ? 1 : 0;
    return n;
  }
  // A game of the type that has just run out: no time left, or the last life lost.
  void PlayUntilOver(GamePlayType type) {
    Game& g = game();
    g.currentGamePlayType = type;
    g.inGame = g.gameTimeStarted = true;
    g.gamePaused = g.inTutorial = false;
    // Started 60 s ago with a limit of 60 s and no pause leaves exactly no time. A Count game ends
    // by its lives instead, so there SetLivesLeft opens the prompt by itself.
    g.gameStartTime = static_cast<float>(eng::Time::realtimeSinceStartup()) - 60;
    g.gamePausedTotalTimeLost = 0;
    if (type == GamePlayType::Count) {
      g.SetLivesLeft(0);  // the last life lost ends the game
    } else {
      g.gameTimeLimit = 60;
      g.HandleGameOver();
    }
  }
  float Bar() { return game().continueGameWithGemPromptTimeBarImage->fillAmount(); }

  std::shared_ptr<eng::ScriptedTransport> net;
};

TEST_F(ContinueWithGemsTest, ThePromptEmptiesItsBarInFiveSecondsAndEndsTheGameHalfASecondLater) {
  SetGems(12);
  PlayUntilOver(GamePlayType::Jump);
  Game& g = game();
  // While the offer is open the game is paused but not over, so inGame stays true until the prompt
  // expires.
  EXPECT_TRUE(g.inGame);
  EXPECT_TRUE(g.gamePaused);
  EXPECT_TRUE(g.waitingForContinueGameWithGemPrompt);
  EXPECT_TRUE(prompt().activeSelf());
  EXPECT_TRUE(g.continueGameWithGemPromptAnimator->GetBool(Game::kContinuePromptOpenFlag));
  EXPECT_EQ(g.continueGameWithGemTextInfoLocalizedText->LocalizationKeys,
            std::vector<std::string>{Game::kContinueMoreTimeOfferKey});
  EXPECT_EQ(g.continueGameWithGemAcceptButtonLocalizedText->inline_variables.at(0).inline_variable_list.at(0).text,
            MarketManagerScript::FormatCurrencyAmountText(CurrencyFunctionsScript::kGem, eng::Decimal(int64_t{5})));
  EXPECT_EQ(hub().audioCommonSoundEffectsScript->lastPlay().clip, "game_over_clip");

  engine->RunFor(2.5);
  EXPECT_NEAR(Bar(), 0.5f, 0.02f);
  engine->RunFor(2.55);
  EXPECT_FLOAT_EQ(Bar(), 0);
  engine->RunFor(0.35);  // 5.4 s
  EXPECT_TRUE(g.inGame) << "half a second more to accept";
  // Now at 5.55 s, past the end at 5.5 s: 5 s for the bar and half a second of grace.
  engine->RunFor(0.15);
  EXPECT_FALSE(g.inGame);
  EXPECT_FALSE(g.waitingForContinueGameWithGemPrompt);
  EXPECT_FALSE(prompt().activeSelf());
  EXPECT_NEAR(g.gameEndTime - g.gameStartTime - g.gamePausedTotalTimeLost, 60, 0.05)
      << "the wait on the prompt is no play time";

  // The accept that a late missing-currency purchase runs pays nothing for the ended game,
  // nor for the next game's prompt.
  const int ended = g.gameIndexSinceStart;
  // The index names the game the purchase was started for. This first call finds that game over;
  // the second finds a new prompt open but an old index, and must not spend gems on it.
  g.AcceptContinueForGame(ended);
  ++g.gameIndexSinceStart;
  PlayUntilOver(GamePlayType::Jump);
  g.AcceptContinueForGame(ended);
  engine->RunFor(1);
  EXPECT_EQ(Gems(), 12);
  EXPECT_EQ(g.timesContinueWithGemChanceUsed, 0);
  EXPECT_TRUE(g.waitingForContinueGameWithGemPrompt);
  EXPECT_TRUE(ContinueCalls().empty());
}

TEST_F(ContinueWithGemsTest, AnAcceptAtFivePointFourSecondsGivesAJumpGameSixtySecondsAndReportsTheSession) {
  net->On("POST", kContinueUrl).Reply(200, GemsAnswer(7, -5));
  SetGems(12);
  PlayUntilOver(GamePlayType::Jump);
  Game& g = game();
  // The bar has been empty since 5 s, but the expiry comes only at 5.5 s, so this accept still
  // counts.
  engine->RunFor(5.4);
  g.AcceptContinueGameWithGemPrompt();
  EXPECT_EQ(Gems(), 7) << "paid locally first";
  EXPECT_EQ(g.timesContinueWithGemChanceUsed, 1);
  EXPECT_FALSE(g.waitingForContinueGameWithGemPrompt);
  EXPECT_FALSE(prompt().activeSelf());
  // The 60 s already played plus 60 more. The limit grows and the start time stays, so elapsed
  // play time runs on from 60.
  EXPECT_FLOAT_EQ(g.gameTimeLimit, 120);
  g.AcceptContinueGameWithGemPrompt();  // a second tap before the resume
  EXPECT_EQ(Gems(), 7);

  engine->RunFor(0.9);
  EXPECT_TRUE(g.gamePaused) << "play resumes a second after the accept";
  engine->RunFor(0.2);
  EXPECT_FALSE(g.gamePaused);
  // The unpaid prompt would have expired 0.1 s after the accept, and 1.1 s have passed by now, so
  // an expiry left running would have ended the game.
  EXPECT_TRUE(g.inGame) << "the expiry stopped with the paid continue";
  EXPECT_NEAR(g.gameTimeLimit - g.ElapsedPlayTime(), 60, 0.1);

  const auto calls = ContinueCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(FieldOf(calls[0].form, wire::kFieldTimesContinueUsed), "1");
  EXPECT_EQ(FieldOf(calls[0].form, wire::kFieldGameTempRandomKey), kSessionKey);
  EXPECT_NE(FieldOf(calls[0].form, protocol::kFieldRequestId), "<absent>");
  // The answer's balance of 7 agrees with the local payment and must not be taken off a second
  // time.
  EXPECT_EQ(Gems(), 7);
}

TEST_F(ContinueWithGemsTest, ContinuesCostFiveTenAndTwentyAndTheFourthGameOverEndsTheGame) {
  SetGems(40);
  // One answer for each continue, used in this order. The balances follow the prices: 40 - 5 = 35,
  // 35 - 10 = 25, 25 - 20 = 5.
  net->On("POST", kContinueUrl).Reply(200, GemsAnswer(35, -5)).Times(1);
  net->On("POST", kContinueUrl).Reply(200, GemsAnswer(25, -10)).Times(1);
  net->On("POST", kContinueUrl).Reply(200, GemsAnswer(5, -20)).Times(1);
  Game& g = game();
  PlayUntilOver(GamePlayType::SheepRush);
  for (int gemsAfter : {35, 25, 5}) {
    SCOPED_TRACE(gemsAfter);
    // PlayUntilOver has already opened the first prompt; the later rounds have to run into a new
    // game over.
    if (!g.waitingForContinueGameWithGemPrompt) g.HandleGameOver();
    ASSERT_TRUE(g.waitingForContinueGameWithGemPrompt);
    g.AcceptContinueGameWithGemPrompt();
    EXPECT_EQ(Gems(), gemsAfter);
    engine->RunFor(1.1);
    EXPECT_FALSE(g.gamePaused);
  }
  const auto calls = ContinueCalls();
  ASSERT_EQ(calls.size(), 3u);
  for (size_t i = 0; i < calls.size(); ++i)
    EXPECT_EQ(FieldOf(calls[i].form, wire::kFieldTimesContinueUsed), std::to_string(i + 1));

  // The limit of three ends the game here, not the 5 gems left: a shortage alone still opens the
  // prompt, as the next test shows with 4 gems.
  g.HandleGameOver();
  EXPECT_FALSE(g.inGame) << "no prompt after three continues";
  EXPECT_FALSE(prompt().activeSelf());
}

TEST_F(ContinueWithGemsTest, ExactlyFiveGemsSufficeAndFewerOpenTheMissingGemsPrompt) {
  net->On("POST", kContinueUrl).Reply(200, GemsAnswer(0, -5));
  SetGems(4);
  PlayUntilOver(GamePlayType::TimeItRight);
  Game& g = game();
  const size_t before = OpenDialogs();
  g.AcceptContinueGameWithGemPrompt();
  EXPECT_EQ(OpenDialogs(), before + 1);
  EXPECT_EQ(Gems(), 4);
  EXPECT_TRUE(g.waitingForContinueGameWithGemPrompt) << "the prompt and its clock keep running";
  EXPECT_TRUE(ContinueCalls().empty());

  // The same prompt is still open, so the gems just bought can be used for it without another game
  // over.
  SetGems(5);
  g.AcceptContinueGameWithGemPrompt();
  EXPECT_EQ(Gems(), 0);
  EXPECT_EQ(g.timesContinueWithGemChanceUsed, 1);
  engine->RunFor(1.1);
  EXPECT_EQ(ContinueCalls().size(), 1u);
}

TEST_F(ContinueWithGemsTest, ACountGameAtNoLivesContinuesWithTwo) {
  net->On("POST", kContinueUrl).Reply(200, GemsAnswer(5, -5));
  SetGems(10);
  PlayUntilOver(GamePlayType::Count);
  Game& g = game();
  ASSERT_TRUE(g.waitingForContinueGameWithGemPrompt);
  EXPECT_EQ(g.continueGameWithGemTextInfoLocalizedText->LocalizationKeys,
            std::vector<std::string>{Game::kContinueMoreLivesOfferKey});
  g.AcceptContinueGameWithGemPrompt();
  // The lives are there at once, before play resumes a second after the accept.
  EXPECT_EQ(g.livesLeft, 2);
  engine->RunFor(1.1);
  EXPECT_TRUE(g.inGame);
  EXPECT_FALSE(g.gamePaused);
}

TEST_F(ContinueWithGemsTest, TheServersShortageRefusalEndsTheGameAndOffersTheGems) {
  net->On("POST", kContinueUrl)
      .Reply(402, std::string(R"({"errors":{"code":")") + protocol::kCodeNotEnoughCurrency + R"(","message":"no"}})");
  SetGems(10);
  PlayUntilOver(GamePlayType::Jump);
  Game& g = game();
  const size_t before = OpenDialogs();
  g.AcceptContinueGameWithGemPrompt();
  // Half a second is enough for the refusal to arrive and falls before the resume at 1 s, so the
  // game ends without having gone on.
  engine->RunFor(0.5);
  EXPECT_FALSE(g.inGame);
  EXPECT_GE(OpenDialogs(), before + 1);
  // The prompt's completion after the refusal pays nothing for the ended game.
  const int64_t gems = Gems();
  // The index is the current one here, so it is the ended game that stops the payment, not a
  // mismatch of indexes.
  g.AcceptContinueForGame(g.gameIndexSinceStart);
  EXPECT_EQ(Gems(), gems);
  EXPECT_EQ(ContinueCalls().size(), 1u);
}

// ---- against the local server over loopback ----------------------------------

class ContinueWithGemsLoopbackTest : public testing_support::GameLoopbackTest {
 protected:
  void SetUp() override {
    LoadGameScene("ContinueWithGemsLoopback", {.guest = {"refresh-secret-8", "w-u8", "u8"}, .currencies = true});
    engine->Frame();
  }

  CurrencyFunctionsScript& currencies() { return *hub().userBaseScript->currencyFunctionsScript; }
  // Reads the balance inside the state's update callback and copies it out, so that the records
  // are not touched outside it.
  eng::Decimal ServerGems() {
    eng::Decimal gems;
    server->state().Update([&](sheep::server::Records& doc) {
      gems = sheep::server::CurrencyBalance(sheep::server::AppAccountRecordIn(doc, "u8", hub().appid), "gem");
    });
    return gems;
  }
};

TEST_F(ContinueWithGemsLoopbackTest, AContinuedGameIsPaidOnceAtTheServerForItsSession) {
  ASSERT_TRUE(engine->RunUntil([&] { return client().userGameClientBasicInUse.has_value(); }, 30));
  // The server's record and the local balance both get 12 gems. They have to agree, or the 7
  // expected on both sides after the charge would not match.
  server->state().Update([&](sheep::server::Records& doc) {
    sheep::server::AppAccountRecordIn(doc, "u8", hub().appid)["currencies"] = {{"gem", "12"}};
  });
  currencies().AddCurrencyAmount(CurrencyFunctionsScript::kGem, eng::Decimal(int64_t{12}), false);
  game().StartNewGameTypeSessionCall(GamePlayType::Jump);
  // The key arrives with the server's answer. The continue is charged to that session, so the game
  // over must wait for it.
  ASSERT_TRUE(engine->RunUntil([&] { return !game().gameClientBasic_game_temp_random_key.empty(); }, 30));

  Game& g = game();
  g.currentGamePlayType = GamePlayType::Jump;
  g.inGame = g.gameTimeStarted = true;
  g.gameTimeLimit = 60;
  g.HandleGameOver();
  ASSERT_TRUE(g.waitingForContinueGameWithGemPrompt);
  g.AcceptContinueGameWithGemPrompt();
  EXPECT_EQ(currencies().GetCurrencyAmount(CurrencyFunctionsScript::kGem), eng::Decimal(int64_t{7}));
  ASSERT_TRUE(engine->RunUntil([&] { return ServerGems() == eng::Decimal(int64_t{7}); }, 30));
  EXPECT_TRUE(engine->RunUntil([&] { return !g.gamePaused; }, 5));
  EXPECT_TRUE(g.inGame);
  // Read again after play has resumed, because a repeated charge would show up only after the
  // first one: 7 - 5 = 2.
  EXPECT_EQ(ServerGems(), eng::Decimal(int64_t{7})) << "one charge";
}

}  // namespace
