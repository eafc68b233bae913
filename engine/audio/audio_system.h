#pragma once
// The audio clock and what the device would play. The clock counts output
// samples at 44.1 kHz since start-up, apart from frames: it follows the
// engine's clock (a manual clock in tests), never the frame steps. Scheduled
// starts are exact in samples: a voice starts at the first output sample at
// or after its time and ends at the first one at or after its clip runs out,
// so a loop scheduled a clip length after the previous one joins it with no
// gap and no doubled sample.
//
// Everything the sources and mixers do is written to an event log, and an
// offline mix (the sum of every voice times its gain) can be recorded.
#include <cstdint>
#include <string>
#include <vector>

namespace eng {

class AudioSource;
class Engine;

enum class AudioEventKind { SourceMade, SourceDestroyed, Scheduled, Start, End, Stop, VolumeSet, ParameterSet };

struct AudioEvent {
  AudioEventKind kind = AudioEventKind::Start;
  double time = 0;      // audio clock when it happened; a start or an end at its exact moment
  int64_t sample = 0;   // that time in output samples
  uint64_t source = 0;  // the source's id (none for a parameter)
  std::string clip;     // scheduled, start, end
  double at = 0;        // scheduled: when the voice will start
  int64_t atSample = 0;
  double offset = 0;    // scheduled, start: seconds into the clip
  float value = 0;      // volume set: the volume; parameter set: dB; start: source volume x one-shot scale
  float pitch = 1;      // start
  bool loop = false;    // start
  bool oneShot = false; // start
  std::string name;     // parameter set: "mixer.parameter"
};

class AudioSystem {
 public:
  static constexpr int kOutputRate = 44100;

  // The running engine's audio; none without an engine.
  static AudioSystem* Running();
  AudioSystem();
  ~AudioSystem();
  AudioSystem(const AudioSystem&) = delete;
  AudioSystem& operator=(const AudioSystem&) = delete;

  // Seconds on the audio clock, always a whole number of output samples.
  double dspTime() const;
  // The first output sample at or after `t` (a hair of tolerance, so a time
  // reached by two sums of the same lengths lands on one sample).
  static int64_t SampleAt(double t);

  // Brings the log and the mix up to the clock's now.
  void CatchUp();
  const std::vector<AudioEvent>& events();
  void ClearEvents() { events_.clear(); }

  // Mixes from now on into a buffer at the output rate, until TakeMix.
  void BeginMix();
  std::vector<float> TakeMix();
  bool mixing() const { return mixing_; }

  // For sources and mixers.
  uint64_t Register(AudioSource* source);
  void Unregister(AudioSource* source);
  void Log(AudioEvent e);  // at the clock's now
  void LogParameter(const std::string& mixer, const std::string& parameter, float dB);

 private:
  void Render(int64_t from, int64_t to);
  void Append(AudioEvent e);
  void EmitDueEvents(double now);

  Engine* engine_ = nullptr;
  std::vector<AudioSource*> sources_;
  std::vector<AudioEvent> events_;
  uint64_t nextId_ = 1;
  int64_t renderedTo_ = 0;
  bool mixing_ = false;
  int64_t mixStart_ = 0;
  std::vector<float> mix_;
  int hook_ = -1;
};

namespace Audio {
// The running engine's audio clock, in seconds.
double dspTime();
}  // namespace Audio

}  // namespace eng
