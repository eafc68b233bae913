/*
 * Builds the node tree that the objectives manager draws into and a fixture that runs it against
 * scripted replies. BuildObjectivesScene starts from the manual account scene, adds the currency
 * and objectives managers to its hub, and then hands the manager its nodes; ObjectiveRow makes
 * both rows that the manager fills by part index. ObjectivesSceneTest installs the transport,
 * loads that scene, signs in and fills in the account, in that order, because the currency amounts
 * are read from the account record. Tests then act through the accessors and count requests in the
 * transport's record.
 */
#pragma once
// A signed-in player's scene with the objectives panel built as small as the
// manager reaches it: the two holders with a title each, the row prototype,
// the all-done row, the open button's two looks, eight stars and the two
// countdowns; the account on a scripted transport with its currencies.
#include <memory>
#include <string>
#include <vector>

#include "core/add_manager.h"
#include "core/currency_functions_script.h"
#include "core/main_script.h"
#include "core/user_base_functions_script.h"
#include "daily/daily_objectives_manager_script.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "support/account_test_support.h"
#include "support/engine_fixture.h"
#include "support/scripted_transport.h"
#include "ui/easy_find_in_parent.h"
#include "ui/localized_text_paragraph.h"
#include "ui/show_countdown_text_script.h"
#include "ui/vertical_layout_refresh.h"

namespace testing_support {

inline eng::Node& ObjectiveRow(eng::SceneBuilder& b, eng::Node& parent, const char* name) {
  eng::Node& row = b.Ui(name, &parent);
  b.Add<eng::ui::OpacityGroup>(row);
  eng::Node& header = b.Ui("Header", &row);
  b.Add<eng::ui::Text>(header);
  b.Add<sheep::LocalizedTextParagraph>(header);
  eng::Node& progress = b.Ui("Progress", &row);
  b.Add<eng::ui::Text>(progress);
  eng::Node& bar = b.Ui("Bar", &row);
  eng::Node& fill = b.Ui("Fill", &bar);
  b.Add<eng::ui::Image>(fill);
  eng::Node& collect = b.Ui("Collect", &row);
  b.Add<eng::ui::Button>(collect);
  eng::Node& mark = b.Ui("Mark", &row);
  eng::Node& reward = b.Ui("Reward", &row);
  b.Add<eng::ui::Text>(reward);
  // PartOf looks parts up by position, so this order has to match the manager's kRow constants.
  // The fill is listed rather than the bar around it; tests reach the bar as the fill's parent.
  b.Add<sheep::EasyFindInParent>(row).easyAccess = {&header, &progress, &fill, &collect, &mark, &reward};
  return row;
}

inline void BuildObjectivesScene(eng::SceneBuilder& b, std::vector<std::string> websites,
                                 std::vector<std::string> apps) {
  // This has to come first: the Hub and Canvas roots looked up next are dereferenced without a
  // check.
  BuildManualAccountScene(b, std::move(websites), std::move(apps));
  sheep::MainScript& hub = *b.world().FindRoot("Hub")->Get<sheep::MainScript>();
  eng::Node& canvas = *b.world().FindRoot("Canvas");
  sheep::AddManager(b.Object("Currencies"), hub, *hub.userBaseScript,
                    &sheep::UserBaseFunctionsScript::currencyFunctionsScript);
  auto& o = sheep::AddManager(b.Object("Objectives"), hub, &sheep::MainScript::dailyObjectivesManagerScript);
  eng::Node& panel = b.Ui("Panel", &canvas, false);
  o.dailyObjectivesPanel = &panel;
  o.dailyObjectivesPanel_verticalLayoutRefresh = &b.Add<sheep::VerticalLayoutRefresh>(panel);
  eng::Node& daily = b.Ui("Daily", &panel);
  // The title is the holder's first child, so the holder contains a node that is not a row.
  b.Ui("DailyTitle", &daily);
  o.dailyObjectivesPanel_ObjectivePrototype = &ObjectiveRow(b, daily, "Prototype");
  o.dailyObjectivesPanel_FinishAllToGetRewardText = &ObjectiveRow(b, daily, "AllDone");
  o.dailyObjectivesPanel_dailyObjectivesListHolder = &daily;
  eng::Node& weekly = b.Ui("Weekly", &panel);
  b.Add<sheep::VerticalLayoutRefresh>(weekly);
  o.dailyObjectivesPanel_weeklyObjectivesListHolder = &weekly;
  o.dailyObjectivesPanelOpenButtonNormal = &b.Ui("OpenNormal", &canvas);
  o.dailyObjectivesPanelOpenButtonClaimable = &b.Ui("OpenClaimable", &canvas, false);
  // Two separate sprite objects, because a full star is told from an empty one by comparing
  // pointers.
  o.star_icon = std::make_shared<eng::ui::Sprite>();
  o.star_icon_empty = std::make_shared<eng::ui::Sprite>();
  for (int i = 0; i < 8; ++i)
    o.dailyObjectivesPanelButtonStarsList.emplace_back(&b.Add<eng::ui::Image>(b.Ui("Star", &canvas)));
  // The list holds the addresses of the manager's two fields, so one loop body can build a
  // countdown and store it in the right field.
  for (auto* countdown : {&o.dailyObjectivesCountdownScript, &o.weeklyObjectivesCountdownScript}) {
    eng::Node& text = b.Ui("Countdown", &panel);
    b.Add<eng::ui::Text>(text);
    auto& script = b.Add<sheep::ShowCountdownTextScript>(text);
    script.mainscript = &hub;
    *countdown = &script;
  }
}

// Leaves a signed-in guest with 100 cash and 10 gem, and the list throttle's opening seconds
// already over.
class ObjectivesSceneTest : public EngineTest {
 protected:
  static constexpr const char* kApp = "https://app1.test";

  void SetUp() override {
    eng::World::RegisterScene("ObjectivesSceneTest",
                              [](eng::SceneBuilder& b) { BuildObjectivesScene(b, {"https://web1.test"}, {kApp}); });
    // The transport takes its time from the engine's clock and is installed before the scene
    // loads, so that the scene's first requests are scripted too.
    net = std::make_shared<eng::ScriptedTransport>([this] { return clock->RealNow(); });
    engine->SetTransport(net);
    engine->world().LoadSceneNow("ObjectivesSceneTest");
    engine->Step();
    account().appserverurl = kApp;
    SignInGuestWithFreshToken(data(), account());
    data().user = UserRecord("w-u1", "u1");
    data().appUser = sheep::AppUserObject{};
    // Amounts are given by position: the first is cash, the second gem. They have to be in place
    // before InitCurrencyFromAppUser reads them.
    data().appUser->user_currency_info = {"100", "10", "0", "0", "0"};
    account().currencyFunctionsScript->InitCurrencyFromAppUser();
    engine->RunFor(6);  // past the first seconds in which no list is fetched
  }

  sheep::MainScript& hub() { return *engine->world().FindRoot("Hub")->Get<sheep::MainScript>(); }
  sheep::UserBaseFunctionsScript& account() { return *hub().userBaseScript; }
  sheep::DailyObjectivesManagerScript& objectives() { return *hub().dailyObjectivesManagerScript; }
  sheep::PlayerData& data() { return hub().GetPlayerData(); }
  sheep::AppUserObject_user& user() { return data().appUser->pellowvarne_user; }
  eng::Decimal Amount(const char* key) { return account().currencyFunctionsScript->GetCurrencyAmount(key); }
  // Counts from the start of the test by the end of the address, so callers compare with an
  // earlier count when they want one step's requests.
  size_t Sent(const char* path) const {
    size_t n = 0;
    for (auto& r : net->sent()) n += r.url.ends_with(path) ? 1 : 0;
    return n;
  }

  std::shared_ptr<eng::ScriptedTransport> net;
};

}  // namespace testing_support
