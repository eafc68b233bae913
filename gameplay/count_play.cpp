// Count: sheep jump at irregular moments and every jump opens a timing
// window; a tap inside the window's middle is perfect, elsewhere in it good,
// and a window that ends untapped or a tap with none open is a miss.
#include <algorithm>
#include <cmath>
#include <vector>

#include "barn_audio/audio_common_sound_effects_script.h"
#include "engine/core/math.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/random_sources.h"
#include "engine/scene/world.h"
#include "gameplay/game_play_manager_script.h"
#include "gameplay/game_sheep_object_script.h"
#include "gameplay/play_helpers.h"
#include "ui/easy_find_in_parent.h"

namespace sheep {
namespace {

using Game = GamePlayManagerScript;

constexpr float kWindowSlack = 0.102f;      // a window stays open a little past the jump
// At w + 0.1 the circle's end is due 2 ms before the window's own end at w + 0.102.
constexpr float kCircleEndSlack = 0.1f;     // the circle ends just after the jump
constexpr float kAfterPauseWait = 0.5f;     // no jump right on the resume
constexpr float kLifeLossEvery = 2;         // real seconds between two lives lost
// Shares of the whole window, slack included, and both bounds count as perfect. With w = 2.5 the
// window lasts 2.602 s, so a tap is perfect from about 0.39 s to 1.95 s after the jump.
constexpr float kPerfectFrom = 0.15f, kPerfectTo = 0.75f;
constexpr double kMarkerSeconds = 3;
constexpr float kExtraGapChance = 0.1f;
constexpr eng::Vec3 kCircleAt{0, -40, 0};
constexpr eng::Vec3 kHitMarkerAt{0, 278, 0}, kMissMarkerAt{0, 275, 0};

// The tutorial pages that judge: some judge nothing, two judge only taps.
bool TutorialPageJudges(int page, bool tapped) {
  // On the pages that return false, neither a tap nor an expired window is judged; on 2 and 4 an
  // expired window passes without a miss. A page number not listed here judges both.
  switch (page) {
    case 0: case 1: case 3: case 5: case 7: case 8: case 10: case 12: case 13: return false;
    case 2: case 4: return tapped;
    default: return true;
  }
}

// Null for an index outside the list as well as for an empty entry, so callers test the result
// instead of the index.
GameSheepObjectScript* SheepAt(const Game& g, int k) {
  if (k < 0 || k >= static_cast<int>(g.createdGameSheepObjects.size())) return nullptr;
  return g.createdGameSheepObjects[static_cast<size_t>(k)].get();
}

// Looks up with find, so asking never adds an empty entry. No sheep, no entry and an entry whose
// node is gone all give null, which AttachCountCircles takes as the sign that a circle is needed.
eng::Node* CircleOf(const GameSheepObjectScript* sheep) {
  if (!sheep) return nullptr;
  auto it = sheep->clonedOnSheepAnimationsDictionary.find(Game::kCountCircleEntry);
  return it == sheep->clonedOnSheepAnimationsDictionary.end() ? nullptr : it->second.get();
}

// The animator sits on the circle's part 0, not on the circle itself. Any missing link gives null,
// and callers then skip the animation while the judging goes on.
eng::Animator* CircleAnimator(eng::Node* circle) {
  const auto* parts = circle ? circle->Get<EasyFindInParent>() : nullptr;
  eng::Node* part = parts ? parts->Part(0) : nullptr;
  return part ? part->Get<eng::Animator>() : nullptr;
}

eng::Node* OverlayOf(const Game& g, int k) {
  GameSheepObjectScript* sheep = SheepAt(g, k);
  return sheep ? sheep->GetOverlayLayer() : nullptr;
}

// A result marker at a place in its parent, gone after three seconds.
eng::Node* SpawnMarker(const eng::Ref<eng::Node>& templ, eng::Node* parent, eng::Vec3 at) {
  if (!templ || !parent) return nullptr;
  eng::Node& marker = eng::Instantiate(*templ, parent);
  marker.transform().SetLocalPosition(at);
  marker.SetActive(true);
  eng::World::Current().DestroyAfter(marker, kMarkerSeconds);
  return &marker;
}

// Every game sheep without a circle (or whose circle is gone) gets one.
void AttachCountCircles(Game& g) {
  const eng::Ref<eng::Node>& templ = g.sheepCircleEdgeImageTransformPrototype;
  if (!templ) return;
  for (const eng::Ref<GameSheepObjectScript>& ref : g.createdGameSheepObjects) {
    GameSheepObjectScript* sheep = ref.get();
    // A sheep that still has its circle is passed over, so running this again for a later game
    // does not stack a second circle on it.
    eng::Node* overlay = sheep && !CircleOf(sheep) ? sheep->GetOverlayLayer() : nullptr;
    if (!overlay) continue;
    eng::Node& circle = eng::Instantiate(*templ, overlay);
    circle.transform().SetLocalPosition(kCircleAt);
    circle.SetActive(true);
    sheep->clonedOnSheepAnimationsDictionary[Game::kCountCircleEntry] = &circle;
  }
}

// The sheep whose turn it is jumps with a fresh window of length w and its circle running.
void JumpWithWindow(Game& g, float w) {
  // Read once, before JumpCurrentSheep runs, so that the window, the circle and the end routine
  // all belong to the same sheep.
  const int k = g.currentJumpingSheepIndex;
  // The sheep's turn has come round while its last window is still open. That window is closed as
  // a miss first; simply overwriting it would lose the judgement. It is erased before the call so
  // the expiry checker cannot count it a second time.
  if (g.countSheepWindows.contains(k)) {
    g.countSheepWindows.erase(k);
    g.HandleCountTap(false, k, false, false, 0.5f);
    if (!g.inGame) return;  // that miss took the last life
  }
  const float now = RealNow();
  g.countSheepWindows[k] = {now, now + w + kWindowSlack};
  g.JumpCurrentSheep(800 * eng::GameRandom().Range(0.f, 1.f) + 100, w);
  eng::Node* circle = CircleOf(SheepAt(g, k));
  if (!circle) return;
  if (eng::Animator* animator = CircleAnimator(circle)) {
    // EndSheepCircleAnimationRoutine sets this trigger even after a tap has turned the circle off.
    // Left pending, it could end the new run as soon as it starts.
    animator->ResetTrigger(Game::kCountCircleEndTrigger);
    animator->SetBool(Game::kCountCircleActiveFlag, true);
  }
  // One slot per sheep: the end routine of the previous jump is stopped, or its delay would run
  // out in the middle of this circle.
  eng::RoutineSlot& slot = g.countCircleRoutines[k];
  g.StopRoutine(slot.handle);
  slot.handle = g.StartRoutine(g.EndSheepCircleAnimationRoutine(circle, w + kCircleEndSlack), "count circle end");
}

// Worth between 2 and 25 points, depending on the play time t and on how near the tap was to the
// middle of the window.
void ScorePerfect(Game& g, int k, float t, float ratio) {
  const int64_t points = Game::CountPerfectPoints(t, ratio);
  g.gameScore += points;
  g.RefreshGameScore();
  ++g.totalPerfectHitsInCurrentGame;
  g.RestartScoreShadowBounce();
  g.ShowAddedPoints(points);
  SpawnMarker(g.AchievedPointPrototypeCritical, OverlayOf(g, k), kHitMarkerAt);
  if (AudioCommonSoundEffectsScript* sounds = g.soundEffects()) sounds->PlaySoundEffectPitched(Game::kCountPerfectSound, 1, 1);
}

// Always one point, whatever the play time or the place in the window.
void ScoreGood(Game& g, int k) {
  ++g.gameScore;
  g.RefreshGameScore();
  g.ShowAddedPoints(1);
  if (eng::Node* marker = SpawnMarker(g.AchievedPointPrototypeGood, OverlayOf(g, k), kHitMarkerAt)) {
    const auto* parts = marker->Get<EasyFindInParent>();
    if (eng::Node* first = parts ? parts->Part(0) : nullptr) {
      // Only the turn about y is cleared; the template's x and z angles stay.
      const eng::Vec3 e = first->transform().localEulerAngles();
      first->transform().SetLocalEulerAngles({e.x, 0, e.z});
    }
  }
  PlaySound(g, Game::kCountGoodSound);
}

// A miss costs points each time but at most one life per two seconds.
void ScoreMiss(Game& g, int k, bool noSheep, float t) {
  const int64_t penalty = Game::CountMissPenalty(t, g.inTutorial);
  g.gameScore -= penalty;
  g.RefreshGameScore();
  g.ShowAddedPoints(-penalty);
  const float now = RealNow();
  // Misses at 10.0, 11.5 and 12.1 s all cost points, but only the first and third cost a life: at
  // 11.5 the last loss is 1.5 s old, at 12.1 it is 2.1 s old. The time is stored only when a life
  // goes, so misses in between do not extend the pause.
  if (g.lastCountLifeLossTime < now - kLifeLossEvery) {
    --g.livesLeft;
    g.RefreshLivesLeft();
    g.ShowAddedLives(-1);
    g.lastCountLifeLossTime = now;
  }
  const eng::Ref<eng::Node>& face = noSheep ? g.countGameTypeLeftSadFaceAnimHolder : g.countGameTypeRightSadFaceAnimHolder;
  SpawnMarker(g.AchievedPointPrototypeNormal, face.get(), {});
  // Without a sheep the index is just the 0 that CountTap passes, and a marker there would land on
  // the first sheep.
  if (!noSheep) SpawnMarker(g.AchievedPointPrototypeNormal, OverlayOf(g, k), kMissMarkerAt);
  PlaySound(g, Game::kCountMissSound);
}

}  // namespace

// Shrinks in two stages: from 2.5 s at the start to 1.5 s at t = 90, then more slowly to 0.3 s at
// t = 390, where it stays. At t = 240 it is 2.5 - 0.6 - 1 = 0.9 s.
float GamePlayManagerScript::CountWindowLength(float t, bool tutorial) {
  if (tutorial) return 2.5f;
  return 2.5f - 1.2f * eng::Clamp01F((t - 90) / 300) - eng::Clamp01F(t / 90);
}

// Lowest and highest wait before a jump. They start at 0.5 and 1.5 s; the lower reaches 0.03 at t
// = 60, the upper drops to 0.7 at t = 40 and then slowly to 0.15 at t = 340. The lower stays below
// the upper throughout, as the random range needs.
std::pair<float, float> GamePlayManagerScript::CountGapBounds(float t, bool tutorial) {
  if (tutorial) return {0.5f, 1.5f};
  return {0.5f - 0.47f * eng::Clamp01F(t / 60), 1.5f - 0.55f * eng::Clamp01F((t - 40) / 300) - 0.8f * eng::Clamp01F(t / 40)};
}

// The time part grows from 0 at t = 10 to 18 at t = 190, the centre part is 5 in the exact middle
// and 0 at either edge. A tap at t = 100 with ratio 0.3 earns 9 + 3 + 2 = 14.
int64_t GamePlayManagerScript::CountPerfectPoints(float t, float ratio) {
  const int64_t timePart = Nearest(18 * eng::Clamp01F((t - 10) / 180));
  const int64_t centrePart = Nearest(std::max(0.f, (0.5f - std::fabs(ratio - 0.5f)) * 10));
  return timePart + centrePart + 2;
}

// Rises from 5 points to 50 at t = 180; at t = 60 a miss costs 5 + 15 = 20.
int64_t GamePlayManagerScript::CountMissPenalty(float t, bool tutorial) {
  return tutorial ? 1 : Nearest(5 + 45 * eng::Clamp01F(t / 180));
}

// Windows left from an earlier game are cleared before the routines start, or the checker would
// judge them as misses of this one. From then on the jump manager opens windows, and a tap or the
// checker closes them. Stopping the old handles keeps one instance of each routine.
void GamePlayManagerScript::StartCountPlay() {
  ResetCountSheepCircles();
  StopRoutine(countJumpManagerRoutine_.handle);
  countJumpManagerRoutine_.handle = StartRoutine(CountGameTypeSheepJumpManager(), "CountGameTypeSheepJumpManager");
  StopRoutine(countExpiryCheckerRoutine_.handle);
  countExpiryCheckerRoutine_.handle =
      StartRoutine(CountGameTypeCountExpiryTimesChecker(), "CountGameTypeCountExpiryTimesChecker");
}

eng::Task<> GamePlayManagerScript::CountGameTypeSheepJumpManager() {
  // A later game restarts this routine; an old instance must not jump its sheep.
  const int game = gameIndexSinceStart;
  const auto playing = [this, game] { return inGame && gameIndexSinceStart == game; };
  AttachCountCircles(*this);
  while (playing()) {
    // The window length is settled before the wait, so the jump uses the length for this moment,
    // not for the one when the sheep leaves the ground.
    const float t = ElapsedPlayTime();
    const float w = CountWindowLength(t, inTutorial);
    const std::pair<float, float> bounds = CountGapBounds(t, inTutorial);
    eng::Random& random = eng::GameRandom();
    float gap = random.Range(bounds.first, bounds.second);
    if (random.Value01() < kExtraGapChance) gap += random.Range(0.1f, 0.6f);
    eng::Seconds wait{gap};
    co_await wait;
    bool pauseHappened = false;
    // A game found paused at the end of the wait is checked again after each further gap, and the
    // jump is held back until then.
    while (playing() && gamePaused) {
      pauseHappened = true;
      eng::Seconds again{gap};
      co_await again;
    }
    if (pauseHappened && playing()) {
      eng::Seconds settle{kAfterPauseWait};
      co_await settle;
    }
    // The game may have ended or been replaced during any of the waits above.
    if (!playing()) co_return;
    JumpWithWindow(*this, w);
  }
}

eng::Task<> GamePlayManagerScript::CountGameTypeCountExpiryTimesChecker() {
  const int game = gameIndexSinceStart;
  while (inGame && gameIndexSinceStart == game) {
    if (gamePaused) {
      // A pause drops the open windows without a penalty.
      ResetCountSheepCircles();
    } else {
      const float now = RealNow();
      // Keys are gathered first because erasing from the map while looping over it would
      // invalidate the iterator.
      std::vector<int> expired;
      for (const auto& [k, window] : countSheepWindows)
        if (window.end < now) expired.push_back(k);
      for (int k : expired) {
        if (countSheepWindows.erase(k) == 0) continue;  // a judgement before it already took it
        HandleCountTap(false, k, false, false, 0.5f);
      }
    }
    eng::NextFrame frame;
    co_await frame;
  }
}

// Counts every tap, also one without a window or one the tutorial page does not judge; the ending
// screen's counted difference is built on this total.
void GamePlayManagerScript::CountTap() {
  ++countedSheepTotal;
  if (countSheepWindows.empty()) {
    HandleCountTap(false, 0, true, false, 0.5f);
    return;
  }
  // With several windows open, the tap goes to the one that ends soonest; on equal ends the first
  // one found is kept.
  auto chosen = countSheepWindows.begin();
  for (auto it = countSheepWindows.begin(); it != countSheepWindows.end(); ++it)
    if (it->second.end < chosen->second.end) chosen = it;
  const int k = chosen->first;
  const CountSheepWindow window = chosen->second;
  // Taken out before judging, so the checker cannot turn the same window into a miss. The key and
  // window are copied above because the iterator is no longer valid after this.
  countSheepWindows.erase(chosen);
  // Place of the tap in the window, from 0 to 1. For a window from 10 to 12.6 s, a tap at 11.3
  // gives 0.5 and is perfect, one at 12.2 gives about 0.85 and is good. A tap after the end but
  // ahead of the checker is clamped to 1, also good.
  const float c = window.end == window.start ? 0 : eng::Clamp01F((RealNow() - window.start) / (window.end - window.start));
  HandleCountTap(true, k, false, c >= kPerfectFrom && c <= kPerfectTo, c);
}

// The single place where a tap or an expiry is judged. Callers remove the window first, so when
// this returns early the window is gone without any score. A tap with no window open arrives with
// tapped false and noSheep true.
void GamePlayManagerScript::HandleCountTap(bool tapped, int sheepIndex, bool noSheep, bool inWindow, float ratio) {
  if (!inGame) return;
  if (inTutorial && !TutorialPageJudges(tutorialPageIndex, tapped)) return;
  if (noSheep) {
    ++countTapsWithoutSheep;
  } else {
    if (!tapped) ++missedCountSheep;
    // Counted when a window is judged, not when the sheep jumps, so windows dropped by a pause are
    // not added here.
    ++totalSheepJumpsInCurrentGame;
    if (eng::Animator* animator = CircleAnimator(CircleOf(SheepAt(*this, sheepIndex)))) {
      if (!tapped) animator->SetTrigger(kCountCircleEndTrigger);
      animator->SetBool(kCountCircleActiveFlag, false);
    }
  }
  const float t = ElapsedPlayTime();
  // inWindow means the perfect part of the window, not just a tap in time; a tap in time outside
  // that part falls through to the good score.
  if (tapped && inWindow)
    ScorePerfect(*this, sheepIndex, t, ratio);
  else if (!tapped)
    ScoreMiss(*this, sheepIndex, noSheep, t);
  else
    ScoreGood(*this, sheepIndex);
}

// Drops the windows without judging them, so no points or lives are lost.
void GamePlayManagerScript::ResetCountSheepCircles() {
  countSheepWindows.clear();
  for (const eng::Ref<GameSheepObjectScript>& sheep : createdGameSheepObjects)
    if (eng::Animator* animator = CircleAnimator(CircleOf(sheep.get())))
      animator->SetBool(kCountCircleActiveFlag, false);
}

// The circle is taken by value as a Ref: the routine outlives the call, and a node destroyed
// during the wait then reads as null.
eng::Task<> GamePlayManagerScript::EndSheepCircleAnimationRoutine(eng::Ref<eng::Node> circle, float delay) {
  eng::Seconds wait{delay};
  co_await wait;
  if (eng::Animator* animator = CircleAnimator(circle.get())) {
    animator->SetTrigger(kCountCircleEndTrigger);
    animator->SetBool(kCountCircleActiveFlag, false);
  }
}

}  // namespace sheep
