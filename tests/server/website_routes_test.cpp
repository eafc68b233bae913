/*
 * Drives the website sign-in over loopback HTTP and checks the answer at each step. A login ticket
 * is requested, signed in on its page as a guest or an account, polled until ready, then completed
 * once for tokens; an account's identity token and web-view key then buy a short-lived pass that
 * is traded for a redirect. The fixture's helpers build each request from the ticket's JSON, so a
 * test hands the same ticket from step to step. The website routes take their time from now_,
 * which the tests push forward to expire tickets and passes.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <nlohmann/json.hpp>

#include "engine/base/uri.h"
#include "protocol/common.h"
#include "protocol/identity.h"
#include "protocol/website.h"
#include "server/account_routes.h"
#include "server/identity_routes.h"
#include "server/road_routes.h"
#include "server/website_routes.h"
#include "support/local_server_fixture.h"

namespace sheep::server {
namespace {

using nlohmann::json;
namespace website = protocol::website;
namespace wire = protocol::identity;

constexpr const char* kAppId = "com.tolvern.sheepflock";

class WebsiteRoutesTest : public ::testing::Test {
 protected:
  // The road routes go first because they return the gate that the other two registrations take.
  // The clock lambda reads now_ at each call, so a test can move time while the server runs. A
  // failed ASSERT here keeps the test body from running.
  void SetUp() override {
    auto gate = RegisterRoadRoutes(fixture_.server());
    RegisterIdentityRoutes(fixture_.server(), gate);
    RegisterWebsiteRoutes(fixture_.server(), gate, {.nowMs = [this] { return now_.load(); }});
    ASSERT_TRUE(SetWebsiteAccount(fixture_->state(), "mira", "meadow-7", "u-mira"));
  }
  httplib::Client Client() { return fixture_.Client(); }
  // No response gives JSON null and an unreadable body a discarded value, without throwing here.
  // Calling value() on either does throw, so the helpers that use it rely on the server answering
  // with an object.
  static json Body(const httplib::Result& r) { return r ? json::parse(r->body, nullptr, false) : json(); }

  json NewLoginClient() {
    auto r = Client().Get(std::string("/web1") + website::kLoginClientPath + "?request=new_login_client&app_id=" +
                          kAppId + "&app_visibility_code=");
    EXPECT_TRUE(r && r->status == 200);
    return Body(r);
  }
  // The visibility parameter comes last and stays without a value, matching the empty
  // app_visibility_code the ticket was requested with.
  std::string PagePath(const json& c) {
    return std::string("/web1") + website::kSignInPagePrefix + c.value("signin_url", "") + website::kPageParamClientId +
           c.value("client_id", "") + website::kPageParamAppId + kAppId + website::kPageParamAppVisibility;
  }
  // The client does not follow redirects by default, so a test sees the 303 and its Location
  // header themselves.
  httplib::Result SignInOnPage(const json& c, httplib::Params fields) { return Client().Post(PagePath(c), fields); }
  httplib::Params CheckFields(const json& c) {
    return {{website::kFieldClientId, c.value("client_id", "")},
            {website::kFieldStatusCheckCode, c.value("status_check_code", "")}};
  }
  // The flag travels as the text "true", not as a JSON boolean; an object without it counts as not
  // ready.
  bool Ready(const json& c) {
    return Body(Client().Post(std::string("/web1") + website::kStatusPath, CheckFields(c))).value("ready", "") ==
           "true";
  }
  // An empty password stands for the ticket's own client_password, so this helper cannot send an
  // empty one; a wrong password has to be a non-empty text.
  json Complete(const json& c, std::string password = {}) {
    httplib::Params form = CheckFields(c);
    form.emplace(protocol::kFieldAppId, kAppId);
    form.emplace(protocol::kFieldAppVisibility, "");
    form.emplace(website::kFieldClientPassword, password.empty() ? c.value("client_password", "") : password);
    form.emplace(website::kFieldSigninUrl, c.value("signin_url", ""));
    return Body(Client().Post(std::string("/web1") + website::kCompletionPath, form));
  }
  // A signed-in identity token of the account, and its web-view key.
  std::pair<std::string, std::string> SignedInAccount() {
    // The account path in its required order: ticket, page, completion, then the custom token
    // exchanged at the identity routes for an identity token.
    json c = NewLoginClient();
    SignInOnPage(c, {{website::kPageFieldUserName, "mira"}, {website::kPageFieldPassword, "meadow-7"}});
    json done = Complete(c);
    json session = Body(Client().Post(std::string("/identity") + wire::kSignInWithCustomTokenPath,
                                      httplib::Params{{wire::kFieldCustomToken, done.value("custom_token", "")}}));
    return {session.value(wire::kKeyIdToken, ""), done.value("webview_secret_key", "")};
  }
  // Empty when the answer holds no pass, which is how the tests recognise a refusal.
  std::string Pass(const std::string& idToken, const std::string& key) {
    auto r = Client().Post(std::string("/web1") + website::kSnapPassPath,
                           httplib::Params{{protocol::kFieldIdentityToken, idToken},
                                           {website::kFieldWebviewSecretKey, key}});
    return Body(r).value(website::kSnapPassKey, "");
  }
  // The redirect is encoded because it may carry its own ? and &, which would otherwise be read as
  // parameters of this request.
  httplib::Result SnapSignIn(const std::string& user, const std::string& redirect, const std::string& pass) {
    return Client().Get(std::string("/web1") + website::kSnapSignInPath + "?user_id=" + user +
                        "&redirect=" + eng::UrlEncodeComponent(redirect) + "&pass=" + pass);
  }

  LocalServerFixture fixture_;
  // Milliseconds since the Unix epoch: 1,800,000,000 s is 2027-01-15 08:00:00 UTC. Atomic because
  // the server reads it on its own threads while the test changes it.
  std::atomic<int64_t> now_{1'800'000'000'000};
};

TEST_F(WebsiteRoutesTest, AGuestSignsInOnThePageIsSentBackToTheAppAndCompletesOnce) {
  json c = NewLoginClient();
  for (const char* key : {"client_id", "client_password", "signin_url", "security_number", "status_check_code"})
    EXPECT_FALSE(c.value(key, "").empty()) << key;
  EXPECT_EQ(c.value("valid_until", ""), "2027-01-15 08:10:00");  // ten minutes after now, UTC
  auto page = Client().Get(PagePath(c));
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_FALSE(Ready(c));
  EXPECT_EQ(Complete(c).value("ok", ""), "false") << "nothing to complete before the page";

  auto back = SignInOnPage(c, {{website::kPageFieldGuest, "1"}});
  ASSERT_TRUE(back);
  EXPECT_EQ(back->status, 303);
  EXPECT_EQ(back->get_header_value("Location"), "sheepflock://app");
  // The credentials are right, so the 409 comes from the ticket already being signed in. The guest
  // sign-in stays in force, as the ready check after it shows.
  auto swap = SignInOnPage(c, {{website::kPageFieldUserName, "mira"}, {website::kPageFieldPassword, "meadow-7"}});
  EXPECT_EQ(swap->status, 409) << "a second sign-in on the same ticket";
  EXPECT_TRUE(Ready(c));
  // A refusal has no ok key at all, unlike the "false" of a ticket with nothing to complete. The
  // next call succeeds, so a failed attempt does not use up the ticket.
  EXPECT_EQ(Complete(c, "not-the-password").count("ok"), 0u) << "a wrong password is refused";
  json done = Complete(c);
  EXPECT_EQ(done.value("ok", ""), "true");
  // The default "x" makes a missing key fail: a guest's answer must carry custom_token, and it
  // must be empty.
  EXPECT_TRUE(done.value("custom_token", "x").empty());
  EXPECT_TRUE(done.value(website::kFieldGuestRefreshToken, "").starts_with(website::kGuestRefreshTokenPrefix));
  EXPECT_TRUE(done.value("webview_secret_key", "").starts_with(website::kWebviewKeyPrefix));
  EXPECT_EQ(Complete(c).value("ok", ""), "false") << "a ticket completes once";
  EXPECT_FALSE(Ready(c));
}

TEST_F(WebsiteRoutesTest, AnAccountSignInNeedsItsPasswordAndEndsWithACustomTokenOfTheUser) {
  json c = NewLoginClient();
  // One digit off the real password. The 403 leaves the ticket open, so the right password still
  // works on it below.
  auto wrong = SignInOnPage(c, {{website::kPageFieldUserName, "mira"}, {website::kPageFieldPassword, "meadow-8"}});
  ASSERT_TRUE(wrong);
  EXPECT_EQ(wrong->status, 403);
  EXPECT_FALSE(Ready(c));
  SignInOnPage(c, {{website::kPageFieldUserName, "mira"}, {website::kPageFieldPassword, "meadow-7"}});
  json done = Complete(c);
  ASSERT_EQ(done.value("ok", ""), "true");
  EXPECT_TRUE(done.value(website::kFieldGuestRefreshToken, "x").empty());
  auto session = Client().Post(std::string("/identity") + wire::kSignInWithCustomTokenPath,
                               httplib::Params{{wire::kFieldCustomToken, done.value("custom_token", "")}});
  EXPECT_EQ(Body(session).value(wire::kKeyLocalId, ""), "u-mira");
}

TEST_F(WebsiteRoutesTest, AnExpiredTicketIsNeitherShownNorPolledNorCompleted) {
  json c = NewLoginClient();
  // Signed in first, so that the ticket's age, not a missing sign-in, is what the refusals below
  // show.
  SignInOnPage(c, {{website::kPageFieldGuest, "1"}});
  // 601 s, one second past the ten minutes a ticket is valid.
  now_ += 601'000;
  EXPECT_EQ(Client().Get(PagePath(c))->status, 404);
  EXPECT_EQ(Client().Post(std::string("/web1") + website::kStatusPath, CheckFields(c))->status / 100, 4);
  EXPECT_NE(Complete(c).value("ok", ""), "true");
}

TEST_F(WebsiteRoutesTest, APassIsBoundToItsUserUsedOnceShortLivedAndRedirectsOnlyToOwnHosts) {
  auto [idToken, key] = SignedInAccount();
  ASSERT_FALSE(idToken.empty());
  EXPECT_TRUE(Pass(idToken, "wvk_wrong").empty());
  EXPECT_TRUE(Pass(idToken, "").empty());
  EXPECT_TRUE(Pass("", key).empty()) << "only a signed-in caller gets a pass";

  // The port is known only at run time, so the server's own address is built here. Its query must
  // come back unchanged in Location.
  std::string own = "http://127.0.0.1:" + std::to_string(fixture_.port()) + "/web1/account?tab=a&b=/c";
  struct Case {
    const char* what;
    std::string user, redirect;
    int status;
  } cases[] = {
      {"own page", "u-mira", own, 303},
      {"subdomain", "u-mira", "https://shop.tolvern.com/x", 303},
      {"another user", "u-other", own, 403},
      {"look-alike host", "u-mira", "https://evil-tolvern.com/", 400},
      {"own name inside another host", "u-mira", "https://tolvern.com.evil.net/", 400},
      {"plain http elsewhere", "u-mira", "http://tolvern.com/", 400},
      {"not a link", "u-mira", "javascript:alert(1)", 400},
  };
  // Each case needs a fresh pass, since a try spends it whatever the outcome. The second try names
  // the right user and an accepted redirect, so its 403 shows the pass is gone even after a 400 or
  // 403.
  for (const auto& c : cases) {
    std::string pass = Pass(idToken, key);
    ASSERT_FALSE(pass.empty()) << c.what;
    auto r = SnapSignIn(c.user, c.redirect, pass);
    ASSERT_TRUE(r) << c.what;
    EXPECT_EQ(r->status, c.status) << c.what;
    if (c.status == 303) {
      EXPECT_EQ(r->get_header_value("Location"), c.redirect) << c.what;
    }
    EXPECT_EQ(SnapSignIn("u-mira", own, pass)->status, 403) << c.what << ": the pass is spent";
  }
  std::string late = Pass(idToken, key);
  now_ += 61'000;
  EXPECT_EQ(SnapSignIn("u-mira", own, late)->status, 403) << "past its lifetime";
}

}  // namespace
}  // namespace sheep::server
