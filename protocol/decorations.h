#pragma once
// The decoration calls (application server, signed in): the owned decoration
// skins, the placed decorations, and the two calls that change one placed
// decoration. Numbers in the placed records are decimal texts; the client
// writes them plainly (digits, '.', optional exponent).
#include "protocol/common.h"

namespace protocol::decorations {

// Answer: user_decoration_skins_inventory_info and decorations_inventory_save_counter.
inline constexpr const char* kUserDecorationSkinsInventoryPath = "/farm/decorations/skins";
// Answer: user_placed_decorations_info and decorations_state_save_counter.
inline constexpr const char* kUserPlacedDecorationsInfoPath = "/farm/decorations/placed";

// Places a new decoration (kFieldNewDecoration "true") or changes the skin of
// a placed one. Form: kFieldNewDecoration, kFieldDecorationIndex,
// kFieldDecorationSkinId. Answer: kDecorationsStateSaveCounterPath and updated_daily_objectives.
inline constexpr const char* kChangeDecorationSkinPath = "/farm/decorations/change_skin";
// Form: kFieldDecorationIndex, kFieldUserSelectedSize, kFieldMapPositionX,
// kFieldMapPositionY, kFieldIsFlipped. Answer: kDecorationsStateSaveCounterPath.
inline constexpr const char* kMoveResizeDecorationPath = "/farm/decorations/move_resize";

inline constexpr const char* kFieldNewDecoration = "new_decoration";
inline constexpr const char* kFieldDecorationIndex = "decoration_index";
inline constexpr const char* kFieldDecorationSkinId = "decoration_skin_id";
inline constexpr const char* kFieldUserSelectedSize = "user_selected_size";
inline constexpr const char* kFieldMapPositionX = "map_position_x";
inline constexpr const char* kFieldMapPositionY = "map_position_y";
inline constexpr const char* kFieldIsFlipped = "is_flipped";
inline constexpr const char* kDecorationsStateSaveCounterPath = "decorations_state_save_counter";

// What a placed decoration may hold.
inline constexpr double kMinDecorationSize = 0.1;
inline constexpr double kMaxDecorationSize = 10;
inline constexpr double kMaxDecorationCoordinate = 100000;  // |x| and |y|

// Refusals.
inline constexpr const char* kCodeInvalidDecoration = "invalid_decoration";          // a field out of range
inline constexpr const char* kCodeDecorationNotFound = "decoration_not_found";       // no such index
inline constexpr const char* kCodeDecorationSkinNotOwned = "decoration_skin_not_owned";
inline constexpr const char* kCodeNoDecorationAwardLeft = "no_decoration_award_left";  // placed all earned

}  // namespace protocol::decorations
