// The daily offers of the market: the stored list is kept fresh (expiry by
// date, free and paid refreshes within the day's budget) and drawn as a grid
// whose boxes are reused while their key stays the same.
#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/currency_functions_script.h"
#include "core/main_script.h"
#include "core/player_data.h"
#include "core/server_answers.h"
#include "core/user_base_functions_script.h"
#include "engine/core/log.h"
#include "engine/runtime/engine.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "farm/buildings_database_script.h"
#include "farm/farm_manager_script.h"
#include "gameplay/game_sheep_object_script.h"
#include "market/market_manager_script.h"
#include "protocol/common.h"
#include "protocol/market_offers.h"
#include "ui/display_notification_manager.h"
#include "ui/easy_find_in_parent.h"
#include "ui/localized_text.h"

namespace sheep {

namespace {

namespace wire = protocol::market_offers;
using Offer = UserMarketOfferItemsResult_UserMarketOfferItem;

// A refresh that fails is not queued for another try. A refresh asked for while another call still
// waits for user data is turned away, and RefreshMarketOfferItemsRoutine sees that as
// kAutoErrorAlreadyWaiting.
constexpr ModularApiCallOptions kRefreshOptions{.auto_add_to_failed_requests = false,
                                                .show_internal_and_request_errors = true,
                                                .without_auth = false,
                                                .wait_if_no_user_data = true,
                                                .auto_reject_if_already_waiting_user_data = true};
// The answer's amounts land without the effect (a paid refresh moved them
// already); the out-of-date and short-balance codes bring back the account.
constexpr const char* kRefreshRepairCodes[] = {wire::kCodeOffersOutOfDate, wire::kCodeOfferNotFound,
                                               wire::kCodeOfferAlreadyOwned, protocol::kCodeNotEnoughCurrency};
constexpr CallPolicy kRefreshPolicy{
    .apply_currencies = true, .repair = CallRepair::OnErrorCode, .repair_codes = kRefreshRepairCodes};

// Six separators and the two ownership markers of an offer key.
constexpr const char* kKeySeparators[] = {"|k|", "|s|", "|c|", "|p|", "|d|", "|o|"};
// The marker is the last field of a key, so an offer that becomes owned gets a different key and
// its box is built anew instead of being restyled.
constexpr const char* kOwnedMarker = "owned";
constexpr const char* kNotOwnedMarker = "open";

// Without an app-user record the player counts as not premium, and TimesUpdatedToday below gives
// 0.
bool IsPremium(const PlayerData& data) { return data.appUser && data.appUser->top_vip_tier > 0; }
int TimesUpdatedToday(const PlayerData& data) {
  return data.appUser ? data.appUser->pellowvarne_user.times_market_offers_updated_today : 0;
}

// Decimal texts of the offers, read in any number style under the fixed culture.
eng::Decimal OfferAmount(const std::string& text) { return eng::Decimal::ParseAnyStyle(text).value_or(eng::Decimal()); }

// This helper and SetText accept a null node, so callers can pass the result of a part lookup
// directly; a part missing from the scene is skipped.
void SetShown(eng::Node* node, bool shown) {
  if (node) node->SetActive(shown);
}
void SetText(eng::Node* node, const std::string& text) {
  if (auto* t = node ? node->Get<eng::ui::Text>() : nullptr) t->SetText(text);
}

// What the refresh controls show after a draw.
struct RefreshControls {
  // Can drop below zero when the day's count exceeds the budget; the reader treats anything under
  // 1 as spent.
  int remaining = 0;
  // Chooses between the two buttons: true shows the free one, false the priced one.
  bool free = false;
  bool pay = false;  // the flag the free button sends
};

// The day's budget is 3 refreshes, or 4 for premium. An expired list or a count of 0 gives the
// full budget and the free button. Premium at count 1 still sees the free button, with 3 left, but
// that button sends the pay flag. Otherwise the priced button shows with the budget minus n: a
// normal player at 1 has 2 left, a premium one at 4 has 0. The premium case must agree with the
// charge rule in RefreshMarketOfferItemsRoutine.
RefreshControls ControlsFor(bool expired, int n, bool premium) {
  if (expired || n == 0) return {premium ? 4 : 3, true, false};
  if (n == 1 && premium) return {3, true, true};
  return {(premium ? 4 : 3) - n, false, true};
}

}  // namespace

// Covers the scene references of the offers section and the watched account. The boxes in
// dailyOfferBoxes, made at run time, are not passed here.
void MarketManagerScript::VisitDailyOfferRefs(eng::RefVisitor& v) {
  v(dailyOfferProductBoxPrototype), v(refreshDailyOffersButtonParent), v(alreadyRefreshedDailyOffersButtonParent);
  v(refreshDailyOffersFreeButton), v(refreshDailyOffersPriceButton), v(refreshDailyOffersRemainingRefreshCountText);
  v(marketDailyOffersCountdownScript), v(marketPanelMarketOfferItemsVerticalLayoutRefresh), v(offersAppUserSource_);
}

// Identity of a box between draws, for example "2|k|1|s|5|c|gem|p|20|d|10|o|open". A change in any
// of these fields makes the next draw replace the box; a change in a field left out, such as the
// header text, keeps the box already drawn.
std::string MarketManagerScript::DailyOfferKey(const Offer& o, bool owned) {
  return std::to_string(o.item_primary_type) + kKeySeparators[0] + std::to_string(o.item_secondary_type) +
         kKeySeparators[1] + std::to_string(o.skin_id) + kKeySeparators[2] + o.price_currency_name +
         kKeySeparators[3] + o.discounted_price_currency_count + kKeySeparators[4] + o.discount_percentage +
         kKeySeparators[5] + (owned ? kOwnedMarker : kNotOwnedMarker);
}

// Compares the offer with the inventory of its own kind. An inventory that has not arrived, or a
// kind without a case here, gives false, so the offer is drawn as open.
bool MarketManagerScript::IsDailyOfferOwned(const Offer& o) {
  MainScript* hub = mainscript.get();
  if (!hub) return false;
  const PlayerData& data = hub->GetPlayerData();
  // Takes a pointer to the inventory list, null when its result is absent, so each case below
  // needs no presence check of its own.
  auto any = [](const auto& inventory, auto&& same) {
    return inventory && std::any_of(inventory->begin(), inventory->end(), same);
  };
  auto list = [](const auto& result) { return result ? &result->user_building_skins_inventory_info : nullptr; };
  switch (o.item_primary_type) {
    case wire::kKindBuildingSkin:
      return any(list(data.user_building_skins_inventory_result), [&](const auto& s) {
        return s.building_type == o.building_type && s.building_skin_id == o.building_skin_id;
      });
    case wire::kKindSheepSkin: {
      const auto& r = data.user_sheep_skins_inventory_result;
      return any(r ? &r->user_sheep_skins_inventory_info : nullptr,
                 [&](const auto& s) { return s.sheep_skin_id == o.sheep_skin_id; });
    }
    case wire::kKindDecorationSkin: {
      const auto& r = data.user_decoration_skins_inventory_result;
      // Decorations must match in skin id and type; the sheep case above compares the skin id
      // alone.
      return any(r ? &r->user_decoration_skins_inventory_info : nullptr, [&](const auto& s) {
        return s.decoration_skin_id == o.decoration_skin_id && s.decoration_type == o.item_secondary_type;
      });
    }
    default:
      return false;
  }
}

// Offers live one day from their last update: a list updated at 10:00 today expires at 10:00
// tomorrow. DateTime::Min stands for "no known date". It lies before the server's present time, so
// callers that compare the two treat a missing date as expired.
eng::DateTime MarketManagerScript::MarketOffersExpiryTime() {
  MainScript* hub = mainscript.get();
  const PlayerData* data = hub ? &hub->GetPlayerData() : nullptr;
  if (!data || !data->appUser) return eng::DateTime::Min();
  const std::string& date = data->appUser->pellowvarne_user.last_date_market_offer_items_updated;
  if (date.empty()) return eng::DateTime::Min();
  const eng::DateTime parsed = ParseServerDateTime(date);
  // The day is added only to a real date, so that Min stays exactly Min and callers can still test
  // for it.
  return parsed > eng::DateTime::Min() ? parsed.AddDays(1) : parsed;
}

// Decides between drawing the stored list and asking the server for a new one. It may be called at
// any time and repeatedly: the app-user listener, the end of the countdown and the inventory fetch
// all lead here, and the time gaps below keep those calls from turning into a stream of requests.
void MarketManagerScript::CheckIfMarketOfferItemsExpired() {
  MainScript* hub = mainscript.get();
  if (!hub) return;
  const PlayerData& data = hub->GetPlayerData();
  // Must come before the early return below: when the record is still missing, this listener is
  // what brings control back here.
  WatchAppUserRecordForOffers();
  // The offers' day and count come with the app-user record (the market
  // starts before the sign-in; the record's arrival calls here again), and
  // whether an offer is owned with the building-skin inventory, which is
  // fetched first: its fetch calls here again when it ends.
  if (!data.user || !data.appUser) return;
  const float now = eng::Time::time();
  // The kNeverRequested sentinel lets the first request through whatever the clock says; later
  // ones need more than kOffersRequestGapSeconds since the last.
  auto past = [now](float last) { return last == kNeverRequested || now - last > kOffersRequestGapSeconds; };
  if (!data.user_building_skins_inventory_result) {
    // At most once per gap, so a fetch that keeps failing does not loop through here.
    FarmManagerScript* farm = hub->farmManagerScript.get();
    // Without a farm manager the time is not stamped, so the next call can try at once.
    if (!farm || !past(lastOffersInventoryRequestTime)) return;
    // Stamped before the fetch starts, because the fetch ends by calling this method again and
    // that call must already find the gap closed.
    lastOffersInventoryRequestTime = now;
    farm->CheckIfUserBuildingSkinsInventoryInfoSameAsServer();
    return;
  }
  const eng::DateTime expiry = MarketOffersExpiryTime();
  const auto& stored = data.user_market_offer_items_result;
  bool forced = false;
  // An empty stored list is asked for again even if its date and count are up to date. This has
  // its own, separate gap, so a server that keeps answering with no offers does not cause a
  // request on each check.
  if ((lastEmptyOffersRefreshTime == kNeverRequested ||
       now - lastEmptyOffersRefreshTime > kEmptyOffersRefreshGapSeconds) &&
      stored && stored->user_market_offer_items.empty()) {
    lastEmptyOffersRefreshTime = now;
    forced = true;
  }
  // The stored list is usable only if it has not expired and its date and daily count equal those
  // in the app-user record. If the record has moved on without the list, the list belongs to an
  // earlier refresh and must be fetched again.
  const bool current = !(expiry < hub->GetServerCorrectedNow()) && stored && data.appUser &&
                       stored->last_date_market_offer_items_updated ==
                           data.appUser->pellowvarne_user.last_date_market_offer_items_updated &&
                       stored->times_market_offers_updated_today == TimesUpdatedToday(data);
  if (current && !forced) {
    DrawMarketDailyOffersGrid();
    return;
  }
  // Inside the gap nothing is requested and nothing is drawn; the boxes on screen stay as they
  // are.
  if (!past(lastOffersRefreshRequestTime)) return;
  lastOffersRefreshRequestTime = now;
  RefreshMarketOfferItemsCall(false);
}

// Adds one listener per account object. offersAppUserSource_ remembers which account is already
// watched, so repeated checks do not pile up listeners, while a different account object gets its
// own.
void MarketManagerScript::WatchAppUserRecordForOffers() {
  MainScript* hub = mainscript.get();
  UserBaseFunctionsScript* account = hub ? hub->userBaseScript.get() : nullptr;
  if (!account || offersAppUserSource_.get() == account) return;
  offersAppUserSource_ = account;
  eng::Ref<MarketManagerScript> self = this;
  account->OnAppUserReCheck.Add([self] {
    if (MarketManagerScript* m = self.get()) m->CheckIfMarketOfferItemsExpired();
  });
}

void MarketManagerScript::RefreshMarketOfferItemsCall(bool pay_to_refresh) {
  StartRoutine(RefreshMarketOfferItemsRoutine(pay_to_refresh), "RefreshMarketOfferItemsCall");
}

// A paid refresh runs in this order: check the balance, take the gems locally, call the server,
// store the new list, draw. The unpaid one skips the first two steps and the loading box. After
// the co_await the market may be gone, so the code from there on works through self and not
// through this.
eng::Task<> MarketManagerScript::RefreshMarketOfferItemsRoutine(bool pay_to_refresh) {
  eng::Ref<MarketManagerScript> self = this;
  MainScript* hub = mainscript.get();
  CurrencyFunctionsScript* currencies = Currencies(hub);
  UserBaseFunctionsScript* account = hub ? hub->userBaseScript.get() : nullptr;
  if (!currencies || !account) co_return;
  const eng::Decimal price(wire::kPaidRefreshGems);
  const OrderedCurrencyAmounts needed{{CurrencyFunctionsScript::kGem, price}};
  // Repeats this same request with the same pay flag. Both places that open the missing-currency
  // prompt hand it over.
  auto again = [self, pay_to_refresh] {
    if (MarketManagerScript* m = self.get()) m->RefreshMarketOfferItemsCall(pay_to_refresh);
  };
  PlayerData& data = hub->GetPlayerData();
  // Premium's second refresh of the day, at count 1, is sent with the pay flag but costs nothing,
  // so no gems are checked or taken for it. ControlsFor shows the free button in that same state.
  const bool charged = pay_to_refresh && !(IsPremium(data) && TimesUpdatedToday(data) == 1);
  // Checked before anything changes: on a short balance no gems are taken and no request is sent.
  if (charged && currencies->GetCurrencyAmount(CurrencyFunctionsScript::kGem) < price) {
    OpenMissingCurrenciesPrompt(needed, again);
    co_return;
  }
  if (charged) currencies->AddCurrencyAmount(CurrencyFunctionsScript::kGem, -price, true);
  // Looks the hub up afresh through self on each call, because it runs both before and after the
  // await.
  auto loading = [self](bool open) {
    MainScript* h = self ? self->mainscript.get() : nullptr;
    if (DisplayNotificationManager* banners = h ? h->displaynotificationmanager.get() : nullptr)
      banners->OpenLoadingBox(open);
  };
  if (pay_to_refresh) loading(true);
  FormFields form{{wire::kFieldPayToRefresh, pay_to_refresh ? wire::kTrueText : wire::kFalseText}};
  AppCallResult r = co_await account->AppCall(UserBaseFunctionsScript::ServerTypeAppServer, wire::kRefreshPath,
                                              std::move(form), kRefreshOptions, kRefreshPolicy);
  // The pointers fetched before the await may be stale by now, so the market and its hub are
  // resolved again, and the routine ends if either is gone.
  MarketManagerScript* market = self.get();
  hub = market ? market->mainscript.get() : nullptr;
  if (!hub) co_return;
  // The call was turned away because another is already waiting, so there is no new list to store
  // or draw; only the loading box is closed.
  if (r.road.auto_error == road::kAutoErrorAlreadyWaiting) {
    if (pay_to_refresh) loading(false);
    co_return;
  }
  if (r.ok()) {
    if (std::optional<UserMarketOfferItemsResult> offers = r.Read<UserMarketOfferItemsResult>()) {
      PlayerData& d = hub->GetPlayerData();
      if (d.appUser) {
        // Date and count are copied into the app-user record so that it agrees with the new list;
        // otherwise the next CheckIfMarketOfferItemsExpired would find them different and ask the
        // server again. This has to happen before the list is moved away below.
        d.appUser->pellowvarne_user.last_date_market_offer_items_updated = offers->last_date_market_offer_items_updated;
        d.appUser->pellowvarne_user.times_market_offers_updated_today = offers->times_market_offers_updated_today;
      }
      d.user_market_offer_items_result = std::move(*offers);
    }
  } else if (r.refused(protocol::kCodeNotEnoughCurrency)) {
    market->OpenMissingCurrenciesPrompt(needed, again);
  } else if (charged && !r.answered()) {
    // The 5 gems stay taken; whether the server took them is read once it answers again.
    market->RefreshAccountWhenConnectionReturns();
  }
  // Reached after a refusal or a missing answer too, so the grid and the refresh buttons again
  // match whatever data is stored.
  market->DrawMarketDailyOffersGrid();
  if (pay_to_refresh) loading(false);
}

void MarketManagerScript::DrawMarketDailyOffersGrid() {
  StartRoutine(DrawMarketDailyOffersGridRoutine(), "DrawMarketDailyOffersGrid");
}

namespace {

// Null when the hub, the farm manager or the database is missing; DrawOfferPicture then leaves the
// box without touching its picture.
BuildingsDatabaseScript* Catalogue(MainScript* hub) {
  FarmManagerScript* farm = hub ? hub->farmManagerScript.get() : nullptr;
  return farm ? farm->buildingDatabaseScript.get() : nullptr;
}

// Step 3 of a box: the skin's picture, or its model in a preview cell. A
// sheep model that loads after the box went away is not placed.
eng::Task<> DrawOfferPicture(eng::Ref<MarketManagerScript> self, eng::Ref<eng::Node> box, Offer o) {
  MarketManagerScript* market = self.get();
  BuildingsDatabaseScript* catalogue = market ? Catalogue(market->mainscript.get()) : nullptr;
  eng::Node* picture = PartOf(box.get(), MarketManagerScript::kOfferPartImage);
  eng::ui::Image* image = picture ? picture->Get<eng::ui::Image>() : nullptr;
  if (!catalogue || !picture) co_return;
  const UiImageTargets targets = image ? UiImageTargets{image} : UiImageTargets{};
  BuildingDatabaseObject* entry = nullptr;
  eng::Ref<eng::Node> model;
  if (o.item_primary_type == wire::kKindBuildingSkin) {
    entry = catalogue->FindBuildingDatabaseObject(GenericType::Building, o.building_type, o.building_skin_id, targets);
  } else if (o.item_primary_type == wire::kKindDecorationSkin) {
    entry = catalogue->FindBuildingDatabaseObject(GenericType::Decoration, o.item_secondary_type,
                                                  o.decoration_skin_id, targets);
  } else if (o.item_primary_type == wire::kKindSheepSkin) {
    SkinTemplateLookup found =
        co_await catalogue->GetTemplateForBuilding(GenericType::Sheep, o.item_secondary_type, o.sheep_skin_id);
    // Loading a sheep model can take several frames. The market and the picture are looked up
    // again, and a picture already marked for destruction counts as gone, so that no model is
    // attached to a dying box.
    market = self.get();
    picture = PartOf(box.get(), MarketManagerScript::kOfferPartImage);
    if (!market || !picture || picture->destroyPending()) co_return;
    entry = found.entry;
    model = found.loadedTemplate;
  }
  if (!entry) {  // no catalogue entry (or kind): a box without a picture
    if (image) image->SetEnabled(false);
    co_return;
  }
  // A template entry is shown as a model in a preview cell, so the flat image is switched off.
  // Only the sheep branch has filled in model so far; buildings and decorations use the template
  // kept in their entry.
  if (entry->is_template) {
    if (!model) model = entry->loaded_template;
    eng::Node* cell = model ? market->InstantiateItemPreview(
                                  *model, *picture, entry->scale, entry->squareLike_rectDimensions,
                                  entry->squareLike_PositionCorrection, MarketManagerScript::kOffersSortingOrder, true, 1.0f)
                            : nullptr;
    if (image) image->SetEnabled(false);
    const auto* parts = cell ? cell->Get<EasyFindInParent>() : nullptr;
    // The placed model is expected in the first reserved slot of the cell. Without that slot the
    // sheep is still shown, but its walking animation is not started.
    eng::Node* instance = parts && !parts->emptyReservedAccess.empty() ? parts->emptyReservedAccess[0].get() : nullptr;
    if (instance && o.item_primary_type == wire::kKindSheepSkin)
      market->SetSheepAnimationOnStart(market->AttachMenuSheepScript(*instance),
                                       MarketManagerScript::kSheepWalkingAnimation, true, 0);
    co_return;
  }
  // Scales the picture so that its longer side is 1 and the shape is kept: a scale of 2 by 1 gives
  // (1, 0.5), and 1 by 4 gives (0.25, 1). A zero or negative side is skipped, which also avoids a
  // division by zero.
  const eng::Vec2 sc = entry->scale;
  if (sc.x > 0 && sc.y > 0)
    picture->transform().SetLocalScale(sc.x > sc.y ? eng::Vec3{1, sc.y / sc.x, 0} : eng::Vec3{sc.x / sc.y, 1, 0});
  if (image) market->LateCorrectionForMarketItemProductNonSquareImageSprite(*catalogue, *entry, *image);
}

// Steps 2 and 6 to 9 of a box: texts, price, click, discount and the owned look.
void DressOfferBox(MarketManagerScript& market, eng::Node& box, const Offer& o, bool owned) {
  using M = MarketManagerScript;
  auto part = [&](size_t i) { return PartOf(&box, i); };
  if (eng::Node* name = part(M::kOfferPartName)) {
    // The English text is set first, so the box has a name even where the node carries no
    // LocalizedText to translate it.
    SetText(name, o.header_text);
    if (auto* localized = name->Get<LocalizedText>()) {
      localized->OriginalEnglishText = o.header_text;
      localized->LocalizationKey = o.header_text_localization_key;
      localized->RefreshLocalization();
    }
  }
  SetText(part(M::kOfferPartPrice),
          M::FormatCurrencyAmountText(o.price_currency_name, OfferAmount(o.discounted_price_currency_count)));
  if (auto* button = box.Get<eng::ui::Button>()) {
    // Old listeners go first, so a tap opens one prompt. An owned box gets no new listener and its
    // button does nothing.
    button->onClick.RemoveAll();
    eng::Ref<MarketManagerScript> self = &market;
    // The click keeps its own copy of the offer, because a later refresh may replace the stored
    // list while the box is still on screen.
    if (!owned)
      button->onClick.Add([self, o] {
        if (MarketManagerScript* m = self.get()) m->StartRoutine(m->OpenBuySkinPrompt(o), "OpenBuySkinPrompt");
      });
  }
  // Compared as text, not as a number: any text other than kNoDiscountText counts as a discount.
  const bool discount = o.discount_percentage != wire::kNoDiscountText;
  SetShown(part(M::kOfferPartFullPriceGroup), discount && !owned);
  SetShown(part(M::kOfferPartDiscountBadge), discount && !owned);
  if (discount) {
    SetText(part(M::kOfferPartFullPriceText),
            M::FormatCurrencyAmountText(o.price_currency_name, OfferAmount(o.price_currency_count)));
    SetText(part(M::kOfferPartDiscountText), M::kDiscountPrefix + o.discount_percentage + M::kDiscountSuffix);
  }
  // Everything below turns an open box into an owned one and has no reverse step. None is needed,
  // because ownership is part of the key and a box is replaced when it changes.
  if (!owned) return;
  SetShown(part(M::kOfferPartBuyMarker), false);
  SetShown(part(M::kOfferPartOwnedMarker), true);
  // The range includes its last index, so the price decorations must stay next to each other in
  // the part list.
  for (size_t i = M::kOfferPartPriceDecorationFirst; i <= M::kOfferPartPriceDecorationLast; ++i) SetShown(part(i), false);
  if (auto* background = part(M::kOfferPartBackground) ? part(M::kOfferPartBackground)->Get<eng::ui::Image>() : nullptr)
    background->color = M::kOwnedBoxColor;
  if (auto* group = part(M::kOfferPartImage) ? part(M::kOfferPartImage)->Get<eng::ui::OpacityGroup>() : nullptr)
    group->SetAlpha(M::kOwnedPictureAlpha);
}

}  // namespace

// Brings the boxes in line with the stored offers by comparing keys. With boxes A and B on screen
// and offers B and C stored, C is built, B is kept and A is destroyed. The routine can pause at
// each new box while a sheep model loads, so anything that may vanish meanwhile is looked up again
// through self.
eng::Task<> MarketManagerScript::DrawMarketDailyOffersGridRoutine() {
  eng::Ref<MarketManagerScript> self = this;
  MainScript* hub = mainscript.get();
  if (!hub) co_return;
  PlayerData& data = hub->GetPlayerData();
  if (!data.user_building_skins_inventory_result || !data.user_market_offer_items_result) co_return;
  eng::Node* templ = dailyOfferProductBoxPrototype.get();
  if (!templ || !templ->parent()) {
    eng::Log::Error("market: no daily offer box prototype in the scene; the offers are not drawn");
    co_return;
  }
  // Two draws running at once would both build boxes for the same offers, so the later one is
  // handed to RedrawDailyOffersWhenIdle. The flag counts only for kDrawOverlapSeconds, so a draw
  // that stopped half-way cannot block later ones for good.
  if (isDrawingDailyOffers && eng::Time::time() - dailyOffersDrawStartTime < kDrawOverlapSeconds) {
    StartRoutine(RedrawDailyOffersWhenIdle(), "RedrawDailyOffersWhenIdle");
    co_return;
  }
  isDrawingDailyOffers = true;
  dailyOffersDrawStartTime = eng::Time::time();
  // The prototype stays in the grid as a hidden child; the last loop of this routine activates the
  // boxes made from it.
  templ->SetActive(false);
  const eng::DateTime expiry = MarketOffersExpiryTime();
  // Each draw sets the countdown again, so the previous listener is removed first; otherwise one
  // expiry would run the check several times. With no known date the countdown is left alone.
  if (ShowCountdownTextScript* countdown = marketDailyOffersCountdownScript.get(); countdown && expiry > eng::DateTime::Min()) {
    countdown->onCountdownEnded.RemoveAll();
    countdown->onCountdownEnded.Add([self] {
      if (MarketManagerScript* m = self.get()) m->CheckIfMarketOfferItemsExpired();
    });
    countdown->SetCountdownTarget(expiry);
  }
  std::set<std::string> oldKeys, newKeys;
  // A snapshot taken before the loop adds to dailyOfferBoxes, so it tells the boxes of earlier
  // draws from those made now.
  for (const auto& [key, box] : dailyOfferBoxes) oldKeys.insert(key);
  // A copy on purpose: the loop pauses at its co_await, and a refresh finishing in between
  // replaces the stored list.
  const std::vector<Offer> offers = data.user_market_offer_items_result->user_market_offer_items;
  for (size_t i = 0; i < offers.size(); ++i) {
    MarketManagerScript* m = self.get();
    eng::Node* prototype = m ? m->dailyOfferProductBoxPrototype.get() : nullptr;
    if (!prototype || !prototype->parent()) co_return;
    const bool owned = m->IsDailyOfferOwned(offers[i]);
    const std::string key = DailyOfferKey(offers[i], owned);
    newKeys.insert(key);
    if (oldKeys.contains(key)) continue;
    eng::Node& box = eng::Instantiate(*prototype, prototype->parent());
    eng::Ref<eng::Node> boxRef = &box;
    // Recorded before the picture loads, so if this draw stops here, the next one still knows the
    // box and can keep or destroy it instead of leaving a stray in the grid.
    m->dailyOfferBoxes[key] = boxRef;
    DressOfferBox(*m, box, offers[i], owned);
    co_await DrawOfferPicture(self, boxRef, offers[i]);
    // The box is read again through its handle, since it may have been destroyed while the picture
    // was loading.
    if (eng::Node* b = boxRef.get()) b->SetSiblingIndex(static_cast<int>(i));
  }
  MarketManagerScript* m = self.get();
  if (!m) co_return;
  for (auto it = m->dailyOfferBoxes.begin(); it != m->dailyOfferBoxes.end();) {
    eng::Node* box = it->second.get();
    // An entry whose node no longer exists is dropped even if its offer is current. The grid is
    // then a child short, which VerifyDailyOffersGridChildren notices and answers with a full
    // redraw.
    if (newKeys.contains(it->first) && box) {
      box->SetActive(true);
      ++it;
      continue;
    }
    if (box) eng::Destroy(*box);
    // erase returns the next entry, which keeps the loop valid while the map shrinks.
    it = m->dailyOfferBoxes.erase(it);
  }
  m->DrawDailyOffersRefreshControls();
  if (VerticalLayoutRefresh* l = m->marketPanelMarketOfferItemsVerticalLayoutRefresh.get()) l->SetDirty();
  if (VerticalLayoutRefresh* l = m->marketPanelVerticalLayoutRefresh.get()) l->SetDirty();
  // Cleared before the verification starts, because that may begin a new draw, which would
  // otherwise be put off as overlapping.
  m->isDrawingDailyOffers = false;
  m->StartRoutine(m->VerifyDailyOffersGridChildren(), "VerifyDailyOffersGridChildren");
}

void MarketManagerScript::DrawDailyOffersRefreshControls() {
  MainScript* hub = mainscript.get();
  if (!hub) return;
  const PlayerData& data = hub->GetPlayerData();
  // With no known update date the expiry is Min, so this is true and the free button is offered.
  const bool expired = MarketOffersExpiryTime() < hub->GetServerCorrectedNow();
  const RefreshControls c = ControlsFor(expired, TimesUpdatedToday(data), IsPremium(data));
  const bool spent = c.remaining < 1;
  SetShown(refreshDailyOffersButtonParent.get(), !spent);
  SetShown(alreadyRefreshedDailyOffersButtonParent.get(), spent);
  // The buttons and the count keep their old state under the hidden parent; they are set again by
  // the next draw that has refreshes left.
  if (spent) return;
  if (eng::ui::Button* free = refreshDailyOffersFreeButton.get()) {
    free->node().SetActive(c.free);
    if (c.free) {
      free->onClick.RemoveAll();
      eng::Ref<MarketManagerScript> self = this;
      // The pay flag is fixed at draw time, which is why the listener is replaced on each draw:
      // premium's first click sends false, the one after the first refresh sends true.
      free->onClick.Add([self, pay = c.pay] {
        if (MarketManagerScript* m = self.get()) m->RefreshMarketOfferItemsCall(pay);
      });
    }
  }
  if (eng::ui::Button* paid = refreshDailyOffersPriceButton.get()) paid->node().SetActive(!c.free);
  if (LocalizedTextParagraph* text = refreshDailyOffersRemainingRefreshCountText.get()) {
    // A paragraph set up without variables gets the one entry and the one placeholder it needs, so
    // both front() accesses below have something to return.
    if (text->inline_variables.empty()) text->inline_variables.emplace_back(0, std::vector<InlineVariableObject>{});
    auto& list = text->inline_variables.front().inline_variable_list;
    if (list.empty()) list.emplace_back(kRemainingCountPlaceholder, "");
    list.front().text = std::to_string(c.remaining);
    text->RefreshLocalization();
  }
}

// Waits for the running draw and starts another only if the boxes then differ from the stored
// offers. Requests that arrive while one is already waiting are dropped, since the comparison uses
// the data as it is after the wait.
eng::Task<> MarketManagerScript::RedrawDailyOffersWhenIdle() {
  if (dailyOffersRedrawPending) co_return;
  dailyOffersRedrawPending = true;
  eng::Ref<MarketManagerScript> self = this;
  co_await eng::NextFrame{};
  // Named: it holds a handle (see eng::Until).
  eng::Until idle{[self] {
    MarketManagerScript* m = self.get();
    // Also ends the wait when the market is gone or the draw has exceeded its time, so an
    // unfinished draw cannot hold this routine forever.
    return !m || !m->isDrawingDailyOffers || eng::Time::time() - m->dailyOffersDrawStartTime > kDrawOverlapSeconds;
  }};
  co_await idle;
  MarketManagerScript* m = self.get();
  MainScript* hub = m ? m->mainscript.get() : nullptr;
  if (!hub) co_return;
  std::set<std::string> keys;
  // Keys are built with present ownership, so an offer bought during the draw counts as a
  // difference even though the list itself is the same.
  if (const auto& stored = hub->GetPlayerData().user_market_offer_items_result)
    for (const Offer& o : stored->user_market_offer_items) keys.insert(DailyOfferKey(o, m->IsDailyOfferOwned(o)));
  std::set<std::string> drawn;
  for (const auto& [key, box] : m->dailyOfferBoxes) drawn.insert(key);
  // Released before the new draw starts, so that a further overlap can again leave a waiting
  // redraw.
  m->dailyOffersRedrawPending = false;
  if (keys == drawn) co_return;
  eng::Log::Info("market: " + std::to_string(keys.size()) + " offers and " + std::to_string(drawn.size()) +
                 " boxes differ; drawing the offers again");
  m->DrawMarketDailyOffersGrid();
}

// Last check after a draw: counts the real children of the grid rather than trusting
// dailyOfferBoxes, and rebuilds everything if the count is off.
eng::Task<> MarketManagerScript::VerifyDailyOffersGridChildren() {
  eng::Ref<MarketManagerScript> self = this;
  MainScript* hub = mainscript.get();
  if (!hub || !hub->GetPlayerData().user_market_offer_items_result) co_return;
  // Destruction can still be pending right after a draw, so the children are counted at the end of
  // the frame.
  co_await eng::EndOfFrame{};
  MarketManagerScript* m = self.get();
  hub = m ? m->mainscript.get() : nullptr;
  eng::Node* templ = m ? m->dailyOfferProductBoxPrototype.get() : nullptr;
  eng::Node* grid = templ ? templ->parent() : nullptr;
  if (!grid || !hub->GetPlayerData().user_market_offer_items_result) co_return;
  const size_t offers = hub->GetPlayerData().user_market_offer_items_result->user_market_offer_items.size();
  // The extra child is the hidden prototype: 6 offers need 7 children.
  if (grid->childCount() == offers + 1) co_return;
  eng::Log::Error("market: the offers grid has " + std::to_string(grid->childCount()) + " children for " +
                  std::to_string(offers) + " offers and " + std::to_string(m->dailyOfferBoxes.size()) +
                  " boxes; drawing it again");
  for (eng::Node* child : grid->Children())
    if (child != templ) eng::Destroy(*child);
  // With the map empty the next draw finds no old keys and builds each box anew. The prototype was
  // spared above because that draw needs it.
  m->dailyOfferBoxes.clear();
  co_await eng::NextFrame{};
  if (MarketManagerScript* again = self.get()) again->DrawMarketDailyOffersGrid();
}

}  // namespace sheep

namespace sheep {

namespace {

constexpr float kBoxWidth = 300, kBoxHeight = 420, kSectionWidth = 960;

eng::Node& UiPart(const char* name, eng::Node& parent, eng::Vec2 at, eng::Vec2 size, bool active = true) {
  eng::Node& n = eng::NewUiObject(name, &parent, active);
  n.rect()->SetAnchoredPosition(at);
  n.rect()->SetSizeDelta(size);
  return n;
}

// A null key leaves the LocalizedText out, for texts that are filled in by code or set just once.
eng::ui::Text& TextPart(const char* name, eng::Node& parent, const char* english, const char* key, float size,
                        eng::Vec2 at, eng::Vec2 box, bool active = true) {
  eng::Node& n = UiPart(name, parent, at, box, active);
  auto& text = n.Add<eng::ui::Text>();
  text.fontSize = size;
  text.alignment = eng::ui::Alignment::MiddleCenter;
  text.SetText(english);
  if (key) {
    auto& localized = n.Add<LocalizedText>();
    localized.OriginalEnglishText = english;
    localized.LocalizationKey = key;
  }
  return text;
}

eng::Node& ImagePart(const char* name, eng::Node& parent, eng::Vec2 at, eng::Vec2 size, eng::Color color,
                     bool active = true) {
  eng::Node& n = UiPart(name, parent, at, size, active);
  n.Add<eng::ui::Image>().color = color;
  return n;
}

// Minimum and preferred height are equal, so a column that controls its children's height gives
// the node exactly this much.
void FixedHeight(eng::Node& node, float height) {
  auto& element = node.Add<eng::ui::LayoutElement>();
  element.minHeight = height;
  element.preferredHeight = height;
}

// The hidden box of one offer, its parts listed in the order of kOfferPart*.
eng::Node& BuildOfferBoxPrototype(eng::Node& grid) {
  eng::Node& box = UiPart("DailyOfferBox", grid, {}, {kBoxWidth, kBoxHeight}, false);
  box.Add<eng::ui::Image>().color = eng::Color::Clear();  // the tap target
  box.Add<eng::ui::Button>();
  eng::Node& background = ImagePart("Background", box, {}, {kBoxWidth, kBoxHeight}, {0.98f, 0.93f, 0.8f, 1});
  eng::Node& name = TextPart("Name", box, "", nullptr, 30, {0, 175}, {280, 60}).node();
  // Added empty here; DressOfferBox fills in the English text and the key for each offer.
  name.Add<LocalizedText>();
  eng::Node& picture = ImagePart("Picture", box, {0, 20}, {220, 220}, eng::Color::White());
  picture.Add<eng::ui::OpacityGroup>();
  eng::Node& price = TextPart("Price", box, "", nullptr, 34, {0, -150}, {200, 60}).node();
  eng::Node& buy = ImagePart("BuyMarker", box, {110, -150}, {50, 50}, {0.3f, 0.7f, 0.3f, 1});
  eng::Node& owned = TextPart("OwnedMarker", box, "Owned", "market_daily_offer_owned", 32, {0, -150}, {200, 60}, false)
                         .node();
  // The position in this list is the index by which PartOf finds a part: name 0, picture 1, price
  // 2, buy marker 3, owned marker 4. A part added or moved here needs the kOfferPart* constants
  // changed with it.
  std::vector<eng::Ref<eng::Node>> parts = {&name, &picture, &price, &buy, &owned};
  const char* decorations[] = {"PriceFrameLeft", "PriceFrameRight", "PriceFrameTop", "PriceFrameBottom"};
  // Four bars framing the price at y -150: the first two are upright, 6 by 60 at x -110 and 110;
  // the other two lie flat, 220 by 4 at y -118 and -182. They take indices 5 to 8.
  for (int i = 0; i < 4; ++i)
    parts.emplace_back(&ImagePart(decorations[i], box, {i < 2 ? (i == 0 ? -110.f : 110.f) : 0.f,
                                                         i < 2 ? -150.f : (i == 2 ? -118.f : -182.f)},
                                  i < 2 ? eng::Vec2{6, 60} : eng::Vec2{220, 4}, {0.85f, 0.65f, 0.2f, 1}));
  // Index 9, although the background is the first child made: the order of this list and the order
  // of the children are independent.
  parts.emplace_back(&background);
  eng::Node& fullGroup = UiPart("FullPrice", box, {0, -105}, {200, 40}, false);
  eng::Node& fullText = TextPart("FullPriceText", fullGroup, "", nullptr, 24, {}, {200, 40}).node();
  ImagePart("StrikeThrough", fullGroup, {}, {160, 3}, {0.8f, 0.1f, 0.1f, 1});
  eng::Node& badge = ImagePart("DiscountBadge", box, {105, 175}, {90, 60}, {0.85f, 0.15f, 0.15f, 1}, false);
  eng::ui::Text& discount = TextPart("DiscountText", badge, "", nullptr, 28, {}, {90, 60});
  discount.color = eng::Color::White();
  for (eng::Node* n : {&fullGroup, &fullText, &badge, &discount.node()}) parts.emplace_back(n);
  // Siblings are drawn in order, so the first one lies behind the rest of the box.
  background.SetAsFirstSibling();
  box.Add<EasyFindInParent>().easyAccess = std::move(parts);
  return box;
}

}  // namespace

// Builds the countdown, the grid and the refresh controls under area and stores the references the
// drawing methods use. It has to run before the first draw, which needs the prototype made here,
// and after market.mainscript is set, since the countdown takes that over.
eng::Node& BuildDailyOffersSection(eng::Node& area, MarketManagerScript& market) {
  eng::Node& section = eng::NewUiObject("DailyOfferItems", &area);
  section.rect()->SetSizeDelta({kSectionWidth, 0});
  // The column sets each part's height: the grid's from its rows, the others' from their layout element.
  auto& column = section.Add<eng::ui::LinearLayout>();
  column.spacing = 20;
  column.childAlignment = eng::ui::Alignment::UpperCenter;
  column.controlChildHeight = true;
  // The section starts with height 0 and grows to what its column asks for, so it follows the
  // number of offer rows.
  section.Add<eng::ui::ContentSizeFitter>().verticalFit = eng::ui::ContentSizeFitter::Fit::Preferred;
  eng::Node& countdown = TextPart("Countdown", section, "", nullptr, 30, {}, {kSectionWidth, 50}).node();
  FixedHeight(countdown, 50);
  auto& timer = countdown.Add<ShowCountdownTextScript>();
  timer.mainscript = market.mainscript;
  market.marketDailyOffersCountdownScript = &timer;

  eng::Node& grid = eng::NewUiObject("DailyOffersGrid", &section);
  grid.rect()->SetSizeDelta({kSectionWidth, 0});
  auto& layout = grid.Add<eng::ui::GridLayout>();
  layout.cellSize = eng::Vec2{kBoxWidth, kBoxHeight};
  // Shares the width left by three boxes between the two gaps: (960 - 900) / 2 = 30.
  layout.spacing = eng::Vec2{(kSectionWidth - 3 * kBoxWidth) / 2, 30};
  layout.constraint = eng::ui::GridLayout::Constraint::FixedColumnCount;
  layout.constraintCount = 3;
  market.marketPanelMarketOfferItemsVerticalLayoutRefresh = &grid.Add<VerticalLayoutRefresh>();
  // Made as a child of the grid because the draw places new boxes under the prototype's parent.
  market.dailyOfferProductBoxPrototype = &BuildOfferBoxPrototype(grid);

  eng::Node& refresh = UiPart("RefreshDailyOffers", section, {}, {kSectionWidth, 160});
  FixedHeight(refresh, 160);
  market.refreshDailyOffersButtonParent = &refresh;
  eng::Node& free = ImagePart("FreeButton", refresh, {0, 30}, {500, 90}, {0.45f, 0.75f, 0.35f, 1});
  TextPart("Label", free, "Refresh for free", "market_daily_offers_refresh_free", 34, {}, {500, 90});
  // No click is attached here: DrawDailyOffersRefreshControls does it, as the flag to send depends
  // on the day's count.
  market.refreshDailyOffersFreeButton = &free.Add<eng::ui::Button>();
  // Same place and size as the free button; a draw shows one of the two and hides the other.
  eng::Node& paid = ImagePart("PriceButton", refresh, {0, 30}, {500, 90}, {0.35f, 0.55f, 0.85f, 1});
  const std::string paidText = "Refresh for " + MarketManagerScript::FormatCurrencyAmountText(
                                                    "gem", eng::Decimal(protocol::market_offers::kPaidRefreshGems));
  TextPart("Label", paid, paidText.c_str(), nullptr, 34, {}, {500, 90});
  auto& paidButton = paid.Add<eng::ui::Button>();
  // This button sends the same flag each time, so one listener set here is enough and the draws
  // only show or hide it.
  paidButton.onClick.AddPersistent(market, [](MarketManagerScript& m) { m.RefreshMarketOfferItemsCall(true); });
  market.refreshDailyOffersPriceButton = &paidButton;
  eng::Node& remaining = UiPart("RemainingRefreshes", refresh, {0, -50}, {900, 50});
  remaining.Add<eng::ui::Text>().fontSize = 28;
  auto& paragraph = remaining.Add<LocalizedTextParagraph>();
  paragraph.LocalizationKeys = {"market_daily_offers_remaining"};
  paragraph.OriginalEnglishTexts = {"Refreshes left today: {count}"};
  // Provides the single placeholder whose text DrawDailyOffersRefreshControls overwrites with the
  // remaining count.
  paragraph.inline_variables = {
      ParagraphInlineVariableObject(0, {{MarketManagerScript::kRemainingCountPlaceholder, ""}})};
  market.refreshDailyOffersRemainingRefreshCountText = &paragraph;
  // Hidden at first. It is a sibling of the refresh block and takes its place once the day's
  // refreshes are used up.
  eng::Node& done =
      TextPart("AlreadyRefreshed", section, "You have refreshed today's offers. New ones come when the time is up.",
               "market_daily_offers_already_refreshed", 30, {}, {kSectionWidth, 100}, false)
          .node();
  FixedHeight(done, 100);
  market.alreadyRefreshedDailyOffersButtonParent = &done;
  return section;
}

}  // namespace sheep
