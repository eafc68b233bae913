/*
 * Serves the account deletion calls of the website. A signed-in caller first gets a nonce, then
 * hands it back with a deletion, which marks the user or app account record in the shared state
 * and files a request under a random reference; the status page later looks that request up.
 * Nonces live in a map in memory, so a restart voids them, while account marks and requests go
 * through State. Both kinds of deletion share one path and differ by a flag.
 */
#include "server/account_deletion_routes.h"

#include <map>
#include <mutex>
#include <string_view>
#include <system_error>
#include <utility>

#include "protocol/common.h"
#include "protocol/website.h"
#include "server/app_route_helpers.h"
#include "server/app_routes.h"
#include "server/clock.h"
#include "server/tokens.h"

namespace sheep::server {

namespace {

using nlohmann::json;
namespace website = protocol::website;

constexpr const char* kSectionKey = "account_deletion";
constexpr const char* kRequestsName = "requests";
constexpr const char* kRequestRefPrefix = "adr_";

// The nonce itself is not in here: its digest is the map key. The end time is inclusive, so a
// nonce is still good in the very millisecond of validUntilMs.
struct Nonce {
  std::string userId;
  int64_t validUntilMs = 0;
};

// A missing key or a value that is no string reads as empty, so a malformed record does not throw.
std::string Text(const json& record, const char* key) {
  auto it = record.find(key);
  return it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Both ends count: 1000 and 9999 pass, 999 and 10000 fail, and so does text that WholeNumber gives
// no value for.
bool NumberInRange(const std::string& text) {
  const std::optional<int> value = WholeNumber(text);
  return value && *value >= website::kDeletionRandomMin && *value <= website::kDeletionRandomMax;
}

// The body goes into the page as it is, so callers must escape whatever comes from records or
// requests.
Reply StatusHtml(int status, const std::string& body) {
  Reply reply{status,
              "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Account deletion</title></head><body>\n<p>" +
                  body + "</p>\n</body></html>\n",
              "text/html; charset=utf-8",
              {}};
  // A request's state can change, so no cache may keep the page.
  reply.headers.emplace_back("Cache-Control", "no-store");
  return reply;
}

// One instance is shared by all the routes below. The mutex guards only the nonces and is not held
// during state updates.
struct Deletions {
  Deletions(State& s, AccountDeletionRouteOptions o) : state(s), options(std::move(o)) {}
  State& state;
  AccountDeletionRouteOptions options;
  std::mutex m;
  std::map<std::string, Nonce> nonces;  // by digest

  int64_t Now() const { return options.nowMs(); }

  // A caller may hold several valid nonces at once, since a new one does not void the earlier
  // ones. With the default lifetime of 300 seconds the end time is now + 300000 ms.
  Reply IssueNonce(const RoadCaller& caller) {
    std::string nonce = RandomHex(website::kDeletionNoncePrefix, 24);
    std::lock_guard lk(m);
    int64_t now = Now();
    // Expired nonces are dropped whenever a new one is issued, which keeps unused ones from piling
    // up. The strict comparison agrees with the >= in SpendNonce.
    std::erase_if(nonces, [now](const auto& n) { return n.second.validUntilMs < now; });
    nonces[Digest(nonce)] = Nonce{caller.user_id, now + options.nonceLifetimeSeconds * 1000};
    return JsonReply({{website::kFieldDeletionNonce, nonce}});
  }

  // Spent on its first showing, whatever comes of the request.
  bool SpendNonce(const Request& r, const RoadCaller& caller) {
    std::string given = r.Field(website::kFieldDeletionNonce);
    if (given.empty()) return false;
    std::optional<Nonce> nonce;
    {
      // Finding and erasing happen under one lock, so of two simultaneous requests with the same
      // nonce only one gets it. The entry is copied out first because erasing invalidates the
      // iterator.
      std::lock_guard lk(m);
      auto it = nonces.find(Digest(given));
      if (it == nonces.end()) return false;
      nonce = it->second;
      nonces.erase(it);
    }
    // Checked after the erase: a nonce shown by the wrong user or too late is gone as well.
    return nonce->userId == caller.user_id && nonce->validUntilMs >= Now();
  }

  // The nonce is spent before the other fields are looked at, so a request refused for its
  // confirmation, number or app id needs a new nonce for the next try.
  Reply Delete(const Request& r, const RoadCaller& caller, bool complete) {
    if (!SpendNonce(r, caller)) return ErrorAnswer(403, website::kCodeInvalidDeletionNonce, "the nonce is not valid");
    if (r.Field(website::kFieldDeletionConfirmation) != website::kDeletionConfirmationValue)
      return ErrorAnswer(400, website::kCodeDeletionNotConfirmed, "the deletion was not confirmed");
    std::string appId = r.Field(website::kFieldDeletionAppId);
    if (complete && !NumberInRange(r.Field(website::kFieldDeletionRandomNumber)))
      return ErrorAnswer(400, website::kCodeInvalidDeletionNumber, "the number is not valid");
    if (!complete && appId.empty()) return ErrorAnswer(400, website::kCodeMissingAppId, "the app id is needed");
    // An empty app id in the kept request marks a complete deletion, so one sent along with such a
    // call must not be stored.
    if (complete) appId.clear();

    std::string reference = RandomHex(kRequestRefPrefix, 12);
    std::string display = RandomHex("", 3);
    bool alreadyHeld = false;
    bool kept = state.Update([&](Records& doc) {
      // Set again inside the lambda so that the flag reflects this run alone.
      alreadyHeld = false;
      // Where the user check reads the account states.
      json& record = complete ? UserRecordIn(doc, caller.user_id) : AppAccountRecordIn(doc, caller.user_id, appId);
      // Assigning by key throws on a text, number or list, so anything but an object is replaced
      // first.
      if (!record.is_object()) record = json::object();
      // An account already held keeps its first request; the reference and display number made
      // above are then dropped unused.
      if (Text(record, "state") == protocol::SetForDeletionAccountState) {
        alreadyHeld = true;
        return;
      }
      record["state"] = protocol::SetForDeletionAccountState;
      // The account mark and the request are written in the same update, so the one is not made
      // without the other being made too.
      doc.At(kSectionKey, kRequestsName, reference) = {{"user_id", caller.user_id},
                                                            {"app_id", appId},
                                                            {"state", website::kDeletionStatePending},
                                                            {"display", display}};
    });
    if (!kept) return NotKeptAnswer();
    if (alreadyHeld)
      return complete ? ErrorAnswer(409, website::kCodeAccountAlreadySetForDeletion, "already set for deletion")
                      : ErrorAnswer(409, website::kCodeAppAccountAlreadySetForDeletion, "already set for deletion");
    return JsonReply({{website::kDeletionRequestRefKey, reference}, {website::kDeletionRequestDisplayKey, display}});
  }

  // Needs no sign-in: the reference and the matching user id in the query are what open the page.
  Reply StatusPage(const Request& r) const {
    if (r.method != "GET" && r.method != "HEAD") {
      Reply refused = ErrorAnswer(405, protocol::kCodeMethodNotAllowed, "use GET");
      refused.headers.emplace_back("Allow", "GET");
      return refused;
    }
    std::optional<DeletionRequest> request = FindDeletionRequest(state, r.Field(website::kParamDeletionRequest));
    // Another user's reference reads as unknown.
    if (!request || request->user_id != r.Field(website::kParamUserId))
      return StatusHtml(404, "We know no such deletion request.");
    return StatusHtml(200, "Deletion request " + HtmlEscaped(request->display) + ": " + HtmlEscaped(request->state));
  }
};

}  // namespace

void RegisterAccountDeletionRoutes(LocalServer& server, std::shared_ptr<RoadGate> gate,
                                   AccountDeletionRouteOptions options) {
  // Must be set before the options are moved into Deletions, as Now() calls the function unchecked
  // and an empty one would throw.
  if (!options.nowMs) options.nowMs = UnixMsNow;
  // Each handler captures this pointer, so the nonces issued by one route are found by the others
  // and live as long as the handlers do.
  auto deletions = std::make_shared<Deletions>(server.state(), std::move(options));
  State& state = server.state();
  using Kind = LocalServer::Kind;
  auto signedIn = [gate, &state](CallerHandler handler) {
    return SignedInHandler(state, gate, Kind::Website, std::move(handler));
  };
  constexpr RouteOptions kChanges{.postOnly = true};
  server.AddWebsiteRoute(
      website::kDeletionNoncePath,
      signedIn([deletions](const Request&, const RoadCaller& c) { return deletions->IssueNonce(c); }), kChanges);
  server.AddWebsiteRoute(
      website::kCompleteDeletionPath,
      signedIn([deletions](const Request& r, const RoadCaller& c) { return deletions->Delete(r, c, true); }),
      kChanges);
  server.AddWebsiteRoute(
      website::kAppDeletionPath,
      signedIn([deletions](const Request& r, const RoadCaller& c) { return deletions->Delete(r, c, false); }),
      kChanges);
  Handler status = [deletions](const Request& r) { return deletions->StatusPage(r); };
  // Without a gate the handler is registered bare.
  if (gate) status = gate->Guard(Kind::Website, std::move(status));
  server.AddWebsiteRoute(website::kDeletionStatusPath, std::move(status));
}

// The fields are copied within the read, so the result holds no pointer into the records. An empty
// or unknown reference gives no value.
std::optional<DeletionRequest> FindDeletionRequest(const State& state, const std::string& reference) {
  std::optional<DeletionRequest> found;
  if (reference.empty()) return found;
  state.Read([&](const Records& doc) {
    const json* record = doc.Find(kSectionKey, kRequestsName, reference);
    if (!record || !record->is_object()) return;
    found = DeletionRequest{Text(*record, "user_id"), Text(*record, "app_id"), Text(*record, "state"),
                            Text(*record, "display")};
  });
  return found;
}

}  // namespace sheep::server
