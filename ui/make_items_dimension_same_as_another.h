/*
 * Declares a component that copies at start and whenever the rect of its own object changes size,
 * with options for the axes, the position and the scale.
 */
#pragma once
// Copies one object's size (and optionally its position) to a list of others.
#include <vector>

#include "engine/scene/component.h"
#include "engine/scene/node.h"

namespace sheep {

enum class MakeDimensionsSameOption { WidthAndHeight = 0, OnlyWidth = 1, OnlyHeight = 2 };

class MakeItemsDimensionSameAsAnother : public eng::Component {
 public:
  std::vector<eng::Ref<eng::Node>> items;
  MakeDimensionsSameOption makeDimensionsSameOption = MakeDimensionsSameOption::WidthAndHeight;
  eng::Ref<eng::Node> targetObject;
  bool makePositionSame = false;
  bool useLossyScale = false;
  // Start then repeats the copy after 1, 2, 3, 4 and 5 seconds.
  bool recheckOnStartAgain = false;
  // Checked at the beginning of each copy, so delayed rechecks skip too while it is set.
  bool hold = false;

  void Start() override;
  void OnRectSizeChanged() override { MakeDimensionsSame(); }
  void VisitRefs(eng::RefVisitor& v) override {
    v(items);
    v(targetObject);
  }

  void MakeDimensionsSame();

 private:
  eng::Task<> CopyAfter(double seconds);
};

}  // namespace sheep
