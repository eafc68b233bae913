#pragma once
// The sheep barn's calls (application server, signed in): the barn's sheep,
// the owned sheep skins, and the skin change of one sheep.
#include "protocol/common.h"

namespace protocol::barn {

// Empty forms. Answer: user_barn_sheeps_info and sheeps_state_save_counter.
inline constexpr const char* kUserBarnSheepsInfoPath = "/barn/sheeps";
// Answer: user_sheep_skins_inventory_info and sheeps_inventory_save_counter.
inline constexpr const char* kUserSheepSkinsInventoryPath = "/barn/sheep_skins";

// The skin change: the slot and the skin as decimal text. Answer:
// sheeps_state_save_counter and the daily objectives' update.
inline constexpr const char* kChangeSheepSkinPath = "/barn/sheeps/change_skin";
inline constexpr const char* kFieldSheepIndex = "sheep_index";
inline constexpr const char* kFieldSheepSkinId = "sheep_skin_id";

// Counter and list keys of the answers.
inline constexpr const char* kSheepsStateSaveCounterKey = "sheeps_state_save_counter";
inline constexpr const char* kSheepsInventorySaveCounterKey = "sheeps_inventory_save_counter";

// The barn's slots: 0 to kSheepSlots - 1. The building level table's
// sheep-capacity stat opens the first ones; premium opens the top five.
inline constexpr int kBarnBuildingType = 2;
inline constexpr int kSheepSlots = 15;
inline constexpr int kFirstPremiumSlot = 10;
inline constexpr int kPremiumSlots = 5;
inline constexpr const char* kStatBarnSheepCapacity = "BarnSheepCapacity";
// Every player owns the default skin without an inventory entry.
inline constexpr int kDefaultSheepSkinId = 1;

// Refusals.
inline constexpr const char* kCodeInvalidSheepSkinChange = "invalid_sheep_skin_change";  // not whole numbers
inline constexpr const char* kCodeSheepSlotNotOpen = "sheep_slot_not_open";
inline constexpr const char* kCodeSheepSkinNotOwned = "sheep_skin_not_owned";

}  // namespace protocol::barn
