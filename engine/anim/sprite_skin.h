#pragma once
// A bone rig of a two-dimensional skinned sprite: its bones are named nodes
// that code moves and rotates (the sprite itself is not deformed here).
#include <string_view>
#include <vector>

#include "engine/scene/component.h"
#include "engine/scene/node.h"

namespace eng {

class SpriteSkin : public Component {
 public:
  std::vector<Ref<Node>> bones;

  void VisitRefs(RefVisitor& v) override { v(bones); }
  // The first live bone of that name, or null.
  Node* FindBone(std::string_view name) const {
    for (const auto& b : bones)
      if (b && b->name == name) return b.get();
    return nullptr;
  }
};

}  // namespace eng
