// A new guest grows a farm against the local server over loopback, through
// the client's own calls: the farm house is built and upgraded, the worker
// housing built, a certificate star whose needs the farm now meets is bought
// (and the tutorial state that purchase reports reaches the server), and the
// first road area opened by the farm house takes a road. Then what a client
// could fake is refused and changes nothing at the server: a star whose needs
// are not met, an upgrade past the awards' cap, and a full-score game
// submitted the moment its session opened.
#include <gtest/gtest.h>

#include <httplib.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>

#include "core/add_manager.h"
#include "core/main_script.h"
#include "core/player_data.h"
#include "core/server_answers.h"
#include "core/user_base_functions_script.h"
#include "engine/core/log.h"
#include "farm/cert_scene.h"
#include "farm/farm_cert_stars_script.h"
#include "farm/farm_manager_script.h"
#include "gameplay/game_play_manager_script.h"
#include "protocol/building_economy.h"
#include "protocol/certificates.h"
#include "protocol/farm.h"
#include "protocol/game_sessions.h"
#include "server/all_routes.h"
#include "server/app_routes.h"
#include "server/farm_state.h"
#include "support/loopback_scene.h"
#include "tutorial/tutorial_manager_script.h"

using namespace sheep;
using nlohmann::json;
namespace farm_wire = protocol::farm;

namespace {

constexpr const char* kRefresh = "refresh-secret-5";
constexpr const char* kUser = "u5";

class FarmGrowthLoopbackTest : public testing_support::LoopbackSceneTest {
 protected:
  void SetUp() override {
    sheep::server::RegisterAllRoutes(server.server());
    LoadLoopbackScene("FarmGrowthLoopback", {kRefresh, "w-u5", kUser}, [this](eng::SceneBuilder& b) {
      testing_support::BuildCertScene(b, {server->AppBase(0)}, {server->WebsiteBase(0)});
      MainScript& h = *b.world().FindRoot("Hub")->Get<MainScript>();
      AddManager(b.Object("Tutorial"), h, &MainScript::tutorialManagerScript);
      AddManager(b.Object("GameClient"), h, &MainScript::gameClientBasicScript);
      AddManager(b.Object("Game"), h, &MainScript::gamePlayManagerScript);
    });
    server->state().Update([&](sheep::server::Records& doc) {
      sheep::server::AppAccountRecordIn(doc, kUser, hub().appid) = {
          {"currencies", {{"cash", "5000"}, {"gem", "20"}, {"simple_screw", "10"}}}};
    });
    engine->Frame();
    hub().userBaseScript->FirstCallToAppServers(false);
    ASSERT_TRUE(engine->RunUntil(
        [&] {
          return !data().appUser->user_currency_info.cash.empty() && data().saved_user_buildings_info &&
                 data().general_building_level_info && data().farm_cert_stars_info;
        },
        30))
        << log.All();
  }

  PlayerData& data() { return hub().GetPlayerData(); }
  FarmManagerScript& farm() { return *hub().farmManagerScript; }
  FarmCertStarsScript& certs() { return *farm().farmCertStarsScript; }
  GamePlayManagerScript& game() { return *hub().gamePlayManagerScript; }
  void Await(const eng::RoutineHandle& call) {
    ASSERT_TRUE(engine->RunUntil([&] { return !call.Running(); }, 30)) << log.All();
  }
  // Builds the next level of a building and finishes it at once for gems.
  void BuildLevel(int kind) {
    Await(farm().BuyUpgradeBuildingCall(kind, 0));
    const auto* record = data().saved_user_buildings_info->FindBuilding(kind, 0);
    ASSERT_TRUE(record && record->in_construction) << log.All();
    const double left = std::chrono::duration<double>(ParseServerDateTime(record->construction_end_time) -
                                                      hub().GetServerCorrectedNow())
                            .count();
    Await(farm().FinishUpgradeBuildingWithGemCall(kind, 0, FarmManagerScript::GetFinishUpgradeGemCost(left)));
  }
  json ServerFarm() {
    json farmRecord;
    server->state().Read([&](const sheep::server::Records& doc) {
      if (const json* found = sheep::server::FindFarmUserRecord(doc, kUser)) farmRecord = *found;
    });
    return farmRecord;
  }
  int ServerLevel(int kind) {
    json farmRecord = ServerFarm();
    const json* b = sheep::server::FindFarmBuilding(farmRecord, kind, 0);
    return b ? b->value("level", -1) : -1;
  }
  // Posted as the guest, past the client's own checks, with a token renewed
  // before (a renewal is a change of its own).
  RouteAnswer Post(const char* path, httplib::Params form, const std::string& token) {
    return server.PostAppAsGuest(path, std::move(form), token, hub().appid);
  }

  eng::LogCapture log;
};

TEST_F(FarmGrowthLoopbackTest, ANewGuestGrowsAFarmAndWhatItCannotHaveIsRefusedWithoutAChange) {
  // A new farm: every building's place at level 0.
  ASSERT_NE(data().saved_user_buildings_info->FindBuilding(building_kind::FarmHouse, 0), nullptr);
  EXPECT_EQ(data().saved_user_buildings_info->FindBuilding(building_kind::FarmHouse, 0)->level, 0);

  BuildLevel(building_kind::FarmHouse);
  BuildLevel(building_kind::FarmHouse);
  BuildLevel(building_kind::WorkerHousing);
  EXPECT_EQ(ServerLevel(building_kind::FarmHouse), 2);
  EXPECT_EQ(ServerLevel(building_kind::WorkerHousing), 1);

  // The workers' certificate: farm house 2 and FarmStatB 20, which the farm now reaches.
  const CertStarStatus status = farm().GetCertStarNeeds(farm_wire::kCertWorkerRightsFoundation);
  ASSERT_TRUE(status.hasNextStar && status.canBuyNextStar);
  Await(certs().BuyFarmCertNextLevelCall(farm_wire::kCertWorkerRightsFoundation));
  EXPECT_EQ(ServerFarm()["user_cert_stars_info"].value("worker_rights_foundation_stars", 0), 1) << log.All();
  EXPECT_EQ(data().appUser->user_currency_info.cash, "2876");  // 5000 less 240, 240, 144 and the star's 1500
  ASSERT_TRUE(engine->RunUntil(
      [&] {
        const auto& states = data().user_tutorial_finished_states;
        return states && states->farm_certificate_purchase_available;
      },
      30))
      << log.All();

  // The star's road awards; the farm house's level 2 opens the first area, where batch 19 lies.
  certs().SelectRoadBatch(19);
  Await(certs().BuildRoadBatchCall());
  EXPECT_TRUE(ServerFarm()["opened_road_batches_blob"][19].get<bool>()) << log.All();

  // What the client's own checks would not send, and a game that was never played.
  const std::string token = server.GuestToken(kRefresh);
  json before = server->state().Snapshot();
  // The beautiful farms' first star needs a building with a special skin.
  RouteAnswer unmet = Post(protocol::certificates::kBuyCertStarPath,
                           {{protocol::certificates::kFieldCertName, farm_wire::kCertBeautifulFarmsComitee}}, token);
  EXPECT_EQ(unmet.code, protocol::certificates::kCodeCertNeedsNotMet);
  RouteAnswer capped = Post(protocol::building_economy::kBuyUpgradeBuildingPath,
                            {{farm_wire::kFieldBuildingType, "8"}, {farm_wire::kFieldBuildingSlotIndex, "0"}}, token);
  EXPECT_EQ(capped.code, protocol::building_economy::kCodeAwardCapReached) << "the gem mine's award comes at 4 stars";
  EXPECT_EQ(server->state().Snapshot(), before);

  ASSERT_TRUE(engine->RunUntil([&] { return hub().gameClientBasicScript->userGameClientBasicInUse.has_value(); }, 30));
  game().FetchUserGameTypeScoresInfoFromServer();
  game().StartNewGameTypeSessionCall(GamePlayType::Jump);
  ASSERT_TRUE(engine->RunUntil(
      [&] { return data().user_game_type_scores_info_result && !game().gameClientBasic_game_temp_random_key.empty(); },
      30))
      << log.All();
  engine->RunFor(0.2);
  before = server->state().Snapshot();
  game().SubmitNewGameScoreCall(GamePlayType::Jump, 31'000, 30, 30, game().gameClientBasic_game_temp_random_key);
  ASSERT_TRUE(engine->RunUntil([&] { return game().lastSubmitResult.playTimeMismatch; }, 30)) << log.All();
  EXPECT_EQ(server->state().Snapshot(), before);
}

}  // namespace
