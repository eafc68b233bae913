#pragma once
// Lists a template's parts by index, so code reaches the parts of every copy
// of the template the same way. Clones re-point both lists into the copy.
#include <vector>

#include "engine/scene/component.h"
#include "engine/scene/node.h"

namespace sheep {

class EasyFindInParent : public eng::Component {
 public:
  std::vector<eng::Ref<eng::Node>> easyAccess;           // set in the scene
  std::vector<eng::Ref<eng::Node>> emptyReservedAccess;  // filled by code at run time

  // The part at `index`, or null when the list is shorter or the part is gone.
  eng::Node* Part(size_t index) const { return index < easyAccess.size() ? easyAccess[index].get() : nullptr; }

  void VisitRefs(eng::RefVisitor& v) override {
    v(easyAccess);
    v(emptyReservedAccess);
  }
};

// The part at `index` of a node's part list; null when the node, its list or the part is missing.
inline eng::Node* PartOf(eng::Node* node, size_t index) {
  const EasyFindInParent* parts = node ? node->Get<EasyFindInParent>() : nullptr;
  return parts ? parts->Part(index) : nullptr;
}

}  // namespace sheep
