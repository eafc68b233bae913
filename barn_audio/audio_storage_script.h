#pragma once
// The music catalogue: short loops labelled by feeling, energy, layer and
// instrument. Several storages together form the catalogue.
#include <memory>
#include <vector>

#include "barn_audio/barn_audio_records.h"
#include "engine/audio/audio_clip.h"
#include "engine/scene/component.h"

namespace sheep {

struct AudioCategorizedObject {
  std::shared_ptr<const eng::AudioClip> audioClip;  // also the entry's identity
  int loopBars = 4;                                 // bars of 4 beats
  AudioCategoryFeeling categoryFeeling = AudioCategoryFeeling::None;
  AudioCategoryEnergy categoryEnergy = AudioCategoryEnergy::None;
  AudioCategoryLevel categoryLevel = AudioCategoryLevel::Base;
  AudioCategoryInstrument categoryInstrument = AudioCategoryInstrument::None;
  // Primary loops that may take turns with this one.
  std::vector<std::shared_ptr<const eng::AudioClip>> switchableAudioClips;
  // Secondary loops that go with this one.
  std::vector<std::shared_ptr<const eng::AudioClip>> secondaryAudioClips;
};

class AudioStorageScript : public eng::Component {
 public:
  std::vector<AudioCategorizedObject> audioCategorizedObjects;  // set in the scene, never changed after
};

}  // namespace sheep
