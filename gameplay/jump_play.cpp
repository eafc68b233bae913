// The jump button's press and release for every game type, and the two
// types played on it directly: Jump (hold and release on a target mark) and
// SheepRush (every tap jumps a sheep).
#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/anim/sprite_renderer.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/random_sources.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas.h"
#include "gameplay/game_play_manager_script.h"
#include "gameplay/play_helpers.h"

namespace sheep {
namespace {

constexpr size_t kKeptReleaseTimes = 5;
// Returned when no recent pair of releases exists. It lies far above the 0.25 second limit, so a
// lone release costs no points.
constexpr float kNoRecentInterval = 60;
constexpr double kPairNewerThan = 10, kPairPartnerNewerThan = 12;
// Distances are fractions of the bar, and both limits count as hits.
constexpr float kPerfectDistance = 0.07f, kGoodDistance = 0.16f;
constexpr int64_t kGoodPoints = 3, kNormalPoints = 1;
constexpr int kTutorialPageWithCombo = 4;
constexpr int64_t kNormalsBeforeHint = 30;
constexpr double kHintRepeatSeconds = 120, kHintShownSeconds = 5;
constexpr double kTooFastWarningEvery = 1, kMarkerSeconds = 3, kTooFastTextSeconds = 3;
constexpr float kBarFadeSeconds = 0.2f, kGlowMaxScale = 1.5f;
constexpr double kSheepRushWindow = 1.0;

float BarLength(const GamePlayManagerScript& g) {
  const eng::RectTransform* r = g.jumpButtonHoldVisualTransform ? g.jumpButtonHoldVisualTransform->rect() : nullptr;
  return r ? r->rect().width : 0;
}

// Moves a target mark along the bar to the target ratio, keeping its x and z.
void PlaceTargetMark(const GamePlayManagerScript& g, const eng::Ref<eng::Node>& mark) {
  if (!mark) return;
  eng::Transform& t = mark->transform();
  const eng::Vec3 p = t.localPosition();
  // A ratio of 0.5 is the bar's middle: on a bar 400 long, 0.75 lands at y = 100 and 0 at -200.
  // Without a bar the length is 0 and the mark sits at 0.
  t.SetLocalPosition({p.x, BarLength(g) * (g.nextJumpTargetRatio - 0.5f), p.z});
}

// The bar and both marks share one transparency.
void SetBarAlpha(const GamePlayManagerScript& g, float alpha) {
  for (const eng::Ref<eng::Node>* n : {&g.jumpButtonHoldVisualTransform, &g.jumpBarTargetTransform,
                                       &g.jumpBarTargetTransform_onTheBack})
    if (*n)
      if (auto* group = (*n)->Get<eng::ui::OpacityGroup>()) group->SetAlpha(alpha);
}

// The bar's transparency; none (so no fade) without a bar or its group.
std::optional<float> BarAlpha(const GamePlayManagerScript& g) {
  const auto* group = g.jumpButtonHoldVisualTransform ? g.jumpButtonHoldVisualTransform->Get<eng::ui::OpacityGroup>()
                                                      : nullptr;
  if (!group) return std::nullopt;
  return group->alpha();
}

// The glow under the jump grows with the hold: its parent's y scale and its alpha.
void SetGlowScale(const GamePlayManagerScript& g, float scaleY) {
  eng::Node* parent = g.sheepJumpHoldEffectOnMap ? g.sheepJumpHoldEffectOnMap->parent() : nullptr;
  if (!parent) return;
  const eng::Vec3 s = parent->transform().localScale();
  parent->transform().SetLocalScale({s.x, scaleY, s.z});
}

void SetGlowAlpha(const GamePlayManagerScript& g, float alpha) {
  if (!g.sheepJumpHoldEffectOnMap) return;
  if (auto* sprite = g.sheepJumpHoldEffectOnMap->Get<eng::SpriteRenderer>()) sprite->color.a = alpha;
}

// A short-lived copy of a template, placed by the caller.
eng::Node* SpawnTemporary(const eng::Ref<eng::Node>& templ, const eng::Ref<eng::Node>& holder, double seconds) {
  // The copy belongs to the world, which destroys it after the given seconds, so callers place it
  // at once and do not keep the pointer.
  if (!templ || !holder) return nullptr;
  eng::Node& clone = eng::Instantiate(*templ, holder.get());
  clone.SetActive(true);
  eng::World::Current().DestroyAfter(clone, seconds);
  return &clone;
}

void SpawnResultMarker(const GamePlayManagerScript& g, const eng::Ref<eng::Node>& templ, float ratio) {
  eng::Node* marker = SpawnTemporary(templ, g.jumpHoldVisualAnimationsHolder, kMarkerSeconds);
  if (!marker) return;
  const eng::Vec3 bar = g.jumpButtonHoldVisualTransform ? g.jumpButtonHoldVisualTransform->transform().localPosition()
                                                        : eng::Vec3{};
  // Uses the same mapping as PlaceTargetMark, but for the released ratio, so the marker shows
  // where the hold ended even after a new target was picked.
  marker->transform().SetLocalPosition({bar.x, (ratio - 0.5f) * BarLength(g), bar.z});
}

// Releasing faster than a quarter second on average costs points.
void ApplyTooFastPenalty(GamePlayManagerScript& g) {
  // The average includes the release being scored. An average of 0.22 costs 1 point, 0.18 costs 2
  // and 0.1 costs 3; exactly 0.25 costs nothing.
  const float interval = g.GetAverageJumpInterval();
  if (interval >= 0.25f) return;
  const int64_t penalty = interval < 0.15f ? -3 : interval < 0.2f ? -2 : -1;
  g.ShowAddedPoints(penalty);
  g.gameScore += penalty;
  g.RefreshGameScore();
  const float now = GameNow();
  // Only the warning text is limited to one per second; the penalty above applies to each fast
  // release.
  if (!(g.lastTooFastWarningTime < now - kTooFastWarningEvery)) return;
  g.lastTooFastWarningTime = now;
  const eng::Ref<eng::Node>& templ = g.tooFastJumpScoreWarningTextPrototype;
  if (eng::Node* text = SpawnTemporary(templ, g.miscTemporaryAnimationsHolderTransform, kTooFastTextSeconds))
    text->transform().SetPosition(templ->transform().position());
}

}  // namespace

void GamePlayManagerScript::PressJumpButton() {
  // The ignored press is remembered so that its release does nothing either, even if play has
  // started or resumed in between.
  if (!gameTimeStarted || !inGame || gamePaused) {
    pressIgnored = true;
    return;
  }
  pressIgnored = false;
  const bool judgesHolds = currentGamePlayType == GamePlayType::Jump || currentGamePlayType == GamePlayType::Watch;
  // The other types act on release alone. A second press during a hold returns here too, so the
  // start time is not moved.
  if (!judgesHolds || jumpClickHoldStarted) return;
  jumpClickHoldStarted = true;
  jumpHoldStartTime = GameNow();
  // The last hold's routine may still be fading out and would hide the bar under the new hold.
  StopRoutine(holdVisualRoutine_);
  if (currentGamePlayType == GamePlayType::Jump) holdVisualRoutine_ = StartRoutine(JumpHoldVisualRoutine(), "jump hold");
  else holdVisualRoutine_ = StartRoutine(WatchHoldVisualRoutine(), "watch hold");
}

void GamePlayManagerScript::ReleaseJumpButton() {
  if (!gameTimeStarted || !inGame || gamePaused || pressIgnored) return;
  // The action runs while the hold still counts as started; clearing the flag afterwards lets
  // JumpHoldVisualRoutine leave its loop and fade.
  PerformReleaseAction();
  jumpClickHoldStarted = false;
}

void GamePlayManagerScript::PerformReleaseAction() {
  // Must come before scoring, because ApplyTooFastPenalty averages over a list that has to contain
  // this release.
  RecordPressTime();
  switch (currentGamePlayType) {
    case GamePlayType::Jump: {
      const float ratio = HoldRatioAt(GameNow());
      ScoreJumpHold(ratio);
      // The first argument runs from 100 for an empty bar to 900 for a full one; a ratio of 0.5
      // gives 500.
      JumpCurrentSheep(800 * ratio + 100, 1);
      break;
    }
    case GamePlayType::SheepRush:
      ++gameScore;
      RefreshGameScore();
      ++totalSheepJumpsInCurrentGame;
      JumpCurrentSheep(800 * eng::GameRandom().Range(0.f, 1.f) + 100, 1);
      PlaySound(*this, kSheepRushTapSound);
      RecordSheepRushTap();
      break;
    case GamePlayType::Count:
      CountTap();
      break;
    case GamePlayType::TimeItRight:
      HandleClockTap();
      break;
    case GamePlayType::Watch:
      WatchManualJump();
      break;
    case GamePlayType::HowMany:
      break;  // answered on the number buttons
    default:
      JumpCurrentSheep(400, 1);
      break;
  }
}

void GamePlayManagerScript::RecordPressTime() {
  recentReleaseTimes.push_back(RealNow());
  while (recentReleaseTimes.size() > kKeptReleaseTimes) recentReleaseTimes.erase(recentReleaseTimes.begin());
}

// Averages the gaps between neighbouring releases. Times 10.0, 10.2, 10.4 and 10.7 have gaps of
// 0.2, 0.2 and 0.3, about 0.23 on average. Fewer than two recent times give the 60 second stand-by
// value.
float GamePlayManagerScript::GetAverageJumpInterval() const {
  if (recentReleaseTimes.empty()) return kNoRecentInterval;
  const double now = eng::Time::realtimeSinceStartup();
  double sum = 0;
  int pairs = 0;
  for (size_t i = 0; i + 1 < recentReleaseTimes.size(); ++i) {
    const double a = recentReleaseTimes[i], b = recentReleaseTimes[i + 1];
    if (a > now - kPairNewerThan && b > now - kPairPartnerNewerThan) {
      sum += std::fabs(a - b);
      ++pairs;
    }
  }
  return pairs ? static_cast<float>(sum / pairs) : kNoRecentInterval;
}

// Moves only the mark on the back. The front mark stays at the old target while the bar fades and
// is placed anew when JumpHoldVisualRoutine next starts.
void GamePlayManagerScript::PickNewJumpTargetRatio() {
  nextJumpTargetRatio = eng::GameRandom().Range(0.f, 1.f);
  PlaceTargetMark(*this, jumpBarTargetTransform_onTheBack);
}

float GamePlayManagerScript::HoldRatioAt(float gameTime) const {
  // The bar fills for one second and empties for the next. Held 0.75 seconds it gives 0.75, held
  // 1.25 seconds also 0.75, and held 2.5 seconds 0.5. fmod keeps the sign of its input, hence the
  // correction for negatives.
  double r = std::fmod(static_cast<double>(gameTime) - jumpHoldStartTime, 2.0);
  if (r < 0) r += 2;
  if (r > 1) r = 2 - r;
  return static_cast<float>(r);
}

void GamePlayManagerScript::ScoreJumpHold(float ratio) {
  const float distance = std::fabs(ratio - nextJumpTargetRatio);
  const float now = GameNow();
  // With the target at 0.60, a release at 0.65 is perfect, 0.75 is good and 0.80 is normal. The
  // distance is taken before a new target replaces the old one; a normal hit keeps its target.
  if (distance <= kPerfectDistance) {
    PickNewJumpTargetRatio();
    SpawnResultMarker(*this, AchievedPointPrototypeCritical, ratio);
    ScorePerfectHit(*this, {.tutorialPageWithCombo = kTutorialPageWithCombo});
  } else if (distance <= kGoodDistance) {
    PickNewJumpTargetRatio();
    SpawnResultMarker(*this, AchievedPointPrototypeGood, ratio);
    gameScore += kGoodPoints;
    RefreshGameScore();
    // A good hit ends the run of normal hits but leaves the combo as it is, while a normal hit
    // clears both combo counters.
    consecutiveNormalJumps = 0;
    ShowAddedPoints(kGoodPoints);
    PlaySound(*this, kJumpGoodSound);
  } else {
    SpawnResultMarker(*this, AchievedPointPrototypeNormal, ratio);
    comboAmount = 0;
    RefreshComboAmount();
    gameScore += kNormalPoints;
    RefreshGameScore();
    ++consecutiveNormalJumps;
    unCappedComboAmount = 0;
    // The hint first appears on the 31st normal hit in a row. The run is not reset here, so it can
    // return after 120 seconds; a time of 0 means it was not shown yet.
    if (consecutiveNormalJumps > kNormalsBeforeHint &&
        (lastHoldDownHintTime == 0 || lastHoldDownHintTime < now - kHintRepeatSeconds)) {
      lastHoldDownHintTime = now;
      SetShown(TryHoldingDownWarningTransform, true);
      // An earlier hint's timer would otherwise hide the new one too soon.
      StopRoutine(holdDownHintRoutine_);
      holdDownHintRoutine_ = StartRoutine(HoldDownHintRoutine(), "hold down hint");
    }
    ShowAddedPoints(kNormalPoints);
    PlaySound(*this, kJumpMissSound);
  }
  ++totalSheepJumpsInCurrentGame;
  ApplyTooFastPenalty(*this);
}

eng::Task<> GamePlayManagerScript::HoldDownHintRoutine() {
  eng::Seconds shown{kHintShownSeconds};
  co_await shown;
  SetShown(TryHoldingDownWarningTransform, false);
}

// Runs in three stages: place and show the bar, follow the hold frame by frame, then fade out and
// hide. The same HoldRatioAt drives both the fill and the score, so the player is judged on what
// is drawn.
eng::Task<> GamePlayManagerScript::JumpHoldVisualRoutine() {
  SetShown(jumpButtonHoldVisualTransform, true);
  SetShown(jumpBarTargetTransform, true);
  SetGlowScale(*this, 0);
  SetGlowAlpha(*this, 0);
  PlaceTargetMark(*this, jumpBarTargetTransform);
  PlaceTargetMark(*this, jumpBarTargetTransform_onTheBack);
  while (jumpClickHoldStarted && inGame) {
    const std::optional<float> alpha = BarAlpha(*this);
    // A frame of 0.05 seconds adds 0.25. A hold begun during a fade-out continues from the
    // transparency it finds.
    if (alpha && *alpha < 1) SetBarAlpha(*this, *alpha + static_cast<float>(eng::Time::deltaTime()) / kBarFadeSeconds);
    const float ratio = HoldRatioAt(GameNow());
    if (jumpButtonHoldVisualImageFill) jumpButtonHoldVisualImageFill->SetFillAmount(ratio);
    SetGlowScale(*this, kGlowMaxScale * ratio);
    SetGlowAlpha(*this, ratio);
    eng::NextFrame frame;
    co_await frame;
  }
  SetGlowAlpha(*this, 0);
  // The alpha is read again each frame, so the loop also ends if the bar or its group disappears.
  // When the game ends, the bar is hidden without finishing the fade.
  for (std::optional<float> alpha = BarAlpha(*this); alpha && *alpha > 0 && inGame; alpha = BarAlpha(*this)) {
    SetBarAlpha(*this, *alpha - static_cast<float>(eng::Time::deltaTime()) / kBarFadeSeconds);
    eng::NextFrame frame;
    co_await frame;
  }
  SetShown(jumpButtonHoldVisualTransform, false);
  SetShown(jumpBarTargetTransform, false);
}

void GamePlayManagerScript::RecordSheepRushTap() {
  const double now = eng::Time::realtimeSinceStartup();
  sheepRushTapTimes.push_back(now);
  // The window includes the tap just added. Taps at 0, 0.3, 0.6 and 1.2 seconds leave three at the
  // last one, since 0 is more than a second old.
  std::erase_if(sheepRushTapTimes, [now](double t) { return t < now - kSheepRushWindow; });
  maxSheepRushTapsPerSecond = std::max(maxSheepRushTapsPerSecond, static_cast<int64_t>(sheepRushTapTimes.size()));
}

}  // namespace sheep
