// The tutorials' manager and the screen it shows them on.
#include "app/scene_parts_list.h"
#include "core/main_script.h"
#include "tutorial/tutorial_manager_script.h"

namespace sheep::app {

void BuildTutorial(SceneContext& ctx) {
  auto& tutorial = ctx.Manager("TutorialManagerScript", &MainScript::tutorialManagerScript);
  tutorial.tutorialViewPanel = &ctx.Need(ctx.hub.TutorialScreenTransform, "TutorialScreenTransform");
}

}  // namespace sheep::app
