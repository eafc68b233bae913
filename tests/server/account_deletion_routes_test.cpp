/*
 * Checks, over HTTP against a local server, the routes that set a website account or a single
 * app's account for deletion. A request first fetches a nonce for the signed-in user and then
 * sends it back with a confirmation and either a number or an app id. The fixture's helpers make
 * these two steps, and the tests read the outcome through the user check, the server state or the
 * status page. Time comes from a counter that the tests move by hand.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <nlohmann/json.hpp>
#include <string>

#include "protocol/common.h"
#include "protocol/website.h"
#include "server/account_deletion_routes.h"
#include "server/app_routes.h"
#include "server/road_routes.h"
#include "support/local_server_fixture.h"

using namespace sheep::server;
using nlohmann::json;
namespace website = protocol::website;

namespace {

constexpr int64_t kNowMs = 1'800'000'000'000;
constexpr const char* kAppId = "com.tolvern.sheepflock";

class AccountDeletionRoutesTest : public ::testing::Test {
 protected:
  // The road routes give the gate that the other two registrations need, so they come first. Both
  // of those read the same now_, which keeps sign-in and nonce times in step. Nonces last 60
  // seconds here.
  AccountDeletionRoutesTest() {
    auto gate = RegisterRoadRoutes(fixture_.server());
    RegisterAppRoutes(fixture_.server(), gate, {.nowMs = [this] { return now_.load(); }});
    RegisterAccountDeletionRoutes(fixture_.server(), gate,
                                  {.nonceLifetimeSeconds = 60, .nowMs = [this] { return now_.load(); }});
    AddGuest(fixture_->state(), "refresh-u1", "u1");
    AddGuest(fixture_->state(), "refresh-u2", "u2");
  }

  using Answer = RouteAnswer;
  Answer Post(const std::string& path, httplib::Params form) {
    return fixture_.PostForm(std::string("/web1") + path, form);
  }
  // Gives an empty string when the answer has no nonce, so a failed fetch shows up later as a
  // refused request.
  std::string Nonce(const std::string& token) {
    return Post(website::kDeletionNoncePath, {{protocol::kFieldGuestToken, token}})
        .body.value(website::kFieldDeletionNonce, "");
  }
  // A complete deletion (number given) or an app-only one (app id given), with a fresh nonce unless one is named.
  httplib::Params Form(const std::string& token, const std::string& nonce) {
    // Holds what both kinds of deletion share; the caller adds the number or the app id.
    return {{protocol::kFieldGuestToken, token},
            {website::kFieldDeletionNonce, nonce},
            {website::kFieldDeletionConfirmation, website::kDeletionConfirmationValue}};
  }
  // An empty nonce argument means "fetch a fresh one", so this helper can't be used to send an
  // empty nonce. The default number lies inside the accepted range.
  Answer Complete(const std::string& token, const std::string& number = "4242", std::string nonce = {}) {
    httplib::Params form = Form(token, nonce.empty() ? Nonce(token) : nonce);
    form.emplace(website::kFieldDeletionRandomNumber, number);
    return Post(website::kCompleteDeletionPath, form);
  }
  Answer AppOnly(const std::string& token, const std::string& appId = kAppId) {
    httplib::Params form = Form(token, Nonce(token));
    form.emplace(website::kFieldDeletionAppId, appId);
    return Post(website::kAppDeletionPath, form);
  }
  // An empty result means that the account is not held, or that the answer had no state.
  std::string UserState(const std::string& token) {
    return Post(website::kUserCheckPath, {{protocol::kFieldGuestToken, token}}).body.value("state", "");
  }

  LocalServerFixture fixture_;
  // Atomic because the server's handlers read it on their own threads while the test moves it.
  std::atomic<int64_t> now_{kNowMs};
};

TEST_F(AccountDeletionRoutesTest, ANonceServesOnceOnlyItsOwnUserAndOnlyWhileFresh) {
  std::string t1 = fixture_.GuestToken("refresh-u1"), t2 = fixture_.GuestToken("refresh-u2");
  EXPECT_EQ(Post(website::kDeletionNoncePath, {}).status, 401) << "signed in only";
  std::string nonce = Nonce(t1);
  ASSERT_TRUE(nonce.starts_with(website::kDeletionNoncePrefix)) << nonce;
  EXPECT_NE(Nonce(t1), nonce);

  EXPECT_EQ(Complete(t2, "4242", nonce).code, website::kCodeInvalidDeletionNonce) << "another user's nonce";
  // The rightful user is refused too: a nonce is used up by the attempt, not by success.
  EXPECT_EQ(Complete(t1, "4242", nonce).code, website::kCodeInvalidDeletionNonce) << "spent by the refused try";

  std::string late = Nonce(t1);
  // Moves the clock 61,000 ms, one second past the 60-second lifetime.
  now_ += 61'000;
  EXPECT_EQ(Complete(t1, "4242", late).code, website::kCodeInvalidDeletionNonce) << "expired";
  // After three refusals the account must still be free of any hold.
  EXPECT_EQ(UserState(t1), "");
}

TEST_F(AccountDeletionRoutesTest, EachRequestChecksItsFields) {
  std::string t1 = fixture_.GuestToken("refresh-u1");
  struct Case {
    const char* number;
    const char* code;
  } numbers[] = {{"999", website::kCodeInvalidDeletionNumber},  {"10000", website::kCodeInvalidDeletionNumber},
                 {"12a", website::kCodeInvalidDeletionNumber},  {"", website::kCodeInvalidDeletionNumber},
                 {"-1000", website::kCodeInvalidDeletionNumber}, {" 1000", website::kCodeInvalidDeletionNumber}};
  // 999 and 10000 lie just outside the range. "12a", "-1000" and " 1000" are forms that a lenient
  // number parser could let through. Each try fetches its own nonce, so the refusal is about the
  // number.
  for (const Case& c : numbers) EXPECT_EQ(Complete(t1, c.number).code, c.code) << "'" << c.number << "'";

  httplib::Params unconfirmed = Form(t1, Nonce(t1));
  // The form can hold a field more than once, so adding "yes" without removing the valid
  // confirmation would send both values.
  unconfirmed.erase(website::kFieldDeletionConfirmation);
  unconfirmed.emplace(website::kFieldDeletionConfirmation, "yes");
  unconfirmed.emplace(website::kFieldDeletionRandomNumber, "4242");
  EXPECT_EQ(Post(website::kCompleteDeletionPath, unconfirmed).code, website::kCodeDeletionNotConfirmed);
  EXPECT_EQ(AppOnly(t1, "").code, website::kCodeMissingAppId);
  EXPECT_EQ(UserState(t1), "") << "no refused request holds anything";
  EXPECT_EQ(AppAccountState(fixture_->state(), "u1", kAppId), "");

  for (const char* edge : {"1000", "9999"}) {
    // Resets the user before each edge value. Otherwise the hold set by 1000 would make 9999 fail
    // as already held.
    SetWebsiteUser(fixture_->state(), "u1", {});
    EXPECT_EQ(Complete(t1, edge).status, 200) << edge;
  }
}

TEST_F(AccountDeletionRoutesTest, AHoldIsReportedByTheUserCheckAndASecondRequestGetsTheAlreadyHeldCode) {
  std::string t1 = fixture_.GuestToken("refresh-u1"), t2 = fixture_.GuestToken("refresh-u2");
  // User u2 takes the app-only way and u1 the complete one, so neither hold can affect the other's
  // checks.
  Answer app = AppOnly(t2);
  ASSERT_EQ(app.status, 200) << app.body;
  EXPECT_EQ(AppAccountState(fixture_->state(), "u2", kAppId), protocol::SetForDeletionAccountState);
  EXPECT_EQ(UserState(t2), "") << "the website account stays";
  EXPECT_EQ(AppOnly(t2).code, website::kCodeAppAccountAlreadySetForDeletion);
  EXPECT_EQ(AppOnly(t2, "other.app").status, 200) << "another app's account is its own";

  Answer done = Complete(t1);
  ASSERT_EQ(done.status, 200) << done.body;
  EXPECT_EQ(UserState(t1), protocol::SetForDeletionAccountState);
  EXPECT_EQ(Complete(t1).code, website::kCodeAccountAlreadySetForDeletion);

  // The status page, by reference and user id.
  std::string ref = done.body.value(website::kDeletionRequestRefKey, "");
  std::string display = done.body.value(website::kDeletionRequestDisplayKey, "");
  // Without a reference and display value the page checks below would have nothing to look for.
  ASSERT_FALSE(ref.empty());
  ASSERT_FALSE(display.empty());
  // Sends no guest token: the page is found by the reference together with the user id, and both
  // must belong together.
  auto page = [&](const std::string& user) {
    return fixture_.Client().Get(std::string("/web1") + website::kDeletionStatusPath + "?request=" + ref +
                                 "&user_id=" + user);
  };
  auto shown = page("u1");
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->status, 200);
  EXPECT_NE(shown->body.find(display + ": " + website::kDeletionStatePending), std::string::npos) << shown->body;
  EXPECT_EQ(page("u2")->status, 404) << "another user's reference reads as unknown";
  // The status page can only be read, so a POST to the same path is refused by its method.
  auto posted = fixture_.Client().Post(std::string("/web1") + website::kDeletionStatusPath, httplib::Params{});
  EXPECT_EQ(posted->status, 405);
}

}  // namespace
