/*
 * Supplies the fixed English texts and localization keys for each building kind, held in one
 * constant table and found by kind number through a linear search. The result points into that
 * table, so callers neither own nor copy it. Kinds without a skin choice keep their entry but have
 * null skin texts, which must be checked before use.
 */
#pragma once
// Texts per building kind that the info box and the skin chooser share.
#include "farm/farm_records.h"
#include "ui/text_pair.h"

namespace sheep::building_texts {

// One row of the table, filled by position, so the order of the fields matters. Every entry has a
// name and a description; the two skin pairs may hold null pointers.
struct KindTexts {
  int kind;
  TextPair name, description;
  TextPair defaultSkinName;  // empty: the kind has no default skin
  TextPair chooserTitle;
};

// The gem mine, the toll booth and the jumping area have null skin texts. The extra building and
// the hotel reuse their name as the default skin name, with the same key, so a changed translation
// shows in both places. A new kind needs an entry here, or the info box shows no header,
// description or level for it.
inline constexpr KindTexts kKinds[] = {
    {building_kind::FarmHouse, {"Farm house", "building_name_farm_house"},
     {"The heart of your farm. Its level opens the way for the other buildings.", "building_description_farm_house"},
     {"Classic farm house", "building_default_skin_farm_house"}, {"Farm house looks", "building_skins_title_farm_house"}},
    {building_kind::Barn, {"Barn", "building_name_barn"},
     {"Your sheep sleep here. A bigger barn keeps more sheep.", "building_description_barn"},
     {"Red barn", "building_default_skin_barn"}, {"Barn looks", "building_skins_title_barn"}},
    {building_kind::Veterinary, {"Veterinary", "building_name_veterinary"},
     {"Keeps your flock healthy and happy.", "building_description_veterinary"},
     {"Country clinic", "building_default_skin_veterinary"}, {"Veterinary looks", "building_skins_title_veterinary"}},
    {building_kind::WorkerHousing, {"Worker housing", "building_name_worker_housing"},
     {"Homes for the people who help on the farm.", "building_description_worker_housing"},
     {"Cosy cottages", "building_default_skin_worker_housing"},
     {"Worker housing looks", "building_skins_title_worker_housing"}},
    {building_kind::FoodProduction, {"Food production", "building_name_food_production"},
     {"Grows and stores the food of your flock.", "building_description_food_production"},
     {"Grain mill", "building_default_skin_food_production"},
     {"Food production looks", "building_skins_title_food_production"}},
    {building_kind::ExtraBuilding, {"Extra building", "building_name_extra_building"},
     {"Room for whatever your farm needs next.", "building_description_extra_building"},
     {"Extra building", "building_name_extra_building"}, {"Extra building looks", "building_skins_title_extra_building"}},
    {building_kind::GemMine, {"Gem mine", "building_name_gem_mine"},
     {"Digs up gems day and night. Collect them before the storage fills.", "building_description_gem_mine"},
     {nullptr, nullptr}, {nullptr, nullptr}},
    {building_kind::TollBooth, {"Toll booth", "building_name_toll_booth"},
     {"Visitors pay to pass. Collect the cash before the booth is full.", "building_description_toll_booth"},
     {nullptr, nullptr}, {nullptr, nullptr}},
    {building_kind::Hotel, {"Hotel", "building_name_hotel"},
     {"Guests pay to stay near your sheep. Collect the cash before it is full.", "building_description_hotel"},
     {"Hotel", "building_name_hotel"}, {"Hotel looks", "building_skins_title_hotel"}},
    {building_kind::JumpingArea, {"Sheep jumping area", "building_name_jumping_area"},
     {"Where your sheep practise their jumps.", "building_description_jumping_area"}, {nullptr, nullptr},
     {nullptr, nullptr}},
};

// The texts of a kind; none for a kind without its own rows (7 or unknown).
inline const KindTexts* ForKind(int kind) {
  // The first match wins, so a second entry with the same kind would never be found.
  for (const KindTexts& k : kKinds)
    if (k.kind == kind) return &k;
  return nullptr;
}

}  // namespace sheep::building_texts
