#include <gtest/gtest.h>
#include <httplib.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "protocol/common.h"
#include "protocol/identity.h"
#include "protocol/website.h"
#include "server/account_routes.h"
#include "server/all_routes.h"
#include "server/identity_routes.h"
#include "server/tokens.h"
#include "support/local_server_fixture.h"

namespace sheep::server {
namespace {

using nlohmann::json;
namespace wire = protocol::identity;
namespace website = protocol::website;

std::string ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class IdentityRoutesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterIdentityRoutes(fixture_.server(), RegisterRoadRoutes(fixture_.server()), IdentityOptions{.now = [this] { return now_; }});
  }
  State& state() { return fixture_->state(); }
  httplib::Result Post(const std::string& path, httplib::Params form) {
    return fixture_.Client().Post("/identity" + path, form);
  }
  json SignIn(const std::string& uid) {
    auto r =
        Post(wire::kSignInWithCustomTokenPath, {{wire::kFieldCustomToken, MintCustomToken(state(), uid, 3600, now_)}});
    EXPECT_TRUE(r && r->status == 200);
    return r ? json::parse(r->body) : json();
  }

  int64_t now_ = 1'800'000'000;
  LocalServerFixture fixture_;
};

TEST_F(IdentityRoutesTest, ACustomTokenGivesASessionWhoseTokensVerifyRefreshAndEndAtSignOut) {
  json session = SignIn("user-7");
  EXPECT_EQ(session[wire::kKeyLocalId], "user-7");
  EXPECT_EQ(session[wire::kKeyExpiresIn], 3600);
  std::string idToken = session[wire::kKeyIdToken];
  std::string refreshToken = session[wire::kKeyRefreshToken];
  EXPECT_EQ(VerifyIdToken(state(), idToken, now_), "user-7");
  // It expires with its lifetime.
  EXPECT_EQ(VerifyIdToken(state(), idToken, now_ + 3599), "user-7");
  EXPECT_FALSE(VerifyIdToken(state(), idToken, now_ + 3600));

  now_ += 3000;
  auto refreshed = Post(wire::kTokenPath, {{wire::kFieldGrantType, wire::kGrantRefreshToken},
                                           {wire::kFieldRefreshToken, refreshToken}});
  ASSERT_TRUE(refreshed);
  ASSERT_EQ(refreshed->status, 200);
  std::string second = json::parse(refreshed->body)[wire::kKeyIdToken];
  EXPECT_NE(second, idToken);
  EXPECT_EQ(VerifyIdToken(state(), second, now_ + 3599), "user-7");  // a new lifetime from the refresh

  auto out = Post(wire::kSignOutPath, {{wire::kFieldRefreshToken, refreshToken}});
  ASSERT_TRUE(out);
  EXPECT_EQ(out->status, 200);
  auto after = Post(wire::kTokenPath, {{wire::kFieldGrantType, wire::kGrantRefreshToken},
                                       {wire::kFieldRefreshToken, refreshToken}});
  ASSERT_TRUE(after);
  EXPECT_EQ(after->status, 401);
  EXPECT_EQ(json::parse(after->body)["errors"]["code"], wire::kCodeInvalidRefreshToken);

  // Only digests of refresh tokens are kept.
  EXPECT_EQ(state().Snapshot().dump().find(refreshToken), std::string::npos);
}

TEST_F(IdentityRoutesTest, ForgedExpiredOrMisusedTokensAreRefused) {
  std::string idToken = SignIn("user-1")[wire::kKeyIdToken];
  std::string custom = MintCustomToken(state(), "user-1", 60, now_);
  std::string tampered = idToken;
  tampered[tampered.find('.') + 3] ^= 1;  // a changed claim under the old signature

  State other;  // another state file: another key
  std::string foreign = MintCustomToken(other, "user-1", 3600, now_);

  struct Case {
    const char* what;
    std::string customToken;
  } refusedSignIns[] = {
      {"an identity token is no custom token", idToken},
      {"signed with another state's key", foreign},
      {"a changed claim", tampered},
      {"garbage", "a.b.c"},
      {"empty", ""},
  };
  for (const auto& c : refusedSignIns) {
    auto r = Post(wire::kSignInWithCustomTokenPath, {{wire::kFieldCustomToken, c.customToken}});
    ASSERT_TRUE(r) << c.what;
    EXPECT_EQ(r->status, 401) << c.what;
    EXPECT_EQ(json::parse(r->body)["errors"]["code"], wire::kCodeInvalidCustomToken) << c.what;
  }
  now_ += 61;
  auto late = Post(wire::kSignInWithCustomTokenPath, {{wire::kFieldCustomToken, custom}});
  ASSERT_TRUE(late);
  EXPECT_EQ(late->status, 401) << "an expired custom token";

  EXPECT_FALSE(VerifyIdToken(state(), custom, now_ - 61)) << "a custom token is no identity token";
  EXPECT_FALSE(VerifyIdToken(state(), tampered, now_));
  EXPECT_FALSE(VerifyIdToken(other, idToken, now_));

  auto grant = Post(wire::kTokenPath, {{wire::kFieldGrantType, "password"}, {wire::kFieldRefreshToken, "x"}});
  ASSERT_TRUE(grant);
  EXPECT_EQ(grant->status, 400);
}

TEST(IdentitySigningKey, IsRandomPerStateFileKeptInItAndNeverLoggedOrAnswered) {
  TempFolder folder;
  auto file = folder.path() / "state.json";
  std::string idToken;
  std::vector<std::string> lines;
  {
    auto state = std::make_shared<State>(file);
    LocalServerFixture fixture(state);
    RegisterAllRoutes(fixture.server());
    auto r = fixture.Client().Post(std::string("/identity") + wire::kSignInWithCustomTokenPath,
                                     httplib::Params{{wire::kFieldCustomToken, MintCustomToken(*state, "u1")}});
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200);
    idToken = json::parse(r->body)[wire::kKeyIdToken];
    EXPECT_EQ(r->body.find(state->Snapshot()["identity"]["signing_key"].get<std::string>()), std::string::npos);
    lines = fixture.LogLines();
  }
  std::string key = State(file).Snapshot()["identity"]["signing_key"];
  EXPECT_EQ(key.size(), 64u);
  for (const auto& line : lines) EXPECT_EQ(line.find(key), std::string::npos) << line;

  State reloaded(file);
  EXPECT_EQ(VerifyIdToken(reloaded, idToken), "u1") << "the key survives a restart of the server";
  LocalServer second(std::make_shared<State>(folder.path() / "other.json"));
  RegisterIdentityRoutes(second, RegisterRoadRoutes(second));
  EXPECT_NE(second.state().Snapshot()["identity"]["signing_key"], key);
  EXPECT_FALSE(VerifyIdToken(second.state(), idToken));
}

TEST(VerifiedRouteTest, TakesTheUserFromAVerifiedTokenAndRefusesAnyOther) {
  LocalServerFixture fixture;
  RegisterAllRoutes(fixture.server());
  State& state = fixture->state();
  fixture->AddAppRoute("/whoami", VerifiedRoute(state, [](const Request&, const RoadCaller& caller) {
                         return JsonReply({{"user", caller.user_id}, {"guest", caller.guest}});
                       }));
  auto client = fixture.Client();
  auto session = client.Post(std::string("/identity") + wire::kSignInWithCustomTokenPath,
                             httplib::Params{{wire::kFieldCustomToken, MintCustomToken(state, "u1")}});
  ASSERT_TRUE(session && session->status == 200);
  std::string idToken = json::parse(session->body)[wire::kKeyIdToken];
  std::string custom = MintCustomToken(state, "u1");

  struct Case {
    const char* what;
    httplib::Params form;
    int status;
    const char* user;
  } cases[] = {
      {"verified token", {{protocol::kFieldIdentityToken, idToken}}, 200, "u1"},
      {"verified token, own user id",
       {{protocol::kFieldIdentityToken, idToken}, {protocol::kFieldUserId, "u1"}},
       200,
       "u1"},
      {"another user id", {{protocol::kFieldIdentityToken, idToken}, {protocol::kFieldUserId, "u2"}}, 403, nullptr},
      {"no token", {{protocol::kFieldUserId, "u1"}}, 401, nullptr},
      {"a custom token in the identity field", {{protocol::kFieldIdentityToken, custom}}, 401, nullptr},
      {"the stand-in's built-in key", {{protocol::kFieldIdentityToken, MintStandInIdToken("u1", 1)}}, 401, nullptr},
  };
  for (const auto& c : cases) {
    auto r = client.Post("/app1/whoami", c.form);
    ASSERT_TRUE(r) << c.what;
    EXPECT_EQ(r->status, c.status) << c.what;
    if (c.user) {
      EXPECT_EQ(json::parse(r->body)["user"], c.user) << c.what;
    }
  }
}

TEST(GuestSignInRouteTest, CreatesAGuestWhoseRefreshTokenTheRenewalAccepts) {
  TempFolder folder;
  auto state = std::make_shared<State>(folder.path() / "state.json");
  LocalServerFixture fixture(state);
  RegisterAllRoutes(fixture.server());
  auto client = fixture.Client();
  std::string path = std::string("/web2") + website::kGuestSignInPath;
  httplib::Params form{{protocol::kFieldAppId, "com.test"}, {protocol::kFieldAppVisibility, "public"},
                       {protocol::kFieldAppVersion, "1.0.0"}};

  auto first = client.Post(path, form);
  auto second = client.Post(path, form);
  ASSERT_TRUE(first && second);
  ASSERT_EQ(first->status, 200);
  json a = json::parse(first->body), b = json::parse(second->body);
  EXPECT_EQ(a[protocol::kSuccessPath], protocol::kSuccessMarker);
  std::string refreshToken = a[website::kFieldGuestRefreshToken];
  EXPECT_NE(refreshToken, b[website::kFieldGuestRefreshToken].get<std::string>());
  EXPECT_EQ(UserCount(*state), 2u);

  auto renewed = client.Post(std::string("/web1") + website::kGuestRenewalPath,
                             httplib::Params{{website::kFieldGuestRefreshToken, refreshToken}});
  ASSERT_TRUE(renewed);
  ASSERT_EQ(renewed->status, 200);
  Request withToken;
  withToken.form = {{protocol::kFieldGuestToken, json::parse(renewed->body)[protocol::kFieldGuestToken]}};
  auto caller = VerifyRequestCaller(*state, withToken);
  ASSERT_TRUE(caller);
  EXPECT_TRUE(caller->guest);
  EXPECT_TRUE(IsGuestUser(*state, caller->user_id));

  auto missing = client.Post(path, httplib::Params{});
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 400);
  EXPECT_EQ(UserCount(*state), 2u);
  EXPECT_EQ(ReadFile(folder.path() / "state.json").find(refreshToken), std::string::npos);
}

}  // namespace
}  // namespace sheep::server
