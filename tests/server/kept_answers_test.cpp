#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>
#include <string>

#include "protocol/common.h"
#include "protocol/identity.h"
#include "protocol/website.h"
#include "server/account_routes.h"
#include "server/all_routes.h"
#include "server/identity_routes.h"
#include "support/local_server_fixture.h"

namespace sheep::server {
namespace {

using nlohmann::json;
namespace website = protocol::website;
namespace identity = protocol::identity;

const std::string kSignIn = std::string("/web1") + website::kGuestSignInPath;
const std::string kUserCheck = std::string("/web2") + website::kUserCheckPath;

// Replays of a request id: who gets the kept answer, and with which fields.
class KeptAnswersTest : public ::testing::Test {
 protected:
  KeptAnswersTest() { RegisterAllRoutes(fixture_.server()); }

  struct Answer {
    int status = 0;
    std::string body;
    json record;
  };
  Answer Post(const std::string& path, const httplib::Params& form) {
    auto r = fixture_.Client().Post(path, form);
    if (!r) return {};
    return {r->status, r->body, json::parse(r->body, nullptr, false)};
  }

  LocalServerFixture fixture_;
};

TEST_F(KeptAnswersTest, AKeptAnswerGoesOnlyToItsOwnCallerForTheSameFields) {
  std::string refreshA = fixture_.NewGuestRefreshToken("com.test");
  std::string tokenA = fixture_.GuestToken(refreshA);
  std::string renewedA = fixture_.GuestToken(refreshA);
  std::string tokenB = fixture_.GuestToken(fixture_.NewGuestRefreshToken("com.test"));
  httplib::Params form{{protocol::kFieldRequestId, "rid-7"},
                       {protocol::kFieldAppId, "com.test"},
                       {website::kFieldWebviewKeyRequest, website::kWebviewKeyRequestValue}};
  auto with = [&](httplib::Params extra) {
    httplib::Params all = form;
    all.insert(extra.begin(), extra.end());
    return all;
  };
  Answer first = Post(kUserCheck, with({{protocol::kFieldGuestToken, tokenA}}));
  ASSERT_EQ(first.status, 200) << first.body;
  std::string userA = first.record["user_id"];
  std::string keyA = first.record["webview_secret_key"];

  const struct {
    const char* what;
    httplib::Params form;
    int status;
    const char* code;
  } replays[] = {
      {"no token", form, 401, protocol::kCodeInvalidToken},
      {"a forged token", with({{protocol::kFieldGuestToken, "gat_forged"}}), 401, protocol::kCodeInvalidToken},
      {"another user's id", with({{protocol::kFieldGuestToken, tokenA}, {protocol::kFieldUserId, "someone"}}), 403,
       protocol::kCodeUserMismatch},
      {"other fields", with({{protocol::kFieldGuestToken, tokenA}, {website::kFieldLanguage, "fr"}}), 409,
       protocol::kCodeRequestIdReused},
      {"another user", with({{protocol::kFieldGuestToken, tokenB}}), 200, nullptr},
  };
  for (const auto& c : replays) {
    Answer a = Post(kUserCheck, c.form);
    EXPECT_EQ(a.status, c.status) << c.what;
    if (c.code) {
      EXPECT_EQ(a.record["errors"]["code"], c.code) << c.what;
    }
    EXPECT_EQ(a.body.find(keyA), std::string::npos) << c.what;
    EXPECT_EQ(a.body.find(userA), std::string::npos) << c.what;
  }

  // The same caller retrying, with a renewed token, its own user id, and (a
  // stored request sent again after an update) a newer app version: the kept
  // answer, not a second check (which would make a new key).
  Answer retried = Post(kUserCheck, with({{protocol::kFieldGuestToken, renewedA}, {protocol::kFieldUserId, userA}}));
  EXPECT_EQ(retried.status, 200);
  EXPECT_EQ(retried.body, first.body);
  Answer afterUpdate = Post(kUserCheck, with({{protocol::kFieldGuestToken, renewedA}, {protocol::kFieldAppVersion, "9.9"}}));
  EXPECT_EQ(afterUpdate.status, 200);
  EXPECT_EQ(afterUpdate.body, first.body);
}

TEST_F(KeptAnswersTest, CallsWithoutACallerAreBoundToTheirFields) {
  httplib::Params form{{protocol::kFieldRequestId, "rid-1"}, {protocol::kFieldAppId, "com.test"}};
  Answer first = Post(kSignIn, form);
  ASSERT_EQ(first.status, 200);
  EXPECT_EQ(Post(kSignIn, form).body, first.body) << "a retry gets the kept answer";

  std::string custom = MintCustomToken(fixture_->state(), "uid-1");
  std::string identitySignIn = std::string("/identity") + identity::kSignInWithCustomTokenPath;
  Answer session = Post(identitySignIn, {{protocol::kFieldRequestId, "rid-2"}, {identity::kFieldCustomToken, custom}});
  ASSERT_EQ(session.status, 200);
  std::string refreshToken = session.record[identity::kKeyRefreshToken];

  const struct {
    const char* what;
    std::string path;
    httplib::Params form;
  } refused[] = {
      {"another app id", kSignIn, {{protocol::kFieldRequestId, "rid-1"}, {protocol::kFieldAppId, "com.other"}}},
      {"no app id", kSignIn, {{protocol::kFieldRequestId, "rid-1"}}},
      {"no custom token", identitySignIn, {{protocol::kFieldRequestId, "rid-2"}}},
      {"another custom token", identitySignIn,
       {{protocol::kFieldRequestId, "rid-2"}, {identity::kFieldCustomToken, MintCustomToken(fixture_->state(), "uid-2")}}},
  };
  for (const auto& c : refused) {
    Answer a = Post(c.path, c.form);
    EXPECT_EQ(a.status, 409) << c.what;
    EXPECT_EQ(a.record["errors"]["code"], protocol::kCodeRequestIdReused) << c.what;
    EXPECT_EQ(a.body.find(first.record[website::kFieldGuestRefreshToken].get<std::string>()), std::string::npos);
    EXPECT_EQ(a.body.find(refreshToken), std::string::npos) << c.what;
  }
  EXPECT_EQ(UserCount(fixture_->state()), 1u);
}

TEST_F(KeptAnswersTest, ARequestIdOutsideItsShapeIsRefusedAndNothingIsKeptOrRun) {
  const struct {
    const char* what;
    std::string id;
    int status;
  } cases[] = {
      {"the client's 32 hex digits", "0123456789abcdef0123456789abcdef", 200},
      {"64 of every allowed character", std::string(31, 'A') + "_-" + std::string(31, '9'), 200},
      {"65 characters", std::string(65, 'a'), 400},
      {"4 MB, past the body limit", std::string(4 * 1024 * 1024, 'a'), 413},
      {"a space", "rid 1", 400},
      {"a letter outside ASCII", "rid-\xc3\xa9", 400},
      {"a line break", "rid\n1", 400},
  };
  size_t users = 0;
  for (const auto& c : cases) {
    Answer a = Post(kSignIn, {{protocol::kFieldRequestId, c.id}, {protocol::kFieldAppId, "com.test"}});
    EXPECT_EQ(a.status, c.status) << c.what;
    if (c.status == 200) ++users;
    if (c.status == 400) {
      EXPECT_EQ(a.record["errors"]["code"], protocol::kCodeInvalidRequestId) << c.what;
    }
    EXPECT_EQ(UserCount(fixture_->state()), users) << c.what << ": a refused id signs nobody in";
  }
}

}  // namespace
}  // namespace sheep::server
