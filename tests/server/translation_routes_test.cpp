// The translations call of the website and application servers.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/base/totp.h"
#include "protocol/common.h"
#include "protocol/translations.h"
#include "server/translation_routes.h"
#include "support/local_server_fixture.h"

namespace sheep::server {
namespace {

using nlohmann::json;
namespace translations = protocol::translations;

// In seconds this is 1,800,000,000, a multiple of 30, so in 30-second steps now - 30 falls in the
// step just before, now + 30 in the one after, and now - 61 three steps back.
constexpr int64_t kNowMs = 1'800'000'000'000;

class TranslationRoutesTest : public ::testing::Test {
 protected:
  TranslationRoutesTest() {
    // The routes read the time from now_, so codes made for kNowMs stay current however long the
    // test runs.
    RegisterTranslationRoutes(fixture_.server(), RegisterRoadRoutes(fixture_.server()), {.nowMs = [this] { return now_.load(); }});
  }

  using Answer = RouteAnswer;
  // Sends keys as given, without building JSON, so that malformed lists can be posted too.
  Answer Ask(const std::string& base, const std::string& language, const std::string& keys,
             const std::string& code) {
    httplib::Params form{{protocol::kFieldOneTimeCode, code},
                         {translations::kFieldLanguage, language},
                         {translations::kFieldKeys, keys}};
    return fixture_.PostForm(base + translations::kTranslationsPath, form);
  }
  // A code for a chosen time and secret; the default secret is the one the accepted cases use.
  static std::string Code(int64_t unixSeconds, const std::string& secret = protocol::kDefaultGeneralInfoCodeSecret) {
    return eng::Totp::Generate(secret, unixSeconds, protocol::kGeneralInfoCodeDigits,
                               protocol::kDefaultGeneralInfoCodeStepSeconds, eng::TotpAlgorithm::Sha256);
  }
  std::string Now() const { return Code(kNowMs / 1000); }

  LocalServerFixture fixture_;
  // Atomic because the route's clock reads it on a server thread.
  std::atomic<int64_t> now_{kNowMs};
};

TEST_F(TranslationRoutesTest, EveryServerAnswersTheKeysItHasInTheAskedLanguage) {
  ASSERT_TRUE(SetTranslations(fixture_->state(), "Turkish", {{"farm_title", "Çiftlik"}, {"time_days_abbreviation", "gün"}}));
  // The asked key "unknown" is missing here, and the whole body is compared, so a key without a
  // text must be left out rather than answered empty.
  const json expected = {{translations::kAnswerLanguage, "Turkish"},
                         {translations::kAnswerTexts,
                          {{"farm_title", "Çiftlik"},               // set by the test
                           {"time_days_abbreviation", "gün"},       // set over the built-in text
                           {"time_hours_abbreviation", "sa"}}}};    // built in
  // The texts are set once in the shared state, so all four bases must give the same answer.
  for (std::string base : {"/web1", "/web2", "/app1", "/app2"}) {
    Answer a = Ask(base, "Turkish", R"(["farm_title","time_days_abbreviation","time_hours_abbreviation","unknown"])",
                   Now());
    EXPECT_EQ(a.status, 200) << base;
    EXPECT_EQ(a.body, expected) << base;
  }
  // A language without texts answers an empty table, not an error.
  Answer none = Ask("/web1", "Klingon", R"(["farm_title"])", Now());
  EXPECT_EQ(none.status, 200);
  EXPECT_EQ(none.body[translations::kAnswerTexts], json::object());
}

TEST_F(TranslationRoutesTest, RefusesCodesOutsideOneStepAndKeysThatAreNotAListOfTexts) {
  const int64_t now = kNowMs / 1000;
  // Each refused row has one thing wrong: the 403 rows carry valid keys and the 400 rows a current
  // code. An empty error means that only the status is checked.
  struct Case {
    std::string code, keys;
    int status;
    std::string error;
  } cases[] = {
      {Code(now - 30), R"(["a"])", 200, ""},
      {Code(now + 30), "[]", 200, ""},
      {Code(now - 61), R"(["a"])", 403, protocol::kCodeInvalidOneTimeCode},
      {Code(now, "another-secret"), R"(["a"])", 403, protocol::kCodeInvalidOneTimeCode},
      {"", R"(["a"])", 403, protocol::kCodeInvalidOneTimeCode},
      {Code(now), R"({"a":1})", 400, translations::kCodeInvalidKeys},
      {Code(now), R"(["a",1])", 400, translations::kCodeInvalidKeys},
      {Code(now), "not json", 400, translations::kCodeInvalidKeys},
      {Code(now), "", 400, translations::kCodeInvalidKeys},
  };
  for (const Case& c : cases) {
    Answer a = Ask("/app1", "Turkish", c.keys, c.code);
    EXPECT_EQ(a.status, c.status) << c.keys;
    if (!c.error.empty()) {
      EXPECT_EQ(a.body[protocol::kErrorsKey][protocol::kErrorCodeKey], c.error) << c.keys;
    }
  }
}

}  // namespace
}  // namespace sheep::server
