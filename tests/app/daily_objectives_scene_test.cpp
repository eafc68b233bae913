// The objectives panel in the app's own scene: the button under the top bar
// opens it by a tap, shows one collectable row among the others with the
// two renewal countdowns, and closes again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/main_script.h"
#include "daily/daily_objectives_manager_script.h"
#include "engine/gfx/screen_capture.h"
#include "engine/input/input_script.h"
#include "engine/scene/world.h"
#include "engine/ui/graphic.h"
#include "protocol/daily_objectives.h"
#include "support/daily_objectives_support.h"
#include "support/account_test_support.h"
#include "ui/show_countdown_text_script.h"
#include "app/signed_in_main_scene.h"

using namespace sheep;
namespace wire = protocol::daily_objectives;
using testing_support::Obj;

namespace {

constexpr const char* kHolder = "MainUICanvas/ParentSafeArea/CanvasInnerHolder/";

class DailyObjectivesSceneTest : public testing_support::SignedInMainSceneTest {
 protected:
  DailyObjectivesManagerScript& objectives() { return *hub().dailyObjectivesManagerScript; }
  // Takes a path below kHolder. The queued tap is spread over frames, so the engine runs all the
  // pending ones plus one more for the panel to react. A failed ASSERT_TRUE returns from this
  // helper alone; the calling test carries on and fails again at its own checks.
  void Tap(const std::string& path) {
    eng::InputScript in;
    ASSERT_TRUE(in.TapNode(kHolder + path)) << path;
    engine->Step(in.framesPending() + 1);
  }
};

TEST_F(DailyObjectivesSceneTest, TheTopButtonOpensThePanelWithACollectableRowAndTheCountdowns) {
  PlayerData& data = hub().GetPlayerData();
  data.appUser = AppUserObject{};
  const eng::DateTime now = hub().GetServerCorrectedNow();
  // One hour past midnight of the server's current day, for instance 01:00 on whatever date the
  // test runs, so the stamp follows the clock instead of ageing.
  data.appUser->pellowvarne_user.last_time_daily_objectives_refreshed = now.Date().AddSeconds(3600).ToIso8601();
  // Same value as the list's counter below; change the two together so that the user record and
  // the list describe one state.
  data.appUser->pellowvarne_user.daily_objectives_state_save_counter = 3;
  DailyObjectivesListResult list;
  list.daily_objectives_state_save_counter = 3;
  // One objective for each look of a row. The first stands at 5 of 5 and offers "Collect", the
  // second shows "1 / 3" and names Jump through its last argument, the third is full and already
  // collected, hence "Done". The fourth has 1 as its third argument, which puts it among the
  // weekly rows with "40 / 100".
  list.daily_objectives_list = {Obj(1, wire::kTypePlayGames, 0, 5, 5), Obj(2, wire::kTypePlayGamesOfType, 0, 1, 3, false, 1),
                                Obj(3, wire::kTypeClearTrash, 0, 2, 2, true), Obj(4, wire::kTypeEarnLeaguePoints, 1, 40, 100)};
  list.per_daily_objective_rewards = {{"cash", "100"}};
  list.per_weekly_objective_rewards = {{"gem", "5"}};
  list.all_daily_objectives_completed_rewards = {{"gem", "3"}};
  data.user_daily_objectives_list_result = list;
  objectives().DrawDailyObjectives();
  hub().TopPanelTransform->SetActive(true);  // as the signed-in main panels show it
  engine->RunFor(7);  // the start-up's notices of the missing servers have gone
  // Objective 1 is full but uncollected, so the open button must already carry its claimable mark
  // while the panel is still closed.
  EXPECT_TRUE(objectives().dailyObjectivesPanelOpenButtonClaimable->activeSelf());

  Tap("TopPanel/topPanelDailyObjectivesButton");
  ASSERT_TRUE(objectives().dailyObjectivesPanel->activeInHierarchy());
  engine->RunFor(1.5);
  ASSERT_EQ(objectives().dailyObjectiveRows.size(), 3u);
  ASSERT_EQ(objectives().weeklyObjectiveRows.size(), 1u);
  const std::string texts = testing_support::TextsUnder(objectives().dailyObjectivesPanel.get());
  for (const char* shown : {"Play 5 games of any kind", "Play 3 Jump games", "1 / 3", "40 / 100", "Collect", "Done"})
    EXPECT_NE(texts.find(shown), std::string::npos) << shown << " in\n" << texts;
  for (auto* countdown : {objectives().dailyObjectivesCountdownScript.get(),
                          objectives().weeklyObjectivesCountdownScript.get()}) {
    // now was read before the frames run above, so the target is compared with the start of the
    // test, not with the present moment.
    EXPECT_GT(countdown->TargetTime(), now);
    EXPECT_FALSE(countdown->node().Get<eng::ui::Text>()->text().empty());
  }
  // Captured while the panel is open, because the next tap closes it.
  auto picture = eng::CaptureScreen();
  if (const char* keep = std::getenv("SHEEP_KEEP_SCREENSHOTS"))
    picture->WritePng(std::filesystem::path(keep) / "daily_objectives_panel.png");

  Tap("DailyObjectivesPanel/Content/CloseButton");
  EXPECT_FALSE(objectives().dailyObjectivesPanel->activeSelf());
}

}  // namespace
