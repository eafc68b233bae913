#include <gtest/gtest.h>

#include "core/player_data.h"
#include "core/server_answers.h"
#include "engine/core/log.h"

using namespace sheep;

namespace {

TEST(ServerAnswers, GetJsonValueByPathTable) {
  const std::string body =
      R"({"result":"success","n":42,"f":1.5,"ok":true,"none":null,"when":"2026-01-02T03:04:05Z",)"
      R"("user":{"user_id":"u7","tags":["a","b"],"info":{"x":1}}})";
  struct Case {
    const char* path;
    std::optional<std::string> want;
  } cases[] = {
      {"result", "success"},
      {"n", "42"},
      {"f", "1.5"},
      {"ok", "true"},
      {"when", "2026-01-02T03:04:05Z"},  // date-like text stays as written
      {"user.user_id", "u7"},
      {"user.tags[1]", "b"},
      {"user.tags", R"(["a","b"])"},
      {"user.info", R"({"x":1})"},
      {"none", std::nullopt},
      {"missing", std::nullopt},
      {"user.missing.deeper", std::nullopt},
      {"user.tags[5]", std::nullopt},
      {"result.inner", std::nullopt},
  };
  eng::LogCapture log;
  for (const auto& c : cases) EXPECT_EQ(GetJsonValueByPath(body, c.path), c.want) << c.path;
  EXPECT_EQ(log.Count(eng::LogLevel::Warning), 0);
}

TEST(ServerAnswers, GetJsonValueByPathOfANonJsonBodyWarnsOnceWithoutTheBody) {
  for (std::string body : {"<html>secret-page-7781</html>", "", "[1,2]"}) {
    eng::LogCapture log;
    EXPECT_EQ(GetJsonValueByPath(body, "result"), std::nullopt) << body;
    EXPECT_EQ(log.Count(eng::LogLevel::Warning), 1) << body;
    EXPECT_TRUE(log.Contains("result"));
    EXPECT_FALSE(log.Contains("secret-page-7781"));
  }
}

TEST(ServerAnswers, ParseServerDateTimeTable) {
  using K = eng::DateTime::Kind;
  const eng::DateTime epoch = eng::DateTime::FromUnixMs(0);
  struct Case {
    const char* text;
    eng::DateTime want;
  } cases[] = {
      {"0", epoch},
      {"1000", epoch.AddSeconds(1)},
      {"-1000", epoch.AddSeconds(-1)},
      {" 1767225600000 ", eng::DateTime(2026, 1, 1, 0, 0, 0, K::Utc)},
      {"2026-03-04T05:06:07Z", eng::DateTime(2026, 3, 4, 5, 6, 7, K::Utc)},
      {"2026-03-04T05:06:07.5Z", eng::DateTime(2026, 3, 4, 5, 6, 7, K::Utc).AddSeconds(0.5)},
      // No offset: UTC, whatever the device's culture or zone.
      {"2026-03-04 05:06:07", eng::DateTime(2026, 3, 4, 5, 6, 7, K::Utc)},
      {"2026-03-04T07:06:07+02:00", eng::DateTime(2026, 3, 4, 5, 6, 7, K::Utc)},
      {"2026-03-04", eng::DateTime(2026, 3, 4, 0, 0, 0, K::Utc)},
      // Not a time: the minimum, which callers read as "no time".
      {"", eng::DateTime::Min()},
      {"soon", eng::DateTime::Min()},
      {"12.5", eng::DateTime::Min()},
      {"03/04/2026 05:06:07", eng::DateTime::Min()},
      {"99999999999999999", eng::DateTime::Min()},  // past year 9999
      {"99999999999999999999", eng::DateTime::Min()},  // past 64 bits
  };
  for (const auto& c : cases) {
    eng::DateTime got = ParseServerDateTime(c.text);
    EXPECT_EQ(got, c.want) << c.text;
    if (got != eng::DateTime::Min()) {
      EXPECT_EQ(got.kind(), K::Utc) << c.text;
    }
  }
}

TEST(ServerAnswers, ErrorRecordReadsCodeAndMessageOrNothing) {
  GetErrorResultObject withCode;
  EXPECT_TRUE(ReadServerAnswer(R"({"errors":{"code":"name_taken","message":"Taken"}})", withCode));
  EXPECT_EQ(withCode.errors.code, "name_taken");
  EXPECT_EQ(withCode.errors.message, "Taken");

  // Without `errors` the code is empty: the road then files the answer by its status alone.
  for (const char* body : {R"({"detail":"boom"})", R"({"errors":null})", R"({"errors":{"code":null}})"}) {
    GetErrorResultObject none;
    EXPECT_TRUE(ReadServerAnswer(body, none)) << body;
    EXPECT_TRUE(none.errors.code.empty()) << body;
  }
  GetErrorResultObject notJson;
  EXPECT_FALSE(ReadServerAnswer("Internal Server Error", notJson));
}

TEST(ServerAnswers, UserRecordDefaultsAndSavedFormRoundTrip) {
  GetUserResultObject fresh;
  ASSERT_EQ(fresh.user_settings.size(), 1u);  // one entry with defaults
  EXPECT_FALSE(fresh.user_settings[0].parental_setting_no_purchases);

  GetUserResultObject user;
  ASSERT_TRUE(ReadServerAnswer(
      R"({"uid":"fb1","user_id":"u1","user_name":"shepherd","admin_level":2,"unknown_key":[1],)"
      R"("user_settings":[{"parental_setting_set_under_18":true,"visible_name_profanity_state":-7}],)"
      R"("user_app_info":{"time_started":"1000"},"points_info":{"level":"3"}})",
      user));
  EXPECT_EQ(user.user_id, "u1");
  EXPECT_EQ(user.admin_level, 2);
  EXPECT_TRUE(user.user_settings.at(0).parental_setting_set_under_18);
  EXPECT_EQ(user.user_settings.at(0).visible_name_profanity_state, -7);
  EXPECT_EQ(ParseServerDateTime(user.user_app_info.time_started), eng::DateTime::FromUnixMs(1000));

  // The player data keeps the record; written and read back it is the same.
  PlayerData data;
  data.user = user;
  PlayerData back = eng::json::Read<PlayerData>(eng::json::Write(data));
  ASSERT_TRUE(back.user.has_value());
  EXPECT_EQ(eng::json::WriteText(*back.user), eng::json::WriteText(user));

  // A save written while the record was kept as raw JSON (with nulls) still reads.
  auto old = eng::json::Write(PlayerData{});
  old["user"] = eng::json::Json::parse(R"({"user_id":"u9","full_name":null,"user_settings":[]})");
  PlayerData fromOld = eng::json::Read<PlayerData>(old);
  ASSERT_TRUE(fromOld.user.has_value());
  EXPECT_EQ(fromOld.user->user_id, "u9");
  EXPECT_TRUE(fromOld.user->full_name.empty());
  EXPECT_TRUE(fromOld.user->user_settings.empty());
}

TEST(ServerAnswers, GeneralInfoReadsItsMaintenanceEntries) {
  GeneralInfoFromTolvernAppsResult info;
  ASSERT_TRUE(ReadServerAnswer(
      R"({"server_time":1,"maintenance_info":[{"maintenance_id":"7","server_domain":"web1","discourage_clients":true},)"
      R"({"maintenance_id":"8","resolved":"true"}]})",
      info));
  ASSERT_EQ(info.maintenance_info.size(), 2u);
  EXPECT_EQ(info.maintenance_info[0].server_domain, "web1");
  EXPECT_TRUE(info.maintenance_info[0].discourage_clients);
  EXPECT_TRUE(info.maintenance_info[1].resolved);
  GeneralInfoFromTolvernAppsResult empty;
  EXPECT_TRUE(ReadServerAnswer("{}", empty));
  EXPECT_TRUE(empty.maintenance_info.empty());
}

}  // namespace
