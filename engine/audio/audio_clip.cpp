/*
 * Builds clips from samples in memory or from sound files, and writes samples out as WAV. A full
 * read decodes the file interleaved, averages its channels and hands the result to the same
 * builder that in-memory samples use, while a header read fills the clip directly and leaves its
 * pcm null. Failures come back as null or false, with the reason stored through a helper that
 * accepts a null error pointer.
 */
#include "engine/audio/audio_clip.h"

#include <sndfile.h>

#include <algorithm>

namespace eng {

std::shared_ptr<AudioClip> AudioClip::FromSamples(std::string name, std::vector<float> samples, int frequency) {
  auto clip = std::make_shared<AudioClip>();
  clip->name = std::move(name);
  clip->frequency = frequency;
  // Has to come before the move into pcm, which takes the samples away. 22050 samples at 44100 Hz
  // give 0.5 seconds; a frequency of zero or less gives 0 instead of a division by zero.
  clip->length = frequency > 0 ? static_cast<double>(samples.size()) / frequency : 0;
  clip->pcm = std::make_shared<const std::vector<float>>(std::move(samples));
  return clip;
}

namespace {
void SetError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}
}  // namespace

std::shared_ptr<AudioClip> LoadAudioClip(const std::filesystem::path& file, std::string* error, bool withSamples) {
  SF_INFO info{};
  SNDFILE* f = sf_open(file.c_str(), SFM_READ, &info);
  if (!f) {
    SetError(error, "cannot read " + file.string() + ": " + sf_strerror(nullptr));
    return nullptr;
  }
  if (!withSamples) {
    sf_close(f);
    if (info.frames <= 0 || info.channels < 1 || info.samplerate <= 0) {
      SetError(error, "short or malformed sound file " + file.string());
      return nullptr;
    }
    auto clip = std::make_shared<AudioClip>();
    clip->name = file.stem().string();
    clip->frequency = info.samplerate;
    clip->length = static_cast<double>(info.frames) / info.samplerate;
    return clip;
  }
  std::vector<float> interleaved(static_cast<size_t>(info.frames) * std::max(1, info.channels));
  const sf_count_t got = sf_readf_float(f, interleaved.data(), info.frames);
  sf_close(f);
  if (got != info.frames || info.channels < 1 || info.samplerate <= 0) {
    SetError(error, "short or malformed sound file " + file.string());
    return nullptr;
  }
  std::vector<float> mono(static_cast<size_t>(info.frames));
  for (size_t i = 0; i < mono.size(); ++i) {
    float sum = 0;
    // Frame i starts at i * channels, so stereo frame 3 is elements 6 and 7. Dividing the sum by
    // the channel count keeps the mix in the channels' range: 0.5 and 0.25 become 0.375.
    for (int c = 0; c < info.channels; ++c) sum += interleaved[i * info.channels + c];
    mono[i] = sum / static_cast<float>(info.channels);
  }
  return AudioClip::FromSamples(file.stem().string(), std::move(mono), info.samplerate);
}

bool WriteWavFile(const std::filesystem::path& file, const std::vector<float>& samples, int frequency,
                  std::string* error) {
  SF_INFO info{};
  info.samplerate = frequency;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* f = sf_open(file.c_str(), SFM_WRITE, &info);
  if (!f) {
    SetError(error, "cannot write " + file.string() + ": " + sf_strerror(nullptr));
    return false;
  }
  // Clip rather than wrap when the mix goes past full scale.
  sf_command(f, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  const sf_count_t wrote = sf_writef_float(f, samples.data(), static_cast<sf_count_t>(samples.size()));
  sf_close(f);
  // With one channel, frames and samples are the same count.
  if (wrote != static_cast<sf_count_t>(samples.size())) {
    SetError(error, "short write to " + file.string());
    return false;
  }
  return true;
}

}  // namespace eng
