#pragma once
// The market's calls (application server, signed in).
#include "protocol/common.h"

namespace protocol::market {

// Pays gems for another currency. The server prices the received amount from
// the gems paid; the form carries no received amount. Answer:
// updated_currency_info. A short balance is protocol::kCodeNotEnoughCurrency.
inline constexpr const char* kBuyCurrencyWithGemPath = "/market/currency/buy_with_gem";
inline constexpr const char* kFieldBuyCurrencyType = "buy_currency_type";    // type index, whole number
inline constexpr const char* kFieldWithCurrencyType = "with_currency_type";  // type index, whole number
inline constexpr const char* kFieldUseCurrencyAmount = "use_currency_amount";  // amount paid, number text
inline constexpr const char* kCodeInvalidExchange = "invalid_currency_exchange";

}  // namespace protocol::market
