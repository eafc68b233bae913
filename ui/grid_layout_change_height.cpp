/*
 * Derives a row count from the grid's width and active children and writes the resulting height
 * into its own size delta. Start looks up the grid and the rect; a recalculation asked for before
 * that only sets pending_, which OnEnable retries. Relayout requests go out last, once the new
 * height is in place.
 */
#include "ui/grid_layout_change_height.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/log.h"
#include "engine/scene/node.h"
#include "ui/vertical_layout_refresh.h"

namespace sheep {

bool GridLayoutChangeHeight::Found() const { return grid_ && hasRect_ && node().rect(); }

void GridLayoutChangeHeight::Start() {
  grid_ = node().Get<eng::ui::GridLayout>();
  hasRect_ = node().rect() != nullptr;
  RecalculateGridHeight();
}

void GridLayoutChangeHeight::OnEnable() {
  if (!pending_) return;
  pending_ = false;
  RecalculateGridHeight();
}

void GridLayoutChangeHeight::OnRectSizeChanged() {
  // Early resize notices are dropped rather than marked pending, since Start recalculates anyway.
  if (Found()) RecalculateGridHeight();
}

void GridLayoutChangeHeight::RecalculateGridHeight() {
  if (!Found()) {
    pending_ = true;
    return;
  }
  if (recalculating_) return;
  recalculating_ = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{recalculating_};

  eng::ui::GridLayout& grid = *grid_;
  eng::RectTransform& rect = *node().rect();
  const float width = rect.rect().width;
  const float step = grid.spacing.x + grid.cellSize.x;
  double raw = 0;
  // A row of n cells has only n - 1 gaps, so one spacing is added before dividing: width 320, cell
  // 100 and spacing 10 give 330 / 110 = 3. The tiny addend keeps an exact fit from rounding down
  // to 2.
  if (step > 0) raw = (width - grid.padding.left - grid.padding.right + grid.spacing.x + 0.00001) / step;
  // A width that holds no whole cell (or a cell of no width) still shows one
  // column rather than dividing by zero.
  int columns = 1;
  if (std::isfinite(raw)) columns = static_cast<int>(std::clamp(std::floor(raw), 1.0, 1e6));

  int active = 0;
  for (eng::Node* child : node().Children())
    if (child->activeSelf()) ++active;
  // Integer division rounded up: 7 children in 3 columns give 9 / 3 = 3 rows.
  const int rows = (active + columns - 1) / columns;
  const float height = grid.cellSize.y * rows + grid.spacing.y * (rows - 1) + grid.padding.top + grid.padding.bottom;

  rect.SetSizeDelta({rect.sizeDelta().x, height});

  if (eng::Node* parent = node().parent()) {
    if (auto* refresh = parent->Get<VerticalLayoutRefresh>()) refresh->SetDirty();
    if (eng::Node* grand = parent->parent())
      if (auto* refresh = grand->Get<VerticalLayoutRefresh>()) refresh->SetDirty();
  }

  if (logging) {
    eng::Log::Info("grid height " + node().name + ": columns raw " + std::to_string(raw) + ", rounded " +
                   std::to_string(columns));
    eng::Log::Info("grid height " + node().name + ": children " + std::to_string(active) + ", columns " +
                   std::to_string(columns) + ", rows " + std::to_string(rows) + ", height " +
                   std::to_string(height));
  }
}

}  // namespace sheep
