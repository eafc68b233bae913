#pragma once
// The client's one scene, built in code: the objects and the fields that
// configure them.
#include "app/client_options.h"

namespace sheep::app {

inline constexpr const char* kMainSceneName = "Main";

// Registers the scene builder; the options stay in effect for every reload.
void RegisterMainScene(const ClientOptions& options);

}  // namespace sheep::app
