/*
 * Holds a fixed table of farm items and turns it into runtime entries that are looked up by
 * generic type, building type and skin id. The first lookup fills buildingsDatabase from the
 * table; a picture entry then loads its sprite on demand, stores it in the entry and hands it to
 * the UI images and scene sprites given by the caller. Template entries go through a separate load
 * that only the template coroutine starts. Both coroutines share the entry vector with the load
 * callbacks and wait on a flag that the callback sets. Callbacks and waits refer to an entry by
 * index and to the owner through a Ref, because either may change during a load.
 */
#include "farm/buildings_database_script.h"

#include <array>
#include <utility>

#include "engine/core/log.h"

namespace sheep {
namespace {

// One catalogue entry as written in the table; the loaded parts start empty.
struct Row {
  // Picture and Template fill this struct by position, so a change in field order must be made in
  // both. Swapping two neighbouring ints or two Vec2 fields would still compile and quietly mix up
  // their values.
  GenericType genericType;
  // The first two ints form the lookup key together with genericType. The ids have gaps (no
  // building of type 7, no decoration of type 1 with skin 1), so they cannot serve as array
  // indexes.
  int building_type, building_skin_id, tile_count_needed;
  const char* address;  // none: the entry has nothing to load
  eng::Vec2 position_correction, scale;
  // Signed: the table runs from -150 to 1850, so a negative value is a valid correction and not a
  // marker for "unset".
  float topButtonsIconGridHeightCorrection;
  // Chooses the loading path. Lookup returns a template entry without loading anything, and
  // GetSpriteForBuilding gives no sprite for it.
  bool is_template;
  eng::Vec2 squareLike_rectDimensions, squareLike_PositionCorrection;
};

// The address may be nullptr, as for building type 9 with skin 1: such an entry can be found and
// carries its tile count and scale, but no load is started for it.
constexpr Row Picture(GenericType genericType, int kind, int skin, int tiles, const char* address, eng::Vec2 position,
                      eng::Vec2 scale, float iconHeight) {
  // The false and the two empty braces mark a plain picture; the square preview fields are left
  // value-initialised because only templates supply them.
  return {genericType, kind, skin, tiles, address, position, scale, iconHeight, false, {}, {}};
}

// rect and offset: the drawn rectangle and its place in a square preview.
constexpr Row Template(GenericType genericType, int kind, int skin, int tiles, const char* address,
                       eng::Vec2 position, eng::Vec2 scale, float iconHeight, eng::Vec2 rect, eng::Vec2 offset) {
  // The true flag makes GetTemplateForBuilding accept the entry and keeps its address away from
  // the sprite loader.
  return {genericType, kind, skin, tiles, address, position, scale, iconHeight, true, rect, offset};
}

constexpr GenericType kBuilding = GenericType::Building, kDecoration = GenericType::Decoration,
                      kSheep = GenericType::Sheep;

// Pictures are PNG files under the assets folder; templates are registered
// by the app under their address. The numbers fit the art at those addresses.
constexpr std::array<Row, BuildingsDatabaseScript::kEntryCount> kCatalogue = {{
    Picture(kBuilding, 1, 1, 4, "farm/buildings/1/skin_01.png", {46, -21}, {100, 110}, 100),
    Picture(kBuilding, 1, 2, 4, "farm/buildings/1/skin_02.png", {52, -30}, {104, 115}, 125),
    Picture(kBuilding, 1, 3, 4, "farm/buildings/1/skin_03.png", {48, -24}, {96, 105}, 75),
    Picture(kBuilding, 1, 4, 4, "farm/buildings/1/skin_04.png", {54, -33}, {108, 120}, 150),
    Picture(kBuilding, 1, 5, 16, "farm/buildings/1/skin_05.png", {14, -66}, {200, 215}, 300),
    Picture(kBuilding, 1, 6, 16, "farm/buildings/1/skin_06.png", {10, -60}, {192, 205}, 250),
    Picture(kBuilding, 1, 7, 9, "farm/buildings/1/skin_07.png", {36, -49}, {154, 165}, 225),
    Picture(kBuilding, 1, 8, 16, "farm/buildings/1/skin_08.png", {12, -63}, {196, 210}, 275),
    Picture(kBuilding, 1, 9, 9, "farm/buildings/1/skin_09.png", {38, -52}, {158, 170}, 250),
    Picture(kBuilding, 1, 10, 9, "farm/buildings/1/skin_10.png", {34, -46}, {150, 160}, 200),
    Picture(kBuilding, 1, 11, 9, "farm/buildings/1/skin_11.png", {30, -40}, {142, 150}, 150),
    Picture(kBuilding, 1, 12, 16, "farm/buildings/1/skin_12.png", {16, -69}, {204, 220}, 325),
    Picture(kBuilding, 1, 13, 9, "farm/buildings/1/skin_13.png", {32, -43}, {146, 155}, 175),
    Picture(kBuilding, 1, 14, 9, "farm/buildings/1/skin_14.png", {38, -52}, {158, 170}, 250),
    Picture(kBuilding, 1, 15, 16, "farm/buildings/1/skin_15.png", {14, -66}, {200, 215}, 300),
    Picture(kBuilding, 1, 16, 16, "farm/buildings/1/skin_16.png", {10, -60}, {192, 205}, 250),
    Picture(kBuilding, 1, 17, 9, "farm/buildings/1/skin_17.png", {36, -49}, {154, 165}, 225),
    Picture(kBuilding, 1, 18, 9, "farm/buildings/1/skin_18.png", {32, -43}, {146, 155}, 175),
    Picture(kBuilding, 1, 19, 16, "farm/buildings/1/skin_19.png", {18, -72}, {208, 225}, 350),
    Picture(kBuilding, 1, 20, 9, "farm/buildings/1/skin_20.png", {34, -46}, {150, 160}, 200),
    Picture(kBuilding, 1, 21, 9, "farm/buildings/1/skin_21.png", {30, -40}, {142, 150}, 150),
    Picture(kBuilding, 1, 22, 16, "farm/buildings/1/skin_22.png", {16, -69}, {204, 220}, 325),
    Picture(kBuilding, 1, 23, 16, "farm/buildings/1/skin_23.png", {12, -63}, {196, 210}, 275),
    Picture(kBuilding, 1, 24, 9, "farm/buildings/1/skin_24.png", {38, -52}, {158, 170}, 250),
    Picture(kBuilding, 1, 25, 16, "farm/buildings/1/skin_25.png", {14, -66}, {200, 215}, 300),
    Picture(kBuilding, 1, 26, 25, "farm/buildings/1/skin_26.png", {-21.1f, -9.71f}, {212, 230}, 300),
    Picture(kBuilding, 1, 27, 49, "farm/buildings/1/skin_27.png", {-86, 54}, {271.7f, 285.7f}, 100),
    Picture(kBuilding, 1, 28, 49, "farm/buildings/1/skin_28.png", {-84, 51}, {267.7f, 280.7f}, 75),
    Picture(kBuilding, 1, 29, 49, "farm/buildings/1/skin_29.png", {-78, 42}, {279.7f, 295.7f}, 150),
    Picture(kBuilding, 1, 30, 36, "farm/buildings/1/skin_30.png", {-46, 14}, {250, 262}, 450),
    Picture(kBuilding, 1, 31, 49, "farm/buildings/1/skin_31.png", {-60, 169.4f}, {299.1f, 334.9f}, 600),
    Picture(kBuilding, 1, 32, 36, "farm/buildings/1/skin_32.png", {-44, 11}, {254, 267}, 475),
    Picture(kBuilding, 1, 33, 36, "farm/buildings/1/skin_33.png", {-48, 17}, {246, 257}, 425),
    Picture(kBuilding, 1, 34, 49, "farm/buildings/1/skin_34.png", {-78, 42}, {279.7f, 295.7f}, 150),
    Picture(kBuilding, 1, 35, 36, "farm/buildings/1/skin_35.png", {-46, 14}, {250, 262}, 450),
    Picture(kBuilding, 1, 36, 25, "farm/buildings/1/skin_36.png", {-21.1f, -9.71f}, {212, 230}, 300),
    Picture(kBuilding, 2, 1, 9, "farm/buildings/2/skin_01.png", {34, -46}, {150, 160}, 200),
    Picture(kBuilding, 2, 2, 9, "farm/buildings/2/skin_02.png", {30, -40}, {142, 150}, 150),
    Picture(kBuilding, 3, 1, 4, "farm/buildings/3/skin_01.png", {54, -33}, {108, 120}, 150),
    Picture(kBuilding, 3, 2, 4, "farm/buildings/3/skin_02.png", {40, -30}, {95, 100}, -150),
    Picture(kBuilding, 4, 1, 9, "farm/buildings/4/skin_01.png", {32, -43}, {146, 155}, 175),
    Picture(kBuilding, 4, 2, 9, "farm/buildings/4/skin_02.png", {38, -52}, {158, 170}, 250),
    Picture(kBuilding, 5, 1, 4, "farm/buildings/5/skin_01.png", {52, -30}, {104, 115}, 125),
    Picture(kBuilding, 5, 2, 4, "farm/buildings/5/skin_02.png", {48, -24}, {96, 105}, 75),
    Picture(kBuilding, 6, 1, 4, "farm/buildings/6/skin_01.png", {61, -111}, {73.9f, 80.5f}, 80),
    Picture(kBuilding, 6, 2, 4, "farm/buildings/6/skin_02.png", {52, -30}, {104, 115}, 125),
    Picture(kBuilding, 6, 3, 4, "farm/buildings/6/skin_03.png", {48, -24}, {96, 105}, 75),
    Picture(kBuilding, 6, 4, 9, "farm/buildings/6/skin_04.png", {38, -52}, {158, 170}, 250),
    Picture(kBuilding, 6, 5, 9, "farm/buildings/6/skin_05.png", {34, -46}, {150, 160}, 200),
    Picture(kBuilding, 6, 6, 9, "farm/buildings/6/skin_06.png", {30, -40}, {142, 150}, 150),
    Picture(kBuilding, 6, 7, 9, "farm/buildings/6/skin_07.png", {36, -49}, {154, 165}, 225),
    Picture(kBuilding, 6, 8, 9, "farm/buildings/6/skin_08.png", {32, -43}, {146, 155}, 175),
    Picture(kBuilding, 6, 9, 9, "farm/buildings/6/skin_09.png", {38, -52}, {158, 170}, 250),
    Picture(kBuilding, 6, 10, 16, "farm/buildings/6/skin_10.png", {14, -66}, {200, 215}, 300),
    Picture(kBuilding, 6, 11, 9, "farm/buildings/6/skin_11.png", {30, -40}, {142, 150}, 150),
    Picture(kBuilding, 6, 12, 16, "farm/buildings/6/skin_12.png", {16, -69}, {204, 220}, 325),
    Picture(kBuilding, 6, 13, 4, "farm/buildings/6/skin_13.png", {48, -24}, {96, 105}, 75),
    Picture(kBuilding, 6, 14, 9, "farm/buildings/6/skin_14.png", {38, -52}, {158, 170}, 250),
    Picture(kBuilding, 6, 15, 9, "farm/buildings/6/skin_15.png", {34, -46}, {150, 160}, 200),
    Picture(kBuilding, 6, 16, 16, "farm/buildings/6/skin_16.png", {10, -60}, {192, 205}, 250),
    Picture(kBuilding, 6, 17, 16, "farm/buildings/6/skin_17.png", {16, -69}, {204, 220}, 325),
    Picture(kBuilding, 6, 18, 25, "farm/buildings/6/skin_18.png", {-19.1f, -12.71f}, {216, 235}, 325),
    Picture(kBuilding, 6, 19, 9, "farm/buildings/6/skin_19.png", {38, -52}, {158, 170}, 250),
    Picture(kBuilding, 6, 20, 9, "farm/buildings/6/skin_20.png", {34, -46}, {150, 160}, 200),
    Picture(kBuilding, 8, 1, 25, nullptr, {-21.1f, -9.71f}, {220, 240}, 0),
    Template(kBuilding, 8, 2, 25, "farm/buildings/8/skin_02", {-21.1f, -9.71f}, {220, 240}, 350, {2458.17f, 2243.48f},
             {14.87f, -319.74f}),
    Picture(kBuilding, 9, 1, 4, nullptr, {0, 0}, {80, 80}, 0),
    Picture(kBuilding, 9, 2, 4, "farm/buildings/9/skin_02.png", {54, -33}, {108, 120}, 150),
    Picture(kBuilding, 10, 1, 4, nullptr, {0, 0}, {80, 80}, 0),
    Picture(kBuilding, 10, 2, 4, "farm/buildings/10/skin_02.png", {48, -24}, {96, 105}, 75),
    Picture(kBuilding, 10, 3, 9, "farm/buildings/10/skin_03.png", {38, -52}, {158, 170}, 250),
    Picture(kBuilding, 10, 4, 16, "farm/buildings/10/skin_04.png", {14, -66}, {200, 215}, 300),
    Picture(kBuilding, 10, 5, 16, "farm/buildings/10/skin_05.png", {10, -60}, {192, 205}, 250),
    Picture(kBuilding, 10, 6, 16, "farm/buildings/10/skin_06.png", {1, -86}, {268.5f, 308.2f}, 1850),
    Picture(kBuilding, 10, 7, 16, "farm/buildings/10/skin_07.png", {12, -63}, {196, 210}, 275),
    Picture(kBuilding, 10, 8, 25, "farm/buildings/10/skin_08.png", {-13.1f, -21.71f}, {228, 250}, 400),
    Picture(kBuilding, 10, 9, 25, "farm/buildings/10/skin_09.png", {-17.1f, -15.71f}, {220, 240}, 350),
    Picture(kBuilding, 10, 10, 25, "farm/buildings/10/skin_10.png", {-21.1f, -9.71f}, {212, 230}, 300),
    Picture(kDecoration, 1, 2, 1, "farm/fences/skin_02.png", {0, 0}, {45, 75}, 0),
    Picture(kDecoration, 1, 3, 1, "farm/fences/skin_03.png", {0, 0}, {27.3f, 35}, 0),
    Picture(kDecoration, 1, 4, 1, "farm/fences/skin_04.png", {0, 0}, {30, 38}, 0),
    Picture(kDecoration, 1, 5, 1, "farm/fences/skin_05.png", {0, 0}, {43, 55}, 0),
    Picture(kDecoration, 1, 6, 1, "farm/fences/skin_06.png", {0, 0}, {56, 72}, 0),
    Picture(kDecoration, 1, 7, 1, "farm/fences/skin_07.png", {0, 0}, {41, 51}, 0),
    Picture(kDecoration, 1, 8, 1, "farm/fences/skin_08.png", {0, 0}, {54, 68}, 0),
    Picture(kDecoration, 1, 9, 1, "farm/fences/skin_09.png", {0, 0}, {39, 47}, 0),
    Picture(kDecoration, 1, 10, 1, "farm/fences/skin_10.png", {0, 0}, {52, 64}, 0),
    Picture(kDecoration, 1, 11, 1, "farm/fences/skin_11.png", {0, 0}, {37, 43}, 0),
    Picture(kDecoration, 1, 12, 1, "farm/fences/skin_12.png", {0, 0}, {50, 60}, 0),
    Picture(kDecoration, 1, 13, 1, "farm/fences/skin_13.png", {0, 0}, {35, 39}, 0),
    Picture(kDecoration, 1, 14, 1, "farm/fences/skin_14.png", {0, 0}, {48, 56}, 0),
    Picture(kDecoration, 1, 15, 1, "farm/fences/skin_15.png", {0, 0}, {58.7f, 77}, 0),
    Picture(kDecoration, 0, 1, 1, "farm/decorations/skin_01.png", {0, 0}, {80, 80}, 150),
    Picture(kDecoration, 0, 2, 1, "farm/decorations/skin_02.png", {0, 0}, {45, 55}, -100),
    Picture(kDecoration, 0, 3, 1, "farm/decorations/skin_03.png", {0, 0}, {56, 114}, 475),
    Picture(kDecoration, 0, 4, 1, "farm/decorations/skin_04.png", {0, 0}, {93, 62}, 650),
    Picture(kDecoration, 0, 5, 1, "farm/decorations/skin_05.png", {0, 0}, {130, 115}, 825),
    Picture(kDecoration, 0, 6, 1, "farm/decorations/skin_06.png", {0, 0}, {62, 63}, 0),
    Picture(kDecoration, 0, 7, 1, "farm/decorations/skin_07.png", {0, 0}, {99, 116}, 150),
    Picture(kDecoration, 0, 8, 1, "farm/decorations/skin_08.png", {0, 0}, {136, 64}, 325),
    Picture(kDecoration, 0, 9, 1, "farm/decorations/skin_09.png", {0, 0}, {68, 117}, 500),
    Picture(kDecoration, 0, 10, 1, "farm/decorations/skin_10.png", {0, 0}, {105, 65}, 675),
    Picture(kDecoration, 0, 11, 1, "farm/decorations/skin_11.png", {0, 0}, {142, 118}, 850),
    Picture(kDecoration, 0, 12, 1, "farm/decorations/skin_12.png", {0, 0}, {74, 66}, 25),
    Picture(kDecoration, 0, 13, 1, "farm/decorations/skin_13.png", {0, 0}, {111, 119}, 200),
    Picture(kDecoration, 0, 14, 1, "farm/decorations/skin_14.png", {0, 0}, {148, 67}, 375),
    Picture(kDecoration, 0, 15, 1, "farm/decorations/skin_15.png", {0, 0}, {80, 120}, 550),
    Picture(kDecoration, 0, 16, 1, "farm/decorations/skin_16.png", {0, 0}, {117, 68}, 725),
    Picture(kDecoration, 0, 17, 1, "farm/decorations/skin_17.png", {0, 0}, {154, 121}, 900),
    Picture(kDecoration, 0, 18, 1, "farm/decorations/skin_18.png", {0, 0}, {86, 69}, 75),
    Picture(kDecoration, 0, 19, 1, "farm/decorations/skin_19.png", {0, 0}, {120, 142}, 850),
    Picture(kDecoration, 0, 20, 1, "farm/decorations/skin_20.png", {0, 0}, {55, 70}, 400),
    Picture(kDecoration, 0, 21, 1, "farm/decorations/skin_21.png", {0, 0}, {92, 123}, 575),
    Picture(kDecoration, 0, 22, 1, "farm/decorations/skin_22.png", {0, 0}, {129, 71}, 750),
    Picture(kDecoration, 0, 23, 1, "farm/decorations/skin_23.png", {0, 0}, {61, 124}, 925),
    Picture(kDecoration, 0, 24, 1, "farm/decorations/skin_24.png", {0, 0}, {98, 72}, 100),
    Picture(kDecoration, 0, 25, 1, "farm/decorations/skin_25.png", {0, 0}, {135, 125}, 275),
    Picture(kDecoration, 0, 26, 1, "farm/decorations/skin_26.png", {0, 0}, {67, 73}, 450),
    Picture(kDecoration, 0, 27, 1, "farm/decorations/skin_27.png", {0, 0}, {104, 126}, 625),
    Picture(kDecoration, 0, 28, 1, "farm/decorations/skin_28.png", {0, 0}, {141, 74}, 800),
    Picture(kDecoration, 0, 29, 1, "farm/decorations/skin_29.png", {0, 0}, {73, 127}, -25),
    Picture(kDecoration, 0, 30, 1, "farm/decorations/skin_30.png", {0, 0}, {110, 75}, 150),
    Picture(kDecoration, 0, 31, 1, "farm/decorations/skin_31.png", {0, 0}, {147, 128}, 325),
    Picture(kDecoration, 0, 32, 1, "farm/decorations/skin_32.png", {0, 0}, {79, 76}, 475),
    Picture(kDecoration, 0, 33, 1, "farm/decorations/skin_33.png", {0, 0}, {116, 129}, 650),
    Picture(kDecoration, 0, 34, 1, "farm/decorations/skin_34.png", {0, 0}, {153, 77}, 825),
    Picture(kDecoration, 0, 35, 1, "farm/decorations/skin_35.png", {0, 0}, {85, 130}, 0),
    Picture(kDecoration, 0, 36, 1, "farm/decorations/skin_36.png", {0, 0}, {122, 78}, 175),
    Picture(kDecoration, 0, 37, 1, "farm/decorations/skin_37.png", {0, 0}, {54, 131}, 350),
    Picture(kDecoration, 0, 38, 1, "farm/decorations/skin_38.png", {0, 0}, {91, 79}, 525),
    Picture(kDecoration, 0, 39, 1, "farm/decorations/skin_39.png", {0, 0}, {128, 132}, 700),
    Picture(kDecoration, 0, 40, 1, "farm/decorations/skin_40.png", {0, 0}, {60, 80}, 875),
    Picture(kDecoration, 0, 41, 1, "farm/decorations/skin_41.png", {0, 0}, {97, 133}, 50),
    Picture(kDecoration, 0, 42, 1, "farm/decorations/skin_42.png", {0, 0}, {134, 81}, 225),
    Picture(kDecoration, 0, 43, 1, "farm/decorations/skin_43.png", {0, 0}, {66, 134}, 400),
    Picture(kDecoration, 0, 44, 1, "farm/decorations/skin_44.png", {0, 0}, {160, 170}, 1000),
    Template(kSheep, 0, 1, 1, "farm/sheep/skin_01", {0, 0}, {1, 1}, 0, {205, 150}, {0, -70}),
    Template(kSheep, 0, 2, 1, "farm/sheep/skin_02", {0, 0}, {1, 1}, 0, {208.5f, 203}, {0, -97.44f}),
    Template(kSheep, 0, 3, 1, "farm/sheep/skin_03", {0, 0}, {1, 1}, 0, {237.75f, 133}, {0, -63.84f}),
    Template(kSheep, 0, 4, 1, "farm/sheep/skin_04", {0, 0}, {1, 1}, 0, {166, 174.5f}, {0, -83.76f}),
    Template(kSheep, 0, 5, 1, "farm/sheep/skin_05", {0, 0}, {1, 1}, 0, {195.25f, 216}, {0, -103.68f}),
    Template(kSheep, 0, 6, 1, "farm/sheep/skin_06", {0, 0}, {1, 1}, 0, {224.5f, 146}, {0, -70.08f}),
    Template(kSheep, 0, 7, 1, "farm/sheep/skin_07", {0, 0}, {1, 1}, 0, {109.12f, 97.93f}, {0, -47}),
    Template(kSheep, 0, 8, 1, "farm/sheep/skin_08", {0, 0}, {1, 1}, 0, {182, 229}, {0, -109.92f}),
    Template(kSheep, 0, 9, 1, "farm/sheep/skin_09", {0, 0}, {1, 1}, 0, {211.25f, 159}, {0, -76.32f}),
    Template(kSheep, 0, 10, 1, "farm/sheep/skin_10", {0, 0}, {1, 1}, 0, {240.5f, 200.5f}, {0, -96.24f}),
    Template(kSheep, 0, 11, 1, "farm/sheep/skin_11", {0, 0}, {1, 1}, 0, {169.75f, 132}, {0, -63.36f}),
    Template(kSheep, 0, 12, 1, "farm/sheep/skin_12", {0, 0}, {1, 1}, 0, {198, 172}, {0, -82.56f}),
    Template(kSheep, 0, 13, 1, "farm/sheep/skin_13", {0, 0}, {1, 1}, 0, {227.25f, 213.5f}, {0, -102.48f}),
    Template(kSheep, 0, 14, 1, "farm/sheep/skin_14", {0, 0}, {1, 1}, 0, {156.5f, 145}, {0, -69.6f}),
    Template(kSheep, 0, 15, 1, "farm/sheep/skin_15", {0, 0}, {1, 1}, 0, {185.75f, 185}, {0, -88.8f}),
    Template(kSheep, 0, 16, 1, "farm/sheep/skin_16", {0, 0}, {1, 1}, 0, {214, 226.5f}, {0, -108.72f}),
    Template(kSheep, 0, 17, 1, "farm/sheep/skin_17", {0, 0}, {1, 1}, 0, {243.25f, 158}, {0, -75.84f}),
    Template(kSheep, 0, 18, 1, "farm/sheep/skin_18", {0, 0}, {1, 1}, 0, {172.5f, 198}, {0, -95.04f}),
    Template(kSheep, 0, 19, 1, "farm/sheep/skin_19", {0, 0}, {1, 1}, 0, {201.75f, 129.5f}, {0, -62.16f}),
    Template(kSheep, 0, 20, 1, "farm/sheep/skin_20", {0, 0}, {1, 1}, 0, {230, 171}, {0, -82.08f}),
    Template(kSheep, 0, 21, 1, "farm/sheep/skin_21", {0, 0}, {1, 1}, 0, {159.25f, 211}, {0, -101.28f}),
    Template(kSheep, 0, 22, 1, "farm/sheep/skin_22", {0, 0}, {1, 1}, 0, {188.5f, 142.5f}, {0, -68.4f}),
    Template(kSheep, 0, 23, 1, "farm/sheep/skin_23", {0, 0}, {1, 1}, 0, {217.75f, 184}, {0, -88.32f}),
    Template(kSheep, 0, 24, 1, "farm/sheep/skin_24", {0, 0}, {1, 1}, 0, {191.02f, 251.05f}, {13.76f, -124.39f}),
    Template(kSheep, 0, 25, 1, "farm/sheep/skin_25", {0, 0}, {1, 1}, 0, {175.25f, 155.5f}, {0, -74.64f}),
    Template(kSheep, 0, 26, 1, "farm/sheep/skin_26", {0, 0}, {1, 1}, 0, {204.5f, 197}, {0, -94.56f}),
    Template(kSheep, 0, 27, 1, "farm/sheep/skin_27", {0, 0}, {1, 1}, 0, {233.75f, 127}, {0, -60.96f}),
    Template(kSheep, 0, 28, 1, "farm/sheep/skin_28", {0, 0}, {1, 1}, 0, {162, 168.5f}, {0, -80.88f}),
    Template(kSheep, 0, 29, 1, "farm/sheep/skin_29", {0, 0}, {1, 1}, 0, {191.25f, 210}, {0, -100.8f}),
    Template(kSheep, 0, 30, 1, "farm/sheep/skin_30", {0, 0}, {1, 1}, 0, {265.31f, 180.4f}, {0, -86.6f}),
    Template(kSheep, 0, 31, 1, "farm/sheep/skin_31", {0, 0}, {1, 1}, 0, {249.75f, 181.5f}, {0, -87.12f}),
    Template(kSheep, 0, 32, 1, "farm/sheep/skin_32", {0, 0}, {1, 1}, 0, {178, 223}, {0, -107.04f}),
    Template(kSheep, 0, 33, 1, "farm/sheep/skin_33", {0, 0}, {1, 1}, 0, {207.25f, 153}, {0, -73.44f}),
}};

// Both messages end in a space because the address of the failing entry is appended straight after
// them.
constexpr const char* kPictureLoadFailed = "asset catalogue: could not load the picture at ";
constexpr const char* kTemplateLoadFailed = "asset catalogue: could not load the template at ";

// Copies the table fields only. The sprite and the loaded template keep their default empty state,
// which the lookups read as "not loaded yet".
BuildingDatabaseObject EntryOf(const Row& r) {
  BuildingDatabaseObject e;
  e.genericType = r.genericType;
  e.building_type = r.building_type;
  e.building_skin_id = r.building_skin_id;
  e.tile_count_needed = r.tile_count_needed;
  // A null address becomes an empty string, since building a std::string from a null pointer is
  // undefined. Lookup later tests for the empty string to decide that there is nothing to load.
  e.skin_sprite_addressable_path = r.address ? r.address : "";
  e.position_correction = r.position_correction;
  e.scale = r.scale;
  e.topButtonsIconGridHeightCorrection = r.topButtonsIconGridHeightCorrection;
  e.is_template = r.is_template;
  e.squareLike_rectDimensions = r.squareLike_rectDimensions;
  e.squareLike_PositionCorrection = r.squareLike_PositionCorrection;
  return e;
}

// Turns raw target pointers into Refs that a load callback can keep. A raw pointer would dangle if
// its target were destroyed before the load ended, while a Ref then reads as null.
template <class T>
std::vector<eng::Ref<T>> Held(const std::vector<T*>& targets) {
  // The iterator pair selects the vector's range constructor, which converts the pointers to Refs
  // one by one and keeps their order.
  return {targets.begin(), targets.end()};
}

// Destroyed targets read as null and are skipped.
template <class T>
std::vector<T*> Present(const std::vector<eng::Ref<T>>& held) {
  // The result is as long as the input: a destroyed target stays in the list as a null pointer,
  // and the null checks in ApplySkinSpriteToTargets do the skipping. Other users of this list need
  // the same check.
  std::vector<T*> out;
  out.reserve(held.size());
  for (const auto& r : held) out.push_back(r.get());
  return out;
}

}  // namespace

// Rebuilds the entries in table order. A refill drops sprites and templates already loaded and
// invalidates entry pointers handed out earlier, but an index held by a pending load still names
// the same item.
void BuildingsDatabaseScript::FillBuildingsDatabase() {
  // Without this a second call would append a duplicate of each row, and the search would keep
  // finding the older copy.
  buildingsDatabase.clear();
  buildingsDatabase.reserve(kCatalogue.size());
  // The table is an array of kEntryCount rows. Too many rows fail to compile, but too few do not:
  // the tail is value-initialised and would turn up here as entries with zero ids and an empty
  // address. Change the count together with the table.
  for (const Row& r : kCatalogue) buildingsDatabase.push_back(EntryOf(r));
}

// Returns a pointer into buildingsDatabase, or null for an unknown key. It does not wait for the
// picture, so skin_sprite of the returned entry may still be empty; the given targets are filled
// now or when the load ends.
BuildingDatabaseObject* BuildingsDatabaseScript::FindBuildingDatabaseObject(GenericType genericType,
                                                                            int building_type, int building_skin_id,
                                                                            const UiImageTargets& uiImages,
                                                                            const SceneSpriteTargets& sceneSprites,
                                                                            bool activateTargets) {
  // The last argument is null because this caller has no use for the end-of-load flag; only
  // GetSpriteForBuilding waits on it.
  return Lookup(genericType, building_type, building_skin_id, uiImages, sceneSprites, activateTargets, nullptr);
}

// Finds the entry and, for a picture, either applies the stored sprite or starts a load. loadEnded
// is written only when a load is started. It stays untouched for an unknown key, a template, an
// entry without an address and a sprite already present, and GetSpriteForBuilding relies on that.
BuildingDatabaseObject* BuildingsDatabaseScript::Lookup(GenericType genericType, int building_type,
                                                        int building_skin_id, const UiImageTargets& uiImages,
                                                        const SceneSpriteTargets& sceneSprites, bool activateTargets,
                                                        std::shared_ptr<bool>* loadEnded) {
  // The table is filled on first use, so callers need not call FillBuildingsDatabase first. It has
  // to happen before the search, which would otherwise find nothing.
  if (buildingsDatabase.empty()) FillBuildingsDatabase();
  BuildingDatabaseObject* entry = nullptr;
  // A linear scan in which all three fields must match: decoration 0/1 and sheep 0/1 differ only
  // in genericType. For building 1/2 the scan stops at the second row, while building 7/1 runs to
  // the end and leaves entry null.
  for (BuildingDatabaseObject& e : buildingsDatabase)
    if (e.genericType == genericType && e.building_type == building_type && e.building_skin_id == building_skin_id) {
      // Taking the address is valid because e is a reference into the vector; a loop over copies
      // would leave a dangling pointer here.
      entry = &e;
      break;
    }
  // Three cases end here without touching the targets: no match gives null, while a template or an
  // entry without an address is returned as it is. The null test must come first because the other
  // two read through entry.
  if (!entry || entry->is_template || entry->skin_sprite_addressable_path.empty()) return entry;
  // With the sprite already stored, the targets are filled before this method returns and the
  // loader is not involved.
  if (entry->skin_sprite) {
    ApplySkinSpriteToTargets(*entry, uiImages, sceneSprites, activateTargets);
    return entry;
  }
  // Every lookup while the picture is missing asks the loader again; the
  // loader joins requests of one address, so the file is still read once.
  auto ended = std::make_shared<bool>(false);
  // Handed out before the loader is called, so the caller shares the flag that the callback sets,
  // whenever the callback runs.
  if (loadEnded) *loadEnded = ended;
  // The load may outlast this object, so the callback holds a Ref that can be tested instead of a
  // bare this.
  eng::Ref<BuildingsDatabaseScript> self(this);
  // An index outlives a refill of the vector, whereas the entry pointer would dangle once the
  // vector is cleared. Building 1/2, the second row, is held as index 1.
  const size_t index = IndexOf(*entry);
  // The callback takes its own lists of Refs because the target parameters are references, and the
  // caller's vectors may be gone when the load ends. Each request keeps its own lists, so two
  // lookups of one picture each fill their own targets.
  eng::assets::LoadSpriteAsync(entry->skin_sprite_addressable_path,
                               [self, index, ended, images = Held(uiImages), sprites = Held(sceneSprites),
                                activateTargets](const eng::assets::SpriteLoadResult& result) {
                                 // If the catalogue is gone, the result is dropped. The flag below
                                 // is set in either case, and only after the entry has been
                                 // updated, so a waiter that sees it finds the sprite already
                                 // stored if the load succeeded.
                                 if (BuildingsDatabaseScript* catalogue = self.get())
                                   catalogue->OnSkinSpriteLoaded(result, catalogue->buildingsDatabase[index],
                                                                 Present(images), Present(sprites), activateTargets);
                                 *ended = true;
                               });
  return entry;
}

// Shared by the lookup with a stored sprite and by the load callback. The entry's sprite must be
// set before the call, as this only copies it to the targets.
void BuildingsDatabaseScript::ApplySkinSpriteToTargets(const BuildingDatabaseObject& entry,
                                                       const UiImageTargets& uiImages,
                                                       const SceneSpriteTargets& sceneSprites, bool activateTargets) {
  for (eng::ui::Image* image : uiImages) {
    // Null is expected here: Present passes on destroyed targets as null.
    if (!image) continue;
    image->sprite = entry.skin_sprite;
    // The sprite is assigned first, so a node that was hidden does not become active with its
    // previous picture. With activateTargets false the node's active state is left alone; nothing
    // here deactivates a node.
    if (activateTargets) image->node().SetActive(true);
  }
  // Same rules as for the UI images: skip null, set the sprite, then activate if asked.
  for (eng::SpriteRenderer* sprite : sceneSprites) {
    if (!sprite) continue;
    sprite->sprite = entry.skin_sprite;
    if (activateTargets) sprite->node().SetActive(true);
  }
}

void BuildingsDatabaseScript::OnSkinSpriteLoaded(const eng::assets::SpriteLoadResult& result,
                                                 BuildingDatabaseObject& entry, const UiImageTargets& uiImages,
                                                 const SceneSpriteTargets& sceneSprites, bool activateTargets) {
  // On failure the entry keeps its empty sprite, so the next lookup of this key asks the loader
  // again. The targets keep their old picture and are not activated.
  if (!result.ok()) {
    eng::Log::Error(kPictureLoadFailed + entry.skin_sprite_addressable_path);
    return;
  }
  // Must come before the targets are filled, because ApplySkinSpriteToTargets reads the sprite
  // from the entry. Storing it also lets later lookups skip the load.
  entry.skin_sprite = result.sprite;
  ApplySkinSpriteToTargets(entry, uiImages, sceneSprites, activateTargets);
}

// Has no targets to fill: the result is stored in the entry, where the waiting
// GetTemplateForBuilding picks it up.
void BuildingsDatabaseScript::OnSkinTemplateLoaded(const eng::assets::TemplateLoadResult& result,
                                                   BuildingDatabaseObject& entry) {
  // A failed load leaves loaded_template as it was, so a template from an earlier load remains in
  // use.
  if (!result.ok()) {
    eng::Log::Error(kTemplateLoadFailed + entry.skin_sprite_addressable_path);
    return;
  }
  entry.loaded_template = result.loadedTemplate;
}

// Waits for the picture and returns it with its entry. A null entry means the key is unknown or
// the catalogue was destroyed during the wait; an entry without a sprite means a template, an item
// without an address or a failed load.
eng::Task<SkinSpriteLookup> BuildingsDatabaseScript::GetSpriteForBuilding(GenericType genericType, int building_type,
                                                                          int building_skin_id) {
  std::shared_ptr<bool> loadEnded;
  // Empty target lists: this call only wants the sprite stored in the entry, and the caller
  // decides where to show it.
  BuildingDatabaseObject* entry = Lookup(genericType, building_type, building_skin_id, {}, {}, false, &loadEnded);
  if (!entry || entry->is_template) co_return SkinSpriteLookup{nullptr, entry};
  // Without an address no load was started, so there is nothing to wait
  // for; a failed load ends the wait with an empty picture.
  eng::Ref<BuildingsDatabaseScript> self(this);
  // The index is taken before the wait, while entry is still known to point into the vector.
  const size_t index = IndexOf(*entry);
  // The predicate captures copies of the Ref, the index and the shared flag, so it does not depend
  // on the entry pointer.
  eng::Until loaded{[self, index, loadEnded] {
    // The order matters: self is tested before it is used, and loadEnded is tested for null before
    // it is read. Building 9/1 has no address, so loadEnded is null and the wait is over at the
    // third test. A failed load of building 1/1 passes the first three tests as false and ends on
    // the fourth.
    return !self || self->buildingsDatabase[index].skin_sprite || !loadEnded || *loadEnded;
  }};
  co_await loaded;
  // The catalogue may have been destroyed during the wait, and then neither its vector nor the old
  // entry pointer may be touched.
  if (!self) co_return SkinSpriteLookup{};
  // The entry is fetched again by index because a refill during the wait would have invalidated
  // the earlier pointer.
  BuildingDatabaseObject& found = self->buildingsDatabase[index];
  // The returned entry pointer leads into buildingsDatabase, so it holds only until the vector is
  // next refilled or the catalogue is destroyed.
  co_return SkinSpriteLookup{found.skin_sprite, &found};
}

// Template counterpart of GetSpriteForBuilding. It starts its own load, since Lookup stops at
// template entries before reaching the loader.
eng::Task<SkinTemplateLookup> BuildingsDatabaseScript::GetTemplateForBuilding(GenericType genericType,
                                                                              int building_type,
                                                                              int building_skin_id) {
  BuildingDatabaseObject* entry = FindBuildingDatabaseObject(genericType, building_type, building_skin_id);
  // A picture entry comes back with an empty template, so the caller can tell a wrong kind of item
  // from an unknown key, where the entry is null too.
  if (!entry || !entry->is_template) co_return SkinTemplateLookup{{}, entry};
  eng::Ref<BuildingsDatabaseScript> self(this);
  const size_t index = IndexOf(*entry);
  // The flag is created here on every path that reaches the wait, so the predicate below needs no
  // null test for it.
  auto loadEnded = std::make_shared<bool>(false);
  // A load is requested on each call, even if the entry already holds a template; the wait
  // condition is then true from the start and the stored template is returned.
  eng::assets::LoadTemplateAsync(entry->skin_sprite_addressable_path,
                                 [self, index, loadEnded](const eng::assets::TemplateLoadResult& result) {
                                   // As with sprites, a vanished catalogue drops the result but
                                   // the flag is still set, and the entry is updated before the
                                   // flag.
                                   if (BuildingsDatabaseScript* catalogue = self.get())
                                     catalogue->OnSkinTemplateLoaded(result, catalogue->buildingsDatabase[index]);
                                   *loadEnded = true;
                                 });
  eng::Until loaded{[self, index, loadEnded] {
    // Ends on a lost catalogue, a stored template or a finished load. The flag covers failure:
    // loaded_template would stay empty, and without the flag the wait would not end.
    return !self || self->buildingsDatabase[index].loaded_template || *loadEnded;
  }};
  co_await loaded;
  // Tested again after the wait, before the vector is used; the caller then gets an empty template
  // and a null entry.
  if (!self) co_return SkinTemplateLookup{};
  BuildingDatabaseObject& found = self->buildingsDatabase[index];
  // After a failed first load the template is empty but the entry is not null, so the caller can
  // still read its scale and corrections.
  co_return SkinTemplateLookup{found.loaded_template, &found};
}

}  // namespace sheep
