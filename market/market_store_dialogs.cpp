// The dialogs of store purchases and their claims.
#include <functional>
#include <string>
#include <utility>

#include "core/main_script.h"
#include "core/player_data.h"
#include "engine/core/log.h"
#include "engine/runtime/engine.h"
#include "market/market_dialog_rows.h"
#include "market/market_manager_script.h"
#include "ui/preset_dialogs.h"
#include "ui/text_pair.h"

namespace sheep {

namespace {

using Row = TolvernWarningManager_TextObject;

// The failed, not-allowed, claim-error and claim-notice dialogs open with this header. In each
// pair the English text comes first and its localization key second.
constexpr TextPair kProblemHeader{"Purchase problem", "market_purchase_problem_header"};
constexpr TextPair kOk{"OK", "game_error_ok"};  // the dialogs' OK
constexpr TextPair kClose{"Close", "market_button_close"};
// One label serves two buttons: in the help dialog it opens the confirmation, and in the
// confirmation it does the clearing.
constexpr TextPair kClearPending{"Clear waiting purchases", "market_clear_pending_button"};
// The claim notice's second and third texts, which the claim-error dialog shares.
constexpr TextPair kNoticeTexts[] = {
    {"Something about this purchase needs a look from our team.", "market_claim_notice_text_1"},
    {"If you were charged, your purchase is safe: it stays linked to your store account.",
     "market_claim_notice_text_2"},
    {"Contact support with your user ID if anything is missing.", "market_claim_notice_text_3"},
};
// The help dialog's texts; the fifth comes again in the clear-pending dialog.
constexpr TextPair kHelpTexts[] = {
    {"Purchases that did not reach our server wait on this device and are sent again at each start.",
     "market_claim_help_text_1"},
    {"Check your internet connection and restart the game.", "market_claim_help_text_2"},
    {"Make sure you are signed in with the account you bought with.", "market_claim_help_text_3"},
    {"A restore in the market checks every purchase of your store account.", "market_claim_help_text_4"},
    {"Clearing the waiting purchases stops sending them; a restore can still find them later.",
     "market_claim_help_text_5"},
};

using market_rows::Button;
using market_rows::Header;
using market_rows::Normal;
using market_rows::SupportRow;

// Gives support something to identify the player by. A null hub or a player without a user record
// still yields a row, with kUserIdUnknown in place of the id, so callers can pass mainscript.get()
// unchecked.
Row UserIdRow(MainScript* hub) {
  const PlayerData* data = hub ? &hub->GetPlayerData() : nullptr;
  const std::string id = data && data->user ? data->user->user_id : preset_warning::kUserIdUnknown;
  return Row(TextType::LowerText, preset_warning::kUserIdLabel + id);
}

}  // namespace

namespace {

// The dialogs in this group reach the screen through here. The hub and the dialog builder are
// looked up at each call; if either is missing, the rows are dropped with a log entry and the
// caller is not told.
void Open(MarketManagerScript& market, WarningRows rows) {
  MainScript* hub = market.mainscript.get();
  TolvernWarningManager* dialogs = hub ? hub->tolvernWarningManager.get() : nullptr;
  if (!dialogs) {
    eng::Log::Error("market: no dialog builder in the scene; purchase dialog not shown");
    return;
  }
  dialogs->OpenCustomWarning(std::move(rows), TolvernWarningManager::kStylePlain, false, {});
}

}  // namespace

// The text promises that nothing was charged, so call this only where no purchase went through: a
// Failed store event, a BuyStoreProduct that stopped before the store call, or a button whose
// product has no cached price.
void MarketManagerScript::OpenPurchaseFailedDialog() {
  Open(*this, {Header(kProblemHeader),
               Normal({"The purchase could not be made. You were not charged.", "market_purchase_failed_text"}),
               Button(TextType::WhiteButton, kOk)});
}

// Shown both before a purchase, when BuyStoreProduct finds the account barred, and after one, when
// the server refuses the claim. The third text covers the second case.
void MarketManagerScript::OpenPurchasesNotAllowedDialog() {
  Open(*this, {Header(kProblemHeader),
               Normal({"Purchases are not allowed for this account.", "market_not_allowed_text_1"}),
               Normal({"This can be a parental or account setting.", "market_not_allowed_text_2"}),
               Normal({"A purchase refused here was not delivered to this account.",
                       "market_not_allowed_text_3"}),
               Normal({"Contact support to find out more.", "market_not_allowed_text_4"}),
               SupportRow(), UserIdRow(mainscript.get()), Button(TextType::WhiteButton, kOk)});
}

void MarketManagerScript::OpenPurchaseClaimErrorDialog() {
  const float now = static_cast<float>(eng::Time::time());
  // Start can resend several claims at once, and each failure ends up here, so one dialog stands
  // for all failures within kClaimErrorDialogSeconds. A stored time of 0 means none was shown yet,
  // which lets the first failure through however early it comes.
  if (lastClaimErrorDialogTime > 0 && now < lastClaimErrorDialogTime + kClaimErrorDialogSeconds) return;
  lastClaimErrorDialogTime = now;
  // The button is pressed later, so its callback keeps a Ref and tests it instead of relying on a
  // raw this.
  eng::Ref<MarketManagerScript> self = this;
  // Texts 1 and 2 are taken by index and the notice's opening text 0 is replaced by the dialog's
  // own, so reordering kNoticeTexts changes this dialog too.
  Open(*this, {Header(kProblemHeader),
               Normal({"Your purchase could not be delivered yet. It will be sent again at the next start.",
                       "market_claim_error_text"}),
               Normal(kNoticeTexts[1]), Normal(kNoticeTexts[2]), SupportRow(), UserIdRow(mainscript.get()),
               Button(TextType::GrayButton, {"More help", "market_claim_more_help_button"},
                      [self] {
                        if (MarketManagerScript* m = self.get()) m->OpenPurchaseClaimHelpDialog();
                      }),
               Button(TextType::WhiteButton, kOk)});
}

void MarketManagerScript::OpenPurchaseClaimHelpDialog() {
  eng::Ref<MarketManagerScript> self = this;
  WarningRows rows{Header({"Help with purchases", "market_claim_help_header"})};
  // All five texts are listed, so a text added to kHelpTexts appears here without further change.
  for (const TextPair& t : kHelpTexts) rows.emplace_back(Normal(t));
  rows.emplace_back(SupportRow());
  rows.emplace_back(UserIdRow(mainscript.get()));
  rows.emplace_back(Normal({"Only clear them when support asks you to.", "market_claim_help_clear_note"}));
  rows.emplace_back(Button(TextType::WhiteButton, kClose));
  // This leads to the confirmation and clears nothing by itself; a player needs a second press
  // there to lose the waiting list.
  rows.emplace_back(Button(TextType::GrayButton, kClearPending, [self] {
    if (MarketManagerScript* m = self.get()) m->OpenClearPendingPurchasesDialog();
  }));
  Open(*this, std::move(rows));
}

// Index 4 is the fifth help text, which explains what clearing does; keep it in that place. Close
// has no callback here, so the list stays as it was.
void MarketManagerScript::OpenClearPendingPurchasesDialog() {
  eng::Ref<MarketManagerScript> self = this;
  Open(*this, {Header({"Clear waiting purchases?", "market_clear_pending_header"}), Normal(kHelpTexts[4]),
               Button(TextType::WhiteButton, kClose), Button(TextType::GrayButton, kClearPending, [self] {
                 if (MarketManagerScript* m = self.get()) m->ClearPendingPurchaseTransactions();
               })});
}

// PurchaseClaimCallToServer opens this after the received-items box when a delivered claim carries
// the server's notice flag. It therefore accompanies a success and does not replace it.
void MarketManagerScript::OpenPurchaseClaimNoticeDialog() {
  Open(*this, {Header(kProblemHeader), Normal(kNoticeTexts[0]), Normal(kNoticeTexts[1]), Normal(kNoticeTexts[2]),
               SupportRow(), UserIdRow(mainscript.get()), Button(TextType::WhiteButton, kOk)});
}

}  // namespace sheep
