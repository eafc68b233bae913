#pragma once
// What every call of the account layer to the servers shares: posting one
// form up to a few times and moving on to the next server after each post
// that brought no answer, the app's own fields of a form, and (in the
// account layer) the one report of a call that got no answer at all.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/modular_api_call_result.h"
#include "engine/net/transport.h"

namespace sheep {

class MainScript;

// Which outcomes of one post end the attempts as the server's answer.
enum class AnswerRule {
  SuccessOnly,           // a completed transfer without an error status
  AnyStatus,             // anything the server sent back, error statuses too
  AnyStatusBelow500,     // the same, but a failure of the server itself (5xx) is worth another server
};

// How one call posts: where each attempt goes, how a failure moves on, what
// counts as an answer, and the name its log lines carry. Build it as a named
// value before the co_await: g++ 12 destroys a braced temporary there twice.
struct ServerCallPolicy {
  std::string label;  // starts every log line of the call
  // Each attempt asks this kind's current server; after a failure the kind's
  // own rotation moves on (the any type walks the joined list from `first`).
  std::string server_type = road::kServerTypeWebsite;
  // When given: these servers in turn from `first`, whatever the type.
  std::optional<std::vector<std::string>> servers;
  size_t first = 0;
  std::string path;
  AnswerRule answers = AnswerRule::SuccessOnly;
  int attempts = road::kMaxAttempts;
  double timeoutSeconds = road::kRequestTimeoutSeconds;
};

struct ServerCallOutcome {
  bool answered = false;
  eng::HttpResponse response;  // the answering post's; empty when none answered
  std::string url;             // the last address posted to; empty when none was
};

bool CountsAsAnswer(AnswerRule rule, const eng::HttpResponse& response);

// The app id, visibility code and version, in the order an ordered form sends them.
eng::NameValues AppFields(const MainScript& hub);

}  // namespace sheep
