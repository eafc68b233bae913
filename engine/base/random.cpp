/*
 * Serves each draw from a queue of scripted values while one is left, and otherwise from the
 * seeded 64-bit Mersenne Twister. Both Range forms use the same queue, so scripted values are used
 * up in call order.
 */
#include "engine/base/random.h"

#include <algorithm>
#include <cmath>

namespace eng {

void Random::Seed(uint64_t seed) {
  engine_.seed(seed);
  script_.clear();
}

double Random::Value01() {
  if (!script_.empty()) {
    double v = script_.front();
    script_.pop_front();
    return v;
  }
  // 53 random bits over 2^53 - 1 steps, so 1.0 can come out too.
  constexpr double kSteps = static_cast<double>((uint64_t{1} << 53) - 1);
  return static_cast<double>(engine_() >> 11) / kSteps;
}

float Random::Range(float min, float max) {
  double v = Value01();
  // Worked in double so that max - min cannot overflow a float; the clamp then undoes any rounding
  // past a bound, with the bounds given in either order.
  double r = static_cast<double>(min) + (static_cast<double>(max) - static_cast<double>(min)) * v;
  return std::clamp(static_cast<float>(r), std::min(min, max), std::max(min, max));
}

int Random::Range(int min, int maxExclusive) {
  // Returns before drawing, so an empty range uses up no scripted value.
  if (maxExclusive <= min) return min;
  const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - min);
  uint64_t pick;
  if (!script_.empty()) {
    double v = Value01();
    // With span 4, 0.5 picks 2, while 1.0 would give 4 and is held to 3.
    pick = std::min(static_cast<uint64_t>(std::floor(v * static_cast<double>(span))), span - 1);
  } else {
    // Rejection keeps every value equally likely.
    const uint64_t limit = UINT64_MAX - UINT64_MAX % span;
    uint64_t x;
    do x = engine_();
    while (x >= limit);
    pick = x % span;
  }
  return static_cast<int>(static_cast<int64_t>(min) + static_cast<int64_t>(pick));
}

void Random::Script(std::vector<double> values01) {
  script_.clear();
  for (double v : values01) script_.push_back(std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0));
}

}  // namespace eng
