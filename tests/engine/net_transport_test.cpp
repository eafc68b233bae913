#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "engine/net/curl_transport.h"
#include "engine/net/transport.h"
#include "server/local_ca.h"
#include "support/local_server_fixture.h"
#include "support/scripted_host_probe.h"
#include "support/scripted_transport.h"

namespace eng {
namespace {

using namespace std::chrono_literals;
using sheep::server::Reply;
using sheep::server::Request;

// ---- shared helpers ----

// Collects answers that arrive on another thread.
class Answers {
 public:
  // The returned callback keeps a pointer to this object, so the object must outlive every
  // transport it is handed to. A second answer for an id replaces the first but still adds to the
  // count, which is how Calls shows a double answer.
  Transport::Done For(uint64_t id) {
    return [this, id](HttpResponse response) {
      std::lock_guard lock(mutex_);
      calls_[id] += 1;
      got_[id] = std::move(response);
      // Notified with the lock still held, so a waiter cannot return, and perhaps destroy this
      // object, before the call is over.
      changed_.notify_all();
    };
  }
  bool WaitFor(uint64_t id, std::chrono::milliseconds limit = 10s) {
    std::unique_lock lock(mutex_);
    // The predicate covers an answer that came before the wait began, and wake-ups without one.
    // The result is false when the limit passes.
    return changed_.wait_for(lock, limit, [&] { return got_.count(id) > 0; });
  }
  HttpResponse Get(uint64_t id) {
    std::lock_guard lock(mutex_);
    // For an id with no answer this adds an empty response, after which WaitFor would take the id
    // as answered. Call WaitFor first.
    return got_[id];
  }
  int Calls(uint64_t id) {
    std::lock_guard lock(mutex_);
    // Looks before it reads, since [] would add an entry; an id that was never answered gives 0.
    return calls_.count(id) ? calls_[id] : 0;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<uint64_t, HttpResponse> got_;
  std::map<uint64_t, int> calls_;
};

// Checks the condition over and over on the calling thread, at least once even with a limit of
// zero. What the condition reads must be fit for use while other threads write it, such as an
// atomic or an IsDone call.
template <class Condition>
bool WaitUntil(Condition condition, std::chrono::milliseconds limit = 10s) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

std::string HeaderValue(const NameValues& headers, const std::string& name) {
  for (const auto& [key, value] : headers) {
    // Compares the exact case and takes the first match. The tests ask for "x-sheep-reply" where
    // the server sends "X-Sheep-Reply", so they also require the transport to hand out names in
    // lower case.
    if (key == name) return value;
  }
  // Differs from the empty string, so a header that is absent is not mistaken for one with no
  // value.
  return "<missing>";
}

// ---- plain helpers ----

TEST(TransportHelpers, OutcomeForStatus) {
  // The cases sit on the borders: zero and below mean that no HTTP status came, 399 is the last
  // success and 400 the first protocol error.
  const std::pair<long, HttpOutcome> cases[] = {
      {0, HttpOutcome::ConnectionError}, {-1, HttpOutcome::ConnectionError},
      {200, HttpOutcome::Success},       {204, HttpOutcome::Success},
      {304, HttpOutcome::Success},       {399, HttpOutcome::Success},
      {400, HttpOutcome::ProtocolError}, {404, HttpOutcome::ProtocolError},
      {500, HttpOutcome::ProtocolError}, {503, HttpOutcome::ProtocolError},
  };
  for (const auto& [status, outcome] : cases)
    EXPECT_EQ(OutcomeForStatus(status), outcome) << status;
}

TEST(TransportHelpers, UrlEncodeFormKeepsOrderAndEscapes) {
  // A space becomes + and a real + becomes %2B, so the two stay apart. Other bytes are escaped one
  // at a time in upper-case hex: the two UTF-8 bytes C3 A4 give %C3%A4. Repeated names and empty
  // names or values are kept.
  const std::pair<NameValues, std::string> cases[] = {
      {{}, ""},
      {{{"zeta", "1"}, {"alpha", "2"}}, "zeta=1&alpha=2"},
      {{{"a", "x y"}}, "a=x+y"},
      {{{"k", "&=+%/?#"}}, "k=%26%3D%2B%25%2F%3F%23"},
      {{{"unreserved", "-._~AZaz09"}}, "unreserved=-._~AZaz09"},
      {{{"\xC3\xA4", "\n"}}, "%C3%A4=%0A"},
      {{{"empty", ""}, {"", "v"}}, "empty=&=v"},
      {{{"same", "1"}, {"same", "2"}}, "same=1&same=2"},
  };
  for (const auto& [form, encoded] : cases) EXPECT_EQ(UrlEncodeForm(form), encoded);
}

// ---- CurlTransport against the local server ----

class CurlTransportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_->AddAppRoute("/echo", [](const Request& request) {
      // An array of pairs and not an object, because an object would lose the order of the fields
      // and any repeated name.
      nlohmann::json form = nlohmann::json::array();
      for (const auto& [name, value] : request.form) form.push_back({name, value});
      return sheep::server::JsonReply({{"method", request.method},
                                       {"form", form},
                                       {"contentType", request.Header("content-type")},
                                       {"test", request.Header("x-sheep-test")}});
    });
    server_->AddAppRoute("/status", [](const Request& request) {
      Reply reply;
      // The caller picks the reply through the "code" field, which must be a number, as stoi
      // throws on anything else. Code 404 gives status 404 with the body "body-404".
      reply.status = std::stoi(request.Field("code"));
      reply.body = "body-" + request.Field("code");
      reply.contentType = "text/plain";
      reply.headers = {{"X-Sheep-Reply", "Baa"}};
      return reply;
    });
    server_->AddWebsiteRoute("/cookie/set", [](const Request&) {
      Reply reply;
      // Path=/ makes the cookie valid for the whole host, so it also goes out with requests under
      // another website base.
      reply.headers = {{"Set-Cookie", "sid=abc123; Path=/"}};
      return reply;
    });
    server_->AddWebsiteRoute("/cookie/show", [](const Request& request) {
      Reply reply;
      reply.body = request.Header("cookie");
      return reply;
    });
    server_->AddAppRoute("/slow", [this](const Request&) {
      // Set before the wait, so a test that sees it knows that the request has reached the handler
      // and is still unanswered.
      entered_ = true;
      // Holds the reply back until Release, and for at most 10 s, so a handler cannot block the
      // server for good.
      release_.wait_for(10s);
      return Reply{};
    });
  }

  // Runs before the members are destroyed, so a handler still waiting in /slow is let go before
  // the server has to stop.
  void TearDown() override { Release(); }

  void Release() {
    // A test may call Release and TearDown calls it again. The exchange lets only the first call
    // through, since setting a promise twice throws.
    if (!released_.exchange(true)) releaseSignal_.set_value();
  }

  HttpResponse Send(std::string method, std::string url, NameValues form = {},
                    NameValues headers = {}) {
    return SendOn(transport_, std::move(method), std::move(url), std::move(form), std::move(headers));
  }

  HttpResponse SendOn(CurlTransport& transport, std::string method, std::string url, NameValues form = {},
                      NameValues headers = {}) {
    // One counter serves every transport used with answers_, so two of them cannot answer under
    // the same id.
    HttpRequest request{nextId_++, std::move(method), std::move(url), std::move(form),
                        std::move(headers)};
    transport.Start(request, answers_.For(request.id));
    // On a time-out the test is marked as failed but goes on, and Get then returns an empty
    // response.
    EXPECT_TRUE(answers_.WaitFor(request.id)) << "no answer from " << request.url;
    return answers_.Get(request.id);
  }

  // Finds a port that refuses connections: the zeroed address asks the system for a free port,
  // getsockname tells which one it gave, and closing the socket, which never listened, leaves
  // nobody there.
  int ClosedPort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    // The port is stored in network byte order and has to be turned round before it goes into a
    // URL.
    return ntohs(address.sin_port);
  }

  // Declared first: the server's handler threads use these until the server stops.
  std::atomic<bool> entered_{false};
  std::promise<void> releaseSignal_;
  // Shared so that more than one /slow call can wait on it, and one that arrives after Release
  // goes straight through. It is made from the promise above, which must stay declared before it.
  std::shared_future<void> release_ = releaseSignal_.get_future().share();
  std::atomic<bool> released_{false};
  // Declared before the transport and so destroyed after it: a callback that comes late still
  // finds it.
  Answers answers_;

  LocalServerFixture server_;  // outlives the transport, so no connection is left open at Stop
  CurlTransport transport_;
  uint64_t nextId_ = 1;
};

TEST_F(CurlTransportTest, StatusGivesOutcomeAndBodyIsKept) {
  const std::pair<int, HttpOutcome> cases[] = {{200, HttpOutcome::Success},
                                               {404, HttpOutcome::ProtocolError},
                                               {500, HttpOutcome::ProtocolError}};
  for (const auto& [status, outcome] : cases) {
    HttpResponse response =
        Send("POST", server_->AppBase(1) + "/status", {{"code", std::to_string(status)}});
    EXPECT_EQ(response.outcome, outcome) << status;
    // An error status is still a full answer, so status, body and headers must arrive just as they
    // do with a 200.
    EXPECT_EQ(response.status, status);
    EXPECT_EQ(response.body, "body-" + std::to_string(status));
    EXPECT_EQ(HeaderValue(response.headers, "x-sheep-reply"), "Baa");
    EXPECT_EQ(HeaderValue(response.headers, "content-type"), "text/plain");
  }
}

TEST_F(CurlTransportTest, PostSendsFormInOrderWithHeaders) {
  // Names and values hold &, =, % and non-ASCII bytes, so they come back unchanged only if the
  // transport's encoding and the server's decoding agree.
  NameValues form = {{"zeta", "1"}, {"alpha", "a b&c=d"}, {"\xC3\xBCn", "100%"}, {"empty", ""}};
  HttpResponse response =
      Send("POST", server_->AppBase(0) + "/echo", form, {{"X-Sheep-Test", "hello"}});
  ASSERT_EQ(response.outcome, HttpOutcome::Success) << response.error;
  auto echo = nlohmann::json::parse(response.body);
  EXPECT_EQ(echo["method"], "POST");
  EXPECT_EQ(echo["contentType"], "application/x-www-form-urlencoded");
  EXPECT_EQ(echo["test"], "hello");
  ASSERT_EQ(echo["form"].size(), form.size());
  for (size_t i = 0; i < form.size(); ++i) {
    EXPECT_EQ(echo["form"][i][0], form[i].first);
    EXPECT_EQ(echo["form"][i][1], form[i].second);
  }

  HttpResponse get = Send("GET", server_->AppBase(0) + "/echo?q=1");
  auto getEcho = nlohmann::json::parse(get.body);
  EXPECT_EQ(getEcho["method"], "GET");
  // The server lists query parameters among the form fields, so q=1 shows up although the GET was
  // sent without a form.
  EXPECT_EQ(getEcho["form"], nlohmann::json::parse(R"([["q","1"]])"));
}

TEST_F(CurlTransportTest, ConnectionRefusedIsConnectionError) {
  HttpResponse response =
      Send("POST", "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/app1/x", {{"a", "1"}});
  EXPECT_EQ(response.outcome, HttpOutcome::ConnectionError);
  // No HTTP reply came, so the status is 0 and the reason is found only in the error text.
  EXPECT_EQ(response.status, 0);
  EXPECT_FALSE(response.error.empty());
  EXPECT_TRUE(response.body.empty());
}

TEST_F(CurlTransportTest, RequestsThatCannotBeSentFailCleanly) {
  // The ids here are placeholders that the loop replaces. An empty second value means that some
  // error text is required but its wording is left open.
  const std::pair<HttpRequest, std::string> cases[] = {
      {{0, "PUT", server_->AppBase(0) + "/echo", {}, {}}, "unsupported method"},
      {{0, "GET", server_->AppBase(0) + "/echo", {}, {{"X-Bad", "a\r\nInjected: 1"}}},
       "invalid request header"},
      {{0, "GET", "file:///etc/passwd", {}, {}}, ""},
      {{0, "GET", "", {}, {}}, ""},
  };
  for (const auto& [request, error] : cases) {
    HttpRequest numbered = request;
    numbered.id = nextId_++;
    transport_.Start(numbered, answers_.For(numbered.id));
    // A request that is never sent must still call back; a caller waiting for its answer would
    // otherwise wait for ever.
    ASSERT_TRUE(answers_.WaitFor(numbered.id)) << numbered.url;
    HttpResponse response = answers_.Get(numbered.id);
    EXPECT_EQ(response.outcome, HttpOutcome::ConnectionError) << numbered.url;
    EXPECT_FALSE(response.error.empty());
    if (!error.empty()) {
      EXPECT_EQ(response.error, error);
    }
    EXPECT_TRUE(response.body.empty());
  }
}

TEST_F(CurlTransportTest, CookiesComeBackUntilCleared) {
  // Shows that the jar starts empty, so the cookie seen further down can only come from
  // /cookie/set.
  EXPECT_EQ(Send("GET", server_->WebsiteBase(0) + "/cookie/show").body, "");
  Send("GET", server_->WebsiteBase(0) + "/cookie/set");
  // Shared by every request to the host, whichever base it goes through.
  EXPECT_EQ(Send("POST", server_->WebsiteBase(1) + "/cookie/show").body, "sid=abc123");
  transport_.ClearCookies();
  EXPECT_EQ(Send("GET", server_->WebsiteBase(0) + "/cookie/show").body, "");
}

TEST_F(CurlTransportTest, WithoutKeptCookiesOnlyTheCallersCookieHeaderGoes) {
  // With keepCookies off, the Set-Cookie reply must leave no trace in the next request, while a
  // Cookie header given by the caller must pass through as it is.
  CurlTransport own({.keepCookies = false});
  SendOn(own, "GET", server_->WebsiteBase(0) + "/cookie/set");
  EXPECT_EQ(SendOn(own, "GET", server_->WebsiteBase(0) + "/cookie/show").body, "");
  EXPECT_EQ(SendOn(own, "GET", server_->WebsiteBase(0) + "/cookie/show", {}, {{"Cookie", "mine=1"}}).body, "mine=1");
}

TEST_F(CurlTransportTest, AResolveEntryPointsAHostNameAtTheLoopbackServer) {
  server_->AddWebsiteRoute("/host", [](const Request& request) {
    Reply reply;
    reply.body = request.Header("host");
    return reply;
  });
  // The entry has curl's form host:port:address. Names under .test are reserved and not in public
  // DNS, so the request can reach the server only through the entry.
  std::string hostPort = "sheep-site.test:" + std::to_string(server_.port());
  CurlTransport own({.resolve = {hostPort + ":127.0.0.1"}});
  HttpResponse response =
      SendOn(own, "GET", "http://" + hostPort + sheep::server::LocalServer::WebsitePrefix(0) + "/host");
  EXPECT_EQ(response.status, 200) << response.error;
  // The Host header must carry the name and port from the URL, not the address that was dialled.
  EXPECT_EQ(response.body, hostPort);
}

TEST_F(CurlTransportTest, CancelledRequestNeverCallsDone) {
  uint64_t slow = nextId_++;
  transport_.Start({slow, "GET", server_->AppBase(0) + "/slow", {}, {}}, answers_.For(slow));
  // Waiting until the handler has the request makes this a cancel of a transfer under way, not of
  // one still in the queue.
  ASSERT_TRUE(WaitUntil([&] { return entered_.load(); }));
  transport_.Cancel(slow);
  // Only after Cancel: the other way round, the reply could arrive first and be delivered quite
  // rightly.
  Release();
  // A later request round trip proves the worker went on past the cancelled one.
  EXPECT_EQ(Send("POST", server_->AppBase(0) + "/status", {{"code", "200"}}).status, 200);
  EXPECT_EQ(answers_.Calls(slow), 0);
}

TEST_F(CurlTransportTest, DestroyedWithOpenRequestDropsIt) {
  // Stands outside the block so that it outlives the transport and can still be asked afterwards.
  Answers late;
  {
    CurlTransport transport;
    transport.Start({1, "GET", server_->AppBase(0) + "/slow", {}, {}}, late.For(1));
    ASSERT_TRUE(WaitUntil([&] { return entered_.load(); }));
  }
  // The handler is released only once the transport is gone, so the destructor has to drop the
  // open request and not count on its reply.
  Release();
  EXPECT_EQ(late.Calls(1), 0);
}

TEST_F(CurlTransportTest, ConcurrentRequestsEachAnswerOnce) {
  constexpr int kCount = 24;
  std::vector<uint64_t> ids;
  for (int i = 0; i < kCount; ++i) {
    uint64_t id = nextId_++;
    ids.push_back(id);
    // Every third request asks for 404 and the others for 200, so an answer handed to the wrong id
    // would often show as a wrong status. The requests also alternate between two app bases.
    int status = i % 3 == 0 ? 404 : 200;
    transport_.Start(
        {id, "POST", server_->AppBase(i % 2) + "/status", {{"code", std::to_string(status)}}, {}},
        answers_.For(id));
  }
  for (int i = 0; i < kCount; ++i) {
    ASSERT_TRUE(answers_.WaitFor(ids[i]));
    EXPECT_EQ(answers_.Get(ids[i]).status, i % 3 == 0 ? 404 : 200);
  }
  // Counted only after all the answers are in, which gives a doubled callback time to show.
  for (uint64_t id : ids) EXPECT_EQ(answers_.Calls(id), 1);
}

TEST_F(CurlTransportTest, ServerLogHoldsNoFormValues) {
  // Both the query and the form carry the word "secret", so one search of the log covers the two
  // ways in which a value could leak.
  Send("POST", server_->AppBase(0) + "/echo?key=query-secret", {{"token", "form-secret"}});
  auto lines = server_.LogLines();
  ASSERT_FALSE(lines.empty());
  // rfind with position 0 matches only at the start of the line. The path is logged without its
  // query, and base 0 appears as /app1.
  EXPECT_EQ(lines.back().rfind("POST /app1/echo 200 ", 0), 0u) << lines.back();
  for (const auto& line : lines) {
    EXPECT_EQ(line.find("secret"), std::string::npos) << line;
  }
}

// ---- CurlTransport over HTTPS ----

// One request on a transport of its own, which is gone before the answer is read.
HttpResponse SendOnce(CurlTransport::Options options, HttpRequest request) {
  Answers answers;
  {
    CurlTransport transport(std::move(options));
    transport.Start(request, answers.For(request.id));
    EXPECT_TRUE(answers.WaitFor(request.id)) << "no answer from " << request.url;
  }
  return answers.Get(request.id);
}

TEST(CurlTransportHttps, AnswersOnlyWhenTheServersCaIsTrusted) {
  LocalServerFixture server({.https = true});
  server->AddAppRoute("/echo", [](const Request& request) { return sheep::server::JsonReply({{"a", request.Field("a")}}); });
  std::string port = std::to_string(server.httpsPort());
  // The server's certificate has to hold for the numeric address as well as for the name, so both
  // are tried.
  for (std::string host : {"127.0.0.1", "localhost"}) {
    HttpResponse response =
        SendOnce({.caFile = server.caFile().string()}, {1, "POST", "https://" + host + ":" + port + "/app1/echo", {{"a", "1"}}, {}});
    EXPECT_EQ(response.outcome, HttpOutcome::Success) << host << ": " << response.error;
    EXPECT_EQ(response.status, 200) << host;
    EXPECT_EQ(response.body, R"({"a":"1"})") << host;
  }

  TempFolder otherCa;
  // A proper CA in a folder of its own, but not the one behind the server's certificate: a
  // well-formed CA file alone must not be enough.
  ASSERT_TRUE(sheep::server::OpenLocalCa(otherCa.path()).value);
  const std::pair<const char*, std::string> untrusting[] = {
      {"system authorities", ""}, {"another CA", (otherCa.path() / sheep::server::kCaCertFileName).string()}};
  for (const auto& [name, caFile] : untrusting) {
    HttpResponse response = SendOnce({.caFile = caFile}, {2, "POST", server->HttpsOrigin() + "/app1/echo", {{"a", "1"}}, {}});
    EXPECT_EQ(response.outcome, HttpOutcome::ConnectionError) << name;
    EXPECT_EQ(response.status, 0) << name;
    EXPECT_TRUE(response.body.empty()) << name;
    // The text must mention the certificate; otherwise a wrong port or a stopped server would pass
    // for a refusal.
    EXPECT_NE(response.error.find("certificate"), std::string::npos) << name << ": " << response.error;
  }
  // Refused before any request was read: only the two trusted calls reached the route.
  int served = 0;
  for (const auto& line : server.LogLines()) served += line.starts_with("POST /app1/echo ");
  EXPECT_EQ(served, 2);
}

// ---- ScriptedTransport ----

TEST(GlobMatch, Cases) {
  // A star matches any run of characters, also an empty one, and the pattern must cover the whole
  // text: "exact" does not match "exactly". In "a**b" both stars match nothing.
  const std::tuple<const char*, const char*, bool> cases[] = {
      {"*", "", true},
      {"*", "https://a/b", true},
      {"https://web1/*", "https://web1/user/check", true},
      {"https://web1/*", "https://web2/user/check", false},
      {"*/user/check", "https://web1/user/check", true},
      {"*/user/check", "https://web1/user/check2", false},
      {"https://*/a*c", "https://h/abbbc", true},
      {"https://*/a*c", "https://h/abbbd", false},
      {"exact", "exact", true},
      {"exact", "exactly", false},
      {"a**b", "ab", true},
      {"", "", true},
      {"", "x", false},
  };
  for (const auto& [pattern, text, match] : cases) {
    EXPECT_EQ(GlobMatch(pattern, text), match) << pattern << " vs " << text;
  }
}

class ScriptedTransportTest : public ::testing::Test {
 protected:
  uint64_t Start(std::string method, std::string url, NameValues form = {},
                 NameValues headers = {}) {
    uint64_t id = nextId_++;
    net_.Start({id, std::move(method), std::move(url), std::move(form), std::move(headers)},
               [this, id](HttpResponse response) { got_.emplace_back(id, std::move(response)); });
    return id;
  }

  double now_ = 0;
  // Reads now_ at each call, so a test moves time forward just by assigning to it.
  ScriptedTransport net_{[this] { return now_; }};
  std::vector<std::pair<uint64_t, HttpResponse>> got_;
  uint64_t nextId_ = 1;
};

TEST_F(ScriptedTransportTest, RulesMatchInOrderAndTimesFallsThrough) {
  // The first rule is used up by the first POST, so the second one falls through to the wildcard
  // rule. The GET to /b matches neither and ends as a connection error.
  net_.On("POST", "*/a").Reply(500, "first").Times(1);
  net_.On("*", "*/a").Reply(200, "second", {{"X-Reply", "yes"}});
  Start("POST", "https://h/a");
  Start("POST", "https://h/a");
  Start("GET", "https://h/b");
  EXPECT_TRUE(got_.empty()) << "answers only come from Poll";

  net_.Poll();
  ASSERT_EQ(got_.size(), 3u);
  EXPECT_EQ(got_[0].second.outcome, HttpOutcome::ProtocolError);
  EXPECT_EQ(got_[0].second.body, "first");
  EXPECT_EQ(got_[1].second.outcome, HttpOutcome::Success);
  EXPECT_EQ(got_[1].second.body, "second");
  EXPECT_EQ(HeaderValue(got_[1].second.headers, "x-reply"), "yes");
  EXPECT_EQ(got_[2].second.outcome, HttpOutcome::ConnectionError);
  EXPECT_EQ(got_[2].second.error, "no rule");
}

TEST_F(ScriptedTransportTest, AfterWaitsForTheClock) {
  // Delays count from the moment of Start. With both started at 10, "down" is due at 10.25 and
  // "slow" at 10.5, and an answer is given when the clock exactly equals its due time. These
  // values are exact in binary, so the comparison does not suffer from rounding.
  net_.On("POST", "*/slow").Reply(200, "late").After(0.5);
  net_.On("POST", "*/down").Fail("refused").After(0.25);
  now_ = 10;
  uint64_t slow = Start("POST", "https://h/slow");
  uint64_t down = Start("POST", "https://h/down");

  now_ = 10.2;
  net_.Poll();
  EXPECT_TRUE(got_.empty());
  now_ = 10.25;
  net_.Poll();
  ASSERT_EQ(got_.size(), 1u);
  EXPECT_EQ(got_[0].first, down);
  EXPECT_EQ(got_[0].second.outcome, HttpOutcome::ConnectionError);
  EXPECT_EQ(got_[0].second.error, "refused");
  EXPECT_EQ(got_[0].second.status, 0);
  now_ = 10.5;
  net_.Poll();
  ASSERT_EQ(got_.size(), 2u);
  EXPECT_EQ(got_[1].first, slow);
  EXPECT_EQ(got_[1].second.body, "late");
}

TEST_F(ScriptedTransportTest, HangAndCancelNeverAnswer) {
  // Has to come before the catch-all rule, as the first rule that matches is taken.
  net_.On("*", "*/hang").Hang();
  net_.On("*", "*").Reply(200, "ok");
  Start("GET", "https://h/hang");
  uint64_t cancelled = Start("GET", "https://h/other");
  net_.Cancel(cancelled);
  now_ = 1e6;
  net_.Poll();
  EXPECT_TRUE(got_.empty());
  // The request that hangs stays pending however late it gets, while the cancelled one is gone.
  EXPECT_EQ(net_.PendingCount(), 1u);
  // Id 1 is the first request, the one that hangs, because nextId_ starts at 1.
  net_.Cancel(1);
  EXPECT_EQ(net_.PendingCount(), 0u);
}

TEST_F(ScriptedTransportTest, RecordsEveryRequest) {
  now_ = 3.5;
  Start("POST", "https://h/x", {{"b", "2"}, {"a", "1"}}, {{"Cookie", "c=1"}});
  net_.ClearCookies();
  // There is no rule and no Poll here: a request is recorded by Start itself, with the clock's
  // time at that moment.
  auto sent = net_.sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].method, "POST");
  EXPECT_EQ(sent[0].url, "https://h/x");
  EXPECT_EQ(sent[0].form, (NameValues{{"b", "2"}, {"a", "1"}}));
  EXPECT_EQ(sent[0].headers, (NameValues{{"Cookie", "c=1"}}));
  EXPECT_EQ(sent[0].time, 3.5);
  EXPECT_EQ(net_.cookieClears(), 1);
}

TEST_F(ScriptedTransportTest, RequestsStartedByCallbacksWaitForNextPoll) {
  net_.On("*", "*").Reply(200, "");
  uint64_t first = nextId_++;
  // Its own callback stores nothing in got_, so an empty got_ after the first Poll shows that the
  // inner request was not answered in the same round. Answering it there could keep Poll busy for
  // ever if each callback started another request.
  net_.Start({first, "GET", "https://h/1", {}, {}},
             [&](HttpResponse) { Start("GET", "https://h/2"); });
  net_.Poll();
  EXPECT_TRUE(got_.empty());
  net_.Poll();
  EXPECT_EQ(got_.size(), 1u);
}

TEST_F(ScriptedTransportTest, StartFromAnotherThreadIsAnsweredOnPoll) {
  net_.On("*", "*").Reply(204, "");
  std::thread::id answeredOn;
  std::thread worker([&] {
    net_.Start({7, "GET", "https://h/t", {}, {}},
               [&](HttpResponse) { answeredOn = std::this_thread::get_id(); });
  });
  // Joined before Poll, so the request is certain to be queued and the starting thread is gone
  // when the answer is given.
  worker.join();
  net_.Poll();
  // A default thread id equals that of no running thread, so this fails as well if the callback
  // never ran.
  EXPECT_EQ(answeredOn, std::this_thread::get_id());
}

// ---- host look-up and ping ----

TEST(HostProbe, ScriptedLookupAndPingFollowTheClock) {
  double now = 0;
  ScriptedHostLookup lookup([&] { return now; });
  ScriptedPinger pinger([&] { return now; });
  lookup.Answer("web1.example", {"10.0.0.1", "10.0.0.2"}, 0.2);
  pinger.Answer("10.0.0.1", 0.05);
  pinger.Answer("10.0.0.9", 2.0);  // later than the time-out

  auto found = lookup.Start("web1.example");
  auto unknown = lookup.Start("nowhere.example");
  // A name without a scripted answer fails at once, with no delay.
  EXPECT_TRUE(unknown->IsDone());
  EXPECT_FALSE(unknown->Succeeded());
  now = 0.1;
  EXPECT_FALSE(found->IsDone());
  EXPECT_TRUE(found->Addresses().empty());
  now = 0.2;
  EXPECT_TRUE(found->Succeeded());
  EXPECT_EQ(found->Addresses(), (std::vector<std::string>{"10.0.0.1", "10.0.0.2"}));

  // The clock may go back here because each ping counts from the time it was started.
  now = 0;
  // The time-out is in milliseconds while the clock runs in seconds: 1000 is reached at now = 1.0,
  // and the scripted 0.05 s reads back as 50.
  auto answers = pinger.Start("10.0.0.1", 1000);
  auto silent = pinger.Start("10.0.0.2", 1000);
  auto tooLate = pinger.Start("10.0.0.9", 1000);
  now = 0.04;
  EXPECT_FALSE(answers->IsDone());
  EXPECT_EQ(answers->ReplyTimeMs(), -1);
  now = 0.05;
  EXPECT_TRUE(answers->Replied());
  EXPECT_EQ(answers->ReplyTimeMs(), 50);
  now = 0.99;
  EXPECT_FALSE(silent->IsDone());
  now = 1.0;
  // An address with no script and one that replies after 2 s look the same to the caller: both end
  // at the time-out with -1.
  for (const auto& ping : {silent, tooLate}) {
    EXPECT_TRUE(ping->IsDone());
    EXPECT_FALSE(ping->Replied());
    EXPECT_EQ(ping->ReplyTimeMs(), -1);
  }
  EXPECT_EQ(lookup.asked(), (std::vector<std::string>{"web1.example", "nowhere.example"}));
  EXPECT_EQ(pinger.pinged(), (std::vector<std::string>{"10.0.0.1", "10.0.0.2", "10.0.0.9"}));
}

TEST(HostProbe, SystemLookupOfLocalNames) {
  SystemHostLookup lookup;
  auto local = lookup.Start("localhost");
  auto numeric = lookup.Start("127.0.0.1");
  auto empty = lookup.Start("");
  ASSERT_TRUE(WaitUntil([&] { return local->IsDone() && numeric->IsDone() && empty->IsDone(); }));
  EXPECT_TRUE(local->Succeeded());
  auto addresses = local->Addresses();
  // Whether localhost gives the IPv4 or the IPv6 loopback address depends on the machine, so
  // either will do.
  EXPECT_TRUE(std::find(addresses.begin(), addresses.end(), "127.0.0.1") != addresses.end() ||
              std::find(addresses.begin(), addresses.end(), "::1") != addresses.end());
  EXPECT_EQ(numeric->Addresses(), (std::vector<std::string>{"127.0.0.1"}));
  EXPECT_FALSE(empty->Succeeded());
}

TEST(HostProbe, SystemPingOfLoopback) {
  // Some systems do not let an ordinary process open ICMP datagram sockets. Trying it here first
  // decides which of the two results below to expect.
  int probe = socket(AF_INET, SOCK_DGRAM, IPPROTO_ICMP);
  bool allowed = probe >= 0;
  if (probe >= 0) close(probe);

  SystemPinger pinger;
  auto bad = pinger.Start("not an address", 1000);
  // Text that is no address must be finished as soon as Start returns, without waiting for the
  // time-out.
  EXPECT_TRUE(bad->IsDone());
  EXPECT_EQ(bad->ReplyTimeMs(), -1);

  auto loopback = pinger.Start("127.0.0.1", 2000);
  // The 5 s limit is longer than the ping's own 2 s, so the ping can end by itself even when
  // nothing replies.
  ASSERT_TRUE(WaitUntil([&] { return loopback->IsDone(); }, 5s));
  if (allowed) {
    // Zero is allowed, as a loopback reply can take less than a millisecond.
    EXPECT_GE(loopback->ReplyTimeMs(), 0);
  } else {
    EXPECT_EQ(loopback->ReplyTimeMs(), -1);  // no ICMP datagram sockets here: no answer
  }
}

}  // namespace
}  // namespace eng
