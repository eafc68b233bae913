// TimeItRight: a hand sweeps clockwise round the dial and a tap is judged by
// where it stands against the wedge at the top: inside it perfect, just
// beside it good, anywhere else (or a second tap on the same pass) a miss.
#include <algorithm>
#include <cmath>

#include "engine/runtime/engine.h"
#include "engine/scene/world.h"
#include "gameplay/game_play_manager_script.h"
#include "gameplay/play_helpers.h"

namespace sheep {
namespace {

using Game = GamePlayManagerScript;

constexpr float kStartSpeed = 180, kStartHalfAngle = 60, kHandStartAngle = -90;
constexpr float kGoodMarginMin = 10, kGoodMarginMax = 30;
constexpr float kWedgeShownAlpha = 154 / 255.f;
constexpr int kTutorialPageWithCombo = 2;
constexpr float kTutorialSpeedCap = 240, kTutorialHalfAngleFloor = 40;
constexpr float kPerfectHeight = 500, kGoodHeight = 300, kMissHeight = 100;
constexpr double kMarkerSeconds = 3;

// An angle taken to [0, 360).
float Normalized(float angle) {
  const float a = std::fmod(angle + 360, 360.f);
  return a < 0 ? a + 360 : a;
}

void SetHandAngle(Game& g, float angle) {
  if (eng::Node* hand = g.timeItClockRotatingHand.get()) {
    const eng::Vec3 e = hand->transform().localEulerAngles();
    hand->transform().SetLocalEulerAngles({e.x, e.y, angle});
  }
}

void SetWedgeAlpha(Game& g, float alpha) {
  if (eng::ui::Image* wedge = g.timeItClockTargetImage.get()) wedge->color.a = alpha;
}

// A result marker at the clock's centre, gone after three seconds.
void SpawnClockMarker(const Game& g, const eng::Ref<eng::Node>& templ) {
  if (!templ || !g.timeItClockVisualAnimationsHolder) return;
  eng::Node& marker = eng::Instantiate(*templ, g.timeItClockVisualAnimationsHolder.get());
  marker.transform().SetLocalPosition({0, 0, 0});
  marker.SetActive(true);
  eng::World::Current().DestroyAfter(marker, kMarkerSeconds);
}

// The clock's own part of a perfect tap: the high jump, the pass taken, and
// the time the hand took to cross the wedge at the speed it had.
void JumpHighAndTimeTheWedge(Game& g) {
  g.JumpCurrentSheep(kPerfectHeight, 1);
  g.clockHitThisPass = true;
  if (g.timeItClockRotationAngleSpeed > 0) {
    const float window = 2 * g.clockTargetHalfAngle / g.timeItClockRotationAngleSpeed;
    g.bestClockPerfectWindow = std::min(g.bestClockPerfectWindow, window);
  }
}

void ScorePerfectTap(Game& g) {
  SpawnClockMarker(g, g.AchievedPointPrototypeCritical);
  ScorePerfectHit(g, {.tutorialPageWithCombo = kTutorialPageWithCombo, .ownSteps = JumpHighAndTimeTheWedge});
}

void ScoreGoodTap(Game& g) {
  SpawnClockMarker(g, g.AchievedPointPrototypeGood);
  ++g.gameScore;
  g.RefreshGameScore();
  g.consecutiveNormalJumps = 0;
  g.ShowAddedPoints(1);
  g.JumpCurrentSheep(kGoodHeight, 1);
  g.clockHitThisPass = true;
  PlaySound(g, Game::kJumpGoodSound);
}

void ScoreMissedTap(Game& g) {
  SpawnClockMarker(g, g.AchievedPointPrototypeNormal);
  g.comboAmount = 0;
  g.RefreshComboAmount();
  --g.gameScore;
  g.RefreshGameScore();
  ++g.consecutiveNormalJumps;
  g.unCappedComboAmount = 0;
  g.ShowAddedPoints(-1);
  g.JumpCurrentSheep(kMissHeight, 1);
  PlaySound(g, Game::kJumpMissSound);
}

}  // namespace

Game::ClockZone GamePlayManagerScript::ClockZoneAt(float a, float halfAngle) {
  const float h = halfAngle;
  if (a < h || a > 360 - h) return ClockZone::Perfect;
  const float band = h + std::clamp(h, kGoodMarginMin, kGoodMarginMax);
  if (a < band || a > 360 - band) return ClockZone::Good;
  return ClockZone::Outside;
}

float GamePlayManagerScript::ClockHandAngle() const {
  const eng::Node* hand = timeItClockRotatingHand.get();
  return Normalized(hand ? hand->transform().localEulerAngles().z : kHandStartAngle);
}

void GamePlayManagerScript::StartClockPlay() {
  clockHitThisPass = false;
  timeItClockRotationAngleSpeed = kStartSpeed;
  SetClockTargetHalfAngle(kStartHalfAngle);
  if (timeItRightClock) timeItRightClock->SetActive(true);
  StopRoutine(clockRotationRoutine_.handle);
  clockRotationRoutine_.handle = StartRoutine(ClockRotationRoutine(), "ClockRotationRoutine");
}

void GamePlayManagerScript::SetClockTargetHalfAngle(float degrees) {
  clockTargetHalfAngle = degrees;
  RefreshClockTarget();
}

void GamePlayManagerScript::RefreshClockTarget() {
  eng::ui::Image* wedge = timeItClockTargetImage.get();
  if (!wedge) return;
  wedge->SetFillAmount(2 * clockTargetHalfAngle / 360);
  // Turned so that the filled part covers the wedge centred on the top.
  eng::Transform& t = wedge->node().transform();
  const eng::Vec3 e = t.localEulerAngles();
  t.SetLocalEulerAngles({e.x, e.y, clockTargetHalfAngle + 180});
}

void GamePlayManagerScript::HandleClockTap() {
  const ClockZone zone = clockHitThisPass ? ClockZone::Outside : ClockZoneAt(ClockHandAngle(), clockTargetHalfAngle);
  if (zone == ClockZone::Perfect)
    ScorePerfectTap(*this);
  else if (zone == ClockZone::Good)
    ScoreGoodTap(*this);
  else
    ScoreMissedTap(*this);
  ++totalSheepJumpsInCurrentGame;
  UpdateClockDifficulty();
}

void GamePlayManagerScript::UpdateClockDifficulty() {
  const float t = ElapsedPlayTime();
  const float m = std::min(t / 180, 1.f);
  const float c = static_cast<float>(std::min<int64_t>(comboAmount, kPerfectHitComboCap));
  float speed = 180 + (6 + 2 * m) * c + std::min(t, 90.f) + std::min(6 * t, 90.f) + std::min(t / 5, 180.f);
  float h = 60 - (0.4f * m + 1.5f) * c - std::min(t / 3, 5.f);
  if (inTutorial) {
    speed = std::min(speed, kTutorialSpeedCap);
    h = std::max(h, kTutorialHalfAngleFloor);
  }
  timeItClockRotationAngleSpeed = speed;
  SetClockTargetHalfAngle(h);
}

eng::Task<> GamePlayManagerScript::ClockRotationRoutine() {
  // A game of another type started over this one ends the hand too.
  const int gameIndex = gameIndexSinceStart;
  SetHandAngle(*this, kHandStartAngle);
  float angle = kHandStartAngle;
  while (inGame && gameIndexSinceStart == gameIndex) {
    if (gamePaused) {
      eng::Until resumed{[this] { return !gamePaused || !inGame; }};
      co_await resumed;
      continue;
    }
    angle = std::fmod(angle - timeItClockRotationAngleSpeed * static_cast<float>(eng::Time::deltaTime()), 360.f);
    SetHandAngle(*this, angle);
    if (clockHitThisPass) {
      // The wedge hides while the hand is still in it after a hit and shows
      // again, at its new size, once the hand has left the band.
      if (ClockZoneAt(Normalized(angle), clockTargetHalfAngle) != ClockZone::Outside) {
        SetWedgeAlpha(*this, 0);
      } else {
        clockHitThisPass = false;
        SetWedgeAlpha(*this, kWedgeShownAlpha);
      }
    }
    eng::NextFrame frame;
    co_await frame;
  }
}

}  // namespace sheep
