#pragma once
// Answers of the latest-supporters list and of a redeemed promo code.
#include <string>
#include <vector>

#include "engine/base/json_fields.h"

namespace sheep {

struct ReturnedLatestSupporterObject {
  std::string public_profile_url;  // one path segment under the profile site
  std::string show_name;
  std::string show_user_name_tag;  // may be empty
  std::string name_as_user_id;     // may be empty
};
ENG_JSON_FIELDS(ReturnedLatestSupporterObject, public_profile_url, show_name, show_user_name_tag, name_as_user_id)

struct ReturnedLatestSupportersListCallObject {
  std::vector<ReturnedLatestSupporterObject> latest_supporters_list;  // in display order
};
ENG_JSON_FIELDS(ReturnedLatestSupportersListCallObject, latest_supporters_list)

struct RedeemedPromoCodeResult_ItemsArray_Item {
  std::string name;   // a currency key, for currency gifts
  std::string count;  // number text
  std::string give_by_function;
  std::string product_id;  // a store product, or empty
};
ENG_JSON_FIELDS(RedeemedPromoCodeResult_ItemsArray_Item, name, count, give_by_function, product_id)

struct RedeemedPromoCodeResult_ItemsArray {
  std::vector<RedeemedPromoCodeResult_ItemsArray_Item> items_array;
};
ENG_JSON_FIELDS(RedeemedPromoCodeResult_ItemsArray, items_array)

struct RedeemedPromoCodeResult {
  RedeemedPromoCodeResult_ItemsArray gift_info_json;
};
ENG_JSON_FIELDS(RedeemedPromoCodeResult, gift_info_json)

}  // namespace sheep
