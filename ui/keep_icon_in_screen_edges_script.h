#pragma once
// Keeps an icon inside given bounds on the screen: it sits where it is wanted
// unless that would leave the bounds, and then is pushed back inside.
#include "engine/core/math.h"
#include "engine/scene/component.h"
#include "engine/scene/node.h"
#include "engine/ui/canvas.h"

namespace sheep {

class KeepIconInScreenEdgesScript : public eng::Component {
 public:
  eng::Ref<eng::Node> EdgeTransform;  // a rectangle
  eng::Ref<eng::ui::Canvas> myRootCanvas;
  eng::Ref<eng::ui::Canvas> edgeRootCanvas;

  eng::Vec3 WantedLocalPosition() const { return wantedLocalPosition_; }
  // Stores the place and clamps at once.
  void SetWantedLocalPosition(eng::Vec3 p);

  void ClampIntoEdges();

  void Start() override;
  void Update() override { ClampIntoEdges(); }
  void VisitRefs(eng::RefVisitor& v) override;

 private:
  eng::Ref<eng::Node> rect_;
  eng::Vec3 wantedLocalPosition_{};
};

}  // namespace sheep
