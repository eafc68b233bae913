#pragma once
// A stand-in for an animation player: named states on layers, a playback
// speed and boolean parameters. Nothing is sampled; what was asked of it is
// kept in order, so callers (and tests) can read back what would be playing.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/component.h"

namespace eng {

class Animator : public Component {
 public:
  struct State {
    std::string name;
    std::string clip;  // the clip the state plays
    int layer = 0;
  };
  struct PlayRecord {
    std::string state;
    int layer = 0;
    float normalizedTime = 0;
    int64_t frame = 0;
  };

  float speed = 1;

  // Adds a state; the first state of a layer is what that layer plays at first.
  void AddState(std::string name, std::string clip, int layer = 0);
  // Plays a state from a normalized time (0 start, 1 end); a layer of -1
  // means whichever layer holds it. False (and nothing changes) for an
  // unknown state.
  bool Play(std::string_view state, int layer = -1, float normalizedTime = 0);
  // The state a layer is playing (empty when the layer has none).
  std::string CurrentState(int layer = 0) const;
  // The clip a layer is playing (empty when the layer has none).
  std::string CurrentClip(int layer = 0) const;

  void SetBool(std::string_view name, bool value);
  bool GetBool(std::string_view name) const;

  // A trigger stays set until a transition takes it; headless, it stays set
  // until reset. Every SetTrigger is also kept in `triggersFired`.
  void SetTrigger(std::string_view name);
  void ResetTrigger(std::string_view name);
  bool GetTrigger(std::string_view name) const;
  const std::vector<std::string>& triggersFired() const { return triggersFired_; }

  const std::vector<PlayRecord>& plays() const { return plays_; }

 private:
  const State* FindState(std::string_view name, int layer) const;
  std::vector<State> states_;
  std::vector<std::pair<int, std::string>> current_;  // layer, state
  std::vector<std::pair<std::string, bool>> bools_;
  std::vector<std::string> triggers_, triggersFired_;
  std::vector<PlayRecord> plays_;
};

}  // namespace eng
