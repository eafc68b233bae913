// Hosted pictures: validators and conditional answers, private pictures
// behind the token cookie, and pictures kept in the state.
#include <gtest/gtest.h>
#include <httplib.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "protocol/common.h"
#include "protocol/pictures.h"
#include "server/picture_routes.h"
#include "server/road_routes.h"
#include "support/local_server_fixture.h"

namespace sheep::server {
namespace {

using nlohmann::json;
namespace pictures = protocol::pictures;

constexpr int64_t kSetMs = 1'800'000'000'000;  // 2027-01-15 08:00:00 UTC

class PictureRoutesTest : public ::testing::Test {
 protected:
  PictureRoutesTest() {
    RegisterRoadRoutes(fixture_.server());
    RegisterPictureRoutes(fixture_.server());
    AddGuest(fixture_->state(), "refresh-u1", "u1");
    AddGuest(fixture_->state(), "refresh-u2", "u2");
  }

  httplib::Result Get(const std::string& path, httplib::Headers headers = {}) {
    return fixture_.Client().Get(path, headers);
  }

  LocalServerFixture fixture_;
};

TEST_F(PictureRoutesTest, ValidatorsDecideBetweenTheWholePictureAndNotModified) {
  ASSERT_TRUE(SetPicture(fixture_.server(), "/pictures/a.png", {.bytes = std::string("\x89PNG-one\0x", 10)}, kSetMs));
  auto whole = Get("/web2/pictures/a.png");
  ASSERT_TRUE(whole);
  ASSERT_EQ(whole->status, 200);
  EXPECT_EQ(whole->body, std::string("\x89PNG-one\0x", 10));
  EXPECT_EQ(whole->get_header_value("Content-Type"), "image/png");
  const std::string etag = whole->get_header_value("ETag");
  EXPECT_EQ(etag.front(), '"');
  EXPECT_EQ(whole->get_header_value("Last-Modified"), "Fri, 15 Jan 2027 08:00:00 GMT");

  struct Case {
    const char* name;
    httplib::Headers headers;
    int status;
  } cases[] = {
      {"its tag", {{"If-None-Match", etag}}, 304},
      {"its tag in a list, weak", {{"If-None-Match", "\"other\", W/" + etag}}, 304},
      {"any tag", {{"If-None-Match", "*"}}, 304},
      {"another tag, whatever the date",
       {{"If-None-Match", "\"old\""}, {"If-Modified-Since", HttpDate(kSetMs / 1000 + 99)}},
       200},
      {"the same date", {{"If-Modified-Since", HttpDate(kSetMs / 1000)}}, 304},
      {"a later date", {{"If-Modified-Since", HttpDate(kSetMs / 1000 + 60)}}, 304},
      {"an earlier date", {{"If-Modified-Since", HttpDate(kSetMs / 1000 - 1)}}, 200},
      {"a date that does not parse", {{"If-Modified-Since", "yesterday"}}, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = Get("/web1/pictures/a.png", c.headers);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, c.status);
    EXPECT_EQ(r->get_header_value("ETag"), etag);
    if (c.status == 304) {
      EXPECT_TRUE(r->body.empty());
    }
  }

  // The same bytes again keep the validators; new bytes get new ones.
  ASSERT_TRUE(
      SetPicture(fixture_.server(), "/pictures/a.png", {.bytes = std::string("\x89PNG-one\0x", 10)}, kSetMs + 5000));
  EXPECT_EQ(Get("/web1/pictures/a.png", {{"If-None-Match", etag}})->status, 304);
  ASSERT_TRUE(SetPicture(fixture_.server(), "/pictures/a.png", {.bytes = "two"}, kSetMs + 5000));
  auto changed = Get("/web1/pictures/a.png", {{"If-None-Match", etag}});
  ASSERT_EQ(changed->status, 200);
  EXPECT_EQ(changed->body, "two");
  EXPECT_NE(changed->get_header_value("ETag"), etag);
  EXPECT_EQ(changed->get_header_value("Last-Modified"), HttpDate(kSetMs / 1000 + 5));

  ASSERT_TRUE(RemovePicture(fixture_.server(), "/pictures/a.png"));
  EXPECT_EQ(Get("/web1/pictures/a.png")->status, 404);
  EXPECT_EQ(fixture_.Client().Post("/web1/pictures/a.png", "", "text/plain")->status, 405);
}

TEST_F(PictureRoutesTest, APrivatePictureNeedsItsOwnersTokenInTheCookie) {
  ASSERT_TRUE(SetPicture(fixture_.server(), "/pictures/u1.jpg", {.bytes = "secret-face", .isPrivate = true,
                                                                 .owner_user_id = "u1"}));
  ASSERT_TRUE(SetPicture(fixture_.server(), "/pictures/members.webp", {.bytes = "members", .isPrivate = true}));
  const std::string u1 = fixture_.GuestToken("refresh-u1"), u2 = fixture_.GuestToken("refresh-u2");
  EXPECT_FALSE(u1.empty());
  EXPECT_FALSE(u2.empty());
  auto cookie = [](const std::string& token, const std::string& user) {
    std::string c = std::string(pictures::kGuestTokenCookie) + token + pictures::kCookieSeparator;
    if (!user.empty()) c += pictures::kUserIdCookie + user + pictures::kCookieSeparator;
    return c;
  };
  struct Case {
    const char* name;
    std::string path;
    std::optional<std::string> cookie;
    int status;
    const char* code;
  } cases[] = {
      {"no cookie", "/web1/pictures/u1.jpg", std::nullopt, 401, pictures::kCodePictureNeedsSignIn},
      {"an unknown token", "/web1/pictures/u1.jpg", cookie("gat_forged", "u1"), 401, pictures::kCodePictureNeedsSignIn},
      {"the token under another name", "/web1/pictures/u1.jpg", "session=" + u1, 401,
       pictures::kCodePictureNeedsSignIn},
      {"the owner", "/web1/pictures/u1.jpg", cookie(u1, "u1"), 200, ""},
      {"the owner without the user piece", "/web2/pictures/u1.jpg", cookie(u1, ""), 200, ""},
      {"the owner's token naming another user", "/web1/pictures/u1.jpg", cookie(u1, "u2"), 403,
       protocol::kCodeUserMismatch},
      {"another player", "/web1/pictures/u1.jpg", cookie(u2, "u2"), 403, pictures::kCodePictureNotYours},
      {"any signed-in player, no owner", "/web1/pictures/members.webp", cookie(u2, "u2"), 200, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    httplib::Headers headers;
    if (c.cookie) headers.emplace("Cookie", *c.cookie);
    auto r = Get(c.path, headers);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, c.status);
    if (c.status == 200) {
      EXPECT_NE(r->get_header_value("Cache-Control").find("private"), std::string::npos);
      continue;
    }
    EXPECT_EQ(r->body.find("secret-face"), std::string::npos);
    EXPECT_EQ(json::parse(r->body, nullptr, false).value("errors", json::object()).value("code", ""), c.code);
  }
  // A refused caller learns nothing from the validators either.
  auto refused = Get("/web1/pictures/u1.jpg");
  EXPECT_TRUE(refused->get_header_value("ETag").empty());
}

TEST_F(PictureRoutesTest, PicturesKeptInTheStateAreServedByANewServer) {
  auto state = std::make_shared<State>();
  {
    LocalServerFixture first(state);
    ASSERT_TRUE(SetPicture(first.server(), "/pictures/kept.png", {.bytes = "kept"}));
  }
  LocalServerFixture second(state);
  EXPECT_EQ(second.Client().Get("/web1/pictures/kept.png")->status, 404) << "not before the routes are registered";
  RegisterPictureRoutes(second.server());
  auto r = second.Client().Get("/web1/pictures/kept.png");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->body, "kept");
}

TEST(HttpDateTest, WritesAndReadsTheImfFixdateOnly) {
  EXPECT_EQ(HttpDate(784111777), "Sun, 06 Nov 1994 08:49:37 GMT");
  EXPECT_EQ(ParseHttpDate("Sun, 06 Nov 1994 08:49:37 GMT"), 784111777);
  EXPECT_EQ(ParseHttpDate(HttpDate(0)), 0);
  for (const char* bad : {"", "Sun, 06 Nov 1994 08:49:37", "Sunday, 06-Nov-94 08:49:37 GMT",
                          "Sun, 31 Feb 1994 08:49:37 GMT", "Sun, 06 Nov 1994 08:49:37 GMT junk",
                          "Sun, 06 Foo 1994 08:49:37 GMT"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(ParseHttpDate(bad));
  }
}

}  // namespace
}  // namespace sheep::server
