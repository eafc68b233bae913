// The running counters of a game (score, combo, target, time, lives), their
// boxes, the score stages and the floating texts every mechanic uses.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "barn_audio/audio_common_sound_effects_script.h"
#include "barn_audio/audio_player_manager.h"
#include "core/main_script.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/random_sources.h"
#include "engine/scene/world.h"
#include "gameplay/game_play_manager_script.h"
#include "gameplay/play_helpers.h"
#include "ui/easy_find_in_parent.h"
#include "ui/localized_text.h"

namespace sheep {
namespace {

// How the target grows per stage and what a stage pays. Types without a row
// (SheepRush, Watch) have no stages.
struct ScoreStageRule {
  GamePlayType type;
  // The target moves by base times growth to the power of the stage just entered.
  float growth;
  float base;
  // Zero in either reward field means that this kind of reward is skipped, along with its floating
  // text.
  int livesReward;
  float secondsReward;
};
constexpr ScoreStageRule kScoreStageRules[] = {
    {GamePlayType::Count, 1.4f, 250, 1, 0},
    {GamePlayType::Jump, 1.25f, 200, 0, 20},
    {GamePlayType::TimeItRight, 1.33f, 250, 0, 10},
    {GamePlayType::HowMany, 1.5f, 300, 1, 0},
};

const ScoreStageRule* FindStageRule(GamePlayType type) {
  for (const ScoreStageRule& r : kScoreStageRules)
    if (r.type == type) return &r;
  return nullptr;
}

constexpr eng::Color kNegativeTextColor{174 / 255.f, 0, 18 / 255.f, 1};
constexpr eng::Color kPositiveTextColor{239 / 255.f, 1, 223 / 255.f, 1};
constexpr double kFloatingTextSeconds = 2;
// After the combo number.
constexpr const char* kComboNumberSuffix = "x ";
constexpr double kPulseSeconds = 0.01;
constexpr float kWarningSecondsLeft = 10;
constexpr float kBounceSeconds = 0.3f, kBounceOffset = 10;

// Like SetText and SetShadow below, does nothing for an unset reference, so the callers need no
// checks of their own.
void SetFlag(const eng::Ref<eng::Animator>& animator, const char* flag, bool on) {
  if (animator) animator->SetBool(flag, on);
}

void SetText(const eng::Ref<eng::ui::Text>& text, std::string value) {
  if (text) text->SetText(std::move(value));
}

// A floating number under `holder`, x drawn in [minX, maxX] then shifted;
// gone after two seconds. Nothing (and no draw) without a template or holder.
void SpawnFloatingText(const eng::Ref<eng::Node>& templ, const eng::Ref<eng::Node>& holder, float minX, float maxX,
                       float shift, double value) {
  if (!templ || !holder) return;
  const float x = eng::GameRandom().Range(minX, maxX) + shift;
  eng::Node& clone = eng::Instantiate(*templ, holder.get());
  clone.transform().SetLocalPosition({x, 0, 0});
  const auto* parts = clone.Get<EasyFindInParent>();
  eng::Node* textNode = parts ? parts->Part(0) : nullptr;
  if (auto* text = textNode ? textNode->Get<eng::ui::Text>() : nullptr) {
    // A negative number brings its own minus sign, so the prefix goes only before zero and above.
    const bool negative = value < 0;
    const std::string number = GamePlayManagerScript::FormatGameNumber(value);
    text->SetText(negative ? number : GamePlayManagerScript::kPositiveNumberPrefix + number);
    text->color = negative ? kNegativeTextColor : kPositiveTextColor;
  }
  // Activated last, once position, text and colour are set.
  clone.SetActive(true);
  eng::World::Current().DestroyAfter(clone, kFloatingTextSeconds);
}

void SetShadow(const eng::Ref<eng::ui::Text>& shadow, float offset, float alpha) {
  if (!shadow) return;
  eng::Transform& t = shadow->node().transform();
  const eng::Vec3 p = t.localPosition();
  t.SetLocalPosition({offset, offset, p.z});
  shadow->color.a = alpha;
}

}  // namespace

// Rounds to tenths before choosing the form, so that the choice fits what is printed: 2.96 gives
// 30 tenths and prints "3", while 12.34 gives 123 tenths and prints "12.3".
std::string GamePlayManagerScript::FormatGameNumber(double value) {
  const double tenths = std::nearbyint(value * 10);
  char buf[48];
  if (std::fmod(tenths, 10) == 0)
    std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(tenths / 10));
  else
    std::snprintf(buf, sizeof buf, "%.1f", tenths / 10);
  return buf;
}

AudioCommonSoundEffectsScript* GamePlayManagerScript::soundEffects() const {
  return mainscript ? mainscript->audioCommonSoundEffectsScript.get() : nullptr;
}

void GamePlayManagerScript::SetGameScore(int64_t score) {
  gameScore = score;
  RefreshGameScore();
}

// Code that changes gameScore directly, as ScorePerfectHit does, must call this afterwards. It
// clamps the field itself, not just the text, so a penalty larger than the score leaves 0 and no
// hidden debt.
void GamePlayManagerScript::RefreshGameScore() {
  gameScore = std::max<int64_t>(gameScore, 0);
  const std::string text = FormatGameNumber(static_cast<double>(gameScore));
  SetText(gameScoreText, text);
  SetText(gameScoreShadowText, text);
}

void GamePlayManagerScript::RefreshComboAmount() {
  if (comboAmountTextHolder) comboAmountTextHolder->SetActive(comboAmount > 0);
  if (comboAmountLocalizedText) {
    comboAmountLocalizedText->AddRichTextTagsToStart =
        kPositiveNumberPrefix + FormatGameNumber(static_cast<double>(comboAmount)) + kComboNumberSuffix;
    comboAmountLocalizedText->RefreshLocalization();
  }
  // A combo of zero has just been hidden above, so there is nothing to pulse.
  if (comboAmount <= 0) return;
  SetFlag(comboAmountTextAnimator, kPulseAnimatorFlag, true);
  // The earlier routine has to stop first, or it would lower the flag of the new pulse too soon
  // when two hits come close together.
  StopRoutine(comboPulseRoutine_);
  comboPulseRoutine_ = StartRoutine(ComboTextPulseRoutine(), "combo pulse");
}

eng::Task<> GamePlayManagerScript::ComboTextPulseRoutine() {
  eng::Seconds pulse{kPulseSeconds};
  co_await pulse;
  SetFlag(comboAmountTextAnimator, kPulseAnimatorFlag, false);
}

void GamePlayManagerScript::SetNextScoreTarget(int64_t target) {
  nextScoreTarget = target;
  RefreshNextScoreTarget();
}

void GamePlayManagerScript::RefreshNextScoreTarget() {
  SetText(nextScoreTargetText, FormatGameNumber(static_cast<double>(nextScoreTarget)));
  SetFlag(nextScoreTargetTextAnimator, kPulseAnimatorFlag, true);
  // As with the combo, a pulse still running would otherwise cut the new one short.
  StopRoutine(targetPulseRoutine_);
  targetPulseRoutine_ = StartRoutine(TargetTextPulseRoutine(), "target pulse");
}

eng::Task<> GamePlayManagerScript::TargetTextPulseRoutine() {
  eng::Seconds pulse{kPulseSeconds};
  co_await pulse;
  SetFlag(nextScoreTargetTextAnimator, kPulseAnimatorFlag, false);
}

void GamePlayManagerScript::SetGameTimeLimit(float seconds) {
  gameTimeLimit = seconds;
  RefreshTimeLeft(false);
}

// Recomputes the time from the clock on each call and does not count down, so extra calls cost the
// player nothing. With tick false, as when the limit is set or reward seconds are added, it cannot
// end the game.
void GamePlayManagerScript::RefreshTimeLeft(bool tick) {
  const double now = eng::Time::realtimeSinceStartup();
  // With a start at 100, a clock of 130 and 5 seconds lost to pauses, 25 seconds have elapsed; a
  // limit of 60 leaves 35.
  double elapsed = now - gameStartTime - gamePausedTotalTimeLost;
  // An open continue prompt does not use up play time.
  if (waitingForContinueGameWithGemPrompt) elapsed -= now - continueGameWithGemPromptStartTime;
  const float left = static_cast<float>(gameTimeLimit - elapsed);
  // Rounded up, so 9.2 seconds left shows 10, and 0 appears only when the time has really run out.
  const float shown = std::ceil(left);
  SetText(leftTimeText, FormatGameNumber(std::max(shown, 0.f)));

  const bool warn = left <= kWarningSecondsLeft;
  SetFlag(leftTimeTextBoxAnimator, kWarningAnimatorFlag, warn);
  SetFlag(redWarningVignetteAnimator, kWarningAnimatorFlag, warn);
  // The flag keeps the sound from being started again on each refresh. It is set only when there
  // was a sound player to start it.
  if (warn && !timeWarningSoundPlaying) {
    if (AudioCommonSoundEffectsScript* sounds = soundEffects()) {
      timeWarningSoundHandle = sounds->PlaySoundEffectWithId(kTimeWarningSound, true);
      timeWarningSoundPlaying = true;
    }
  } else if (!warn) {
    // Reached when added seconds lift the time above the warning limit again.
    StopTimeWarningSound(0.1f);
  }

  if (tick && shown <= 0 && !inTutorial) {
    HandleGameOver();
    // This same call raised both flags above, so they are lowered again now that the game is over.
    SetFlag(leftTimeTextBoxAnimator, kWarningAnimatorFlag, false);
    SetFlag(redWarningVignetteAnimator, kWarningAnimatorFlag, false);
  }
}

// Cheap to call on each refresh, since it returns at once when no warning sound is marked as
// playing.
void GamePlayManagerScript::StopTimeWarningSound(float fadeSeconds) {
  if (!timeWarningSoundPlaying) return;
  if (mainscript && mainscript->audioPlayerManagerScript)
    mainscript->audioPlayerManagerScript->StopPooledEffect(timeWarningSoundHandle, fadeSeconds);
  timeWarningSoundPlaying = false;
}

void GamePlayManagerScript::SetLivesLeft(int lives) {
  livesLeft = lives;
  RefreshLivesLeft();
}

void GamePlayManagerScript::RefreshLivesLeft() {
  // Clamped before the checks below, so a loss of several lives at once still shows 0.
  livesLeft = std::max(livesLeft, 0);
  SetText(leftLivesText, FormatGameNumber(livesLeft));
  if (leftLivesTextBoxHeartPulseHolder) leftLivesTextBoxHeartPulseHolder->SetActive(livesLeft < 2);
  // Lives may stand at zero before the clock has started, or in the tutorial, without ending the
  // game.
  if (livesLeft <= 0 && inGame && gameTimeStarted && !inTutorial) HandleGameOver();
}

// Pays for each target the score has reached. Types without a rule leave before the sound, and the
// sound plays once even if several stages are passed together.
void GamePlayManagerScript::CheckScoreTargets() {
  if (gameScore < nextScoreTarget) return;
  const ScoreStageRule* rule = FindStageRule(currentGamePlayType);
  if (!rule) return;
  PlaySound(*this, kScoreStageSound);
  while (gameScore >= nextScoreTarget) {
    ++currentScoreStage;
    // In Count, entering stage 1 adds 250 * 1.4 = 350 to the target and entering stage 2 adds 250
    // * 1.96 = 490.
    const float step = rule->base * std::pow(rule->growth, static_cast<float>(currentScoreStage));
    // The step is at least 1, so the target rises on each pass and the loop comes to an end.
    nextScoreTarget += std::max<int64_t>(static_cast<int64_t>(std::nearbyint(step)), 1);
    RefreshNextScoreTarget();
    if (rule->livesReward > 0) {
      livesLeft += rule->livesReward;
      RefreshLivesLeft();
      ShowAddedLives(rule->livesReward);
    }
    if (rule->secondsReward > 0) {
      gameTimeLimit += rule->secondsReward;
      RefreshTimeLeft(false);
      ShowAddedTime(rule->secondsReward);
    }
  }
}

eng::Task<> GamePlayManagerScript::GameTimeCountdownRoutine() {
  while (inGame) {
    // The shown time stands still during a pause. The pause must be in gamePausedTotalTimeLost
    // before play resumes, or the time would drop by its length.
    if (!gamePaused) RefreshTimeLeft(true);
    eng::NextFrame frame;
    co_await frame;
  }
}

void GamePlayManagerScript::RestartGameTimeCountdown() {
  // Stopping the old routine first keeps two countdowns from running side by side.
  StopRoutine(countdownRoutine_);
  countdownRoutine_ = StartRoutine(GameTimeCountdownRoutine(), "GameTimeCountdownRoutine");
}

void GamePlayManagerScript::RestartScoreTargetCheck() {
  StopRoutine(scoreTargetRoutine_);
  scoreTargetRoutine_ = StartRoutine(ScoreTargetCheckRoutine(), "ScoreTargetCheckRoutine");
}

eng::Task<> GamePlayManagerScript::ScoreTargetCheckRoutine() {
  // A type without stages would never raise its target: nothing to wait for.
  if (!FindStageRule(currentGamePlayType)) co_return;
  while (inGame) {
    CheckScoreTargets();
    // Also wakes when the game ends, as the routine would otherwise wait on for a score that may
    // never come.
    eng::Until reached{[this] { return !inGame || gameScore >= nextScoreTarget; }};
    co_await reached;
  }
}

void GamePlayManagerScript::ShowAddedPoints(int64_t amount) {
  // Gains appear at x 0 to 100 and losses at 120 to 220, so the two do not start on top of each
  // other.
  SpawnFloatingText(newAddedPointTextPrototype, clonedAddedPointTextsHolder, 0, 100, amount < 0 ? 120.f : 0.f,
                    static_cast<double>(amount));
}

void GamePlayManagerScript::ShowAddedTime(float seconds) {
  SpawnFloatingText(newAddedPointTextPrototype, clonedAddedTimeTextsHolder, -20, 20, 0, seconds);
}

void GamePlayManagerScript::ShowAddedLives(int64_t amount) {
  // Lives share the holder and the range of the added time; only a loss also sets off the red
  // vignette.
  SpawnFloatingText(newAddedPointTextPrototype, clonedAddedTimeTextsHolder, -20, 20, 0, static_cast<double>(amount));
  if (amount < 0 && redWarningVignetteAnimator) redWarningVignetteAnimator->SetTrigger(kHitAnimatorTrigger);
}

// Rises from 0 to 1 at the halfway point and falls back to 0. Over the 0.3 seconds of the bounce
// the shadow is 10 units out at 0.15 seconds and back at the end.
eng::AnimationCurve GamePlayManagerScript::CreateScoreBounceCurve() {
  return eng::AnimationCurve({{0, 0, 0, 5}, {0.5f, 1, -1, 0}, {1, 0, 0, 0}});
}

void GamePlayManagerScript::RestartScoreShadowBounce() {
  // A new hit cuts the running bounce off; the new routine resets offset and alpha itself, so
  // nothing is left over from the old one.
  StopRoutine(shadowBounceRoutine_);
  shadowBounceRoutine_ = StartRoutine(ScoreShadowBounceRoutine(), "score shadow bounce");
}

eng::Task<> GamePlayManagerScript::ScoreShadowBounceRoutine() {
  static const eng::AnimationCurve curve = CreateScoreBounceCurve();
  SetShadow(gameScoreShadowText, 0, 1);
  const double start = eng::Time::time();
  for (double elapsed = 0; elapsed < kBounceSeconds; elapsed = eng::Time::time() - start) {
    const float a = curve.Evaluate(std::clamp(static_cast<float>(elapsed / kBounceSeconds), 0.f, 1.f));
    SetShadow(gameScoreShadowText, kBounceOffset * a, 1);
    eng::NextFrame frame;
    co_await frame;
  }
  // Alpha 0 hides the shadow between bounces.
  SetShadow(gameScoreShadowText, 0, 0);
}

}  // namespace sheep
