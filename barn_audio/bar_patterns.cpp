/*
 * Builds random on/off patterns for a layer and tells which of its loops sound. MakeBarPattern
 * counts the slots that existing patterns hold, draws one cycle of runs and tiles it over 32
 * slots; IsLoopAudible later reads such a pattern for a loop number.
 */
#include "barn_audio/bar_patterns.h"

#include <algorithm>
#include <cstdlib>

namespace sheep {
namespace {
constexpr int kSlots = 32;
constexpr int kRun = 16;
}  // namespace

// The loop's first bar decides for the whole loop. With {16, -16} and 4-bar loops, loop 5 starts
// at bar 20, inside the silent run; loop 8 starts at bar 32, which wraps to 0 and is audible.
bool IsLoopAudible(int k, int loopBars, const BarPattern* pattern) {
  if (!pattern || pattern->empty()) return true;
  long long total = 0;
  for (int e : *pattern) total += std::abs(e);
  // A pattern of zeros has no length, and the modulo below would divide by zero.
  if (total == 0) return true;
  const long long position = (static_cast<long long>(k) * loopBars) % total;
  long long sum = 0;
  for (int e : *pattern) {
    sum += std::abs(e);
    if (sum > position) return e >= 0;
  }
  return true;
}

std::vector<int> CountActivePatterns(const std::vector<BarPattern>& patterns) {
  std::vector<int> counts(kSlots, 0);
  for (const BarPattern& p : patterns)
    for (int s = 0; s < kSlots && s < static_cast<int>(p.size()); ++s)
      if (p[s] > 0) ++counts[s];
  return counts;
}

BarPattern MakeBarPattern(int a, int b, int c, int d, int e, int f, const std::vector<BarPattern>& existing,
                          bool firstOn, bool firstOff, bool strict, eng::Random& random) {
  auto R = [&random](int x, int y) { return random.Range(x, y); };
  const std::vector<int> held = CountActivePatterns(existing);
  const int busyAt = strict ? 1 : 2;

  int runs = b;
  if (d > 0) {
    runs = b + R(-d, d + 1);
    const int shifted = a + R(-d, d + 1);
    // The remainder keeps the dividend's sign, so the turn may fall before the cycle.
    a = b != 0 ? shifted % b : shifted;
  }
  // At least three runs, which also keeps n above zero for the modulo at the end: b = 2 gives 32
  // bars, raised to 48.
  int length = std::max(kRun * runs, 48);
  if (f > 0) length += kRun * R(0, 2 * f + 1);
  const int n = length / kRun;

  std::vector<int> run(static_cast<size_t>(n));
  for (int j = 0; j < n; ++j) {
    bool on = false;
    if (j == a) {
      const int draw = R(0, 100);  // drawn even when the turn is certain
      on = d == 0 || draw < 80;
    }
    // The draw stands left of the ||, so it is made even when the run is already on; swapping the
    // operands would shift the later random numbers. From c = 4 the threshold passes 100.
    if (j >= a && c >= 1 && j <= a + c) on = (R(0, 100) < 30 * c) || on;
    if (e >= 1) on = (R(0, 100) < 20 * e) || on;
    // firstOff wins when both flags are set.
    const bool audible = (on || (j == 0 && firstOn)) && !(j == 0 && firstOff);
    run[static_cast<size_t>(j)] = audible ? kRun : -kRun;
  }
  BarPattern out(kSlots);
  // With n = 3, slot 4 repeats run 1 unless that slot is held.
  for (int s = 0; s < kSlots; ++s) out[s] = held[s] >= busyAt ? -kRun : run[static_cast<size_t>(s % n)];
  return out;
}

}  // namespace sheep
