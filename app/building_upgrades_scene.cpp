// The construction animation's templates of the farm manager: the ground
// effect that starts after a delay, and the glows that rise over a finished
// building or sink into a new construction. Hidden; cloned into a tile's
// animation layer for 4 s.
#include "app/scene_parts_list.h"
#include "core/main_script.h"
#include "engine/scene/node.h"
#include "farm/farm_manager_script.h"
#include "ui/animation_delayer.h"

namespace sheep::app {

void BuildBuildingUpgrades(SceneContext& ctx) {
  eng::SceneBuilder& b = ctx.b;
  FarmManagerScript& farm = ctx.Need(ctx.hub.farmManagerScript, "farmManagerScript");
  eng::Node& holder = b.Object("ConstructionAnimationTemplates", &farm.node(), false);
  eng::Node& ground = b.Object("ConstructionGround", &holder, false);
  b.Add<AnimationDelayer>(ground);
  farm.constructionStartAnim_GroundTransformPrototype = &ground;
  farm.constructionStartAnim_GlowUpTransformPrototype = &b.Object("ConstructionGlowUp", &holder, false);
  farm.constructionStartAnim_GlowDownTransformPrototype = &b.Object("ConstructionGlowDown", &holder, false);
}

}  // namespace sheep::app
