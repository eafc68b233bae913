/*
 * Varies the look of an image particle once, when it starts. The draws come from the shared game
 * random source in a fixed order: playback speed, sprite, rotation, size, start colour, then
 * colour offsets. The start colour step reports whether it replaced the image's own colour, and
 * the offset step uses that to narrow its ranges. Steps that are switched off or lack their
 * component are skipped.
 */
#include "ui/particle_custom_animation_script.h"

#include "engine/anim/animator.h"
#include "engine/runtime/random_sources.h"
#include "engine/scene/node.h"
#include "engine/ui/graphic.h"

namespace sheep {

// Each sprite has one chance and each range adds z more, shared by the indices in it. With 3
// sprites and one range {1, 3, 2} the total is 5: draws 0 to 2 are the index itself, while 3 and 4
// fall into the range and pick index 1 or 2. The upper bound of an integer draw is exclusive.
int ParticleCustomAnimationScript::PickWeightedIndex(int spriteCount, const std::vector<Vector3Int>& ranges,
                                                     eng::Random& random) {
  int total = spriteCount;
  for (const Vector3Int& r : ranges) total += r.z;
  int r = random.Range(0, total);
  if (r < spriteCount) return r;
  r -= spriteCount;
  for (const Vector3Int& range : ranges) {
    if (r < range.z) {
      int index = random.Range(range.x, range.y);
      return index >= 0 && index < spriteCount ? index : -1;
    }
    // Makes the draw relative to the next range, so each range only compares against its own z.
    r -= range.z;
  }
  return -1;
}

void ParticleCustomAnimationScript::PickSprite(eng::Random& random) {
  eng::ui::Image* image = node().Get<eng::ui::Image>();
  if (!image || sprites.empty()) return;
  const int count = static_cast<int>(sprites.size());
  int index = addExtraSpawnChances && !addExtraSpawnChancesRange.empty()
                  ? PickWeightedIndex(count, addExtraSpawnChancesRange, random)
                  : random.Range(0, count);
  if (index >= 0) image->sprite = sprites[static_cast<size_t>(index)];
}

// Adds to the angles the object already has. canRotateEveryAngle takes precedence over
// canRotateYAngle: it gives each of its four cases one chance in four, while the other flips half
// the time. The z turn comes on top of either.
void ParticleCustomAnimationScript::Rotate(eng::Random& random) {
  eng::Transform& t = node().transform();
  eng::Vec3 e = t.localEulerAngles();
  if (canRotateEveryAngle) {
    // 4: both flips, 3: upside down, 2: mirrored, 1: as it is.
    int n = random.Range(1, 5);
    if (n == 4 || n == 2) e.y += 180;
    if (n == 4 || n == 3) e.x += 180;
  } else if (canRotateYAngle && random.Range(0, 2) == 1) {
    e.y += 180;
  }
  if (addZAngle) e.z += random.Range(addZAngleRange.x, addZAngleRange.y);
  t.SetLocalEulerAngles(e);
}

bool ParticleCustomAnimationScript::PickStartColor(eng::Random& random) {
  eng::ui::Image* image = node().Get<eng::ui::Image>();
  if (!image || otherColorStartPoints.empty()) return false;
  // The image's own colour is one of n + 1 equally likely starts.
  int k = random.Range(0, static_cast<int>(otherColorStartPoints.size()) + 1);
  if (k == 0) return false;
  // Zero stood for the image's own colour, so the list is indexed from k - 1.
  image->color = otherColorStartPoints[static_cast<size_t>(k - 1)];
  return true;
}

void ParticleCustomAnimationScript::AddColors(bool otherStart, eng::Random& random) {
  eng::ui::Image* image = node().Get<eng::ui::Image>();
  if (!image || !addColors) return;
  const float d = divideAddColorRangeForOtherColorStartPoints;
  if (otherStart && d != 0) {
    addRedRange = addRedRange * (1 / d);
    addGreenRange = addGreenRange * (1 / d);
    addBlueRange = addBlueRange * (1 / d);
    addAlphaRange = addAlphaRange * 0.5f;
  }
  // The ranges are in 255ths: a drawn 51 adds 0.2 to its channel.
  auto& c = image->color;  // channel by channel, each write marks the image for drawing
  c.r += random.Range(addRedRange.x, addRedRange.y) / 255.f;
  c.g += random.Range(addGreenRange.x, addGreenRange.y) / 255.f;
  c.b += random.Range(addBlueRange.x, addBlueRange.y) / 255.f;
  c.a += random.Range(addAlphaRange.x, addAlphaRange.y) / 255.f;
}

void ParticleCustomAnimationScript::Start() {
  eng::Random& random = eng::GameRandom();
  if (eng::Animator* animator = node().Get<eng::Animator>())
    animator->speed = random.Range(1 - addAnimationSpeed.x, 1 + addAnimationSpeed.y);
  PickSprite(random);
  Rotate(random);
  if (multiplySizeDelta) {
    float f = random.Range(multiplySizeDeltaRange.x, multiplySizeDeltaRange.y);
    if (eng::RectTransform* rect = node().rect()) rect->SetSizeDelta(rect->sizeDelta() * f);
  }
  // The start colour must be set before the offsets are added, since it overwrites the whole image
  // colour.
  bool otherStart = PickStartColor(random);
  AddColors(otherStart, random);
}

}  // namespace sheep
