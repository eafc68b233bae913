#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "protocol/application.h"
#include "protocol/common.h"
#include "protocol/game_sessions.h"
#include "protocol/identity.h"
#include "protocol/translations.h"
#include "protocol/website.h"
#include "server/account_routes.h"
#include "server/all_routes.h"
#include "server/input_limits.h"
#include "support/local_server_fixture.h"

namespace sheep::server {
namespace {

using nlohmann::json;
namespace website = protocol::website;

constexpr const char* kForm = "application/x-www-form-urlencoded";
const std::string kSignIn = std::string("/web1") + website::kGuestSignInPath;
const std::string kFirstCall = std::string("/app1") + protocol::application::kFirstCallPath;

size_t Limit(const char* name) { return StandardFieldLimits().ValueLimit(name); }
std::string PastLimit(const char* name) { return std::string(Limit(name) + 1, 'q'); }

std::string Code(const httplib::Result& r) {
  return r ? json::parse(r->body, nullptr, false).value("/errors/code"_json_pointer, "") : "";
}

std::string Field(const std::string& name, const std::string& value) { return name + "=" + value; }

// Every route over a state kept in a file, as the server program runs them.
class InputLimitsTest : public ::testing::Test {
 protected:
  InputLimitsTest() { RegisterAllRoutes(fixture_.server()); }

  httplib::Result Post(const std::string& path, const std::string& body) {
    return fixture_.Client(30).Post(path, body, kForm);
  }

  TempFolder folder_;
  std::filesystem::path file_ = folder_.path() / "state.json";
  LocalServerFixture fixture_{std::make_shared<State>(file_)};
};

TEST_F(InputLimitsTest, AFieldPastItsLimitIsRefusedBeforeItsRouteAndNothingIsKept) {
  const std::string app = Field(protocol::kFieldAppId, "com.test") + "&";
  const char* visibility = protocol::kFieldAppVisibility;
  const size_t defaultBytes = StandardFieldLimits().defaultBytes;
  const size_t nameBytes = StandardFieldLimits().nameBytes;
  // 'q' runs show up in the log only if a value reached it.
  const struct {
    const char* what;
    std::string path;
    std::string body;
    int status;
  } cases[] = {
      {"app_visibility_code at its limit", kSignIn, app + Field(visibility, std::string(Limit(visibility), 'q')), 200},
      {"one byte past it", kSignIn, app + Field(visibility, PastLimit(visibility)), 400},
      {"200 KB, under the body limit", kSignIn, app + Field(visibility, std::string(200 * 1024, 'q')), 400},
      {"7 MB, past the body limit", kSignIn, app + Field(visibility, std::string(7 * 1024 * 1024, 'q')), 413},
      {"app_version past", kSignIn, app + Field(protocol::kFieldAppVersion, PastLimit(protocol::kFieldAppVersion)),
       400},
      {"in the query", kSignIn + "?" + Field(protocol::kFieldLanguage, PastLimit(protocol::kFieldLanguage)), app, 400},
      {"a field no one reads, at the default", kSignIn, app + Field("note", std::string(defaultBytes, 'q')), 200},
      {"the same, one past", kSignIn, app + Field("note", std::string(defaultBytes + 1, 'q')), 400},
      {"a name at its limit", kSignIn, app + Field(std::string(nameBytes, 'n'), "1"), 200},
      {"a name past it", kSignIn, app + Field(std::string(nameBytes + 1, 'n'), "1"), 400},
      {"on another base", std::string("/app2") + protocol::application::kFirstCallPath,
       app + Field(protocol::kFieldLanguage, PastLimit(protocol::kFieldLanguage)), 400},
      {"on the identity service", std::string("/identity") + protocol::identity::kSignInWithCustomTokenPath,
       Field(protocol::identity::kFieldCustomToken, PastLimit(protocol::identity::kFieldCustomToken)), 400},
      {"on no route at all", "/web2/nowhere", Field("x", std::string(defaultBytes + 1, 'q')), 400},
      // Big fields pass the door at their own limit; the route then refuses the rest.
      {"the text keys at their limit", std::string("/app2") + protocol::translations::kTranslationsPath,
       Field(protocol::translations::kFieldKeys, std::string(Limit(protocol::translations::kFieldKeys), 'q')), 403},
      {"the text keys past it", std::string("/web1") + protocol::translations::kTranslationsPath,
       Field(protocol::translations::kFieldKeys, std::string(Limit(protocol::translations::kFieldKeys) + 1, 'q')), 400},
      {"a sealed game form at its limit", std::string("/app1") + protocol::game_sessions::kSubmitNewGameScorePath,
       app + Field(protocol::application::kFieldGameClientPayload,
                   std::string(Limit(protocol::application::kFieldGameClientPayload), 'q')),
       401},
  };
  size_t users = 0;
  for (const auto& c : cases) {
    auto r = Post(c.path, c.body);
    ASSERT_TRUE(r) << c.what;
    EXPECT_EQ(r->status, c.status) << c.what << ": " << r->body;
    if (c.status == 400) {
      EXPECT_EQ(Code(r), protocol::kCodeFieldTooLong) << c.what;
    }
    if (c.status == 200) ++users;
    EXPECT_EQ(UserCount(fixture_->state()), users) << c.what;
  }

  EXPECT_EQ(UserCount(State(file_)), users);
  EXPECT_LT(std::filesystem::file_size(file_), 64u * 1024) << "only what fits was kept";
  bool named = false;
  for (const std::string& line : fixture_.LogLines()) {
    EXPECT_EQ(line.find("qqqqqqqq"), std::string::npos) << line;
    named = named || line.find(visibility) != std::string::npos;
  }
  EXPECT_TRUE(named) << "the refusal's log line names the field";
}

TEST_F(InputLimitsTest, WhatTheClientSendsPasses) {
  // The client's own sign-in form.
  auto signIn = Post(kSignIn, Field(protocol::kFieldAppId, protocol::kClientAppId) + "&" +
                                  Field(protocol::kFieldAppVisibility, "public") + "&" +
                                  Field(protocol::kFieldAppVersion, "1.0.0") + "&" +
                                  Field(protocol::kFieldLanguage, "ChineseSimplified"));
  ASSERT_TRUE(signIn);
  EXPECT_EQ(signIn->status, 200) << signIn->body;

  // Every text key it ships with, asked for at once; the route then wants its one-time code.
  const char* source = std::getenv("SHEEP_SOURCE_DIR");
  if (!source) GTEST_SKIP() << "SHEEP_SOURCE_DIR not set";
  std::ifstream sheet(std::filesystem::path(source) / "assets/localization/general.csv");
  ASSERT_TRUE(sheet);
  std::vector<std::string> keys;
  for (std::string line; std::getline(sheet, line);) keys.push_back(line.substr(0, line.find(',')));
  ASSERT_GT(keys.size(), 100u);
  httplib::Params form{{protocol::translations::kFieldKeys, json(keys).dump()}};
  auto all = fixture_.Client().Post(std::string("/app1") + protocol::translations::kTranslationsPath, form);
  ASSERT_TRUE(all);
  EXPECT_EQ(Code(all), protocol::kCodeInvalidOneTimeCode) << all->body;
}

TEST_F(InputLimitsTest, AnAppIdNotServedIsRefusedBeforeAnyAccountIsMade) {
  const struct {
    const char* what;
    std::string appIds;
    int status;
  } cases[] = {
      {"the client's", Field(protocol::kFieldAppId, protocol::kClientAppId), 200},
      {"one the tests use", Field(protocol::kFieldAppId, "com.test"), 200},
      {"unknown", Field(protocol::kFieldAppId, "com.unknown"), 400},
      {"empty", Field(protocol::kFieldAppId, ""), 400},
      {"another case", Field(protocol::kFieldAppId, "COM.TEST"), 400},
      {"a trailing space", Field(protocol::kFieldAppId, "com.test%20"), 400},
      {"a served one, then an unknown one", "app_id=com.test&app_id=com.unknown", 400},
  };
  size_t users = 0;
  for (const auto& c : cases) {
    auto r = Post(kSignIn, c.appIds);
    ASSERT_TRUE(r) << c.what;
    EXPECT_EQ(r->status, c.status) << c.what << ": " << r->body;
    if (c.status == 400) {
      EXPECT_EQ(Code(r), protocol::kCodeUnknownAppId) << c.what;
    }
    if (c.status == 200) ++users;
    EXPECT_EQ(UserCount(fixture_->state()), users) << c.what;
  }

  // No starting cash and gems for an app the server does not serve.
  std::string token = fixture_.GuestToken(fixture_.NewGuestRefreshToken("com.test"));
  ASSERT_FALSE(token.empty());
  const std::string signedIn = Field(protocol::kFieldGuestToken, token) + "&";
  const json before = fixture_->state().Snapshot();
  auto unknown = Post(kFirstCall, signedIn + Field(protocol::kFieldAppId, "com.unknown"));
  ASSERT_TRUE(unknown);
  EXPECT_EQ(unknown->status, 400);
  EXPECT_EQ(Code(unknown), protocol::kCodeUnknownAppId);
  EXPECT_EQ(fixture_->state().Snapshot(), before) << "nothing was kept";
  auto known = Post(kFirstCall, signedIn + Field(protocol::kFieldAppId, "com.test"));
  ASSERT_TRUE(known);
  ASSERT_EQ(known->status, 200) << known->body;
  EXPECT_EQ(json::parse(known->body)["user_currency_info"]["cash"], "500");
}

TEST(ServedAppIds, AreTheClientsUnlessTheServerIsToldOthers) {
  LocalServer server;
  server.SetLogSink({});
  RegisterAllRoutes(server);
  server.Start(0);
  httplib::Client client("127.0.0.1", server.Port());
  auto status = [&](const char* appId) {
    auto r = client.Post(kSignIn, httplib::Params{{protocol::kFieldAppId, appId}});
    return r ? r->status : 0;
  };
  EXPECT_EQ(status(protocol::kClientAppId), 200);
  EXPECT_EQ(status("com.test"), 400);

  server.SetAppIds({"com.test", "com.other"});
  EXPECT_EQ(status(protocol::kClientAppId), 400) << "the list replaces the default";
  EXPECT_EQ(status("com.test"), 200);
  EXPECT_EQ(status("com.other"), 200);

  const std::vector<std::string> refused[] = {
      {}, {""}, {"com.app", std::string(Limit(protocol::kFieldAppId) + 1, 'a')}};
  for (const auto& ids : refused) EXPECT_THROW(server.SetAppIds(ids), std::invalid_argument) << ids.size();
  EXPECT_EQ(status("com.test"), 200) << "a refused list changes nothing";
  EXPECT_EQ(status("com.app"), 400);
  server.Stop();
}

}  // namespace
}  // namespace sheep::server
