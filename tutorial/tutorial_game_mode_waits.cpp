// What the game-mode tutorial's play pages wait for, the floating points they
// spawn, the circle highlight and the jump-hold demonstration.
#include <cstdlib>
#include <functional>
#include <optional>
#include <utility>

#include "engine/runtime/engine.h"
#include "gameplay/floating_point_objects.h"
#include "gameplay/game_play_manager_script.h"
#include "tutorial/tutorial_manager_script.h"

namespace sheep {
namespace {

using GM = GamePlayManagerScript;

float GameTimeNow() { return static_cast<float>(eng::Time::time()); }

// Within `seconds` of game time since `start`; no limit when seconds <= 0.
bool WithinSeconds(float start, float seconds) { return seconds <= 0 || GameTimeNow() - start < seconds; }

// A new point every 3 seconds with a lifetime of 8 lets up to three overlap, started at 0, 3 and
// 6.
constexpr float kTrickleLifetime = 8, kTricklePeriod = 3;
// Short-lived and dense, to show misses: points started at 0, 0.4, 0.8 and 1.2 overlap before the
// first one's 1.5 is over.
constexpr float kBurstLifetime = 1.5f, kBurstPeriod = 0.4f;

}  // namespace

void TutorialManagerScript::HighlightTarget(const eng::Ref<eng::Node>& target, float s) {
  eng::Node* mask = tutorialCircleMaskTransform.get();
  if (!mask) return;
  mask->SetActive(true);
  // Without a target the mask is still shown and scaled, but stays at its last position.
  if (eng::Node* t = target.get()) mask->transform().SetPosition(t->transform().position());
  mask->transform().SetLocalScale({s, s, 1});
}

void TutorialManagerScript::StartJumpHoldDemo() {
  GM* game = Game();
  if (!game) return;
  game->jumpClickHoldStarted = true;
  // Replaced, never doubled: the bar fills as if the button were held.
  game->StopRoutine(jumpHoldDemoRoutine.handle);
  // The routine runs on the game manager, not on this component, so it has to be stopped through
  // the manager too. The slot keeps the handle for the next call.
  jumpHoldDemoRoutine.handle = game->StartRoutine(game->JumpHoldVisualRoutine(), "JumpHoldVisualRoutine");
}

void TutorialManagerScript::StartPageWait(GamePlayType type, int nextPage,
                                          std::function<bool(const GM&)> keepWaiting) {
  // The condition is moved into the routine, which outlives this call. For the same reason the
  // wait methods capture their numbers by value.
  StartRoutine(PageWaitRoutine(type, nextPage, std::move(keepWaiting)), "game-mode tutorial wait");
}

// Never cancelled: a wait that outlives its game ends in a page call that
// the driver drops.
eng::Task<> TutorialManagerScript::PageWaitRoutine(GamePlayType type, int nextPage,
                                                   std::function<bool(const GM&)> keepWaiting) {
  // Game() is asked again after each frame, because the manager may be gone by the time the
  // routine resumes. The condition is tested before the first frame is awaited, so one that is
  // already met goes straight on to the next page.
  for (GM* game = Game(); game && game->inGame && keepWaiting(*game); game = Game()) {
    eng::NextFrame frame;
    co_await frame;
  }
  StartGameTypeTutorialPage(type, nextPage, false);
}

void TutorialManagerScript::WaitScoreGainRoutine(GamePlayType type, int nextPage, int64_t n) {
  const GM* game = Game();
  // Read at the call and then fixed, so points lost later must be won back: from 35 with n = 20
  // the goal stays 55 even if the score drops to 25. Without a game the 0 does not matter, as the
  // wait loop has nothing to run on.
  const int64_t start = game ? game->GetGameScore() : 0;
  StartPageWait(type, nextPage, [start, n](const GM& g) { return g.GetGameScore() < start + n; });
}

void TutorialManagerScript::WaitScoreReachedRoutine(GamePlayType type, int nextPage, int64_t n) {
  StartPageWait(type, nextPage, [n](const GM& g) { return g.GetGameScore() < n; });
}

void TutorialManagerScript::WaitScoreChangeRoutine(GamePlayType type, int nextPage, int64_t n, float seconds,
                                                   bool livesCheck) {
  const GM* game = Game();
  const int64_t start = game ? game->GetGameScore() : 0;
  const float since = GameTimeNow();
  StartPageWait(type, nextPage, [start, n, seconds, livesCheck, since](const GM& g) {
    // Waiting goes on only while all three hold: the score has moved by less than n in either
    // direction, the time is not up, and lives remain if they are checked. From 100 with n = 20,
    // both 80 and 120 end it.
    return std::llabs(g.GetGameScore() - start) < n && WithinSeconds(since, seconds) &&
           (!livesCheck || g.GetLivesLeft() > 0);
  });
}

void TutorialManagerScript::WaitPerfectHitsRoutine(GamePlayType type, int nextPage, int64_t n) {
  const GM* game = Game();
  const int64_t start = game ? game->totalPerfectHitsInCurrentGame : 0;
  // Counts hits from now on: with 7 already made and n = 5, the wait ends at 12.
  StartPageWait(type, nextPage, [start, n](const GM& g) { return g.totalPerfectHitsInCurrentGame < start + n; });
}

// A combo in total, not a gain.
void TutorialManagerScript::WaitComboRoutine(GamePlayType type, int nextPage, int64_t n) {
  // comboAmount is compared as it stands in each frame. A combo that falls back before n has to be
  // built again, and one already at n ends the wait at once.
  StartPageWait(type, nextPage, [n](const GM& g) { return g.comboAmount < n; });
}

void TutorialManagerScript::WaitFloatingPointsCollectedRoutine(GamePlayType type, int nextPage, int64_t n,
                                                               float seconds) {
  const GM* game = Game();
  const int64_t start = game ? game->successfullyCollectedFloatingObjectCount : 0;
  const float since = GameTimeNow();
  StartPageWait(type, nextPage, [start, n, seconds, since](const GM& g) {
    return g.successfullyCollectedFloatingObjectCount < start + n && WithinSeconds(since, seconds);
  });
}

void TutorialManagerScript::TutorialFloatingPointTrickleRoutine(GamePlayType type) {
  StartRoutine(FloatingPointSpawnerRoutine(type, kTrickleLifetime, kTricklePeriod), "TutorialFloatingPointTrickleRoutine");
}

void TutorialManagerScript::TutorialFloatingPointBurstRoutine(GamePlayType type) {
  StartRoutine(FloatingPointSpawnerRoutine(type, kBurstLifetime, kBurstPeriod), "TutorialFloatingPointBurstRoutine");
}

// Ends on its own when the page changes or the tutorial game is over.
eng::Task<> TutorialManagerScript::FloatingPointSpawnerRoutine(GamePlayType type, float lifetime, float period) {
  const GM* first = Game();
  if (!first) co_return;
  // The page current at the start is taken as the routine's own, so tutorialPageIndex must already
  // name the new page when its action starts the spawner. Otherwise the next check would see a
  // change and stop.
  const int page = first->tutorialPageIndex;
  while (true) {
    GM* game = Game();
    // Checked after every wait and before every spawn, so a page change can leave the routine
    // asleep for one more period but adds no further point.
    if (!game || !game->inGame || !game->inTutorial || game->tutorialPageIndex != page) co_return;
    GameFloatingScreenPointManagerScript* points = game->gameFloatingScreenPointManagerScript.get();
    // A missing reward or point manager skips this turn only; the next period tries again.
    if (std::optional<FloatingPointSimpleRewardObject> reward = game->PickFloatingRewardForGameType(type); reward && points)
      points->SpawnFloatingPoint(reward->reward_name, reward->reward_amount, lifetime, reward->miss_penalty_name,
                                 reward->miss_penalty_amount);
    eng::Seconds wait{period};
    co_await wait;
  }
}

}  // namespace sheep
