// The paid continue: a timed game out of time or a lives game out of lives
// pauses on a prompt that offers more time or lives for gems. The gems are
// paid locally first and then reported; the prompt ends the game when it is
// left unanswered. A session allows three continues at rising prices.
#include <algorithm>
#include <string>
#include <utility>

#include "core/app_call.h"
#include "core/currency_functions_script.h"
#include "core/main_script.h"
#include "core/user_base_functions_script.h"
#include "engine/anim/animator.h"
#include "engine/core/log.h"
#include "engine/core/math.h"
#include "engine/runtime/engine.h"
#include "engine/ui/graphic.h"
#include "gameplay/game_play_manager_script.h"
#include "gameplay/play_helpers.h"
#include "market/market_manager_script.h"
#include "protocol/common.h"
#include "protocol/game_sessions.h"
#include "ui/localized_text_paragraph.h"

namespace sheep {
namespace {

namespace wire = protocol::game_sessions;

// The prompt's bar empties in kBarSeconds; the game ends a moment later.
constexpr float kBarSeconds = 5, kExpirySeconds = 5.5f, kResumeDelay = 1;
constexpr float kAddedSeconds = 60;
constexpr int kAddedLives = 2, kMaxContinuesPerGame = 3;

// The gems are paid locally first; the server's amounts come back on success.
// Only the shortage refusal takes back what the client paid, with the
// server's record; a continue without an answer stays granted.
constexpr const char* kRepairCodes[] = {protocol::kCodeNotEnoughCurrency};
constexpr CallPolicy kContinuePolicy{.apply_currencies = true, .repair_codes = kRepairCodes};

bool IsTimedType(GamePlayType type) {
  return type == GamePlayType::Jump || type == GamePlayType::SheepRush || type == GamePlayType::TimeItRight;
}

// The accept of one game, as the missing-currencies prompt runs it after its purchase.
std::function<void()> AcceptLater(GamePlayManagerScript& game, int gameIndex) {
  eng::Ref<GamePlayManagerScript> self = &game;
  return [self, gameIndex] {
    if (GamePlayManagerScript* g = self.get()) g->AcceptContinueForGame(gameIndex);
  };
}

void OpenMissingGems(GamePlayManagerScript& game, int price, int gameIndex) {
  MainScript* hub = game.mainscript.get();
  MarketManagerScript* market = hub ? hub->marketManagerScript.get() : nullptr;
  if (!market) return;
  market->OpenMissingCurrenciesPrompt(
      OrderedCurrencyAmounts{{CurrencyFunctionsScript::kGem, eng::Decimal(static_cast<int64_t>(price))}},
      AcceptLater(game, gameIndex));
}

}  // namespace

int GamePlayManagerScript::ContinueGemPrice(int used) { return used <= 0 ? 5 : used == 1 ? 10 : 20; }

void GamePlayManagerScript::SetContinuePromptOpen(bool open) {
  continuePromptOpen = open;
  if (eng::Animator* animator = continueGameWithGemPromptAnimator.get()) {
    animator->SetBool(kContinuePromptOpenFlag, open);
    animator->node().SetActive(open);
  }
}

void GamePlayManagerScript::OpenContinueGameWithGemPrompt() {
  // Time and lives both read as over on every frame until the prompt decides.
  if (waitingForContinueGameWithGemPrompt && gamePaused && inGame) return;
  waitingForContinueGameWithGemPrompt = true;
  PauseGame(true);
  PlaySound(*this, kContinueGameOverSound);
  continueGameWithGemPromptStartTime = RealNow();
  SetContinuePromptOpen(true);

  if (LocalizedTextParagraph* offer = continueGameWithGemTextInfoLocalizedText.get()) {
    const bool timed = IsTimedType(currentGamePlayType);
    offer->LocalizationKeys = {timed ? kContinueMoreTimeOfferKey : kContinueMoreLivesOfferKey};
    offer->OriginalEnglishTexts = {timed ? kContinueMoreTimeOfferText : kContinueMoreLivesOfferText};
    offer->RefreshLocalization();
  }
  if (LocalizedTextParagraph* accept = continueGameWithGemAcceptButtonLocalizedText.get()) {
    const std::string price = MarketManagerScript::FormatCurrencyAmountText(
        CurrencyFunctionsScript::kGem, eng::Decimal(static_cast<int64_t>(ContinueGemPrice(timesContinueWithGemChanceUsed))));
    if (accept->inline_variables.empty()) accept->inline_variables.emplace_back(0, std::vector<InlineVariableObject>{});
    auto& values = accept->inline_variables.front().inline_variable_list;
    if (values.empty()) values.emplace_back(kContinuePricePlaceholder, std::string());
    values.front().text = price;
    accept->BuildInlineVariableIndex();
    accept->RefreshLocalization();
  }
  StopRoutine(continuePromptExpiryRoutine_.handle);
  continuePromptExpiryRoutine_.handle = StartRoutine(ContinuePromptExpiryRoutine(), "ContinuePromptExpiryRoutine");
}

eng::Task<> GamePlayManagerScript::ContinuePromptExpiryRoutine() {
  const int usedAtStart = timesContinueWithGemChanceUsed;
  while (gamePaused && inGame && timesContinueWithGemChanceUsed == usedAtStart) {
    const float now = RealNow();
    if (now > continueGameWithGemPromptStartTime + kExpirySeconds) {
      // The wait on the prompt is no play time.
      if (gameTimeStarted) gamePausedTotalTimeLost += std::max(0.f, now - std::max(temporary_gamePauseStartTime, gameStartTime));
      SetContinuePromptOpen(false);
      ExitGameMode();
      waitingForContinueGameWithGemPrompt = false;
      co_return;
    }
    if (eng::ui::Image* bar = continueGameWithGemPromptTimeBarImage.get())
      bar->SetFillAmount(
          eng::Clamp01F((continueGameWithGemPromptStartTime + kBarSeconds - now) / kBarSeconds));
    eng::NextFrame frame;
    co_await frame;
  }
}

void GamePlayManagerScript::AcceptContinueGameWithGemPrompt() { AcceptContinueForGame(gameIndexSinceStart); }

void GamePlayManagerScript::AcceptContinueForGame(int gameIndex) {
  // Only the game that waits on its prompt takes a continue: a purchase that
  // completes after the game ended, or in another game, pays nothing.
  if (!inGame || !waitingForContinueGameWithGemPrompt || gameIndexSinceStart != gameIndex ||
      timesContinueWithGemChanceUsed >= kMaxContinuesPerGame) {
    eng::Log::Info("continue with gems: no prompt of that game waits; nothing paid");
    return;
  }
  CurrencyFunctionsScript* currencies = Currencies(mainscript.get());
  if (!currencies) return;
  const int price = ContinueGemPrice(timesContinueWithGemChanceUsed);
  const eng::Decimal gems(static_cast<int64_t>(price));
  if (currencies->GetCurrencyAmount(CurrencyFunctionsScript::kGem) < gems) {
    OpenMissingGems(*this, price, gameIndex);
    return;
  }
  currencies->AddCurrencyAmount(CurrencyFunctionsScript::kGem, -gems, true);
  ++timesContinueWithGemChanceUsed;
  SetContinuePromptOpen(false);
  StopRoutine(resumeAfterContinueRoutine_.handle);
  resumeAfterContinueRoutine_.handle = StartRoutine(ResumeAfterContinueRoutine(), "ResumeAfterContinueRoutine");
  if (IsTimedType(currentGamePlayType)) {
    SetGameTimeLimit(gameTimeLimit + kAddedSeconds);
    ShowAddedTime(kAddedSeconds);
  } else {
    SetLivesLeft(livesLeft + kAddedLives);
    ShowAddedLives(kAddedLives);
  }
  waitingForContinueGameWithGemPrompt = false;
  StartRoutine(ContinueGameWithGemCallRoutine(timesContinueWithGemChanceUsed, price,
                                              gameClientBasic_game_temp_random_key, gameIndex),
               "ContinueGameWithGemCall");
}

eng::Task<> GamePlayManagerScript::ResumeAfterContinueRoutine() {
  eng::Seconds wait{kResumeDelay};
  co_await wait;
  PauseGame(false);
}

eng::Task<> GamePlayManagerScript::ContinueGameWithGemCallRoutine(int timesUsed, int price, std::string sessionKey,
                                                                  int gameIndex) {
  MainScript* hub = mainscript.get();
  UserBaseFunctionsScript* account = hub ? hub->userBaseScript.get() : nullptr;
  if (!account) co_return;
  FormFields form{{wire::kFieldTimesContinueUsed, std::to_string(timesUsed)},
                  {wire::kFieldGameTempRandomKey, std::move(sessionKey)}};
  AppCallResult r = co_await account->AppCall(UserBaseFunctionsScript::ServerTypeAppServer,
                                              wire::kContinueGameWithGemPath, std::move(form),
                                              {.auto_add_to_failed_requests = true,
                                               .show_internal_and_request_errors = true,
                                               .without_auth = false,
                                               .wait_if_no_user_data = true,
                                               .auto_reject_if_already_waiting_user_data = false},
                                              kContinuePolicy);
  hub = mainscript.get();
  if (!hub) co_return;
  // No answer: the continue stays granted and the road may send it again later.
  if (!r.refused(protocol::kCodeNotEnoughCurrency)) co_return;
  OpenMissingGems(*this, price, gameIndex);
  // The server's refusal ends only the game it was for.
  if (inGame && gameIndexSinceStart == gameIndex) ExitGameMode();
}

}  // namespace sheep
