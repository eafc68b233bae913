#pragma once
// The updated currency amounts that most application-server answers carry.
// Amounts travel as number texts; the currency component parses them.
#include <string>
#include <vector>

#include "engine/base/json_fields.h"

namespace sheep {

struct ReturnedUpdatedCurrencyInfoArray_CurrencyObject {
  std::string name;    // a currency key
  std::string count;   // the new amount
  std::string change;  // the signed change that led to it
};
ENG_JSON_FIELDS(ReturnedUpdatedCurrencyInfoArray_CurrencyObject, name, count, change)

struct ReturnedUpdatedCurrencyInfoArray {
  std::vector<ReturnedUpdatedCurrencyInfoArray_CurrencyObject> updated_currency_info;
};
ENG_JSON_FIELDS(ReturnedUpdatedCurrencyInfoArray, updated_currency_info)

}  // namespace sheep
