#pragma once
// The translations call (website and application servers): the texts the
// stand-in keeps for the asked keys in the asked language, for keys the app's
// sheets lack. The one-time code is checked within one time step either way,
// as general info does; the answer holds nothing personal. Texts live in the
// state, so a prepared state keeps them.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "protocol/common.h"
#include "server/local_server.h"
#include "server/road_routes.h"

namespace sheep::server {

struct TranslationRouteOptions {
  // The clients' defaults; a client may be set up with others.
  std::string oneTimeCodeSecret = protocol::kDefaultGeneralInfoCodeSecret;
  int64_t oneTimeCodeStepSeconds = protocol::kDefaultGeneralInfoCodeStepSeconds;
  // The server's clock in Unix ms; the system clock when empty.
  std::function<int64_t()> nowMs;
};

// Routes go through `gate` when one is given (control scripts, at-most-once rule).
void RegisterTranslationRoutes(LocalServer& server, std::shared_ptr<RoadGate> gate = nullptr,
                               TranslationRouteOptions options = {});

// The texts of one language, key to text; they replace the ones the state held
// for those keys. False when the state could not keep them.
bool SetTranslations(State& state, const std::string& language, const std::map<std::string, std::string>& texts);

}  // namespace sheep::server
