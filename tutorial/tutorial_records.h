#pragma once
// The feature tutorials' finished states. A field's name is its tutorial's
// name everywhere (the selection, the pages, the server's form); declaration
// order is the selection's priority order.
#include <string_view>
#include <type_traits>

#include "engine/base/json_fields.h"

namespace sheep {

#define SHEEP_TUTORIAL_STATE_FIELDS(X) \
  X(first_farm_house_upgrade)          \
  X(show_extra_building_slot)          \
  X(show_barn_and_sheeps_panel)        \
  X(change_farm_house_building_skin)   \
  X(change_extra_building_slot_skin)   \
  X(change_sheep_skin)                 \
  X(change_fence_skin)                 \
  X(show_collect_trash)                \
  X(show_farm_certs_panel)             \
  X(farm_certificate_purchase_available) \
  X(build_road)                        \
  X(place_decoration)                  \
  X(show_fix_light_bulb)               \
  X(show_daily_objectives)             \
  X(show_market)                       \
  X(hotel_building_unlocked)           \
  X(toll_booth_building_unlocked)      \
  X(gem_mine_building_unlocked)        \
  X(show_collect_hotel_revenue)        \
  X(show_collect_toll_booth_revenue)   \
  X(show_collect_gem_mine_revenue)     \
  X(music_panel_info_boxes)

struct UserTutorialFinishedStatesResult {
#define SHEEP_DECLARE_TUTORIAL_STATE(name) bool name = false;
  SHEEP_TUTORIAL_STATE_FIELDS(SHEEP_DECLARE_TUTORIAL_STATE)
#undef SHEEP_DECLARE_TUTORIAL_STATE

  bool operator==(const UserTutorialFinishedStatesResult&) const = default;
  bool AllFinished() const;
  // The field table read at run time: the bool field of that name, or null.
  bool* FindBoolField(std::string_view name);
  const bool* FindBoolField(std::string_view name) const;
  // Every field true here or in `other` (an older reply never undoes a finish).
  void MergeFinished(const UserTutorialFinishedStatesResult& other);
};

constexpr auto EngJsonFields(const UserTutorialFinishedStatesResult*) {
#define SHEEP_TUTORIAL_STATE_FIELD(name) , eng::json::MakeField(#name, &UserTutorialFinishedStatesResult::name)
  return eng::json::FieldList(eng::json::FieldListStart{} SHEEP_TUTORIAL_STATE_FIELDS(SHEEP_TUTORIAL_STATE_FIELD));
#undef SHEEP_TUTORIAL_STATE_FIELD
}

struct UserTutorialFinishedStatesResult_Parent {
  UserTutorialFinishedStatesResult user_tutorial_finished_states;
};
ENG_JSON_FIELDS(UserTutorialFinishedStatesResult_Parent, user_tutorial_finished_states)

// Calls f(name, value) for every state, in priority order.
template <class F>
void ForEachTutorialState(const UserTutorialFinishedStatesResult& states, F&& f) {
  eng::json::ForEachField<UserTutorialFinishedStatesResult>(
      [&](const auto& field) { f(std::string_view(field.name), states.*(field.member)); });
}

}  // namespace sheep
