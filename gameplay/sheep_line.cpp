// The sheep line: whose turn it is to jump, where the others wait, how fast
// they walk, and the timed run-up, jump, walk-off and return of one sheep.
#include <algorithm>
#include <array>
#include <cmath>

#include "core/main_script.h"
#include "farm/jumping_area_manager_script.h"
#include "gameplay/game_play_manager_script.h"
#include "gameplay/game_sheep_object_script.h"

namespace sheep {
namespace {

using State = GamePlayAnimationState;

constexpr float kTakeOffDistance = 300;  // left of the fence; the landing point is as far right
constexpr float kPlaceSpacing = 220;
constexpr float kWalkOffDistance = 1200;
constexpr float kLineYOffset = -20;
constexpr float kRunUpSpeedPerUnit = 5, kMinRunUpSpeed = 1000;
constexpr float kJumpSpan = 2 * kTakeOffDistance;
constexpr float kTakeOffHold = 0.05f;  // the jump flag is on this long
constexpr float kWalkOffBaseSpeed = 300, kWalkOffSeconds = 2;
constexpr float kFadeOutSeconds = 1;
constexpr float kEnterSpeed = 440;
// Close-up speeds of the first places; places further back walk at the last.
constexpr std::array<float, 5> kPlaceSpeeds{1000, 900, 800, 700, 600};

// Walk speed factor by average release interval: the faster the player, the faster the line.
struct SpeedStep {
  float below;
  float factor;
};
constexpr std::array<SpeedStep, 7> kSpeedSteps{
    {{0.2f, 2.25f}, {0.25f, 2.05f}, {0.3f, 1.85f}, {0.4f, 1.65f}, {0.5f, 1.5f}, {0.7f, 1.35f}, {0.8f, 1.2f}}};

bool InLine(State s) { return s == State::WaitingOnLeft || s == State::WalkingOnLeft || s == State::AppearingOnLeft; }

eng::Vec3 FencePosition(const GamePlayManagerScript& m) {
  MainScript* hub = m.mainscript.get();
  JumpingAreaManagerScript* area = hub ? hub->jumpingAreaManagerScript.get() : nullptr;
  eng::Node* fence = area ? area->fenceHolderTransform.get() : nullptr;
  return fence ? fence->transform().localPosition() : eng::Vec3{};
}

// A point on the line's row, dx right of the fence.
eng::Vec3 LinePoint(const GamePlayManagerScript& m, float dx) {
  const eng::Vec3 f = FencePosition(m);
  return {f.x + dx, f.y + kLineYOffset, f.z};
}

eng::Vec3 PlacePoint(const GamePlayManagerScript& m, int place) {
  return LinePoint(m, -kTakeOffDistance - kPlaceSpacing * static_cast<float>(place));
}

// One place behind, where a returning sheep appears.
eng::Vec3 EntryPoint(const GamePlayManagerScript& m, int place) { return PlacePoint(m, place + 1); }

// Another movement took the sheep over (or it was cleared): the sequence stops.
bool TakenOver(const eng::Ref<GameSheepObjectScript>& sheep, int token) {
  const GameSheepObjectScript* s = sheep.get();
  return !s || s->cleared || s->currentAnimationManagerFunctionIndex != token;
}

// Puts the sheep one place behind its line place, fades it in and walks it
// there; its move turns it to waiting on arrival.
void AppearBehindPlace(const GamePlayManagerScript& m, GameSheepObjectScript& s, int place) {
  s.node().transform().SetLocalPosition(EntryPoint(m, place));
  s.currentGamePlayAnimationState = State::AppearingOnLeft;
  s.SetVisible(true);
  s.SetWalking(true);
  s.playAutoWalkingAnimationWhileWalking = true;
  s.allowedMoveSpeed = kEnterSpeed;
  s.MoveTo(PlacePoint(m, place));
}

}  // namespace

float GamePlayManagerScript::GetSheepWalkSpeedFactor() const {
  const float a = GetAverageJumpInterval();
  for (const SpeedStep& s : kSpeedSteps)
    if (a < s.below) return s.factor;
  return 1.f;
}

void GamePlayManagerScript::JumpCurrentSheep(float height, float duration) {
  const int n = static_cast<int>(createdGameSheepObjects.size());
  if (n == 0 || currentJumpingSheepIndex < 0 || currentJumpingSheepIndex >= n) return;
  GameSheepObjectScript* sheep = createdGameSheepObjects[static_cast<size_t>(currentJumpingSheepIndex)].get();
  if (!sheep || sheep->cleared) return;
  const int index = currentJumpingSheepIndex;
  // Started first, so the jumper is no longer in a line state when the line is arranged.
  StartRoutine(SheepJumpSequenceRoutine(index, height, duration), "SheepJumpSequenceRoutine");
  sheep->gameLeftLinePlaceIndex = -1;
  currentJumpingSheepIndex = (index + 1) % n;
  ArrangeWaitingSheepLine();
}

eng::Task<> GamePlayManagerScript::SheepJumpSequenceRoutine(int sheepIndex, float height, float duration) {
  if (sheepIndex < 0 || sheepIndex >= static_cast<int>(createdGameSheepObjects.size())) co_return;
  const eng::Ref<GameSheepObjectScript> ref = createdGameSheepObjects[static_cast<size_t>(sheepIndex)];
  GameSheepObjectScript* s = ref.get();
  if (!s || s->cleared) co_return;
  const int token = s->NextAnimationToken();
  if (!(duration > 0)) duration = 1;  // a zero jump time would ask for an endless speed

  // Still on its way to the line: it runs straight to the take-off point.
  const State before = s->currentGamePlayAnimationState;
  s->currentGamePlayAnimationState = State::Jumping;
  if (before == State::WalkingOnLeft || before == State::AppearingOnLeft) {
    s->SetWalking(true);
    s->playAutoWalkingAnimationWhileWalking = false;
    const eng::Vec3 takeOff = LinePoint(*this, -kTakeOffDistance);
    const float d = std::abs(takeOff.x - s->node().transform().localPosition().x);
    s->allowedMoveSpeed = std::max(kRunUpSpeedPerUnit * d, kMinRunUpSpeed);
    s->MoveTo(takeOff);
    eng::Seconds runUp{d / s->allowedMoveSpeed};
    co_await runUp;
    if (TakenOver(ref, token)) co_return;
  }

  // The jump: over the 600 units from take-off to landing in one duration.
  const float savedJumpTime = s->jumpAnimationTime;
  s->jumpAnimationTime = duration;
  s->SetJumpingFlag(true);
  s->extraJumpHeight = height;
  s->ApplyJumping();
  s->SetWalking(true);
  s->playAutoWalkingAnimationWhileWalking = false;
  s->allowedMoveSpeed = kJumpSpan / duration;
  s->MoveTo(LinePoint(*this, kTakeOffDistance));
  eng::Seconds takeOffHold{kTakeOffHold};
  co_await takeOffHold;
  if (TakenOver(ref, token)) co_return;

  s->SetJumpingFlag(false);
  s->jumpAnimationTime = savedJumpTime;
  s->ApplyJumping();
  eng::Seconds flight{duration - kTakeOffHold};
  co_await flight;
  if (TakenOver(ref, token)) co_return;

  const float k = GetSheepWalkSpeedFactor();
  s->currentGamePlayAnimationState = State::WalkingAfterJump;
  s->allowedMoveSpeed = kWalkOffBaseSpeed * k;
  s->MoveTo(LinePoint(*this, kWalkOffDistance));
  eng::Seconds walkOff{kWalkOffSeconds / k};
  co_await walkOff;
  if (TakenOver(ref, token)) co_return;

  s->skipFadeInAnimation = false;
  s->currentGamePlayAnimationState = State::DisappearingAndWalkingAfterJump;
  s->selectedFadeInAnimationType = SheepFadeInAnimationType::SmokelessFadeIn;
  s->SetVisible(false);
  eng::Seconds fadeOut{kFadeOutSeconds};
  co_await fadeOut;
  if (TakenOver(ref, token)) co_return;

  // Back in at the end of the line.
  int place = 0;
  for (const eng::Ref<GameSheepObjectScript>& other : createdGameSheepObjects)
    if (const GameSheepObjectScript* o = other.get()) place = std::max(place, o->gameLeftLinePlaceIndex + 1);
  s->gameLeftLinePlaceIndex = place;
  AppearBehindPlace(*this, *s, place);
}

void GamePlayManagerScript::ArrangeWaitingSheepLine() {
  const int n = static_cast<int>(createdGameSheepObjects.size());
  if (n == 0) return;
  const int current = ((currentJumpingSheepIndex % n) + n) % n;
  int inLine = 0;
  for (int j = 0; j < n; ++j) {
    GameSheepObjectScript* s = createdGameSheepObjects[static_cast<size_t>(j)].get();
    if (!s || !InLine(s->currentGamePlayAnimationState)) continue;
    s->gameLeftLinePlaceIndex = ((j - current) % n + n) % n;
    WalkSheepToLinePlace(j);
    ++inLine;
  }
  // Too few sheep left in the line: bring the next ones in from behind.
  const auto enter = [this](int j, int place) {
    if (GameSheepObjectScript* s = createdGameSheepObjects[static_cast<size_t>(j)].get()) {
      s->gameLeftLinePlaceIndex = place;
      EnterSheepAtLinePlace(j);
    }
  };
  const int next = (current + 1) % n;
  if (inLine == 0) {
    enter(current, 0);
    enter(next, 1);
  } else if (inLine == 1) {
    enter(next, 1);
  }
}

void GamePlayManagerScript::WalkSheepToLinePlace(int sheepIndex) {
  if (sheepIndex < 0 || sheepIndex >= static_cast<int>(createdGameSheepObjects.size())) return;
  GameSheepObjectScript* s = createdGameSheepObjects[static_cast<size_t>(sheepIndex)].get();
  if (!s || s->cleared) return;
  s->NextAnimationToken();
  const int place = s->gameLeftLinePlaceIndex;
  const size_t speedIndex = std::min(static_cast<size_t>(std::max(place, 0)), kPlaceSpeeds.size() - 1);
  s->SetWalking(true);
  s->playAutoWalkingAnimationWhileWalking = true;
  s->allowedMoveSpeed = std::sqrt(GetSheepWalkSpeedFactor()) * kPlaceSpeeds[speedIndex];
  s->currentGamePlayAnimationState = State::WalkingOnLeft;
  s->MoveTo(PlacePoint(*this, place));
}

void GamePlayManagerScript::EnterSheepAtLinePlace(int sheepIndex) {
  if (sheepIndex < 0 || sheepIndex >= static_cast<int>(createdGameSheepObjects.size())) return;
  GameSheepObjectScript* s = createdGameSheepObjects[static_cast<size_t>(sheepIndex)].get();
  if (!s || s->cleared) return;
  s->NextAnimationToken();
  // Gone at once, then faded in behind its place.
  s->skipFadeInAnimation = true;
  s->SetVisible(false);
  s->skipFadeInAnimation = false;
  s->selectedFadeInAnimationType = SheepFadeInAnimationType::SmokelessFadeIn;
  const int place = s->gameLeftLinePlaceIndex;
  AppearBehindPlace(*this, *s, place);
}

}  // namespace sheep
