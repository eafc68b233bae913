#include "server/tutorial_routes.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "protocol/tutorials.h"
#include "server/app_route_helpers.h"

namespace sheep::server {

namespace {

using nlohmann::json;
namespace wire = protocol::tutorials;

constexpr const char* kRoot = "tutorials";
constexpr const char* kUsers = "users";

bool KnownTutorial(std::string_view name) {
  for (const char* known : wire::kTutorialNames)
    if (name == known) return true;
  return false;
}

std::optional<bool> StateText(std::string_view text) {
  if (text == wire::kStateTrue) return true;
  if (text == wire::kStateFalse) return false;
  return std::nullopt;
}

// Every known tutorial, false until set; anything else the record holds is left out.
json AllStates(const json* stored) {
  json states = json::object();
  for (const char* name : wire::kTutorialNames) {
    bool finished = false;
    if (stored && stored->is_object())
      if (auto it = stored->find(name); it != stored->end() && it->is_boolean()) finished = it->get<bool>();
    states[name] = finished;
  }
  return states;
}

Reply SetFinishedState(State& state, const Request& request, const RoadCaller& caller) {
  const std::string name = request.Field(wire::kFieldTutorialName);
  if (!KnownTutorial(name)) return ErrorAnswer(400, wire::kCodeUnknownTutorial, "no tutorial of that name");
  const std::optional<bool> finished = StateText(request.Field(wire::kFieldState));
  if (!finished) return ErrorAnswer(400, wire::kCodeInvalidTutorialState, "the state is neither true nor false");
  json states;
  bool kept = state.Update([&](Records& doc) {
    json& record = doc.At(kRoot, kUsers, caller.user_id);
    record = AllStates(&record);
    record[name] = *finished;
    states = record;
  });
  if (!kept) return NotKeptAnswer();
  return JsonReply({{wire::kFinishedStatesKey, std::move(states)}});
}

Reply FinishedStates(State& state, const RoadCaller& caller) {
  json states;
  state.Read([&](const Records& doc) { states = AllStates(doc.Find(kRoot, kUsers, caller.user_id)); });
  return JsonReply({{wire::kFinishedStatesKey, std::move(states)}});
}

}  // namespace

void RegisterTutorialRoutes(LocalServer& server, std::shared_ptr<RoadGate> gate) {
  State& state = server.state();
  AddSignedInAppRoute(server, gate, wire::kSetFinishedStatePath,
                      [&state](const Request& r, const RoadCaller& c) { return SetFinishedState(state, r, c); });
  AddSignedInAppRoute(server, gate, wire::kFinishedStatesPath,
                      [&state](const Request&, const RoadCaller& c) { return FinishedStates(state, c); });
}

}  // namespace sheep::server
