#pragma once
// The free objects a game-play test starts from: a hub that only holds
// references, the sound effects (clips named after the sound), a canvas and
// the game-play manager, made in that order.
#include <initializer_list>
#include <string>

#include "barn_audio/audio_common_sound_effects_script.h"
#include "core/add_manager.h"
#include "core/main_script.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas.h"
#include "gameplay/game_play_manager_script.h"

namespace testing_support {

struct GamePlayStage {
  sheep::MainScript* hub = nullptr;
  sheep::AudioCommonSoundEffectsScript* sounds = nullptr;
  eng::Node* canvas = nullptr;
  sheep::GamePlayManagerScript* game = nullptr;
};

inline GamePlayStage NewGamePlayStage(std::initializer_list<const char*> soundNames) {
  GamePlayStage stage;
  stage.hub = &eng::NewObject("Hub", nullptr, false).Add<sheep::MainScript>();
  stage.sounds = &eng::NewObject("Audio").Add<sheep::AudioCommonSoundEffectsScript>();
  stage.hub->audioCommonSoundEffectsScript = stage.sounds;
  for (const char* name : soundNames) stage.sounds->soundEffectsList.emplace_back(name, std::string(name), 1.f);
  stage.canvas = &eng::NewUiObject("Canvas");
  stage.canvas->Add<eng::ui::Canvas>();
  stage.game = &sheep::AddManager(eng::NewObject("Game"), *stage.hub, &sheep::MainScript::gamePlayManagerScript);
  return stage;
}

}  // namespace testing_support
