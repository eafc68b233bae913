#include "ui/vertical_layout_refresh.h"

#include "engine/scene/node.h"
#include "engine/ui/layout.h"

namespace sheep {

void VerticalLayoutRefresh::LateUpdate() {
  if (!dirty_ || !node().activeInHierarchy()) return;
  eng::ui::Layout::RebuildNow(node());
  // Cleared after the rebuild: size notices the rebuild itself caused are
  // not a new request.
  dirty_ = false;
  onRefresh.Invoke();
}

}  // namespace sheep
