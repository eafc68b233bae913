#pragma once
// The market scene with the store's products on buttons and a scripted store,
// and a scripted store account that outlives the app (as a store's does).
#include <memory>
#include <string>
#include <vector>

#include "engine/native/natives.h"
#include "engine/native/store_billing.h"
#include "engine/ui/controls.h"
#include "market/market_manager_script.h"
#include "market/market_test_scene.h"
#include "protocol/purchases.h"

namespace testing_support {

inline eng::StoreSettings TestStoreSettings(std::string key = protocol::purchases::kDefaultStoreKey) {
  eng::StoreSettings settings{std::move(key), {}};
  for (const auto& p : protocol::purchases::kProducts) {
    char price[32];
    std::snprintf(price, sizeof price, "$%.2f", p.price);
    settings.products.push_back({p.product_id, p.product_id, p.price, price, "USD"});
  }
  return settings;
}

// A button, price text and badge per product, as the market panel has them.
inline void AddStoreButtons(eng::SceneBuilder& b, sheep::MarketManagerScript& market, eng::Node& parent) {
  for (const auto& p : protocol::purchases::kProducts) {
    sheep::InAppPurchaseTransform t;
    t.product_id = p.product_id;
    eng::Node& button = b.Ui(std::string("Buy_") + p.product_id, &parent);
    t.button = &b.Add<eng::ui::Button>(button);
    t.priceText = &b.Add<eng::ui::Text>(b.Ui("Price", &button));
    eng::Node& badge = b.Ui("Badge", &button, false);
    t.valueText = &b.Add<eng::ui::Text>(b.Ui("Value", &badge));
    t.currency_name = p.currency_name;
    t.currency_amount = p.amount;
    t.purchaseSprite = market.gem_sprite;
    market.inAppPurchaseTransformsList.push_back(std::move(t));
  }
}

inline std::shared_ptr<eng::ScriptedStoreBilling> MakeTestStore(std::string key = protocol::purchases::kDefaultStoreKey) {
  return std::make_shared<eng::ScriptedStoreBilling>(TestStoreSettings(std::move(key)));
}

// Lets the store's player buy: purchases allowed, no parental block.
inline void AllowPurchases(sheep::PlayerData& data) {
  if (!data.appUser) data.appUser = sheep::AppUserObject{};
  data.appUser->allow_in_app_purchases_for_user = true;
}

}  // namespace testing_support
