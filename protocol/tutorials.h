#pragma once
// The feature tutorials' finished states (application server, signed in).
// A tutorial is named by its field in UserTutorialFinishedStatesResult; the
// answer is UserTutorialFinishedStatesResult_Parent, every field of the
// caller's states under kFinishedStatesKey.
#include "protocol/common.h"

namespace protocol::tutorials {

// The caller's states, empty form.
inline constexpr const char* kFinishedStatesPath = "/app/tutorials/finished_states";
// Sets one tutorial's state. Form: kFieldTutorialName and kFieldState
// ("true" or "false").
inline constexpr const char* kSetFinishedStatePath = "/app/tutorials/finished_state";
inline constexpr const char* kFieldTutorialName = "tutorial_name";
inline constexpr const char* kFieldState = "set_state";
inline constexpr const char* kStateTrue = "true";
inline constexpr const char* kStateFalse = "false";
inline constexpr const char* kFinishedStatesKey = "user_tutorial_finished_states";

// The tutorials, in the order they are chosen in.
inline constexpr const char* kTutorialNames[] = {
    "first_farm_house_upgrade",
    "show_extra_building_slot",
    "show_barn_and_sheeps_panel",
    "change_farm_house_building_skin",
    "change_extra_building_slot_skin",
    "change_sheep_skin",
    "change_fence_skin",
    "show_collect_trash",
    "show_farm_certs_panel",
    "farm_certificate_purchase_available",
    "build_road",
    "place_decoration",
    "show_fix_light_bulb",
    "show_daily_objectives",
    "show_market",
    "hotel_building_unlocked",
    "toll_booth_building_unlocked",
    "gem_mine_building_unlocked",
    "show_collect_hotel_revenue",
    "show_collect_toll_booth_revenue",
    "show_collect_gem_mine_revenue",
    "music_panel_info_boxes",
};

// Refusals: the name is none of kTutorialNames, or the state neither text.
inline constexpr const char* kCodeUnknownTutorial = "unknown_tutorial";
inline constexpr const char* kCodeInvalidTutorialState = "invalid_tutorial_state";

}  // namespace protocol::tutorials
