#pragma once
// Enabled while gesture hints are shown: the next touch dismisses them.
#include "engine/scene/component.h"

namespace sheep {

class InputInfoScript;

class InputInfoScript_Helper : public eng::Component {
 public:
  eng::Ref<InputInfoScript> inputInfoScript;  // set in the scene

  void Update() override;
  void VisitRefs(eng::RefVisitor& v) override { v(inputInfoScript); }
};

}  // namespace sheep
