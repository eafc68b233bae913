// The dialogs of store purchases and their claims.
#include <functional>
#include <string>
#include <utility>

#include "core/main_script.h"
#include "core/player_data.h"
#include "engine/core/log.h"
#include "engine/runtime/engine.h"
#include "market/market_manager_script.h"
#include "ui/preset_dialogs.h"

namespace sheep {

namespace {

using Row = TolvernWarningManager_TextObject;

// Shown as written: these texts have no rows in the text sheets yet, so they
// carry no localization key.
struct Words {
  const char* english;
  const char* key;
};

constexpr Words kProblemHeader{"Purchase problem", ""};
constexpr Words kOk{"OK", ""};
constexpr Words kClose{"Close", ""};
constexpr Words kClearPending{"Clear waiting purchases", ""};
constexpr Words kSupport{"Contact support", ""};
// The claim notice's second and third texts, which the claim-error dialog shares.
constexpr Words kNoticeTexts[] = {
    {"Something about this purchase needs a look from our team.", ""},
    {"If you were charged, your purchase is safe: it stays linked to your store account.",
     ""},
    {"Contact support with your user ID if anything is missing.", ""},
};
// The help dialog's texts; the fifth comes again in the clear-pending dialog.
constexpr Words kHelpTexts[] = {
    {"Purchases that did not reach our server wait on this device and are sent again at each start.",
     ""},
    {"Check your internet connection and restart the game.", ""},
    {"Make sure you are signed in with the account you bought with.", ""},
    {"A restore in the market checks every purchase of your store account.", ""},
    {"Clearing the waiting purchases stops sending them; a restore can still find them later.",
     ""},
};

Row Normal(const Words& t) { return Row(TextType::NormalText, t.english, t.key); }
Row Header(const Words& t) { return Row(TextType::HeaderText, t.english, t.key); }
Row Button(TextType type, const Words& t, std::function<void()> onClick = {}) {
  return Row(type, t.english, t.key, {}, std::move(onClick), true);
}
Row SupportRow() { return Row(TextType::URL_Button, kSupport.english, kSupport.key, preset_warning::kSupportPage); }

Row UserIdRow(MainScript* hub) {
  const PlayerData* data = hub ? &hub->GetPlayerData() : nullptr;
  const std::string id = data && data->user ? data->user->user_id : preset_warning::kUserIdUnknown;
  return Row(TextType::LowerText, preset_warning::kUserIdLabel + id);
}

}  // namespace

namespace {

void Open(MarketManagerScript& market, WarningRows rows) {
  MainScript* hub = market.mainscript.get();
  TolvernWarningManager* dialogs = hub ? hub->tolvernWarningManager.get() : nullptr;
  if (!dialogs) {
    eng::Log::Error("market: no dialog builder in the scene; purchase dialog not shown");
    return;
  }
  dialogs->OpenCustomWarning(std::move(rows), TolvernWarningManager::kStylePlain, false, {});
}

}  // namespace

void MarketManagerScript::OpenPurchaseFailedDialog() {
  Open(*this, {Header(kProblemHeader),
               Normal({"The purchase could not be made. You were not charged.", ""}),
               Button(TextType::WhiteButton, kOk)});
}

void MarketManagerScript::OpenPurchasesNotAllowedDialog() {
  Open(*this, {Header(kProblemHeader),
               Normal({"Purchases are not allowed for this account.", ""}),
               Normal({"This can be a parental or account setting.", ""}),
               Normal({"A purchase refused here was not delivered to this account.",
                       ""}),
               Normal({"Contact support to find out more.", ""}),
               SupportRow(), UserIdRow(mainscript.get()), Button(TextType::WhiteButton, kOk)});
}

void MarketManagerScript::OpenPurchaseClaimErrorDialog() {
  const float now = static_cast<float>(eng::Time::time());
  if (lastClaimErrorDialogTime > 0 && now < lastClaimErrorDialogTime + kClaimErrorDialogSeconds) return;
  lastClaimErrorDialogTime = now;
  eng::Ref<MarketManagerScript> self = this;
  Open(*this, {Header(kProblemHeader),
               Normal({"Your purchase could not be delivered yet. It will be sent again at the next start.",
                       ""}),
               Normal(kNoticeTexts[1]), Normal(kNoticeTexts[2]), SupportRow(), UserIdRow(mainscript.get()),
               Button(TextType::GrayButton, {"More help", ""},
                      [self] {
                        if (MarketManagerScript* m = self.get()) m->OpenPurchaseClaimHelpDialog();
                      }),
               Button(TextType::WhiteButton, kOk)});
}

void MarketManagerScript::OpenPurchaseClaimHelpDialog() {
  eng::Ref<MarketManagerScript> self = this;
  WarningRows rows{Header({"Help with purchases", ""})};
  for (const Words& t : kHelpTexts) rows.emplace_back(Normal(t));
  rows.emplace_back(SupportRow());
  rows.emplace_back(UserIdRow(mainscript.get()));
  rows.emplace_back(Normal({"Only clear them when support asks you to.", ""}));
  rows.emplace_back(Button(TextType::WhiteButton, kClose));
  rows.emplace_back(Button(TextType::GrayButton, kClearPending, [self] {
    if (MarketManagerScript* m = self.get()) m->OpenClearPendingPurchasesDialog();
  }));
  Open(*this, std::move(rows));
}

void MarketManagerScript::OpenClearPendingPurchasesDialog() {
  eng::Ref<MarketManagerScript> self = this;
  Open(*this, {Header({"Clear waiting purchases?", ""}), Normal(kHelpTexts[4]),
               Button(TextType::WhiteButton, kClose), Button(TextType::GrayButton, kClearPending, [self] {
                 if (MarketManagerScript* m = self.get()) m->ClearPendingPurchaseTransactions();
               })});
}

void MarketManagerScript::OpenPurchaseClaimNoticeDialog() {
  Open(*this, {Header(kProblemHeader), Normal(kNoticeTexts[0]), Normal(kNoticeTexts[1]), Normal(kNoticeTexts[2]),
               SupportRow(), UserIdRow(mainscript.get()), Button(TextType::WhiteButton, kOk)});
}

}  // namespace sheep
