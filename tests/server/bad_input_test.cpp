/*
 * Sends requests the server must refuse and checks that they leave no trace and that good calls
 * still work afterwards. Bodies are written as raw text, so broken percent escapes reach the
 * server as they stand. BadInputTest runs all routes over a state kept in a file, which lets a
 * test compare the memory with what was written. The body size test uses a plain fixture with a
 * route of its own.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>

#include "protocol/application.h"
#include "protocol/common.h"
#include "protocol/identity.h"
#include "protocol/website.h"
#include "server/account_routes.h"
#include "server/all_routes.h"
#include "support/local_server_fixture.h"

namespace sheep::server {
namespace {

using nlohmann::json;
namespace website = protocol::website;

constexpr const char* kForm = "application/x-www-form-urlencoded";

std::string Url(const char* base, const char* path) { return std::string(base) + path; }

// Every route over a state kept in a file, as the server program runs them.
class BadInputTest : public ::testing::Test {
 protected:
  BadInputTest() { RegisterAllRoutes(fixture_.server()); }

  // Posts the body untouched. Building it from parameters would encode the percent signs and turn
  // the bad bytes into harmless text.
  httplib::Result Post(const std::string& path, const std::string& body) {
    return fixture_.Client().Post(path, body, kForm);
  }
  // Gives an empty string when no answer came or the answer has no error code, so a comparison
  // fails without a null access.
  static std::string Code(const httplib::Result& r) {
    return r ? json::parse(r->body, nullptr, false).value("/errors/code"_json_pointer, "") : "";
  }
  // A new guest's access token, through sign-in and renewal.
  std::string NewGuestToken() {
    // A function that returns a value cannot use the fatal assertions, so a failed sign-in is
    // recorded and then left by hand.
    std::string refresh = fixture_.NewGuestRefreshToken("com.test");
    EXPECT_FALSE(refresh.empty());
    if (refresh.empty()) return "";
    std::string token = fixture_.GuestToken(refresh);
    EXPECT_FALSE(token.empty());
    return token;
  }

  // The order of these members matters: the file path needs the folder, and the fixture's state
  // needs the path. Destruction runs in reverse, so the server is gone before the folder object.
  TempFolder folder_;
  std::filesystem::path file_ = folder_.path() / "state.json";
  LocalServerFixture fixture_{std::make_shared<State>(file_)};
};

TEST_F(BadInputTest, FormsThatAreNotUtf8AreRefusedAndPoisonNothing) {
  std::string token = NewGuestToken();
  // FF occurs nowhere in UTF-8, C0 AF is a two-byte spelling of "/", and ED A0 80 encodes the
  // surrogate D800. They are placed in a value, a field name, the query and a call with a valid
  // token, since each of these could carry text into the state.
  const struct {
    const char* what;
    std::string path;
    std::string body;
  } refused[] = {
      {"a lone byte", Url("/web1", website::kGuestSignInPath), "app_id=%FF"},
      {"an overlong form", Url("/web2", website::kGuestSignInPath), "app_id=x&app_version=%C0%AF"},
      {"in a field name", Url("/web1", website::kGuestSignInPath), "%FF=1&app_id=x"},
      {"a surrogate in the query", Url("/web1", website::kGuestSignInPath) + "?language=%ED%A0%80", "app_id=x"},
      {"a signed-in call", Url("/web1", website::kUserCheckPath), "guest_access_token=" + token + "&language=%FF"},
  };
  for (const auto& c : refused) {
    auto r = Post(c.path, c.body);
    ASSERT_TRUE(r) << c.what;
    EXPECT_EQ(r->status, 400) << c.what;
    EXPECT_EQ(Code(r), protocol::kCodeInvalidText) << c.what;
  }
  // The one user is the guest made at the start. Four of the refused calls were sign-ins, and none
  // of them may have added another.
  EXPECT_EQ(UserCount(fixture_->state()), 1u);

  // Every kind of write still works, and reaches the file.
  std::string second = NewGuestToken();
  std::string signedIn = "guest_access_token=" + second + "&app_id=com.test&language=fr";
  auto check = Post(Url("/web2", website::kUserCheckPath), signedIn);
  auto first = Post(Url("/app1", protocol::application::kFirstCallPath), signedIn);
  ASSERT_TRUE(check && first);
  EXPECT_EQ(check->status, 200) << check->body;
  EXPECT_EQ(first->status, 200) << first->body;
  // Opens the same file a second time while the server still runs. Equal snapshots show that the
  // writes had reached the file and can be read back in full.
  State reloaded(file_);
  EXPECT_EQ(UserCount(reloaded), 2u);
  EXPECT_EQ(reloaded.Snapshot(), fixture_->state().Snapshot());
}

// Calls that write are refused for the other methods tried here, even with their fields in the
// query, so following a link cannot create or sign out a user.
TEST_F(BadInputTest, CallsThatChangeStateTakePostOnly) {
  auto client = fixture_.Client();
  const struct {
    const char* method;
    std::string path;
  } refused[] = {
      {"GET", Url("/web1", website::kGuestSignInPath) + "?app_id=x"},
      {"DELETE", Url("/web2", website::kGuestSignInPath) + "?app_id=x"},
      {"PUT", Url("/web1", website::kGuestSignInPath) + "?app_id=x"},
      {"GET", Url("/web1", website::kGuestRenewalPath) + "?guest_refresh_token=x"},
      {"GET", Url("/web1", website::kUserCheckPath)},
      {"GET", Url("/web1", website::kReactivationPath)},
      {"GET", Url("/app2", protocol::application::kFirstCallPath)},
      {"GET", Url("/identity", protocol::identity::kSignInWithCustomTokenPath) + "?token=x"},
      {"DELETE", Url("/identity", protocol::identity::kSignOutPath) + "?refresh_token=x"},
  };
  for (const auto& c : refused) {
    std::string method = c.method;
    // Whatever is neither GET nor PUT is sent as DELETE, so a new method in the table needs its
    // own branch here.
    auto r = method == "GET" ? client.Get(c.path) : method == "PUT" ? client.Put(c.path, "", kForm) : client.Delete(c.path);
    ASSERT_TRUE(r) << method << " " << c.path;
    EXPECT_EQ(r->status, 405) << method << " " << c.path;
    EXPECT_EQ(Code(r), protocol::kCodeMethodNotAllowed);
    EXPECT_EQ(r->get_header_value("Allow"), "POST");
  }
  // The refused sign-ins named an app just as a good one does, so a count of 0 shows that the
  // method was checked before any guest was made.
  EXPECT_EQ(UserCount(fixture_->state()), 0u);

  // Read-only calls still answer GET: general info refuses the missing code, not the method.
  auto health = client.Get("/health");
  auto info = client.Get(Url("/app1", protocol::kGeneralInfoPath));
  ASSERT_TRUE(health && info);
  EXPECT_EQ(health->status, 200);
  EXPECT_EQ(Code(info), protocol::kCodeInvalidOneTimeCode);
}

// Pins the limit to the byte. "v=" takes two bytes, so a value of kLimit - 2 makes a body of
// exactly 262'144 bytes, which is accepted; a value of kLimit makes 262'146 and gets 413.
TEST(RequestBodies, ArriveWholeUpTo256Kilobytes) {
  LocalServerFixture fixture;
  // Answers with the length of the field as it arrived, so a body cut short would show up as a
  // smaller number.
  fixture->AddAppRoute("/size", [](const Request& r) { return JsonReply({{"size", r.Field("v").size()}}); });
  auto client = fixture.Client(30);
  constexpr size_t kLimit = 256 * 1024;
  // Here only the body limit bounds the field.
  FieldLimits limits = StandardFieldLimits();
  limits.defaultBytes = kLimit;
  fixture->SetFieldLimits(std::move(limits));
  for (size_t size : {size_t{100'000}, kLimit - 2}) {
    auto r = client.Post("/app1/size", "v=" + std::string(size, 'x'), kForm);
    ASSERT_TRUE(r) << size;
    EXPECT_EQ(r->status, 200) << size;
    EXPECT_EQ(json::parse(r->body)["size"], size);
  }
  auto tooLarge = client.Post("/app1/size", "v=" + std::string(kLimit, 'x'), kForm);
  ASSERT_TRUE(tooLarge);
  EXPECT_EQ(tooLarge->status, 413);
  // A refused large body must not stop the server from answering the next request.
  auto after = client.Get("/health");
  ASSERT_TRUE(after);
  EXPECT_EQ(after->status, 200);
}

}  // namespace
}  // namespace sheep::server
