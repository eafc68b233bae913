/*
 * Sells other currencies for gems, from a slider dialog or from the prompt that lists what the
 * player lacks. Both ways end in BuyCurrencyWithGemCall, which moves the amounts on screen first
 * and then asks the app server. Several missing currencies are bought with one such call for each,
 * started side by side, while a shared tally tells when all have finished. Dialog buttons and
 * coroutines outlive the method that made them, so they hold the manager through an eng::Ref and
 * check it before use.
 */
#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include "core/currency_functions_script.h"
#include "core/main_script.h"
#include "core/player_data.h"
#include "core/user_base_functions_script.h"
#include "engine/core/log.h"
#include "engine/ui/controls.h"
#include "market/market_manager_script.h"
#include "protocol/market.h"
#include "tutorial/tutorial_manager_script.h"
#include "ui/dialog_labels.h"
#include "ui/display_notification_manager.h"
#include "ui/easy_find_in_parent.h"
#include "ui/localization_manager.h"
#include "ui/localized_text_paragraph.h"

namespace sheep {

namespace {

using Row = TolvernWarningManager_TextObject;
namespace wire = protocol::market;

// Sent as the paying currency's type number. BuyCurrencyWithGemCall turns it back into a key
// through CurrencyKeyByIndex, so it has to stay the index of kGem there.
constexpr int kGemType = 1;

// Exchange dialog.
constexpr const char* kExchangeHeader = "Exchange gems";
constexpr const char* kExchangeHeaderKey = "market_exchange_header";
constexpr const char* kExchangeText = "Choose how much you want to get for your gems.";
constexpr const char* kExchangeTextKey = "market_exchange_text";
constexpr const char* kCancelButton = "Cancel";
constexpr const char* kCancelButtonKey = dialog_labels::kCancel.key;
constexpr const char* kUnitSeparator = " x ";
// Missing-currency prompt.
constexpr const char* kMissingHeader = "Not enough currencies";
constexpr const char* kMissingHeaderKey = "market_missing_currencies_header";
constexpr const char* kMissingText = "You still need {missing}.";
constexpr const char* kMissingTextKey = "market_missing_currencies_text";
constexpr const char* kMissingPlaceholder = "{missing}";
constexpr const char* kMissingSeparator = ", ";
constexpr const char* kBuyWithGemsButton = "Buy them for {price}";
constexpr const char* kBuyWithGemsButtonKey = "market_missing_currencies_buy_with_gems";
constexpr const char* kPricePlaceholder = "{price}";
constexpr const char* kOpenMarketButton = "Go to the market";
constexpr const char* kOpenMarketButtonKey = "market_missing_currencies_open_market";
constexpr const char* kWatchAdButton = "Watch an ad for free {gem}";
constexpr const char* kWatchAdButtonKey = "market_missing_currencies_watch_ad";
constexpr const char* kGemPlaceholder = "{gem}";
constexpr const char* kCloseButton = "Close";
constexpr const char* kCloseButtonKey = dialog_labels::kClose.key;

constexpr ModularApiCallOptions kExchangeOptions{.auto_add_to_failed_requests = false,
                                                 .show_internal_and_request_errors = true,
                                                 .without_auth = false,
                                                 .wait_if_no_user_data = true,
                                                 .auto_reject_if_already_waiting_user_data = false};
// The amounts already moved on screen, so the answer's amounts land without
// the effect; any error answer, with a code or without, brings back the
// server's record.
constexpr CallPolicy kExchangePolicy{.apply_currencies = true, .repair = CallRepair::OnErrorAnswer};

// Rounds up by flooring the negated value: 2.3 becomes -2.3, floors to -3 and comes back as 3.
// Whole numbers stay as they are.
eng::Decimal Ceiling(const eng::Decimal& x) { return -((-x).Floor()); }

TolvernWarningManager* Dialogs(MainScript* hub) { return hub ? hub->tolvernWarningManager.get() : nullptr; }

// Turns the Task<bool> of an exchange into the Task<> that StartRoutine is given. The result can
// be dropped because BuyCurrencyWithGemCall deals with refusals and lost connections itself.
eng::Task<> Discard(eng::Task<bool> exchange) {
  const bool done = co_await exchange;
  (void)done;
}

// Starts the exchange without waiting for it, and does nothing once the manager is gone. The
// dialog button and the retry after a shortage both come through here.
void StartExchange(const eng::Ref<MarketManagerScript>& self, int bt, eng::Decimal ba, int wt, eng::Decimal wa) {
  if (MarketManagerScript* m = self.get())
    m->StartRoutine(Discard(m->BuyCurrencyWithGemCall(bt, ba, wt, wa)), "BuyCurrencyWithGemCall");
}

// A label of a dialog row; its paragraph, when it has one, keeps the text
// without a key, so a language change leaves it as it is.
void SetLabel(eng::Node* label, const std::string& text) {
  if (!label) return;
  if (auto* p = label->Get<LocalizedTextParagraph>()) {
    p->LocalizationKeys.clear();
    p->OriginalEnglishTexts = {text};
    p->inline_variables.clear();
    p->RefreshLocalization();
  }
  // Set on the text control as well, so a label without a paragraph still shows the new text.
  if (auto* t = label->Get<eng::ui::Text>()) t->SetText(text);
}

// The part at `index` of what a dialog row created.
eng::Node* RowPart(const std::optional<Row>& row, size_t index) {
  return PartOf(row ? row->createdObject.get() : nullptr, index);
}

// One position of the exchange slider.
struct ExchangeQuote {
  eng::Decimal received, cost;
  std::string sliderLabel, buttonLabel;
};

// What the open exchange dialog keeps.
struct ExchangeDialogState {
  int type = 0;
  int gemsPerUnit = 0;  // 0 for cash
  std::string displayMark;
  eng::Ref<eng::ui::Slider> slider;
  eng::Ref<eng::Node> sliderLabel, buttonLabel;

  // With gemsPerUnit 4, slider value 5 receives 5 units for 20 gems. For cash the slider picks a
  // gem cost first: value 150 costs 100 * 1 + 50 * 2 = 200 gems and receives 200 times
  // kCashPerGem.
  ExchangeQuote QuoteAt(float value) const {
    const int v = static_cast<int>(value);  // the slider's whole-number value, truncated
    const std::string gemSuffix = MarketManagerScript::CurrencySuffix(CurrencyFunctionsScript::kGem);
    if (gemsPerUnit == 0) {
      const eng::Decimal gems(MarketManagerScript::CashSliderGemCost(v));
      // Derived from the gems and not from the slider value, so the cash received is always a
      // whole number of gems' worth.
      const eng::Decimal cash = gems * eng::Decimal(MarketManagerScript::kCashPerGem);
      return {cash, gems, cash.ToString() + MarketManagerScript::CurrencySuffix(CurrencyFunctionsScript::kCash),
              gems.ToString() + gemSuffix};
    }
    const eng::Decimal gems(v * gemsPerUnit);
    return {eng::Decimal(v), gems, std::to_string(v) + kUnitSeparator + displayMark, gems.ToString() + gemSuffix};
  }
  void Redraw(float value) const {
    const ExchangeQuote q = QuoteAt(value);
    SetLabel(sliderLabel.get(), q.sliderLabel);
    SetLabel(buttonLabel.get(), q.buttonLabel);
  }
};

// The gem reward of the ad rewards can still be claimed this period.
bool AdGemsLeft(const PlayerData& data) {
  // A player without an entry in either list counts as having nothing left to claim. With
  // collectable_times 3, two claims still allow one more and three do not.
  auto rules = data.currencyAdRewardsStaticInfoList.find(CurrencyFunctionsScript::kGem);
  auto claims = data.userCurrencyAdRewardClaimInfoList.find(CurrencyFunctionsScript::kGem);
  if (rules == data.currencyAdRewardsStaticInfoList.end() || claims == data.userCurrencyAdRewardClaimInfoList.end())
    return false;
  return claims->second.claimed_in_time_anchor_period < rules->second.collectable_times;
}

// Gem packs are offered only when gems alone are missing and the store may
// sell to this player.
bool CanOfferGemPacks(const MarketManagerScript& market, const PlayerData& data, bool onlyGemsMissing) {
  return onlyGemsMissing && !market.inAppPurchaseTransformsList.empty() && !data.billingProductsCache.empty() &&
         market.StoreMaySell();
}

constexpr const char* kPackButton = "Buy {amount} for {price}";
constexpr const char* kPackButtonKey = "market_missing_currencies_buy_pack";
constexpr const char* kPackAmountPlaceholder = "{amount}";
constexpr float kPackPictureHeight = 250;

// The last argument of Row closes the dialog after the click, so the Cancel and Close rows can
// pass an empty action.
Row ButtonRow(TextType type, const char* text, const char* key, std::function<void()> onClick,
              std::vector<InlineVariableObject> variables = {}) {
  Row row(type, text, key, {}, std::move(onClick), true);
  if (!variables.empty()) row.inlineVariables = {ParagraphInlineVariableObject(0, std::move(variables))};
  return row;
}

}  // namespace

// Whole gems for one unit. Cash is priced the other way round, as kCashPerGem for one gem, and so
// gets 0 here, which the exchange dialog takes as the sign to use the cash slider.
int MarketManagerScript::GemPricePerUnit(const std::string& currency_key) {
  if (currency_key == CurrencyFunctionsScript::kSimpleScrew) return 4;
  if (currency_key == CurrencyFunctionsScript::kLightBulb) return 5;
  if (currency_key == CurrencyFunctionsScript::kWoodenPlank) return 3;
  return 0;
}

// Each tier prices only the steps inside its own hundred, so the cost rises without a jump at a
// border. Value 250 costs 100 * 1 + 100 * 2 + 50 * 3 = 450 gems, and 500 costs 2000. Zero or less
// costs nothing, and values above 500 add nothing more.
int MarketManagerScript::CashSliderGemCost(int v) {
  struct Tier {
    int from, gemsPerStep;
  };
  static constexpr Tier kTiers[] = {{0, 1}, {100, 2}, {200, 3}, {300, 6}, {400, 8}};
  int gems = 0;
  // The comparison is strict, so value 100 is still priced wholly by the first tier.
  for (const Tier& t : kTiers)
    if (v > t.from) gems += t.gemsPerStep * std::min(v - t.from, 100);
  return gems;
}

// Must price each entry as PurchaseMissingCurrencies does: the player is shown this total and it
// is checked against the gems once, but the entries are charged one by one. Cash is rounded up for
// itself, so a shortfall worth 2.5 gems adds 3; 2 wooden planks add 6.
eng::Decimal MarketManagerScript::MissingCurrenciesGemPrice(const OrderedCurrencyAmounts& missing) {
  eng::Decimal price;
  for (const auto& [key, shortfall] : missing) {
    if (key == CurrencyFunctionsScript::kCash) price += Ceiling(shortfall / eng::Decimal(kCashPerGem));
    else price += shortfall * eng::Decimal(GemPricePerUnit(key));
  }
  return price;
}

void MarketManagerScript::BuyCurrencyWithGemPrompt(int buy_currency_type) {
  const std::optional<std::string> key = CurrencyFunctionsScript::CurrencyKeyByIndex(buy_currency_type);
  // Gems cannot be bought with gems, and an unknown type has no key; both are ignored without a
  // message.
  if (!key || *key == CurrencyFunctionsScript::kGem) return;
  TolvernWarningManager* dialogs = Dialogs(mainscript.get());
  if (!dialogs) {
    eng::Log::Error("market: no dialog builder in the scene; exchange dialog not shown");
    return;
  }
  // Owned by the buy button's closure once this method returns, which keeps it alive for as long
  // as that button can be pressed.
  auto state = std::make_shared<ExchangeDialogState>();
  state->type = buy_currency_type;
  state->gemsPerUnit = GemPricePerUnit(*key);
  if (state->gemsPerUnit != 0) {
    const std::string displayKey = CurrencyFunctionsScript::CurrencyKeyToDisplayKey(*key);
    // Without a translation the currency's suffix takes the place of its name.
    state->displayMark = LocalizationManager::Localize(displayKey).value_or(CurrencySuffix(*key));
  }
  eng::Ref<MarketManagerScript> self = this;
  // Reads the slider at the moment of the click. Without a slider it buys at value 1, the same
  // value the labels are drawn with at the end of this method.
  auto exchange = [self, state] {
    const float value = state->slider ? state->slider->value() : 1.0f;
    const ExchangeQuote q = state->QuoteAt(value);
    StartExchange(self, state->type, q.received, kGemType, q.cost);
  };
  WarningRows rows;
  rows.emplace_back(Row(TextType::HeaderText, kExchangeHeader, kExchangeHeaderKey));
  rows.emplace_back(Row(TextType::NormalText, kExchangeText, kExchangeTextKey));
  rows.emplace_back(Row(TextType::NumberSlider));
  rows.emplace_back(ButtonRow(TextType::DoubleButton, kCancelButton, kCancelButtonKey, {}));
  // This label depends on the slider value, so Redraw writes it once the row has been created.
  rows.emplace_back(ButtonRow(TextType::DoubleButton, "", "", exchange));
  // The returned rows carry the objects made for them. The indexes below follow the order of the
  // rows above, 2 for the slider and 4 for the buy button, so a row added in between has to shift
  // them.
  rows = dialogs->OpenCustomWarning(std::move(rows), kPromptStyle, false, {});
  eng::Node* sliderNode = RowPart(rows[2], 0);
  state->slider = sliderNode ? sliderNode->Get<eng::ui::Slider>() : nullptr;
  state->sliderLabel = RowPart(rows[2], 1);
  state->buttonLabel = RowPart(rows[4], 0);
  if (eng::ui::Slider* slider = state->slider.get()) {
    slider->minValue = 1;
    // 500 is where the last tier of CashSliderGemCost ends; a higher maximum would let the slider
    // move on without changing the price. Other currencies are sold in 1 to 20 units.
    slider->maxValue = state->gemsPerUnit == 0 ? 500 : 20;
    slider->wholeNumbers = true;
    slider->SetValueWithoutNotify(1);
    // Held weakly, so the slider's handler does not prolong the life of the state and does nothing
    // after the state is gone.
    std::weak_ptr<ExchangeDialogState> weak = state;
    slider->onValueChanged.Add([weak](float v) {
      if (auto s = weak.lock()) s->Redraw(v);
    });
  }
  // Draws the first labels, since setting the value above notified nobody. It also fills the
  // button when no slider was found.
  state->Redraw(1);
}

// Gives true only when the server confirmed the exchange. A missing currency script, a shortage, a
// refusal and a lost connection all give false, and the reaction to each of them has been started
// here by then.
eng::Task<bool> MarketManagerScript::BuyCurrencyWithGemCall(int buy_currency_type, eng::Decimal buy_currency_amount,
                                                            int with_currency_type,
                                                            eng::Decimal use_currency_amount) {
  // Taken before the call is awaited; afterwards the manager may be gone and its members may be
  // reached only through this reference.
  eng::Ref<MarketManagerScript> self = this;
  const std::optional<std::string> buyKey = CurrencyFunctionsScript::CurrencyKeyByIndex(buy_currency_type);
  const std::optional<std::string> withKey = CurrencyFunctionsScript::CurrencyKeyByIndex(with_currency_type);
  MainScript* hub = mainscript.get();
  CurrencyFunctionsScript* currencies = Currencies(hub);
  UserBaseFunctionsScript* account = hub ? hub->userBaseScript.get() : nullptr;
  if (!buyKey || !withKey || !currencies || !account) {
    eng::Log::Error("market: currency exchange not possible here");
    co_return false;
  }
  auto retry = [self, buy_currency_type, buy_currency_amount, with_currency_type, use_currency_amount] {
    StartExchange(self, buy_currency_type, buy_currency_amount, with_currency_type, use_currency_amount);
  };
  const OrderedCurrencyAmounts payment{{*withKey, use_currency_amount}};
  // Having exactly the price is enough. On a shortage nothing has been moved or sent yet, so there
  // is nothing to undo.
  if (currencies->GetCurrencyAmount(*withKey) < use_currency_amount) {
    OpenMissingCurrenciesPrompt(payment, retry);
    co_return false;
  }
  // Both amounts move before the request goes out, so the player sees the result at once. This
  // also lets exchanges started side by side each check against what the earlier ones left.
  currencies->AddCurrencyAmount(*withKey, -use_currency_amount, true);
  currencies->AddCurrencyAmount(*buyKey, buy_currency_amount, true);
  // The amount to receive is not sent. The server gets the two types and the amount paid, and
  // buy_currency_amount serves only the local change and the retry.
  FormFields form{{wire::kFieldBuyCurrencyType, std::to_string(buy_currency_type)},
                  {wire::kFieldWithCurrencyType, std::to_string(with_currency_type)},
                  {wire::kFieldUseCurrencyAmount, use_currency_amount.ToString()}};
  AppCallResult r = co_await account->AppCall(UserBaseFunctionsScript::ServerTypeAppServer,
                                              wire::kBuyCurrencyWithGemPath, std::move(form), kExchangeOptions,
                                              kExchangePolicy);
  // The market or the hub may have gone while the call ran.
  MarketManagerScript* market = self.get();
  hub = market ? market->mainscript.get() : nullptr;
  if (!hub) co_return false;
  if (r.ok()) co_return true;
  // An error answer had the record read again (the policy); without an answer
  // the local change stays, and the record is read again once the app server
  // answers anew.
  if (r.refused(protocol::kCodeNotEnoughCurrency)) market->OpenMissingCurrenciesPrompt(payment, retry);
  else if (!r.answered()) market->RefreshAccountWhenConnectionReturns();
  // False also covers a call without an answer, so whoever waits for this exchange does not go on
  // as if it were paid.
  co_return false;
}

// Offers the smallest gem pack that covers the shortfall: with packs of 100, 500 and 1200, a
// shortfall of 300 gives the 500 one. Adds either the picture and the button together or nothing.
void MarketManagerScript::AddGemPackRows(WarningRows& rows, eng::Decimal gemShortfall) {
  std::vector<const InAppPurchaseTransform*> packs;
  for (const InAppPurchaseTransform& t : inAppPurchaseTransformsList)
    if (t.currency_name == CurrencyFunctionsScript::kGem) packs.push_back(&t);
  // Sorts pointers, so inAppPurchaseTransformsList keeps its own order. Packs of equal amount stay
  // in list order, and the first of them is taken.
  std::stable_sort(packs.begin(), packs.end(),
                   [](const auto* a, const auto* b) { return a->currency_amount < b->currency_amount; });
  auto pack = std::find_if(packs.begin(), packs.end(),
                           [&](const auto* t) { return !(eng::Decimal(t->currency_amount) < gemShortfall); });
  // No single pack is large enough; the prompt then goes on without a pack.
  if (pack == packs.end()) return;
  // The button shows the store's own price text, so a product that is not in the cache cannot be
  // offered.
  const CachedInAppPurchaseInfo* cached = CachedProduct((*pack)->product_id);
  if (!cached) return;
  Row picture(TextType::NormalImage);
  picture.sprite = (*pack)->purchaseSprite;
  picture.height = kPackPictureHeight;
  rows.emplace_back(std::move(picture));
  eng::Ref<MarketManagerScript> self = this;
  rows.emplace_back(ButtonRow(
      TextType::WhiteButton, kPackButton, kPackButtonKey,
      [self, id = (*pack)->product_id] {
        // The button keeps a copy of the product id and not the pack pointer, which is good only
        // while the list stays unchanged.
        if (MarketManagerScript* m = self.get()) m->BuyStoreProduct(id);
      },
      {{kPricePlaceholder, cached->LocalizedPrice},
       {kPackAmountPlaceholder,
        FormatCurrencyAmountText(CurrencyFunctionsScript::kGem, eng::Decimal((*pack)->currency_amount))}}));
}

// Takes the full amounts needed, not the shortfalls, and works out what is lacking from what the
// player has now. The callback is bound to the buy-with-gems button alone. Without needed amounts
// the rows are the header, the market button, the ad button if gems are left, and Close.
WarningRows MarketManagerScript::MissingCurrenciesRows(const std::optional<OrderedCurrencyAmounts>& needed,
                                                       std::function<void()> callback) {
  MainScript* hub = mainscript.get();
  CurrencyFunctionsScript* currencies = Currencies(hub);
  OrderedCurrencyAmounts missing;
  if (needed)
    for (const auto& [key, amount] : *needed) {
      // Needing 10 and having 7 lists 3. Without the currency script the player counts as having
      // nothing, so the full amount is listed.
      const eng::Decimal shortfall = amount - (currencies ? currencies->GetCurrencyAmount(key) : eng::Decimal());
      // A currency the player has enough of gives zero or less and stays off the list, so the list
      // can end up empty even when amounts were given.
      if (shortfall.Sign() > 0) missing.emplace_back(key, shortfall);
    }
  const bool gemsMissing = std::any_of(missing.begin(), missing.end(),
                                       [](const auto& m) { return m.first == CurrencyFunctionsScript::kGem; });
  eng::Ref<MarketManagerScript> self = this;
  WarningRows rows;
  rows.emplace_back(Row(TextType::HeaderText, kMissingHeader, kMissingHeaderKey));
  if (!missing.empty()) {
    std::string list;
    for (const auto& [key, shortfall] : missing)
      list += (list.empty() ? "" : kMissingSeparator) + FormatCurrencyAmountText(key, shortfall);
    Row text(TextType::NormalText, kMissingText, kMissingTextKey);
    text.inlineVariables = {ParagraphInlineVariableObject(0, {{kMissingPlaceholder, list}})};
    rows.emplace_back(std::move(text));
  }
  // Gems can pay for the rest only if they are not lacking themselves. With gems on the list, or
  // nothing on it, the player is sent to the market instead.
  if (needed && !missing.empty() && !gemsMissing) {
    const eng::Decimal price = MissingCurrenciesGemPrice(missing);
    // The list and the price are copied when the prompt is built, so a click buys exactly what the
    // text and the button showed, even if the amounts have changed since.
    auto buy = [self, missing, price, callback] {
      if (MarketManagerScript* m = self.get()) m->PurchaseMissingCurrenciesWithGemCall(missing, price, callback);
    };
    rows.emplace_back(ButtonRow(TextType::WhiteButton, kBuyWithGemsButton, kBuyWithGemsButtonKey, buy,
                                {{kPricePlaceholder, FormatCurrencyAmountText(CurrencyFunctionsScript::kGem, price)}}));
  } else {
    const bool onlyGems = gemsMissing && missing.size() == 1;
    // CanOfferGemPacks is false unless gems are the single entry, so front() is read only on a
    // list that has one, and it is the gem shortfall.
    if (hub && CanOfferGemPacks(*this, hub->GetPlayerData(), onlyGems)) AddGemPackRows(rows, missing.front().second);
    rows.emplace_back(ButtonRow(TextType::WhiteButton, kOpenMarketButton, kOpenMarketButtonKey, [self] {
      if (MarketManagerScript* m = self.get()) m->OpenMarketPanel(true);
    }));
    if (hub && AdGemsLeft(hub->GetPlayerData()))
      rows.emplace_back(ButtonRow(TextType::WhiteButton, kWatchAdButton, kWatchAdButtonKey, [self] {
        if (MarketManagerScript* m = self.get()) m->OpenMarketPanel(true);
      }, {{kGemPlaceholder, CurrencySuffix(CurrencyFunctionsScript::kGem)}}));
  }
  rows.emplace_back(ButtonRow(TextType::GrayButton, kCloseButton, kCloseButtonKey, {}));
  return rows;
}

void MarketManagerScript::OpenMissingCurrenciesPrompt(std::optional<OrderedCurrencyAmounts> needed,
                                                      std::function<void()> callbackAfterCurrencyPurchaseWithGem) {
  TolvernWarningManager* dialogs = Dialogs(mainscript.get());
  if (!dialogs) {
    eng::Log::Error("market: no dialog builder in the scene; missing-currency prompt not shown");
    return;
  }
  dialogs->OpenCustomWarning(MissingCurrenciesRows(needed, std::move(callbackAfterCurrencyPurchaseWithGem)),
                             kPromptStyle, false, {});
}

namespace {

// How many exchanges of one purchase started and finished, and whether all confirmed.
struct ExchangeTally {
  int started = 0, finished = 0;
  bool allConfirmed = true;
};

eng::Task<> CountExchange(eng::Task<bool> exchange, std::shared_ptr<ExchangeTally> tally) {
  ++tally->started;
  const bool confirmed = co_await exchange;
  // Noted before the finished count rises, so once the counts are equal the flag covers every
  // exchange that started.
  if (!confirmed) tally->allConfirmed = false;
  ++tally->finished;
}

void OpenLoadingBox(const eng::Ref<MarketManagerScript>& self, bool open) {
  MainScript* hub = self ? self->mainscript.get() : nullptr;
  if (DisplayNotificationManager* banners = hub ? hub->displaynotificationmanager.get() : nullptr)
    banners->OpenLoadingBox(open);
}

// Starts all exchanges without waiting in between, then waits for them together. An exchange that
// was confirmed stays bought when another one fails; only the callback is left out.
eng::Task<> PurchaseMissingCurrencies(eng::Ref<MarketManagerScript> self, OrderedCurrencyAmounts missing,
                                      std::function<void()> callback) {
  OpenLoadingBox(self, true);
  auto tally = std::make_shared<ExchangeTally>();
  for (const auto& [key, shortfall] : missing) {
    MarketManagerScript* market = self.get();
    // Leaving early makes the started count smaller than the list, which the check after the wait
    // takes as not confirmed.
    if (!market) break;
    eng::Decimal amount = shortfall, cost;
    if (key == CurrencyFunctionsScript::kCash) {
      const eng::Decimal perGem(MarketManagerScript::kCashPerGem);
      // Buys whole gems' worth, so the player may get a little more cash than was lacking: a
      // shortfall worth 2.5 gems costs 3 and brings 3 times kCashPerGem.
      cost = Ceiling(shortfall / perGem);
      amount = cost * perGem;
    } else {
      cost = shortfall * eng::Decimal(MarketManagerScript::GemPricePerUnit(key));
    }
    market->StartRoutine(CountExchange(market->BuyCurrencyWithGemCall(CurrencyFunctionsScript::CurrencyKeyToIndex(key),
                                                                       amount, kGemType, cost),
                                       tally),
                         "BuyCurrencyWithGemCall");
  }
  eng::Until allDone{[tally] { return tally->finished == tally->started; }};
  co_await allDone;
  // The size comparison catches a loop that stopped early, where the exchanges that did start may
  // all have been confirmed.
  const bool confirmed = tally->allConfirmed && tally->started == static_cast<int>(missing.size());
  // Runs while the loading box is still open; the box closes right after it, whether or not the
  // purchase was confirmed.
  if (confirmed && callback) callback();
  OpenLoadingBox(self, false);
}

}  // namespace

// Checks the total before the first exchange starts, so a purchase the gems cannot cover is not
// begun and left half done. Without the currency script it opens the prompt as well.
void MarketManagerScript::PurchaseMissingCurrenciesWithGemCall(OrderedCurrencyAmounts missing_currencies,
                                                               eng::Decimal combined_purchase_with_gems_price,
                                                               std::function<void()> callback) {
  CurrencyFunctionsScript* currencies = Currencies(mainscript.get());
  if (!currencies || currencies->GetCurrencyAmount(CurrencyFunctionsScript::kGem) < combined_purchase_with_gems_price) {
    eng::Ref<MarketManagerScript> self = this;
    auto retry = [self, missing_currencies, combined_purchase_with_gems_price, callback] {
      if (MarketManagerScript* m = self.get())
        m->PurchaseMissingCurrenciesWithGemCall(missing_currencies, combined_purchase_with_gems_price, callback);
    };
    OpenMissingCurrenciesPrompt(OrderedCurrencyAmounts{{CurrencyFunctionsScript::kGem, combined_purchase_with_gems_price}},
                                retry);
    return;
  }
  StartRoutine(PurchaseMissingCurrencies(this, std::move(missing_currencies), std::move(callback)),
               "PurchaseMissingCurrenciesWithGemCall");
}

}  // namespace sheep
