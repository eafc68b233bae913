#include "app/main_scene.h"

#include "engine/core/log.h"
#include "engine/scene/world.h"

namespace sheep::app {

void RegisterMainScene(const ClientOptions& options) {
  eng::World::RegisterScene(kMainSceneName, [options](eng::SceneBuilder& b) {
    eng::Node& root = b.Object("Client");
    (void)root;
    eng::Log::Info("scene built: " + std::to_string(options.websiteServers.size()) + " website and " +
                   std::to_string(options.appServers.size()) + " application server addresses");
  });
}

}  // namespace sheep::app
