// Layered playback: every layer a loop of whole bars, played gaplessly by two
// sources that take turns on the audio clock, in phase with the music clock,
// audible loop by loop as its bar pattern says.
#include <cmath>

#include "barn_audio/audio_player_manager.h"
#include "core/main_script.h"
#include "engine/audio/audio_system.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/random_sources.h"
#include "engine/scene/node.h"
#include "engine/scene/world.h"

namespace sheep {
namespace {
using Level = AudioCategoryLevel;
// Turns a catalogue entry into sound on the shared music clock, and a primary loop into a group of
// such loops. Each loop runs as its own routine with two sources: while one plays, the other is
// scheduled for the moment the next loop is due. A routine ends itself once its layer's cut-off
// time passes its own start time, so a layer is replaced by raising the cut-off and starting new
// loops. The patterns of a group are made one after another, because each is given those already
// made.
constexpr double kWake = 0.5;       // the routine stays one loop ahead at this pace
constexpr double kLead = 0.5;       // a first loop is scheduled this far ahead
// Seconds. kGone has to stay longer than kFadeOut, or the sources would be destroyed while still
// audible.
constexpr float kFadeIn = 4, kFadeOut = 1, kGone = 2;
// Positive bars sound and negative bars rest: 32 bars on, 16 off, 16 on.
const BarPattern kBaseWithPrimaries = {16, 16, -16, 16};

int Draw(int from, int to) { return eng::GameRandom().Range(from, to); }
}  // namespace

// A loop lives while its start time is at or after this value. Equality counts as alive, so a
// caller can use one timestamp both to retire the old loops and to start the new ones.
float AudioPlayerManager::FadeOutTimeOf(Level level) const {
  switch (level) {
    case Level::Base: return fade_out_if_started_before_time_for_base;
    case Level::Primary: return fade_out_if_started_before_time_for_primary;
    case Level::Secondary: return fade_out_if_started_before_time_for_secondary;
    case Level::Environment: break;
  }
  return fade_out_if_started_before_time_for_environment;
}

std::shared_ptr<eng::AudioMixerGroup> AudioPlayerManager::GroupOf(Level level) const {
  switch (level) {
    case Level::Base: return MainMusicMixer_BaseGroup;
    case Level::Environment: return MainMusicMixer_EnvironmentGroup;
    case Level::Primary:
    case Level::Secondary: break;
  }
  return MainMusicMixer_PrimaryAndSecondaryGroup;
}

// An entry that was not found, or has no clip, starts nothing. startTime is the stamp compared
// with the cut-off, not the moment the sound begins.
void AudioPlayerManager::StartLayerLoop(const std::optional<AudioCategorizedObject>& entry, float startTime,
                                        std::optional<BarPattern> pattern) {
  if (!entry || !entry->audioClip) return;
  StartRoutine(LayerLoopRoutine(*entry, startTime, std::move(pattern)), "layer loop");
}

eng::Task<> AudioPlayerManager::LayerLoopRoutine(AudioCategorizedObject entry, float startTime,
                                                 std::optional<BarPattern> pattern) {
  const Level level = entry.categoryLevel;
  eng::Ref<eng::AudioSource> sources[2];
  for (eng::Ref<eng::AudioSource>& s : sources) {
    auto& made = node().Add<eng::AudioSource>();
    made.outputAudioMixerGroup = GroupOf(level);
    made.SetLoop(false);
    made.playOnAwake = false;
    made.clip = entry.audioClip;
    s = eng::Ref<eng::AudioSource>(made);
  }
  eng::Ref<eng::AudioSource>& A = sources[0];
  eng::Ref<eng::AudioSource>& B = sources[1];
  const double L = LoopSeconds(entry.loopBars);
  const float levelVolume = level == Level::Secondary ? 0.8f : 1.f;
  double startA = 0, startB = 0;
  int k = 0;
  eng::RoutineHandle fadeA, fadeB;
  auto volumeOf = [&](int loop) {
    return IsLoopAudible(loop, entry.loopBars, pattern ? &*pattern : nullptr) ? levelVolume : 0.f;
  };

  while (A && B && startTime >= FadeOutTimeOf(level)) {
    if (level == Level::Base) {
      // Read again at each wake, so a change of the primary volume reaches the base layer while it
      // plays. Loops already scheduled keep the volume they were given.
      const PlayerData* d = Data();
      pattern = d && d->primaryAndSecondaryVolumeLevel > 0 ? std::optional(kBaseWithPrimaries) : std::nullopt;
    }
    const bool aOn = A->isPlaying(), bOn = B->isPlaying();
    if (!aOn && !bOn) {
      // Joins the music clock mid-loop: the next boundary is where B begins.
      const double t0 = eng::Audio::dspTime() + kLead;
      // With L = 8 s and t0 21 s after the clock start, offset is 5: A plays its last 3 s and B
      // begins at 24 s, a multiple of 8.
      const double offset = std::fmod(t0 - musicClockStart, L);
      startA = t0;
      startB = t0 + L - offset;
      A->SetTime(offset);
      A->PlayScheduled(startA);
      B->SetTime(0);
      B->PlayScheduled(startB);
      A->SetVolume(0);
      B->SetVolume(0);
      fadeA = FadeSourceVolume(A, kFadeIn, volumeOf(k));
      fadeB = FadeSourceVolume(B, kFadeIn, volumeOf(k + 1));
      // A took loop k and B loop k + 1. The count runs from this routine's own start, so the
      // partial first loop uses up a whole loop of the pattern.
      k += 2;
    } else if (aOn != bOn) {
      eng::Ref<eng::AudioSource>& idle = aOn ? B : A;
      double& idleStart = aOn ? startB : startA;
      // Counted from the other source's scheduled start, not from the current time, so a late wake
      // adds no drift.
      idleStart = (aOn ? startA : startB) + L;
      idle->SetTime(0);
      idle->PlayScheduled(idleStart);
      idle->SetVolume(volumeOf(k));
      ++k;
    }
    eng::Seconds wake{kWake};
    co_await wake;
  }
  // Superseded: fade out, then the sources go.
  StopRoutine(fadeA);
  StopRoutine(fadeB);
  for (eng::Ref<eng::AudioSource>& s : sources)
    if (s) FadeSourceVolume(s, kFadeOut, 0);
  eng::Seconds gone{kGone};
  co_await gone;
  for (eng::Ref<eng::AudioSource>& s : sources)
    if (s) eng::Destroy(*s);
}

namespace {
struct GroupPatternRule {
  int spread, jitter, chance, extra;
  bool strict;
};
// Per secondary level 1-3: the primary members' and the secondary members' rule,
// and the span of the filler draw per silent slot.
struct LevelRules {
  // Passed on to MakeBarPattern as they stand.
  GroupPatternRule primary, secondary;
  // The draw gives 0 to fillerSpan - 1, where 0 is a primary filler and 1 a secondary one. A span
  // of 3 leaves about a third of the silent slots silent; a span of 2 fills each.
  int fillerSpan;
};
constexpr LevelRules kLevelRules[] = {
    {{1, 0, 1, 0, true}, {1, 1, 0, 5, false}, 3},
    {{1, 1, 2, 1, true}, {1, 2, 1, 4, false}, 2},
    {{1, 3, 1, 2, false}, {1, 2, 1, 4, false}, 2},
};

// Level 0: each member plays 16 bars in turn.
BarPattern TurnPattern(int i, int n) {
  // For three members: {16, -32}, {-16, 16, -16} and {-32, 16}. Each sums to 16 * n bars, which
  // keeps the turns aligned when the patterns repeat.
  BarPattern p;
  if (i > 0) p.push_back(-16 * i);
  p.push_back(16);
  if (i < n - 1) p.push_back(-16 * (n - 1 - i));
  return p;
}
}  // namespace

void AudioPlayerManager::ArrangePrimaryGroup(const AudioCategorizedObject& primary, float startTime) {
  using Member = std::optional<AudioCategorizedObject>;
  // Clips missing from the catalogue stay as empty members, so the counts and slots still include
  // them.
  std::vector<Member> P{primary}, S;
  for (const auto& clip : primary.switchableAudioClips) P.push_back(FindCatalogueEntry(clip));
  for (const auto& clip : primary.secondaryAudioClips) S.push_back(FindCatalogueEntry(clip));
  const int level = IncludeSecondaryLevel();
  if (level == 3) {
    if (Member extra = PickNewCandidate(primaryCandidates, P)) P.push_back(std::move(extra));
    if (Member extra = PickNewCandidate(secondaryCandidates, S)) S.push_back(std::move(extra));
  }
  if (S.empty())
    if (Member extra = PickNewCandidate(secondaryCandidates, S)) S.push_back(std::move(extra));

  const int N = static_cast<int>(P.size()), M = static_cast<int>(S.size());
  if (level <= 0) {
    // Secondary members are not started at this level. An empty member leaves its 16 bars silent.
    for (int i = 0; i < N; ++i) StartLayerLoop(P[i], startTime, TurnPattern(i, N));
    return;
  }
  const LevelRules& rules = kLevelRules[std::min(level, 3) - 1];
  // Handed to each MakeBarPattern call, so the order matters: primaries are placed first and
  // secondaries after them.
  std::vector<BarPattern> all;
  eng::Random& random = eng::GameRandom();
  auto arrange = [&](const std::vector<Member>& members, const GroupPatternRule& r, bool primaries) {
    const int count = static_cast<int>(members.size());
    for (int i = 0; i < count; ++i) {
      // A member that plays nothing still holds its slots against later ones.
      all.push_back(MakeBarPattern(i, count, r.spread, r.jitter, r.chance, r.extra, all, primaries && i == 0,
                                   !primaries, r.strict, random));
      StartLayerLoop(members[i], startTime, all.back());
    }
  };
  arrange(P, rules.primary, true);
  arrange(S, rules.secondary, false);

  const std::vector<int> counts = CountActivePatterns(all);
  BarPattern primaryFiller(counts.size(), -16), secondaryFiller(counts.size(), -16);
  for (size_t s = 0; s < counts.size(); ++s) {
    // Counts {1, 0, 2, 0} with draws 0 and 1 give the primary filler {-16, 16, -16, -16} and the
    // secondary filler {-16, -16, -16, 16}.
    if (counts[s] != 0) continue;
    const int pick = Draw(0, rules.fillerSpan);
    if (pick == 0) primaryFiller[s] = 16;
    if (pick == 1) secondaryFiller[s] = 16;
  }
  all.push_back(primaryFiller);
  all.push_back(secondaryFiller);
  StartLayerLoop(P.front(), startTime, primaryFiller);
  // The guard keeps the draw from indexing an empty list.
  if (M > 0) StartLayerLoop(S[static_cast<size_t>(Draw(0, M))], startTime, secondaryFiller);
}

}  // namespace sheep
