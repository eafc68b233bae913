#include "server/road_routes.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string_view>
#include <variant>
#include <vector>

#include "protocol/common.h"
#include "protocol/website.h"
#include "server/app_route_helpers.h"
#include "server/clock.h"
#include "server/identity_routes.h"
#include "server/tokens.h"

namespace sheep::server {

namespace {

using nlohmann::json;
namespace website = protocol::website;

constexpr const char* kRoadKey = "road";
constexpr int64_t kGuestAccessTokenLifetimeMs = 60LL * 60 * 1000;
constexpr int kMaxControlDelayMs = 10 * 60 * 1000;
// Expired guest access tokens are swept out this often, not at every renewal:
// a sweep reads them all.
constexpr int64_t kGuestTokenSweepMs = 60 * 1000;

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

// A user-id field is optional, but when sent it must name the token's user.
bool NamesAnotherUser(const Request& request, const std::string& userId) {
  return request.Has(protocol::kFieldUserId) && request.Field(protocol::kFieldUserId) != userId;
}

Reply UserMismatch() {
  return ErrorAnswer(403, protocol::kCodeUserMismatch, "the user id does not match the token");
}

// The caller of a signed-in call, or the refusal that ends it: 401 without a
// caller, 403 when the user-id field names another user.
std::variant<RoadCaller, Reply> CheckCaller(const State& state, const CallerCheck& check, const Request& request) {
  std::optional<RoadCaller> caller = check(state, request);
  if (!caller) return ErrorAnswer(401, protocol::kCodeInvalidToken, "no valid identity token");
  if (NamesAnotherUser(request, caller->user_id)) return UserMismatch();
  return *caller;
}

// Letters and digits of ASCII, '_' and '-', whatever the locale.
bool IsRequestId(std::string_view id) {
  auto allowed = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
  };
  return !id.empty() && id.size() <= protocol::kMaxRequestIdLength && std::all_of(id.begin(), id.end(), allowed);
}

// What binds a kept answer to its request: a digest of the request's sorted
// fields. Once the caller is checked, the tokens (renewed between tries) and
// the user id (which must name that caller) add nothing and are left out. The
// app version is left out too: a stored request retried after an update of
// the app is still the same request.
std::string FieldsDigest(const Request& request, bool callerChecked) {
  std::vector<std::pair<std::string_view, std::string_view>> fields;
  for (const auto& [name, value] : request.form) {
    bool standsForCaller = name == protocol::kFieldIdentityToken || name == protocol::kFieldGuestToken ||
                           name == protocol::kFieldUserId;
    if (name == protocol::kFieldAppVersion) continue;
    if (!(callerChecked && standsForCaller)) fields.emplace_back(name, value);
  }
  std::sort(fields.begin(), fields.end());
  std::string text;
  for (const auto& [name, value] : fields) {
    for (std::string_view part : {name, value}) {
      text += std::to_string(part.size());
      text += ':';
      text += part;
    }
  }
  return Digest(text);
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
  CallerHandler anyone = [handler = std::move(handler)](const Request& request, const RoadCaller&) {
    return handler(request);
  };
  return Guard(kind, nullptr, std::move(anyone));
}

Handler RoadGate::Guard(LocalServer::Kind kind, CallerCheck check, CallerHandler handler) {
  return GatedHandler{[gate = shared_from_this(), kind, route = Route{std::move(check), std::move(handler)}](
                          const Request& request) { return gate->Serve(kind, request, route); }};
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

Reply RoadGate::Serve(LocalServer::Kind kind, const Request& request, const Route& route) {
  std::optional<Script> script = TakeScript(kind, request.path);
  if (!script) return AtMostOnce(kind, request, route);
  if (script->drop) {
    if (script->dropAfterApply) AtMostOnce(kind, request, route);
    Delay(script->delayMs);
    return DroppedConnection();
  }
  Reply reply;
  if (script->status || script->body) {
    reply.status = script->status.value_or(200);
    reply.body = script->body.value_or("");
  } else {
    // The route runs now; only its answer comes late (as when a client times out on an applied request).
    reply = AtMostOnce(kind, request, route);
  }
  Delay(script->delayMs);
  return reply;
}

Reply RoadGate::AtMostOnce(LocalServer::Kind kind, const Request& request, const Route& route) {
  // The caller first: a refused request neither runs nor sees a kept answer.
  std::optional<RoadCaller> caller;
  if (route.check) {
    auto checked = CheckCaller(state_, route.check, request);
    if (const Reply* refusal = std::get_if<Reply>(&checked)) return *refusal;
    caller = std::get<RoadCaller>(std::move(checked));
  }
  auto run = [&] { return route.handler(request, caller.value_or(RoadCaller{})); };
  std::string id = request.Field(protocol::kFieldRequestId);
  if (id.empty()) return AsOne(run);
  // Ids are kept with their answers: an id of any size or alphabet would let
  // one request hold any amount of storage.
  if (!IsRequestId(id))
    return ErrorAnswer(400, protocol::kCodeInvalidRequestId, "the request id is not a short id of letters and digits");
  KeptAnswerKey key{KindName(kind), request.path, caller ? caller->user_id : "", id};
  return RunOnce(key, FieldsDigest(request, caller.has_value()), run);
}

Reply RoadGate::AsOne(const std::function<Reply()>& run) {
  Reply reply;
  bool ended = state_.AsOne([&] {
    reply = run();
    return reply.status < 400;
  });
  return ended ? reply : NotKeptAnswer();
}

Reply RoadGate::RunOnce(const KeptAnswerKey& key, const std::string& fields, const std::function<Reply()>& run) {
  Reply reply;
  // Looked up and kept in the change it guards: the same request at once
  // waits for the first to end and then finds its answer.
  bool ended = state_.Change([&](Records& doc) {
    if (std::optional<KeptAnswer> kept = doc.FindKept(key)) {
      reply = kept->fields == fields
                  ? Reply{kept->status, kept->body, kept->contentType, kept->headers}
                  : ErrorAnswer(409, protocol::kCodeRequestIdReused, "the request id was used for another request");
      return true;
    }
    reply = AsOne(run);
    // Failures of the server itself are not kept, so a retry can still succeed.
    if (reply.status < 500)
      doc.Keep(key, {fields, reply.status, reply.body, reply.contentType, reply.headers}, state_.Bounds());
    return true;
  });
  return ended ? reply : NotKeptAnswer();
}

// ---- callers ------------------------------------------------------------------

void AddGuestTo(Records& doc, const std::string& refreshToken, const std::string& userId) {
  doc.At(kRoadKey, "guests", Digest(refreshToken)) = {{"user_id", userId}};
}

bool AddGuest(State& state, const std::string& refreshToken, const std::string& userId) {
  return state.Update([&](Records& doc) { AddGuestTo(doc, refreshToken, userId); });
}

bool LinkIdentityUser(State& state, const std::string& uid, const std::string& userId) {
  return state.Update([&](Records& doc) { doc.At(kRoadKey, "identity_users", uid) = userId; });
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
      state.Read([&](const Records& doc) {
        const json* linked = doc.Find(kRoadKey, "identity_users", *uid);
        if (linked && linked->is_string()) caller->user_id = linked->get<std::string>();
      });
      return caller;
    }
  }
  if (!guestToken.empty()) {
    state.Read([&](const Records& doc) {
      const json* entry = doc.Find(kRoadKey, "guest_access_tokens", Digest(guestToken));
      if (entry && entry->value("expires_ms", int64_t{0}) > UnixMsNow())
        caller = RoadCaller{entry->value("user_id", ""), true};
    });
  }
  return caller;
}

Handler SignedInRoute(State& state, CallerCheck check, CallerHandler handler) {
  return [&state, check = std::move(check), handler = std::move(handler)](const Request& request) {
    auto checked = CheckCaller(state, check, request);
    if (const Reply* refusal = std::get_if<Reply>(&checked)) return *refusal;
    return handler(request, std::get<RoadCaller>(checked));
  };
}

Handler AuthenticatedRoute(State& state, CallerHandler handler) {
  return SignedInRoute(state, VerifyCaller, std::move(handler));
}

// ---- routes -------------------------------------------------------------------

namespace {

Reply RenewGuestToken(State& state, const Request& request, std::atomic<int64_t>& nextSweepMs) {
  std::string refreshToken = request.Field(website::kFieldGuestRefreshToken);
  std::optional<std::string> userId;
  if (!refreshToken.empty()) {
    state.Read([&](const Records& doc) {
      const json* guest = doc.Find(kRoadKey, "guests", Digest(refreshToken));
      if (guest) userId = guest->value("user_id", "");
    });
  }
  if (!userId) return ErrorAnswer(401, website::kCodeInvalidRefreshToken, "unknown guest refresh token");
  if (NamesAnotherUser(request, *userId)) return UserMismatch();

  std::string accessToken = RandomHex(website::kGuestAccessTokenPrefix, 24);
  int64_t now = UnixMsNow();
  bool sweep = now >= nextSweepMs.load();
  bool kept = state.Update([&](Records& doc) {
    if (sweep) doc.EraseAtMost(kRoadKey, "guest_access_tokens", "expires_ms", now);
    doc.At(kRoadKey, "guest_access_tokens", Digest(accessToken)) = {{"user_id", *userId}, {"expires_ms", now + kGuestAccessTokenLifetimeMs}};
  });
  if (!kept) return NotKeptAnswer();
  if (sweep) nextSweepMs.store(now + kGuestTokenSweepMs);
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
    auto ms = WholeNumber(request.Field("delay_ms"));
    if (!ms || *ms < 0 || *ms > kMaxControlDelayMs) return BadControl("bad delay_ms");
    script.delayMs = *ms;
  }
  std::string drop = request.Field("drop");
  script.drop = drop == "1" || drop == "true";
  std::string afterApply = request.Field("after_apply");
  script.dropAfterApply = script.drop && (afterApply == "1" || afterApply == "true");
  if (request.Has("status")) {
    auto status = WholeNumber(request.Field("status"));
    if (!status || *status < 100 || *status > 599) return BadControl("bad status");
    script.status = *status;
  }
  if (request.Has("body")) script.body = request.Field("body");
  if (request.Has("times")) {
    auto times = WholeNumber(request.Field("times"));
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
  auto nextSweepMs = std::make_shared<std::atomic<int64_t>>(0);
  server.AddWebsiteRoute(website::kGuestRenewalPath,
                         gate->Guard(LocalServer::Kind::Website,
                                     [&state, nextSweepMs](const Request& request) {
                                       return RenewGuestToken(state, request, *nextSweepMs);
                                     }),
                         {.postOnly = true});
  if (options.control) {
    server.AddIdentityRoute(
        kControlPath, [gate](const Request& request) { return Control(*gate, request); },
        {.postOnly = true, .keepsNothing = true});
  }
  return gate;
}

}  // namespace sheep::server
