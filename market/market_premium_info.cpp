// The premium information dialog: what premium gives, the player's premium
// state, and the premium product's buy button while it is not premium.
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "barn_audio/audio_player_manager.h"
#include "core/currency_functions_script.h"
#include "core/main_script.h"
#include "core/player_data.h"
#include "core/server_answers.h"
#include "engine/base/date_time.h"
#include "engine/runtime/engine.h"
#include "market/market_manager_script.h"
#include "ui/localization_manager.h"
#include "ui/text_pair.h"

namespace sheep {

namespace {

using Row = TolvernWarningManager_TextObject;

// The dialog shows one row per entry, in this order; a new entry needs no other change in this
// file.
constexpr TextPair kBenefits[] = {
    {"A daily gift of gems, cash, screws, light bulbs and planks.", "market_premium_benefit_1"},
    {"All music categories and the advanced music settings.", "market_premium_benefit_2"},
    {"Your whole daily-question history and calendar.", "market_premium_benefit_3"},
    {"Premium sheep skins in the barn.", "market_premium_benefit_4"},
    {"A premium badge next to your name.", "market_premium_benefit_5"},
    {"A place in the latest supporters list.", "market_premium_benefit_6"},
    {"You help us keep making the game.", "market_premium_benefit_7"},
};
// Used twice: for a member whose premium is prepaid, and above the buy button, to say what the
// purchase will be.
constexpr TextPair kPrepaid{"Premium is paid for the whole period; it does not renew by itself.",
                           "market_premium_prepaid"};
constexpr TextPair kRenewing{"Premium renews by itself until you cancel it in your store account.",
                            "market_premium_renewing"};
constexpr TextPair kHeader{"Premium membership", "market_premium_header"};
// The names in braces must equal the currency keys listed in ShowInfoAboutCurrentUserPremium,
// which wraps each key in braces to form its placeholder.
constexpr TextPair kDescription{
    "Premium brings daily {gem}, {cash}, {simple_screw}, {light_bulb} and {wooden_plank} and more:",
    "market_premium_description"};
constexpr TextPair kStatus{"You are a premium member. Thank you!", "market_premium_status"};
constexpr TextPair kStatusUntil{"You are a premium member until {date}.", "market_premium_status_until"};
constexpr TextPair kBuyHeader{"Become a premium member", "market_premium_buy_header"};
constexpr TextPair kNotNow{"Not now", "market_premium_not_now"};
constexpr TextPair kOk{"OK", "game_error_ok"};  // the dialogs' OK

// Builds a plain row without a button action. Values, if given, become one variable entry with
// index 0; without them the row carries no variables at all.
Row Line(TextType type, const TextPair& t, std::vector<InlineVariableObject> values = {}) {
  std::vector<ParagraphInlineVariableObject> variables;
  if (!values.empty()) variables.emplace_back(0, std::move(values));
  return Row(type, t.english, t.key, {}, {}, false, std::move(variables));
}

// The end of premium in the device's time, as "31 Dec 2026".
std::string LocalDate(const std::string& serverText) {
  // Month names are fixed English, whatever language the rest of the dialog uses.
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const eng::DateTime utc = ParseServerDateTime(serverText);
  // If the zone conversion gives no result, the UTC date is shown. The day can differ from the
  // server's: 31 December 23:30 UTC is 1 January in a zone two hours ahead.
  const eng::DateTime local = eng::ToZone(utc, eng::Time::TimeZone()).value_or(utc);
  // Maps months 1 to 12 onto indexes 0 to 11: January gives 12 % 12 = 0, December 23 % 12 = 11.
  // The remainder also keeps the index inside the table.
  return std::to_string(local.Day()) + " " + kMonths[(local.Month() + 11) % 12] + " " + std::to_string(local.Year());
}

// An empty end time means there is no date to name, so the row only states the membership.
Row StatusRow(const AppUserObject& appUser) {
  if (appUser.top_vip_tier_info_end_time.empty()) return Line(TextType::LowerText, kStatus);
  return Line(TextType::NormalText, kStatusUntil, {{"{date}", LocalDate(appUser.top_vip_tier_info_end_time)}});
}

}  // namespace

// Falls back to the raw currency key twice, when the currency has no display key and when that key
// has no translation, so a row is never left with an empty name for lack of either.
std::string MarketManagerScript::CurrencyDisplayName(const std::string& currency_key) {
  const std::string key = CurrencyFunctionsScript::CurrencyKeyToDisplayKey(currency_key);
  if (key.empty()) return currency_key;
  return LocalizationManager::Localize(key).value_or(currency_key);
}

void MarketManagerScript::ShowInfoAboutCurrentUserPremium() {
  MainScript* hub = mainscript.get();
  TolvernWarningManager* dialogs = hub ? hub->tolvernWarningManager.get() : nullptr;
  if (!dialogs) return;
  // The premium sound plays while the dialog is open; every way out fades it.
  PooledEffectHandle sound;
  // Held as a reference because the closing handler runs long after this method has returned, when
  // the player may be gone.
  eng::Ref<AudioPlayerManager> audio = hub->audioPlayerManagerScript.get();
  if (AudioPlayerManager* player = audio.get(); player && premiumBoxSoundEffect)
    sound = player->PlayPooledEffectClip(premiumBoxSoundEffect, 1, 1, false);
  // The played flag is fixed at opening. Without a player or a clip no sound was started, and the
  // handle must not be passed to StopPooledEffect.
  auto stop = [audio, sound, played = audio && premiumBoxSoundEffect] {
    if (AudioPlayerManager* player = audio.get(); player && played) player->StopPooledEffect(sound, kPremiumSoundFadeSeconds);
  };

  const PlayerData& data = hub->GetPlayerData();
  // A player whose account has not arrived counts as not premium and can therefore see the buy
  // button.
  const bool premium = data.appUser && data.appUser->top_vip_tier > 0;
  const CachedInAppPurchaseInfo* cached = CachedProduct(kPremiumProductId);
  // The button's text is the store's localized price, so without cached product data there is
  // nothing to offer and the dialog only informs.
  const bool offerBuy = !premium && cached;

  WarningRows rows{Line(TextType::HeaderText, kHeader)};
  std::vector<InlineVariableObject> names;
  // Each key gives a pair such as "{" + key + "}" and the currency's name, which fills the
  // matching place in kDescription.
  for (const char* key : {CurrencyFunctionsScript::kGem, CurrencyFunctionsScript::kCash,
                          CurrencyFunctionsScript::kSimpleScrew, CurrencyFunctionsScript::kLightBulb,
                          CurrencyFunctionsScript::kWoodenPlank})
    names.push_back({std::string("{") + key + "}", CurrencyDisplayName(key)});
  rows.emplace_back(Line(TextType::NormalText, kDescription, std::move(names)));
  for (const TextPair& t : kBenefits) rows.emplace_back(Line(TextType::NormalText, t));
  if (premium) {
    rows.emplace_back(StatusRow(*data.appUser));
    // Reads the account directly, which is allowed because premium is true only when appUser has a
    // value.
    rows.emplace_back(Line(TextType::LowerText, data.appUser->top_vip_tier_info_prepaid ? kPrepaid : kRenewing));
  } else if (offerBuy) {
    rows.emplace_back(Line(TextType::LowerText, kPrepaid));
    rows.emplace_back(Line(TextType::HeaderText, kBuyHeader));
    // The tap comes after this method has ended, so the button holds a reference and does nothing
    // if the market no longer exists.
    eng::Ref<MarketManagerScript> self = this;
    rows.emplace_back(Row(TextType::WhiteButton, cached->LocalizedPrice, {}, {}, [self] {
      if (MarketManagerScript* m = self.get()) m->BuyStoreProduct(kPremiumProductId);
    }, true));
  }
  // Beside a buy button the way out is a gray "Not now"; otherwise a white OK is the only button.
  // Both run the sound's stop handler.
  if (offerBuy)
    rows.emplace_back(Row(TextType::GrayButton, kNotNow.english, kNotNow.key, {}, stop, true));
  else
    rows.emplace_back(Row(TextType::WhiteButton, kOk.english, kOk.key, {}, stop, true));
  // The stop handler is also given to the dialog itself, since the buy button's own action does
  // not fade the sound.
  dialogs->OpenCustomWarning(std::move(rows), kReceivedItemsStyle, true, stop);
}

}  // namespace sheep
