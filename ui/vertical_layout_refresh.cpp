#include "ui/vertical_layout_refresh.h"

#include "engine/scene/node.h"
#include "engine/ui/layout.h"

namespace sheep {
namespace {
// Late among late steps, so content changed by any other component's late
// step of the frame is laid out in the same frame.
const bool kOrderSet = (eng::SetExecutionOrder<VerticalLayoutRefresh>(1000), true);
}  // namespace

void VerticalLayoutRefresh::LateUpdate() {
  (void)kOrderSet;
  if (!dirty_ || !node().activeInHierarchy()) return;
  eng::ui::Layout::RebuildNow(node());
  // Cleared after the rebuild: size notices the rebuild itself caused are
  // not a new request.
  dirty_ = false;
  onRefresh.Invoke();
}

}  // namespace sheep
