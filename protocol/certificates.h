#pragma once
// The certificate calls (application server, signed in): a star bought on one
// certificate and a decoration skin claimed from the star map. The caller is
// the verified token's user; certificate names are those of protocol/farm.h.
#include "protocol/common.h"
#include "protocol/farm.h"

namespace protocol::certificates {

// ---- star purchase ----------------------------------------------------------------
// Buys the certificate's next star, priced from the star-level table the
// general-tables answer carries. Form: kFieldCertName. Answer:
// updated_currency_info and user_cert_stars_info (the caller's stars after it).
inline constexpr const char* kBuyCertStarPath = "/farm/certificates/star";
inline constexpr const char* kFieldCertName = "cert_name";
// Refusals; a short balance is protocol::kCodeNotEnoughCurrency.
inline constexpr const char* kCodeUnknownCertificate = "unknown_certificate";
inline constexpr const char* kCodeCertAtTopLevel = "cert_at_top_level";
// The farm does not reach what the next star's level needs (needed_stats).
inline constexpr const char* kCodeCertNeedsNotMet = "cert_needs_not_met";
// ---- end of the star purchase -----------------------------------------------------

// ---- decoration skin awards -------------------------------------------------------
// Grants the decoration skin of an earned star-map award the caller does not
// own yet; a skin already owned is not granted again. Form:
// kFieldDecorationSkinId (decimal). Answer: the owned list's counter at
// kDecorationsInventorySaveCounterPath and granted (true only when this call added it).
inline constexpr const char* kClaimDecorationSkinAwardPath = "/farm/certificates/award/decoration_skin";
inline constexpr const char* kFieldDecorationSkinId = "decoration_skin_id";
inline constexpr const char* kDecorationsInventorySaveCounterPath = "decorations_inventory_save_counter";
inline constexpr const char* kGrantedPath = "granted";
inline constexpr const char* kCodeAwardNotEarned = "award_not_earned";
// ---- end of decoration skin awards ------------------------------------------------

}  // namespace protocol::certificates
