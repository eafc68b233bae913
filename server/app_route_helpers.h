#pragma once
// Small pieces the signed-in routes share: reading a whole number from a form
// field, a refusal kept as data until it is answered, and the registration of
// a route that only a verified caller reaches.
#include <charconv>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "server/local_server.h"
#include "server/road_routes.h"

namespace sheep::server {

// Plain decimal digits with an optional minus sign that fit T; none otherwise.
template <typename T = int>
std::optional<T> WholeNumber(std::string_view text) {
  T value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

// Why a change was not made, answered once the change of the state is over.
struct Refusal {
  int status;
  const char* code;
  const char* message;
};
Reply ErrorAnswer(const Refusal& refusal);

// A handler only a caller that VerifyRequestCaller accepts reaches: through
// `gate` when one is given (the caller is checked before the gate looks for a
// kept answer), else VerifiedRoute.
Handler SignedInHandler(State& state, const std::shared_ptr<RoadGate>& gate, LocalServer::Kind kind,
                        CallerHandler handler);
// A signed-in app route that takes POST only.
void AddSignedInAppRoute(LocalServer& server, const std::shared_ptr<RoadGate>& gate, std::string path,
                         CallerHandler handler);

}  // namespace sheep::server
