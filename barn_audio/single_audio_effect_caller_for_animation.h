#pragma once
// Lets an animation play a named sound effect: its events call
// PlaySingleAudioEffect on this component of the animated object.
#include <string>

#include "engine/scene/component.h"

namespace sheep {

class MainScript;

class SingleAudioEffectCallerForAnimation : public eng::Component {
 public:
  // Found in the running scene when first needed; animated objects are often
  // clones made at run time, so the scene cannot wire it.
  eng::Ref<MainScript> mainscript;

  void VisitRefs(eng::RefVisitor& v) override { v(mainscript); }
  void Start() override;

  void PlaySingleAudioEffect(const std::string& audioCallName);

 private:
  MainScript* Hub();
};

}  // namespace sheep
