#pragma once
// Shows a sprite as two halves on two renderers, so each half can move on
// its own.
#include <memory>

#include "engine/anim/sprite_renderer.h"
#include "engine/gfx/image.h"
#include "engine/scene/component.h"
#include "engine/ui/sprite.h"

namespace sheep {

class SplitDrawSprite : public eng::Component {
 public:
  std::shared_ptr<const eng::ui::Sprite> originalSprite;
  eng::Ref<eng::SpriteRenderer> leftRenderer;
  eng::Ref<eng::SpriteRenderer> rightRenderer;

  void Start() override;
  void VisitRefs(eng::RefVisitor& v) override;

 private:
  std::shared_ptr<eng::Image> leftTexture_, rightTexture_;
};

}  // namespace sheep
