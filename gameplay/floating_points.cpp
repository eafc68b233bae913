// Floating rewards on the game-play component's side: the fixed reward table,
// the weighted pick, the spawner that decides when a point appears and for
// how long, and what the session's start, pause and end do to the points.
#include <algorithm>
#include <array>

#include "core/main_script.h"
#include "engine/core/log.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/random_sources.h"
#include "gameplay/floating_point_objects.h"
#include "gameplay/game_play_manager_script.h"
#include "gameplay/play_helpers.h"

namespace sheep {
namespace {

// One table row in short: reward kind and amount, weight, penalty kind
// (none: no penalty) and amount.
struct RewardRow {
  GamePlayType type;
  const char* kind;
  int amount;
  // Relative to the other rows of the same game type, not a percentage: the Watch weights add up
  // to 5.1, so a weight of 1 there is a chance of about 20 percent and 0.1 about 2 percent.
  float weight;
  const char* penaltyKind;
  // Added to the counter as it stands, so a penalty has to be negative to take something away.
  int penaltyAmount;
};

constexpr const char* P = kFloatingRewardPoints;
constexpr const char* T = kFloatingRewardTime;
constexpr const char* L = kFloatingRewardLife;
constexpr const char* kNone = "";
using G = GamePlayType;

// The size must match the number of rows. One row too many does not compile; one too few leaves a
// zeroed row whose null kind would be turned into a std::string when the table is built, which is
// undefined behaviour.
constexpr std::array<RewardRow, 58> kRewardRows = {{
    {G::Jump, P, 20, 1, P, -5},           {G::Jump, P, 30, 1.5f, P, -5},        {G::Jump, P, 40, 1.5f, P, -5},
    {G::Jump, P, 50, 1.7f, P, -5},        {G::Jump, P, 60, 1, P, -10},          {G::Jump, P, 70, 1, P, -10},
    {G::Jump, P, 80, 0.7f, P, -10},       {G::Jump, P, 90, 0.4f, P, -10},       {G::Jump, P, 100, 0.2f, P, -20},
    {G::Jump, P, 200, 0.1f, P, -40},      {G::Jump, P, 300, 0.05f, P, -60},     {G::Jump, T, 5, 1.5f, T, -1},
    {G::Jump, T, 10, 3, T, -2},           {G::Jump, T, 20, 0.5f, T, -5},        {G::Jump, T, 30, 0.1f, T, -5},
    {G::SheepRush, P, 5, 6, P, -5},       {G::SheepRush, P, 10, 7, P, -5},      {G::SheepRush, P, 15, 3, P, -5},
    {G::SheepRush, P, 20, 1, P, -10},     {G::SheepRush, P, 25, 0.6f, P, -10},  {G::SheepRush, P, 30, 0.2f, P, -10},
    {G::SheepRush, T, 5, 2, T, -1},       {G::SheepRush, T, 10, 1.5f, T, -2},   {G::SheepRush, T, 20, 0.3f, T, -5},
    {G::Watch, P, 10, 1, P, -1},          {G::Watch, P, 20, 1, P, -2},          {G::Watch, P, 26, 0.1f, kNone, 0},
    {G::Watch, P, 30, 1, P, -3},          {G::Watch, P, 40, 1, P, -4},          {G::Watch, P, 50, 1, P, -5},
    {G::TimeItRight, P, 20, 1, kNone, 0}, {G::TimeItRight, P, 30, 1.5f, kNone, 0},
    {G::TimeItRight, P, 40, 1.5f, kNone, 0}, {G::TimeItRight, P, 50, 2, kNone, 0},
    {G::TimeItRight, P, 100, 2, kNone, 0}, {G::TimeItRight, P, 150, 0.3f, kNone, 0},
    {G::TimeItRight, P, 200, 0.2f, kNone, 0}, {G::TimeItRight, P, 300, 0.1f, kNone, 0},
    {G::TimeItRight, T, 5, 2, kNone, 0},  {G::TimeItRight, T, 10, 1.5f, kNone, 0},
    {G::TimeItRight, T, 20, 1, kNone, 0}, {G::HowMany, P, 20, 1.5f, kNone, 0},  {G::HowMany, P, 30, 1.5f, kNone, 0},
    {G::HowMany, P, 40, 1, kNone, 0},     {G::HowMany, P, 50, 1, kNone, 0},     {G::HowMany, L, 1, 0.3f, kNone, 0},
    {G::Count, P, 20, 0.3f, kNone, 0},    {G::Count, P, 30, 0.5f, kNone, 0},    {G::Count, P, 40, 0.7f, kNone, 0},
    {G::Count, P, 50, 1.5f, kNone, 0},    {G::Count, P, 70, 1, kNone, 0},       {G::Count, P, 80, 1, kNone, 0},
    {G::Count, P, 100, 1, kNone, 0},      {G::Count, P, 150, 0.5f, kNone, 0},   {G::Count, P, 200, 0.3f, kNone, 0},
    {G::Count, P, 250, 0.1f, kNone, 0},   {G::Count, P, 300, 0.1f, kNone, 0},   {G::Count, L, 1, 0.3f, kNone, 0},
}};

// Both ends of a uniform draw, in seconds.
struct Span {
  float min, max;
  float Draw() const { return eng::GameRandom().Range(min, max); }
};

// Interval is the wait before a point, lifetime how long it can be collected. With onePerTurn, a
// new point also needs howManyAnswerIndex to have changed since the last one.
struct SpawnTimingRow {
  Span interval, lifetime;
  bool onePerTurn;
};

SpawnTimingRow SpawnTimingFor(GamePlayType type) {
  switch (type) {
    case G::Count: return {{6, 14}, {10, 20}, false};
    case G::Jump: return {{5, 13}, {4.25f, 8}, false};
    case G::SheepRush: return {{1.5f, 4}, {4.25f, 8}, false};
    case G::TimeItRight: return {{5, 12}, {6, 10}, false};
    case G::HowMany: return {{12, 25}, {15, 25}, true};
    case G::Watch: return {{5, 12}, {8, 12}, false};  // the interval follows the jump frequency
  }
  // Reached for a value outside the listed types, so the spawner still gets a usable timing.
  return {{5, 20}, {4.25f, 8}, false};
}

constexpr const char* kNoRewardRowWarning = "floating rewards: no reward row for game type ";

}  // namespace

// Returns a new vector on each call, so a caller can change its rows without affecting the
// constant table.
std::vector<FloatingPointSimpleRewardObject> GamePlayManagerScript::DefaultFloatingPointRewardTable() {
  std::vector<FloatingPointSimpleRewardObject> table;
  table.reserve(kRewardRows.size());
  for (const RewardRow& r : kRewardRows)
    table.emplace_back(r.type, r.kind, eng::Decimal(r.amount), r.weight, r.penaltyKind, eng::Decimal(r.penaltyAmount));
  return table;
}

GamePlayManagerScript::FloatingSpawnTiming GamePlayManagerScript::DrawFloatingSpawnTiming(GamePlayType type) const {
  const SpawnTimingRow row = SpawnTimingFor(type);
  float interval = row.interval.Draw();
  if (type == G::Watch) {
    // Faster jumping brings points sooner; a frequency of 0 or less waits the longest.
    const float f = mainscript ? mainscript->GetPlayerData().watchSheepJumpFrequency : 1.f;
    // For Watch the span only bounds the result and the drawn interval is replaced. A frequency of
    // 0.5 gives 10 seconds, 2 gives 2.5 raised to 5, and 0.1 gives 50 cut to 12. Testing for f > 0
    // first also avoids dividing by zero.
    interval = f > 0 ? std::clamp(5 / f, row.interval.min, row.interval.max) : row.interval.max;
  }
  return {interval, row.lifetime.Draw(), row.onePerTurn};
}

std::optional<FloatingPointSimpleRewardObject> GamePlayManagerScript::PickFloatingRewardForGameType(
    GamePlayType type) const {
  std::vector<const FloatingPointSimpleRewardObject*> rows;
  float total = 0;
  for (const FloatingPointSimpleRewardObject& row : floatingPointSimpleRewardObjects)
    if (row.game_type == type) {
      rows.push_back(&row);
      total += row.weight;
    }
  if (rows.empty()) return std::nullopt;
  // The draw lands in one row's stretch of the summed weights. For Watch, 2.05 passes the running
  // sums 1 and 2 and stops at 2.1, the row worth 26 points. The running sum adds the same weights
  // in the same order as total, so the last row reaches it.
  const float r = eng::GameRandom().Range(0.f, total);
  float running = 0;
  for (const FloatingPointSimpleRewardObject* row : rows) {
    running += row->weight;
    // Returned as a copy, so the spawner does not depend on the table staying unchanged.
    if (running >= r) return *row;
  }
  return std::nullopt;
}

eng::Task<> GamePlayManagerScript::FloatingRewardSpawnRoutine() {
  // A routine left over from an earlier game stops as if that game had ended.
  const int game = gameIndexSinceStart;
  // The game index is captured by value, so a new game makes this false even though inGame is true
  // again. Each wait below also ends when this turns false, which lets the routine finish instead
  // of hanging.
  auto running = [this, game] { return inGame && gameIndexSinceStart == game; };
  // Counting starts now, so the first point comes after a full interval and not at once.
  lastFloatingPointSpawnTime = RealNow();
  int64_t lastSpawnedTurn = -1;
  bool onePerTurn = false;
  while (running()) {
    const FloatingSpawnTiming timing = DrawFloatingSpawnTiming(currentGamePlayType);
    // Once set, this holds for the rest of the routine, even if the game type changes.
    onePerTurn = onePerTurn || timing.onePerTurn;
    // The last spawn time is read at each check, not captured, so MoveFloatingPointTimesLater also
    // delays a wait already under way. The interval is fixed for the round.
    auto due = [this, running, interval = timing.interval] {
      return !running() || (!gamePaused && RealNow() - lastFloatingPointSpawnTime >= interval);
    };
    eng::Until intervalPassed{due};
    co_await intervalPassed;
    // If the last point came in turn 3 and the interval runs out with turn 3 still on, the routine
    // waits for turn 4, restarts the clock there and waits the same interval again.
    if (onePerTurn && running() && howManyAnswerIndex == lastSpawnedTurn) {
      // At most one point a turn: the next waits for a new turn, then a full interval from its start.
      eng::Until newTurn{[this, running, lastSpawnedTurn] {
        return !running() || howManyAnswerIndex != lastSpawnedTurn;
      }};
      co_await newTurn;
      lastFloatingPointSpawnTime = RealNow();
      eng::Until intervalPassedAgain{due};
      co_await intervalPassedAgain;
    }
    // The interval has already passed here, so switching floating points on brings one at once
    // unless the game is paused.
    if (currentGamePlayType == G::Watch && mainscript) {
      eng::Until switchedOn{[this, running] {
        return !running() || !mainscript || mainscript->GetPlayerData().watchSheepSpawnFloatingPointsOn;
      }};
      co_await switchedOn;
    }
    // The game may have been paused or ended during the waits. When paused, nothing spawns and the
    // last spawn time stays, so the next round measures from the same moment with a newly drawn
    // interval.
    if (!gamePaused && running()) {
      // Time and turn are recorded before the pick, so a game type without rows logs its warning
      // once per interval and not on every frame.
      lastFloatingPointSpawnTime = RealNow();
      lastSpawnedTurn = howManyAnswerIndex;
      if (std::optional<FloatingPointSimpleRewardObject> row = PickFloatingRewardForGameType(currentGamePlayType)) {
        if (GameFloatingScreenPointManagerScript* points = gameFloatingScreenPointManagerScript.get())
          points->SpawnFloatingPoint(row->reward_name, row->reward_amount, timing.lifetime, row->miss_penalty_name,
                                     row->miss_penalty_amount);
        ++totalSpawnedFloatingObjectCount;
      } else {
        eng::Log::Warn(kNoRewardRowWarning + std::to_string(static_cast<int>(currentGamePlayType)));
      }
    }
    // Makes each round last at least one frame, even when all the waits above are met immediately.
    eng::NextFrame frame;
    co_await frame;
  }
}

void GamePlayManagerScript::RestartFloatingRewardSpawner() {
  // The old routine is stopped first, so a restart within the same game, where the index check
  // would not end it, cannot leave two spawners running.
  StopRoutine(floatingSpawnerRoutine_);
  floatingSpawnerRoutine_ = StartRoutine(FloatingRewardSpawnRoutine(), "FloatingRewardSpawnRoutine");
}

void GamePlayManagerScript::MoveFloatingPointTimesLater(float seconds) {
  // The spawner's clock and the points' ages move together. With the last spawn at 100 and a pause
  // of 20 seconds, the clock becomes 120, so at 124 only 4 seconds count towards the interval.
  lastFloatingPointSpawnTime += seconds;
  if (GameFloatingScreenPointManagerScript* points = gameFloatingScreenPointManagerScript.get())
    points->MoveSpawnTimesLater(seconds);
}

// Removes the points on screen only; the spawner keeps running until it is stopped or its game
// ends.
void GamePlayManagerScript::ClearFloatingPoints() {
  if (GameFloatingScreenPointManagerScript* points = gameFloatingScreenPointManagerScript.get())
    points->ClearFloatingPoints();
}

}  // namespace sheep
