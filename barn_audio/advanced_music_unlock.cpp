// Advanced music: who has it, the dialog of a locked control, and the
// temporary unlock at the server (free once, then for gems).
#include <functional>
#include <string>

#include "barn_audio/audio_player_manager.h"
#include "core/app_call.h"
#include "core/currency_functions_script.h"
#include "core/main_script.h"
#include "core/server_answers.h"
#include "core/user_base_functions_script.h"
#include "market/market_manager_script.h"
#include "protocol/music.h"
#include "ui/display_notification_manager.h"
#include "ui/text_pair.h"
#include "ui/tolvern_warning_manager.h"

namespace sheep {
namespace {

namespace wire = protocol::music;
using Row = TolvernWarningManager_TextObject;

constexpr TextPair kLockedHeader{"Advanced music", "music_locked_header"};
constexpr TextPair kLockedShuffleText{"You can shuffle again in a few seconds, or at once with advanced music.",
                                      "music_locked_shuffle"};
constexpr TextPair kLockedLoopText{"Keeping the same music looping is part of advanced music.", "music_locked_loop"};
constexpr TextPair kLockedSlidersText{"Choosing the music's feeling, energy and instruments is part of advanced music.",
                                      "music_locked_sliders"};
constexpr TextPair kLockedSecondaryText{"Choosing how many layers join the music is part of advanced music.",
                                        "music_locked_secondary"};
constexpr TextPair kFreeTrialText{"Try advanced music for free for a while.", "music_free_trial_text"};
constexpr TextPair kFreeTrialButton{"Try it for free", "music_free_trial_button"};
constexpr TextPair kGemUnlockText{"Unlock advanced music again for a while.", "music_gem_unlock_text"};
// ShowAdvancedMusicLockedDialog fills in the two placeholders, so their spelling must match the
// names given there.
constexpr TextPair kGemUnlockButton{"Unlock for {hours} hours for {gems}", "music_gem_unlock_button"};
constexpr TextPair kPremiumButton{"Supporters always have it", "music_premium_button"};
constexpr TextPair kUnlockedBanner{"Advanced music is unlocked!", "music_unlocked_banner"};

// Gives null for a key it does not know, which the dialog takes as no explanation row. The
// pointers lead to constants, so they stay valid after the call.
const TextPair* LockedText(const std::string& key) {
  if (key == AudioPlayerManager::kLockedShuffle) return &kLockedShuffleText;
  if (key == AudioPlayerManager::kLockedLoopTheSame) return &kLockedLoopText;
  if (key == AudioPlayerManager::kLockedCategorySliders) return &kLockedSlidersText;
  if (key == AudioPlayerManager::kLockedSecondaryLevel) return &kLockedSecondaryText;
  return nullptr;
}

Row TextRow(TextType type, const TextPair& t, std::function<void()> onClick = {}) {
  return Row(type, t.english, t.key, {}, std::move(onClick), onClick != nullptr);
}

// The unlock is sent once and never stored for a later retry.
constexpr CallPolicy kUnlockPolicy{.apply_currencies = true};

}  // namespace

// False whenever the player data, the user or the hub is absent, so the features count as locked
// until all three are there. A tier above 0 is enough by itself; otherwise the temporary date
// decides, and an empty one means no unlock.
bool AudioPlayerManager::HasAdvancedMusic() const {
  const PlayerData* d = Data();
  MainScript* hub = mainscript.get();
  if (!d || !d->appUser || !hub) return false;
  if (d->appUser->top_vip_tier > 0) return true;
  const std::string& until = d->appUser->pellowvarne_user.temporary_advanced_music_until;
  // The end moment still counts: a date of 12:00:00 holds at 12:00:00 and fails after it. The
  // empty check comes first, so an empty string is not parsed.
  return !until.empty() && ParseServerDateTime(until) >= hub->GetServerCorrectedNow();
}

// The icons do not follow the unlock by themselves; this has to be called after anything that
// changes it, as PurchaseRoutine does near its end.
void AudioPlayerManager::CheckToShowPremiumLockIcons() {
  const bool locked = !HasAdvancedMusic();
  for (const eng::Ref<eng::Node>& icon : premiumLockIcons)
    if (eng::Node* n = icon.get()) n->SetActive(locked);
}

void AudioPlayerManager::ShowAdvancedMusicLockedDialog(const std::string& featureKey) {
  MainScript* hub = mainscript.get();
  TolvernWarningManager* dialogs = hub ? hub->tolvernWarningManager.get() : nullptr;
  const PlayerData* d = Data();
  if (!dialogs || !d) return;
  // The button handlers can run after this call has returned, so they hold a Ref and check it on
  // click; a raw this could point at a destroyed manager by then.
  eng::Ref<AudioPlayerManager> self(this);
  WarningRows rows;
  rows.emplace_back(TextRow(TextType::HeaderText, kLockedHeader));
  if (const TextPair* text = LockedText(featureKey)) rows.emplace_back(TextRow(TextType::NormalText, *text));
  const std::string until = d->appUser ? d->appUser->pellowvarne_user.temporary_advanced_music_until : std::string();
  // Asks whether there was ever a date, not whether it is still running: a player whose unlock
  // ended yesterday has a date and gets the gem offer. A date equal to the default DateTime counts
  // as none.
  const bool neverUnlocked = until.empty() || ParseServerDateTime(until) == eng::DateTime();
  // Makes a click handler with forFree fixed inside it, true for the trial button and false for
  // the gem button.
  const auto purchase = [self](bool forFree) {
    return [self, forFree] {
      if (AudioPlayerManager* m = self.get()) m->PurchaseTemporaryAdvancedMusicForGems(forFree);
    };
  };
  if (neverUnlocked) {
    rows.emplace_back(TextRow(TextType::NormalText, kFreeTrialText));
    rows.emplace_back(TextRow(TextType::WhiteButton, kFreeTrialButton, purchase(true)));
  } else {
    rows.emplace_back(TextRow(TextType::NormalText, kGemUnlockText));
    Row button = TextRow(TextType::WhiteButton, kGemUnlockButton, purchase(false));
    // With 24 hours and a price of 50 as sample values, the English label would read: Unlock for
    // 24 hours for 50 gems.
    button.inlineVariables = {ParagraphInlineVariableObject(
        0, {{"{hours}", std::to_string(wire::kUnlockHours)}, {"{gems}", std::to_string(kUnlockGemPrice) + " gems"}})};
    rows.emplace_back(std::move(button));
  }
  eng::Ref<MainScript> hubRef(hub);
  rows.emplace_back(TextRow(TextType::WhiteButton, kPremiumButton, [hubRef] {
    MainScript* h = hubRef.get();
    if (MarketManagerScript* market = h ? h->marketManagerScript.get() : nullptr) market->ShowInfoAboutCurrentUserPremium();
  }));
  dialogs->OpenCustomWarning(std::move(rows), TolvernWarningManager::kStylePlain, true, {});
}

// The callback starts the purchase from the top with the same for_free, so a paid attempt checks
// the balance again.
void AudioPlayerManager::OpenMissingGems(bool for_free) {
  MainScript* hub = mainscript.get();
  MarketManagerScript* market = hub ? hub->marketManagerScript.get() : nullptr;
  if (!market) return;
  eng::Ref<AudioPlayerManager> self(this);
  market->OpenMissingCurrenciesPrompt(
      OrderedCurrencyAmounts{{CurrencyFunctionsScript::kGem, eng::Decimal(int64_t{kUnlockGemPrice})}}, [self, for_free] {
        if (AudioPlayerManager* m = self.get()) m->PurchaseTemporaryAdvancedMusicForGems(for_free);
      });
}

eng::RoutineHandle AudioPlayerManager::PurchaseTemporaryAdvancedMusicForGems(bool for_free) {
  return StartRoutine(PurchaseRoutine(for_free), "PurchaseTemporaryAdvancedMusicForGems");
}

// Takes the gems first, then asks the server, then settles: success stores the new end date,
// failure of a paid attempt returns the gems. With 120 gems and a sample price of 50, the balance
// goes to 70 and, if the call fails, back to 120. A free attempt skips the check, the deduction
// and the refund.
eng::Task<> AudioPlayerManager::PurchaseRoutine(bool for_free) {
  MainScript* hub = mainscript.get();
  CurrencyFunctionsScript* currencies = Currencies(hub);
  UserBaseFunctionsScript* account = hub ? hub->userBaseScript.get() : nullptr;
  if (!currencies || !account) co_return;
  const eng::Decimal price(int64_t{kUnlockGemPrice});
  if (!for_free) {
    // Strictly less, so a balance equal to the price is enough. This exit comes before the
    // deduction and the loading box, so there is nothing to undo.
    if (currencies->GetCurrencyAmount(CurrencyFunctionsScript::kGem) < price) {
      OpenMissingGems(for_free);
      co_return;
    }
    currencies->AddCurrencyAmount(CurrencyFunctionsScript::kGem, -price, true);
  }
  if (DisplayNotificationManager* n = hub->displaynotificationmanager.get()) n->OpenLoadingBox(true);
  // Kept out of the failed requests because a failed paid call gives the gems back below; a later
  // retry could then succeed after the refund.
  AppCallResult r = co_await account->AppCall(UserBaseFunctionsScript::ServerTypeAppServer,
                                              wire::kUnlockAdvancedMusicPath, {},
                                              {.auto_add_to_failed_requests = false,
                                               .show_internal_and_request_errors = true,
                                               .without_auth = false,
                                               .wait_if_no_user_data = true,
                                               .auto_reject_if_already_waiting_user_data = false},
                                              kUnlockPolicy);
  // The wait may outlast the objects found above, so the hub, the data and the currencies are
  // looked up again and the earlier pointers are left alone.
  hub = mainscript.get();
  if (!hub) co_return;
  PlayerData* d = Data();
  if (r.ok()) {
    // An answer without the date leaves the stored one as it was.
    if (std::optional<std::string> until = r.Value(wire::kUntilKey); until && d && d->appUser)
      d->appUser->pellowvarne_user.temporary_advanced_music_until = *until;
    if (DisplayNotificationManager* n = hub->displaynotificationmanager.get())
      n->OpenNewNotification(NotificationArgs{.header_text = kUnlockedBanner.english,
                                              .header_text_localization_key = kUnlockedBanner.key});
  } else if (!for_free) {
    // The gems were taken locally before the call; a failed unlock gives them back.
    if (CurrencyFunctionsScript* c = Currencies(hub)) c->AddCurrencyAmount(CurrencyFunctionsScript::kGem, price, false);
  }
  // Comes after the refund, so the prompt opens with the balance restored.
  if (r.refused(protocol::kCodeNotEnoughCurrency)) OpenMissingGems(for_free);
  if (UserBaseFunctionsScript* a = hub->userBaseScript.get())
    a->StartRoutine(a->RefreshSettingsPanelRoutine(nullptr, false, true), "RefreshSettingsPanelRoutine");
  // Must follow the storing of the date, which HasAdvancedMusic reads to choose the icons' state.
  CheckToShowPremiumLockIcons();
  if (DisplayNotificationManager* n = hub->displaynotificationmanager.get()) n->OpenLoadingBox(false);
}

}  // namespace sheep
