#pragma once
// Scatters small scenery pictures (bushes) over its own rectangle at start,
// a few per step, kept out of skip rectangles; bushes on or near the screen
// fade in and grow. Hand-placed bushes get a random picture and size too.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/async/task.h"
#include "engine/core/math.h"
#include "engine/scene/camera.h"
#include "engine/scene/component.h"
#include "engine/scene/node.h"
#include "engine/ui/sprite.h"

namespace sheep {

// True when p lies inside (bounds included) the world rectangle of one of the
// areas; false for none.
bool IsInSkipRectangles(const std::vector<eng::Ref<eng::Node>>& areas, eng::Vec3 p);

// Draws points until one is not skipped; none after `maxTries` skipped
// draws, so areas that cover everything cannot hang the caller.
inline constexpr int kMaxFreePointTries = 200;
std::optional<eng::Vec3> DrawFreePoint(const std::function<eng::Vec3()>& draw,
                                       const std::function<bool(eng::Vec3)>& skipped,
                                       int maxTries = kMaxFreePointTries);

// Whether a world point is on or near the camera's screen: its viewport point
// in [-0.3, 1.3] on both axes. False without a camera.
bool IsNearScreen(const eng::Camera* camera, eng::Vec3 world);

// The picture of a prop: the world sprite or interface image on the node or
// under it (inactive parts included). Nothing happens without one.
void SetPictureSprite(eng::Node& node, std::shared_ptr<const eng::ui::Sprite> sprite);
void SetPictureAlpha(eng::Node& node, float alpha);
float PictureAlpha(const eng::Node& node);  // 1 without a picture


class BushSpawnScript : public eng::Component {
 public:
  eng::Ref<eng::Node> bushPrototype;
  std::vector<std::shared_ptr<const eng::ui::Sprite>> sprites;
  eng::Vec2 MinMaxScale{1, 1};
  int totalBushCount = 0;
  int createPerFrameLimit = 1;
  eng::Ref<eng::Camera> mainCamera;
  float visibleAnimationTime = 1;
  std::vector<eng::Ref<eng::Node>> skipAreas;
  eng::Ref<eng::Node> autoSkipAreasParent;
  std::vector<eng::Ref<eng::Node>> manuallyCreatedTransforms;
  std::vector<eng::Ref<eng::Node>> getCreatedTransformsFromParentsOnStart;

  static constexpr double kStepSeconds = 0.01;

  eng::Rect spawnRect{};
  int createdBushCount = 0;
  std::vector<eng::Ref<eng::Node>> createdBushes;

  void Start() override;
  bool IsInBushSkipArea(eng::Vec3 p) const { return IsInSkipRectangles(skipAreas, p); }
  void VisitRefs(eng::RefVisitor& v) override;

 private:
  eng::Task<> SpawnBushesRoutine();
  eng::Task<> BushAppearRoutine(eng::Ref<eng::Node> bush, float s);
  void SpawnOneBush();
  void RandomizeManualBushes();
};

}  // namespace sheep
