// Promo codes: the entry dialog and the redemption at the website server.
// The server credits; the client shows what arrived and reads the account again.
#include <string>
#include <utility>
#include <vector>

#include "core/currency_functions_script.h"
#include "core/main_script.h"
#include "core/user_base_functions_script.h"
#include "engine/core/log.h"
#include "market/market_manager_script.h"
#include "protocol/promo_codes.h"
#include "ui/dialog_labels.h"
#include "ui/display_notification_manager.h"
#include "ui/easy_find_in_parent.h"
#include "ui/text_pair.h"

namespace sheep {

namespace {

using Row = TolvernWarningManager_TextObject;
namespace wire = protocol::promo_codes;

constexpr TextPair kHeader{"Promo code", "promo_code_header"};
constexpr TextPair kText{"Type your promo code:", "promo_code_text"};
constexpr TextPair kHint{"Promo code", "promo_code_input_hint"};
constexpr TextPair kLower{"Each code can be redeemed once.", "promo_code_lower"};
constexpr TextPair kRedeem{"Redeem", "promo_code_redeem_button"};
using dialog_labels::kCancel;
constexpr TextPair kMissingHeader{"No promo code", "promo_code_missing_header"};
constexpr TextPair kMissingText{"Please type a promo code first.", "promo_code_missing_text"};
constexpr TextPair kPremiumItem{"Premium membership", "market_premium_header"};
constexpr TextPair kErrorHeader{"The code did not work", "promo_code_error_header"};
using dialog_labels::kOk;
constexpr const char* kReceivedKind = "promo_code";  // header kind and sound name; the default header

// Pairs one server error code with the text rows that explain it; a code may have more than one
// row.
struct ErrorText {
  const char* code;
  std::vector<TextPair> rows;
};
// A new server code needs only an entry here, because PromoCodeErrorRows builds the whole dialog
// from it. The vectors inside are why the table is const and not constexpr.
const ErrorText kErrorTexts[] = {
    {wire::kCodeUnknown,
     {{"There is no such promo code.", "promo_code_error_unknown"},
      {"Check the spelling, spaces included.", "promo_code_error_unknown_hint"}}},
    {wire::kCodeAlreadyRedeemed, {{"You have redeemed this code already.", "promo_code_error_redeemed"}}},
    {wire::kCodeExpired, {{"This code has expired.", "promo_code_error_expired"}}},
    {wire::kCodeNotYetValid, {{"This code is not valid yet.", "promo_code_error_not_yet"}}},
    {wire::kCodeUsedUp, {{"This code has been used up.", "promo_code_error_used_up"}}},
    {wire::kCodeOtherApp, {{"This code belongs to another app.", "promo_code_error_other_app"}}},
    {wire::kCodeTooManyAttempts, {{"Too many codes tried. Please wait a while.", "promo_code_error_too_many"}}},
    {wire::kCodeInvalid, {{"This is no promo code.", "promo_code_error_invalid"}}},
    {wire::kCodeNoAppAccount, {{"Start the game once before redeeming codes.", "promo_code_error_no_account"}}},
};

// Designated initializers must follow the order in which the struct declares its fields, so a flag
// added here has to go in its declared place.
constexpr ModularApiCallOptions kRedeemOptions{.auto_add_to_failed_requests = false,
                                               .show_internal_and_request_errors = true,
                                               .without_auth = false,
                                               .wait_if_no_user_data = true,
                                               .auto_reject_if_already_waiting_user_data = false};

// Accepts a null hub. RedeemPromoCodeCall opens the box before it looks at the code, so the
// branches that finish early have to close it themselves.
void LoadingBox(MainScript* hub, bool open) {
  if (DisplayNotificationManager* n = hub ? hub->displaynotificationmanager.get() : nullptr) n->OpenLoadingBox(open);
}

// The input field of the text-input row once the dialog is built.
eng::ui::InputField* InputOf(const Row& row) {
  // Each step may find nothing, and the result is then null. The field is looked up as part 0 of
  // the row's object, so that object's part list must keep the input field first.
  eng::Node* created = row.createdObject.get();
  EasyFindInParent* parts = created ? created->Get<EasyFindInParent>() : nullptr;
  eng::Node* field = parts ? parts->Part(0) : nullptr;
  return field ? field->Get<eng::ui::InputField>() : nullptr;
}

}  // namespace

// Building the dialog and reading the field are tied together by a shared cell: the button's
// handler is created first, with the cell still empty, and the cell is filled after the dialog
// returns its rows.
void MarketManagerScript::OpenRedeemPromoCodeBox() {
  MainScript* hub = mainscript.get();
  TolvernWarningManager* dialogs = hub ? hub->tolvernWarningManager.get() : nullptr;
  if (!dialogs) return;
  // The field exists once the dialog is built; the button reads it then.
  auto input = std::make_shared<eng::Ref<eng::ui::InputField>>();
  eng::Ref<MarketManagerScript> self = this;
  Row field(TextType::TextInputSingleLine, kHint.english, kHint.key);
  Row redeem(TextType::WhiteButton, kRedeem.english, kRedeem.key, {},
             [self, input] {
               // The text is read at the tap, not at opening. If the field can't be found, an
               // empty string is passed on and ends in the same way as an empty entry; if the
               // market is gone, the tap does nothing.
               MarketManagerScript* m = self.get();
               eng::ui::InputField* f = input->get();
               if (m) m->StartRoutine(m->RedeemPromoCodeCall(f ? f->text() : std::string()), "RedeemPromoCodeCall");
             },
             true);
  WarningRows rows = dialogs->OpenCustomWarning(
      {Row(TextType::HeaderText, kHeader.english, kHeader.key), Row(TextType::NormalText, kText.english, kText.key),
       field, Row(TextType::LowerText, kLower.english, kLower.key), redeem,
       Row(TextType::GrayButton, kCancel.english, kCancel.key, {}, {}, true)},
      kPromptStyle, true);
  // Index 2 is the input row: header 0, text 1, field 2. A row inserted before the field must move
  // this index too, or the handler would find no input field.
  if (rows.size() > 2 && rows[2]) *input = InputOf(*rows[2]);
}

// Compares the code exactly and returns the finished dialog: header, explanation rows, OK. For
// kCodeUnknown that makes four rows, as it has two explanations. A code outside the table gives no
// value, which leaves the choice to the caller.
std::optional<WarningRows> MarketManagerScript::PromoCodeErrorRows(const std::string& server_error_code) {
  for (const ErrorText& e : kErrorTexts) {
    if (server_error_code != e.code) continue;
    WarningRows rows{Row(TextType::HeaderText, kErrorHeader.english, kErrorHeader.key)};
    for (const TextPair& t : e.rows) rows.push_back(Row(TextType::NormalText, t.english, t.key));
    rows.push_back(Row(TextType::WhiteButton, kOk.english, kOk.key, {}, {}, true));
    return rows;
  }
  return std::nullopt;
}

// The text is taken by value because the coroutine outlives the button handler that starts it; a
// reference would point to a string that is gone after the first wait.
eng::Task<> MarketManagerScript::RedeemPromoCodeCall(std::string promo_code_text) {
  eng::Log::Info("market: promo code redeem started");  // never the code
  MainScript* hub = mainscript.get();
  UserBaseFunctionsScript* account = hub ? hub->userBaseScript.get() : nullptr;
  if (!account) co_return;
  LoadingBox(hub, true);
  // Nothing is sent for an empty entry. The entry dialog is opened again for another try, with a
  // notification on top of it. An entry of spaces is not empty and does go to the server.
  if (promo_code_text.empty()) {
    OpenRedeemPromoCodeBox();
    if (DisplayNotificationManager* n = hub->displaynotificationmanager.get())
      n->OpenNewNotification({.header_text = kMissingHeader.english,
                              .normal_text = kMissingText.english,
                              .header_text_localization_key = kMissingHeader.key,
                              .normal_text_localization_key = kMissingText.key,
                              .color_string = "orange"});
    LoadingBox(hub, false);
    co_return;
  }
  eng::Ref<MarketManagerScript> self = this;
  // Sent exactly as typed: spaces are part of a code.
  FormFields form{{wire::kFieldPromoCode, std::move(promo_code_text)}, {protocol::kFieldAppId, hub->appid}};
  AppCallResult r =
      co_await account->AppCall(UserBaseFunctionsScript::ServerTypeWebsite, wire::kRedeemPath, std::move(form),
                                kRedeemOptions);
  // Market and hub are both looked up again, since either may have been destroyed while the
  // request was under way; the pointers from before the wait must not be used.
  MarketManagerScript* market = self.get();
  hub = market ? market->mainscript.get() : nullptr;
  if (!hub) co_return;
  if (r.ok()) {
    // An answer that can't be read still counts as redeemed: a default result stands in for it and
    // the account refresh below still runs.
    const RedeemedPromoCodeResult result = r.Read<RedeemedPromoCodeResult>().value_or(RedeemedPromoCodeResult{});
    std::vector<MarketItemViewObject> views;
    for (const RedeemedPromoCodeResult_ItemsArray_Item& item : result.gift_info_json.items_array) {
      // Items come in two forms. Without a product id, the name is a currency key and the count
      // its amount; a name that is no known currency is skipped. With a product id, the item is
      // looked up among the market's products.
      if (item.product_id.empty()) {
        if (CurrencyFunctionsScript::CurrencyKeyToIndex(item.name) >= 0)
          views.push_back(market->MakeItemViewFromCurrency({item.name, {}, item.count}, false));
        continue;
      }
      const InAppPurchaseTransform* product = market->PurchaseTransform(item.product_id);
      if (!product) continue;  // no product of this market: nothing to picture
      MarketItemViewObject view;
      // Gem products are named by amount, so a count of 500 reads as 500 followed by the gem
      // suffix. Premium gets its translated name, and other products appear with their picture
      // alone.
      if (product->currency_name == CurrencyFunctionsScript::kGem) {
        view.item_name = item.count + CurrencySuffix(CurrencyFunctionsScript::kGem);
      } else if (product->currency_name == kPremiumMarker) {
        view.item_name = kPremiumItem.english;
        view.item_name_localization_key = kPremiumItem.key;
      }
      view.item_sprite = product->purchaseSprite;
      views.push_back(std::move(view));
    }
    market->ShowReceivedItemsBox(views, {}, kReceivedKind, kReceivedKind);
    // Started after the box is opened and independent of which items could be pictured, so skipped
    // items still reach the player's data through the refresh.
    if (UserBaseFunctionsScript* a = hub->userBaseScript.get()) a->StartSettingsRefresh("promo code redeemed");
  } else if (r.errorAnswer()) {
    // Only codes in the table open a dialog here. For other codes, and when no error answer came
    // back, this method adds no message of its own.
    if (std::optional<WarningRows> rows = PromoCodeErrorRows(r.code()))
      if (TolvernWarningManager* dialogs = hub->tolvernWarningManager.get())
        dialogs->OpenCustomWarning(std::move(*rows), kPromptStyle, false);
  }
  // Reached after success and failure alike, so the loading box opened before the request is
  // closed whatever the answer was.
  LoadingBox(hub, false);
}

}  // namespace sheep
