#pragma once
// The client's one scene, built in code: the objects and the fields that
// configure them.
#include <span>

#include "app/client_options.h"
#include "app/scene_context.h"

namespace sheep::app {

inline constexpr const char* kMainSceneName = "Main";

// Registers the scene builder; the options stay in effect for every reload.
void RegisterMainScene(const ClientOptions& options);

// The hub, then the given parts in their order (the main scene's are
// kMainSceneParts); a part that misses what it needs throws MissingScenePiece.
void BuildSceneFromParts(eng::SceneBuilder& b, const ClientOptions& options, std::span<const ScenePart> parts);

}  // namespace sheep::app
