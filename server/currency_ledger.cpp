/*
 * Reads and changes the currency counts of an app account and lists the changes for the answer.
 * Credits and debits check their amounts first and then share one step, which stores the new count
 * as decimal text and folds the change into the list.
 */
#include "server/currency_ledger.h"

#include <map>

namespace sheep::server {

namespace {

using json = nlohmann::json;

std::string TextOf(const json& record, const char* key) {
  if (!record.is_object()) return {};
  auto it = record.find(key);
  if (it == record.end()) return {};
  if (it->is_string()) return it->get<std::string>();
  if (it->is_number()) return it->dump();
  return {};
}

// Text that does not parse counts as zero, so an unreadable balance pays for nothing.
eng::Decimal DecimalOf(const std::string& text) { return eng::Decimal::ParseAnyStyle(text).value_or(eng::Decimal()); }

// Sets the new count and folds the change into the answer's entry for that name.
void Apply(json& account, const std::string& name, const eng::Decimal& delta, json& updated) {
  json& currencies = account["currencies"];
  if (!currencies.is_object()) currencies = json::object();
  eng::Decimal count = DecimalOf(TextOf(currencies, name.c_str())) + delta;
  eng::Decimal change = delta;
  if (!updated.is_array()) updated = json::array();
  for (auto it = updated.begin(); it != updated.end(); ++it) {
    if (TextOf(*it, "name") != name) continue;
    // Two changes of one currency leave a single entry: from 120, debits of 20 and 30 answer count
    // 70 and change -50.
    change += DecimalOf(TextOf(*it, "change"));
    updated.erase(it);
    break;
  }
  currencies[name] = count.ToString();
  updated.push_back({{"name", name}, {"count", count.ToString()}, {"change", change.ToString()}});
}

}  // namespace

eng::Decimal CurrencyBalance(const json& account, const std::string& name) {
  if (!account.is_object()) return {};
  auto it = account.find("currencies");
  if (it == account.end()) return {};
  return DecimalOf(TextOf(*it, name.c_str()));
}

void CreditCurrency(json& account, const std::string& name, const eng::Decimal& amount, json& updated) {
  if (!account.is_object() || name.empty() || amount.Sign() <= 0) return;
  Apply(account, name, amount, updated);
}

bool DebitCurrencies(json& account, const CurrencyAmounts& prices, json& updated) {
  if (!account.is_object()) return false;
  // Summed by name first: with a balance of 100, two prices of 60 each fit alone but not as 120.
  std::map<std::string, eng::Decimal> total;
  for (const auto& [name, price] : prices) {
    if (name.empty() || price.Sign() < 0) return false;
    total[name] += price;
  }
  // Every balance is checked before the first Apply, so a false return leaves the account and
  // `updated` as they were.
  for (const auto& [name, price] : total)
    if (CurrencyBalance(account, name) < price) return false;
  for (const auto& [name, price] : total)
    if (price.Sign() > 0) Apply(account, name, eng::Decimal() - price, updated);
  return true;
}

}  // namespace sheep::server
