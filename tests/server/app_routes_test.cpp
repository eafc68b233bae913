/*
 * Checks the general info, user check, first call and reactivation calls over HTTP on a local
 * server. The fixture registers the routes with a fixed clock and adds two guests, u1 and u2.
 * Tests put accounts into a given condition through the state directly, then post forms and
 * compare status, error code and body. Guest calls first need an access token, obtained from the
 * refresh token that the fixture stored for that guest.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/base/totp.h"
#include "protocol/application.h"
#include "protocol/common.h"
#include "protocol/website.h"
#include "server/app_routes.h"
#include "server/road_routes.h"
#include "support/local_server_fixture.h"

namespace sheep::server {
namespace {

using nlohmann::json;
namespace website = protocol::website;
namespace application = protocol::application;

// This is 2027-01-15T08:00:00Z, the time the first call test expects as the account's start. As
// 1'800'000'000 seconds it divides evenly by 30, which matters for the one-time code cases.
constexpr int64_t kNowMs = 1'800'000'000'000;
constexpr const char* kAppId = "com.tolvern.sheepflock";

class AppRoutesTest : public ::testing::Test {
 protected:
  AppRoutesTest() {
    RegisterRoadRoutes(fixture_.server());
    RegisterAppRoutes(fixture_.server(), RegisterRoadRoutes(fixture_.server()), {.nowMs = [this] { return now_.load(); }});
    AddGuest(state(), "refresh-u1", "u1");
    AddGuest(state(), "refresh-u2", "u2");
  }

  httplib::Client Client() { return fixture_.Client(); }
  // Gives tests the live state of the running server, so a change made here is seen by the next
  // request.
  State& state() { return fixture_->state(); }

  using Answer = RouteAnswer;
  Answer Post(const std::string& path, const httplib::Params& form) {
    return fixture_.PostForm(path, form);
  }
  // Makes the code a client would send at the given time. Choosing another time or secret gives
  // the codes that are early, late or foreign.
  std::string Code(int64_t unixSeconds, const std::string& secret = protocol::kDefaultGeneralInfoCodeSecret) {
    return eng::Totp::Generate(secret, unixSeconds, 10, protocol::kDefaultGeneralInfoCodeStepSeconds,
                               eng::TotpAlgorithm::Sha256);
  }

  LocalServerFixture fixture_;
  // Atomic because the routes read it on the HTTP server's threads and not on the test's own.
  std::atomic<int64_t> now_{kNowMs};
};

// A code is taken from the current step or the one on either side. With steps of 30 seconds the
// clock stands at the start of one, so 30 seconds either way is one step off, while now - 61 falls
// three steps back and now + 61 two steps ahead. A code from another secret and an empty one are
// refused too.
TEST_F(AppRoutesTest, GeneralInfoNeedsACodeWithinOneStepAndNoToken) {
  // Given as free-form JSON, which must come back unchanged in the answer.
  json maintenance = json::array({{{"maintenance_id", "3"}, {"server_domain", "web2"}, {"discourage_clients", true}}});
  SetGeneralInfo(state(), {.required_version = "1.2.0", .suggested_version = "1.3.0", .maintenance_info = maintenance});
  const int64_t now = kNowMs / 1000;
  struct Case {
    std::string code;
    int status;
  } cases[] = {
      {Code(now), 200},
      {Code(now - 30), 200},
      {Code(now + 30), 200},
      {Code(now - 61), 403},
      {Code(now + 61), 403},
      {Code(now, "another-secret"), 403},
      {"", 403},
  };
  // General info is answered alike under each of the four bases, so every case runs on all of
  // them.
  for (std::string base : {"/web1", "/web2", "/app1", "/app2"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(base + " " + c.code);
      // The form has no guest token: the code alone opens this call, as a client needs it before
      // signing in.
      Answer a = Post(base + protocol::kGeneralInfoPath,
                      {{protocol::kFieldOneTimeCode, c.code}, {protocol::kFieldAppId, kAppId}});
      ASSERT_EQ(a.status, c.status);
      // A refusal carries an error and none of the info fields, so the checks below would fail on
      // it.
      if (c.status != 200) {
        EXPECT_EQ(a.body["errors"]["code"], protocol::kCodeInvalidOneTimeCode);
        continue;
      }
      EXPECT_EQ(a.body[protocol::kServerTimePath], kNowMs);
      EXPECT_EQ(a.body["app_versions"]["required"], "1.2.0");
      EXPECT_EQ(a.body["app_versions"]["suggested"], "1.3.0");
      EXPECT_EQ(a.body["maintenance_info"], maintenance);
    }
  }
}

// Follows u1 through refusals, a first check, a later check and an account problem. The user id in
// the form serves as a cross-check against the token and cannot choose the user.
TEST_F(AppRoutesTest, TheUserCheckTakesTheUserFromTheTokenOnly) {
  SetWebsiteUser(state(), "u1", {.user_name = "dolly", .full_name = "Dolly Fleece"});
  std::string token = fixture_.GuestToken("refresh-u1");
  EXPECT_FALSE(token.empty());
  std::string path = std::string("/web2") + website::kUserCheckPath;
  // The refusals differ in kind: a missing or forged token is 401, while a genuine token with
  // another user's id is 403.
  struct Case {
    httplib::Params form;
    int status;
    const char* code;
  } refusals[] = {
      {{}, 401, protocol::kCodeInvalidToken},
      {{{protocol::kFieldGuestToken, "gat_forged"}}, 401, protocol::kCodeInvalidToken},
      {{{protocol::kFieldGuestToken, token}, {protocol::kFieldUserId, "u2"}}, 403, protocol::kCodeUserMismatch},
  };
  for (const auto& c : refusals) {
    Answer a = Post(path, c.form);
    EXPECT_EQ(a.status, c.status);
    EXPECT_EQ(a.body["errors"]["code"], c.code);
  }

  httplib::Params form{{protocol::kFieldGuestToken, token},
                       {protocol::kFieldUserId, "u1"},
                       {protocol::kFieldAppId, kAppId},
                       {website::kFieldWebviewKeyRequest, website::kWebviewKeyRequestValue}};
  Answer first = Post(path, form);
  ASSERT_EQ(first.status, 200);
  EXPECT_EQ(first.body["user_id"], "u1");
  EXPECT_EQ(first.body["full_name"], "Dolly Fleece");
  EXPECT_FALSE(first.body["uid"].get<std::string>().empty());
  // The first accepted check welcomes the user and the later one greets them. The refused calls
  // before it have not used up the welcome.
  EXPECT_EQ(first.body["user_result"], website::WelcomeUserResult);
  ASSERT_EQ(first.body["user_settings"].size(), 1u);
  std::string key = first.body["webview_secret_key"];
  EXPECT_FALSE(key.empty());
  // Searches the whole stored state for the key as it was handed out, so storing it in plain form
  // in any record would fail here.
  EXPECT_EQ(state().Snapshot().dump().find(key), std::string::npos);  // a digest only

  // The parameters are a multimap, so the request for a key must be erased and not just
  // overwritten. The later answer must then hold no key, which shows that one is handed out on
  // request and not with each check.
  form.erase(website::kFieldWebviewKeyRequest);
  form.emplace(website::kFieldInclude, R"(["user_app_info"])");
  SetAppAccountState(state(), "u1", kAppId, protocol::SetForDeletionAccountState);
  Answer later = Post(path, form);
  ASSERT_EQ(later.status, 200);
  EXPECT_EQ(later.body["user_result"], website::GreetUserResult);
  EXPECT_FALSE(later.body.contains("webview_secret_key"));
  EXPECT_EQ(later.body["user_app_info"]["state"], protocol::SetForDeletionAccountState);

  // A problem code on the account refuses even a valid token. The stored code itself comes back as
  // the error code, with status 409.
  SetWebsiteUser(state(), "u1", {.problem_code = website::ResetOnlyErrorCode});
  Answer problem = Post(path, form);
  EXPECT_EQ(problem.status, 409);
  EXPECT_EQ(problem.body["errors"]["code"], website::ResetOnlyErrorCode);
}

// The level in the answer comes from the stored user. It is 0 for a user without a website record
// and then follows each stored value.
TEST_F(AppRoutesTest, TheUserCheckTellsWhoIsAModerator) {
  std::string path = std::string("/web2") + website::kUserCheckPath;
  std::string token = fixture_.GuestToken("refresh-u1");
  EXPECT_FALSE(token.empty());
  httplib::Params form{{protocol::kFieldGuestToken, token}, {protocol::kFieldUserId, "u1"}};
  Answer unset = Post(path, form);
  ASSERT_EQ(unset.status, 200);
  EXPECT_EQ(unset.body["admin_level"], 0);
  // The loop ends with level 2 stored, which is the value the forged form field below must fail to
  // change.
  for (int level : {0, 1, 2}) {
    SetWebsiteUser(state(), "u1", {.user_name = "dolly", .admin_level = level});
    Answer a = Post(path, form);
    ASSERT_EQ(a.status, 200);
    EXPECT_EQ(a.body["admin_level"], level);
  }
  // The caller's form cannot raise it.
  form.emplace("admin_level", "5");
  EXPECT_EQ(Post(path, form).body["admin_level"], 2);
}

// Takes u2's app account through its life: made by the first call, marked deleted, refused,
// reactivated by its owner and usable again.
TEST_F(AppRoutesTest, FirstCallMakesTheAppAccountAndADeletedOneWaitsForReactivation) {
  std::string token = fixture_.GuestToken("refresh-u2");
  EXPECT_FALSE(token.empty());
  httplib::Params form{{protocol::kFieldGuestToken, token}, {protocol::kFieldAppId, kAppId}};
  std::string firstCall = std::string("/app1") + application::kFirstCallPath;
  std::string reactivate = std::string("/web1") + website::kReactivationPath;

  EXPECT_EQ(Post(firstCall, {{protocol::kFieldAppId, kAppId}}).status, 401);
  Answer made = Post(firstCall, form);
  ASSERT_EQ(made.status, 200);
  EXPECT_EQ(made.body["pellowvarne_user"]["user_id"], "u2");
  // The start time is the routes' clock, kNowMs, written as ISO text. A real clock would make this
  // comparison fail.
  EXPECT_EQ(made.body["pellowvarne_user"]["time_started"], "2027-01-15T08:00:00.0000000Z");
  EXPECT_EQ(made.body["user_currency_info"]["cash"], "500");

  SetAppAccountState(state(), "u2", kAppId, protocol::DeletedAccountState);
  Answer deleted = Post(firstCall, form);
  EXPECT_EQ(deleted.status, 403);
  EXPECT_EQ(deleted.body["errors"]["code"], application::AppAccountDeletedErrorCode);

  // Another user cannot reactivate it; its owner can.
  httplib::Params other = form;
  // The token is still u2's and only the named user changes to u1, so this is refused because the
  // two disagree. The stored state is read next to show that the refusal left the account deleted.
  other.emplace(protocol::kFieldUserId, "u1");
  EXPECT_EQ(Post(reactivate, other).status, 403);
  EXPECT_EQ(AppAccountState(state(), "u2", kAppId), protocol::DeletedAccountState);
  EXPECT_EQ(Post(reactivate, form).status, 200);
  // Reactivation clears the state, and the first call that was answered 403 before now succeeds.
  EXPECT_EQ(AppAccountState(state(), "u2", kAppId), "");
  EXPECT_EQ(Post(firstCall, form).status, 200);
}

}  // namespace
}  // namespace sheep::server
