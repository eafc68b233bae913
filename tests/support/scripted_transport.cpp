/*
 * Answers HTTP requests from a list of rules, on a clock supplied by the test. Start records the
 * request, picks the first fitting rule and queues a finished response with its due time; Poll
 * later hands the due ones to their callbacks. Since the response is copied at Start, changing a
 * rule affects only requests started afterwards. One mutex guards rules, queue and records, and
 * callbacks run without it, so they may start or cancel requests.
 */
#include "support/scripted_transport.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace eng {

bool GlobMatch(std::string_view pattern, std::string_view text) {
  // Iterative match with one backtrack point: the last '*' seen.
  size_t p = 0, t = 0, starAt = std::string_view::npos, starText = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starAt = p++;
      starText = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (starAt != std::string_view::npos) {
      // Lets the last star swallow one more character and retries from there. Going back to an
      // earlier star is never needed, since the last one can absorb whatever that would have
      // gained.
      p = starAt + 1;
      t = ++starText;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // Once the text is used up, only trailing stars may be left in the pattern; an empty pattern
  // thus fits only empty text.
  return p == pattern.size();
}

namespace {

enum class Answer { Reply, Fail, Hang };

std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

}  // namespace

struct ScriptedTransport::Rule::Data {
  std::string method;
  std::string urlGlob;
  Answer answer = Answer::Reply;
  long status = 200;
  std::string body;
  NameValues headers;
  std::string error;
  double after = 0;
  int remaining = -1;  // -1: no limit
};

// One started request with its answer already settled. The serial is this transport's own number,
// giving start order and a unique key, while the id is the caller's and serves Cancel.
struct ScriptedTransport::Queued {
  uint64_t serial = 0;
  uint64_t id = 0;
  double due = 0;
  bool hang = false;
  HttpResponse response;
  Done done;
};

ScriptedTransport::Rule::Rule(ScriptedTransport* owner, std::shared_ptr<Data> data)
    : owner_(owner), data_(std::move(data)) {}

ScriptedTransport::Rule& ScriptedTransport::Rule::Reply(long status, std::string body,
                                                        NameValues headers) {
  // Rule setters take the transport's mutex because Start reads the same data.
  std::lock_guard lock(owner_->mutex_);
  data_->answer = Answer::Reply;
  data_->status = status;
  data_->body = std::move(body);
  data_->headers.clear();
  // Header names are stored in lower case, so callbacks see them that way however the test wrote
  // them.
  for (auto& [name, value] : headers) data_->headers.emplace_back(Lower(name), std::move(value));
  return *this;
}

ScriptedTransport::Rule& ScriptedTransport::Rule::After(double seconds) {
  // Written as a negation so that NaN is refused as well.
  if (!(seconds >= 0)) throw std::invalid_argument("After: seconds must be >= 0");
  std::lock_guard lock(owner_->mutex_);
  data_->after = seconds;
  return *this;
}

ScriptedTransport::Rule& ScriptedTransport::Rule::Fail(std::string error) {
  std::lock_guard lock(owner_->mutex_);
  data_->answer = Answer::Fail;
  data_->error = std::move(error);
  return *this;
}

ScriptedTransport::Rule& ScriptedTransport::Rule::Hang() {
  std::lock_guard lock(owner_->mutex_);
  data_->answer = Answer::Hang;
  return *this;
}

// Times(2) serves two requests and lets the third go on to later rules; Times(0) switches the rule
// off.
ScriptedTransport::Rule& ScriptedTransport::Rule::Times(int count) {
  if (count < 0) throw std::invalid_argument("Times: count must be >= 0");
  std::lock_guard lock(owner_->mutex_);
  data_->remaining = count;
  return *this;
}

ScriptedTransport::ScriptedTransport(std::function<double()> now) : now_(std::move(now)) {}

ScriptedTransport::~ScriptedTransport() = default;

ScriptedTransport::Rule& ScriptedTransport::On(std::string method, std::string urlGlob) {
  auto data = std::make_shared<Rule::Data>();
  data->method = std::move(method);
  data->urlGlob = std::move(urlGlob);
  std::lock_guard lock(mutex_);
  // Each rule has its own allocation, so the reference returned here stays valid when the vector
  // grows. The constructor is private, which is why make_unique cannot be used.
  rules_.push_back(std::unique_ptr<Rule>(new Rule(this, std::move(data))));
  return *rules_.back();
}

void ScriptedTransport::Start(const HttpRequest& request, Done done) {
  // The clock is the test's own function, so it is called before locking.
  double time = now_();
  std::lock_guard lock(mutex_);
  sent_.push_back({request.id, request.method, request.url, request.form, request.headers, time});

  Queued queued;
  queued.serial = nextSerial_++;
  queued.id = request.id;
  queued.due = time;
  queued.done = std::move(done);
  // The answer when no rule fits: a connection error, due at once but still delivered by Poll.
  queued.response.outcome = HttpOutcome::ConnectionError;
  queued.response.error = "no rule";

  for (auto& rule : rules_) {
    Rule::Data& data = *rule->data_;
    if (data.remaining == 0 || !GlobMatch(data.method, request.method) ||
        !GlobMatch(data.urlGlob, request.url)) {
      continue;
    }
    // Used up at Start, so a request that is cancelled later still counts against the limit.
    if (data.remaining > 0) --data.remaining;
    queued.due = time + data.after;
    // Drops the "no rule" error prepared above.
    queued.response = HttpResponse{};
    switch (data.answer) {
      case Answer::Reply:
        queued.response.status = data.status;
        queued.response.outcome = OutcomeForStatus(data.status);
        queued.response.body = data.body;
        queued.response.headers = data.headers;
        break;
      case Answer::Fail:
        queued.response.outcome = HttpOutcome::ConnectionError;
        queued.response.error = data.error;
        break;
      case Answer::Hang:
        queued.hang = true;
        break;
    }
    break;
  }
  queued_.push_back(std::move(queued));
}

void ScriptedTransport::Cancel(uint64_t id) {
  std::lock_guard lock(mutex_);
  // The callback is destroyed without being called. A request whose callback Poll has already
  // taken is no longer here, so cancelling it has no effect.
  std::erase_if(queued_, [id](const Queued& queued) { return queued.id == id; });
}

void ScriptedTransport::ClearCookies() {
  std::lock_guard lock(mutex_);
  ++cookieClears_;
}

void ScriptedTransport::Poll() {
  double time = now_();
  std::vector<std::pair<double, uint64_t>> due;
  {
    std::lock_guard lock(mutex_);
    for (const Queued& queued : queued_) {
      // Only serials are collected, since callbacks may change the queue. Requests they start are
      // not in this list, so they wait even if due at once.
      if (!queued.hang && queued.due <= time) due.emplace_back(queued.due, queued.serial);
    }
  }
  // Orders by due time, then by start. At time 1, a request due at 0 comes before one due at 0.5
  // even if it was started later.
  std::sort(due.begin(), due.end());
  for (const auto& [when, serial] : due) {
    Queued taken;
    {
      std::lock_guard lock(mutex_);
      auto it =
          std::find_if(queued_.begin(), queued_.end(),
                       [serial = serial](const Queued& queued) { return queued.serial == serial; });
      if (it == queued_.end()) continue;  // cancelled by an earlier callback
      taken = std::move(*it);
      // Removed before the callback runs, so PendingCount no longer includes it there.
      queued_.erase(it);
    }
    if (taken.done) taken.done(std::move(taken.response));
  }
}

std::vector<ScriptedTransport::SentRequest> ScriptedTransport::sent() const {
  std::lock_guard lock(mutex_);
  return sent_;
}

ScriptedTransport::SentRequest ScriptedTransport::LastSentTo(std::string_view urlEnd) const {
  // Searches a copy, so the mutex is not held during the search.
  const std::vector<SentRequest> all = sent();
  for (auto it = all.rbegin(); it != all.rend(); ++it)
    if (it->url.ends_with(urlEnd)) return *it;
  return {};
}

int ScriptedTransport::cookieClears() const {
  std::lock_guard lock(mutex_);
  return cookieClears_;
}

// Hanging requests count until they are cancelled.
size_t ScriptedTransport::PendingCount() const {
  std::lock_guard lock(mutex_);
  return queued_.size();
}

}  // namespace eng
