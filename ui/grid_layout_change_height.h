#pragma once
// Sizes a grid's height to the rows its active children fill at the current
// width, then asks the relayout components of the parent and grandparent.
#include "engine/scene/component.h"
#include "engine/ui/layout.h"

namespace sheep {

class GridLayoutChangeHeight : public eng::Component {
 public:
  bool logging = false;

  // Recomputes the height now; other features call it after filling the grid.
  void RecalculateGridHeight();
  bool pending() const { return pending_; }

  void OnEnable() override;
  void Start() override;
  void OnRectSizeChanged() override;

  void VisitRefs(eng::RefVisitor& v) override { v(grid_); }

 private:
  bool Found() const;

  eng::Ref<eng::ui::GridLayout> grid_;
  bool hasRect_ = false;
  bool pending_ = false;
  bool recalculating_ = false;  // our own resize notifies us; nothing new to compute then
};

}  // namespace sheep
