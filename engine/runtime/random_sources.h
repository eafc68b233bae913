#pragma once
// The running engine's random sources (EngineConfig::secureRandom and
// ::seed), for code that needs nothing else of the engine.
#include <cstddef>
#include <string>

#include "engine/base/random.h"

namespace eng {

// Secure random bytes (keys, IVs, nonces): the running engine's source, or
// OpenSSL's when no engine runs.
std::string SecureRandomBytes(size_t n);
// The running engine's seeded generator for game draws.
Random& GameRandom();

}  // namespace eng
