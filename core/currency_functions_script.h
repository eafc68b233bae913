#pragma once
// The player's five currencies. Amounts live twice: as texts in the app-user
// record from the server and as decimals in the player data's userCurrency,
// which the screens read. This component keeps both in step, formats amounts,
// writes every amount text on screen, applies the updated amounts of server
// answers and plays the spread effect when gems or cash change.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/returned_updated_currency_info.h"
#include "engine/async/task.h"
#include "engine/base/decimal.h"
#include "engine/scene/component.h"
#include "engine/ui/graphic.h"

namespace sheep {

class MainScript;
class IconPurchaseSpreadEffect;
struct PlayerData;

class CurrencyFunctionsScript : public eng::Component {
 public:
  // The currency keys: the field names of AppUserObject_currencyInfo.
  static constexpr const char* kCash = "cash";
  static constexpr const char* kGem = "gem";
  static constexpr const char* kSimpleScrew = "simple_screw";
  static constexpr const char* kLightBulb = "light_bulb";
  static constexpr const char* kWoodenPlank = "wooden_plank";
  // A local change holds back the server's amounts on screen this long.
  static constexpr double kSettleSeconds = 3;

  // Set in the scene.
  eng::Ref<MainScript> mainscript;
  std::vector<eng::Ref<eng::ui::Text>> cashCountTexts, gemCountTexts, simpleScrewCountTexts, lightBulbCountTexts,
      woodenPlankCountTexts;
  eng::Ref<IconPurchaseSpreadEffect> gemIconPurchaseSpreadEffect, cashIconPurchaseSpreadEffect;

  // The light-bulb cabinet repair in progress, written by the cabinet: placed
  // screws and a used bulb count as spent, a found screw as one more. The
  // stored amounts change only when the server answers.
  bool lightbulbbox_extrascrew = false;
  bool lightbulbbox_bulbused = false;
  int lightbulbbox_placedscrews = 0;

  // Per key: the running settle routine, and the game time of the last local change.
  std::map<std::string, eng::RoutineHandle> currencySettleRoutines;
  std::map<std::string, double> lastLocalChangeTime;

  void Start() override;
  void VisitRefs(eng::RefVisitor& v) override;

  // Fills userCurrency from the app-user record (signed-in players only),
  // then refreshes the texts. A text that does not read as a number is 0.
  void InitCurrencyFromAppUser();
  // Writes every amount text; nothing while there is no app-user record.
  void RefreshCurrencyTexts();

  // Thousands folded into a unit suffix ("1.23K"); see the .cpp for the steps.
  static std::string FormatCurrencyAmount(eng::Decimal amount, int decimals);
  // Gems rounded; screws and bulbs rounded and adjusted for the cabinet
  // repair; the others as stored. 0 for a key that holds no amount.
  eng::Decimal GetCurrencyAmount(const std::string& key) const;

  static std::optional<std::string> CurrencyKeyByIndex(int index);  // none outside 0..4
  static int CurrencyKeyToIndex(std::string_view key);              // -1 for any other text
  // Localization key of the currency's name; empty for any other text.
  static std::string CurrencyKeyToDisplayKey(std::string_view key);

  // A change made before the server answers: both copies at once, the spread
  // effect of gems or cash when asked, then the texts.
  void AddCurrencyAmount(const std::string& key, eng::Decimal delta, bool showEffect);
  // Stores the value as text in the app-user record's field named by the key.
  void WriteCurrencyToAppUser(const std::string& key, eng::Decimal value);
  // The server's amount: stored at once, shown once a recent local change of
  // the key is kSettleSeconds old, then animated by the added amount.
  void SetCurrencyAmountAnimated(const std::string& key, eng::Decimal amount, bool showEffect,
                                 eng::Decimal added_amount_for_animation);
  // Each entry in order; an entry whose amount does not read is skipped.
  void ApplyUpdatedCurrencyInfo(const std::optional<ReturnedUpdatedCurrencyInfoArray>& updated, bool showEffect);

 private:
  eng::Task<> SettleCurrencyRoutine(std::string key, bool showEffect, eng::Decimal added_amount_for_animation);
  void PlaySpreadEffect(const std::string& key, bool isSpend, eng::Decimal amount);
  eng::Decimal StoredAmount(const std::string& key) const;
  PlayerData* Data() const;
};

// The game's currencies through the hub; null when the hub, the account or
// its currency component is missing.
CurrencyFunctionsScript* Currencies(MainScript* hub);

}  // namespace sheep
