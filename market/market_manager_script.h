#pragma once
// The market manager. Here only what other screens call: item previews in
// interface cells, the received-items box, the gems exchange and the
// missing-currency prompt.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/returned_updated_currency_info.h"
#include "engine/async/task.h"
#include "engine/base/decimal.h"
#include "engine/core/math.h"
#include "engine/core/signal.h"
#include "engine/native/store_billing.h"
#include "engine/scene/component.h"
#include "engine/scene/node.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "market/market_offer_records.h"
#include "market/market_records.h"
#include "protocol/purchases.h"
#include "ui/tolvern_warning_manager.h"

namespace eng {
class Animator;
struct AudioClip;
}
namespace eng::ui {
struct Sprite;
}

namespace sheep {

class VerticalLayoutRefresh;
class BuildingsDatabaseScript;
class GameSheepObjectScript;
class MainScript;
struct BuildingDatabaseObject;

// One item shown by the received-items box; built by the caller, read once.
struct MarketItemViewObject {
  std::string item_name;
  std::string item_name_localization_key;  // empty: the caption is shown as it is
  std::shared_ptr<const eng::ui::Sprite> item_sprite;
  float image_aspect_ratio = 0;  // 0: the grid row's own default
  eng::Ref<eng::Node> prefabToClone;  // when set, shown instead of item_sprite
  eng::Vec2 prefabTransformScale;
  eng::Vec2 squareLike_rectDimensions;  // only y is read, as the row height
  eng::Vec2 transformPositionCorrection;
  std::function<void(eng::Node&)> afterPrefabInstantiatedCallback;

  MarketItemViewObject() = default;
  MarketItemViewObject(std::string item_name, std::string item_name_localization_key,
                       std::shared_ptr<const eng::ui::Sprite> item_sprite, float image_aspect_ratio,
                       eng::Node* prefabToClone, eng::Vec2 prefabTransformScale, eng::Vec2 squareLike_rectDimensions,
                       eng::Vec2 transformPositionCorrection,
                       std::function<void(eng::Node&)> afterPrefabInstantiatedCallback);
};

// One store button of the market: the product, where its price and value
// badge go, what the product grants and its picture in the received-items box.
// The button and texts may be unset where the product has no button.
struct InAppPurchaseTransform {
  std::string product_id;
  eng::Ref<eng::ui::Button> button;
  eng::Ref<eng::ui::Text> priceText;
  eng::Ref<eng::ui::Text> valueText;  // its parent is the badge shown or hidden
  bool usesLocalizedTextParagraph = false;
  int priceTextParagraphIndex = 0;
  std::string currency_name;  // `gem`, or the premium marker
  int currency_amount = 0;    // 0 for premium
  std::shared_ptr<const eng::ui::Sprite> purchaseSprite;
};

// Currency key -> amount; the order is the order currencies are listed and bought in.
using OrderedCurrencyAmounts = std::vector<std::pair<std::string, eng::Decimal>>;

class MarketManagerScript : public eng::Component {
 public:
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;

  void VisitRefs(eng::RefVisitor& v) override;

  // ---- What the farm's fetches call ----
  // The amount as display text followed by the currency's icon tag; cash in
  // the cash display format, the others in the whole-number format; a key
  // outside the five gives kUnknownCurrencyText.
  static std::string FormatCurrencyAmountText(const std::string& currency_key, eng::Decimal amount);
  static constexpr const char* kUnknownCurrencyText = "";
  // The daily offers come with the market pages; until then there are none
  // to check or redraw.
  void CheckIfMarketOfferItemsExpired();
  void DrawMarketDailyOffersGrid();
  // ---- end of what the farm's fetches call ----

  // ---- Market panel (market_panel.cpp) ----
  enum class MarketPanelPage { IndexPage = 0 };
  // Set in the scene. The content is a vertical list of the sections, top to
  // bottom: store products, premium, daily offers, ads and gifts, supporters.
  eng::Ref<eng::Node> marketPanel, marketPanelContentTransform;
  eng::Ref<eng::ui::ScrollView> marketPanelScrollRect;
  eng::Ref<VerticalLayoutRefresh> marketPanelVerticalLayoutRefresh;
  eng::Ref<eng::Node> marketStoreProductsArea, marketPremiumArea, AreaToSlideDownToDailyMarket, AreaToSlideDownToAds,
      marketSupportersArea;
  // The market icon's three looks on the main screen, and the hint under the
  // panel's header that gifts wait further down.
  eng::Ref<eng::Node> marketIconGiftPart, marketIconAdPart, marketIconDefaultButton,
      scrollDownToGetGiftsTextUnderHeader;
  MarketPanelPage CurrentMarketPanelPage = MarketPanelPage::IndexPage;
  float adsAreaLastY = 0;
  bool special_day_gift_available = false;
  bool premium_gifts_collectable = false;

  static constexpr const char* kMarketOpenSound = "market_open";
  static constexpr const char* kMarketCloseSound = "market_close";

  // Opens or closes the panel; opening pauses a running game under it.
  void OpenMarketPanel(bool open);
  // The market icon's action.
  void ToggleMarketPanel();
  // To the top, where the gem packs are.
  void MarketPanelPositionToGems();
  // Puts the ads area at the top and keeps it there while the sections above grow.
  void MarketPanelSlideDownToAds();
  // The icon's look: a waiting gift first, then waiting ads, else the plain button.
  void RefreshMarketIconParts();
  // ---- end of market panel ----

  // ---- Item previews (market_item_previews.cpp) ----
  // Scene setting: the preview cell that is cloned for every preview. It
  // carries a draw-order group, an aspect-ratio fitter whose child is the
  // holder, and an EasyFindInParent whose part 0 is the holder.
  eng::Ref<eng::Node> GameObjectAsNormalImagePrototype;
  // The animation names SetSheepAnimationOnStart knows.
  static constexpr const char* kSheepWalkingAnimation = "walking";
  static constexpr const char* kSheepJumpingAnimation = "jumping";
  static constexpr float kPurchasedSheepJumpSeconds = 1.6f;

  // Clones the cell over `parent` and a copy of `model` into its holder,
  // sized to scale * size; a zero scale or correction keeps the defaults.
  // Returns the cell (none, with an error logged, when the scene lacks the
  // template or the parent is on its way out).
  eng::Node* InstantiateItemPreview(eng::Node& model, eng::Node& parent, eng::Vec2 scale, eng::Vec2 squareLikeSize,
                                    eng::Vec2 positionCorrection, int sortingOrder, bool fitToCell, float fixedScale);
  // Makes the skin a menu sheep: shown at once, no jump particles.
  GameSheepObjectScript& AttachMenuSheepScript(eng::Node& sheepSkin);
  // Not awaited: once the animator is enabled with states, and `delay`
  // seconds later, sets its bool. Ends quietly when the animator goes first.
  void SetAnimatorBoolOnStart(eng::Animator& animator, const std::string& bool_name, bool bool_value, float delay);
  // Not awaited: `delay` seconds later (at once for 0) walks or jumps the
  // sheep by the animation's name; another name does nothing, and a sheep
  // gone meanwhile is left alone.
  void SetSheepAnimationOnStart(GameSheepObjectScript& gameSheepObjectScript, const std::string& bool_name,
                                bool bool_value, float delay);
  // The received-items view of a bought sheep skin: it walks and makes one jump.
  void StartPurchasedSheepPreviewAnimation(eng::Node& sheep);
  // Not awaited: waits a frame at a time until the catalogue entry's picture
  // has loaded, then scales the image so the picture keeps the entry's
  // proportions. Ends early when the image or the catalogue is gone.
  void LateCorrectionForMarketItemProductNonSquareImageSprite(BuildingsDatabaseScript& catalogue,
                                                              const BuildingDatabaseObject& entry,
                                                              eng::ui::Image& image);
  // ---- end of item previews ----

  // ---- Received-items box and item views (market_received_items.cpp) ----
  // Set in the scene.
  eng::Ref<MainScript> mainscript;
  std::shared_ptr<const eng::ui::Sprite> gem_sprite, cash_sprite, simple_screw_sprite, light_bulb_sprite,
      wooden_plank_sprite;

  // Header kinds of the box; any other text gives the default header.
  static constexpr const char* kHeaderKindPurchase = "purchase";
  static constexpr const char* kHeaderKindLeagueReward = "league_reward";
  // The purchase header, also the body of the premium-activated banner.
  static constexpr const char* kPurchaseHeaderText = "Thank you for your purchase!";
  static constexpr const char* kPurchaseHeaderKey = "market_purchase_thanks";
  // What the granting flows play with the box.
  static constexpr const char* kReceivedItemsSound = "received_items";
  static constexpr const char* kReceivedItemsStyle = TolvernWarningManager::kStyleGold;
  static constexpr float kItemRowHeight = TolvernWarningManager_TextObject::kDefaultHeight;

  // The caption is the object's change (the delta) and the currency's suffix;
  // cash is formatted unless rawCash. A key outside the five gives a cell
  // without caption and picture.
  MarketItemViewObject MakeItemViewFromCurrency(const ReturnedUpdatedCurrencyInfoArray_CurrencyObject& currency,
                                                bool rawCash) const;
  // The same by the row's name and count; cash is always formatted.
  MarketItemViewObject MakeItemViewFromPurchasedProduct(
      const ReturnedPurchasedProductsArrayFromInAppPurchase_Object& row) const;
  // One dialog: header, a grid row per item, the extra rows, a close button;
  // plays the sound when one is named. Returns at once.
  void ShowReceivedItemsBox(const std::vector<MarketItemViewObject>& items, const WarningRows& extraRows,
                            const std::string& headerKind, const std::string& soundName);
  // The rows ShowReceivedItemsBox opens.
  static WarningRows ReceivedItemsRows(const std::vector<MarketItemViewObject>& items, const WarningRows& extraRows,
                                       const std::string& headerKind);
  // The picture of a currency key; none for any other text.
  std::shared_ptr<const eng::ui::Sprite> CurrencySprite(const std::string& currency_key) const;
  // ---- end of received-items box and item views ----

  // ---- Gems exchange and missing-currency prompt (market_gems_exchange.cpp) ----
  static constexpr const char* kPromptStyle = TolvernWarningManager::kStylePlain;
  // Gem prices: cash comes kCashPerGem to a gem, the unit currencies cost
  // their gems a unit; 0 for gems and any other key.
  static constexpr int kCashPerGem = 75;
  static int GemPricePerUnit(const std::string& currency_key);
  // The text after an amount of the currency: its icon tag; empty for any other key.
  static std::string CurrencySuffix(const std::string& currency_key);
  // The exchange dialog's cash slider: gems for slider value v (tiers of 100
  // at 1, 2, 3, 6 and 8 gems a step); 75 cash a gem.
  static int CashSliderGemCost(int v);
  // Gems that buy the shortfalls of `missing` (cash rounded up to whole gems).
  static eng::Decimal MissingCurrenciesGemPrice(const OrderedCurrencyAmounts& missing);
  // The rows the prompt opens with; `callback` is handed to the purchase.
  WarningRows MissingCurrenciesRows(const std::optional<OrderedCurrencyAmounts>& needed,
                                    std::function<void()> callbackAfterCurrencyPurchaseWithGem);

  // Opens the exchange dialog for cash (0), screws (2), bulbs (3) or planks
  // (4); any other type opens nothing.
  void BuyCurrencyWithGemPrompt(int buy_currency_type);
  // Pays use_currency_amount of with_currency_type for buy_currency_amount of
  // buy_currency_type; true only when the server confirmed the exchange.
  eng::Task<bool> BuyCurrencyWithGemCall(int buy_currency_type, eng::Decimal buy_currency_amount,
                                         int with_currency_type, eng::Decimal use_currency_amount);
  // `needed` holds the full amounts an action needs; the prompt lists the
  // shortfall and, once it is bought with gems, runs the callback. Returns at once.
  void OpenMissingCurrenciesPrompt(std::optional<OrderedCurrencyAmounts> needed,
                                   std::function<void()> callbackAfterCurrencyPurchaseWithGem);
  // Fire-and-forget: buys every shortfall with gems, then runs the callback
  // when all exchanges succeeded.
  void PurchaseMissingCurrenciesWithGemCall(OrderedCurrencyAmounts missing_currencies,
                                            eng::Decimal combined_purchase_with_gems_price,
                                            std::function<void()> callbackAfterCurrencyPurchaseWithGem);
  // ---- end of gems exchange and missing-currency prompt ----

  // ---- Store purchases and claims (market_store_purchases.cpp, market_store_dialogs.cpp) ----
  // Set in the scene.
  std::vector<InAppPurchaseTransform> inAppPurchaseTransformsList;
  // The store's products of the last successful initialization.
  std::vector<eng::StoreProduct> productsOnStore;
  float lastClaimErrorDialogTime = 0;

  static constexpr const char* kPremiumMarker = protocol::purchases::kPremiumMarker;
  static constexpr const char* kPremiumProductId = protocol::purchases::kPremiumProduct;
  static constexpr const char* kReferenceProductId = protocol::purchases::kReferenceProduct;
  static constexpr const char* kPlaceholderPrice = "---";
  static constexpr float kClaimErrorDialogSeconds = 4;

  void ResendPendingPurchaseClaims();
  void OnStoreInitialized(const eng::StoreInitializedResult& result, const std::string& error);
  void OnStoreTransactionStateChanged(const eng::StoreTransactionsResult& result);
  void BuyStoreProduct(const std::string& product_id);
  void CreditPurchasedProductLocally(const std::string& product_id);
  eng::Task<> PurchaseClaimCallToServer(CachedPurchaseTransactionInfo entry);
  void ClearPendingPurchaseTransactions();
  void OpenPurchaseFailedDialog();
  void OpenPurchasesNotAllowedDialog();
  void OpenPurchaseClaimErrorDialog();
  void OpenPurchaseClaimHelpDialog();
  void OpenClearPendingPurchasesDialog();
  void OpenPurchaseClaimNoticeDialog();

  // The badge's number for a pack against the reference pack: how much more
  // a unit of the reference costs, in whole percent. None when the pack is no
  // cheaper a unit, or a price or unit count is 0 or below.
  static std::optional<int> ValueBadgePercent(double referencePrice, int referenceAmount, double price, int amount);
  // The store button of a product id; none when the market has none.
  const InAppPurchaseTransform* PurchaseTransform(const std::string& product_id) const;
  // The cached store info of a product id; none when it is not cached.
  const CachedInAppPurchaseInfo* CachedProduct(const std::string& product_id) const;
  // The missing-currency prompt's pack rows: the picture and price button of
  // the smallest gem pack that covers the shortfall (none when none does or
  // it is not cached).
  void AddGemPackRows(WarningRows& rows, eng::Decimal gemShortfall);
  // Whether the store may sell to this player now: payments possible, the
  // account allows purchases, no parental block.
  bool StoreMaySell() const;

  // What a claim came to, for the claim and the restore loops.
  enum class ClaimResult { Delivered, NotAllowed, UsedInAnotherAccount, OlderGuestAccount, Failed };
  struct PurchaseClaim {
    ClaimResult result = ClaimResult::Failed;
    bool answered = false;  // the server answered (with or without an error)
    std::vector<ReturnedPurchasedProductsArrayFromInAppPurchase_Object> rows;
    bool notice = false;
  };
  // Sends the claim of one entry and removes pending entries of its
  // transaction when it was delivered or refused for good (acknowledging the
  // store transaction then).
  eng::Task<PurchaseClaim> SendPurchaseClaim(CachedPurchaseTransactionInfo entry, bool showErrors,
                                             bool includeOlderGuestAccounts);
  // The received-items views of a delivered claim of `product_id`.
  std::vector<MarketItemViewObject> PurchasedItemViews(const PurchaseClaim& claim,
                                                       const std::string& product_id) const;
  // ---- end of store purchases and claims ----

  // ---- Restore purchases (market_restore_purchases.cpp) ----
  static constexpr double kRestoreClaimGapSeconds = 0.4;
  void RestorePurchasesTrigger();
  void OnRestorePurchasesCompleted(const eng::StoreTransactionsResult& result, const std::string& error);
  eng::Task<> RestorePurchasesBulkCheckTransactionsCall(std::vector<eng::StoreTransaction> transactions);
  eng::Task<> RestorePurchasesCallNeededPurchasesAgain(std::vector<CachedPurchaseTransactionInfo> list);
  eng::Task<> RestorePurchasesCallWithIncludeOlderGuestAccounts(std::vector<CachedPurchaseTransactionInfo> list);
  // ---- end of restore purchases ----

  // ---- Buy-skin prompt and offer purchase (market_offer_purchase.cpp) ----
  // Opens the buy dialog of a daily offer the player does not own.
  eng::Task<> OpenBuySkinPrompt(UserMarketOfferItemsResult_UserMarketOfferItem user_market_offer_item);
  // Buys the offer: the price leaves the local balance first; repeated by the
  // missing-currency prompt once the shortfall is bought.
  eng::Task<> BuyMarketOfferItemCall(UserMarketOfferItemsResult_UserMarketOfferItem user_market_offer_item);
  // ---- end of buy-skin prompt and offer purchase ----

  // ---- Premium information dialog (market_premium_info.cpp) ----
  // Set in the scene: played while the dialog is open.
  std::shared_ptr<const eng::AudioClip> premiumBoxSoundEffect;
  static constexpr float kPremiumSoundFadeSeconds = 0.5f;
  void ShowInfoAboutCurrentUserPremium();
  // ---- end of premium information dialog ----

 private:
  std::shared_ptr<eng::StoreBilling> store_;  // the store subscribed to while enabled
  eng::ListenerId storeInitializedListener_ = 0, storeTransactionsListener_ = 0, storeRestoreListener_ = 0;
};

// Builds the preview cell template (hidden) under `parent` and sets it as the
// market's GameObjectAsNormalImagePrototype.
eng::Node& BuildItemPreviewTemplate(eng::Node& parent, MarketManagerScript& market);

}  // namespace sheep
