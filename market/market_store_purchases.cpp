// Store purchases: the store's products on the buttons, buying, the store's
// transaction events, the local credit, the pending list and the claim.
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "core/app_call.h"
#include "core/currency_functions_script.h"
#include "core/main_script.h"
#include "core/player_data.h"
#include "core/user_base_functions_script.h"
#include "engine/base/decimal.h"
#include "engine/core/log.h"
#include "engine/runtime/engine.h"
#include "engine/text/culture.h"
#include "market/market_manager_script.h"
#include "protocol/purchases.h"
#include "ui/display_notification_manager.h"
#include "ui/localized_text_paragraph.h"
#include "ui/preset_dialogs.h"
#include "ui/text_pair.h"

namespace sheep {

namespace {

namespace wire = protocol::purchases;
using Row = TolvernWarningManager_TextObject;

// The store's messages for which no purchase-failed dialog is shown: the
// player chose so, or the store shows its own notice.
constexpr const char* kSilentStoreMessages[] = {eng::ScriptedStoreBilling::kUserCancelled,
                                                "Purchasing is unavailable on this device."};
// Matched anywhere in the message and with exact case: "This item is already owned" is silent,
// "Already Owned" is not.
constexpr const char* kSilentStoreMessagePart = "already owned";

// A repeat of a delivered claim is a success: no banner for it.
constexpr const char* kClaimExemptions[] = {wire::kCodeAlreadyDelivered};

// Prefix and suffix enclose the whole percent, so 25 is shown as "+25%".
constexpr const char* kBadgePrefix = "+";
constexpr const char* kBadgeSuffix = "%";
constexpr const char* kPremiumBannerPicture = "icons/premium";
constexpr const char* kPremiumBannerColour = "gold";

constexpr TextPair kPremiumOnHeader{"Premium is on!", "market_premium_on_header"};
constexpr TextPair kPremiumOnText{"Thank you for your support. Enjoy your premium benefits.", "market_premium_on_text"};
// Names the premium row in the received-items box, while the two texts above belong to the banner
// shown at the local credit.
constexpr TextPair kPremiumCaption{"Premium membership", "market_premium_header"};

// Bonus rows of a delivered claim: reason code -> text.
struct ReasonText {
  // Compared as text with the reason of a claim row, so "1" matches and "01" does not.
  const char* code;
  TextPair text;
};
// Codes 1 and 3 share this text. The {count} and {currency} marks are filled in by
// PurchaseClaimCallToServer, so a translation has to keep them.
constexpr TextPair kFirstPurchaseBonus{"You also got {count} {currency} as a first-purchase bonus!",
                                       "market_claim_reason_first_purchase"};
constexpr ReasonText kReasonTexts[] = {
    {"1", kFirstPurchaseBonus},
    {"2", {"You also got {count} {currency} from the weekly offer!", "market_claim_reason_weekly_offer"}},
    {"3", kFirstPurchaseBonus},
    {"4", {"You also got {count} {currency} from a special-day offer!", "market_claim_reason_special_day"}},
    {"5", {"You also got {count} {currency} for being a supporter!", "market_claim_reason_supporter"}},
};

// The listed messages must match in full, while the "already owned" part may stand anywhere in the
// description. Any other failure leads to the purchase-failed dialog.
bool SilentStoreMessage(const std::string& description) {
  for (const char* text : kSilentStoreMessages)
    if (description == text) return true;
  return description.find(kSilentStoreMessagePart) != std::string::npos;
}

std::string PriceText(double value) { return eng::Decimal::FromDouble(value).ToString(); }

std::string Lower(std::string s) {
  // The lambda takes an unsigned char because std::tolower is undefined for negative values, which
  // a plain char can hold for non-ASCII bytes.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

eng::StoreBilling& Store() { return *eng::SystemStoreBilling(); }

// Sets the price of one store button, in its paragraph or its text.
void ShowPrice(const InAppPurchaseTransform& t, const std::string& price) {
  eng::ui::Text* text = t.priceText.get();
  if (!text) return;
  // A button flagged for a paragraph but without that component on its node falls through to the
  // plain text below, so the price is still shown.
  if (t.usesLocalizedTextParagraph) {
    if (auto* paragraph = text->node().Get<LocalizedTextParagraph>()) {
      // A negative index counts as 0, and a list that is too short is grown first. With one text
      // and index 2, the list becomes three long, entry 1 stays empty and the price goes into
      // entry 2.
      const size_t at = static_cast<size_t>(std::max(0, t.priceTextParagraphIndex));
      if (paragraph->OriginalEnglishTexts.size() <= at) paragraph->OriginalEnglishTexts.resize(at + 1);
      paragraph->OriginalEnglishTexts[at] = price;
      paragraph->RefreshLocalization();
      return;
    }
  }
  text->SetText(price);
}

// The text's parent node is the badge, so switching it off hides the background along with the
// number. Without a percent the old text is left in place, unseen.
void ShowBadge(const InAppPurchaseTransform& t, std::optional<int> percent) {
  eng::ui::Text* text = t.valueText.get();
  if (!text) return;
  if (percent) text->SetText(kBadgePrefix + std::to_string(*percent) + kBadgeSuffix);
  if (eng::Node* badge = text->node().parent()) badge->SetActive(percent.has_value());
}

}  // namespace

// ---- Start-up and the store's events ----

void MarketManagerScript::OnEnable() {
  eng::Ref<MarketManagerScript> self = this;
  // The object is kept in store_ so that OnDisable removes the listeners from the same store they
  // were added to.
  store_ = eng::SystemStoreBilling();
  eng::StoreBilling& store = *store_;
  // Each Add returns a handle that OnDisable needs for Remove. The callbacks go through a Ref
  // because the store can raise an event after this script is gone.
  storeInitializedListener_ = store.onInitialized.Add([self](const auto& result, const std::string& error) {
    if (MarketManagerScript* m = self.get()) m->OnStoreInitialized(result, error);
  });
  storeTransactionsListener_ = store.onTransactionStateChanged.Add([self](const auto& result) {
    if (MarketManagerScript* m = self.get()) m->OnStoreTransactionStateChanged(result);
  });
  storeRestoreListener_ = store.onRestoreCompleted.Add([self](const auto& result, const std::string& error) {
    if (MarketManagerScript* m = self.get()) m->OnRestorePurchasesCompleted(result, error);
  });
}

void MarketManagerScript::OnDisable() {
  // Empty when OnEnable has not run or the listeners were already removed, which makes a second
  // call harmless.
  if (!store_) return;
  store_->onInitialized.Remove(storeInitializedListener_);
  store_->onTransactionStateChanged.Remove(storeTransactionsListener_);
  store_->onRestoreCompleted.Remove(storeRestoreListener_);
  store_.reset();
}

void MarketManagerScript::Start() {
  // The outcome arrives through onInitialized, so the listeners from OnEnable have to be in place
  // before this call.
  Store().Initialize();
  // Waiting claims go to the game's server and do not wait for the store's product list.
  ResendPendingPurchaseClaims();
  CheckOpenPremiumFeaturesStarter();
  StartFirstDaysOfferRoutine();
  CheckIfMarketOfferItemsExpired();
  lastSupportersGridRequestTime = -1000;  // the first grid request is never held back
  CheckSocialAccountVisitsPanel();
}

void MarketManagerScript::ResendPendingPurchaseClaims() {
  MainScript* hub = mainscript.get();
  if (!hub) return;
  PlayerData& data = hub->GetPlayerData();
  if (data.PurchasedProductsTransactionIds_WaitingForTolvernServer.empty() || !data.user) return;
  // Another user's purchases wait for that user; they never stop this user's.
  const std::vector<CachedPurchaseTransactionInfo> pending = data.PurchasedProductsTransactionIds_WaitingForTolvernServer;
  // The loop runs over a copy because a settled claim erases its entry from the live list, which
  // would invalidate the iteration. Entries with an empty or different user_id are skipped and
  // stay stored.
  for (const CachedPurchaseTransactionInfo& entry : pending)
    if (!entry.user_id.empty() && entry.user_id == data.user->user_id)
      StartRoutine(PurchaseClaimCallToServer(entry), "PurchaseClaimCallToServer");
}

// Tells how much more a pack gives per unit of money than the reference pack. If 100 units cost
// 1.00 and 1000 cost 8.00, the unit prices are 0.01 and 0.008, and 0.01 / 0.008 * 100 - 100 gives
// 25. At 9.00 the result is 11.11, cut to 11.
std::optional<int> MarketManagerScript::ValueBadgePercent(double referencePrice, int referenceAmount, double price,
                                                          int amount) {
  // The negated comparisons also turn away NaN, and zero amounts must stop here because both
  // amounts are divisors below.
  if (!(referencePrice > 0) || referenceAmount <= 0 || !(price > 0) || amount <= 0) return std::nullopt;
  // Decimal keeps binary rounding out of the division; with doubles, an exact 25 could come out
  // just below and be floored to 24.
  const eng::Decimal reference = eng::Decimal::FromDouble(referencePrice) / eng::Decimal(referenceAmount);
  const eng::Decimal unit = eng::Decimal::FromDouble(price) / eng::Decimal(amount);
  // Equal unit prices give no badge, so the reference pack never gets one against itself.
  if (!(unit < reference)) return std::nullopt;
  const eng::Decimal percent = reference / unit * eng::Decimal(100) - eng::Decimal(100);
  return static_cast<int>(percent.Floor().ToInt64());
}

// Takes over the store's products, refreshes the price cache and sets up every purchase button
// again. On an error or without a hub it changes nothing, so prices and callbacks stay as they
// were.
void MarketManagerScript::OnStoreInitialized(const eng::StoreInitializedResult& result, const std::string& error) {
  MainScript* hub = mainscript.get();
  if (!error.empty() || !hub) {
    if (!error.empty()) eng::Log::Warn("market: the store did not initialize");
    return;
  }
  // Unknown ids are only logged; the products the store does know are still put on sale. The
  // currency in the message is read from the first product alone.
  if (!result.invalidProductIds.empty()) {
    std::string ids;
    for (const std::string& id : result.invalidProductIds) ids += (ids.empty() ? "" : ", ") + id;
    const std::string prices = result.products.empty() ? std::string("none")
                                                       : eng::culture::CurrencySymbol(result.products.front().isoCurrencyCode);
    eng::Log::Warn("market: the store does not know " + ids + "; the others are priced in " + prices);
  }
  // Replaced even by an empty list. Buttons may then still show cached prices, but BuyStoreProduct
  // refuses each product until the store lists it again.
  productsOnStore = result.products;
  PlayerData& data = hub->GetPlayerData();
  // The cache is rebuilt only when the store sent products, so an empty answer keeps the last
  // known prices. With neither products nor cache there is nothing to show and the buttons are
  // left alone.
  if (!result.products.empty()) {
    data.billingProductsCache.clear();
    for (const eng::StoreProduct& p : result.products) {
      data.billingProductsCache.emplace_back(p.id, PriceText(p.priceValue), p.localizedPrice, p.isoCurrencyCode,
                                             p.priceValue);
      eng::Log::Info("market: " + p.id + " costs " + p.localizedPrice + " (" + p.isoCurrencyCode + ")");
    }
  } else if (data.billingProductsCache.empty()) {
    return;
  }
  // Both pointers lead into lists, the cache and the button list; neither list may grow or shrink
  // while the loop below uses them.
  const CachedInAppPurchaseInfo* reference = CachedProduct(kReferenceProductId);
  const InAppPurchaseTransform* referencePack = PurchaseTransform(kReferenceProductId);
  eng::Ref<MarketManagerScript> self = this;
  for (InAppPurchaseTransform& t : inAppPurchaseTransformsList) {
    const CachedInAppPurchaseInfo* cached = CachedProduct(t.product_id);
    eng::ui::Button* button = t.button.get();
    // Earlier callbacks go first, because the store may initialize more than once and a button
    // with two callbacks would start two purchases on one press.
    if (button) button->onClick.RemoveAll();
    // A product without a cached price keeps a working button: it shows the placeholder and a
    // press explains that the purchase cannot be made.
    if (!cached) {
      ShowBadge(t, std::nullopt);
      if (eng::ui::Text* text = t.priceText.get()) text->SetText(kPlaceholderPrice);
      if (button) button->onClick.Add([self] {
        if (MarketManagerScript* m = self.get()) m->OpenPurchaseFailedDialog();
      });
      continue;
    }
    std::optional<int> badge;
    // Without a reference price or reference button no badge is worked out, and the empty value
    // hides it on this button as well.
    if (reference && referencePack)
      badge = ValueBadgePercent(reference->PriceAsNumber, referencePack->currency_amount, cached->PriceAsNumber,
                                t.currency_amount);
    ShowBadge(t, badge);
    ShowPrice(t, cached->LocalizedPrice);
    // The id is copied into the callback because t is gone as a name once the loop moves on, while
    // the press comes much later.
    if (button) button->onClick.Add([self, id = t.product_id] {
      if (MarketManagerScript* m = self.get()) m->BuyStoreProduct(id);
    });
  }
}

// ---- Buying ----

bool MarketManagerScript::StoreMaySell() const {
  // Answers without opening a dialog. Missing account records or settings count as a no here, so
  // true means that both permissions were actually read. The const_cast serves only to reach
  // GetPlayerData; nothing is written.
  const MainScript* hub = mainscript.get();
  if (!hub || !Store().CanMakePayments()) return false;
  const PlayerData& data = const_cast<MainScript*>(hub)->GetPlayerData();
  return data.appUser && data.appUser->allow_in_app_purchases_for_user && data.user &&
         !data.user->user_settings.empty() && !data.user->user_settings.front().parental_setting_no_purchases;
}

// The checks run from general to personal: can the store sell this at all, may the account buy,
// does the parental setting forbid it. The first one that fails picks the dialog, and the store is
// not called.
void MarketManagerScript::BuyStoreProduct(const std::string& product_id) {
  MainScript* hub = mainscript.get();
  // Looks at the store's own list and not at the price cache, since a cached price may be left
  // from an earlier run.
  const bool onStore = std::any_of(productsOnStore.begin(), productsOnStore.end(),
                                   [&](const eng::StoreProduct& p) { return p.id == product_id; });
  if (!hub || !Store().CanMakePayments() || !onStore) {
    OpenPurchaseFailedDialog();
    return;
  }
  const PlayerData& data = hub->GetPlayerData();
  if (data.appUser && !data.appUser->allow_in_app_purchases_for_user) {
    OpenPurchasesNotAllowedDialog();
    return;
  }
  if (data.user && !data.user->user_settings.empty() && data.user->user_settings.front().parental_setting_no_purchases) {
    // The parental block has its own preset notice. The return below it applies even when no
    // dialog builder exists, so the purchase stays blocked.
    if (TolvernWarningManager* dialogs = hub->tolvernWarningManager.get())
      dialogs->OpenPresetWarning(preset_warning::PurchasesBlockedNotice);
    return;
  }
  // Nothing is credited at this point; the outcome comes back through
  // OnStoreTransactionStateChanged.
  Store().Buy(product_id);
}

namespace {

// Compares transaction ids and not products, so two purchases of the same pack count as two.
bool Pending(const PlayerData& data, const std::string& transactionId) {
  const auto& list = data.PurchasedProductsTransactionIds_WaitingForTolvernServer;
  return std::any_of(list.begin(), list.end(), [&](const auto& e) { return e.transaction_id == transactionId; });
}

// A purchased transaction: saved as pending before its claim goes out, and
// taken once however often the store reports it. Before the user record
// exists it waits for it, so the entry never lacks its user.
eng::Task<> TakePurchasedTransaction(MarketManagerScript* market, eng::StoreTransaction t) {
  // The wait also ends when the hub is gone; otherwise the routine would wait for a user that can
  // no longer appear.
  co_await eng::Until([market] {
    MainScript* hub = market->mainscript.get();
    return !hub || (hub->GetPlayerData().user && !hub->GetPlayerData().user->user_id.empty());
  });
  MainScript* hub = market->mainscript.get();
  if (!hub) co_return;
  PlayerData& data = hub->GetPlayerData();
  // The check has to come after the wait: two reports of one transaction may both have been
  // waiting, and the second must find the entry the first one added. Keep co_await out of the
  // steps between this check and push_back.
  if (Pending(data, t.id)) {
    eng::Log::Info("market: a purchase of " + t.product.platformId + " was reported again");
    co_return;
  }
  CachedPurchaseTransactionInfo entry(data.user->user_id, t.product.platformId, t.id, t.dateUtc, t.receipt);
  data.PurchasedProductsTransactionIds_WaitingForTolvernServer.push_back(entry);
  // Saved before the claim is sent, so if the game closes before the answer, the next Start finds
  // the entry and sends it again.
  hub->SavePlayerDataNow();
  // The entry is moved away here, after the list received its copy; the credit below therefore
  // reads the product id from t.
  market->StartRoutine(market->PurchaseClaimCallToServer(std::move(entry)), "PurchaseClaimCallToServer");
  market->CreditPurchasedProductLocally(t.product.platformId);
}

}  // namespace

// Only failed and purchased transactions are acted on; other states pass without effect.
void MarketManagerScript::OnStoreTransactionStateChanged(const eng::StoreTransactionsResult& result) {
  for (const eng::StoreTransaction& t : result.transactions) {
    if (t.state == eng::StoreTransactionState::Failed) {
      if (!SilentStoreMessage(t.errorDescription)) OpenPurchaseFailedDialog();
    } else if (t.state == eng::StoreTransactionState::Purchased) {
      // Each purchase gets its own routine, so one that waits for the user record does not hold up
      // the rest of the batch.
      StartRoutine(TakePurchasedTransaction(this, t), "TakePurchasedTransaction");
    }
  }
}

// Gives the player the purchase at once, ahead of the server's answer. The amount comes from the
// button's entry, so a product without a button is only logged here while its claim still goes
// out.
void MarketManagerScript::CreditPurchasedProductLocally(const std::string& product_id) {
  const InAppPurchaseTransform* t = PurchaseTransform(product_id);
  MainScript* hub = mainscript.get();
  if (!t || !hub) {
    eng::Log::Warn("market: no store button for " + product_id + "; nothing credited here");
    return;
  }
  if (t->currency_name == CurrencyFunctionsScript::kGem) {
    if (CurrencyFunctionsScript* currencies = Currencies(hub))
      currencies->AddCurrencyAmount(CurrencyFunctionsScript::kGem, eng::Decimal(t->currency_amount), true);
  } else if (t->currency_name == kPremiumMarker) {
    if (DisplayNotificationManager* banners = hub->displaynotificationmanager.get()) {
      NotificationArgs args;
      args.image_path = kPremiumBannerPicture;
      args.header_text = kPremiumOnHeader.english;
      args.header_text_localization_key = kPremiumOnHeader.key;
      args.normal_text = kPremiumOnText.english;
      args.normal_text_localization_key = kPremiumOnText.key;
      args.color_string = kPremiumBannerColour;
      banners->OpenNewNotification(std::move(args));
    }
    // Marks the user as premium on the device straight away. This stands before
    // CheckOpenPremiumFeaturesStarter so that the check runs with the new tier already set.
    if (auto& appUser = hub->GetPlayerData().appUser) {
      appUser->top_vip_tier = 1;
      appUser->top_vip_tier_info_prepaid = true;
    }
    CheckOpenPremiumFeaturesStarter();
  }
  StartFirstDaysOfferRoutine();
}

// ---- The claim ----

eng::Task<MarketManagerScript::PurchaseClaim> MarketManagerScript::SendPurchaseClaim(
    CachedPurchaseTransactionInfo entry, bool showErrors, bool includeOlderGuestAccounts) {
  // Returned as it stands when there is no account script. A refusal not named below also leaves
  // the result at its default, and PurchaseClaimCallToServer treats everything but Delivered and
  // NotAllowed as an error.
  PurchaseClaim claim;
  MainScript* hub = mainscript.get();
  UserBaseFunctionsScript* account = hub ? hub->userBaseScript.get() : nullptr;
  if (!account) co_return claim;
  FormFields form{{wire::kFieldClaimKind, wire::kClaimKindStore},
                  {wire::kFieldTransactionId, entry.transaction_id},
                  {wire::kFieldProductId, entry.product_id}};
  // Optional fields are left out of the form entirely when they do not apply, instead of being
  // sent empty or as false.
  if (!entry.purchaseToken.empty()) form[wire::kFieldPurchaseToken] = entry.purchaseToken;
  if (includeOlderGuestAccounts) form[wire::kFieldIncludeOlderGuestAccounts] = wire::kTrueLiteral;
  const AppCallResult r = co_await account->AppCall(
      UserBaseFunctionsScript::ServerTypeAppServer, wire::kClaimPath, std::move(form),
      {.show_internal_and_request_errors = showErrors,
       .wait_if_no_user_data = true,
       .show_internal_and_request_errors_exemptions = kClaimExemptions},
      call_policy::kFetch);
  claim.answered = r.answered();
  // An already-delivered refusal counts as delivery. If the game closed after the server delivered
  // but before the answer came, the resent claim gets this code and can be settled instead of
  // being sent forever.
  if (r.ok() || r.refused(wire::kCodeAlreadyDelivered)) {
    claim.result = ClaimResult::Delivered;
    // An answer without a readable row list still counts as delivered, just with no rows to show.
    if (auto rows = r.Read<ReturnedPurchasedProductsArrayFromInAppPurchase>())
      claim.rows = std::move(rows->purchased_products_array);
    const std::optional<std::string> notice = r.Value(wire::kNoticePath);
    // Lower-casing lets "True" and "true" both count; a missing value means no notice.
    claim.notice = notice && Lower(*notice) == wire::kTrueLiteral;
  } else if (r.refused(wire::kCodeNotAllowed)) {
    claim.result = ClaimResult::NotAllowed;
  } else if (r.refused(wire::kCodeUsedInAnotherAccount)) {
    claim.result = ClaimResult::UsedInAnotherAccount;
  } else if (r.refused(wire::kCodeOlderGuestAccount)) {
    claim.result = ClaimResult::OlderGuestAccount;
  }
  // Other outcomes, such as no answer or a purchase used in another account, keep their pending
  // entry and are not acknowledged, so the next Start can try again.
  if (claim.result == ClaimResult::Delivered || claim.result == ClaimResult::NotAllowed) {
    // Only a claim the server delivered or refused for good is settled with the store.
    if (MainScript* h = mainscript.get())
      std::erase_if(h->GetPlayerData().PurchasedProductsTransactionIds_WaitingForTolvernServer,
                    [&](const auto& e) { return e.transaction_id == entry.transaction_id; });
    Store().Acknowledge(entry.transaction_id);
  }
  co_return claim;
}

// Turns claim rows into entries for the received-items box. The product's button is looked up once
// and supplies the picture; without a button the entries simply have none.
std::vector<MarketItemViewObject> MarketManagerScript::PurchasedItemViews(const PurchaseClaim& claim,
                                                                          const std::string& product_id) const {
  std::vector<MarketItemViewObject> views;
  const InAppPurchaseTransform* t = PurchaseTransform(product_id);
  for (const auto& row : claim.rows) {
    // A row without a product id is not the store product itself, so the general item builder
    // makes its view.
    if (row.product_id.empty()) {
      views.push_back(MakeItemViewFromPurchasedProduct(row));
      continue;
    }
    MarketItemViewObject view;
    if (row.name == CurrencyFunctionsScript::kGem) {
      // The count is text already, so this joins strings: "500" is followed by the gem suffix.
      view.item_name = row.count + CurrencySuffix(CurrencyFunctionsScript::kGem);
    } else if (row.name == kPremiumMarker) {
      view.item_name = kPremiumCaption.english;
      view.item_name_localization_key = kPremiumCaption.key;
    }
    if (t) view.item_sprite = t->purchaseSprite;
    views.push_back(std::move(view));
  }
  return views;
}

eng::Task<> MarketManagerScript::PurchaseClaimCallToServer(CachedPurchaseTransactionInfo entry) {
  // Failed calls may show their own errors here, and older guest accounts are not included.
  const PurchaseClaim claim = co_await SendPurchaseClaim(entry, true, false);
  // Whatever the claim came to, the offer may have changed (a bonus used, the account refreshed).
  StartFirstDaysOfferRoutine();
  if (claim.result == ClaimResult::NotAllowed) {
    OpenPurchasesNotAllowedDialog();
    co_return;
  }
  // Covers a missing answer and the refusals that may still change; the entry is still pending,
  // which is why the dialog can promise another attempt.
  if (claim.result != ClaimResult::Delivered) {
    OpenPurchaseClaimErrorDialog();
    co_return;
  }
  // Fetched only now, because the hub may have gone while the claim was under way.
  MainScript* hub = mainscript.get();
  if (!hub) co_return;
  WarningRows reasons;
  for (const auto& row : claim.rows) {
    if (row.reason.empty()) continue;
    for (const ReasonText& r : kReasonTexts) {
      // The first matching code gives one text row. For reason "2" and count "50" it reads "You
      // also got 50 ... from the weekly offer!", with the gem's display name in the gap. An
      // unlisted code adds no row.
      if (row.reason != r.code) continue;
      const std::vector<InlineVariableObject> values{
          {"{count}", row.count},
          {"{currency}", CurrencyDisplayName(CurrencyFunctionsScript::kGem)}};
      reasons.emplace_back(Row(TextType::NormalText, r.text.english, r.text.key, {}, {}, false,
                               {ParagraphInlineVariableObject(0, values)}));
      break;
    }
    // Reached for each row that has a reason, even one without a text above. The server-corrected
    // time is stored so that a wrong device clock does not shift the moment the offer was used.
    if (auto& appUser = hub->GetPlayerData().appUser)
      appUser->pellowvarne_user.last_time_periodic_purchase_offer_used = hub->GetServerCorrectedNow().ToIso8601();
  }
  ShowReceivedItemsBox(PurchasedItemViews(claim, entry.product_id), reasons, kHeaderKindPurchase, kReceivedItemsSound);
  if (claim.notice) OpenPurchaseClaimNoticeDialog();
  // The refresh is started on the account script, so it runs as that script's routine and not as
  // the market's.
  if (UserBaseFunctionsScript* account = hub->userBaseScript.get())
    account->StartRoutine(account->RefreshSettingsPanelRoutine(nullptr, false, false), "RefreshSettingsPanelRoutine");
}

// Takes the whole list, whichever user an entry belongs to, unlike the resend at start, which
// picks the current user's entries.
void MarketManagerScript::ClearPendingPurchaseTransactions() {
  MainScript* hub = mainscript.get();
  if (!hub) return;
  auto& pending = hub->GetPlayerData().PurchasedProductsTransactionIds_WaitingForTolvernServer;
  // The player gave these up: the store stops reporting them, and a restore still finds them.
  for (const CachedPurchaseTransactionInfo& e : pending) Store().Acknowledge(e.transaction_id);
  // Emptied only after the loop, which needs the ids for the store, and then saved at once so the
  // entries do not return at the next start.
  pending.clear();
  hub->SavePlayerDataNow();
}

// Returns the first match or null. The pointer leads into inAppPurchaseTransformsList, so do not
// keep it past a change to that list.
const InAppPurchaseTransform* MarketManagerScript::PurchaseTransform(const std::string& product_id) const {
  for (const InAppPurchaseTransform& t : inAppPurchaseTransformsList)
    if (t.product_id == product_id) return &t;
  return nullptr;
}

// Returns null without a hub or a match. OnStoreInitialized clears and refills this cache, so use
// the pointer at once and look it up again after any wait.
const CachedInAppPurchaseInfo* MarketManagerScript::CachedProduct(const std::string& product_id) const {
  const MainScript* hub = mainscript.get();
  if (!hub) return nullptr;
  const auto& cache = const_cast<MainScript*>(hub)->GetPlayerData().billingProductsCache;
  for (const CachedInAppPurchaseInfo& c : cache)
    if (c.Id == product_id) return &c;
  return nullptr;
}

}  // namespace sheep
