/*
 * Checks how the player record is reset, saved to JSON and read back, and then the general rules
 * of the field mapping that does the reading and writing. Several tests start from Marked(), which
 * walks the field table and moves each member off its default, so that a member wrongly kept,
 * dropped or lost shows up. The expected reset classes stand in name sets apart from that table
 * and are compared with it. The last part uses two small records, Inner and Outer, to pin strict
 * reading, which throws ReadError, against lenient reading, which reports an error and goes on.
 */
#include "core/player_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "engine/base/json_fields.h"
#include "engine/core/log.h"

namespace sheep {
namespace {

using eng::json::Json;

// Gives any member a value that differs from its default and from its zero value.
template <class T>
void Mark(T& v) {
  using namespace eng::json::detail;
  // bool has to be tried before the integral branch, because bool is an integral type: adding 7 to
  // true converts back to true, and the member would look unmarked.
  if constexpr (std::is_same_v<T, bool>) {
    v = !v;
  } else if constexpr (std::is_enum_v<T>) {
    v = static_cast<T>(static_cast<int>(v) + 2);
  } else if constexpr (std::is_integral_v<T>) {
    v = static_cast<T>(v + 7);
  } else if constexpr (std::is_floating_point_v<T>) {
    v = v + 0.5f;
  } else if constexpr (std::is_same_v<T, Text> || std::is_same_v<T, std::string>) {
    v = "marked";
  } else if constexpr (std::is_same_v<T, eng::DateTime>) {
    v = eng::DateTime(2001, 2, 3, 4, 5, 6, eng::DateTime::Kind::Utc);
  } else if constexpr (std::is_same_v<T, Json>) {
    v = Json{{"marked", 1}};
  } else if constexpr (IsOptional<T>::value) {
    v.emplace();
    Mark(*v);
  } else if constexpr (std::is_same_v<T, std::vector<bool>>) {
    // vector<bool> hands out proxy objects instead of bool references, so Mark(v.back()) would not
    // compile here; this branch must stay ahead of the general vector one.
    v.push_back(true);
  } else if constexpr (IsVector<T>::value) {
    v.emplace_back();
    Mark(v.back());
  } else if constexpr (IsMap<T>::value) {
    typename T::key_type key{};
    if constexpr (std::is_same_v<typename T::key_type, std::string>) key = "k";
    else key = 3;
    Mark(v[key]);
  } else if constexpr (std::is_same_v<T, eng::Decimal>) {
    v = eng::Decimal("12.50");
  } else if constexpr (eng::json::Record<T>) {
    eng::json::ForEachField<T>([&](const auto& field) { Mark(v.*(field.member)); });
  } else {
    // The condition depends on T, so it fails just when this branch is chosen: a member of a new
    // type stops the build until it gets a marker above.
    static_assert(sizeof(T) == 0, "no marker for this type");
  }
}

PlayerData Marked() {
  PlayerData data;
  eng::json::ForEachField<PlayerData>([&](const auto& field) { Mark(data.*(field.member)); });
  return data;
}

// The reset classes as the player data's description gives them, typed here
// apart from the table so that a slip in either shows.
const std::set<std::string> kFullFields = {
    "languagechoosen", "deviceUniqueIdentifier_saved", "language", "deviceUniqueIdentifier",
    "under_age_18_state_from_consent_screen", "appInstallTime", "appInstallTimeIsCorrectedFromServerTime",
    "chosenDeviceType", "customScreenScale", "textScaleOption_alwaysAskIfSureAboutScale",
    "textScaleOption_tap4TimesToOpenPanel", "first_signin_done", "allow_ever_using_firebase_sign_in",
    "imageCacheInfo", "onAirLocalizationDictionary", "returnedNullTranslationObjectsList", "billingProductsCache",
    "masterVolumeLevel", "lastSavedMasterVolumeLevel", "gameEffectsVolumeLevel", "lastSavedGameEffectsVolumeLevel",
    "PurchasedProductsTransactionIds_WaitingForTolvernServer", "general_building_level_info",
    "farm_cert_stars_info", "savedUserGameClientBasicList"};
const std::set<std::string> kNeverFields = {
    "ignored_suggested_app_version", "admobTestingMode", "chosenAudioCategory_BaseFeeling",
    "chosenAudioCategory_BaseEnergy", "chosenAudioCategory_PrimaryFeeling", "chosenAudioCategory_PrimaryEnergy",
    "chosenAudioCategory_PrimaryInstrument"};
// Always-reset members that a reset keeping the sign-in leaves alone.
const std::set<std::string> kSignInFields = {"signed_in",          "was_signed_in",     "was_signed_in_with_firebase",
                                             "was_signed_in_as_guest", "webview_secret_key", "guestRefreshToken"};

TEST(PlayerDataTest, FreshObjectHoldsTheDefaults) {
  const PlayerData d;
  EXPECT_TRUE(d.check_for_uncorrupted_save);
  for (int counter : {d.buildings_state_save_counter, d.sheeps_state_save_counter,
                      d.buildings_inventory_save_counter, d.sheeps_inventory_save_counter})
    EXPECT_EQ(counter, -1);
  EXPECT_EQ(d.daily_question_answers_save_counter, 0);
  EXPECT_EQ(d.daily_question_sleep_start_time_show_12_hours, -1);
  EXPECT_EQ(d.chosenAudioCategory_EnvironmentInstrument, AudioCategoryInstrument::Forest);
  EXPECT_EQ(d.customScreenScale, 1.0f);
  EXPECT_TRUE(d.musicShuffleOn);
  EXPECT_EQ(d.musicIncludeSecondaryLevel, 1);
  EXPECT_FALSE(d.language.has_value());
  EXPECT_FALSE(d.user.has_value());
  EXPECT_FALSE(d.appUser.has_value());
  EXPECT_EQ(d.lastdaygoodmorningshown, eng::DateTime::Min());
  EXPECT_EQ(d.appInstallTime.kind(), eng::DateTime::Kind::Utc);
  // The default install time is the current time, not a constant, so the test can just set a lower
  // bound.
  EXPECT_GT(d.appInstallTime, eng::DateTime(2020, 1, 1));
}

TEST(PlayerDataTest, ResetClassesMatchTheDescription) {
  int count = 0;
  for (const auto& f : PlayerData::Fields()) {
    const std::string name(f.name);
    // Starts from Always, so a member missing from the sets must be one that every variant resets.
    // If a name stood in two sets, the later lookup would win.
    ResetClass expected = ResetClass::Always;
    if (kFullFields.count(name)) expected = ResetClass::Full;
    if (kNeverFields.count(name)) expected = ResetClass::Never;
    if (kSignInFields.count(name)) expected = ResetClass::SignIn;
    EXPECT_EQ(f.reset, expected) << name;
    ++count;
  }
  // Pins the number of members: adding one fails here even when its class matches, so the name
  // sets get looked at too.
  EXPECT_EQ(count, 89);
}

// One variant of the reset. The label becomes part of the test's name, so it must be unique and
// made of letters and digits.
struct ResetCase {
  const char* label;
  bool keepSettings;
  bool keepSignIn;
};

class PlayerDataResetTest : public ::testing::TestWithParam<ResetCase> {};

// Every member of a marked object either returns to its default or keeps its
// marked value, exactly as its reset class says.
TEST_P(PlayerDataResetTest, EachMemberFollowsItsResetClass) {
  const ResetCase c = GetParam();
  const PlayerData marked = Marked();
  PlayerData data = marked;
  data.ResetToDefaults(c.keepSettings, c.keepSignIn);
  const PlayerData defaults;

  const Json now = eng::json::Write(data);
  const Json markedJson = eng::json::Write(marked);
  const Json defaultJson = eng::json::Write(defaults);
  for (const auto& f : PlayerData::Fields()) {
    const std::string name(f.name);
    // With keepSettings true and keepSignIn false, for example, Always and SignIn members reset,
    // while Full and Never ones stay. Never appears in no term, so it gives false whatever the
    // flags are.
    bool resets = f.reset == ResetClass::Always || (f.reset == ResetClass::SignIn && !c.keepSignIn) ||
                  (f.reset == ResetClass::Full && !c.keepSettings);
    // If the marked and default values were equal, a kept member and a reset one would look the
    // same and the checks below would prove nothing.
    ASSERT_NE(markedJson[name], defaultJson[name]) << name << " was not marked";
    if (!resets) {
      EXPECT_EQ(now[name], markedJson[name]) << name << " should be kept";
    } else if (name == "appInstallTime") {
      // The default is the time of construction, so data and defaults can hold different times and
      // can't be compared for equality. The marked time lies in 2001, so a fresh one must be
      // later.
      EXPECT_GT(data.appInstallTime, marked.appInstallTime);  // "now" again
    } else {
      EXPECT_EQ(now[name], defaultJson[name]) << name << " should be reset";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Variants, PlayerDataResetTest,
                         ::testing::Values(ResetCase{"Full", false, false}, ResetCase{"UserOnly", true, false},
                                           ResetCase{"UserKeepSignIn", true, true}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(PlayerDataTest, UserResetKeepsSettingsAndDropsSignIn) {
  PlayerData d = Marked();
  // Leaves keepSignIn to its default, which the checks on was_signed_in and guestRefreshToken
  // below show to be false.
  d.ResetToDefaults(true);
  EXPECT_EQ(d.language, "marked");
  // 1.5 is the default 1.0 plus the 0.5 that Mark adds, so the setting survived; baseVolumeLevel
  // below is in the Always class and falls back to 1.0.
  EXPECT_EQ(d.customScreenScale, 1.5f);
  EXPECT_EQ(d.masterVolumeLevel, 1.5f);
  EXPECT_EQ(d.PurchasedProductsTransactionIds_WaitingForTolvernServer.size(), 1u);
  EXPECT_EQ(d.baseVolumeLevel, 1.0f);
  EXPECT_EQ(d.environmentVolumeLevel, 1.0f);
  EXPECT_TRUE(d.musicShuffleOn);
  EXPECT_FALSE(d.was_signed_in);
  EXPECT_FALSE(d.guestRefreshToken.has_value());
  EXPECT_EQ(d.ignored_suggested_app_version, "marked");
  EXPECT_TRUE(d.admobTestingMode != PlayerData().admobTestingMode);
  // String is the default moved on by two, kept because the member is in the Never class; the
  // environment instrument below is an Always member and returns to Forest.
  EXPECT_EQ(d.chosenAudioCategory_PrimaryInstrument, AudioCategoryInstrument::String);
  EXPECT_EQ(d.chosenAudioCategory_EnvironmentInstrument, AudioCategoryInstrument::Forest);

  PlayerData k = Marked();
  k.ResetToDefaults(true, true);
  EXPECT_TRUE(k.was_signed_in != PlayerData().was_signed_in);
  EXPECT_EQ(k.guestRefreshToken, "marked");
  EXPECT_EQ(k.webview_secret_key, "marked");
  EXPECT_FALSE(k.user.has_value());  // records still go
}

TEST(PlayerDataJsonTest, WritesEveryMemberInDeclarationOrder) {
  PlayerData d;
  d.dailyQuestionAnswers[3].emplace_back(std::nullopt, eng::DateTime(2026, 3, 1), 3, 1);
  d.userCurrency["gem"] = eng::Decimal("10.50");
  const Json j = eng::json::Write(d);

  // Lists the keys in the order the document holds them, so equality with the field table checks
  // order and completeness at once. The Json type must keep insertion order for this, not sort its
  // keys.
  std::vector<std::string> keys;
  for (const auto& [k, v] : j.items()) keys.push_back(k);
  std::vector<std::string> fields;
  for (const auto& f : PlayerData::Fields()) fields.emplace_back(f.name);
  EXPECT_EQ(keys, fields);
  EXPECT_EQ(keys.front(), "check_for_uncorrupted_save");
  EXPECT_EQ(keys.back(), "skipAllTutorials");

  EXPECT_TRUE(j["user"].is_null());       // nulls are written
  EXPECT_TRUE(j["language"].is_null());
  EXPECT_EQ(j["chosenAudioCategory_EnvironmentInstrument"], 12);  // enums as numbers
  EXPECT_EQ(j["dailyQuestionAnswers"],  // int keys as text
            Json::parse(R"({"3":[{"local_date":null,"local_datetime":"2026-03-01T00:00:00.0000000","question_index":3,"answer_index":1}]})"));
  EXPECT_EQ(j["userCurrency"], Json::parse(R"({"gem":"10.50"})"));
  EXPECT_EQ(j["lastdaygoodmorningshown"], "0001-01-01T00:00:00.0000000");
  EXPECT_EQ(j["customScreenScale"], 1.0);
  // One line.
  EXPECT_EQ(eng::json::Dump(j).find('\n'), std::string::npos);
}

TEST(PlayerDataJsonTest, RoundTripKeepsEveryValue) {
  PlayerData d = Marked();
  d.language = "Türkçe 🐑";
  d.failedServerRequests.emplace_back(eng::DateTime(2025, 5, 6, 7, 8, 9, eng::DateTime::Kind::Utc),
                                      std::map<std::string, std::string>{{"score", "12"}}, "app", "/api/score",
                                      true, false, eng::DateTime::Min(), false);
  d.PurchasedProductsTransactionIds_WaitingForTolvernServer.emplace_back(
      "u1", "gems_100", "tx-9", eng::DateTime(2025, 1, 2, 3, 4, 5, eng::DateTime::Kind::Utc), "receipt");
  d.customScreenScale = 0.1f;
  const Json written = eng::json::Write(d);

  PlayerData back;
  eng::json::Read(Json::parse(eng::json::Dump(written)), back);
  EXPECT_EQ(eng::json::Write(back), written);
  EXPECT_EQ(back.customScreenScale, 0.1f);
  // 0.1 has no exact binary form. Widened to double and printed in full, the float would read
  // 0.10000000149011612, so the writer must pick the short form that still reads back as the same
  // float.
  EXPECT_EQ(written["customScreenScale"].dump(), "0.1");
  EXPECT_EQ(back.failedServerRequests.back().api_url, "/api/score");
  EXPECT_EQ(back.failedServerRequests.back().utcFailTime, eng::DateTime(2025, 5, 6, 7, 8, 9));
}

// The save writes text straight from the record; it must equal the document's dump.
TEST(PlayerDataJsonTest, DirectTextEqualsTheDocumentDump) {
  PlayerData d = Marked();
  d.language = "q\"b\\s/\n\t\x01\x1f\x7f é 🐑";
  // Invalid UTF-8: two bytes that can't occur in it, and at the end a three-byte sequence cut off
  // after its second byte.
  d.deviceUniqueIdentifier = "bad\xff\xfe utf8 \xe2\x82";
  d.customScreenScale = std::numeric_limits<float>::infinity();
  d.watchSheepJumpFrequency = 0.1f;
  // 1e15 here and 1.5e-7 below are in the range where number formatting may switch to an exponent,
  // a place where two writers can easily differ.
  d.billingProductsCache.emplace_back("id", "1e15", "", "EUR", 1e15);
  d.billingProductsCache.emplace_back("id", "tiny", "", "EUR", 1.5e-7);
  d.userCurrency["gem"] = eng::Decimal("-0.001");
  d.imageCacheInfo["https://x/\"y\""].etag_cookie = "W/\"\x01\\z\"";
  EXPECT_EQ(eng::json::WriteText(d), eng::json::Dump(eng::json::Write(d)));
  // Compares lengths only, since each fresh PlayerData takes its own current time for
  // appInstallTime; the text of a time has a fixed width, so the lengths still agree.
  EXPECT_EQ(eng::json::WriteText(PlayerData()).size(), eng::json::Dump(eng::json::Write(PlayerData())).size());
}

TEST(PlayerDataJsonTest, MissingKeysKeepDefaultsAndUnknownKeysAreIgnored) {
  PlayerData d = Marked();  // the reader resets before it applies the document
  eng::json::Read(Json::parse(R"({"language":"fr","no_such_member":[1,2],"musicShuffleOn":false})"), d);
  EXPECT_EQ(d.language, "fr");
  EXPECT_FALSE(d.musicShuffleOn);
  // This member was marked as 1.5 and belongs to the Full class, so 1.0 shows that the reader's
  // reset does not keep the settings.
  EXPECT_EQ(d.customScreenScale, 1.0f);
  EXPECT_EQ(d.buildings_state_save_counter, -1);
  EXPECT_TRUE(d.failedServerRequests.empty());
  // A never-reset member is not touched by the reader's reset either.
  EXPECT_EQ(d.ignored_suggested_app_version, "marked");
}

TEST(PlayerDataJsonTest, NullDictionariesAndListsReadAsEmpty) {
  PlayerData d;
  eng::json::Read(Json::parse(R"({"userCurrency":null,"imageCacheInfo":null,"failedServerRequests":null,
                                  "dailyQuestionAnswers":null,"appUser":null})"),
                  d);
  // Zero means there was nothing left to fill: reading null had already given empty maps.
  EXPECT_EQ(FillMissingDictionaries(d), 0);
  EXPECT_TRUE(d.userCurrency.empty());
  d.userCurrency["cash"] = eng::Decimal(5);  // usable at once
  EXPECT_TRUE(d.failedServerRequests.empty());
  EXPECT_FALSE(d.appUser.has_value());
}

struct WithOptionalMaps {
  std::optional<std::map<std::string, int>> a;
  std::optional<std::map<int, std::string>> b;
  std::optional<std::vector<int>> list;
  std::map<std::string, int> plain;
};
ENG_JSON_FIELDS(WithOptionalMaps, a, b, list, plain)

TEST(PlayerDataJsonTest, FillMissingDictionariesFillsOnlyNoneDictionaries) {
  WithOptionalMaps r;
  r.b.emplace();
  (*r.b)[1] = "kept";
  // The result counts the dictionaries that were created: a was none and counts, b already held an
  // entry and doesn't.
  EXPECT_EQ(eng::json::FillMissingDictionaries(r), 1);
  ASSERT_TRUE(r.a.has_value());
  EXPECT_TRUE(r.a->empty());
  EXPECT_EQ(r.b->at(1), "kept");
  EXPECT_FALSE(r.list.has_value());  // lists are left alone
}

TEST(PlayerDataJsonTest, AppUserObjectStartsWithEmptyParts) {
  const AppUserObject a;
  const Json j = eng::json::Write(a);
  EXPECT_TRUE(j["pellowvarne_user"].is_object());
  EXPECT_TRUE(j["user_currency_info"].is_object());
  EXPECT_EQ(j["user_cert_stars_info"]["beautiful_farms_comitee_stars"], 0);
  EXPECT_EQ(j["user_cert_stars_info"]["opened_road_batches_blob"], Json::array());
  // The record's own keys, read from a server-like answer; null texts read as empty.
  const auto r = eng::json::Read<AppUserObject>(Json::parse(
      R"({"top_vip_tier":2,"pellowvarne_user":{"user_id":"u7","time_started":null,"social_account_visit_gifts_blob":[true,false]},
          "user_currency_info":{"gem":"15.5"}})"));
  EXPECT_EQ(r.top_vip_tier, 2);
  EXPECT_EQ(r.pellowvarne_user.user_id, "u7");
  EXPECT_EQ(r.pellowvarne_user.time_started, "");
  EXPECT_EQ(r.pellowvarne_user.social_account_visit_gifts_blob, (std::vector<bool>{true, false}));
  EXPECT_EQ(r.user_currency_info.gem, "15.5");
}

TEST(PlayerDataJsonTest, FieldsCanBeFoundByName) {
  PlayerData d;
  // The result points into d itself, so writing through it changes the member, and it must not
  // outlive d. Null stands for both an unknown name and a member of another type.
  bool* flag = eng::json::FindBoolField(d, "was_signed_in");
  ASSERT_NE(flag, nullptr);
  *flag = true;
  EXPECT_TRUE(d.was_signed_in);
  EXPECT_EQ(eng::json::FindBoolField(d, "language"), nullptr);  // not a bool
  EXPECT_EQ(eng::json::FindBoolField(d, "nothing"), nullptr);

  AppUserObject_currencyInfo c;
  std::string* gem = eng::json::FindField<std::string>(c, "gem");
  ASSERT_NE(gem, nullptr);
  *gem = "3";
  EXPECT_EQ(c.gem, "3");
}

// ---------------------------------------------------------------------------
// The mapping's reading rules.

struct Inner {
  int n = 4;
  std::string s = "inner";
};
ENG_JSON_FIELDS(Inner, n, s)

struct Outer {
  // An eight-bit member makes the range checks easy to reach: it holds -128 to 127, so 300 and
  // -129 are out of range.
  int8_t small = 0;
  float f = 2;
  bool b = false;
  std::string secret;
  Inner inner;
  std::vector<int> list;
  std::map<int, Inner> byNumber;
  std::optional<Inner> maybe;
};
ENG_JSON_FIELDS(Outer, small, f, b, secret, inner, list, byNumber, maybe)

TEST(JsonFieldsTest, StrictReadNamesTheMemberButNotTheValue) {
  Outer o;
  try {
    // The message must give the path inner.n but not the text found there, since a document can
    // hold tokens and error messages tend to end up in logs.
    eng::json::Read(Json::parse(R"({"inner":{"n":"hunter2-secret"}})"), o);
    FAIL() << "expected a read error";
  } catch (const eng::json::ReadError& e) {
    EXPECT_NE(std::string(e.what()).find("inner.n"), std::string::npos) << e.what();
    EXPECT_EQ(std::string(e.what()).find("hunter2"), std::string::npos) << e.what();
  }
}

TEST(JsonFieldsTest, LenientReadSkipsEachMemberInError) {
  Outer o;
  // Set away from the default of 2, so the check for 9 proves that a bad member keeps its current
  // value and isn't reset.
  o.f = 9;
  std::vector<std::string> errors;
  ASSERT_TRUE(eng::json::ReadLenient(
      Json::parse(R"({"small":300,"f":"wide","b":true,"inner":{"n":[1],"s":"ok"},
                     "list":[1,"x",3],"byNumber":{"1":{"n":1},"one":{"n":2},"2":5},"maybe":{"n":8}})"),
      o, [&](const std::string& m) { errors.push_back(m); }));
  EXPECT_EQ(o.small, 0);       // out of range: kept
  EXPECT_EQ(o.f, 9);           // kept as it was
  EXPECT_TRUE(o.b);            // good members still read
  EXPECT_EQ(o.inner.n, 4);     // bad member of a nested record
  EXPECT_EQ(o.inner.s, "ok");
  EXPECT_EQ(o.list, (std::vector<int>{1, 3}));  // bad element skipped
  ASSERT_EQ(o.byNumber.size(), 1u);             // bad key and bad value skipped
  EXPECT_EQ(o.byNumber.at(1).n, 1);
  ASSERT_TRUE(o.maybe.has_value());
  EXPECT_EQ(o.maybe->n, 8);
  // The six are small, f, inner.n, the second list element, the key "one" and the value under "2".
  // They arrive in reading order, so index 3 is the list element, named by its place in the
  // document, not in the result.
  EXPECT_EQ(errors.size(), 6u);
  EXPECT_NE(errors[0].find("small"), std::string::npos);
  EXPECT_NE(errors[3].find("list[1]"), std::string::npos);
}

TEST(JsonFieldsTest, LenientReadOfANonObjectFails) {
  Outer o;
  int errors = 0;
  EXPECT_FALSE(eng::json::ReadLenient(Json::parse("[1,2]"), o, [&](const std::string&) { ++errors; }));
  EXPECT_EQ(errors, 1);
}

TEST(JsonFieldsTest, ValueConversions) {
  struct Case {
    const char* doc;
    bool ok;
  };
  // 12.0 is accepted for an integer because it is whole, 1.5 isn't. null is an error for a number,
  // but gives an empty text, a fresh record or an empty list.
  const Case cases[] = {
      {R"({"small":"12"})", true},  // numbers in text
      {R"({"small":12.0})", true},
      {R"({"small":1.5})", false},
      {R"({"small":-129})", false},
      {R"({"small":null})", false},
      {R"({"secret":7})", true},  // numbers as text
      {R"({"secret":null})", true},
      {R"({"secret":{}})", false},
      {R"({"b":"TRUE"})", true},
      {R"({"b":"yes"})", false},
      {R"({"f":"NaN"})", true},
      {R"({"inner":null})", true},
      {R"({"list":null})", true},
      {R"({"list":{}})", false},
      {R"({"byNumber":{"x":{}}})", false},
  };
  for (const auto& c : cases) {
    Outer o;
    bool ok = true;
    try {
      eng::json::Read(Json::parse(c.doc), o);
    } catch (const eng::json::ReadError&) {
      ok = false;
    }
    EXPECT_EQ(ok, c.ok) << c.doc;
  }
  Outer o;
  eng::json::Read(Json::parse(R"({"small":"12","secret":7,"f":"Infinity","inner":null})"), o);
  EXPECT_EQ(o.small, 12);
  EXPECT_EQ(o.secret, "7");
  EXPECT_TRUE(std::isinf(o.f));
  EXPECT_EQ(o.inner.n, 4);  // null record member: a fresh one
}

TEST(JsonFieldsTest, NonFiniteFloatsSurviveARoundTrip) {
  Outer o;
  o.f = std::numeric_limits<float>::quiet_NaN();
  const Json j = eng::json::Write(o);
  EXPECT_EQ(j["f"], "NaN");
  Outer back;
  eng::json::Read(j, back);
  // NaN is unequal to itself, so comparing the two floats for equality could never pass.
  EXPECT_TRUE(std::isnan(back.f));
}

TEST(JsonFieldsTest, InvalidUtf8IsReplacedInsteadOfFailingTheDump) {
  Outer o;
  // The length is given as 3: two letters and 0xff, a byte that no valid UTF-8 holds. It comes out
  // as U+FFFD, the bytes EF BF BD searched for below.
  o.secret = std::string("ab\xff", 3);
  const std::string text = eng::json::Dump(eng::json::Write(o));
  EXPECT_NE(text.find("ab\xEF\xBF\xBD"), std::string::npos);
}

}  // namespace
}  // namespace sheep
