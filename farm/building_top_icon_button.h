#pragma once
// One icon now shown over a building or a farm object. Identified by kind,
// slot and icon kind; the farm shows at most one per identity.
#include <string>
#include <utility>

#include "engine/scene/node.h"

namespace sheep {

struct BuildingTopIconButton {
  int buildingType = 0;  // 7 for the other farm objects
  int buildingSlotIndex = 0;
  std::string iconKind;
  eng::Ref<eng::Node> iconTransform;    // carries the button that is tapped
  eng::Ref<eng::Node> holderTransform;  // destroyed to remove the icon

  BuildingTopIconButton(int buildingType, int buildingSlotIndex, std::string iconKind, eng::Node* iconTransform,
                        eng::Node* holderTransform)
      : buildingType(buildingType),
        buildingSlotIndex(buildingSlotIndex),
        iconKind(std::move(iconKind)),
        iconTransform(iconTransform),
        holderTransform(holderTransform) {}
};

}  // namespace sheep
