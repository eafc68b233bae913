#pragma once
// Bar patterns: which loops of a layer are audible. Each entry is a run of
// |entry| bars, audible when >= 0, silent when negative; the pattern repeats.
#include <vector>

#include "engine/base/random.h"

namespace sheep {

using BarPattern = std::vector<int>;

struct AudioCategorizedObject;

// Whether loop number k of an entry of `loopBars` bars is audible.
bool IsLoopAudible(int k, int loopBars, const BarPattern* pattern);

// For each of the 32 run slots, how many of the patterns are audible there.
std::vector<int> CountActivePatterns(const std::vector<BarPattern>& patterns);

// 32 runs of 16 bars for member `index` of `count`: its own turn, a spread of
// chances after it, a chance anywhere, with some jitter in where the turn
// falls and extra length in the cycle; slots that the existing patterns hold
// (one of them when strict, two when not) stay silent.
BarPattern MakeBarPattern(int index, int count, int spread, int jitter, int chance, int extra,
                          const std::vector<BarPattern>& existing, bool firstOn, bool firstOff, bool strict,
                          eng::Random& random);

}  // namespace sheep
