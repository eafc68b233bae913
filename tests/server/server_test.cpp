/*
 * Checks the local server's routing, logging and start rules, and the State store that its
 * handlers change. The server tests send real requests and compare the answer with what the
 * handler saw or what the log kept. The State tests work on a file in a temporary folder or on a
 * State without a file, and open a second State on the same file to prove what was stored. The
 * last test joins the two halves, with a handler that updates a State the test also holds.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "server/local_server.h"
#include "server/state.h"
#include "support/local_server_fixture.h"

namespace sheep::server {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Copies the stream buffer whole, so line ends and spaces survive for exact comparison. A missing
// or empty file gives an empty string.
std::string ReadFile(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The temporary stream is closed at the end of the statement, so the text is written out before
// the caller opens the file again.
void WriteFile(const fs::path& file, const std::string& text) { std::ofstream(file) << text; }

class ServerTest : public ::testing::Test {
 protected:
  httplib::Client Client() { return fixture_.Client(); }

  LocalServerFixture fixture_;
};

TEST_F(ServerTest, HealthAnswersOk) {
  auto result = Client().Get("/health");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 200);
  EXPECT_EQ(json::parse(result->body), json({{"status", "ok"}}));
  EXPECT_EQ(result->get_header_value("Content-Type"), "application/json");
}

TEST_F(ServerTest, RoutesServeBothBasesOfTheirKind) {
  // The inner lambda copies `kind`, because the parameter is gone by the time a request arrives.
  auto whoAmI = [](std::string kind) {
    return [kind](const Request& request) {
      return JsonReply({{"kind", kind}, {"index", request.serverIndex}, {"path", request.path}});
    };
  };
  fixture_->AddWebsiteRoute("/user/check", whoAmI("website"));
  fixture_->AddAppRoute("user/check", whoAmI("app"));  // the leading slash is optional
  fixture_->AddIdentityRoute("/token", whoAmI("identity"));

  struct Case {
    std::string url;
    int status;
    json answer;
  };
  // The handler sees its path without the base, and an index counted from 0: /web2/user/check
  // arrives as index 1 with /user/check. The last three rows must miss: a path registered for
  // other kinds, a base that does not exist, and /web1x, which merely begins like a real base.
  const Case cases[] = {
      {fixture_->WebsiteBase(0) + "/user/check",
       200,
       {{"kind", "website"}, {"index", 0}, {"path", "/user/check"}}},
      {fixture_->WebsiteBase(1) + "/user/check",
       200,
       {{"kind", "website"}, {"index", 1}, {"path", "/user/check"}}},
      {fixture_->AppBase(0) + "/user/check",
       200,
       {{"kind", "app"}, {"index", 0}, {"path", "/user/check"}}},
      {fixture_->AppBase(1) + "/user/check",
       200,
       {{"kind", "app"}, {"index", 1}, {"path", "/user/check"}}},
      {fixture_->IdentityBase() + "/token",
       200,
       {{"kind", "identity"}, {"index", 0}, {"path", "/token"}}},
      {fixture_->IdentityBase() + "/user/check", 404, nullptr},
      {fixture_->Origin() + "/web3/user/check", 404, nullptr},
      {fixture_->Origin() + "/web1x/user/check", 404, nullptr},
  };
  auto client = Client();
  for (const auto& c : cases) {
    // The client already knows the origin, so only the rest of the URL is sent as the path.
    std::string path = c.url.substr(fixture_->Origin().size());
    auto result = client.Post(path.c_str(), "", "application/x-www-form-urlencoded");
    ASSERT_TRUE(result) << path;
    EXPECT_EQ(result->status, c.status) << path;
    auto body = json::parse(result->body);
    if (c.status == 200) {
      EXPECT_EQ(body, c.answer) << path;
    } else {
      EXPECT_EQ(body["errors"]["code"], "not_found") << path;
    }
  }
}

TEST_F(ServerTest, FormArrivesInOrderAndTheLogKeepsItOut) {
  Fields seen;
  fixture_->AddAppRoute("/echo", [&](const Request& request) {
    seen = request.form;
    return JsonReply(json::object());
  });
  // Query fields come before body fields, each group in the order sent. Decoding turns
  // `form+secret%21` into `form secret!`, and both `a=` and the bare `flag` arrive with an empty
  // value.
  auto result = Client().Post("/app2/echo?q=query-secret", "token=form+secret%21&b=2&a=&flag",
                              "application/x-www-form-urlencoded");
  ASSERT_TRUE(result);
  EXPECT_EQ(
      seen,
      (Fields{
          {"q", "query-secret"}, {"token", "form secret!"}, {"b", "2"}, {"a", ""}, {"flag", ""}}));

  auto lines = fixture_.LogLines();
  ASSERT_EQ(lines.size(), 1u);
  // rfind from position 0 is a prefix test. The space straight after the path shows that the query
  // was left out of the log line.
  EXPECT_EQ(lines[0].rfind("POST /app2/echo 200 ", 0), 0u) << lines[0];
  // Both the query value and the token contain this word, so one search covers them both.
  EXPECT_EQ(lines[0].find("secret"), std::string::npos) << lines[0];
}

TEST_F(ServerTest, FailingHandlerGivesInternalErrorWithoutDetails) {
  // The return type has to be spelled out: a lambda that only throws would be deduced as void and
  // would not fit a route. The exception text must stay out of the log.
  fixture_->AddWebsiteRoute(
      "/boom", [](const Request&) -> Reply { throw std::runtime_error("password=hunter2"); });
  auto result = Client().Get("/web1/boom");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 500);
  EXPECT_EQ(json::parse(result->body)["errors"]["code"], "internal_error");
  for (const auto& line : fixture_.LogLines()) EXPECT_EQ(line.find("hunter2"), std::string::npos);
}

TEST(ErrorAnswer, BuildsTheErrorRecord) {
  Reply reply = ErrorAnswer(400, "name_taken", "That name is taken");
  EXPECT_EQ(reply.status, 400);
  EXPECT_EQ(reply.contentType, "application/json");
  EXPECT_EQ(json::parse(reply.body),
            json::parse(R"({"errors":{"code":"name_taken","message":"That name is taken"}})"));
  // A success status is not an error, so asking for one throws instead of building a contradictory
  // reply.
  EXPECT_THROW(ErrorAnswer(200, "x", "y"), std::invalid_argument);
}

TEST(LocalServerStart, ListensOnLoopbackOnly) {
  LocalServer server;
  server.SetLogSink({});
  // Even localhost and the IPv6 loopback are refused, so pointing back at this machine is not
  // enough. A refused start must leave the server stopped, ready for the next attempt.
  for (std::string address : {"0.0.0.0", "::", "::1", "192.168.1.10", "localhost", ""}) {
    EXPECT_THROW(server.Start(0, address), std::invalid_argument) << address;
    EXPECT_FALSE(server.Running());
  }
  EXPECT_THROW(server.Start(-1), std::invalid_argument);
  // Ports end at 65535. Cut down to 16 bits, 70000 would quietly become 4464, so it has to be
  // rejected before it is narrowed.
  EXPECT_THROW(server.Start(70000), std::invalid_argument);

  // Port 0 lets the system choose a free port, and Start returns the one chosen, which keeps the
  // test from clashing with other programs.
  int port = server.Start(0);
  EXPECT_GT(port, 0);
  EXPECT_EQ(server.WebsiteBase(1), "http://127.0.0.1:" + std::to_string(port) + "/web2");
  EXPECT_THROW(server.WebsiteBase(2), std::out_of_range);
  // Starting twice without a stop is a usage error, separate from the bad arguments above.
  EXPECT_THROW(server.Start(0), std::logic_error);
  server.Stop();
  EXPECT_FALSE(server.Running());

  // The same port again, after a stop.
  EXPECT_EQ(server.Start(port), port);
}

TEST(State, RoundTripsThroughItsFile) {
  TempFolder folder;
  fs::path file = folder.path() / "state.db";
  {
    // The inner scope closes this State before the file is opened again, so the later read depends
    // on what was stored. The file permissions are checked inside it because SQLite normally
    // removes the -wal and -shm files when the last connection closes.
    State state(file);
    EXPECT_EQ(state.Snapshot(), json::object());
    EXPECT_TRUE(state.Update([](Records& doc) { doc.At("players", "all", "u1") = {{"gems", 5}}; }));
    EXPECT_TRUE(state.Update([](Records& doc) { doc.At("players", "all", "u1")["gems"] = 7; }));
    // The database, its log and its index are for the server's owner only.
    for (const char* suffix : {"", "-wal", "-shm"}) {
      fs::path part = file.string() + suffix;
      ASSERT_TRUE(fs::exists(part)) << part;
      EXPECT_EQ(fs::status(part).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write)
          << part;
    }
  }
  State reloaded(file);
  EXPECT_EQ(reloaded.Snapshot()["players"]["all"]["u1"]["gems"], 7);
  EXPECT_TRUE(reloaded.keptAside().empty());

}

TEST(State, FailedChangeLeavesTheStateAsItWas) {
  State state;
  state.Update([](Records& doc) { doc.At("a", "b", "c") = 1; });
  // The change overwrites one entry and adds another before it throws. The exception must reach
  // the caller and both edits must be undone, leaving c at 1 and no d.
  EXPECT_THROW(state.Update([](Records& doc) {
    doc.At("a", "b", "c") = 2;
    doc.At("a", "b", "d") = 3;
    throw std::runtime_error("bad input");
  }),
               std::runtime_error);
  EXPECT_EQ(state.Snapshot(), json({{"a", {{"b", {{"c", 1}}}}}}));
}

TEST(State, CorruptFileIsKeptAside) {
  // Three ways to be unreadable: JSON cut off midway, valid JSON that is an array where an object
  // is needed, and text that is neither JSON nor a whole database.
  for (std::string corrupt : {"{\"players\": ", "[1, 2]", "SQLite format"}) {
    TempFolder folder;
    fs::path file = folder.path() / "state.db";
    WriteFile(file, corrupt);
    std::vector<std::string> log;
    State state(file, [&](std::string_view line) { log.emplace_back(line); });

    EXPECT_EQ(state.Snapshot(), json::object()) << corrupt;
    ASSERT_FALSE(state.keptAside().empty()) << corrupt;
    EXPECT_EQ(ReadFile(state.keptAside()), corrupt);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find(state.keptAside().string()), std::string::npos);

    state.Update([](Records& doc) { doc.At("fresh", "as", "new") = true; });
    // A second State opened while the first is still alive sees the change, so Update had stored
    // it by the time it returned.
    EXPECT_EQ(State(file).Snapshot(), json({{"fresh", {{"as", {{"new", true}}}}}}));
    EXPECT_EQ(ReadFile(state.keptAside()), corrupt);
  }
}

// A state file of the former JSON form is taken in once, and the copies that
// form left beside it when killed (which held its keys) go.
TEST(State, AJsonStateFileIsImportedOnceAndMovedAside) {
  TempFolder folder;
  fs::path file = folder.path() / "state.json";
  json former = {{"road", {{"guests", {{"d1", {{"user_id", "u1"}}}}}}}, {"identity", {{"signing_key", "ab"}}}};
  WriteFile(file, former.dump());
  // Stands for a leftover copy beside the state file; opening the State must delete it.
  WriteFile(folder.path() / ".state.json.tmp-4242", former.dump());
  std::vector<std::string> log;
  {
    State state(file, [&](std::string_view line) { log.emplace_back(line); });
    EXPECT_EQ(state.Snapshot(), former);
    EXPECT_EQ(json::parse(ReadFile(state.keptAside())), former);
    EXPECT_FALSE(fs::exists(folder.path() / ".state.json.tmp-4242"));
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("imported"), std::string::npos);
    // Written after the import, so the reopened State must hold two guests: d1 from the JSON and
    // d2 from here. Importing the old contents again in place of the stored ones would lose d2.
    state.Update([](Records& doc) { doc.At("road", "guests", "d2") = {{"user_id", "u2"}}; });
  }
  State reopened(file);
  EXPECT_TRUE(reopened.keptAside().empty());
  EXPECT_EQ(reopened.Snapshot()["road"]["guests"].size(), 2u);
}

TEST(State, ServerHandlersShareIt) {
  // The test keeps its own shared pointer to the State given to the fixture, so it can read at the
  // end what the handler wrote.
  auto state = std::make_shared<State>();
  LocalServerFixture fixture(state);
  fixture->AddAppRoute("/count", [&](const Request&) {
    int count = 0;
    fixture->state().Update([&](Records& doc) {
      json& stored = doc.At("counts", "all", "count");
      // The entry is null on the first request, so counting starts at 1; later requests add one to
      // the stored number. `stored` is a reference into the document, so this assignment also
      // changes the record, while `count` carries the value out of the update for the reply.
      count = stored = stored.is_number() ? stored.get<int>() + 1 : 1;
    });
    return JsonReply({{"count", count}});
  });
  httplib::Client client = fixture.Client();
  for (int i = 1; i <= 3; ++i) {
    auto result = client.Post("/app1/count", "", "application/x-www-form-urlencoded");
    ASSERT_TRUE(result);
    EXPECT_EQ(json::parse(result->body)["count"], i);
  }
  EXPECT_EQ(state->Snapshot()["counts"]["all"]["count"], 3);
}

}  // namespace
}  // namespace sheep::server
