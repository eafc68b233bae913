#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>
#include <string>

#include "engine/base/totp.h"
#include "protocol/common.h"
#include "protocol/maintenance.h"
#include "server/app_routes.h"
#include "server/maintenance_routes.h"
#include "server/road_routes.h"
#include "support/local_server_fixture.h"

namespace sheep::server {
namespace {

using nlohmann::json;

constexpr int64_t kNowMs = 1'800'000'000'000;

json Entry(const std::string& id, const std::string& domain) {
  return {{"maintenance_id", id}, {"server_domain", domain}, {"maintenance_type", protocol::maintenance::kTypePlanned},
          {"discourage_clients", true}};
}

class MaintenanceRoutesTest : public ::testing::Test {
 protected:
  void Open(bool control) {
    auto gate = RegisterRoadRoutes(fixture_.server(), {.control = control});
    RegisterAppRoutes(fixture_.server(), gate, {.nowMs = [] { return kNowMs; }});
    RegisterMaintenanceRoutes(fixture_.server(), gate);
  }
  State& state() { return fixture_->state(); }

  json GeneralInfoEntries(const std::string& base) {
    std::string code = eng::Totp::Generate(protocol::kDefaultGeneralInfoCodeSecret, kNowMs / 1000,
                                           protocol::kGeneralInfoCodeDigits,
                                           protocol::kDefaultGeneralInfoCodeStepSeconds, eng::TotpAlgorithm::Sha256);
    auto r = fixture_.Client().Post(base + protocol::kGeneralInfoPath, httplib::Params{{protocol::kFieldOneTimeCode, code}});
    if (!r || r->status != 200) return "no answer";
    return json::parse(r->body).value(protocol::maintenance::kEntriesKey, json());
  }
  int Control(const std::string& entries) {
    auto r = fixture_.Client().Post("/identity" + std::string(kMaintenanceControlPath),
                                    httplib::Params{{kFieldMaintenanceEntries, entries}});
    return r ? r->status : 0;
  }

  LocalServerFixture fixture_;
};

TEST_F(MaintenanceRoutesTest, BothServerKindsAnswerTheKeptEntriesAfterThoseOfTheGeneralInfo) {
  Open(false);
  for (const std::string base : {"/web1", "/app2"}) EXPECT_EQ(GeneralInfoEntries(base), json::array()) << base;

  SetGeneralInfo(state(), {.maintenance_info = json::array({Entry("1", "a.test")})});
  json kept = json::array({Entry("2", "127.0.0.1:1/web1"), Entry("3", "b.test")});
  ASSERT_TRUE(SetMaintenanceEntries(state(), kept));
  json expected = json::array({Entry("1", "a.test"), kept[0], kept[1]});
  for (const std::string base : {"/web1", "/web2", "/app1", "/app2"}) EXPECT_EQ(GeneralInfoEntries(base), expected) << base;

  // What is not a list of entries is refused and the kept ones stay.
  for (const json& bad : {json::object(), json::array({Entry("4", "c.test"), 5}), json("text")}) {
    EXPECT_FALSE(SetMaintenanceEntries(state(), bad)) << bad;
    EXPECT_EQ(GeneralInfoEntries("/web1"), expected);
  }
  // The control route is closed without the control path.
  EXPECT_EQ(Control(json::array().dump()), 404);
  ASSERT_TRUE(SetMaintenanceEntries(state(), json::array()));
  EXPECT_EQ(GeneralInfoEntries("/app1"), json::array({Entry("1", "a.test")}));
}

TEST_F(MaintenanceRoutesTest, AScriptSetsTheEntriesThroughTheControlPath) {
  Open(true);
  json entries = json::array({Entry("7", "127.0.0.1:1/app1")});
  EXPECT_EQ(Control(entries.dump()), 200);
  EXPECT_EQ(GeneralInfoEntries("/web2"), entries);

  for (const char* bad : {"", "not json", "{}", "[1]", R"([{"maintenance_id": "8"}, []])"}) {
    EXPECT_EQ(Control(bad), 400) << bad;
    EXPECT_EQ(GeneralInfoEntries("/web2"), entries) << bad;
  }
  auto get = fixture_.Client().Get("/identity" + std::string(kMaintenanceControlPath));
  ASSERT_TRUE(get);
  EXPECT_EQ(get->status, 405);
  EXPECT_EQ(Control("[]"), 200);
  EXPECT_EQ(GeneralInfoEntries("/web2"), json::array());
}

}  // namespace
}  // namespace sheep::server
