// The buy prompt of a daily offer and the offer's purchase: the price leaves
// the local balance first, the server grants the skin, and the local skin
// inventories, counters and views follow its answer.
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/currency_functions_script.h"
#include "core/main_script.h"
#include "core/player_data.h"
#include "core/server_answers.h"
#include "core/user_base_functions_script.h"
#include "daily/daily_objectives_manager_script.h"
#include "daily/updated_daily_objectives.h"
#include "engine/core/log.h"
#include "farm/building_info_texts.h"
#include "farm/buildings_database_script.h"
#include "farm/farm_cert_stars_script.h"
#include "farm/farm_manager_script.h"
#include "farm/farm_records.h"
#include "market/market_manager_script.h"
#include "protocol/common.h"
#include "protocol/farm.h"
#include "protocol/market_offers.h"
#include "ui/easy_find_in_parent.h"
#include "ui/text_pair.h"
#include "ui/vertical_layout_refresh.h"

namespace sheep {

namespace {

using Row = TolvernWarningManager_TextObject;
using Offer = UserMarketOfferItemsResult_UserMarketOfferItem;
namespace wire = protocol::market_offers;

// Row height of the skin pictures. PictureRow sets it next to the entry's aspect ratio, so a
// change here rescales the picture without distorting it.
constexpr float kPicturePromptHeight = 650;
constexpr float kModelPromptHeight = 500;
// Values of item_secondary_type for a decoration offer. AddDecorationSkinRows adds rows for these
// two alone, and the "not earned" notices concern the first one only.
constexpr int kFarmDecorationKind = 0;
constexpr int kFenceKind = 1;

// Each pair holds the English text first and its localization key second. Text and StatsRow copy
// the two into separate fields, so both halves must be kept in step when a text changes.
constexpr TextPair kTypeLabel{"Type", "market_buy_skin_type"};
constexpr TextPair kBuildingSkinText{"Building skin", "market_buy_skin_building_skin"};
constexpr TextPair kSheepSkinText{"Sheep skin", "market_buy_skin_sheep_skin"};
constexpr TextPair kFarmDecorationText{"Farm decoration", "market_buy_skin_farm_decoration"};
constexpr TextPair kFenceText{"Jumping area fence", "market_buy_skin_fence"};
constexpr TextPair kForLabel{"For", "market_buy_skin_for"};
constexpr TextPair kExtraBuildingHint{"Extra buildings open with the levels of your farm house. Build your farm house first.",
                                      "market_buy_skin_extra_building_hint"};
constexpr TextPair kHotelHint{"The hotel is earned with farm certificate stars. This skin can be used once you have it.",
                              "market_buy_skin_hotel_hint"};
constexpr TextPair kDecorationHint{
    "Decorations are earned with farm certificate stars. This skin can be used once you have earned one.",
    "market_buy_skin_decoration_hint"};
constexpr TextPair kDismissButton{"Not now", "dialog_button_not_now"};
constexpr TextPair kNotEarnedHeader{"Not earned yet", "market_buy_skin_not_earned_header"};
constexpr TextPair kNotEarnedOk{"OK", "market_buy_skin_ok"};
// The building kinds whose name the prompt shows.
constexpr int kNamedBuildingKinds[] = {building_kind::FarmHouse,      building_kind::Barn,
                                       building_kind::Veterinary,     building_kind::WorkerHousing,
                                       building_kind::FoodProduction, building_kind::ExtraBuilding,
                                       building_kind::Hotel};
// An empty header kind gives the received-items box its default header.
constexpr const char* kDefaultHeaderKind = "";

constexpr ModularApiCallOptions kPurchaseOptions{.auto_add_to_failed_requests = false,
                                                 .show_internal_and_request_errors = true,
                                                 .without_auth = false,
                                                 .wait_if_no_user_data = true,
                                                 .auto_reject_if_already_waiting_user_data = false};

// The codes on which the device's view of the account is out of date: the
// offers' own and the shortage, which the device's balance did not foresee.
template <size_t N>
constexpr std::array<const char*, N + 1> WithShortage(const char* const (&codes)[N]) {
  // With three codes passed in, the result has four elements: indexes 0 to 2 hold the given codes
  // and index 3 holds the shortage code.
  std::array<const char*, N + 1> all{};
  for (size_t i = 0; i < N; ++i) all[i] = codes[i];
  all[N] = protocol::kCodeNotEnoughCurrency;
  return all;
}
constexpr auto kPurchaseRepairCodes = WithShortage(wire::kResyncCodes);
// The answer's amounts land as they are (the charge already moved on screen);
// the objectives follow the received-items box, so they are taken in here.
constexpr CallPolicy kPurchasePolicy{
    .apply_currencies = true, .repair = CallRepair::OnErrorCode, .repair_codes = kPurchaseRepairCodes};

Row Text(TextType type, const TextPair& text) { return Row(type, text.english, text.key); }

// Index 0 is the left text and index 1 the right one, in both lists. A text and its key belong
// together through their shared index, so the two lists must keep the same order.
Row StatsRow(const TextPair& left, const TextPair& right) {
  Row row(TextType::StatsSpreadText);
  row.statsTexts = {left.english, right.english};
  row.statsLocalizationKeys = {left.key, right.key};
  return row;
}

// Accepts a null entry, which leaves the row's own default aspect ratio; a zero height does the
// same and avoids a division by zero. A scale of 3 by 2 gives 1.5. The image is not set here,
// because the row has no created object until the dialog is open; FillPromptPicture does that
// afterwards.
Row PictureRow(const BuildingDatabaseObject* entry) {
  Row row(TextType::NormalImage);
  if (entry && entry->scale.y != 0) row.aspectRatio = entry->scale.x / entry->scale.y;
  row.height = kPicturePromptHeight;
  return row;
}

// Both the price button and the charge read the price through this function, so the amount shown
// and the amount taken come from the same parse. Text that does not parse becomes a default
// Decimal instead of an error.
eng::Decimal OfferPrice(const Offer& offer) {
  return eng::Decimal::ParseAnyStyle(offer.discounted_price_currency_count).value_or(eng::Decimal());
}

FarmManagerScript* Farm(MainScript* hub) { return hub ? hub->farmManagerScript.get() : nullptr; }
// Null when the hub, the farm or the catalogue itself is absent. Callers must test the result
// before any lookup.
BuildingsDatabaseScript* Catalogue(MainScript* hub) {
  FarmManagerScript* farm = Farm(hub);
  return farm ? farm->buildingDatabaseScript.get() : nullptr;
}
// Without the certificates nothing counts as earned, as on the farm.
int EarnedAwards(MainScript* hub, const char* award_type, bool recount) {
  // A missing link ends in 0, the same result as having earned nothing, so callers that test for 0
  // show their hint in that case too.
  FarmManagerScript* farm = Farm(hub);
  FarmCertStarsScript* certs = farm ? farm->farmCertStarsScript.get() : nullptr;
  return certs ? certs->CountEarnedCertAwards(award_type, 0, recount) : 0;
}

// The first entry of type 1; none when the player has no farm house record.
const UserBuildingsInfoResult_UserBuildingInfoObject* FarmHouseRecord(const PlayerData& data) {
  // Data that has not been loaded gives the same null as a player without a farm house. The
  // returned pointer refers into the player data, so it must not be kept across a co_await or a
  // change of the building list.
  if (!data.saved_user_buildings_info) return nullptr;
  for (const auto& b : data.saved_user_buildings_info->user_buildings_info)
    if (b.building_type == building_kind::FarmHouse) return &b;
  return nullptr;
}

void AddBuildingSkinRows(WarningRows& rows, MainScript* hub, const Offer& offer) {
  BuildingsDatabaseScript* catalogue = Catalogue(hub);
  // A missing catalogue and an unknown skin both leave entry null. The picture row is still added
  // then, only without a known aspect ratio.
  const BuildingDatabaseObject* entry =
      catalogue ? catalogue->FindBuildingDatabaseObject(GenericType::Building, offer.building_type,
                                                        offer.building_skin_id)
                : nullptr;
  rows.emplace_back(PictureRow(entry));
  rows.emplace_back(StatsRow(kTypeLabel, kBuildingSkinText));
  // The list acts as a filter: a building type outside it gets no "For" line, and neither does a
  // listed kind without texts. The other rows do not depend on it.
  for (int kind : kNamedBuildingKinds)
    if (kind == offer.building_type)
      if (const building_texts::KindTexts* texts = building_texts::ForKind(kind))
        rows.emplace_back(StatsRow(kForLabel, texts->name));
}

void AddDecorationSkinRows(WarningRows& rows, MainScript* hub, const Offer& offer) {
  // Another secondary type adds no rows here, which leaves the prompt with its header and buttons.
  if (offer.item_secondary_type != kFarmDecorationKind && offer.item_secondary_type != kFenceKind) return;
  BuildingsDatabaseScript* catalogue = Catalogue(hub);
  const BuildingDatabaseObject* entry =
      catalogue ? catalogue->FindBuildingDatabaseObject(GenericType::Decoration, offer.item_secondary_type,
                                                        offer.decoration_skin_id)
                : nullptr;
  rows.emplace_back(PictureRow(entry));
  rows.emplace_back(
      StatsRow(kTypeLabel, offer.item_secondary_type == kFenceKind ? kFenceText : kFarmDecorationText));
  // The earned count matters for farm decorations only. A fence skips the test, because && stops
  // at the first false operand and the recount is then not run.
  if (offer.item_secondary_type == kFarmDecorationKind &&
      EarnedAwards(hub, protocol::farm::kAwardDecoration, true) == 0)
    rows.emplace_back(Text(TextType::NormalText, kDecorationHint));
}

// The sheep model row: the template scaled so its square-like box is the row's height.
Row SheepModelRow(const SkinTemplateLookup& found) {
  Row row(TextType::ObjectAsNormalImage);
  row.height = kModelPromptHeight;
  row.sourceObject = found.loadedTemplate.get();
  // The catalogue's template is a hidden prototype; its copy is shown.
  row.onCreated = [](eng::Node& copy) { copy.SetActive(true); };
  // Fits the model to the row by the height of its box. With a box 250 high, k is 500 / 250 = 2: a
  // scale of 0.5 becomes 1, and a square-like correction of 10 becomes 20. The plain
  // position_correction is added as it is, outside the scaling. Without an entry, or with a zero
  // box height, the row keeps its default scale and position.
  if (const BuildingDatabaseObject* entry = found.entry; entry && entry->squareLike_rectDimensions.y != 0) {
    const float k = kModelPromptHeight / entry->squareLike_rectDimensions.y;
    row.objectScale = entry->scale * k;
    row.objectPosition = entry->position_correction + entry->squareLike_PositionCorrection * k;
  }
  return row;
}

// The hints of a building skin the farm cannot use yet.
void AddBuildingHints(WarningRows& rows, MainScript* hub, const Offer& offer) {
  // building_type is read for building skins alone; offers of other kinds leave before it is
  // looked at.
  if (offer.item_primary_type != wire::kKindBuildingSkin) return;
  const auto* farmHouse = hub ? FarmHouseRecord(hub->GetPlayerData()) : nullptr;
  // Without a farm house record there is nothing to say about its level.
  if (offer.building_type == building_kind::ExtraBuilding && farmHouse && farmHouse->level == 0)
    rows.emplace_back(Text(TextType::NormalText, kExtraBuildingHint));
  // Unlike the decoration checks, this one asks for the count without a recount. A missing hub or
  // missing certificates also count as 0 and show the hint.
  if (offer.building_type == building_kind::Hotel && EarnedAwards(hub, protocol::farm::kAwardHotel, false) == 0)
    rows.emplace_back(Text(TextType::NormalText, kHotelHint));
}

// Called from the price button and from the retry of the missing-currencies prompt, both of which
// can fire long after the closure was made. The reference is therefore resolved at the moment of
// the call, and nothing happens if the manager is gone. The coroutine takes its own copy of the
// offer, so the closure may be destroyed while the purchase runs.
void StartPurchase(const eng::Ref<MarketManagerScript>& self, const Offer& offer) {
  if (MarketManagerScript* m = self.get()) m->StartRoutine(m->BuyMarketOfferItemCall(offer), "BuyMarketOfferItemCall");
}

void AddPriceButtons(WarningRows& rows, const eng::Ref<MarketManagerScript>& self, const Offer& offer) {
  // No action is attached to the dismiss button, so declining starts no purchase.
  rows.emplace_back(Row(TextType::DoubleButton, kDismissButton.english, kDismissButton.key, {}, {}, true));
  const std::string price = MarketManagerScript::FormatCurrencyAmountText(offer.price_currency_name, OfferPrice(offer));
  // The localization key stays empty because the label is a formatted amount, not a translatable
  // text. The closure holds copies of the reference and the offer, since it outlives this
  // function.
  rows.emplace_back(Row(TextType::DoubleButton, price, "", {}, [self, offer] { StartPurchase(self, offer); }, true));
}

// The first created row of that kind; none when the dialog has none.
const Row* FirstRow(const WarningRows& rows, TextType type) {
  // Empty slots and rows without a created object are skipped. The returned pointer refers into
  // the given list, which must stay alive and unchanged while it is used.
  for (const auto& row : rows)
    if (row && row->textType == type && row->createdObject) return &*row;
  return nullptr;
}

// The picture row's image gets the skin's picture (now or when it loads).
void FillPromptPicture(MainScript* hub, const WarningRows& rows, GenericType kind, int type, int skin) {
  // Works only on the rows that OpenCustomWarning returned; rows fresh from BuySkinPromptRows have
  // no created object, and the function would leave without doing anything.
  const Row* row = FirstRow(rows, TextType::NormalImage);
  BuildingsDatabaseScript* catalogue = Catalogue(hub);
  if (!row || !catalogue) return;
  eng::Node* picture = PartOf(row->createdObject.get(), 0);
  eng::ui::Image* image = picture ? picture->Get<eng::ui::Image>() : nullptr;
  // The returned entry is ignored; the call is made for the image passed along, which the
  // catalogue fills.
  catalogue->FindBuildingDatabaseObject(kind, type, skin, {image});
  eng::Node* parent = row->createdObject->parent();
  if (auto* layout = parent ? parent->Get<VerticalLayoutRefresh>() : nullptr) layout->SetDirty();
}

}  // namespace

// Collects the rows in order: header, rows of the skin's kind, hints, buttons. The offer is taken
// by value because the coroutine can suspend, and a reference to the caller's offer might not
// survive that.
eng::Task<WarningRows> MarketManagerScript::BuySkinPromptRows(Offer offer) {
  // Taken before the first co_await. After a suspension the manager must be reached through this
  // reference and not through this, as the object may have been destroyed meanwhile.
  eng::Ref<MarketManagerScript> self = this;
  MainScript* hub = mainscript.get();
  WarningRows rows;
  rows.emplace_back(Row(TextType::HeaderText, offer.header_text, offer.header_text_localization_key));
  if (offer.item_primary_type == wire::kKindBuildingSkin) {
    AddBuildingSkinRows(rows, hub, offer);
  } else if (offer.item_primary_type == wire::kKindSheepSkin) {
    // Stays empty when there is no catalogue. The model row is added all the same, with default
    // scale and position.
    SkinTemplateLookup found;
    if (BuildingsDatabaseScript* catalogue = Catalogue(hub)) {
      eng::Task<SkinTemplateLookup> lookup =
          catalogue->GetTemplateForBuilding(GenericType::Sheep, offer.item_secondary_type, offer.sheep_skin_id);
      found = co_await lookup;
    }
    rows.emplace_back(SheepModelRow(found));
    rows.emplace_back(StatsRow(kTypeLabel, kSheepSkinText));
  } else if (offer.item_primary_type == wire::kKindDecorationSkin) {
    AddDecorationSkinRows(rows, hub, offer);
  }
  // The sheep branch may have suspended, so the manager and the hub are looked up again. A null
  // hub is acceptable from here on, since AddBuildingHints handles it.
  MarketManagerScript* market = self.get();
  hub = market ? market->mainscript.get() : nullptr;
  AddBuildingHints(rows, hub, offer);
  AddPriceButtons(rows, self, offer);
  co_return rows;
}

// Works in three steps that cannot be swapped: build the rows, open the dialog, then fill in the
// picture or start the sheep's animation on the objects the dialog created.
eng::Task<> MarketManagerScript::OpenBuySkinPrompt(Offer offer) {
  eng::Ref<MarketManagerScript> self = this;
  eng::Task<WarningRows> building = BuySkinPromptRows(offer);
  WarningRows rows = co_await building;
  // Building the rows may have suspended, so every pointer used below is resolved after it. No
  // further co_await follows, which keeps them usable to the end of the function.
  MarketManagerScript* market = self.get();
  MainScript* hub = market ? market->mainscript.get() : nullptr;
  TolvernWarningManager* dialogs = hub ? hub->tolvernWarningManager.get() : nullptr;
  if (!dialogs) {
    eng::Log::Error("market: no dialog builder in the scene; buy prompt not shown");
    co_return;
  }
  // The list is moved into the dialog and replaced by the one it returns. The lookups below need
  // that returned list, because it carries the created objects.
  rows = dialogs->OpenCustomWarning(std::move(rows), TolvernWarningManager::kStyleGreen, true, {});
  if (offer.item_primary_type == wire::kKindBuildingSkin) {
    FillPromptPicture(hub, rows, GenericType::Building, offer.building_type, offer.building_skin_id);
  } else if (offer.item_primary_type == wire::kKindDecorationSkin) {
    FillPromptPicture(hub, rows, GenericType::Decoration, offer.item_secondary_type, offer.decoration_skin_id);
  } else if (offer.item_primary_type == wire::kKindSheepSkin) {
    const Row* row = FirstRow(rows, TextType::ObjectAsNormalImage);
    auto* parts = row ? row->createdObject->Get<EasyFindInParent>() : nullptr;
    // The copied sheep is expected in the first reserved slot. A missing component, an empty list
    // or an empty slot skips the animation and leaves the prompt open.
    if (eng::Node* sheep = parts && !parts->emptyReservedAccess.empty() ? parts->emptyReservedAccess[0].get() : nullptr)
      market->SetSheepAnimationOnStart(market->AttachMenuSheepScript(*sheep), kSheepWalkingAnimation, true, 0);
  }
}

namespace {

// The bought skin enters its local inventory (one more entry, its counter + 1)
// and the record takes the counter of the answer. A local inventory that is
// missing stays missing: the next check fetches it whole.
void RecordBoughtSkin(PlayerData& data, const Offer& offer, const AppCallResult& r, const std::string& time) {
  // Null when no account record is loaded. The counter from the answer is then dropped, while the
  // local inventory below still receives the skin.
  AppUserObject_user* record = data.appUser ? &data.appUser->pellowvarne_user : nullptr;
  // The member pointer selects which counter of the record to set. A missing or non-whole value is
  // logged and leaves the old counter in place.
  auto counterFromAnswer = [&](const char* key, int AppUserObject_user::*field) {
    std::optional<std::string> text = r.Value(key);
    std::optional<int> counter = text ? ParseWholeNumber(*text) : std::nullopt;
    if (!counter) eng::Log::Warn(std::string("market: the purchase answer has no whole ") + key);
    else if (record) record->*field = *counter;
  };
  const std::string& name = offer.header_text;
  const std::string& key = offer.header_text_localization_key;
  if (offer.item_primary_type == wire::kKindBuildingSkin) {
    counterFromAnswer(wire::kBuildingsInventorySaveCounterKey, &AppUserObject_user::buildings_inventory_save_counter);
    if (auto& inventory = data.user_building_skins_inventory_result) {
      inventory->user_building_skins_inventory_info.emplace_back(offer.building_type, offer.building_skin_id, time,
                                                                 name, key);
      // Counts this one purchase. If the local counter was 7 and the answer says 8, both sides now
      // hold 8 and agree. If the answer says 9, something else was added elsewhere: the record
      // holds 9 against the local 8, and the check in RecheckAfterPurchase can notice the
      // difference.
      ++inventory->buildings_inventory_save_counter;
    }
  } else if (offer.item_primary_type == wire::kKindSheepSkin) {
    counterFromAnswer(wire::kSheepsInventorySaveCounterKey, &AppUserObject_user::sheeps_inventory_save_counter);
    if (auto& inventory = data.user_sheep_skins_inventory_result) {
      inventory->user_sheep_skins_inventory_info.emplace_back(offer.sheep_skin_id, time, name, key);
      ++inventory->sheeps_inventory_save_counter;
    }
  } else if (offer.item_primary_type == wire::kKindDecorationSkin) {
    counterFromAnswer(wire::kDecorationsInventorySaveCounterKey,
                      &AppUserObject_user::decorations_inventory_save_counter);
    if (auto& inventory = data.user_decoration_skins_inventory_result) {
      // The secondary type is stored as well, because a decoration skin is looked up by its kind
      // together with its skin id.
      inventory->user_decoration_skins_inventory_info.emplace_back(offer.decoration_skin_id, time, name, key,
                                                                   offer.item_secondary_type);
      ++inventory->decorations_inventory_save_counter;
    }
  }
}

// The received-items view of a bought skin; none for a kind without one. A
// picture or model the catalogue cannot give leaves the view without one.
eng::Task<std::vector<MarketItemViewObject>> BoughtSkinViews(eng::Ref<MarketManagerScript> self, Offer offer) {
  std::vector<MarketItemViewObject> items;
  MarketManagerScript* market = self.get();
  BuildingsDatabaseScript* catalogue = market ? Catalogue(market->mainscript.get()) : nullptr;
  MarketItemViewObject view;
  view.item_name = offer.header_text;
  view.item_name_localization_key = offer.header_text_localization_key;
  if (offer.item_primary_type == wire::kKindSheepSkin) {
    if (catalogue) {
      eng::Task<SkinTemplateLookup> lookup =
          catalogue->GetTemplateForBuilding(GenericType::Sheep, offer.item_secondary_type, offer.sheep_skin_id);
      SkinTemplateLookup found = co_await lookup;
      // Without an entry the view keeps its name and has no model; it is still returned.
      if (const BuildingDatabaseObject* entry = found.entry) {
        const eng::Vec2 box = entry->squareLike_rectDimensions;
        if (box.y != 0) view.image_aspect_ratio = box.x / box.y;
        view.prefabToClone = found.loadedTemplate;
        // Scale and correction are passed on unscaled together with the box size, unlike in
        // SheepModelRow, which works them out for a fixed row height.
        view.prefabTransformScale = entry->scale;
        view.squareLike_rectDimensions = box;
        view.transformPositionCorrection = entry->squareLike_PositionCorrection;
        // Runs when the model is created, which may be after this coroutine has ended, so it
        // carries its own reference and checks it.
        view.afterPrefabInstantiatedCallback = [self](eng::Node& sheep) {
          if (MarketManagerScript* m = self.get()) m->StartPurchasedSheepPreviewAnimation(sheep);
        };
      }
    }
  } else if (offer.item_primary_type == wire::kKindBuildingSkin ||
             offer.item_primary_type == wire::kKindDecorationSkin) {
    const bool building = offer.item_primary_type == wire::kKindBuildingSkin;
    if (catalogue) {
      // Only the chosen side of the conditional is evaluated, so a single lookup is started.
      // Buildings are keyed by building_type, decorations by item_secondary_type.
      eng::Task<SkinSpriteLookup> lookup =
          building ? catalogue->GetSpriteForBuilding(GenericType::Building, offer.building_type, offer.building_skin_id)
                   : catalogue->GetSpriteForBuilding(GenericType::Decoration, offer.item_secondary_type,
                                                     offer.decoration_skin_id);
      SkinSpriteLookup found = co_await lookup;
      view.item_sprite = found.sprite;
      // Pictures take their aspect ratio from the entry's scale, as in the prompt, whereas the
      // sheep model above uses its box.
      if (found.entry && found.entry->scale.y != 0) view.image_aspect_ratio = found.entry->scale.x / found.entry->scale.y;
    }
  } else {
    // An unknown kind returns the empty list, so the prepared view with its name is dropped.
    co_return items;
  }
  items.push_back(std::move(view));
  co_return items;
}

// A farm decoration bought before any was earned cannot be placed yet.
void OpenNotEarnedDialog(MainScript* hub) {
  TolvernWarningManager* dialogs = hub ? hub->tolvernWarningManager.get() : nullptr;
  if (!dialogs) return;
  WarningRows rows;
  rows.emplace_back(Text(TextType::HeaderText, kNotEarnedHeader));
  rows.emplace_back(Text(TextType::NormalText, kDecorationHint));
  rows.emplace_back(Row(TextType::WhiteButton, kNotEarnedOk.english, kNotEarnedOk.key, {}, {}, true));
  dialogs->OpenCustomWarning(std::move(rows), TolvernWarningManager::kStylePlain, false, {});
}

// Runs after a successful answer. Offer and answer are taken by value because both are still
// needed after the suspension, the answer for its objective updates.
eng::Task<> TakeInBoughtOffer(eng::Ref<MarketManagerScript> self, Offer offer, AppCallResult r) {
  MarketManagerScript* market = self.get();
  MainScript* hub = market ? market->mainscript.get() : nullptr;
  if (!hub) co_return;
  if (offer.item_primary_type == wire::kKindDecorationSkin && offer.item_secondary_type == kFarmDecorationKind &&
      EarnedAwards(hub, protocol::farm::kAwardDecoration, true) == 0)
    OpenNotEarnedDialog(hub);
  // Done before the first co_await, so the skin is in the local data even if the manager
  // disappears while the picture or model is loading.
  RecordBoughtSkin(hub->GetPlayerData(), offer, r, FarmDateTimeText(hub->GetServerCorrectedNow()));
  eng::Task<std::vector<MarketItemViewObject>> viewing = BoughtSkinViews(self, offer);
  std::vector<MarketItemViewObject> items = co_await viewing;
  // The lookup may have suspended, so the old pointers are no longer used. If the scene is gone,
  // the box and the objective updates are skipped, but the recorded skin stays.
  market = self.get();
  hub = market ? market->mainscript.get() : nullptr;
  if (!hub) co_return;
  market->ShowReceivedItemsBox(items, {}, kDefaultHeaderKind, MarketManagerScript::kReceivedItemsSound);
  if (DailyObjectivesManagerScript* objectives = hub->dailyObjectivesManagerScript.get())
    objectives->ApplyUpdatedDailyObjectives(ReadUpdatedDailyObjectives(r));
  else
    eng::Log::Warn("market: no objectives manager in the scene; the purchase's objective updates are not taken in");
}

// Lets the farm refetch an inventory whose counters disagree and the grid
// turn the bought offer to its owned look.
void RecheckAfterPurchase(MarketManagerScript& market) {
  // Must come after RecordBoughtSkin on success; checked earlier, the counters would not yet
  // include the purchase.
  if (FarmManagerScript* farm = Farm(market.mainscript.get())) {
    farm->CheckIfUserBuildingSkinsInventoryInfoSameAsServer();
    farm->CheckIfUserDecorationSkinsInventoryInfoSameAsServer();
  }
  // Expiry is checked before the grid is drawn, so the drawing follows the outcome of that check.
  market.CheckIfMarketOfferItemsExpired();
  market.DrawMarketDailyOffersGrid();
}

}  // namespace

eng::Task<> MarketManagerScript::BuyMarketOfferItemCall(Offer offer) {
  eng::Ref<MarketManagerScript> self = this;
  MainScript* hub = mainscript.get();
  CurrencyFunctionsScript* currencies = Currencies(hub);
  UserBaseFunctionsScript* account = hub ? hub->userBaseScript.get() : nullptr;
  // Tested before anything is charged, so leaving here changes no balance and sends no request.
  if (!currencies || !account) {
    eng::Log::Error("market: the offer cannot be bought here: no currencies or account layer");
    co_return;
  }
  const eng::Decimal price = OfferPrice(offer);
  // The same single-currency payment serves both shortage prompts, the one from the local check
  // and the one after the server's refusal.
  const OrderedCurrencyAmounts payment{{offer.price_currency_name, price}};
  // A retry starts the whole purchase again, with a new balance check and a new charge. It
  // continues nothing from this run.
  auto again = [self, offer] { StartPurchase(self, offer); };
  // A balance equal to the price passes: 300 against 300 goes through and leaves 0. With less,
  // nothing is charged or sent.
  if (currencies->GetCurrencyAmount(offer.price_currency_name) < price) {
    OpenMissingCurrenciesPrompt(payment, again);
    co_return;
  }
  // Charged before the request is awaited, so a second tap meanwhile meets the reduced balance.
  // With 500 and a price of 300, 200 remains, and the second attempt ends in the
  // missing-currencies prompt.
  currencies->AddCurrencyAmount(offer.price_currency_name, -price, true);
  // Identifies the offer by kind, secondary kind and skin_id, not by the kind-specific id fields
  // used for the catalogue. The price is not part of the form.
  FormFields form{{wire::kFieldItemPrimaryType, std::to_string(offer.item_primary_type)},
                  {wire::kFieldItemSecondaryType, std::to_string(offer.item_secondary_type)},
                  {wire::kFieldSkinId, std::to_string(offer.skin_id)}};
  AppCallResult r = co_await account->AppCall(UserBaseFunctionsScript::ServerTypeAppServer, wire::kPurchasePath,
                                              std::move(form), kPurchaseOptions, kPurchasePolicy);
  // The answer can arrive after the manager or its hub is gone; nothing local is updated in that
  // case.
  MarketManagerScript* market = self.get();
  if (!market || !market->mainscript) co_return;
  if (r.ok()) {
    eng::Task<> taking = TakeInBoughtOffer(self, offer, r);
    co_await taking;
    // Resolved again because taking in the offer may have suspended. The other branches do not
    // suspend, so their pointer is still the one checked above.
    market = self.get();
    if (!market) co_return;
  } else if (r.refused(protocol::kCodeNotEnoughCurrency)) {
    market->OpenMissingCurrenciesPrompt(payment, again);
  } else if (!r.answered()) {
    // The charge stays; whether the server took it is read once it answers again.
    market->RefreshAccountWhenConnectionReturns();
  }
  // Reached after refusals and unanswered calls too, not only after a success, so the offers and
  // the grid are brought up to date for each outcome.
  RecheckAfterPurchase(*market);
}

}  // namespace sheep
