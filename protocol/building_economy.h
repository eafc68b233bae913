#pragma once
// The farm's building purchases and revenue (application server, signed in).
// Every call sends the kind and the slot under the farm's two building keys
// (protocol/farm.h); the user is the verified token's.
#include "protocol/common.h"
#include "protocol/farm.h"

namespace protocol::building_economy {

// ---- upgrades and constructions ---------------------------------------------------
// Starts the construction of the next level, priced from the level table and
// timed on the server's clock; from level 0 it builds the building. Every
// place the farm has holds a record from the start: slot 0 of kinds 1 to 5
// and 8 to 10, and the extra building slots the farm house's
// ExtraBuildingSlots stat opens. Answer: buildings_state_save_counter,
// updated_building_info and updated_currency_info.
inline constexpr const char* kBuyUpgradeBuildingPath = "/farm/buildings/upgrade";
// Ends the running construction at once for gems; the server prices the time
// left on its own clock. Same answer.
inline constexpr const char* kFinishUpgradeWithGemPath = "/farm/buildings/upgrade/finish";
// Refusals; a short balance is protocol::kCodeNotEnoughCurrency.
inline constexpr const char* kCodeAlreadyUnderConstruction = "already_under_construction";
inline constexpr const char* kCodeFarmHouseLevelTooLow = "farm_house_level_too_low";
inline constexpr const char* kCodeAlreadyTopLevel = "already_top_level";
inline constexpr const char* kCodeNotUnderConstruction = "not_under_construction";
inline constexpr const char* kCodeNoBuildingRecord = "no_building_record";
// A gem mine, toll booth or hotel takes one level for each certificate award of its kind.
inline constexpr const char* kCodeAwardCapReached = "building_award_cap_reached";
// ---- end of upgrades and constructions --------------------------------------------

// ---- revenue ------------------------------------------------------------------------
// Pays what the gem mine (8), toll booth (9) or hotel (10) has earned since the
// last collection, up to its capacity. Answer: updated_currency_info and the
// new collection time at kCollectionTimePath (server date-time).
inline constexpr const char* kCollectBuildingRevenuePath = "/farm/buildings/revenue/collect";
inline constexpr const char* kCollectionTimePath = "last_time_collected";
inline constexpr const char* kCodeNotARevenueBuilding = "not_a_revenue_building";
// ---- end of revenue -----------------------------------------------------------------

// ---- building skins -----------------------------------------------------------------
// protocol::farm::kBuildingSkinChangePath puts a skin on one building: a
// skin of that kind the caller owns, or the kind's default skin (the jumping
// area's fence: a fence skin). Form: the two building keys and
// protocol::farm::kFieldBuildingSkinId, all decimal. Answer:
// buildings_state_save_counter and updated_building_info.
// Every player may put this skin back on the kinds listed.
inline constexpr int kDefaultBuildingSkinId = 2;
inline constexpr int kKindsWithDefaultSkin[] = {1, 2, 3, 4, 5, 6, 10};
// Refusals; a missing building is kCodeNoBuildingRecord.
inline constexpr const char* kCodeBuildingSkinNotOwned = "building_skin_not_owned";
inline constexpr const char* kCodeInvalidBuildingSkinChange = "invalid_building_skin_change";
// ---- end of building skins ----------------------------------------------------------

}  // namespace protocol::building_economy
