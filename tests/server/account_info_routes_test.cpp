/*
 * Checks, over HTTP against a local server, how push tokens and the country are stored for a
 * signed-in player and what the user check then reports. Posts carry the guest token made in the
 * constructor unless a test leaves it out to see the 401. Results are read from the answers and,
 * for push tokens, straight from the server's state.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>
#include <string>

#include "protocol/account_info.h"
#include "protocol/common.h"
#include "protocol/website.h"
#include "server/account_info_routes.h"
#include "server/app_routes.h"
#include "server/road_routes.h"
#include "support/local_server_fixture.h"

namespace sheep::server {
namespace {

using nlohmann::json;
namespace info = protocol::account_info;
namespace website = protocol::website;

constexpr const char* kAppId = "com.tolvern.sheepflock";

class AccountInfoRoutesTest : public ::testing::Test {
 protected:
  AccountInfoRoutesTest() {
    RegisterRoadRoutes(fixture_.server());
    auto gate = RegisterRoadRoutes(fixture_.server());
    RegisterAppRoutes(fixture_.server(), gate);
    RegisterAccountInfoRoutes(fixture_.server(), gate);
    // The sign-in needs the routes registered above. An empty token is reported here, since the
    // signed-in posts depend on it.
    token_ = fixture_.AddSignedInGuest("refresh-u1", "u1");
    EXPECT_FALSE(token_.empty());
  }

  State& state() { return fixture_->state(); }
  using Answer = RouteAnswer;
  // Passing false leaves the token out, which is how the tests reach the 401 answers.
  Answer Post(const std::string& path, httplib::Params form, bool signedIn = true) {
    if (signedIn) form.emplace(protocol::kFieldGuestToken, token_);
    return fixture_.PostForm(path, form);
  }
  Answer SendPushToken(const std::string& token, const std::string& type = info::kPushTokenTypeValue) {
    return Post(std::string("/web1") + info::kPushTokenPath,
                {{protocol::kFieldAppId, kAppId}, {info::kFieldTokenType, type}, {info::kFieldPushToken, token}});
  }

  LocalServerFixture fixture_;
  std::string token_;
};

TEST_F(AccountInfoRoutesTest, PushTokensAreKeptAsDigestsOncePerTokenAndBounded) {
  EXPECT_EQ(Post(std::string("/web1") + info::kPushTokenPath, {{info::kFieldPushToken, "p"}}, false).status, 401);
  // A token of 5000 characters gets the same code as an empty one, so the length has an upper
  // limit. The last case has a usable token and fails on its type alone.
  struct Refusal {
    std::string token, type;
    const char* code;
  } refusals[] = {
      {"", info::kPushTokenTypeValue, info::kCodeMissingPushToken},
      {std::string(5000, 'x'), info::kPushTokenTypeValue, info::kCodeMissingPushToken},
      {"push-1", "apns", info::kCodeUnknownTokenType},
  };
  for (const Refusal& r : refusals) {
    Answer a = SendPushToken(r.token, r.type);
    EXPECT_EQ(a.status, 400);
    EXPECT_EQ(a.body["errors"]["code"], r.code);
  }
  // None of the refused posts, the unsigned one included, may leave an entry behind.
  EXPECT_EQ(PushTokenCount(state(), "u1"), 0u);

  Answer ok = SendPushToken("push-secret-1");
  ASSERT_EQ(ok.status, 200);
  EXPECT_EQ(ok.body[protocol::kSuccessPath], protocol::kSuccessMarker);
  // Sending the same token again succeeds but adds nothing, so the count below stays at one.
  EXPECT_EQ(SendPushToken("push-secret-1").status, 200);
  EXPECT_EQ(PushTokenCount(state(), "u1"), 1u);
  EXPECT_TRUE(PushTokenKept(state(), "u1", "push-secret-1"));
  // Searches the whole state dump, so the plain token must not appear anywhere in it, while
  // PushTokenKept can still recognise it.
  std::string stored = state().Snapshot().dump();
  EXPECT_EQ(stored.find("push-secret-1"), std::string::npos);

  // Many new tokens keep only the newest few.
  for (int i = 0; i < 12; ++i) ASSERT_EQ(SendPushToken("push-" + std::to_string(i)).status, 200);
  // Thirteen different tokens were accepted, the first one and then twelve more, and ten remain.
  // The first is the oldest, so it has to make way, while push-11 came last and stays.
  EXPECT_EQ(PushTokenCount(state(), "u1"), 10u);
  EXPECT_FALSE(PushTokenKept(state(), "u1", "push-secret-1"));
  EXPECT_TRUE(PushTokenKept(state(), "u1", "push-11"));
}

TEST_F(AccountInfoRoutesTest, TheCountryFollowsTheRegionHintAndReachesTheUserCheck) {
  const std::string path = std::string("/web2") + info::kCountryPath;
  EXPECT_EQ(Post(path, {{info::kFieldRegion, "US"}}, false).status, 401);
  struct Case {
    const char* region;
    int status;
    int id;
  } cases[] = {{"", 404, 0}, {"XX", 404, 0}, {"USA", 404, 0}, {"de", 200, 276}, {"US", 200, 840}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.region);
    Answer a = Post(path, {{info::kFieldRegion, c.region}});
    EXPECT_EQ(a.status, c.status);
    if (c.status == 200) {
      EXPECT_EQ(a.body["country"]["id"], c.id);
    } else {
      EXPECT_EQ(a.body["errors"]["code"], info::kCodeUnknownCountry);
    }
  }

  // The country was sent through web2 and is read through web1, so both must work on the same
  // stored account. The value is 840 from "US", not the earlier 276.
  Answer check = Post(std::string("/web1") + website::kUserCheckPath, {{protocol::kFieldAppId, kAppId}});
  ASSERT_EQ(check.status, 200);
  EXPECT_EQ(check.body["country_id"], 840);
}

TEST_F(AccountInfoRoutesTest, TheUserCheckCarriesWhatTheNamesAndGreetingsRead) {
  SetWebsiteUser(state(), "u1",
                 {.user_name = "dolly", .full_name = "Dolly Fleece", .visible_name = "Dolly", .user_name_tag = "0042",
                  .visible_name_tied = "full_name", .birthday = "1990-05-17", .level_str = "Level 3",
                  .points_str = "1200"});
  Answer a = Post(std::string("/web1") + website::kUserCheckPath, {{protocol::kFieldAppId, kAppId}});
  ASSERT_EQ(a.status, 200);
  // The tag is text: as a number, "0042" would lose its leading zeros.
  EXPECT_EQ(a.body["user_name_tag"], "0042");
  EXPECT_EQ(a.body["visible_name_tied"], "full_name");
  EXPECT_EQ(a.body["birthday"], "1990-05-17");
  // Level and points are flat fields on the stored user but sit inside points_info in the answer.
  EXPECT_EQ(a.body["points_info"]["level_str"], "Level 3");
  EXPECT_EQ(a.body["points_info"]["points_str"], "1200");
  // No region was sent in this test, so the country id is 0 and the field is still present.
  EXPECT_EQ(a.body["country_id"], 0);
}

}  // namespace
}  // namespace sheep::server
