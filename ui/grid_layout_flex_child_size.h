#pragma once
// Widens a grid's cells so whole columns fill the available width, optionally
// letting the first cell span several columns (empty spacer children take
// the cells it covers).
#include <vector>

#include "engine/core/math.h"
#include "engine/scene/component.h"
#include "engine/scene/node.h"
#include "engine/ui/layout.h"

namespace sheep {

class GridLayoutChangeHeight;

class GridLayoutFlexChildSize : public eng::Component {
 public:
  static constexpr const char* kSpacerName = "FlexSpacer";

  eng::Vec2 minChildSize{100, 100};  // smallest cell; its ratio gives the cell height
  float maxGridWidth = 0;            // 0 or less: no limit
  float maxChildWidth = 0;           // 0: no limit
  bool UseGridCellSizeInputAsMin = false;
  bool FlexToEndIfOneRow = false;
  bool DontChangeCellHeight = false;
  eng::Ref<eng::Node> customHolderParentToSetHeight;  // gets the grid's height delta
  eng::Ref<eng::Node> firstChildToExpand;
  int firstChildAllowExpandUpTo = 0;  // below 2: no spanning
  float topPositionGap = 0;
  bool logging = false;

  // Recomputes columns and cell size now; called after cells are added or removed.
  void SetNewChildSizeToFit();

  bool ready() const { return ready_; }
  const std::vector<eng::Ref<eng::Node>>& spacers() const { return spacers_; }

  void OnEnable() override;
  void Start() override;
  void OnRectSizeChanged() override;

  void VisitRefs(eng::RefVisitor& v) override {
    v(customHolderParentToSetHeight);
    v(firstChildToExpand);
    v(grid_);
    v(heightComponent_);
    v(spacers_);
  }

 private:
  void Find();
  void FitIfReady();
  eng::Task<> FirstFit();
  // Takes a spacer out of the grid now; the object itself goes at the end of the phase.
  void RemoveSpacer(eng::Node& spacer);

  eng::Ref<eng::ui::GridLayout> grid_;
  eng::Ref<GridLayoutChangeHeight> heightComponent_;
  bool hasRect_ = false;
  bool ready_ = false;
  bool fitting_ = false;  // our own writes notify us; the running fit covers them
  std::vector<eng::Ref<eng::Node>> spacers_;
};

}  // namespace sheep
