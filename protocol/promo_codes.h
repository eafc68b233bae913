#pragma once
// Promo codes (website server, signed in): kFieldPromoCode as typed and the
// app id. The answer's kGiftInfoKey holds items_array, each item with name
// (a currency key), count, give_by_function and product_id (a gem pack). A
// code is redeemed once per user, and each user may try kAttemptsPerWindow
// codes in kAttemptWindowSeconds. Refusals carry one of kErrorCodes.
#include "protocol/common.h"

namespace protocol::promo_codes {

inline constexpr const char* kRedeemPath = "/market/promo_code/redeem";
inline constexpr const char* kFieldPromoCode = "promo_code";
inline constexpr const char* kGiftInfoKey = "gift_info_json";
inline constexpr size_t kMaxCodeLength = 64;

inline constexpr const char* kCodeUnknown = "promo_code_unknown";
inline constexpr const char* kCodeAlreadyRedeemed = "promo_code_already_redeemed";
inline constexpr const char* kCodeExpired = "promo_code_expired";
inline constexpr const char* kCodeNotYetValid = "promo_code_not_yet_valid";
inline constexpr const char* kCodeUsedUp = "promo_code_used_up";
inline constexpr const char* kCodeOtherApp = "promo_code_other_app";
inline constexpr const char* kCodeTooManyAttempts = "promo_code_too_many_attempts";
inline constexpr const char* kCodeInvalid = "promo_code_invalid";  // empty or too long
inline constexpr const char* kCodeNoAppAccount = "promo_code_no_app_account";
inline constexpr const char* kErrorCodes[] = {kCodeUnknown,  kCodeAlreadyRedeemed,  kCodeExpired,
                                              kCodeNotYetValid, kCodeUsedUp,     kCodeOtherApp,
                                              kCodeTooManyAttempts, kCodeInvalid, kCodeNoAppAccount};

inline constexpr int kAttemptsPerWindow = 5;
inline constexpr int kAttemptWindowSeconds = 600;

}  // namespace protocol::promo_codes
