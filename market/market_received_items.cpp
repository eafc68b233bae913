/*
 * Shows the player what they were just given, in one dialog. A granted currency or a purchased row
 * first becomes a MarketItemViewObject, its caption made of amount text and currency suffix and
 * its picture looked up by currency key. ReceivedItemsRows then sets those views between a header
 * and a close button, and ShowReceivedItemsBox opens the finished list and plays the sound.
 * Amounts are handled here as text for display; crediting them is left to the callers. The view
 * object's full constructor and the market's reference visitor stand here too.
 */
#include <optional>

#include "barn_audio/audio_common_sound_effects_script.h"
#include "core/currency_functions_script.h"
#include "core/main_script.h"
#include "engine/core/log.h"
#include "market/market_manager_script.h"
#include "ui/dialog_labels.h"

namespace sheep {

namespace {

using Row = TolvernWarningManager_TextObject;

constexpr const char* kLeagueRewardHeader = "Your league reward";
constexpr const char* kLeagueRewardHeaderKey = "market_league_reward_header";
constexpr const char* kReceivedHeader = "You received";
constexpr const char* kReceivedHeaderKey = "market_received_items_header";
constexpr const char* kCloseButton = "Close";
// The key is the dialogs' shared one, while the English text is this file's own.
constexpr const char* kCloseButtonKey = dialog_labels::kClose.key;

// A kind that matches neither constant gets the "You received" header, so a caller may pass a new
// kind, as the special-day gift does, without a change here.
Row HeaderRow(const std::string& headerKind) {
  if (headerKind == MarketManagerScript::kHeaderKindPurchase)
    return Row(TextType::HeaderText, MarketManagerScript::kPurchaseHeaderText, MarketManagerScript::kPurchaseHeaderKey);
  if (headerKind == MarketManagerScript::kHeaderKindLeagueReward)
    return Row(TextType::HeaderText, kLeagueRewardHeader, kLeagueRewardHeaderKey);
  return Row(TextType::HeaderText, kReceivedHeader, kReceivedHeaderKey);
}

// A view with a prefab is drawn from a clone of it and its sprite is ignored. When the reference
// gives null, the row uses the sprite and the fixed item height instead.
Row ItemRow(const MarketItemViewObject& item) {
  Row row(TextType::GridItemImages, item.item_name, item.item_name_localization_key);
  row.aspectRatio = item.image_aspect_ratio;
  if (eng::Node* prefab = item.prefabToClone.get()) {
    // Only the y of the rectangle counts here; the width is not passed on.
    row.height = item.squareLike_rectDimensions.y;
    row.sourceObject = prefab;
    row.objectScale = item.prefabTransformScale;
    row.objectPosition = item.transformPositionCorrection;
    row.onCreated = item.afterPrefabInstantiatedCallback;
  } else {
    row.height = MarketManagerScript::kItemRowHeight;
    row.sprite = item.item_sprite;
  }
  return row;
}

// The caption and picture of `amountText` of a currency; nothing for a key outside the five.
MarketItemViewObject CurrencyItemView(const MarketManagerScript& market, const std::string& key,
                                      const std::string& amountText) {
  MarketItemViewObject view;
  const std::string suffix = MarketManagerScript::CurrencySuffix(key);
  if (suffix.empty()) return view;
  view.item_name = amountText + suffix;
  view.item_sprite = market.CurrencySprite(key);
  return view;
}

// Cash amounts arrive as number text in the fixed culture; one that does not read shows as 0.
std::string CashText(const std::string& amountText) {
  eng::Decimal amount = eng::Decimal::ParseAnyStyle(amountText).value_or(eng::Decimal());
  return CurrencyFunctionsScript::FormatCurrencyAmount(amount, 2);
}

}  // namespace

// `prefab` may be null, and ItemRow then falls back to the sprite. The strings, sprite and
// callback are taken by value and moved into place.
MarketItemViewObject::MarketItemViewObject(std::string name, std::string key,
                                           std::shared_ptr<const eng::ui::Sprite> sprite, float aspect,
                                           eng::Node* prefab, eng::Vec2 prefabScale, eng::Vec2 rectDimensions,
                                           eng::Vec2 positionCorrection, std::function<void(eng::Node&)> onCreated)
    : item_name(std::move(name)),
      item_name_localization_key(std::move(key)),
      item_sprite(std::move(sprite)),
      image_aspect_ratio(aspect),
      prefabToClone(prefab),
      prefabTransformScale(prefabScale),
      squareLike_rectDimensions(rectDimensions),
      transformPositionCorrection(positionCorrection),
      afterPrefabInstantiatedCallback(std::move(onCreated)) {}

// The purchase list is walked by reference so the visitor gets the list's own fields and not
// copies. Daily-offer and gift references go through their own two helpers.
void MarketManagerScript::VisitRefs(eng::RefVisitor& v) {
  v(GameObjectAsNormalImagePrototype);
  v(mainscript);
  v(marketPanel), v(marketPanelContentTransform), v(marketPanelScrollRect), v(marketPanelVerticalLayoutRefresh);
  v(marketStoreProductsArea), v(marketPremiumArea), v(AreaToSlideDownToDailyMarket), v(AreaToSlideDownToAds);
  v(marketSupportersArea), v(marketIconGiftPart), v(marketIconAdPart), v(marketIconDefaultButton);
  v(scrollDownToGetGiftsTextUnderHeader);
  for (InAppPurchaseTransform& t : inAppPurchaseTransformsList) v(t.button), v(t.priceText), v(t.valueText);
  VisitDailyOfferRefs(v);
  VisitGiftRefs(v);
}

std::shared_ptr<const eng::ui::Sprite> MarketManagerScript::CurrencySprite(const std::string& currency_key) const {
  // The order must match the indices of CurrencyKeyToIndex: index 1 must mean gems, for example.
  // The index is checked only for being negative, so a sixth currency needs a sixth entry here, or
  // the lookup reads past the array.
  const std::shared_ptr<const eng::ui::Sprite>* pictures[] = {&cash_sprite, &gem_sprite, &simple_screw_sprite,
                                                              &light_bulb_sprite, &wooden_plank_sprite};
  const int index = CurrencyFunctionsScript::CurrencyKeyToIndex(currency_key);
  return index < 0 ? nullptr : *pictures[index];
}

MarketItemViewObject MarketManagerScript::MakeItemViewFromCurrency(
    const ReturnedUpdatedCurrencyInfoArray_CurrencyObject& currency, bool rawCash) const {
  // Only cash is reformatted, and only when `rawCash` is false; other currencies show the text
  // they came with.
  const bool formatted = currency.name == CurrencyFunctionsScript::kCash && !rawCash;
  return CurrencyItemView(*this, currency.name, formatted ? CashText(currency.change) : currency.change);
}

// Unlike the currency version there is no raw option: purchased cash is formatted in each case.
// The row's reason and product id play no part in the view.
MarketItemViewObject MarketManagerScript::MakeItemViewFromPurchasedProduct(
    const ReturnedPurchasedProductsArrayFromInAppPurchase_Object& row) const {
  const bool cash = row.name == CurrencyFunctionsScript::kCash;
  return CurrencyItemView(*this, row.name, cash ? CashText(row.count) : row.count);
}

// The order is fixed: header, items, extra rows, close button. Two items and one extra row
// therefore give five rows, and empty lists still give a header and a button.
WarningRows MarketManagerScript::ReceivedItemsRows(const std::vector<MarketItemViewObject>& items,
                                                   const WarningRows& extraRows, const std::string& headerKind) {
  WarningRows rows;
  rows.emplace_back(HeaderRow(headerKind));
  for (const MarketItemViewObject& item : items) rows.emplace_back(ItemRow(item));
  rows.insert(rows.end(), extraRows.begin(), extraRows.end());
  rows.emplace_back(Row(TextType::WhiteButton, kCloseButton, kCloseButtonKey, {}, {}, true));
  return rows;
}

void MarketManagerScript::ShowReceivedItemsBox(const std::vector<MarketItemViewObject>& items,
                                               const WarningRows& extraRows, const std::string& headerKind,
                                               const std::string& soundName) {
  MainScript* hub = mainscript.get();
  TolvernWarningManager* dialogs = hub ? hub->tolvernWarningManager.get() : nullptr;
  // Returning here also skips the sound, so it is not heard without a dialog.
  if (!dialogs) {
    eng::Log::Error("market: no dialog builder in the scene; received items not shown");
    return;
  }
  dialogs->OpenCustomWarning(ReceivedItemsRows(items, extraRows, headerKind), kReceivedItemsStyle, false, {});
  if (soundName.empty()) return;
  // `hub` needs no check of its own, because `dialogs` could only be found through it.
  if (AudioCommonSoundEffectsScript* sounds = hub->audioCommonSoundEffectsScript.get()) sounds->PlaySoundEffect(soundName);
}

}  // namespace sheep
