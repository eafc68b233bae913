// A store purchase in the app's own scene, by taps: a paid action short of
// gems opens the missing-currency prompt, its pack button buys through the
// store, and the claim's answer opens the received-items box.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/client_options.h"
#include "app/signed_in_main_scene.h"
#include "core/main_script.h"
#include "core/user_base_functions_script.h"
#include "engine/gfx/screen_capture.h"
#include "engine/input/input_script.h"
#include "engine/native/natives.h"
#include "engine/native/store_billing.h"
#include "market/market_manager_script.h"
#include "protocol/purchases.h"
#include "support/account_test_support.h"
#include "support/scripted_transport.h"
#include "ui/tolvern_warning_manager.h"

using namespace sheep;
namespace wire = protocol::purchases;

namespace {

// The button under `node` whose label holds `part`.
eng::ui::Button* ButtonWithTextPart(eng::Node* node, const std::string& part) {
  // Accepting null lets callers pass NewestDialog() straight in and makes "no dialog" and "no such
  // button" the same answer.
  if (!node) return nullptr;
  // A matching text with no button above it does not end the search; its children and then its
  // siblings are still tried. The walk is depth first, so the first match in child order wins.
  if (auto* text = node->Get<eng::ui::Text>(); text && text->text().find(part) != std::string::npos)
    if (auto* button = node->GetInParent<eng::ui::Button>()) return button;
  for (eng::Node* child : node->Children())
    if (auto* found = ButtonWithTextPart(child, part)) return found;
  return nullptr;
}

class StorePurchaseSceneTest : public testing_support::SignedInMainSceneTest {
 protected:
  void SetUp() override {
    // The store is put in place before the base set-up loads the scene, so the scene's scripts
    // find it from their first frame.
    eng::Natives::Set<eng::StoreBilling>(store);
    SignedInMainSceneTest::SetUp();
    // Has to come before the lines below: it sets appserverurl, which is copied into the array,
    // and creates data.appUser, which is dereferenced to allow purchases.
    SignInAgainstScriptedServer();
    PlayerData& data = hub().GetPlayerData();
    UserBaseFunctionsScript& account = *hub().userBaseScript;
    account.appserverurl_array = {account.appserverurl};
    account.websiteurl = "https://web1.test";
    account.websiteurl_array = {account.websiteurl};
    data.appUser->allow_in_app_purchases_for_user = true;
    engine->Step(2);  // the store's products arrive
  }
  // The natives are set through a static registry that outlives the fixture, so it is cleared to
  // keep this store out of the next test.
  void TearDown() override { eng::Natives::Clear(); }

  eng::Node* NewestDialog() {
    auto& open = hub().tolvernWarningManager->allCreatedCurrentWarnings;
    // Walks from the newest entry back and skips references that are empty, so a closed dialog
    // still in the list does not hide an open one below it. Gives null when none is left.
    for (auto it = open.rbegin(); it != open.rend(); ++it)
      if (it->get()) return it->get();
    return nullptr;
  }

  std::shared_ptr<eng::ScriptedStoreBilling> store =
      std::make_shared<eng::ScriptedStoreBilling>(app::DefaultStoreSettings());
};

TEST_F(StorePurchaseSceneTest, APackBoughtFromTheMissingCurrencyPromptIsClaimedAndShownInTheReceivedItemsBox) {
  MarketManagerScript& market = *hub().marketManagerScript;
  ASSERT_FALSE(market.productsOnStore.empty());
  PlayerData& data = hub().GetPlayerData();
  // With 10 gems the 300-gem action is 290 short, which is what makes the prompt offer packs.
  data.userCurrency["gem"] = eng::Decimal(10);
  net->On("POST", std::string("*") + wire::kClaimPath)
      .Reply(200, R"({"purchased_products_array":[{"name":"gem","count":"550","reason":"","product_id":"gems_550"}]})");

  // A paid action that needs 300 gems.
  market.OpenMissingCurrenciesPrompt(OrderedCurrencyAmounts{{"gem", eng::Decimal(300)}}, {});
  engine->RunFor(0.5);
  // The pack is found by the price on its label, so the label and the scripted store's price must
  // agree.
  eng::ui::Button* pack = ButtonWithTextPart(NewestDialog(), "$4.99");
  ASSERT_NE(pack, nullptr) << testing_support::TextsUnder(NewestDialog());
  eng::InputScript input;
  // The tap is queued as input over several frames; stepping framesPending() frames plays it to
  // its end, through the same path as a player's finger.
  input.TapNode(pack->node());
  engine->Step(input.framesPending());
  // The waiting list is also empty before the purchase, so waiting only for it to empty would
  // succeed at once. This first waits for proof that the purchase began: a transaction in the
  // list, or a claim already sent if the list filled and emptied between two checks.
  ASSERT_TRUE(engine->RunUntil([&] { return !data.PurchasedProductsTransactionIds_WaitingForTolvernServer.empty() ||
                                            net->LastSentTo(wire::kClaimPath).id != 0; }, 5));
  EXPECT_EQ(store->buys(), std::vector<std::string>{wire::kGemsMedium});
  ASSERT_TRUE(engine->RunUntil([&] { return data.PurchasedProductsTransactionIds_WaitingForTolvernServer.empty(); }, 30));
  engine->RunFor(1);

  const std::string box = testing_support::TextsUnder(NewestDialog());
  EXPECT_NE(box.find("550"), std::string::npos) << box;
  // 10 gems plus the 550 of the answer make 560; crediting the claim twice would give 1110.
  EXPECT_EQ(data.userCurrency["gem"], eng::Decimal(560)) << "credited once, at once";
  const auto shot = dataFolder / "store_purchase_received_items.png";
  ASSERT_TRUE(eng::CaptureScreen()->WritePng(shot));
  EXPECT_TRUE(std::filesystem::exists(shot));
  // The picture always goes to the test's data folder; a copy is kept elsewhere only on request
  // and replaces that of an earlier run.
  if (const char* keep = std::getenv("SHEEP_KEEP_SCREENSHOTS"))
    std::filesystem::copy_file(shot, std::filesystem::path(keep) / shot.filename(),
                               std::filesystem::copy_options::overwrite_existing);
}

}  // namespace
