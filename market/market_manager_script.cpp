#include "market/market_manager_script.h"

#include "core/currency_functions_script.h"

namespace sheep {

// ---- What the farm's fetches call ----

std::string MarketManagerScript::FormatCurrencyAmountText(const std::string& currency_key, eng::Decimal amount) {
  if (CurrencyFunctionsScript::CurrencyKeyToIndex(currency_key) < 0) return kUnknownCurrencyText;
  // Whole-number format: nearest whole number, ties to even, no group separators.
  std::string number = currency_key == CurrencyFunctionsScript::kCash
                           ? CurrencyFunctionsScript::FormatCurrencyAmount(amount, 2)
                           : amount.Round(0).ToString();
  return number + CurrencySuffix(currency_key);
}

std::string MarketManagerScript::CurrencySuffix(const std::string& currency_key) {
  if (CurrencyFunctionsScript::CurrencyKeyToIndex(currency_key) < 0) return {};
  return " <sprite name=\"" + currency_key + "\">";
}

// ---- end of what the farm's fetches call ----

}  // namespace sheep
