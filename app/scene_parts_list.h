#pragma once
// The main scene, part by part, in the order they are built. A part builds
// on what the parts before it made, reached through the scene context; one
// that is not there ends the build with a line naming it.
#include "app/scene_context.h"

namespace sheep::app {

// account_scene.cpp
void BuildKeyStore(SceneContext& ctx);
void BuildAccount(SceneContext& ctx);
void BuildCanvas(SceneContext& ctx);
void BuildCamera(SceneContext& ctx);
void BuildPanels(SceneContext& ctx);
void BuildSignInPanel(SceneContext& ctx);
void BuildTopBar(SceneContext& ctx);
void BuildMainMenu(SceneContext& ctx);
void BuildSettingsPanel(SceneContext& ctx);
void BuildOtherSettings(SceneContext& ctx);
void BuildDailyQuestions(SceneContext& ctx);        // daily_questions_scene.cpp
// Camera, the pan-and-zoom view, the farm manager with its effect templates,
// the jumping area with its fence, sheep template and skins, and the game
// view and wide view points (game_world_scene.cpp).
void BuildGameWorld(SceneContext& ctx);
// The game-play manager and the session's interface under the game-play
// panel: game buttons, stop buttons, pause button, type grid, the Watch
// controls and the ending screen (game_scene.cpp, game_scene_play.cpp).
void BuildGamePlay(SceneContext& ctx);
void BuildTutorial(SceneContext& ctx);              // tutorial_scene.cpp
void BuildFeatureTutorial(SceneContext& ctx);       // feature_tutorial_scene.cpp
void BuildFeatureTutorialTargets(SceneContext& ctx);  // feature_tutorial_scene.cpp
void BuildLeagues(SceneContext& ctx);               // leagues_scene.cpp
void BuildDailyObjectives(SceneContext& ctx);       // daily_objectives_scene.cpp
void BuildCountPlay(SceneContext& ctx);             // count_play_scene.cpp
void BuildHowManyAndClock(SceneContext& ctx);       // how_many_clock_scene.cpp
void BuildContinuePrompt(SceneContext& ctx);        // continue_prompt_scene.cpp
void BuildFloatingPoints(SceneContext& ctx);        // floating_points_scene.cpp
void BuildBuildingUpgrades(SceneContext& ctx);      // building_upgrades_scene.cpp
void BuildBuildingInfoBox(SceneContext& ctx);       // building_info_box_scene.cpp
void BuildCertificatePanels(SceneContext& ctx);     // cert_panels_scene.cpp
void BuildProceduralGround(SceneContext& ctx);      // procedural_ground_scene.cpp
void BuildDecorations(SceneContext& ctx);           // decorations_scene.cpp
void BuildDecorationPlacement(SceneContext& ctx);   // decoration_placement_scene.cpp
void BuildRoadBatches(SceneContext& ctx);           // road_batches_scene.cpp
void BuildTrashAndBushes(SceneContext& ctx);        // trash_and_bushes_scene.cpp
void BuildLightBulbCabinet(SceneContext& ctx);      // light_bulb_cabinet_scene.cpp
// interface_services_scene.cpp
void BuildWebview(SceneContext& ctx);
void BuildInterfaceServices(SceneContext& ctx);
void BuildMarketPanel(SceneContext& ctx);            // market_panel_scene.cpp
void BuildMarketPremium(SceneContext& ctx);          // market_premium_scene.cpp
void BuildMarketOffers(SceneContext& ctx);           // market_offers_scene.cpp
void BuildMarketGifts(SceneContext& ctx);            // market_gifts_scene.cpp
void BuildDeveloperSettings(SceneContext& ctx);
void BuildScreenSize(SceneContext& ctx);
void BuildTextInput(SceneContext& ctx);
void BuildGestureHints(SceneContext& ctx);
void BuildTranslationSuggestions(SceneContext& ctx);
void BuildLanguagePage(SceneContext& ctx);           // language_page_scene.cpp
void BuildMusic(SceneContext& ctx);                  // music_scene.cpp
void BuildMusicSettingsPanel(SceneContext& ctx);     // music_scene.cpp
void BuildBarn(SceneContext& ctx);                   // barn_scene.cpp

void BuildAds(SceneContext& ctx);                     // ads_scene.cpp

// Sibling order is draw order, and creation order is the order of the
// components' steps, so the list's order is the scene's.
inline constexpr ScenePart kMainSceneParts[] = {
    {"key store", BuildKeyStore},
    {"account", BuildAccount},
    {"music", BuildMusic},
    {"canvas", BuildCanvas},
    {"camera", BuildCamera},
    {"panels", BuildPanels},
    {"sign-in panel", BuildSignInPanel},
    {"top bar", BuildTopBar},
    {"main menu", BuildMainMenu},
    {"music settings panel", BuildMusicSettingsPanel},
    {"settings panel", BuildSettingsPanel},
    {"other settings", BuildOtherSettings},
    {"daily questions", BuildDailyQuestions},
    {"daily objectives", BuildDailyObjectives},
    {"farm world", BuildGameWorld},
    {"game play", BuildGamePlay},
    {"tutorial", BuildTutorial},
    {"feature tutorial", BuildFeatureTutorial},
    {"leagues", BuildLeagues},
    {"count play", BuildCountPlay},
    {"how many and clock", BuildHowManyAndClock},
    {"continue prompt", BuildContinuePrompt},
    {"floating points", BuildFloatingPoints},
    {"building upgrades", BuildBuildingUpgrades},
    {"building info box", BuildBuildingInfoBox},
    {"certificate panels", BuildCertificatePanels},
    {"procedural ground", BuildProceduralGround},
    {"decorations", BuildDecorations},
    {"decoration placement", BuildDecorationPlacement},
    {"road batches", BuildRoadBatches},
    {"trash and bushes", BuildTrashAndBushes},
    {"light-bulb cabinet", BuildLightBulbCabinet},
    {"web view", BuildWebview},
    {"interface services", BuildInterfaceServices},
    {"market panel", BuildMarketPanel},
    {"market premium", BuildMarketPremium},
    {"market offers", BuildMarketOffers},
    {"market gifts", BuildMarketGifts},
    {"feature tutorial targets", BuildFeatureTutorialTargets},
    {"developer settings", BuildDeveloperSettings},
    {"screen size", BuildScreenSize},
    {"text input", BuildTextInput},
    {"gesture hints", BuildGestureHints},
    {"translation suggestions", BuildTranslationSuggestions},
    {"language page", BuildLanguagePage},
    {"barn", BuildBarn},
    // Over the panels: the consent step's question and the cover of a playing ad.
    {"ads", BuildAds},
};

}  // namespace sheep::app
