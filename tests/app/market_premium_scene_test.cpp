// The market panel's top sections in the app's own scene, by taps: the store
// products' buttons with their prices and badges, the restore button, and a
// premium player's gifts box whose collect button opens the received-items box.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/signed_in_main_scene.h"
#include "engine/gfx/screen_capture.h"
#include "engine/input/input_script.h"
#include "engine/native/natives.h"
#include "engine/native/store_billing.h"
#include "market/market_manager_script.h"
#include "market/market_store_scene.h"
#include "protocol/premium.h"
#include "protocol/purchases.h"
#include "support/account_test_support.h"
#include "engine/ui/layout.h"
#include "ui/vertical_layout_refresh.h"

namespace {

using sheep::MarketManagerScript;
namespace wire = protocol::purchases;

constexpr const char* kHolder = "MainUICanvas/ParentSafeArea/CanvasInnerHolder/";
constexpr const char* kContent = "MarketPanel/Window/View/Content/";

class MarketPremiumSceneTest : public testing_support::SignedInMainSceneTest {
 protected:
  void SetUp() override {
    eng::Natives::Set<eng::StoreBilling>(store);
    SignedInMainSceneTest::SetUp();
    SignInAgainstScriptedServer();
    sheep::PlayerData& data = hub().GetPlayerData();
    data.appUser->allow_in_app_purchases_for_user = true;
    data.appUser->top_vip_tier = 1;
    data.appUser->top_vip_tier_info_start_time = hub().GetServerCorrectedNow().AddDays(-2.0 / 24).ToIso8601();
    data.appUser->pellowvarne_user.time_started = hub().GetServerCorrectedNow().AddDays(-1).ToIso8601();
    hub().userBaseScript->OnAppUserReCheck();  // as a fresh record from the first call does
    hub().TopPanelTransform->SetActive(true);
    engine->Step(3);  // the store's products arrive, the recheck runs
  }
  void TearDown() override { eng::Natives::Clear(); }

  MarketManagerScript& market() { return *hub().marketManagerScript; }
  // Opens the panel by its icon. The panel's list places its sections by the
  // heights of the pass before; taking each section's own height in the same
  // pass stacks them at once (the panel's list does not do so yet).
  void OpenMarket() {
    market().marketPanelContentTransform->Get<eng::ui::LinearLayout>()->controlChildHeight = true;
    market().marketPanelVerticalLayoutRefresh->SetDirty();
    Tap("TopPanel/Bar/MarketButton");
  }
  void Tap(const std::string& path) {
    ASSERT_TRUE(eng::InputScript().TapNode(kHolder + path)) << path;
    engine->Step(3);
  }
  eng::Node* NewestDialog() {
    auto& open = hub().tolvernWarningManager->allCreatedCurrentWarnings;
    for (auto it = open.rbegin(); it != open.rend(); ++it)
      if (it->get()) return it->get();
    return nullptr;
  }
  std::string Texts(const std::string& path) {
    return testing_support::TextsUnder(engine->world().FindRoot("MainUICanvas")->Find(
        std::string("ParentSafeArea/CanvasInnerHolder/") + path));
  }

  std::shared_ptr<eng::ScriptedStoreBilling> store = testing_support::MakeTestStore();
};

TEST_F(MarketPremiumSceneTest, ThePanelsTopShowsThePacksAndAPremiumPlayerCollectsTheGiftsByTap) {
  OpenMarket();
  ASSERT_TRUE(market().marketPanel->activeInHierarchy());
  const std::string packs = Texts(std::string(kContent) + "StoreProducts");
  EXPECT_NE(packs.find("$4.99"), std::string::npos) << packs;
  EXPECT_NE(packs.find("+9%"), std::string::npos) << "the medium pack's badge";
  EXPECT_FALSE(market().PurchaseTransform(wire::kPremiumProduct)->button->node().activeSelf())
      << "no premium button for a premium player";
  ASSERT_TRUE(market().collectPremiumGiftsButton->activeInHierarchy());
  EXPECT_TRUE(market().firstDaysFirstPurchaseOffer->activeInHierarchy());
  EXPECT_NE(Texts(std::string(kContent) + "Premium").find("1650"), std::string::npos);
  if (const char* keep = std::getenv("SHEEP_KEEP_SCREENSHOTS"))
    eng::CaptureScreen()->WritePng(std::filesystem::path(keep) / "market_panel_top.png");

  net->On("POST", std::string("*") + protocol::premium::kClaimGiftsPath)
      .Reply(200, R"({"updated_currency_info":[{"name":"gem","count":"50","change":"50"}],)"
                  R"("last_time_premium_benefits_claimed":")" +
                      hub().GetServerCorrectedNow().ToIso8601() + "\"}");
  Tap(std::string(kContent) + "Premium/PremiumGiftsBox/CollectButton");
  ASSERT_TRUE(engine->RunUntil([&] { return NewestDialog() != nullptr; }, 15));
  EXPECT_NE(testing_support::TextsUnder(NewestDialog()).find("50"), std::string::npos);
  EXPECT_TRUE(market().collectPremiumGiftsCountdown->activeInHierarchy()) << "the next gifts count down";
}

TEST_F(MarketPremiumSceneTest, TheRestoreButtonAsksTheStoreToRestore) {
  int restores = 0;
  store->onRestoreCompleted.Add([&](const eng::StoreTransactionsResult&, const std::string&) { ++restores; });
  OpenMarket();
  Tap(std::string(kContent) + "StoreProducts/RestorePurchasesButton");
  EXPECT_TRUE(engine->RunUntil([&] { return restores == 1; }, 5));
}

}  // namespace
