#pragma once
// A curve through keys: cubic Hermite between neighbouring keys, with the
// tangents as slopes (value per unit of time); the end values hold outside
// the keys' time span.
#include <vector>

namespace eng {

struct Keyframe {
  float time = 0, value = 0, inTangent = 0, outTangent = 0;
};

class AnimationCurve {
 public:
  AnimationCurve() = default;
  explicit AnimationCurve(std::vector<Keyframe> keys);  // sorted by time here
  const std::vector<Keyframe>& keys() const { return keys_; }
  float Evaluate(float t) const;  // 0 without keys

 private:
  std::vector<Keyframe> keys_;
};

}  // namespace eng
