/*
 * Looks up colour and alpha separately, each in its own key list, and joins the results. The keys
 * must already be in time order, as nothing here sorts them.
 */
#include "engine/anim/gradient.h"

#include "engine/core/math.h"

namespace eng {
namespace {

// Index of the key at or before t and the blend towards the next one.
template <class Keys>
std::pair<size_t, float> Segment(const Keys& keys, float t) {
  if (t <= keys.front().time) return {0, 0.f};
  for (size_t i = 0; i + 1 < keys.size(); ++i) {
    float a = keys[i].time, b = keys[i + 1].time;
    // Keys at 0.2 and 0.6 with t = 0.3 give the first index and a blend of 0.25.
    if (t <= b) return {i, b > a ? (t - a) / (b - a) : 1.f};
  }
  return {keys.size() - 1, 0.f};
}

}  // namespace

Color Gradient::Evaluate(float t) const {
  Color out = Color::White();
  if (!colorKeys.empty()) {
    auto [i, f] = Segment(colorKeys, t);
    const Color& a = colorKeys[i].color;
    // The last key has no successor, so it is blended with itself.
    const Color& b = colorKeys[i + 1 < colorKeys.size() ? i + 1 : i].color;
    out = {LerpF(a.r, b.r, f), LerpF(a.g, b.g, f), LerpF(a.b, b.b, f), 1};
  }
  if (!alphaKeys.empty()) {
    auto [i, f] = Segment(alphaKeys, t);
    float b = alphaKeys[i + 1 < alphaKeys.size() ? i + 1 : i].alpha;
    out.a = LerpF(alphaKeys[i].alpha, b, f);
  }
  return out;
}

}  // namespace eng
