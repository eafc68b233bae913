#pragma once
// Scriptable transport for tests. Rules are matched in the order added; answers
// are handed out by Poll() once their time (on the given clock) has come,
// never inside Start.
//
//   ScriptedTransport net([&] { return clock.Now(); });
//   net.On("POST", "*/user/check").Reply(200, R"({"ok":true})").After(0.5);
//   net.On("*", "https://web1.*").Fail("refused").Times(2);
//   net.On("GET", "*").Hang();
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/net/transport.h"

namespace eng {

// '*' matches any run of characters (also none); everything else matches itself.
bool GlobMatch(std::string_view pattern, std::string_view text);

class ScriptedTransport : public Transport {
 public:
  struct SentRequest {
    uint64_t id = 0;
    std::string method;
    std::string url;
    NameValues form;
    NameValues headers;
    double time = 0;  // now() at Start
  };

  class Rule {
   public:
    Rule& Reply(long status, std::string body, NameValues headers = {});
    Rule& After(double seconds);
    Rule& Fail(std::string error);  // ConnectionError with that text
    Rule& Hang();                   // never answers
    Rule& Times(int count);         // then later rules get their turn

   private:
    friend class ScriptedTransport;
    struct Data;
    Rule(ScriptedTransport* owner, std::shared_ptr<Data> data);
    ScriptedTransport* owner_;
    std::shared_ptr<Data> data_;
  };

  explicit ScriptedTransport(std::function<double()> now);
  ~ScriptedTransport() override;

  // A new rule answering 200 with an empty body until told otherwise.
  // `method` is a glob too ("*" for any).
  Rule& On(std::string method, std::string urlGlob);

  void Start(const HttpRequest& request, Done done) override;
  void Cancel(uint64_t id) override;
  void ClearCookies() override;
  // Delivers the answers that are due. Answers to requests started by those
  // callbacks wait for the next Poll.
  void Poll() override;

  std::vector<SentRequest> sent() const;
  // The last request whose URL ends with `urlEnd`; an empty one when none was sent.
  SentRequest LastSentTo(std::string_view urlEnd) const;
  int cookieClears() const;
  size_t PendingCount() const;  // started, not yet answered or cancelled

 private:
  struct Queued;
  std::function<double()> now_;
  mutable std::mutex mutex_;
  std::vector<std::unique_ptr<Rule>> rules_;
  std::vector<Queued> queued_;
  std::vector<SentRequest> sent_;
  uint64_t nextSerial_ = 1;
  int cookieClears_ = 0;
};

}  // namespace eng
