#pragma once
// Fits a child into this object's rectangle by scaling it: covering the
// rectangle or being contained in it.
#include "engine/scene/component.h"
#include "engine/scene/node.h"

namespace sheep {

enum class FitType { Cover = 0, Contain = 1 };

class TransformAspectRatioFitter : public eng::Component {
 public:
  eng::Ref<eng::Node> childTransform;
  FitType fitType = FitType::Cover;
  bool disableIfNoChild = false;

  void OnRectSizeChanged() override { FitChildToAspect(); }
  void VisitRefs(eng::RefVisitor& v) override { v(childTransform); }

  // Also called by code that has just placed a new child.
  void FitChildToAspect();
};

}  // namespace sheep
