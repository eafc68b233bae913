/*
 * Works out how many minimum-width cells fit the available width, then stretches the cells to use
 * up the remainder. Start puts the first fit off by a short wait; enables and resizes go through
 * FitIfReady, while SetNewChildSizeToFit can also be called directly. A fit settles spacers, final
 * column count, cell size, the first child's span, the grid's height and the optional holder in
 * that order, because later steps read earlier results.
 */
#include "ui/grid_layout_flex_child_size.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/log.h"
#include "engine/runtime/engine.h"
#include "engine/scene/world.h"
#include "ui/grid_layout_change_height.h"

namespace sheep {

void GridLayoutFlexChildSize::Find() {
  grid_ = node().Get<eng::ui::GridLayout>();
  hasRect_ = node().rect() != nullptr;
  heightComponent_ = node().Get<GridLayoutChangeHeight>();
  // A fit writes cellSize too, so reading it here after one would take the widened cell as the
  // minimum.
  if (grid_ && UseGridCellSizeInputAsMin) minChildSize = grid_->cellSize;
}

void GridLayoutFlexChildSize::Start() {
  Find();
  StartRoutine(FirstFit(), "first flex fit");
}

eng::Task<> GridLayoutFlexChildSize::FirstFit() {
  // One step later, once the rect has its size from the canvas and parents.
  co_await eng::Seconds{0.001};
  ready_ = true;
  SetNewChildSizeToFit();
}

void GridLayoutFlexChildSize::FitIfReady() {
  if (!grid_ || !hasRect_) return;
  // An object enabled later in the game need not wait for FirstFit, as the clock shows the startup
  // step is over.
  if (ready_ || eng::Time::time() >= 0.001) SetNewChildSizeToFit();
}

void GridLayoutFlexChildSize::OnEnable() { FitIfReady(); }
void GridLayoutFlexChildSize::OnRectSizeChanged() { FitIfReady(); }

void GridLayoutFlexChildSize::RemoveSpacer(eng::Node& spacer) {
  // Cells are counted by activeSelf, so this keeps the spacer out of the height computed later in
  // the same fit.
  spacer.SetActive(false);
  eng::World::Current().Destroy(spacer);
}

void GridLayoutFlexChildSize::SetNewChildSizeToFit() {
  if (!grid_ || !hasRect_) Find();
  if (!grid_ || !node().rect()) return;
  if (fitting_) return;
  fitting_ = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{fitting_};

  eng::ui::GridLayout& grid = *grid_;
  eng::RectTransform& rect = *node().rect();
  const float spacing = grid.spacing.x;

  int active = 0;
  for (eng::Node* child : node().Children())
    if (child->activeSelf()) ++active;

  float width = rect.rect().width;
  if (maxGridWidth > 0 && maxGridWidth < width) width = maxGridWidth;
  const float available = width - grid.padding.left - grid.padding.right;
  if (logging) eng::Log::Info("flex grid " + node().name + ": available width " + std::to_string(available));
  // The negated test also stops NaN; returning here leaves spacers and cell size as they were.
  if (!(available > 0) || !std::isfinite(available)) return;

  const float step = spacing + minChildSize.x;
  double raw = step > 0 ? (available + spacing) / step : 0;
  int columns = std::isfinite(raw) ? static_cast<int>(std::clamp(std::floor(raw), 0.0, 1e6)) : 0;
  if (logging)
    eng::Log::Info("flex grid " + node().name + ": columns " + std::to_string(columns) + ", active " +
                   std::to_string(active));

  const int upTo = firstChildAllowExpandUpTo;
  if (firstChildToExpand) {
    if (upTo >= 2) {
      if (columns >= upTo && static_cast<int>(spacers_.size()) < upTo - 1) {
        while (static_cast<int>(spacers_.size()) < upTo - 1) {
          eng::Node& spacer = eng::World::Current().CreateObject(kSpacerName, &node());
          // Index 1 is right behind the leading child, where its span reaches. With upTo at 3, two
          // spacers are made and the active count grows by 2.
          spacer.SetSiblingIndex(1);
          spacers_.emplace_back(&spacer);
          ++active;
        }
      } else if (columns < upTo && static_cast<int>(spacers_.size()) >= upTo) {
        while (static_cast<int>(spacers_.size()) > upTo - 1) {
          if (eng::Node* spacer = spacers_.front().get()) {
            if (spacer->activeSelf()) --active;
            RemoveSpacer(*spacer);
          }
          spacers_.erase(spacers_.begin());
        }
      }
    } else {
      for (auto& ref : spacers_) {
        if (eng::Node* spacer = ref.get()) {
          if (spacer->activeSelf()) --active;
          RemoveSpacer(*spacer);
        }
      }
      spacers_.clear();
    }
  }

  // With 2 active children and room for 5 columns, the cells share the width as 2 columns. A fixed
  // column count on the grid overrides this.
  if (FlexToEndIfOneRow && active < columns) columns = active;
  if (grid.constraint == eng::ui::GridLayout::Constraint::FixedColumnCount && grid.constraintCount >= 1)
    columns = grid.constraintCount;
  // No whole cell fits (or no child is active): one full-width column.
  columns = std::max(columns, 1);

  // Available 350, spacing 10 and 3 columns give 360 / 3 - 10 = 110; three such cells and two gaps
  // fill 350 again.
  float cellWidth = columns >= 2 ? (available + spacing) / columns - spacing : available;
  if (maxChildWidth > 0 && cellWidth > maxChildWidth) cellWidth = maxChildWidth;

  if (cellWidth != grid.cellSize.x) {
    float cellHeight = minChildSize.y;
    if (!DontChangeCellHeight) {
      if (minChildSize.x > 0)
        cellHeight = cellWidth * (minChildSize.y / minChildSize.x);
      else
        eng::Log::Warn("flex grid " + node().name + ": minimum cell width is not above 0; cell height kept at " +
                       std::to_string(minChildSize.y));
    }
    grid.cellSize = {cellWidth, cellHeight};
    eng::ui::Layout::MarkDirty(node());
  }

  if (eng::Node* first = firstChildToExpand.get(); first && first->rect()) {
    // The span shrinks with the columns: upTo 3 in a 2-column grid covers 2 cells and the gap
    // between them.
    const int span = std::max(1, std::min(columns, upTo));
    first->rect()->SetSizeWithCurrentAnchors(eng::Axis::Horizontal, grid.cellSize.x * span + spacing * (span - 1));
    first->rect()->SetSizeWithCurrentAnchors(eng::Axis::Vertical, grid.cellSize.y);
  }

  // Must come before the holder block, which copies the height delta this call writes.
  if (GridLayoutChangeHeight* height = heightComponent_.get()) height->OnRectSizeChanged();

  if (eng::Node* holder = customHolderParentToSetHeight.get(); holder && holder->rect()) {
    eng::RectTransform& h = *holder->rect();
    h.SetSizeDelta({h.sizeDelta().x, rect.sizeDelta().y});
    eng::Vec3 p = rect.localPosition();
    rect.SetLocalPosition({p.x, -topPositionGap, p.z});
  }
}

}  // namespace sheep
