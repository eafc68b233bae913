/*
 * Keeps the player's currency amounts in step between the player data's decimals and the app-user
 * record's texts, and turns them into the strings on screen. Local changes and server amounts both
 * go to the record first and then to the decimal map. A local change refreshes the screen at once,
 * while a server amount starts a routine per key that waits out a recent local change, rereads the
 * whole record and then refreshes. The two paths meet in lastLocalChangeTime, written by the first
 * and read by the second. The data is reached through the hub; without one, reads give 0 and
 * changes are dropped.
 */
#include "core/currency_functions_script.h"

#include <algorithm>
#include <array>
#include <exception>

#include "core/main_script.h"
#include "core/player_data.h"
#include "core/user_base_functions_script.h"
#include "engine/core/log.h"
#include "engine/runtime/engine.h"
#include "market/icon_purchase_spread_effect.h"

namespace sheep {

namespace {

// The position in this list is the index that the key lookups take and return, and kDisplayKeys is
// read with the same index. Both lists must keep one order: index 2 is the simple screw in each.
constexpr std::array<const char*, 5> kKeys = {CurrencyFunctionsScript::kCash, CurrencyFunctionsScript::kGem,
                                              CurrencyFunctionsScript::kSimpleScrew,
                                              CurrencyFunctionsScript::kLightBulb,
                                              CurrencyFunctionsScript::kWoodenPlank};
constexpr std::array<const char*, 5> kDisplayKeys = {"currency_name_cash", "currency_name_gem",
                                                     "currency_name_simple_screw", "currency_name_light_bulb",
                                                     "currency_name_wooden_plank"};

// Entry n is the unit of 1000^n: the short scale up to trillions, then letter pairs.
constexpr std::array<const char*, 37> kUnitSuffixes = {
    "",   "K",  "M",  "B",  "T",  "aa", "ab", "ac", "ad", "ae", "af", "ag", "ah", "ai", "aj", "ak", "al", "am", "an",
    "ao", "ap", "aq", "ar", "as", "at", "au", "av", "aw", "ax", "ay", "az", "ba", "bb", "bc", "bd", "be", "bf"};

void Note(const std::string& text) { eng::Log::Info("currency: " + text); }
void Warn(const std::string& text) { eng::Log::Warn("currency: " + text); }
void Fail(const std::string& text) { eng::Log::Error("currency: " + text); }

// Whole-number format: nearest whole number, ties to even, no group separators.
std::string WholeNumber(const eng::Decimal& amount) { return amount.Round(0).ToString(); }

// Fixed-point format with exactly `places` fraction digits.
std::string FixedPoint(const eng::Decimal& amount, int places) {
  // A negative count becomes 0 and a too large one the largest scale, so the rounding and the
  // padding below work with a count in range.
  places = std::clamp(places, 0, eng::Decimal::kMaxScale);
  eng::Decimal rounded = amount.Round(places);
  std::string text = rounded.ToString();
  // Rounding can leave fewer digits than asked. At two places, a value of scale 1 such as 2.5 gets
  // one zero and becomes 2.50; a value of scale 0 such as 7 needs its point first and becomes
  // 7.00.
  if (places > rounded.Scale()) {
    if (rounded.Scale() == 0) text += '.';
    text.append(static_cast<size_t>(places - rounded.Scale()), '0');
  }
  return text;
}

// Server amount texts: any number style, one fixed culture.
std::optional<eng::Decimal> ParseAmount(const std::string& text) { return eng::Decimal::ParseAnyStyle(text); }

// A copied component carries the original's handles; never stop a routine
// that belongs to another component.
void StopOwn(eng::Component& self, eng::RoutineHandle& handle) {
  auto root = handle.root();
  if (root && root->owner == &self) self.StopRoutine(handle);
  // The handle is cleared even when nothing was stopped, so a handle copied from another component
  // does not stay here.
  handle.Reset();
}

void WriteAll(const std::vector<eng::Ref<eng::ui::Text>>& texts, const std::string& value) {
  // References that yield null are passed over, so one missing text does not keep the others from
  // being written.
  for (const auto& text : texts)
    if (eng::ui::Text* t = text.get()) t->SetText(value);
}

}  // namespace

void CurrencyFunctionsScript::Start() { InitCurrencyFromAppUser(); }

void CurrencyFunctionsScript::VisitRefs(eng::RefVisitor& v) {
  v(mainscript);
  v(cashCountTexts);
  v(gemCountTexts);
  v(simpleScrewCountTexts);
  v(lightBulbCountTexts);
  v(woodenPlankCountTexts);
  v(gemIconPurchaseSpreadEffect);
  v(cashIconPurchaseSpreadEffect);
}

PlayerData* CurrencyFunctionsScript::Data() const {
  MainScript* hub = mainscript.get();
  return hub ? &hub->GetPlayerData() : nullptr;
}

void CurrencyFunctionsScript::InitCurrencyFromAppUser() {
  PlayerData* data = Data();
  if (!data) {
    Fail("no hub in the scene; amounts not read");
    return;
  }
  // Without a signed-in record the amounts held and the texts on screen stay as they are.
  if (!data->appUser || !data->was_signed_in) return;
  const AppUserObject_currencyInfo& info = data->appUser->user_currency_info;
  // The record's field names become the map keys, the same names by which WriteCurrencyToAppUser
  // finds a field.
  eng::json::ForEachField<AppUserObject_currencyInfo>([&](const auto& field) {
    const std::string& text = info.*(field.member);
    std::optional<eng::Decimal> amount = ParseAmount(text);
    // An empty text that does not parse becomes 0 without a warning. Any other unreadable text is
    // logged, and its 0 also replaces the amount held before.
    if (!amount && !text.empty()) Warn(std::string("amount of '") + field.name + "' does not read as a number; taken as 0");
    data->userCurrency[field.name] = amount.value_or(eng::Decimal(0));
  });
  RefreshCurrencyTexts();
}

void CurrencyFunctionsScript::RefreshCurrencyTexts() {
  PlayerData* data = Data();
  if (!data || !data->appUser) return;

  WriteAll(cashCountTexts, FormatCurrencyAmount(StoredAmount(kCash), 2));

  eng::Decimal gems = GetCurrencyAmount(kGem);
  std::string gemText;
  // Gems stay whole up to 9999, then get a unit with one place, and above 99999 a unit with none:
  // 9999 shows as 9999, 12345 as 12.3K and 123456 as 123K.
  if (gems > eng::Decimal(99999))
    gemText = FormatCurrencyAmount(gems, 0);
  else if (gems > eng::Decimal(9999))
    gemText = FormatCurrencyAmount(gems, 1);
  else
    gemText = WholeNumber(gems);
  WriteAll(gemCountTexts, gemText);

  // Screws and bulbs are read through GetCurrencyAmount, so a cabinet repair in progress shows
  // here before the server has answered.
  WriteAll(simpleScrewCountTexts, WholeNumber(GetCurrencyAmount(kSimpleScrew)));
  WriteAll(lightBulbCountTexts, WholeNumber(GetCurrencyAmount(kLightBulb)));
  WriteAll(woodenPlankCountTexts, WholeNumber(StoredAmount(kWoodenPlank)));
}

// 1. Divide by 1000 while the amount is at least 1000, counting the divisions n.
// 2. The suffix is entry n of the unit table.
// 3. A scaled amount of at least 100 gets one place less; with no place left
//    it is a whole number.
// 4. Otherwise fixed-point; when places were asked, trailing zeros, then a
//    trailing point, then a trailing comma are cut.
std::string CurrencyFunctionsScript::FormatCurrencyAmount(eng::Decimal amount, int decimals) {
  const eng::Decimal thousand(1000);
  size_t n = 0;
  // 1234567 is divided twice, giving 1.234567 with n = 2 and the unit M. The bound on n keeps the
  // index inside the table; an amount too large for the last unit simply stays at 1000 or more in
  // front of it.
  while (amount >= thousand && n + 1 < kUnitSuffixes.size()) {
    amount = amount / thousand;
    ++n;
  }
  const std::string suffix = kUnitSuffixes[n];

  int places = decimals;
  // The check uses the scaled amount: 123456 with two places asked is 123.456 here, keeps one
  // place and gives 123.5K. With one place asked it gives 123K.
  if (amount >= eng::Decimal(100)) {
    places = decimals - 1;
    if (places <= 0) return WholeNumber(amount) + suffix;
  }
  std::string text = FixedPoint(amount, places);
  // Returning here protects whole numbers from the trimming below, which would turn 50 into 5.
  if (places <= 0) return text + suffix;
  while (!text.empty() && text.back() == '0') text.pop_back();
  // With two places, 2000 arrives here as "2." after its zeros are cut and ends as 2K, while 1500
  // has become 1.5 and keeps its point.
  if (!text.empty() && text.back() == '.') text.pop_back();
  if (!text.empty() && text.back() == ',') text.pop_back();
  return text + suffix;
}

eng::Decimal CurrencyFunctionsScript::StoredAmount(const std::string& key) const {
  PlayerData* data = Data();
  if (!data) return eng::Decimal(0);
  // A lookup by find leaves no entry behind for an unknown key, so AddCurrencyAmount can still
  // tell a missing amount from a held 0.
  auto it = data->userCurrency.find(key);
  return it == data->userCurrency.end() ? eng::Decimal(0) : it->second;
}

eng::Decimal CurrencyFunctionsScript::GetCurrencyAmount(const std::string& key) const {
  eng::Decimal stored = StoredAmount(key);
  if (key == kGem) return stored.Round(0);
  // With 10 screws stored, one found and three placed, the result is 10 + 1 - 3 = 8. The
  // adjustment exists only in what is read here; AddCurrencyAmount starts from the stored amount,
  // so a pending repair is not written into it.
  if (key == kSimpleScrew)
    return stored.Round(0) + eng::Decimal(lightbulbbox_extrascrew ? 1 : 0) - eng::Decimal(lightbulbbox_placedscrews);
  if (key == kLightBulb) return stored.Round(0) - eng::Decimal(lightbulbbox_bulbused ? 1 : 0);
  return stored;
}

std::optional<std::string> CurrencyFunctionsScript::CurrencyKeyByIndex(int index) {
  // The range is tested while the index is still signed; a negative one would turn into a huge
  // position in the cast below.
  if (index < 0 || index >= static_cast<int>(kKeys.size())) return std::nullopt;
  return std::string(kKeys[static_cast<size_t>(index)]);
}

int CurrencyFunctionsScript::CurrencyKeyToIndex(std::string_view key) {
  for (size_t i = 0; i < kKeys.size(); ++i)
    if (key == kKeys[i]) return static_cast<int>(i);
  return -1;
}

std::string CurrencyFunctionsScript::CurrencyKeyToDisplayKey(std::string_view key) {
  int index = CurrencyKeyToIndex(key);
  return index < 0 ? std::string() : std::string(kDisplayKeys[static_cast<size_t>(index)]);
}

void CurrencyFunctionsScript::AddCurrencyAmount(const std::string& key, eng::Decimal delta, bool showEffect) {
  PlayerData* data = Data();
  if (!data) {
    Fail("no hub in the scene; change of '" + key + "' dropped");
    return;
  }
  // Starts the key's settle time, which holds back the display of a server amount that arrives
  // shortly after this change.
  lastLocalChangeTime[key] = eng::Time::time();

  // Before the first app-user record nothing is held yet: count from 0.
  auto held = data->userCurrency.find(key);
  if (held == data->userCurrency.end()) Warn("no amount held for '" + key + "'; counted from 0");
  const eng::Decimal before = held == data->userCurrency.end() ? eng::Decimal(0) : held->second;
  eng::Decimal after;
  // The sum is worked out before either copy is touched, so an overflow leaves the record and the
  // map with their old amount.
  try {
    after = before + delta;
  } catch (const std::exception&) {
    Fail("change of '" + key + "' goes beyond the largest amount; dropped");
    return;
  }
  // The record has to be written as well as the map, because the next InitCurrencyFromAppUser
  // fills the map from it and would bring back the old amount. If the record cannot take the
  // value, this call logs and the map is still updated.
  WriteCurrencyToAppUser(key, after);
  data->userCurrency[key] = after;

  // The effect gets the direction and a positive size: a delta of -50 plays as a spend of 50. A
  // delta of 0 counts as a spend.
  if (showEffect) PlaySpreadEffect(key, delta.Sign() <= 0, delta.Abs());
  RefreshCurrencyTexts();
}

void CurrencyFunctionsScript::WriteCurrencyToAppUser(const std::string& key, eng::Decimal value) {
  PlayerData* data = Data();
  if (!data || !data->appUser) {
    Fail("no app-user record; '" + key + "' not written to it");
    return;
  }
  // The result points into the record itself, so assigning through it changes the record. A key
  // that names no text field gives null, and nothing is added for it.
  std::string* field = eng::json::FindField<std::string>(data->appUser->user_currency_info, key);
  if (!field) {
    Fail("'" + key + "' is not a currency of the app-user record; not written to it");
    return;
  }
  *field = value.ToString();
  Note(key + " = " + *field);
}

void CurrencyFunctionsScript::SetCurrencyAmountAnimated(const std::string& key, eng::Decimal amount, bool showEffect,
                                                        eng::Decimal added_amount_for_animation) {
  PlayerData* data = Data();
  if (!data) {
    Fail("no hub in the scene; amount of '" + key + "' dropped");
    return;
  }
  // Both copies are stored before the wait starts, since the routine takes its amounts from the
  // record when it ends. Only the display is delayed.
  WriteCurrencyToAppUser(key, amount);
  data->userCurrency[key] = amount;

  // Each key has at most one settle routine of this component. A newer answer replaces a waiting
  // one, so the older answer's effect is not played, while its amount has already been
  // overwritten.
  StopOwn(*this, currencySettleRoutines[key]);
  // It may finish at once, so the handle is stored after it returns.
  eng::RoutineHandle started =
      StartRoutine(SettleCurrencyRoutine(key, showEffect, added_amount_for_animation), "currency settle " + key);
  currencySettleRoutines[key] = started;
}

// The key is taken by value because the routine can outlive the call that started it, and a
// reference could dangle after the wait.
eng::Task<> CurrencyFunctionsScript::SettleCurrencyRoutine(std::string key, bool showEffect,
                                                           eng::Decimal added_amount_for_animation) {
  auto local = lastLocalChangeTime.find(key);
  if (local != lastLocalChangeTime.end()) {
    // After a local change at 10.0 s, an answer arriving at 11.2 s is shown at 13.0 s. If the 3
    // seconds are already over, the condition holds from the start. The deadline is worked out
    // once, when the routine begins.
    const double until = local->second + kSettleSeconds;
    eng::Until settled{[until] { return eng::Time::time() >= until; }};
    co_await settled;
  }
  // This rereads every currency, not just this key, and refreshes the texts before the effect
  // starts.
  InitCurrencyFromAppUser();
  if (showEffect && !added_amount_for_animation.IsZero())
    PlaySpreadEffect(key, added_amount_for_animation.Sign() <= 0, added_amount_for_animation.Abs());
}

void CurrencyFunctionsScript::ApplyUpdatedCurrencyInfo(const std::optional<ReturnedUpdatedCurrencyInfoArray>& updated,
                                                       bool showEffect) {
  if (!updated) return;
  for (const auto& entry : updated->updated_currency_info) {
    // Only the key is named: amounts come from an answer, which stays out of the log.
    std::optional<eng::Decimal> count = ParseAmount(entry.count);
    // An unreadable amount skips only its own entry; the entries after it are still applied.
    if (!count) {
      Fail("updated amount of '" + entry.name + "' does not read as a number; the amount held is kept");
      continue;
    }
    std::optional<eng::Decimal> change = ParseAmount(entry.change);
    if (!change) {
      if (!entry.change.empty()) Warn("change of '" + entry.name + "' does not read as a number; not animated");
      change = eng::Decimal(0);
    }
    // A count of "120" with a change of "-30" stores 120 and later plays a spend of 30. The change
    // serves only the effect and is never added to the count; a change of 0 still updates the
    // amount but plays nothing.
    SetCurrencyAmountAnimated(entry.name, *count, showEffect, *change);
  }
}

void CurrencyFunctionsScript::PlaySpreadEffect(const std::string& key, bool isSpend, eng::Decimal amount) {
  IconPurchaseSpreadEffect* effect = nullptr;
  if (key == kGem)
    effect = gemIconPurchaseSpreadEffect.get();
  else if (key == kCash)
    effect = cashIconPurchaseSpreadEffect.get();
  else
    return;  // only gems and cash have an effect
  // Both callers have stored the amount by now, so a missing effect costs only the animation and
  // is logged as a note.
  if (!effect) {
    Note("no spread effect for '" + key + "' in the scene");
    return;
  }
  effect->PlayCurrencySpreadEffect(isSpend, amount);
}

CurrencyFunctionsScript* Currencies(MainScript* hub) {
  UserBaseFunctionsScript* account = hub ? hub->userBaseScript.get() : nullptr;
  return account ? account->currencyFunctionsScript.get() : nullptr;
}

}  // namespace sheep
