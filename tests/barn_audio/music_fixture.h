/*
 * Builds a hub, a music node with the player on it and an empty storage, and offers helpers that
 * make test loops and read the audio log. The constructor calls Build, so derived fixtures can
 * fill the storage in their own constructors. A test that restarts the engine must call Build
 * again before it uses any of the pointers. The accessors ask the hub or the engine on each call.
 */
#pragma once
// The music player with a catalogue of its own, on a hub, as the scene wires them.
#include <memory>
#include <string>
#include <vector>

#include "barn_audio/audio_player_manager.h"
#include "barn_audio/audio_storage_script.h"
#include "core/add_manager.h"
#include "core/main_script.h"
#include "engine/audio/audio_system.h"
#include "engine/scene/world.h"
#include "support/engine_fixture.h"

namespace music_testing {

using sheep::AudioCategorizedObject;
using sheep::AudioCategoryEnergy;
using sheep::AudioCategoryFeeling;
using sheep::AudioCategoryInstrument;
using sheep::AudioCategoryLevel;

class MusicTest : public testing_support::EngineTest {
 protected:
  MusicTest() { Build(); }

  void Build() {
    auto& w = engine->world();
    hub = &w.CreateObject("Hub", nullptr, false).Add<sheep::MainScript>();
    musicNode = &w.CreateObject("Music");
    music = &sheep::AddManager(*musicNode, *hub, &sheep::MainScript::audioPlayerManagerScript);
    storage = &musicNode->Add<sheep::AudioStorageScript>();
    // The player reaches its catalogue through this list, so entries added to the storage later
    // are found without further wiring.
    music->audioStorageScripts.emplace_back(*storage);
  }

  sheep::PlayerData& data() { return hub->GetPlayerData(); }
  eng::AudioSystem& audio() { return engine->State<eng::AudioSystem>(); }

  // A silent loop of exactly `bars` bars at 130 bpm.
  static std::shared_ptr<const eng::AudioClip> Loop(const std::string& name, int bars) {
    // The clip has a name and a length but no samples, which is enough for scheduling; a test that
    // mixes sound supplies its own clip.
    auto clip = std::make_shared<eng::AudioClip>();
    clip->name = name;
    // Four bars give 7.3846 s and eight give 14.7692 s.
    clip->length = 60.0 / 130 * 4 * bars;
    return clip;
  }
  // Every call makes a new clip, so two entries with the same name are still different when
  // searched by clip.
  static AudioCategorizedObject Entry(const std::string& name, AudioCategoryLevel level, int bars = 4,
                                      AudioCategoryFeeling feeling = AudioCategoryFeeling::Neutral,
                                      AudioCategoryEnergy energy = AudioCategoryEnergy::Neutral,
                                      AudioCategoryInstrument instrument = AudioCategoryInstrument::None) {
    AudioCategorizedObject e;
    e.audioClip = Loop(name, bars);
    e.loopBars = bars;
    e.categoryLevel = level;
    e.categoryFeeling = feeling;
    e.categoryEnergy = energy;
    e.categoryInstrument = instrument;
    return e;
  }

  // Scheduled events of the sources that play `clip`, in order.
  std::vector<eng::AudioEvent> Scheduled(const std::string& clip) {
    // Returns copies, so the result stays valid when the log grows or is cleared.
    std::vector<eng::AudioEvent> out;
    for (const eng::AudioEvent& e : audio().events())
      if (e.kind == eng::AudioEventKind::Scheduled && e.clip == clip) out.push_back(e);
    return out;
  }

  // Plain pointers into the engine's world, which owns the objects; they are valid until the
  // engine restarts.
  sheep::MainScript* hub = nullptr;
  eng::Node* musicNode = nullptr;
  sheep::AudioPlayerManager* music = nullptr;
  sheep::AudioStorageScript* storage = nullptr;
};

}  // namespace music_testing
