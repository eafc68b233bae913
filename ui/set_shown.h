#pragma once
// Shows or hides a scene node; a node that is not there (or gone) is left alone.
#include "engine/core/object.h"
#include "engine/scene/node.h"

namespace sheep {

inline void SetShown(eng::Node* node, bool shown) {
  if (node) node->SetActive(shown);
}
inline void SetShown(const eng::Ref<eng::Node>& node, bool shown) { SetShown(node.get(), shown); }

}  // namespace sheep
