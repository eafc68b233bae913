#pragma once
// A mixer with named parameters in decibels, as the music player drives it.
// Headless: levels are kept, not heard.
#include <map>
#include <optional>
#include <string>

namespace eng {

class AudioMixer {
 public:
  void SetFloat(const std::string& name, float dB) { values_[name] = dB; }
  std::optional<float> GetFloat(const std::string& name) const {
    auto it = values_.find(name);
    if (it == values_.end()) return std::nullopt;
    return it->second;
  }

 private:
  std::map<std::string, float> values_;
};

}  // namespace eng
