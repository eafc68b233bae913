#include "app/scene_parts_list.h"
#include "engine/scene/node.h"
#include "farm/procedural_ground_script.h"

namespace sheep::app {

// The meadow under the whole farm, in cells of 200 units, patches of greens
// stepping by brightness, behind every sprite of the farm.
void BuildProceduralGround(SceneContext& ctx) {
  eng::SceneBuilder& b = ctx.b;
  eng::Node& n = b.Ui("ProceduralGround", &ctx.At(Anchor::World));
  n.rect()->SetSizeDelta({14000, 10000});
  n.transform().SetLocalPosition({0, -1000, 0});
  auto& ground = b.Add<ProceduralGroundPattern2D>(n);
  ground.primaryColors = {{0.74f, 0.86f, 0.64f, 1}, {0.78f, 0.89f, 0.68f, 1}, {0.80f, 0.90f, 0.72f, 1},
                          {0.83f, 0.92f, 0.75f, 1}, {0.70f, 0.83f, 0.60f, 1}};
  ground.widthVertices = 71;
  ground.heightVertices = 51;
  ground.minClusterSize = 4;
  ground.maxClusterSize = 14;
  ground.sortedColorListIsRound = false;
  ground.sortingOrder = -100;
}

}  // namespace sheep::app
