// Restore purchases: the store's transactions, the server's bulk check and
// the claims of what was never delivered, one at a time.
#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/app_call.h"
#include "core/main_script.h"
#include "core/player_data.h"
#include "core/user_base_functions_script.h"
#include "engine/base/json_fields.h"
#include "engine/core/log.h"
#include "market/market_dialog_rows.h"
#include "market/market_manager_script.h"
#include "protocol/purchases.h"
#include "ui/display_notification_manager.h"
#include "ui/preset_dialogs.h"
#include "ui/text_pair.h"

namespace sheep {

namespace {

namespace wire = protocol::purchases;
using Row = TolvernWarningManager_TextObject;

constexpr const char* kNoticePicture = "icons/notice";
constexpr const char* kNoticeColour = "blue";
// Counted passes this token on as the name to replace, so it must match the one inside the texts
// below letter for letter.
constexpr const char* kCountPlaceholder = "{count}";

constexpr TextPair kSent{"Purchases found in your store account: {count}", "market_restore_sent"};
constexpr TextPair kDelivered{"Already delivered: {count}", "market_restore_delivered"};
constexpr TextPair kStateFour{"Refunded or cancelled: {count}", "market_restore_refunded"};
constexpr TextPair kNeedingClaim{"Not delivered yet: {count}", "market_restore_not_delivered"};
constexpr TextPair kNewToServer{"New to our server: {count}", "market_restore_new_to_server"};
constexpr TextPair kClaimAgain{"Claim them again", "market_restore_claim_again"};
// Ends both claim rounds: the first when no older guest purchase turned up, the guest round when
// at least one claim failed.
constexpr TextPair kNoOlderGuests{"If something is still missing, contact support with your user ID.",
                                  "market_restore_still_missing"};
constexpr TextPair kOk{"OK", "game_error_ok"};  // the dialogs' OK

// Puts the number in place of the token: Counted(kSent, 3) reads "Purchases found in your store
// account: 3".
Row Counted(const TextPair& t, int count) {
  return Row(TextType::NormalText, t.english, t.key, {}, {}, false,
             {ParagraphInlineVariableObject(0, {{kCountPlaceholder, std::to_string(count)}})});
}
using market_rows::Button;
using market_rows::Header;
using market_rows::Normal;
using market_rows::SupportRow;

// Null when the hub or its banner manager is absent; Loading and Banner then do nothing.
DisplayNotificationManager* Banners(MainScript* hub) { return hub ? hub->displaynotificationmanager.get() : nullptr; }

void Loading(MainScript* hub, bool open) {
  if (DisplayNotificationManager* b = Banners(hub)) b->OpenLoadingBox(open);
}

// `body` may be null, which leaves a banner with a header alone.
void Banner(MainScript* hub, const TextPair& header, const TextPair* body) {
  DisplayNotificationManager* banners = Banners(hub);
  if (!banners) return;
  NotificationArgs args;
  args.image_path = kNoticePicture;
  args.header_text = header.english;
  args.header_text_localization_key = header.key;
  if (body) args.normal_text = body->english, args.normal_text_localization_key = body->key;
  args.color_string = kNoticeColour;
  banners->OpenNewNotification(std::move(args));
}

void OpenDialog(MainScript* hub, WarningRows rows) {
  TolvernWarningManager* dialogs = hub ? hub->tolvernWarningManager.get() : nullptr;
  if (!dialogs) {
    eng::Log::Error("market: no dialog builder in the scene; restore dialog not shown");
    return;
  }
  dialogs->OpenCustomWarning(std::move(rows), TolvernWarningManager::kStylePlain, false, {});
}

// The routine runs on the account object and is not awaited, so callers go on at once, before the
// refreshed data is in.
void RefreshUser(MainScript* hub) {
  if (UserBaseFunctionsScript* account = hub ? hub->userBaseScript.get() : nullptr)
    account->StartRoutine(account->RefreshSettingsPanelRoutine(nullptr, false, false), "RefreshSettingsPanelRoutine");
}

// Erases every waiting entry with this id; an id that is not in the list changes nothing.
void RemovePending(MainScript* hub, const std::string& transactionId) {
  if (!hub) return;
  std::erase_if(hub->GetPlayerData().PurchasedProductsTransactionIds_WaitingForTolvernServer,
                [&](const CachedPurchaseTransactionInfo& e) { return e.transaction_id == transactionId; });
}

std::string CurrentUserId(MainScript* hub) {
  return hub && hub->GetPlayerData().user ? hub->GetPlayerData().user->user_id : std::string();
}

// The tally of a bulk check, and what it leaves to claim.
struct Tally {
  // The middle three split the server's rows, so their sum is the number of rows in its answer.
  // `newToServer` is counted from the store's side instead. `toClaim` can be shorter than
  // needingClaim + newToServer, as CountOwned adds a server row only if the store sent it too.
  int sent = 0, delivered = 0, stateFour = 0, needingClaim = 0, newToServer = 0;
  std::vector<CachedPurchaseTransactionInfo> toClaim;
};

// Goes over the server's rows first, then over the store's transactions for those the server did
// not list. Say the store sent A, B, C and D, and the server lists A as delivered, B in state 4
// and C as undelivered. The tally is then sent 4, delivered 1, stateFour 1, needingClaim 1,
// newToServer 1, and `toClaim` holds C and D.
Tally CountOwned(const ReturnedBulkPurchaseClaimCheck& check, const std::vector<eng::StoreTransaction>& sent,
                 const std::string& userId) {
  Tally tally;
  tally.sent = static_cast<int>(sent.size());
  // The pointer leads into `sent` and holds only while that vector is unchanged.
  auto sentWithId = [&](const std::string& id) -> const eng::StoreTransaction* {
    auto it = std::find_if(sent.begin(), sent.end(), [&](const eng::StoreTransaction& t) { return t.id == id; });
    return it == sent.end() ? nullptr : &*it;
  };
  for (const auto& owned : check.owned_transactions) {
    // State 4 is tested before delivery, so a row with both counts here alone and is not claimed.
    if (owned.purchase_state == 4) {
      ++tally.stateFour;
    } else if (owned.items_state == wire::kItemsDelivered) {
      ++tally.delivered;
    } else {
      ++tally.needingClaim;
      // The purchase date and the receipt exist only in the store's transaction, so a server row
      // without a match is counted but cannot be queued.
      if (const eng::StoreTransaction* t = sentWithId(owned.transaction_id))
        tally.toClaim.emplace_back(userId, owned.product_id, owned.transaction_id, t->dateUtc, t->receipt);
    }
  }
  for (const eng::StoreTransaction& t : sent) {
    const bool known = std::any_of(check.owned_transactions.begin(), check.owned_transactions.end(),
                                   [&](const auto& o) { return o.transaction_id == t.id; });
    if (known) continue;
    ++tally.newToServer;
    // The server has no row for this one, so the product id is the store's platform id; rows it
    // does know use the server's product id.
    tally.toClaim.emplace_back(userId, t.product.platformId, t.id, t.dateUtc, t.receipt);
  }
  return tally;
}

}  // namespace

// Only starts the restore; OnRestorePurchasesCompleted handles the outcome. The loading box opened
// here is closed there on an error or an empty result, and otherwise once the bulk check has
// answered.
void MarketManagerScript::RestorePurchasesTrigger() {
  MainScript* hub = mainscript.get();
  RefreshUser(hub);
  Loading(hub, true);
  eng::SystemStoreBilling()->Restore(true);
}

void MarketManagerScript::OnRestorePurchasesCompleted(const eng::StoreTransactionsResult& result,
                                                      const std::string& error) {
  MainScript* hub = mainscript.get();
  // The error is tested before the list, so that a failed restore is not reported as an account
  // without purchases. The player gets a fixed text, not the store's own error.
  if (!error.empty()) {
    Loading(hub, false);
    constexpr TextPair kFailed{"Your purchases could not be restored. Please try again later.",
                              "market_restore_failed"};
    Banner(hub, kFailed, &kFailed);
    return;
  }
  if (result.transactions.empty()) {
    Loading(hub, false);
    Banner(hub, {"There are no purchases to restore.", "market_restore_nothing_to_restore"}, nullptr);
    return;
  }
  StartRoutine(RestorePurchasesBulkCheckTransactionsCall(result.transactions), "RestorePurchasesBulkCheck");
}

// `sent` is taken by value because the coroutine outlives the callback's `result`, and CountOwned
// still reads the transactions after the await.
eng::Task<> MarketManagerScript::RestorePurchasesBulkCheckTransactionsCall(std::vector<eng::StoreTransaction> sent) {
  MainScript* hub = mainscript.get();
  UserBaseFunctionsScript* account = hub ? hub->userBaseScript.get() : nullptr;
  if (!account) co_return;
  // Only the ids go into the check; receipts stay here and are put into the claim entries later.
  eng::json::Json ids = eng::json::Json::array();
  for (const eng::StoreTransaction& t : sent) ids.push_back(t.id);
  FormFields form{{wire::kFieldClaimKind, wire::kClaimKindStore}, {wire::kFieldTransactionIds, eng::json::Dump(ids)}};
  const AppCallResult r = co_await account->AppCall(UserBaseFunctionsScript::ServerTypeAppServer, wire::kBulkCheckPath,
                                                    std::move(form),
                                                    {.show_internal_and_request_errors = true, .wait_if_no_user_data = true},
                                                    call_policy::kFetch);
  // The call can last many frames, so the hub is looked up again instead of using the pointer from
  // before the await.
  hub = mainscript.get();
  Loading(hub, false);
  // The call was made with show_internal_and_request_errors, so this path adds no message of its
  // own.
  if (!r.ok()) co_return;
  // An answer that does not read counts as one that lists nothing: three sent transactions then
  // give newToServer 3 and three entries to claim.
  const Tally tally = CountOwned(r.Read<ReturnedBulkPurchaseClaimCheck>().value_or(ReturnedBulkPurchaseClaimCheck{}),
                                 sent, CurrentUserId(hub));
  WarningRows rows{Header({"Restore purchases", "market_restore_header"}), Counted(kSent, tally.sent),
                   Counted(kDelivered, tally.delivered), Counted(kStateFour, tally.stateFour),
                   Counted(kNeedingClaim, tally.needingClaim), Counted(kNewToServer, tally.newToServer)};
  if (tally.toClaim.empty()) {
    rows.emplace_back(Normal({"Every purchase has been delivered. Nothing is left to claim.", "market_restore_all_delivered"}));
    rows.emplace_back(SupportRow());
  } else {
    rows.emplace_back(Normal({"Some purchases were not delivered. Claim them again now?", "market_restore_some_missing"}));
    // The button may be pressed long after this coroutine has ended. It therefore holds a
    // reference that is checked on use, and its own copy of the list, since `tally` is a local.
    eng::Ref<MarketManagerScript> self = this;
    rows.emplace_back(Button(TextType::WhiteButton, kClaimAgain, [self, list = tally.toClaim] {
      MarketManagerScript* m = self.get();
      if (!m) return;
      // The box was closed before the dialog opened, so it is opened again here; the claim routine
      // closes it when it is done.
      Loading(m->mainscript.get(), true);
      m->StartRoutine(m->RestorePurchasesCallNeededPurchasesAgain(list), "RestorePurchasesCallNeededPurchasesAgain");
    }));
  }
  rows.emplace_back(Button(TextType::GrayButton, {"Cancel", "market_button_cancel"}));
  OpenDialog(hub, std::move(rows));
}

// Claims the entries in order, each awaited before the next is sent. Each entry ends up in exactly
// one of `successful`, `failed` or `olderGuests`, while `elsewhere` is a part of `failed`. With
// four entries, one delivered, one used elsewhere, one from an older guest and one failed, the
// closing dialog shows 4 claimed again, 1 delivered, 2 not delivered, 1 used in another account
// and 1 bought as a guest.
eng::Task<> MarketManagerScript::RestorePurchasesCallNeededPurchasesAgain(std::vector<CachedPurchaseTransactionInfo> list) {
  int successful = 0, failed = 0, elsewhere = 0;
  std::vector<CachedPurchaseTransactionInfo> olderGuests;
  for (const CachedPurchaseTransactionInfo& entry : list) {
    const PurchaseClaim claim = co_await SendPurchaseClaim(entry, false, false);
    switch (claim.result) {
      case ClaimResult::Delivered:
        ++successful;
        ShowReceivedItemsBox(PurchasedItemViews(claim, entry.product_id), {}, kHeaderKindPurchase, kReceivedItemsSound);
        if (claim.notice) OpenPurchaseClaimNoticeDialog();
        break;
      case ClaimResult::NotAllowed:
        OpenPurchasesNotAllowedDialog();
        ++failed;
        break;
      case ClaimResult::UsedInAnotherAccount:
        // The entry leaves the waiting list, as this account cannot claim what another has used.
        // The NotAllowed and Failed branches do not remove theirs.
        RemovePending(mainscript.get(), entry.transaction_id);
        ++failed, ++elsewhere;
        break;
      case ClaimResult::OlderGuestAccount:
        RemovePending(mainscript.get(), entry.transaction_id);
        // Not counted as failed, because the dialog offers these for a second round; this list
        // carries them there after the waiting entry is removed.
        olderGuests.push_back(entry);
        break;
      case ClaimResult::Failed:
        OpenPurchaseClaimErrorDialog();
        ++failed;
        break;
    }
    // The pause follows each claim, the last included, so the closing dialog comes one gap after
    // the final answer.
    co_await eng::Seconds{kRestoreClaimGapSeconds};
  }
  MainScript* hub = mainscript.get();
  RefreshUser(hub);
  Loading(hub, false);
  // The first count is the number of claims tried, whatever their outcome.
  WarningRows rows{Header({"Restore finished", "market_restore_finished_header"}),
                   Counted({"Purchases claimed again: {count}", "market_restore_claimed_again"},
                           static_cast<int>(list.size())),
                   Counted(kDelivered, successful), Counted(kNeedingClaim, failed)};
  if (elsewhere > 0)
    rows.emplace_back(Counted({"Used in another account: {count}", "market_restore_used_elsewhere"}, elsewhere));
  if (olderGuests.empty()) {
    rows.emplace_back(Normal(kNoOlderGuests));
    rows.emplace_back(SupportRow());
  } else {
    rows.emplace_back(Counted({"Bought as a guest before: {count}", "market_restore_older_guest"},
                              static_cast<int>(olderGuests.size())));
    // As in the bulk check dialog, the press can come after this coroutine is gone, hence the
    // checked reference and the copied list.
    eng::Ref<MarketManagerScript> self = this;
    rows.emplace_back(Button(TextType::WhiteButton, kClaimAgain, [self, olderGuests] {
      MarketManagerScript* m = self.get();
      if (!m) return;
      Loading(m->mainscript.get(), true);
      m->StartRoutine(m->RestorePurchasesCallWithIncludeOlderGuestAccounts(olderGuests),
                      "RestorePurchasesCallWithIncludeOlderGuestAccounts");
    }));
  }
  rows.emplace_back(Button(TextType::GrayButton, kOk));
  OpenDialog(hub, std::move(rows));
}

// The guest round. Any result but Delivered only adds to `failed`: it opens no dialog of its own
// and leaves the waiting list alone. `successful` and `failed` together make up the list's size.
eng::Task<> MarketManagerScript::RestorePurchasesCallWithIncludeOlderGuestAccounts(
    std::vector<CachedPurchaseTransactionInfo> list) {
  int successful = 0, failed = 0;
  for (const CachedPurchaseTransactionInfo& entry : list) {
    // The last argument is what sets this round apart: true here, false in the first, where such
    // entries came back as OlderGuestAccount.
    const PurchaseClaim claim = co_await SendPurchaseClaim(entry, false, true);
    if (claim.result == ClaimResult::Delivered) {
      ++successful;
      ShowReceivedItemsBox(PurchasedItemViews(claim, entry.product_id), {}, kHeaderKindPurchase, kReceivedItemsSound);
      if (claim.notice) OpenPurchaseClaimNoticeDialog();
    } else {
      ++failed;
    }
    co_await eng::Seconds{kRestoreClaimGapSeconds};
  }
  MainScript* hub = mainscript.get();
  RefreshUser(hub);
  Loading(hub, false);
  WarningRows rows{Header({"Guest purchases", "market_restore_guest_header"}), Counted(kDelivered, successful),
                   Counted(kNeedingClaim, failed)};
  // The support hint is left out when every claim went through.
  if (failed >= 1) {
    rows.emplace_back(Normal(kNoOlderGuests));
    rows.emplace_back(SupportRow());
  }
  rows.emplace_back(Button(TextType::GrayButton, kOk));
  OpenDialog(hub, std::move(rows));
}

}  // namespace sheep
