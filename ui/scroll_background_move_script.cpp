/*
 * Sets the background's height from its start position plus the scaled content height, so repeated
 * events do not add up: content at 40 with a multiplier of 0.5 puts it 20 above its start.
 */
#include "ui/scroll_background_move_script.h"

#include "engine/core/signal.h"

namespace sheep {

void ScrollBackgroundMoveScript::VisitRefs(eng::RefVisitor& v) { v(scrollContent); }

void ScrollBackgroundMoveScript::MoveWithScroll(eng::Vec2) {
  eng::Node* content = scrollContent.get();
  if (!content) return;
  eng::Transform& own = node().transform();
  eng::Vec3 p = own.localPosition();
  p.y = startLocalPosition_.y + content->transform().localPosition().y * moveMultiplier;
  own.SetLocalPosition(p);
}

}  // namespace sheep
