#include "server/game_score_caps.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace sheep::server {

namespace {

double C(double x) { return std::clamp(x, 0.0, 1.0); }

// The combo stops at 20; a perfect result scores it + 5.
constexpr double kBestComboPoints = 20 + 5;

// Count: a tap at the middle of a sheep's window scores the time part (up to
// 18, from 10 s to 190 s of play), 5 for the middle and 2; sheep jump at
// least low = 0.5 - 0.47 C(t/60) seconds apart, and each tap judges one window.
double CountRate(double, double t) {
  const double perTap = std::ceil(18 * C((t - 10) / 180)) + 5 + 2;
  const double low = 0.5 - 0.47 * C(t / 60);
  return perTap * std::min(1 / low, kMostTapsPerSecond);
}

// Jump: a perfect release scores the best combo points; releases less than
// 0.25, 0.2 and 0.15 s apart on average lose 1, 2 and 3 points each.
double JumpRate(double, double) {
  const double paces[][2] = {{4, kBestComboPoints}, {5, kBestComboPoints - 1}, {1 / 0.15, kBestComboPoints - 2},
                             {kMostTapsPerSecond, kBestComboPoints - 3}};
  double best = 0;
  for (const auto& [perSecond, points] : paces) best = std::max(best, perSecond * points);
  return best;
}

// SheepRush: one point a tap.
double SheepRushRate(double, double) { return kMostTapsPerSecond; }

// TimeItRight: one scoring tap on each turn of the hand, worth at most the
// best combo points; at combo 20 the hand turns 180 + (6 + 2m) 20 + min(t, 90)
// + min(6t, 90) + min(t/5, 180) degrees a second, m = C(t/180).
double TimeItRightRate(double, double t) {
  const double m = C(t / 180);
  const double speed = 180 + (6 + 2 * m) * 20 + std::min(t, 90.0) + std::min(6 * t, 90.0) + std::min(t / 5, 180.0);
  return kBestComboPoints * speed / 360;
}

// HowMany: a turn waits 0.2 s, jumps its n sheep at least 0.25 - 0.22 C(t/30)
// seconds apart and takes one answer; a right one scores
// nearest((1 + 3 C(t/180)) (n/2.5 + 10)), and 20 more after 20 s. n is at
// least min(nearest(t/10), 10) (read at the turn's earliest start) and at most 90.
double HowManyRate(double tStart, double t) {
  const double gap = 0.25 - 0.22 * C(t / 30);
  const double factor = 1 + 3 * C(t / 180);
  const double bonus = t > 20 ? 20 : 0;
  const double fewest = std::min(std::max(0.0, std::ceil(tStart / 10 - 0.5)), 10.0);
  auto rate = [&](double n) {
    return (factor * (n / 2.5 + 10) + 0.5 + bonus) / (0.2 + n * gap + 1 / kMostTapsPerSecond);
  };
  // Points over time is monotone in n: the best lies at an end.
  return std::max(rate(fewest), rate(90));
}

// Watch: a point a jump, at most 4 automatic jumps a second or a tap each.
double WatchRate(double, double) { return std::max(4.0, kMostTapsPerSecond); }

struct TypeRules {
  double (*rate)(double tStart, double tEnd);  // points a second within [tStart, tEnd], floating rewards aside
  double floatingPoints;                       // the richest floating reward of the type
  double floatingEvery;                        // the shortest wait between two of them, seconds
};

// By GamePlayType: Count, Jump, SheepRush, TimeItRight, HowMany, Watch.
constexpr TypeRules kRules[] = {
    {CountRate, 300, 6}, {JumpRate, 300, 5},    {SheepRushRate, 30, 1.5},
    {TimeItRightRate, 300, 5}, {HowManyRate, 50, 12}, {WatchRate, 50, 5},
};

// Every rate is at its top from here on (TimeItRight's hand is the last to stop speeding up).
constexpr double kRampSeconds = 900;
constexpr double kStepSeconds = 0.5;
// A second of the best rate on top, for the actions that straddle the end.
constexpr double kHeadroomSeconds = 1;

}  // namespace

int64_t MostGameScore(int gameType, double playSeconds) {
  if (gameType < 0 || gameType >= static_cast<int>(std::size(kRules))) return 0;
  const TypeRules& rules = kRules[gameType];
  const double seconds = std::isfinite(playSeconds) ? std::max(playSeconds, 0.0) : 0;
  const double ramp = std::min(seconds, kRampSeconds);
  double score = 0;
  // Each step at its highest rate: the rates read t at the step's end, where
  // they are highest (HowMany reads its fewest sheep at the start).
  for (double t = 0; t < ramp; t += kStepSeconds) {
    const double end = std::min(t + kStepSeconds, ramp);
    score += rules.rate(t, end) * (end - t);
  }
  const double top = rules.rate(ramp, std::max(ramp, seconds));
  score += top * (seconds - ramp + kHeadroomSeconds);
  score += (std::floor(seconds / rules.floatingEvery) + 1) * rules.floatingPoints;
  return static_cast<int64_t>(std::ceil(score));
}

}  // namespace sheep::server
