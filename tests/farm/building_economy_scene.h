/*
 * Assembles a scene for economy tests and a price table to go with it. BuildBuildingEconomyScene
 * runs while a scene is being built: the shared account scene comes first, because the hub and the
 * account it leaves behind are handed to the managers added afterwards. The farm then gets one
 * tile per building place, each with its own countdown label, and templates for the icons and
 * effects it refers to. TwoRangeTable touches no scene and returns a fresh table on each call.
 */
#pragma once
// A farm with the building places that upgrades and revenue touch, the
// currencies, the dialogs, the market's prompt and the sound list, signed in
// as a guest on scripted servers.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "barn_audio/audio_common_sound_effects_script.h"
#include "core/add_manager.h"
#include "core/currency_functions_script.h"
#include "core/main_script.h"
#include "core/player_data.h"
#include "engine/scene/world.h"
#include "engine/ui/controls.h"
#include "farm/building_bottom_tile_grid_script.h"
#include "farm/farm_manager_script.h"
#include "market/market_manager_script.h"
#include "support/account_test_support.h"
#include "support/engine_fixture.h"
#include "ui/easy_find_in_parent.h"
#include "ui/show_countdown_text_script.h"

namespace testing_support {

inline constexpr const char* kEconomyApp = "https://app1.test";

// Hub, account, currencies, dialogs, market, sounds and the farm with tiles
// for the farm house, the barn and the three revenue kinds.
inline void BuildBuildingEconomyScene(eng::SceneBuilder& b, std::vector<std::string> apps,
                                      std::vector<std::string> websites = {"https://web1.test"}) {
  // The two lists swap places here: this function takes the apps before the websites,
  // BuildManualAccountScene the other way round. Both are vectors of strings, so the compiler
  // would accept a mix-up. The call has to stay first, because the FindRoot results below are
  // dereferenced at once.
  BuildManualAccountScene(b, std::move(websites), std::move(apps));
  auto& hub = *b.world().FindRoot("Hub")->Get<sheep::MainScript>();
  auto& account = *b.world().FindRoot("Account")->Get<ManualAccount>();
  sheep::AddManager(b.Object("Currency"), hub, account, &sheep::UserBaseFunctionsScript::currencyFunctionsScript);
  sheep::AddManager(b.Object("Market"), hub, &sheep::MainScript::marketManagerScript);
  auto& sounds = sheep::AddManager(b.Object("Sounds"), hub, &sheep::MainScript::audioCommonSoundEffectsScript);
  for (const char* name : {sheep::FarmManagerScript::kConstructionStartSound,
                           sheep::FarmManagerScript::kConstructionEndSound,
                           sheep::FarmManagerScript::kCollectRevenueSound})
    sounds.soundEffectsList.emplace_back(name, std::string(name) + ".wav", 1.0f);

  eng::Node& farmNode = b.Object("Farm");
  auto& farm = sheep::AddManager(farmNode, hub, &sheep::MainScript::farmManagerScript);
  // Builds one tile under the farm and returns it. The countdown comes back through the pointer
  // argument, so each call below has to pair a building's tile with the countdown field of that
  // same building.
  auto tile = [&](const char* name, eng::Ref<sheep::ShowCountdownTextScript>* countdown) {
    eng::Node& n = b.Object(name, &farmNode);
    auto& t = sheep::AddManager<sheep::BuildingBottomTileGridScript>(n, hub);
    t.buttonIconsGrid = &b.Object("Row", &n);
    t.buildingAnimationLayerTransform = &b.Object("Anim", &n);
    t.constructionTransforms = {&b.Object("Scaffold", &n, false)};
    eng::Node* corners[4];
    // The corners of a diamond 200 wide and 120 high, in the order left, top, right, bottom. The
    // four holder assignments after the loop pick them by index and rely on this order.
    const float xy[4][2] = {{-100, 0}, {0, 60}, {100, 0}, {0, -60}};
    for (int i = 0; i < 4; ++i) {
      corners[i] = &b.Object("Corner", &n);
      corners[i]->transform().SetLocalPosition({xy[i][0], xy[i][1], 0});
    }
    t.leftCornerHolder = corners[0];
    t.topCornerHolder = corners[1];
    t.rightCornerHolder = corners[2];
    t.bottomCornerHolder = corners[3];
    eng::Node& label = b.Ui("Countdown", &n);
    label.Add<eng::ui::Text>();
    auto& c = sheep::AddManager<sheep::ShowCountdownTextScript>(label, hub);
    *countdown = &c;
    return &t;
  };
  farm.farmHouseBottomTileScript = tile("FarmHouse", &farm.farmHouseConstructionCountdownScript);
  farm.barnBottomTileScript = tile("Barn", &farm.barnConstructionCountdownScript);
  farm.gemMineBottomTileScript = tile("GemMine", &farm.gemMineConstructionCountdownScript);
  farm.tollBoothBottomTileScript = tile("TollBooth", &farm.tollBoothConstructionCountdownScript);
  farm.hotelBottomTileScript = tile("Hotel", &farm.hotelConstructionCountdownScript);
  eng::Node& templates = b.Object("Templates", &farmNode, false);
  for (auto* ref : {&farm.constructionIconPrototype, &farm.gemRevenueIconPrototype, &farm.cashRevenueIconPrototype}) {
    eng::Node& icon = b.Ui("Icon", &templates, false);
    icon.Add<eng::ui::Button>();
    *ref = &icon;
  }
  for (auto* ref : {&farm.constructionStartAnim_GroundTransformPrototype,
                    &farm.constructionStartAnim_GlowUpTransformPrototype,
                    &farm.constructionStartAnim_GlowDownTransformPrototype})
    *ref = &b.Object("Effect", &templates, false);
}

// The farm house table: ranges to 5 and 10, cash prices, plank-topped last levels.
inline sheep::GameGeneralBuildingLevelInfo_BuildingLevelInfo_Building TwoRangeTable() {
  using C = sheep::GameGeneralBuildingLevelInfo_BuildingLevelInfo_Building_Construction;
  // Levels up to 5 belong to r0 and levels 6 to 10 to r1. The last level of a range has its own
  // price: level 5 asks 300 cash and 5 planks, level 10 asks 5000 cash. Only r0 asks for planks.
  sheep::GameGeneralBuildingLevelInfo_BuildingLevelInfo_Building t;
  C r0;
  r0.to_level = 5;
  r0.base_construction_time_seconds = 60;
  r0.increment_construction_time_seconds = 10;
  r0.base_upgrade_currency = {{"cash", 100}};
  r0.increment_upgrade_currency = {{"cash", 20}, {"wooden_plank", 1}};
  r0.last_upgrade_currency = {{"cash", 300}, {"wooden_plank", 5}};
  C r1;
  r1.to_level = 10;
  r1.base_construction_time_seconds = 600;
  r1.increment_construction_time_seconds = 100;
  // Only the second range asks for a farm house level, so a test can cross from a range without
  // that condition into one that has it.
  r1.min_farm_house_level_needed = 3;
  r1.base_upgrade_currency = {{"cash", 1000}};
  r1.increment_upgrade_currency = {{"cash", 200}};
  r1.last_upgrade_currency = {{"cash", 5000}};
  t.construction_levels_info = {r0, r1};
  return t;
}

}  // namespace testing_support
