/*
 * Keeps decibel parameters and turns them into linear gains by walking from a group along its
 * outputs. A mixer and its groups share one parameter table, so a value set through the mixer
 * takes effect at the next gain call without touching the groups. The walk looks each group up in
 * its own table, which lets a chain go on into another mixer.
 */
#include "engine/audio/audio_mixer.h"

#include <cmath>

#include "engine/audio/audio_system.h"

namespace eng {

// An amplitude ratio: 0 dB gives 1, -20 dB gives 0.1 and -80 dB still gives 0.0001.
float AudioMixer::DbToGain(float dB) { return std::pow(10.f, dB / 20.f); }

float AudioMixerGroup::gain() const {
  float g = 1;
  for (const AudioMixerGroup* group = this; group; group = group->output_.get()) {
    if (group->volumeParameter_.empty()) continue;
    auto it = group->parameters_->dB.find(group->volumeParameter_);
    if (it != group->parameters_->dB.end()) g *= AudioMixer::DbToGain(it->second);
  }
  return g;
}

AudioMixer::AudioMixer(std::string name, std::string masterParameter, std::shared_ptr<AudioMixerGroup> output)
    : name_(std::move(name)), parameters_(std::make_shared<AudioMixerGroup::Parameters>()) {
  auto master = std::make_shared<AudioMixerGroup>();
  master->name_ = "Master";
  master->parameters_ = parameters_;
  master->output_ = std::move(output);
  master->volumeParameter_ = std::move(masterParameter);
  if (!master->volumeParameter_.empty()) parameters_->dB[master->volumeParameter_] = 0;
  groups_.push_back(std::move(master));
}

std::shared_ptr<AudioMixerGroup> AudioMixer::AddGroup(const std::string& name, std::string volumeParameter,
                                                      std::shared_ptr<AudioMixerGroup> parent) {
  auto group = std::make_shared<AudioMixerGroup>();
  group->name_ = name;
  group->parameters_ = parameters_;
  group->output_ = parent ? std::move(parent) : master();
  group->volumeParameter_ = std::move(volumeParameter);
  // emplace leaves an existing entry alone, so a second group exposing the same name shares the
  // level already set.
  if (!group->volumeParameter_.empty()) parameters_->dB.emplace(group->volumeParameter_, 0.f);
  groups_.push_back(group);
  return group;
}

std::shared_ptr<AudioMixerGroup> AudioMixer::Group(const std::string& name) const {
  // Names are not kept unique; the group added first wins.
  for (const auto& g : groups_)
    if (g->name_ == name) return g;
  return nullptr;
}

bool AudioMixer::SetFloat(const std::string& name, float dB) {
  auto it = parameters_->dB.find(name);
  if (it == parameters_->dB.end()) return false;
  // What played before the change is mixed at the old level.
  AudioSystem* audio = AudioSystem::Running();
  if (audio) audio->CatchUp();
  it->second = dB;
  if (audio) audio->LogParameter(name_, name, dB);
  return true;
}

std::optional<float> AudioMixer::GetFloat(const std::string& name) const {
  auto it = parameters_->dB.find(name);
  if (it == parameters_->dB.end()) return std::nullopt;
  return it->second;
}

}  // namespace eng
