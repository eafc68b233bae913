#pragma once
// Audio clips: mono samples at a frequency. A clip without samples is a
// silent stand-in of the given length (sound effects whose files the
// headless build does not carry).
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace eng {

struct AudioClip {
  std::string name;
  double length = 1;  // seconds at pitch 1; samples / frequency when there are samples
  int frequency = 44100;
  std::shared_ptr<const std::vector<float>> pcm;  // mono, -1..1; none: silent

  // Sample frames of the clip at its frequency.
  int64_t samples() const {
    return pcm ? static_cast<int64_t>(pcm->size()) : static_cast<int64_t>(std::llround(length * frequency));
  }

  // A clip of these samples; its length follows from them.
  static std::shared_ptr<AudioClip> FromSamples(std::string name, std::vector<float> samples, int frequency);
};

// Reads a sound file (WAV, FLAC, Ogg) through libsndfile, mixing its
// channels down to mono; none, with `error` set, when it cannot be read.
// Without samples only its length and frequency are read: a silent clip of
// the same timing, for a run where nothing hears the mix.
std::shared_ptr<AudioClip> LoadAudioClip(const std::filesystem::path& file, std::string* error = nullptr,
                                         bool withSamples = true);

// Writes mono 16-bit PCM WAV; false, with `error` set, when the file cannot be written.
bool WriteWavFile(const std::filesystem::path& file, const std::vector<float>& samples, int frequency,
                  std::string* error = nullptr);

}  // namespace eng
