#pragma once
// The music catalogue of the scene: the loops under assets/audio, labelled
// as assets/audio/music_catalogue.json says.
#include <filesystem>
#include <string>
#include <vector>

#include "barn_audio/audio_storage_script.h"

namespace sheep::app {

struct MusicCatalogue {
  float bpm = 130;
  std::vector<AudioCategorizedObject> loops;
  std::string error;  // why it could not be read; loops that failed are left out
};

// Reads the catalogue file and its clips in `folder`. A companion clip named
// by no entry of the file stays a clip of its own, held by no entry. Without
// samples the clips keep their timing and play silent.
MusicCatalogue LoadMusicCatalogue(const std::filesystem::path& folder, bool withSamples = true);

}  // namespace sheep::app
