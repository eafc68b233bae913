#pragma once
// Short animated gesture hints (a pointing hand and the like) shown by the
// tutorials; the next touch dismisses them. A young hint first finishes its
// animation loop so it does not vanish mid-gesture.
#include <string>
#include <vector>

#include "engine/async/task.h"
#include "engine/core/math.h"
#include "engine/scene/component.h"
#include "engine/scene/node.h"

namespace sheep {

class InputInfoScript_Helper;

struct InputInfoObject {
  eng::Ref<eng::Node> info;
  double createdAt = 0;  // runtime clock, seconds
};

class InputInfoScript : public eng::Component {
 public:
  // Hint kinds and the animation state each plays.
  static constexpr const char* kKindTap = "tap";
  static constexpr const char* kKindSwipe = "swipe";
  static constexpr const char* kKindHold = "hold";
  static constexpr const char* kStateTap = "Tap";
  static constexpr const char* kStateSwipe = "Swipe";
  static constexpr const char* kStateHold = "Hold";
  static constexpr double kDismissAtOnceAfterSeconds = 2;

  // Scene configuration.
  eng::Ref<eng::Node> inputInfoPrototype;
  eng::Ref<InputInfoScript_Helper> inputInfoScript_Helper;
  double animationCycleSeconds = 1;  // length of one loop of the hint animations

  std::vector<InputInfoObject> currentInfos;

  void VisitRefs(eng::RefVisitor& v) override;

  eng::Node* ShowInputInfo(const std::string& kind, eng::Node& parent, eng::Vec3 position, float rotation,
                           eng::Vec2 offset, float scale);
  void DismissAll();

 private:
  eng::Task<> FinishThenDestroy(eng::Ref<eng::Node> info, double target, double createdAt);
};

}  // namespace sheep
