#pragma once
// Seeded pseudo-random draws for game logic (not for secrets: see crypto.h).
// A test can script the next draws to force an outcome. The game's own
// generator belongs to the running engine (GameRandom()).
#include <cstdint>
#include <deque>
#include <random>
#include <vector>

namespace eng {

class Random {
 public:
  explicit Random(uint64_t seed = 0) : engine_(seed) {}

  // Restarts the sequence and drops any scripted values.
  void Seed(uint64_t seed);

  double Value01();                     // 0..1, both ends possible
  float Range(float min, float max);    // min..max, both ends possible
  int Range(int min, int maxExclusive); // min..maxExclusive-1; min when the range is empty

  // The next draws take these values (each clamped to 0..1) in order, mapped to
  // the range asked for: 0 gives min, 1 gives max (the last integer for the
  // integer range). Afterwards the seeded sequence goes on.
  void Script(std::vector<double> values01);
  bool Scripted() const { return !script_.empty(); }

 private:
  std::mt19937_64 engine_;
  std::deque<double> script_;
};

}  // namespace eng
