#pragma once
// Scalar helpers with the rounding and clamping rules game code relies on.
#include <cmath>
#include <concepts>
#include <limits>

namespace eng {

// Nearest whole number, halves to the even neighbour (2.5 -> 2, 3.5 -> 4),
// whatever the floating-point rounding mode.
template <std::floating_point T>
T RoundHalfEven(T v) {
  T f = std::floor(v);
  T diff = v - f;  // exact
  if (diff < T(0.5)) return f;
  if (diff > T(0.5)) return f + 1;
  return std::fmod(f, T(2)) == 0 ? f : f + 1;
}

// RoundHalfEven as an int; NaN gives 0 and values beyond int saturate.
template <std::floating_point T>
int RoundToInt(T v) {
  if (std::isnan(v)) return 0;
  T r = RoundHalfEven(v);
  if (r >= static_cast<T>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  if (r <= static_cast<T>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  return static_cast<int>(r);
}

template <std::floating_point T>
constexpr T Clamp01(T v) {
  return v < 0 ? T(0) : (v > 1 ? T(1) : v);
}

// t is clamped to 0..1.
template <std::floating_point T>
constexpr T Lerp(T a, T b, T t) {
  return a + (b - a) * Clamp01(t);
}

// Where v lies between a and b, clamped to 0..1; 0 when a == b.
template <std::floating_point T>
constexpr T InverseLerp(T a, T b, T v) {
  return a == b ? T(0) : Clamp01((v - a) / (b - a));
}

// Equal up to a relative error of 1e-6 (or a few of the smallest floats near 0).
inline bool Approximately(float a, float b) {
  float scale = std::fmax(std::fabs(a), std::fabs(b));
  return std::fabs(b - a) < std::fmax(1e-6f * scale, std::numeric_limits<float>::denorm_min() * 8);
}

}  // namespace eng
