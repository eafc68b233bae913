// The premium information dialog: what premium gives, the player's premium
// state, and the premium product's buy button while it is not premium.
#include <cstdio>
#include <string>
#include <utility>

#include "barn_audio/audio_player_manager.h"
#include "core/currency_functions_script.h"
#include "core/main_script.h"
#include "core/player_data.h"
#include "core/server_answers.h"
#include "engine/base/date_time.h"
#include "engine/runtime/engine.h"
#include "market/market_manager_script.h"

namespace sheep {

namespace {

using Row = TolvernWarningManager_TextObject;

// Shown as written: these texts have no rows in the text sheets yet, so they
// carry no localization key.
struct Words {
  const char* english;
  const char* key;
};

constexpr Words kBenefits[] = {
    {"A daily gift of gems, cash, screws, light bulbs and planks.", ""},
    {"All music categories and the advanced music settings.", ""},
    {"Your whole daily-question history and calendar.", ""},
    {"Premium sheep skins in the barn.", ""},
    {"A premium badge next to your name.", ""},
    {"A place in the latest supporters list.", ""},
    {"You help us keep making the game.", ""},
};
constexpr Words kPrepaid{"Premium is paid for the whole period; it does not renew by itself.",
                        ""};
constexpr Words kRenewing{"Premium renews by itself until you cancel it in your store account.",
                         ""};

// The end of premium in the device's time, as "31 Dec 2026".
std::string LocalDate(const std::string& serverText) {
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const eng::DateTime utc = ParseServerDateTime(serverText);
  const eng::DateTime local = eng::ToZone(utc, eng::Time::TimeZone()).value_or(utc);
  return std::to_string(local.Day()) + " " + kMonths[(local.Month() + 11) % 12] + " " + std::to_string(local.Year());
}

Row StatusRow(const AppUserObject& appUser) {
  if (appUser.top_vip_tier_info_end_time.empty())
    return Row(TextType::LowerText, "You are a premium member. Thank you!", "");
  return Row(TextType::NormalText,
             MarketManagerScript::FillPlaceholders("You are a premium member until {date}.",
                                                   {{"{date}", LocalDate(appUser.top_vip_tier_info_end_time)}}),
             "");
}

}  // namespace

void MarketManagerScript::ShowInfoAboutCurrentUserPremium() {
  MainScript* hub = mainscript.get();
  TolvernWarningManager* dialogs = hub ? hub->tolvernWarningManager.get() : nullptr;
  if (!dialogs) return;
  // The premium sound plays while the dialog is open; every way out fades it.
  PooledEffectHandle sound;
  eng::Ref<AudioPlayerManager> audio = hub->audioPlayerManagerScript.get();
  if (AudioPlayerManager* player = audio.get(); player && premiumBoxSoundEffect)
    sound = player->PlayPooledEffectClip(premiumBoxSoundEffect, 1, 1, false);
  auto stop = [audio, sound, played = audio && premiumBoxSoundEffect] {
    if (AudioPlayerManager* player = audio.get(); player && played) player->StopPooledEffect(sound, kPremiumSoundFadeSeconds);
  };

  const PlayerData& data = hub->GetPlayerData();
  const bool premium = data.appUser && data.appUser->top_vip_tier > 0;
  const CachedInAppPurchaseInfo* cached = CachedProduct(kPremiumProductId);
  const bool offerBuy = !premium && cached;

  WarningRows rows{Row(TextType::HeaderText, "Premium membership", "")};
  std::vector<InlineVariableObject> names;
  for (const char* key : {CurrencyFunctionsScript::kGem, CurrencyFunctionsScript::kCash,
                          CurrencyFunctionsScript::kSimpleScrew, CurrencyFunctionsScript::kLightBulb,
                          CurrencyFunctionsScript::kWoodenPlank})
    names.push_back({std::string("{") + key + "}", CurrencyFunctionsScript::CurrencyKeyToDisplayKey(key)});
  rows.emplace_back(Row(TextType::NormalText,
                        FillPlaceholders("Premium brings daily {gem}, {cash}, {simple_screw}, {light_bulb} and "
                                         "{wooden_plank} and more:",
                                         names),
                        ""));
  for (const Words& t : kBenefits) rows.emplace_back(Row(TextType::NormalText, t.english, t.key));
  if (premium) {
    rows.emplace_back(StatusRow(*data.appUser));
    const Words& kind = data.appUser->top_vip_tier_info_prepaid ? kPrepaid : kRenewing;
    rows.emplace_back(Row(TextType::LowerText, kind.english, kind.key));
  } else if (offerBuy) {
    rows.emplace_back(Row(TextType::LowerText, kPrepaid.english, kPrepaid.key));
    rows.emplace_back(Row(TextType::HeaderText, "Become a premium member", ""));
    eng::Ref<MarketManagerScript> self = this;
    rows.emplace_back(Row(TextType::WhiteButton, cached->LocalizedPrice, {}, {}, [self] {
      if (MarketManagerScript* m = self.get()) m->BuyStoreProduct(kPremiumProductId);
    }, true));
  }
  if (offerBuy)
    rows.emplace_back(Row(TextType::GrayButton, "Not now", "", {}, stop, true));
  else
    rows.emplace_back(Row(TextType::WhiteButton, "OK", "", {}, stop, true));
  dialogs->OpenCustomWarning(std::move(rows), kReceivedItemsStyle, true, stop);
}

}  // namespace sheep
