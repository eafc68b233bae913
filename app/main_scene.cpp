/*
 * Registers the main scene's builder and, when that runs, creates the hub first and then the parts
 * in the given order, all sharing one SceneContext.
 */
#include "app/main_scene.h"

#include "app/asset_templates.h"
#include "app/scene_parts_list.h"
#include "core/main_script.h"
#include "core/save_settings.h"
#include "core/save_system.h"
#include "engine/scene/world.h"

namespace sheep::app {

void BuildSceneFromParts(eng::SceneBuilder& b, const ClientOptions& options, std::span<const ScenePart> parts) {
  // Loaded once, so the save system and the parts work from the same settings.
  const SaveSettings settings = SaveSettings::Load();
  SaveSystem::Configure(settings);
  auto& hub = b.Add<MainScript>(b.Object("MainScript"));
  hub.websiteserverurl_array_predifined_live = options.websiteServers;
  hub.appserverurl_array_predifined_live = options.appServers;
  SceneContext ctx(b, hub, options, settings);
  for (const ScenePart& part : parts) ctx.Build(part);
}

void RegisterMainScene(const ClientOptions& options) {
  RegisterAssetTemplates();
  // The lambda keeps its own copy of the options, so the caller's may go away.
  eng::World::RegisterScene(kMainSceneName,
                            [options](eng::SceneBuilder& b) { BuildSceneFromParts(b, options, kMainSceneParts); });
}

}  // namespace sheep::app
