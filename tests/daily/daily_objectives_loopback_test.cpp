// Collecting against the local server over loopback: a collect the server
// refuses (its reward was already taken on another device) leaves the
// balances as they were before the tap, and the panel offers it no more once
// the list is fetched again.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/currency_functions_script.h"
#include "core/server_answers.h"
#include "daily/daily_objectives_manager_script.h"
#include "daily/daily_objectives_scene.h"
#include "engine/core/log.h"
#include "protocol/daily_objectives.h"
#include "server/all_routes.h"
#include "server/app_routes.h"
#include "server/clock.h"
#include "server/currency_ledger.h"
#include "server/daily_objectives.h"
#include "support/loopback_scene.h"
#include "ui/easy_find_in_parent.h"

namespace {

using sheep::DailyObjectivesManagerScript;
namespace wire = protocol::daily_objectives;
using nlohmann::json;

// Both ends live in one process: the fixture's server answers over loopback, while hub() reaches
// the device side of the same account.
class DailyObjectivesLoopbackTest : public testing_support::LoopbackSceneTest {
 protected:
  void SetUp() override {
    // The routes go in before the scene loads, so requests made while it starts already find their
    // handlers.
    sheep::server::RegisterAllRoutes(server.server());
    LoadLoopbackScene("ObjectivesLoopback", {"refresh-secret-7", "w-u7", "u7"}, [this](eng::SceneBuilder& b) {
      testing_support::BuildObjectivesScene(b, {server->WebsiteBase(0)}, {server->AppBase(0)});
    });
    engine->Frame();
  }
  DailyObjectivesManagerScript& objectives() { return *hub().dailyObjectivesManagerScript; }
  eng::Decimal Cash() { return hub().userBaseScript->currencyFunctionsScript->GetCurrencyAmount("cash"); }
};

TEST_F(DailyObjectivesLoopbackTest, ACollectRefusedAtTheServerLeavesTheBalancesAsBeforeTheTap) {
  eng::LogCapture log;
  // The server's list, with the trash objective finished and already collected.
  json list;
  // The answer is built from the record after the edit, so the server and the device's copy
  // describe the same objectives and will differ just in the collected flag changed below.
  server->state().Update([&](sheep::server::Records& doc) {
    json& record = sheep::server::SettledObjectivesIn(doc, "u7", sheep::server::UnixMsNow());
    for (json& o : record["objectives"])
      if (o["objective_type"] == wire::kTypeClearTrash) {
        o["current_score"] = o["target_score"];
        o["collected"] = true;
      }
    list = sheep::server::ObjectivesListAnswer(record);
    // Both sides start from 40 cash and 2 gem, so any difference later comes from the collect.
    sheep::server::AppAccountRecordIn(doc, "u7", hub().appid)["currencies"] = {{"cash", "40"}, {"gem", "2"}};
  });
  // The device still holds it as waiting to be collected.
  sheep::DailyObjectivesListResult kept;
  ASSERT_TRUE(sheep::ReadServerAnswer(list.dump(), kept));
  // Score and target stay equal, so with the flag cleared the row counts as finished and offers
  // its collect button.
  for (auto& o : kept.daily_objectives_list)
    if (o.objective_type == wire::kTypeClearTrash) o.collected = false;
  sheep::PlayerData& data = hub().GetPlayerData();
  data.user_daily_objectives_list_result = kept;
  data.userCurrency = {{"cash", eng::Decimal(40)}, {"gem", eng::Decimal(2)}};
  objectives().DrawDailyObjectives();
  eng::Node* row = nullptr;
  for (auto& r : objectives().dailyObjectiveRows)
    if (sheep::PartOf(r.get(), DailyObjectivesManagerScript::kRowCollectButton)->activeSelf()) row = r.get();
  ASSERT_NE(row, nullptr);

  sheep::PartOf(row, DailyObjectivesManagerScript::kRowCollectButton)->Get<eng::ui::Button>()->onClick();
  // No frame runs between the tap and this check, so the 100 on top of 40 was added inside the
  // click handler, before any answer.
  EXPECT_EQ(Cash(), eng::Decimal(140)) << "credited at the tap";
  // The refusal has to travel back through real frames; if the balance has not returned in time,
  // the log is printed to show why.
  ASSERT_TRUE(engine->RunUntil([&] { return Cash() == eng::Decimal(40); }, 30)) << log.All();
  // Checked at the moment the balance is back: the undo also clears the device's collected flag. A
  // list fetched later carries the server's flag and takes the button away.
  EXPECT_TRUE(sheep::PartOf(row, DailyObjectivesManagerScript::kRowCollectButton)->activeSelf());
  eng::Decimal serverCash;
  server->state().Update([&](sheep::server::Records& doc) {
    // Read from the server's own records, since the device's 40 alone would not show that the
    // server paid nothing.
    serverCash = sheep::server::CurrencyBalance(sheep::server::AppAccountRecordIn(doc, "u7", hub().appid), "cash");
  });
  EXPECT_EQ(serverCash, eng::Decimal(40)) << "nothing paid twice";
  // The session was opened with this token, and even the failing path must not write it to the
  // log.
  EXPECT_FALSE(log.Contains("refresh-secret-7"));
}

}  // namespace
