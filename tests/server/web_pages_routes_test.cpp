/*
 * Drives the website pages and their calls over HTTP as a browser and a signed-in guest would. A
 * test first makes a guest, whose web-view key comes from the user check; the sign-in call trades
 * token and key for a session cookie, which later calls and page requests send back. Snap sign-in
 * leads to such a cookie by way of a pass and a redirect. Answers, headers, the stored state and
 * the log then show that a session works on both /web1 and /web2, ends on sign-out, and is not
 * opened by refused or GET requests.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>
#include <string>

#include "protocol/common.h"
#include "protocol/web_pages.h"
#include "protocol/website.h"
#include "server/all_routes.h"
#include "server/road_routes.h"
#include "support/local_server_fixture.h"

namespace sheep::server {
namespace {

using nlohmann::json;
namespace pages = protocol::web_pages;
namespace website = protocol::website;

constexpr const char* kAppId = "com.tolvern.sheepflock";

// The three values must belong together; the refusal test mixes those of two guests.
struct Guest {
  std::string userId, token, key;
};

class WebPagesRoutesTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterAllRoutes(fixture_.server()); }
  httplib::Client Client() { return fixture_.Client(); }
  State& state() { return fixture_->state(); }

  // A guest with a guest access token and the web-view key the user check issued.
  Guest NewGuest(const std::string& userId) {
    Guest guest{userId, {}, {}};
    guest.token = fixture_.AddSignedInGuest("refresh-" + userId, userId);
    // The last field asks the user check for a web-view key. Without an answer, or without a key
    // in it, key stays empty and the expectation below fails, but the guest is still returned.
    auto checked = Client().Post(std::string("/web1") + website::kUserCheckPath,
                                 httplib::Params{{protocol::kFieldGuestToken, guest.token},
                                                 {protocol::kFieldUserId, userId},
                                                 {protocol::kFieldAppId, kAppId},
                                                 {website::kFieldWebviewKeyRequest, website::kWebviewKeyRequestValue}});
    if (checked) guest.key = json::parse(checked->body).value("webview_secret_key", "");
    EXPECT_FALSE(guest.token.empty() || guest.key.empty());
    return guest;
  }
  // A complete form that is accepted as it stands, without an identity token, so tests of refusal
  // can spoil chosen fields and leave the rest valid.
  static httplib::Params SignInForm(const Guest& g) {
    return {{pages::kFieldUserId, g.userId},
            {pages::kFieldGuestToken, g.token},
            {pages::kFieldWebviewSecretKey, g.key},
            {pages::kFieldCookieConsent, "essential"}};
  }
  httplib::Result SignIn(const std::string& base, const httplib::Params& form) {
    return Client().Post(base + pages::kSignInCallPath, form);
  }
  // A call with the session cookie (none when empty).
  std::string Call(const std::string& base, const char* path, const std::string& cookie) {
    httplib::Headers headers;
    // Another cookie goes first, so the server has to find the session by name and not at the
    // start of the header.
    if (!cookie.empty()) headers.emplace("Cookie", "theme=dark; " + std::string(pages::kSessionCookie) + "=" + cookie);
    auto r = Client().Post(base + path, headers, httplib::Params{});
    EXPECT_TRUE(r && r->status == 200);
    return r ? r->body : "";
  }
  std::string PageText(const std::string& base, const char* path, const std::string& cookie) {
    httplib::Headers headers;
    if (!cookie.empty()) headers.emplace("Cookie", std::string(pages::kSessionCookie) + "=" + cookie);
    auto r = Client().Get(base + path, headers);
    EXPECT_TRUE(r && r->status == 200);
    return r ? r->body : "";
  }
  // Cuts the value out of a Set-Cookie header: in "name=abc; Path=/" the prefix is 5 long and the
  // semicolon at 8, so 3 characters are taken. Another cookie's name gives an empty string;
  // without a semicolon the length overshoots and substr stops at the end.
  static std::string CookieValue(const std::string& setCookie) {
    std::string name = std::string(pages::kSessionCookie) + "=";
    if (!setCookie.starts_with(name)) return {};
    return setCookie.substr(name.size(), setCookie.find(';') - name.size());
  }

  LocalServerFixture fixture_;
};

// Reads the JSON that a page carries in its script block. No block gives null and broken JSON a
// discarded value; neither equals the expected object, so both show up as a failed comparison.
json DeclaredCalls(const std::string& html) {
  const std::string open = "<script type=\"application/x-page-calls\">";
  size_t start = html.find(open);
  if (start == std::string::npos) return {};
  start += open.size();
  return json::parse(html.substr(start, html.find("</script>", start) - start), nullptr, false);
}

TEST_F(WebPagesRoutesTest, PagesDeclareTheCallsBelowTheirServerAndLinkToEachOther) {
  const struct {
    const char* path;
    const char* title;
  } kPageCases[] = {{pages::kStartPagePath, pages::kStartPageTitle},
                    {pages::kNewsPagePath, pages::kNewsPageTitle},
                    {pages::kPrivacyPagePath, pages::kPrivacyPageTitle}};
  for (std::string base : {"/web1", "/web2"}) {
    // Built anew for each base, since the paths carry it. The order of params counts, because JSON
    // arrays compare item by item, while the order of the functions does not.
    json expected = {
        {pages::kFunctionSignedIn, {{"path", base + pages::kSignedInCallPath}, {"params", json::array()}}},
        {pages::kFunctionUserId, {{"path", base + pages::kUserIdCallPath}, {"params", json::array()}}},
        {pages::kFunctionSignOut, {{"path", base + pages::kSignOutCallPath}, {"params", json::array()}}},
        {pages::kFunctionSignIn,
         {{"path", base + pages::kSignInCallPath},
          {"params", json::array({pages::kFieldUserId, pages::kFieldIdentityToken, pages::kFieldGuestToken,
                                  pages::kFieldWebviewSecretKey, pages::kFieldCookieConsent})}}}};
    for (const auto& page : kPageCases) {
      SCOPED_TRACE(base + page.path);
      auto r = Client().Get(base + page.path);
      ASSERT_TRUE(r);
      ASSERT_EQ(r->status, 200);
      EXPECT_EQ(r->get_header_value("Cache-Control"), "no-store");
      EXPECT_NE(r->body.find(std::string("<title>") + page.title + "</title>"), std::string::npos);
      EXPECT_EQ(DeclaredCalls(r->body), expected);
      EXPECT_NE(r->body.find(pages::kSignedOutLine), std::string::npos);
      EXPECT_NE(r->body.find(std::string(pages::kMessagePrefix) + "action=signin_state&state=false\""),
                std::string::npos);
      for (const auto& other : kPageCases) {
        bool linked = r->body.find("href=\"" + base + other.path + "\"") != std::string::npos;
        // Compares pointers, not text, which works because both come from the same table: a page
        // links to the two others and not to itself.
        EXPECT_EQ(linked, other.path != page.path) << other.path;
      }
      for (const char* message : {"action=refresh_settings\"", "action=open_in_browser\"",
                                  "action=signin_request&confirm=yes\"", "action=log&message=hello\""})
        EXPECT_NE(r->body.find(pages::kMessagePrefix + std::string(message)), std::string::npos) << message;
      EXPECT_EQ(Client().Post(base + page.path)->status, 405) << "pages answer GET only";
    }
  }
}

TEST_F(WebPagesRoutesTest, AGuestSignsInWithItsKeyTheSessionAnswersOnBothServersAndSignOutEndsIt) {
  Guest guest = NewGuest("u1");
  EXPECT_EQ(Call("/web1", pages::kSignedInCallPath, ""), "false");
  EXPECT_EQ(Call("/web1", pages::kUserIdCallPath, ""), "null");

  auto signedIn = SignIn("/web1", SignInForm(guest));
  ASSERT_TRUE(signedIn);
  ASSERT_EQ(signedIn->status, 200);
  EXPECT_EQ(signedIn->body, "true");
  std::string setCookie = signedIn->get_header_value("Set-Cookie");
  std::string cookie = CookieValue(setCookie);
  ASSERT_FALSE(cookie.empty()) << setCookie;
  // The leading semicolon makes sure that each is found as an attribute and not inside the
  // cookie's value.
  for (const char* attribute : {"; Secure", "; HttpOnly", "; SameSite=Lax", "; Path=/"})
    EXPECT_NE(setCookie.find(attribute), std::string::npos) << attribute;

  for (std::string base : {"/web1", "/web2"}) {  // a session is not bound to the server that made it
    EXPECT_EQ(Call(base, pages::kSignedInCallPath, cookie), "true");
    EXPECT_EQ(Call(base, pages::kUserIdCallPath, cookie), "u1");
    std::string page = PageText(base, pages::kNewsPagePath, cookie);
    EXPECT_NE(page.find(std::string(pages::kSignedInLinePrefix) + "u1"), std::string::npos);
    EXPECT_NE(page.find("action=signin_state&state=true\""), std::string::npos);
  }
  // The dump is the whole state as one text, so the search below finds a secret in any record, as
  // name or value.
  std::string kept = state().Snapshot().dump();
  EXPECT_NE(kept.find("\"cookie_consent\":\"essential\""), std::string::npos);
  for (const std::string& secret : {cookie, guest.token, guest.key}) {
    EXPECT_EQ(kept.find(secret), std::string::npos) << "digests only";
    for (const std::string& line : fixture_.LogLines()) EXPECT_EQ(line.find(secret), std::string::npos) << line;
  }

  // Signed out through /web2 although the session was made at /web1; the calls further down ask
  // /web1 again.
  httplib::Headers withCookie{{"Cookie", std::string(pages::kSessionCookie) + "=" + cookie}};
  auto out = Client().Post(std::string("/web2") + pages::kSignOutCallPath, withCookie, httplib::Params{});
  ASSERT_TRUE(out);
  EXPECT_EQ(out->body, pages::kSignedOutAnswer);
  std::string expired = out->get_header_value("Set-Cookie");
  // An empty value with Max-Age=0 makes a browser drop its cookie.
  EXPECT_TRUE(expired.starts_with(std::string(pages::kSessionCookie) + "=;")) << expired;
  EXPECT_NE(expired.find("Max-Age=0"), std::string::npos);
  // A browser would have dropped the cookie; here it is sent again by hand, so the session must be
  // gone at the server too.
  EXPECT_EQ(Call("/web1", pages::kSignedInCallPath, cookie), "false") << "the old cookie is of no use";
  EXPECT_EQ(Call("/web1", pages::kUserIdCallPath, cookie), "null");
}

TEST_F(WebPagesRoutesTest, ASnapSignInSessionCountsForThePages) {
  Guest guest = NewGuest("u1");
  auto pass = Client().Post(std::string("/web1") + website::kSnapPassPath,
                            httplib::Params{{protocol::kFieldGuestToken, guest.token},
                                            {website::kFieldWebviewSecretKey, guest.key}});
  ASSERT_TRUE(pass && pass->status == 200);
  std::string redirect = "http://127.0.0.1:" + std::to_string(fixture_.port()) + "/web1" + pages::kStartPagePath;
  std::string snapPass = json::parse(pass->body).value(website::kSnapPassKey, "");
  auto snapped = Client().Get(std::string("/web1") + website::kSnapSignInPath,
                              httplib::Params{{website::kParamUserId, "u1"},
                                              {website::kParamRedirect, redirect},
                                              {website::kParamPass, snapPass}},
                              httplib::Headers{});
  ASSERT_TRUE(snapped);
  // The client does not follow redirects by default, so the 303 itself and the cookie set on it
  // can be read.
  ASSERT_EQ(snapped->status, 303);
  std::string cookie = CookieValue(snapped->get_header_value("Set-Cookie"));
  ASSERT_FALSE(cookie.empty());
  EXPECT_EQ(Call("/web2", pages::kUserIdCallPath, cookie), "u1");
}

TEST_F(WebPagesRoutesTest, SignInIsRefusedUnlessTheCallerNamesItselfWithItsOwnKey) {
  Guest u1 = NewGuest("u1");
  Guest u2 = NewGuest("u2");
  // Gives back a copy of the form with one field replaced. Params is a multimap, so emplace alone
  // would add a second value beside the old one; an empty value leaves the field out.
  auto with = [](httplib::Params form, const char* field, const std::string& value) {
    form.erase(field);
    if (!value.empty()) form.emplace(field, value);
    return form;
  };
  // Two guests exist so that valid values can be used by the wrong one: in the fourth row id and
  // key match each other as those of u2, but the token belongs to u1.
  const struct {
    const char* what;
    httplib::Params form;
  } cases[] = {
      {"wrong key", with(SignInForm(u1), pages::kFieldWebviewSecretKey, "wvk_0000")},
      {"another user's key", with(SignInForm(u1), pages::kFieldWebviewSecretKey, u2.key)},
      {"no key", with(SignInForm(u1), pages::kFieldWebviewSecretKey, "")},
      {"another user's id and key", with(with(SignInForm(u1), pages::kFieldUserId, "u2"), pages::kFieldWebviewSecretKey,
                                         u2.key)},
      {"no user id", with(SignInForm(u1), pages::kFieldUserId, "")},
      {"bad token", with(SignInForm(u1), pages::kFieldGuestToken, "gat_forged")},
      {"no token", with(SignInForm(u1), pages::kFieldGuestToken, "")},
  };
  for (const auto& c : cases) {
    auto r = SignIn("/web1", c.form);
    ASSERT_TRUE(r) << c.what;
    EXPECT_EQ(r->status, 403) << c.what;
    json body = json::parse(r->body, nullptr, false);
    // A body that is not an object becomes null and fails the comparison, where indexing it could
    // throw.
    EXPECT_EQ(body.is_object() ? body["errors"]["code"] : json(), pages::kCodeSignInRefused) << c.what;
    EXPECT_FALSE(r->has_header("Set-Cookie")) << c.what;
  }
  EXPECT_EQ(state().Snapshot()["website_pages"].count("sessions"), 0u);
}

TEST_F(WebPagesRoutesTest, ElsewhereRedirectsToLocalhostOnThePortTheVisitorCameTo) {
  auto r = Client().Get(std::string("/web2") + pages::kElsewherePagePath);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 302);
  EXPECT_EQ(r->get_header_value("Location"),
            "https://localhost:" + std::to_string(fixture_.port()) + "/web2" + pages::kStartPagePath);
  // The Host header names port 4443 while the connection goes to the fixture's port, so the port
  // in Location must come from the header.
  auto other = Client().Get(std::string("/web1") + pages::kElsewherePagePath, {{"Host", "127.0.0.1:4443"}});
  ASSERT_TRUE(other);
  EXPECT_EQ(other->get_header_value("Location"), std::string("https://localhost:4443/web1") + pages::kStartPagePath);
}

TEST_F(WebPagesRoutesTest, CallsTakePostOnly) {
  Guest guest = NewGuest("u1");
  // The query holds valid sign-in values, so the refusal can only be due to the method.
  std::string query = std::string("?") + pages::kFieldUserId + "=u1&" + pages::kFieldGuestToken + "=" + guest.token +
                      "&" + pages::kFieldWebviewSecretKey + "=" + guest.key;
  for (const char* path :
       {pages::kSignedInCallPath, pages::kUserIdCallPath, pages::kSignOutCallPath, pages::kSignInCallPath}) {
    auto r = Client().Get(std::string("/web1") + path + query);
    ASSERT_TRUE(r) << path;
    EXPECT_EQ(r->status, 405) << path;
    EXPECT_FALSE(r->has_header("Set-Cookie")) << path;
  }
}

}  // namespace
}  // namespace sheep::server
