/*
 * Counts audio time in output samples and, from that clock, logs audio events and records a mix on
 * request. CatchUp drives both: it runs from an Input-phase hook, and again before the log is
 * read, a mix begins or is taken, or a source leaves. It renders the samples since the last pass,
 * then logs starts and ends that have come due, then drops finished voices, so a voice's last
 * samples are mixed before it goes. Sources are held as plain pointers, so a source must
 * unregister before it is destroyed.
 */
#include "engine/audio/audio_system.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_source.h"
#include "engine/runtime/engine.h"

namespace eng {
namespace {
// Past this many entries the older half of the log goes: a long run keeps
// its recent history without growing for ever.
constexpr size_t kMaxEvents = 1 << 17;
}  // namespace

AudioSystem* AudioSystem::Running() {
  Engine* e = Engine::Current();
  return e ? &e->State<AudioSystem>() : nullptr;
}

// Made by its engine's State(), which outlives every source and mixer call.
AudioSystem::AudioSystem() : engine_(Engine::Current()) {
  if (engine_) {
    renderedTo_ = static_cast<int64_t>(std::floor(engine_->realtimeSinceStartup() * kOutputRate));
    hook_ = engine_->AddHook(Phase::Input, [this] { CatchUp(); });
  }
}

AudioSystem::~AudioSystem() {
  if (engine_ && hook_ >= 0) engine_->RemoveHook(hook_);
}

double AudioSystem::dspTime() const {
  const double real = engine_ ? engine_->realtimeSinceStartup() : 0;
  // Rounds down to a whole sample: 1.323 samples of real time reads as 1/44100 s. The 1e-6 keeps a
  // product that lands a hair under a whole number from losing a sample.
  return std::floor(real * kOutputRate + 1e-6) / kOutputRate;
}

int64_t AudioSystem::SampleAt(double t) { return static_cast<int64_t>(std::ceil(t * kOutputRate - 1e-6)); }

namespace Audio {
double dspTime() {
  AudioSystem* a = AudioSystem::Running();
  return a ? a->dspTime() : 0;
}
}  // namespace Audio

uint64_t AudioSystem::Register(AudioSource* source) {
  sources_.push_back(source);
  const uint64_t id = nextId_++;
  Log({.kind = AudioEventKind::SourceMade, .source = id});
  return id;
}

void AudioSystem::Unregister(AudioSource* source) {
  // What it played up to now is mixed before it goes.
  CatchUp();
  std::erase(sources_, source);
  Log({.kind = AudioEventKind::SourceDestroyed, .source = source->id()});
}

void AudioSystem::Log(AudioEvent e) {
  e.time = dspTime();
  e.sample = SampleAt(e.time);
  // Time and sample are overwritten with the clock's now, so events that carry their own exact
  // moment go straight to Append.
  Append(std::move(e));
}

void AudioSystem::Append(AudioEvent e) {
  if (events_.size() >= kMaxEvents) events_.erase(events_.begin(), events_.begin() + kMaxEvents / 2);
  events_.push_back(std::move(e));
}

void AudioSystem::LogParameter(const std::string& mixer, const std::string& parameter, float dB) {
  Log({.kind = AudioEventKind::ParameterSet, .value = dB, .name = mixer + "." + parameter});
}

const std::vector<AudioEvent>& AudioSystem::events() {
  CatchUp();
  return events_;
}

void AudioSystem::CatchUp() {
  const double now = dspTime();
  const int64_t nowSample = SampleAt(now);
  if (nowSample > renderedTo_) {
    if (mixing_) Render(renderedTo_, nowSample);
    // Moves on even when nothing is being mixed, so that a later BeginMix starts at the present
    // and not at old samples.
    renderedTo_ = nowSample;
  }
  EmitDueEvents(now);
  for (AudioSource* s : sources_)
    std::erase_if(s->voices_, [now](const AudioSource::Voice& v) { return v.end <= now && v.endLogged; });
}

// Starts and ends that the clock has passed, in the order they happened.
void AudioSystem::EmitDueEvents(double now) {
  std::vector<AudioEvent> due;
  for (AudioSource* s : sources_) {
    for (AudioSource::Voice& v : s->voices_) {
      if (!v.startLogged && v.start <= now) {
        v.startLogged = true;
        due.push_back({.kind = AudioEventKind::Start, .time = v.start, .sample = SampleAt(v.start), .source = s->id_,
                       .clip = v.clip->name, .at = v.start, .atSample = SampleAt(v.start), .offset = v.offset,
                       .value = s->volume_ * v.scale, .pitch = v.pitch, .loop = v.looping, .oneShot = !v.main});
      }
      if (!v.endLogged && v.end <= now) {
        v.endLogged = true;
        due.push_back({.kind = AudioEventKind::End, .time = v.end, .sample = SampleAt(v.end), .source = s->id_,
                       .clip = v.clip->name});
      }
    }
  }
  // Voices are visited source by source, so the batch needs sorting by time. Stability keeps a
  // voice's start ahead of its end when both share one time.
  std::stable_sort(due.begin(), due.end(), [](const AudioEvent& a, const AudioEvent& b) { return a.time < b.time; });
  for (AudioEvent& e : due) Append(std::move(e));
}

void AudioSystem::BeginMix() {
  CatchUp();
  mixing_ = true;
  mixStart_ = renderedTo_;
  mix_.clear();
}

std::vector<float> AudioSystem::TakeMix() {
  // Must run while mixing_ is still set, or the stretch since the last pass would be missing from
  // the buffer.
  CatchUp();
  mixing_ = false;
  return std::move(mix_);
}

namespace {
// Adds one voice over output samples [from, to) at `gain`.
void MixVoice(const AudioSource::Voice& v, const AudioClip& clip, int64_t from, int64_t to, float gain, float* out) {
  // `out` holds sample `from` first.
  const std::vector<float>& pcm = *clip.pcm;
  const int64_t n = static_cast<int64_t>(pcm.size());
  if (n == 0 || gain == 0) return;
  const double step = static_cast<double>(clip.frequency) * v.pitch / AudioSystem::kOutputRate;
  // Worked out from the voice's start each time, not carried over, so spans rendered in separate
  // passes join up. A 22050 Hz clip at pitch 1 steps 0.5, making every second output sample a
  // blend of two neighbours.
  double pos = v.offset * clip.frequency +
               (static_cast<double>(from) / AudioSystem::kOutputRate - v.start) * clip.frequency * v.pitch;
  for (int64_t s = from; s < to; ++s, pos += step) {
    if (pos >= static_cast<double>(n)) {
      if (!v.looping) break;
      pos = std::fmod(pos, static_cast<double>(n));
    }
    // SampleAt's tolerance can pick a sample just before the voice's start, which puts pos
    // slightly below zero.
    const double at = std::max(0.0, pos);
    int64_t i = std::min(static_cast<int64_t>(at), n - 1);
    const float frac = static_cast<float>(at - static_cast<double>(i));
    const float a = pcm[i];
    const float b = i + 1 < n ? pcm[i + 1] : (v.looping ? pcm[0] : a);
    out[s - from] += gain * (a + (b - a) * frac);
  }
}
}  // namespace

void AudioSystem::Render(int64_t from, int64_t to) {
  mix_.resize(static_cast<size_t>(to - mixStart_), 0.f);
  float* out = mix_.data();
  for (AudioSource* s : sources_) {
    // The gain read here applies to the whole span, so a change of volume reaches back to the last
    // CatchUp.
    const float sourceGain = s->volume_ * (s->outputAudioMixerGroup ? s->outputAudioMixerGroup->gain() : 1.f);
    for (const AudioSource::Voice& v : s->voices_) {
      if (!v.clip->pcm) continue;
      const int64_t a = std::max(from, SampleAt(v.start));
      // A voice without an end has an infinite one, which cannot be converted to a sample number.
      const int64_t b = std::isinf(v.end) ? to : std::min(to, SampleAt(v.end));
      if (a < b) MixVoice(v, *v.clip, a, b, sourceGain * v.scale, out + (a - mixStart_));
    }
  }
}

}  // namespace eng
