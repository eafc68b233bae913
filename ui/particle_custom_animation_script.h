#pragma once
// Gives one image particle its own look when it starts: a sprite from a list
// (optionally weighted), random flips and turn, a size factor, a start colour
// and colour offsets, and a playback speed.
#include <memory>
#include <vector>

#include "engine/base/random.h"
#include "engine/core/math.h"
#include "engine/gfx/color.h"
#include "engine/scene/component.h"
#include "engine/ui/sprite.h"

namespace sheep {

struct Vector3Int {
  int x = 0, y = 0, z = 0;
};

class ParticleCustomAnimationScript : public eng::Component {
 public:
  std::vector<std::shared_ptr<const eng::ui::Sprite>> sprites;
  bool addExtraSpawnChances = false;
  std::vector<Vector3Int> addExtraSpawnChancesRange;  // z extra chances for an index in [x, y)
  bool canRotateEveryAngle = false;
  bool canRotateYAngle = false;
  bool addZAngle = false;
  eng::Vec2 addZAngleRange{};
  bool multiplySizeDelta = false;
  eng::Vec2 multiplySizeDeltaRange{};
  std::vector<eng::Color> otherColorStartPoints;
  bool addColors = false;
  eng::Vec2 addRedRange{}, addGreenRange{}, addBlueRange{}, addAlphaRange{};  // in 0..255 steps
  float divideAddColorRangeForOtherColorStartPoints = 0;  // 0: no division
  eng::Vec2 addAnimationSpeed{};  // speed drawn from [1 - x, 1 + y]

  void Start() override;

  // The sprite index the weighted pick lands on; -1 when the weights point
  // outside the sprite list (a scene mistake: the image keeps its sprite).
  static int PickWeightedIndex(int spriteCount, const std::vector<Vector3Int>& ranges, eng::Random& random);

 private:
  void PickSprite(eng::Random& random);
  void Rotate(eng::Random& random);
  bool PickStartColor(eng::Random& random);
  void AddColors(bool otherStart, eng::Random& random);
};

}  // namespace sheep
