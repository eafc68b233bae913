// The attempt-and-rotate loop of every account call, the server choice it
// goes by, and the report of a call that got no answer. Log lines name the
// path, the address and the outcome; never the form or an answer body.
#include "core/server_call_loop.h"

#include <algorithm>

#include "core/main_script.h"
#include "core/user_base_functions_script.h"
#include "engine/core/log.h"
#include "engine/native/device_info.h"
#include "engine/net/web_request.h"

namespace sheep {

namespace {

bool Contains(const std::vector<std::string>& list, const std::string& text) {
  return std::find(list.begin(), list.end(), text) != list.end();
}

// A status of 0 means no HTTP status was received. The transport's error text is used then, or a
// fixed text when that is empty, so the log line always names some reason.
std::string FailureReason(const eng::HttpResponse& response) {
  if (response.status) return "status " + std::to_string(response.status);
  return response.error.empty() ? std::string("no answer") : response.error;
}

}  // namespace

// An outcome other than Success or ProtocolError is refused whatever the rule. For error statuses
// the rule decides: under AnyStatusBelow500 a 404 ends the attempts and a 503 does not, while
// SuccessOnly accepts neither.
bool CountsAsAnswer(AnswerRule rule, const eng::HttpResponse& response) {
  if (response.outcome == eng::HttpOutcome::Success) return true;
  if (response.outcome != eng::HttpOutcome::ProtocolError) return false;
  return rule == AnswerRule::AnyStatus || (rule == AnswerRule::AnyStatusBelow500 && response.status < 500);
}

eng::NameValues AppFields(const MainScript& hub) {
  return {{road::kFieldAppId, hub.appid},
          {road::kFieldAppVisibility, hub.app_visibility_code},
          {road::kFieldAppVersion, eng::Device().appVersion}};
}

// Each attempt works out its address, posts the same form and stops at the first response that
// CountsAsAnswer accepts; otherwise moveOn picks the next server. Policy and form are taken by
// value so that the coroutine frame owns them across every co_await, when the caller's own objects
// may already be gone. The lambdas below refer to that owned policy.
eng::Task<ServerCallOutcome> UserBaseFunctionsScript::PostInTurn(ServerCallPolicy policy, eng::NameValues form) {
  // The list that an index walks: the policy's own, or the any type's joined one.
  auto walked = [this, &policy] { return policy.servers ? *policy.servers : JoinedServerList(); };
  auto baseAt = [&](size_t index) {
    if (!policy.servers) return ServerBaseFor(policy.server_type, index);
    // The remainder lets the index run past the list: with 3 servers, index 4 asks the one at
    // position 1.
    return policy.servers->empty() ? std::string() : (*policy.servers)[index % policy.servers->size()];
  };
  auto moveOn = [&](size_t& index) {
    // Only these two cases advance the local index. The website and app server cases rotate
    // through member functions, and the next attempt reads its address anew through ServerBaseFor.
    if (policy.servers || policy.server_type == ServerTypeAny) {
      // Counted again after each failure, because the joined lists are members that may change
      // while a post is awaited. The zero check avoids a remainder by zero.
      size_t count = walked().size();
      index = count ? (index + 1) % count : 0;
    } else if (policy.server_type == ServerTypeWebsite) {
      RotateWebsiteServer();
    } else if (policy.server_type == ServerTypeAppServer) {
      RotateAppServer();
    }  // the default servers and other types stay where they are
  };

  ServerCallOutcome out;
  size_t index = policy.first;
  for (int attempt = 0; attempt < policy.attempts; ++attempt) {
    std::string base = baseAt(index);
    // An empty address ends the call at once instead of using up the attempts. out.url then still
    // holds the last address really posted to.
    if (base.empty()) {
      Note(policy.label + ": no server" + (policy.servers ? std::string() : " of type " + policy.server_type) +
           " to ask for " + policy.path);
      break;
    }
    out.url = base + policy.path;
    Note(policy.label + ": POST " + out.url + " (attempt " + std::to_string(attempt + 1) + ")");
    eng::HttpResponse response = co_await eng::Web::PostForm(out.url, form, policy.timeoutSeconds);
    if (CountsAsAnswer(policy.answers, response)) {
      Note(policy.label + ": " + out.url + " answered with status " + std::to_string(response.status));
      out.answered = true;
      out.response = std::move(response);
      break;
    }
    Note(policy.label + ": " + out.url + " gave no answer (" + FailureReason(response) + ")");
    // Runs after the last failed attempt too, so the website or app server rotation is also asked
    // to move on for later calls.
    moveOn(index);
  }
  co_return out;
}

// With no usable server the banner is shown straight away; otherwise a connection check over the
// concerned servers looks for the cause. Both branches set connectionErrorShown, so the next
// failed call returns at the first line.
void UserBaseFunctionsScript::ReportNoAnswer(const std::string& server_type, const std::string& label) {
  // Once, until a call of a kind that failed works again.
  if (connectionErrorShown) return;
  if (ServersUnavailable(server_type)) {
    Note(label + ": no usable server of type " + server_type);
    ShowServersUnavailableBanner();
    maintenanceErrorShown = true;
  } else {
    Note(label + ": no answer from type " + server_type + "; finding out why");
    CheckAndShowInternetConnectionError(ServersConcerned(server_type));
  }
  connectionErrorShown = true;
}

// ---- server choice ------------------------------------------------------------

std::vector<std::string> UserBaseFunctionsScript::JoinedServerList() const {
  // Websites come first, and an index into the joined list relies on that order: with 2 websites
  // and 1 app server, index 2 is the app server.
  std::vector<std::string> joined = websiteurl_array;
  joined.insert(joined.end(), appserverurl_array.begin(), appserverurl_array.end());
  return joined;
}

// Empty text means there is no such server, which PostInTurn takes as its signal to stop. anyIndex
// matters for the any type only.
std::string UserBaseFunctionsScript::ServerBaseFor(const std::string& server_type, size_t anyIndex) const {
  if (server_type == ServerTypeAppServer) return appserverurl;
  if (server_type == ServerTypeWebsiteDefault1)
    return websiteurl_array_default.empty() ? std::string() : websiteurl_array_default[0];
  if (server_type == ServerTypeWebsiteDefault2)
    return websiteurl_array_default.size() < 2 ? std::string() : websiteurl_array_default[1];
  if (server_type == ServerTypeAny) {
    std::vector<std::string> joined = JoinedServerList();
    return joined.empty() ? std::string() : joined[anyIndex % joined.size()];
  }
  return websiteurl;  // the website type, and any text of no known type
}

// A default website counts as unavailable when websiteurl_array does not contain it, even though
// ServerBaseFor would still return its address.
bool UserBaseFunctionsScript::ServersUnavailable(const std::string& server_type) const {
  if (server_type == ServerTypeWebsite) return websiteurl.empty();
  if (server_type == ServerTypeAppServer) return appserverurl.empty();
  if (server_type == ServerTypeWebsiteDefault1)
    return websiteurl_array_default.empty() || !Contains(websiteurl_array, websiteurl_array_default[0]);
  if (server_type == ServerTypeWebsiteDefault2)
    return websiteurl_array_default.size() < 2 || !Contains(websiteurl_array, websiteurl_array_default[1]);
  if (server_type == ServerTypeAny) return websiteurl.empty() && appserverurl.empty();
  return false;
}

std::vector<std::string> UserBaseFunctionsScript::ServersConcerned(const std::string& server_type) const {
  if (server_type == ServerTypeWebsite) return websiteurl_array;
  if (server_type == ServerTypeAppServer) return appserverurl_array;
  if (server_type == ServerTypeWebsiteDefault1 && !websiteurl_array_default.empty())
    return {websiteurl_array_default[0]};
  if (server_type == ServerTypeWebsiteDefault2 && websiteurl_array_default.size() >= 2)
    return {websiteurl_array_default[1]};
  if (server_type == ServerTypeAny) return JoinedServerList();
  // Reached for an unknown type, and for a default website whose slot in the list does not exist.
  return {};
}

}  // namespace sheep
