#include "server/road_routes.h"

#include <charconv>
#include <chrono>
#include <stdexcept>

#include "protocol/common.h"
#include "protocol/website.h"
#include "server/clock.h"
#include "server/identity_routes.h"
#include "server/tokens.h"

namespace sheep::server {

namespace {

using nlohmann::json;
namespace website = protocol::website;

constexpr const char* kRoadKey = "road";
constexpr int64_t kGuestAccessTokenLifetimeMs = 60LL * 60 * 1000;
constexpr size_t kAppliedRequestsKept = 5000;
constexpr auto kInFlightWait = std::chrono::seconds(30);
constexpr int kMaxControlDelayMs = 10 * 60 * 1000;

const char* KindName(LocalServer::Kind kind) {
  switch (kind) {
    case LocalServer::Kind::Website:
      return "website";
    case LocalServer::Kind::App:
      return "app";
    case LocalServer::Kind::Identity:
      return "identity";
  }
  return "?";
}

std::optional<LocalServer::Kind> KindByName(std::string_view name) {
  if (name == "website") return LocalServer::Kind::Website;
  if (name == "app") return LocalServer::Kind::App;
  if (name == "identity") return LocalServer::Kind::Identity;
  return std::nullopt;
}

std::optional<int> ParseInt(const std::string& text) {
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// A user-id field is optional, but when sent it must name the token's user.
bool NamesAnotherUser(const Request& request, const std::string& userId) {
  return request.Has(protocol::kFieldUserId) && request.Field(protocol::kFieldUserId) != userId;
}

Reply UserMismatch() {
  return ErrorAnswer(403, protocol::kCodeUserMismatch, "the user id does not match the token");
}

// An answer that ends before it starts: the client sees the connection close.
Reply DroppedConnection() {
  Reply reply;
  reply.status = 200;
  reply.headers.emplace_back("Transfer-Encoding", "chunked");
  return reply;
}

}  // namespace

// ---- gate ---------------------------------------------------------------------

RoadGate::RoadGate(State& state, bool control) : state_(state), control_(control) {}

Handler RoadGate::Guard(LocalServer::Kind kind, Handler handler) {
  return [gate = shared_from_this(), kind, handler = std::move(handler)](const Request& request) {
    return gate->Serve(kind, request, handler);
  };
}

void RoadGate::SetScript(LocalServer::Kind kind, std::string path, Script script) {
  if (path.empty() || path.front() != '/') path.insert(path.begin(), '/');
  std::lock_guard lk(m_);
  scripts_[{kind, std::move(path)}] = std::move(script);
}

void RoadGate::ClearScripts() {
  {
    std::lock_guard lk(m_);
    scripts_.clear();
    ++clears_;
  }
  changed_.notify_all();
}

std::optional<RoadGate::Script> RoadGate::TakeScript(LocalServer::Kind kind, const std::string& path) {
  if (!control_) return std::nullopt;
  std::lock_guard lk(m_);
  auto it = scripts_.find({kind, path});
  if (it == scripts_.end() || it->second.times == 0) return std::nullopt;
  Script script = it->second;
  if (it->second.times > 0) --it->second.times;
  return script;
}

void RoadGate::Delay(int ms) {
  if (ms <= 0) return;
  std::unique_lock lk(m_);
  uint64_t clears = clears_;
  changed_.wait_for(lk, std::chrono::milliseconds(ms), [&] { return clears_ != clears; });
}

Reply RoadGate::Serve(LocalServer::Kind kind, const Request& request, const Handler& handler) {
  std::optional<Script> script = TakeScript(kind, request.path);
  if (!script) return AtMostOnce(kind, request, handler);
  if (script->drop) {
    if (script->dropAfterApply) AtMostOnce(kind, request, handler);
    Delay(script->delayMs);
    return DroppedConnection();
  }
  Reply reply;
  if (script->status || script->body) {
    reply.status = script->status.value_or(200);
    reply.body = script->body.value_or("");
  } else {
    // The route runs now; only its answer comes late (as when a client times out on an applied request).
    reply = AtMostOnce(kind, request, handler);
  }
  Delay(script->delayMs);
  return reply;
}

Reply RoadGate::AtMostOnce(LocalServer::Kind kind, const Request& request, const Handler& handler) {
  std::string id = request.Field(protocol::kFieldRequestId);
  if (id.empty()) return handler(request);
  std::string key = std::string(KindName(kind)) + request.path + "#" + id;
  {
    std::unique_lock lk(m_);
    // The same request still being handled (an earlier attempt): wait for its answer.
    if (!changed_.wait_for(lk, kInFlightWait, [&] { return !inFlight_.contains(key); }))
      return ErrorAnswer(503, protocol::kCodeServerError, "the same request is still being handled");
    if (auto it = applied_.find(key); it != applied_.end()) return it->second;
    inFlight_.insert(key);
  }
  Reply reply;
  try {
    reply = handler(request);
  } catch (...) {
    {
      std::lock_guard lk(m_);
      inFlight_.erase(key);
    }
    changed_.notify_all();
    throw;
  }
  {
    std::lock_guard lk(m_);
    if (reply.status < 500 && applied_.emplace(key, reply).second) {
      appliedOrder_.push_back(key);
      if (appliedOrder_.size() > kAppliedRequestsKept) {
        applied_.erase(appliedOrder_.front());
        appliedOrder_.pop_front();
      }
    }
    inFlight_.erase(key);
  }
  changed_.notify_all();
  return reply;
}

// ---- callers ------------------------------------------------------------------

void AddGuest(State& state, const std::string& refreshToken, const std::string& userId) {
  state.Update([&](json& doc) { Section(doc, kRoadKey, "guests")[Digest(refreshToken)] = {{"user_id", userId}}; });
}

void LinkIdentityUser(State& state, const std::string& uid, const std::string& userId) {
  state.Update([&](json& doc) { Section(doc, kRoadKey, "identity_users")[uid] = userId; });
}

std::optional<RoadCaller> VerifyCaller(const State& state, const Request& request) {
  std::optional<RoadCaller> caller;
  std::string idToken = request.Field(protocol::kFieldIdentityToken);
  std::string guestToken = request.Field(protocol::kFieldGuestToken);
  if (!idToken.empty()) {
    // Tokens of this server's identity service, then those of the scripted
    // service that unit tests sign in with.
    std::optional<std::string> uid = VerifyIdToken(state, idToken);
    if (!uid) uid = VerifyStandInIdToken(idToken);
    if (uid) {
      caller = RoadCaller{*uid, false};
      state.Read([&](const json& doc) {
        const json* linked = FindIn(doc, kRoadKey, "identity_users", *uid);
        if (linked && linked->is_string()) caller->user_id = linked->get<std::string>();
      });
      return caller;
    }
  }
  if (!guestToken.empty()) {
    state.Read([&](const json& doc) {
      const json* entry = FindIn(doc, kRoadKey, "guest_access_tokens", Digest(guestToken));
      if (entry && entry->value("expires_ms", int64_t{0}) > UnixMsNow())
        caller = RoadCaller{entry->value("user_id", ""), true};
    });
  }
  return caller;
}

Handler SignedInRoute(State& state, CallerCheck check, CallerHandler handler) {
  return [&state, check = std::move(check), handler = std::move(handler)](const Request& request) {
    std::optional<RoadCaller> caller = check(state, request);
    if (!caller) return ErrorAnswer(401, protocol::kCodeInvalidToken, "no valid identity token");
    if (NamesAnotherUser(request, caller->user_id)) return UserMismatch();
    return handler(request, *caller);
  };
}

Handler AuthenticatedRoute(State& state, CallerHandler handler) {
  return SignedInRoute(state, VerifyCaller, std::move(handler));
}

// ---- routes -------------------------------------------------------------------

namespace {

Reply RenewGuestToken(State& state, const Request& request) {
  std::string refreshToken = request.Field(website::kFieldGuestRefreshToken);
  std::optional<std::string> userId;
  if (!refreshToken.empty()) {
    state.Read([&](const json& doc) {
      const json* guest = FindIn(doc, kRoadKey, "guests", Digest(refreshToken));
      if (guest) userId = guest->value("user_id", "");
    });
  }
  if (!userId) return ErrorAnswer(401, website::kCodeInvalidRefreshToken, "unknown guest refresh token");
  if (NamesAnotherUser(request, *userId)) return UserMismatch();

  std::string accessToken = RandomHex(website::kGuestAccessTokenPrefix, 24);
  int64_t now = UnixMsNow();
  state.Update([&](json& doc) {
    json& tokens = Section(doc, kRoadKey, "guest_access_tokens");
    for (auto it = tokens.begin(); it != tokens.end();) {
      if (it->value("expires_ms", int64_t{0}) <= now)
        it = tokens.erase(it);
      else
        ++it;
    }
    tokens[Digest(accessToken)] = {{"user_id", *userId}, {"expires_ms", now + kGuestAccessTokenLifetimeMs}};
  });
  return JsonReply({{protocol::kSuccessPath, protocol::kSuccessMarker}, {protocol::kFieldGuestToken, accessToken}});
}

Reply BadControl(std::string_view message) { return ErrorAnswer(400, "bad_control", message); }

Reply Control(RoadGate& gate, const Request& request) {
  std::string action = request.Field("action");
  if (action == "clear") {
    gate.ClearScripts();
    return JsonReply({{"ok", true}});
  }
  if (action != "script") return BadControl("action is script or clear");
  auto kind = KindByName(request.Field("server"));
  std::string path = request.Field("path");
  if (!kind || path.empty()) return BadControl("server and path are needed");
  RoadGate::Script script;
  if (request.Has("delay_ms")) {
    auto ms = ParseInt(request.Field("delay_ms"));
    if (!ms || *ms < 0 || *ms > kMaxControlDelayMs) return BadControl("bad delay_ms");
    script.delayMs = *ms;
  }
  std::string drop = request.Field("drop");
  script.drop = drop == "1" || drop == "true";
  std::string afterApply = request.Field("after_apply");
  script.dropAfterApply = script.drop && (afterApply == "1" || afterApply == "true");
  if (request.Has("status")) {
    auto status = ParseInt(request.Field("status"));
    if (!status || *status < 100 || *status > 599) return BadControl("bad status");
    script.status = *status;
  }
  if (request.Has("body")) script.body = request.Field("body");
  if (request.Has("times")) {
    auto times = ParseInt(request.Field("times"));
    if (!times || *times < 0) return BadControl("bad times");
    script.times = *times;
  }
  gate.SetScript(*kind, path, std::move(script));
  return JsonReply({{"ok", true}});
}

}  // namespace

std::shared_ptr<RoadGate> RegisterRoadRoutes(LocalServer& server, RoadRouteOptions options) {
  auto gate = std::make_shared<RoadGate>(server.state(), options.control);
  State& state = server.state();
  server.AddWebsiteRoute(website::kGuestRenewalPath,
                         gate->Guard(LocalServer::Kind::Website,
                                     [&state](const Request& request) { return RenewGuestToken(state, request); }));
  if (options.control) {
    server.AddIdentityRoute(kControlPath, [gate](const Request& request) { return Control(*gate, request); });
  }
  return gate;
}

}  // namespace sheep::server
