#pragma once
// The account and safety notices that several features need, opened by name
// through TolvernWarningManager::OpenPresetWarning. Their texts live in the
// English sheet (assets/localization/general.csv).
#include "core/main_script.h"
#include "core/user_base_functions_script.h"

namespace sheep::preset_warning {

// Preset names. Those the account layer and the hub open are their own
// constants, so a caller and the dialog cannot drift apart.
inline constexpr const char* GuestSignInOffer = "GuestSignInOffer";
inline constexpr const char* ResetAccountDataChoice = account_calls::preset::ResetAccountDataChoice;
inline constexpr const char* AppAccountReactivationOffer = account_calls::preset::AppAccountReactivationOffer;
inline constexpr const char* AccountProblemResetOffer = account_calls::preset::AccountProblemResetOffer;
inline constexpr const char* AccountProblemResetOnly = account_calls::preset::AccountProblemResetOnly;
inline constexpr const char* WebPagesBlockedNotice = MainScript::kParentalBlockPreset;
inline constexpr const char* PurchasesBlockedNotice = "PurchasesBlockedNotice";
inline constexpr const char* AppAccountWebPageNotice = account_calls::preset::AppAccountWebPageNotice;
inline constexpr const char* AccountWebPageNotice = account_calls::preset::AccountWebPageNotice;

// Pages the notices link to; the hub's link opener fills the placeholders.
inline constexpr const char* kSupportPage = "{website}/support";
inline constexpr const char* kAppAccountPage = "{website}/account/apps/{appid}";
inline constexpr const char* kAccountPage = "{website}/account";

// The user identity row: the label, then the user id, or the placeholder
// while there is no user record.
inline constexpr const char* kUserIdLabel = "User ID: ";
inline constexpr const char* kUserIdUnknown = "not known yet";

}  // namespace sheep::preset_warning
