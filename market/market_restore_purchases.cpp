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
#include "market/market_manager_script.h"
#include "protocol/purchases.h"
#include "ui/display_notification_manager.h"
#include "ui/preset_dialogs.h"

namespace sheep {

namespace {

namespace wire = protocol::purchases;
using Row = TolvernWarningManager_TextObject;

constexpr const char* kNoticePicture = "icons/notice";
constexpr const char* kNoticeColour = "blue";
constexpr const char* kCountPlaceholder = "{count}";

// Shown as written: these texts have no rows in the text sheets yet, so they
// carry no localization key.
struct Words {
  const char* english;
  const char* key;
};
constexpr Words kSent{"Purchases found in your store account: {count}", ""};
constexpr Words kDelivered{"Already delivered: {count}", ""};
constexpr Words kStateFour{"Refunded or cancelled: {count}", ""};
constexpr Words kNeedingClaim{"Not delivered yet: {count}", ""};
constexpr Words kNewToServer{"New to our server: {count}", ""};
constexpr Words kClaimAgain{"Claim them again", ""};
constexpr Words kNoOlderGuests{"If something is still missing, contact support with your user ID.",
                              ""};

Row Counted(const Words& t, int count) {
  return Row(TextType::NormalText,
             MarketManagerScript::FillPlaceholders(t.english, {{kCountPlaceholder, std::to_string(count)}}), t.key);
}
Row Normal(const Words& t) { return Row(TextType::NormalText, t.english, t.key); }
Row Header(const Words& t) { return Row(TextType::HeaderText, t.english, t.key); }
Row Button(TextType type, const Words& t, std::function<void()> onClick = {}) {
  return Row(type, t.english, t.key, {}, std::move(onClick), true);
}
Row SupportRow() {
  return Row(TextType::URL_Button, "Contact support", "", preset_warning::kSupportPage);
}

DisplayNotificationManager* Banners(MainScript* hub) { return hub ? hub->displaynotificationmanager.get() : nullptr; }

void Loading(MainScript* hub, bool open) {
  if (DisplayNotificationManager* b = Banners(hub)) b->OpenLoadingBox(open);
}

void Banner(MainScript* hub, const Words& header, const Words* body) {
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

void RefreshUser(MainScript* hub) {
  if (UserBaseFunctionsScript* account = hub ? hub->userBaseScript.get() : nullptr)
    account->StartRoutine(account->RefreshSettingsPanelRoutine(nullptr, false, false), "RefreshSettingsPanelRoutine");
}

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
  int sent = 0, delivered = 0, stateFour = 0, needingClaim = 0, newToServer = 0;
  std::vector<CachedPurchaseTransactionInfo> toClaim;
};

Tally CountOwned(const ReturnedBulkPurchaseClaimCheck& check, const std::vector<eng::StoreTransaction>& sent,
                 const std::string& userId) {
  Tally tally;
  tally.sent = static_cast<int>(sent.size());
  auto sentWithId = [&](const std::string& id) -> const eng::StoreTransaction* {
    auto it = std::find_if(sent.begin(), sent.end(), [&](const eng::StoreTransaction& t) { return t.id == id; });
    return it == sent.end() ? nullptr : &*it;
  };
  for (const auto& owned : check.owned_transactions) {
    if (owned.purchase_state == 4) {
      ++tally.stateFour;
    } else if (owned.items_state == wire::kItemsDelivered) {
      ++tally.delivered;
    } else {
      ++tally.needingClaim;
      if (const eng::StoreTransaction* t = sentWithId(owned.transaction_id))
        tally.toClaim.emplace_back(userId, owned.product_id, owned.transaction_id, t->dateUtc, t->receipt);
    }
  }
  for (const eng::StoreTransaction& t : sent) {
    const bool known = std::any_of(check.owned_transactions.begin(), check.owned_transactions.end(),
                                   [&](const auto& o) { return o.transaction_id == t.id; });
    if (known) continue;
    ++tally.newToServer;
    tally.toClaim.emplace_back(userId, t.product.platformId, t.id, t.dateUtc, t.receipt);
  }
  return tally;
}

}  // namespace

void MarketManagerScript::RestorePurchasesTrigger() {
  MainScript* hub = mainscript.get();
  RefreshUser(hub);
  Loading(hub, true);
  eng::SystemStoreBilling()->Restore(true);
}

void MarketManagerScript::OnRestorePurchasesCompleted(const eng::StoreTransactionsResult& result,
                                                      const std::string& error) {
  MainScript* hub = mainscript.get();
  if (!error.empty()) {
    Loading(hub, false);
    constexpr Words kFailed{"Your purchases could not be restored. Please try again later.", ""};
    Banner(hub, kFailed, &kFailed);
    return;
  }
  if (result.transactions.empty()) {
    Loading(hub, false);
    Banner(hub, {"There are no purchases to restore.", ""}, nullptr);
    return;
  }
  StartRoutine(RestorePurchasesBulkCheckTransactionsCall(result.transactions), "RestorePurchasesBulkCheck");
}

eng::Task<> MarketManagerScript::RestorePurchasesBulkCheckTransactionsCall(std::vector<eng::StoreTransaction> sent) {
  MainScript* hub = mainscript.get();
  UserBaseFunctionsScript* account = hub ? hub->userBaseScript.get() : nullptr;
  if (!account) co_return;
  eng::json::Json ids = eng::json::Json::array();
  for (const eng::StoreTransaction& t : sent) ids.push_back(t.id);
  FormFields form{{wire::kFieldClaimKind, wire::kClaimKindStore}, {wire::kFieldTransactionIds, eng::json::Dump(ids)}};
  const AppCallResult r = co_await account->AppCall(UserBaseFunctionsScript::ServerTypeAppServer, wire::kBulkCheckPath,
                                                    std::move(form),
                                                    {.show_internal_and_request_errors = true, .wait_if_no_user_data = true},
                                                    call_policy::kFetch);
  hub = mainscript.get();
  Loading(hub, false);
  if (!r.ok()) co_return;
  const Tally tally = CountOwned(r.Read<ReturnedBulkPurchaseClaimCheck>().value_or(ReturnedBulkPurchaseClaimCheck{}),
                                 sent, CurrentUserId(hub));
  WarningRows rows{Header({"Restore purchases", ""}), Counted(kSent, tally.sent),
                   Counted(kDelivered, tally.delivered), Counted(kStateFour, tally.stateFour),
                   Counted(kNeedingClaim, tally.needingClaim), Counted(kNewToServer, tally.newToServer)};
  if (tally.toClaim.empty()) {
    rows.emplace_back(Normal({"Every purchase has been delivered. Nothing is left to claim.", ""}));
    rows.emplace_back(SupportRow());
  } else {
    rows.emplace_back(Normal({"Some purchases were not delivered. Claim them again now?", ""}));
    eng::Ref<MarketManagerScript> self = this;
    rows.emplace_back(Button(TextType::WhiteButton, kClaimAgain, [self, list = tally.toClaim] {
      MarketManagerScript* m = self.get();
      if (!m) return;
      Loading(m->mainscript.get(), true);
      m->StartRoutine(m->RestorePurchasesCallNeededPurchasesAgain(list), "RestorePurchasesCallNeededPurchasesAgain");
    }));
  }
  rows.emplace_back(Button(TextType::GrayButton, {"Cancel", ""}));
  OpenDialog(hub, std::move(rows));
}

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
        RemovePending(mainscript.get(), entry.transaction_id);
        ++failed, ++elsewhere;
        break;
      case ClaimResult::OlderGuestAccount:
        RemovePending(mainscript.get(), entry.transaction_id);
        olderGuests.push_back(entry);
        break;
      case ClaimResult::Failed:
        OpenPurchaseClaimErrorDialog();
        ++failed;
        break;
    }
    co_await eng::Seconds{kRestoreClaimGapSeconds};
  }
  MainScript* hub = mainscript.get();
  RefreshUser(hub);
  Loading(hub, false);
  WarningRows rows{Header({"Restore finished", ""}),
                   Counted({"Purchases claimed again: {count}", ""},
                           static_cast<int>(list.size())),
                   Counted(kDelivered, successful), Counted(kNeedingClaim, failed)};
  if (elsewhere > 0)
    rows.emplace_back(Counted({"Used in another account: {count}", ""}, elsewhere));
  if (olderGuests.empty()) {
    rows.emplace_back(Normal(kNoOlderGuests));
    rows.emplace_back(SupportRow());
  } else {
    rows.emplace_back(Counted({"Bought as a guest before: {count}", ""},
                              static_cast<int>(olderGuests.size())));
    eng::Ref<MarketManagerScript> self = this;
    rows.emplace_back(Button(TextType::WhiteButton, kClaimAgain, [self, olderGuests] {
      MarketManagerScript* m = self.get();
      if (!m) return;
      Loading(m->mainscript.get(), true);
      m->StartRoutine(m->RestorePurchasesCallWithIncludeOlderGuestAccounts(olderGuests),
                      "RestorePurchasesCallWithIncludeOlderGuestAccounts");
    }));
  }
  rows.emplace_back(Button(TextType::GrayButton, {"OK", ""}));
  OpenDialog(hub, std::move(rows));
}

eng::Task<> MarketManagerScript::RestorePurchasesCallWithIncludeOlderGuestAccounts(
    std::vector<CachedPurchaseTransactionInfo> list) {
  int successful = 0, failed = 0;
  for (const CachedPurchaseTransactionInfo& entry : list) {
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
  WarningRows rows{Header({"Guest purchases", ""}), Counted(kDelivered, successful),
                   Counted(kNeedingClaim, failed)};
  if (failed >= 1) {
    rows.emplace_back(Normal(kNoOlderGuests));
    rows.emplace_back(SupportRow());
  }
  rows.emplace_back(Button(TextType::GrayButton, {"OK", ""}));
  OpenDialog(hub, std::move(rows));
}

}  // namespace sheep
