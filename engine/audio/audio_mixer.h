#pragma once
// Mixers: groups that a source outputs to, each routed to a parent group
// (possibly of another mixer), and named parameters in decibels that set a
// group's volume. A group's gain is its own volume times its parent's, down
// to the group that feeds the device.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace eng {

class AudioMixer;

class AudioMixerGroup {
 public:
  const std::string& name() const { return name_; }
  const std::shared_ptr<AudioMixerGroup>& output() const { return output_; }
  // Linear gain of this group and every group it feeds.
  float gain() const;

 private:
  friend class AudioMixer;
  struct Parameters;
  std::string name_;
  std::string volumeParameter_;  // empty: 0 dB
  std::shared_ptr<Parameters> parameters_;
  std::shared_ptr<AudioMixerGroup> output_;
};

class AudioMixer {
 public:
  // A mixer with one group, "Master", that feeds `output` (none: the device)
  // and whose volume is the exposed parameter `masterParameter` (none: fixed).
  explicit AudioMixer(std::string name, std::string masterParameter = {},
                      std::shared_ptr<AudioMixerGroup> output = nullptr);

  const std::string& name() const { return name_; }
  const std::shared_ptr<AudioMixerGroup>& master() const { return groups_.front(); }
  // A group feeding `parent` (none: the master), its volume set by `volumeParameter`.
  std::shared_ptr<AudioMixerGroup> AddGroup(const std::string& name, std::string volumeParameter,
                                            std::shared_ptr<AudioMixerGroup> parent = nullptr);
  std::shared_ptr<AudioMixerGroup> Group(const std::string& name) const;

  // Sets an exposed parameter; false (and nothing changes) for a name no
  // group exposes.
  bool SetFloat(const std::string& name, float dB);
  std::optional<float> GetFloat(const std::string& name) const;

  static float DbToGain(float dB);

 private:
  std::string name_;
  std::shared_ptr<AudioMixerGroup::Parameters> parameters_;
  std::vector<std::shared_ptr<AudioMixerGroup>> groups_;
};

struct AudioMixerGroup::Parameters {
  std::map<std::string, float> dB;  // every exposed name, 0 dB until set
};

}  // namespace eng
