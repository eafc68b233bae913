#pragma once
// The currencies of an app account ("currencies" in its record, amounts as
// decimal text) and the answer list that tells the client what changed:
// [{"name","count","change"}], one entry per currency.
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/decimal.h"

namespace sheep::server {

using CurrencyAmounts = std::vector<std::pair<std::string, eng::Decimal>>;

// The account's amount of one currency; 0 when it has none.
eng::Decimal CurrencyBalance(const nlohmann::json& account, const std::string& name);
// Adds a positive amount and notes it in `updated` (one entry per name).
void CreditCurrency(nlohmann::json& account, const std::string& name, const eng::Decimal& amount,
                    nlohmann::json& updated);
// Takes every price or nothing: false (and no change) when any balance is
// short or a price is negative. Names may repeat; their prices add up.
bool DebitCurrencies(nlohmann::json& account, const CurrencyAmounts& prices, nlohmann::json& updated);

}  // namespace sheep::server
