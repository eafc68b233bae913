// The privacy-settings and translation-suggestion routes: who may call them
// and which forms they refuse.
#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>
#include <string>

#include "protocol/common.h"
#include "protocol/daily_settings.h"
#include "protocol/translation_suggestions.h"
#include "server/daily_settings_routes.h"
#include "server/identity_routes.h"
#include "server/road_routes.h"
#include "server/translation_suggestion_routes.h"
#include "support/local_server_fixture.h"

namespace sheep::server {
namespace {

using nlohmann::json;
namespace daily = protocol::daily_settings;
namespace suggestions = protocol::translation_suggestions;

// Sends forms to a local server as the guest u1 and then reads the server's state directly, so a
// test can check both the answer and what was really kept.
class DailySettingsAndSuggestionRoutesTest : public ::testing::Test {
 protected:
  // Both route groups take the gate that RegisterRoadRoutes returns, so that call has to come
  // before theirs. The token is checked with EXPECT because GoogleTest's ASSERT macros return from
  // the function and cannot be used in a constructor.
  DailySettingsAndSuggestionRoutesTest() {
    RegisterRoadRoutes(fixture_.server());
    auto gate = RegisterRoadRoutes(fixture_.server());
    RegisterDailySettingsRoutes(fixture_.server(), gate);
    RegisterTranslationSuggestionRoutes(fixture_.server(), gate);
    token_ = fixture_.AddSignedInGuest("refresh-u1", "u1");
    EXPECT_FALSE(token_.empty());
  }
  State& state() { return fixture_->state(); }
  using Answer = RouteAnswer;
  // The form is taken by value, so adding the token never changes the caller's copy. With signedIn
  // false the token field is left out altogether rather than sent empty.
  Answer Post(const std::string& path, httplib::Params form, bool signedIn = true) {
    if (signedIn) form.emplace(protocol::kFieldGuestToken, token_);
    return fixture_.PostForm(path, form);
  }
  Answer SaveFlags(const std::string& keepOut, const std::string& hide, bool signedIn = true) {
    return Post(std::string("/app1") + daily::kSettingsPath,
                {{daily::kFieldKeepAnswersOutOfGlobalData, keepOut}, {daily::kFieldHideAnswersFromFriends, hide}},
                signedIn);
  }

  LocalServerFixture fixture_;
  std::string token_;
};

TEST_F(DailySettingsAndSuggestionRoutesTest, OnlyBothFlagsAsTrueOrFalseAreKeptForTheCaller) {
  struct Case {
    const char* keepOut;
    const char* hide;
  } refused[] = {{"True", "false"}, {"1", "false"}, {"", "true"}, {"true", "yes"}};
  // Each pair has one bad value beside a good one, so neither field can be skipped: "True" and "1"
  // show that only the exact lower-case words count.
  for (const Case& c : refused) {
    SCOPED_TRACE(std::string(c.keepOut) + "/" + c.hide);
    Answer a = SaveFlags(c.keepOut, c.hide);
    EXPECT_EQ(a.status, 400);
    EXPECT_EQ(a.code, daily::kCodeInvalidSettings);
  }
  // Read after all four refusals, this also shows that the good half of a pair, such as the "true"
  // sent with "yes", is not stored on its own.
  EXPECT_FALSE(FindDailyQuestionSettings(state(), "u1"));
  // The same pair is accepted with a token below, so the 401 comes from the missing caller and not
  // from the form.
  EXPECT_EQ(SaveFlags("true", "false", false).status, 401);
  EXPECT_FALSE(FindDailyQuestionSettings(state(), "u1")) << "no caller, nothing kept";

  EXPECT_EQ(SaveFlags("true", "false").status, 200);
  // This call reverses both flags, so a leftover from the first save would show in either of them.
  EXPECT_EQ(SaveFlags("false", "true").status, 200);
  auto kept = FindDailyQuestionSettings(state(), "u1");
  ASSERT_TRUE(kept);
  EXPECT_FALSE(kept->keep_answers_out_of_global_daily_questions_data) << "the last call wins";
  EXPECT_TRUE(kept->hide_daily_question_answers_from_friends);
}

TEST_F(DailySettingsAndSuggestionRoutesTest, ASuggestionNeedsACallerAKeyALanguageAndASuggestedText) {
  httplib::Params full{{suggestions::kFieldLocalizationKey, "k"}, {suggestions::kFieldLanguage, "German"},
                       {suggestions::kFieldSuggestedText, "neu"}, {suggestions::kFieldDescription, "<b>why</b>"}};
  const std::string path = std::string("/web1") + suggestions::kSuggestionPath;
  for (const char* missing :
       {suggestions::kFieldLocalizationKey, suggestions::kFieldLanguage, suggestions::kFieldSuggestedText}) {
    SCOPED_TRACE(missing);
    httplib::Params form = full;
    // Only the copy loses the field; full stays whole for the next round and for the calls after
    // the loop.
    form.erase(missing);
    Answer a = Post(path, form);
    EXPECT_EQ(a.status, 400);
    EXPECT_EQ(a.code, suggestions::kCodeInvalidSuggestion);
  }
  EXPECT_EQ(Post(path, full, false).status, 401);
  // One check covers the three incomplete forms and the call without a token.
  EXPECT_TRUE(TranslationSuggestionsOf(state(), "u1").empty());

  EXPECT_EQ(Post(path, full).status, 200);
  auto kept = TranslationSuggestionsOf(state(), "u1");
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].suggested_text, "neu");
  EXPECT_EQ(kept[0].description, "<b>why</b>") << "kept as sent";
}

}  // namespace
}  // namespace sheep::server
