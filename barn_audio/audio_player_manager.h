#pragma once
// The music player: layered background music with mood settings. Here only
// what the hub calls at start-up: applying the saved volume levels.
#include <memory>
#include <string>

#include "engine/audio/audio_mixer.h"
#include "engine/scene/component.h"

namespace sheep {

class MainScript;

class AudioPlayerManager : public eng::Component {
 public:
  static constexpr const char* kMasterParam = "MasterVolume";
  static constexpr const char* kGameEffectsParam = "GameEffectsVolume";
  static constexpr const char* kBaseParam = "BaseVolume";
  static constexpr const char* kPrimaryAndSecondaryParam = "PrimaryAndSecondaryVolume";
  static constexpr const char* kEnvironmentParam = "EnvironmentVolume";
  // A level of 0 has no decibel value; the mixer's floor stands for silence.
  static constexpr float kSilenceDb = -80.f;

  eng::Ref<MainScript> mainscript;
  std::shared_ptr<eng::AudioMixer> mixer = std::make_shared<eng::AudioMixer>();

  // Slider positions last applied (0..1), in the order master, game effects,
  // base, primary and secondary, environment.
  float masterSlider = 1, gameEffectsSlider = 1, baseSlider = 1, primaryAndSecondarySlider = 1,
        environmentSlider = 1;

  void VisitRefs(eng::RefVisitor& v) override { v(mainscript); }

  // Sets the five volume sliders from the player data and the mixer levels
  // as 20 * log10(level) dB.
  void ApplySavedVolumeLevels();
  static float LevelToDb(float level);
};

}  // namespace sheep
