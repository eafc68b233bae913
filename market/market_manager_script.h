#pragma once
// The market manager. Here only what other screens call: placing an item
// object as a preview inside an interface cell.
#include "engine/core/math.h"
#include "engine/scene/component.h"
#include "engine/scene/node.h"

namespace sheep {

class MarketManagerScript : public eng::Component {
 public:
  // Scene setting: the preview wrapper that is cloned for every preview. It
  // carries a draw-order group, an aspect-ratio fitter whose child is the
  // holder, and an EasyFindInParent whose part 0 is the holder.
  eng::Ref<eng::Node> objectPictureTemplate;

  // Clones the wrapper over `parent` and a copy of `item` into its holder,
  // sized to scale * size; a zero scale or offset keeps the defaults. Returns
  // the wrapper (none, with an error logged, when the scene lacks the template).
  eng::Node* InstantiateItemPreview(eng::Node& item, eng::Node& parent, eng::Vec2 scale, eng::Vec2 size,
                                    eng::Vec2 offset, int drawOrder, bool fitAspect, float fallbackScale);

  void VisitRefs(eng::RefVisitor& v) override { v(objectPictureTemplate); }
};

// Builds the preview wrapper (hidden) under `parent` and sets it as the
// market's objectPictureTemplate.
eng::Node& BuildItemPreviewTemplate(eng::Node& parent, MarketManagerScript& market);

}  // namespace sheep
