#pragma once
// Store purchases (application server, signed in):
//   - claim: verifies the store receipt's signature, takes the product from
//     the receipt (never from the form), binds the transaction to the first
//     account that claims it and delivers it once. A repeat by that account
//     answers the success-equivalent code with the same rows; another
//     account is refused; a transaction of an older guest account moves only
//     to an account that guest is linked to, and only when asked;
//   - bulk check: which of a list of transaction ids are bound to the caller.
// The transaction record is written in the change that credits it, so a
// transaction stays delivered across restarts. Premium products set the
// app account's premium fields, which the first call serves.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "protocol/purchases.h"
#include "server/local_server.h"
#include "server/road_routes.h"

namespace sheep::server {

struct PurchaseRouteOptions {
  std::string storeKey = protocol::purchases::kDefaultStoreKey;
  std::function<int64_t()> nowMs;  // the system clock when empty
};

// The store key of a settings file ({"store_key": ...}); the default when the
// file names none. None, with `error` set, when the file cannot be read.
std::optional<PurchaseRouteOptions> ReadPurchaseSettings(const std::filesystem::path& file, std::string* error);

void RegisterPurchaseRoutes(LocalServer& server, std::shared_ptr<RoadGate> gate, PurchaseRouteOptions options = {});

// The payload of a receipt signed with `storeKey`; none when the signature
// does not fit or the payload is not the store's.
struct StoreReceipt {
  std::string transaction_id;
  std::string product_id;
  int64_t purchase_time_ms = 0;
};
std::optional<StoreReceipt> VerifyStoreReceipt(const std::string& storeKey, const std::string& receipt);

// The first call's premium and purchase fields of an app account.
void AddPurchaseFieldsToAppUser(const nlohmann::json& account, nlohmann::json& fields);

// Records of the stand-in, for a test or a prepared state: a guest user linked
// to the account it became, and whether an app account may buy.
bool LinkGuestToAccount(State& state, const std::string& guestUserId, const std::string& userId);
bool SetPurchasesAllowed(State& state, const std::string& userId, const std::string& appId, bool allowed);

}  // namespace sheep::server
