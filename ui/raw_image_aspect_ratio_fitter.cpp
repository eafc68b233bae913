/*
 * Whenever this object's rectangle changes size, resizes the image to keep its texture's aspect. A
 * missing or zero-sized texture, or an empty rectangle, leaves the size alone, which also keeps
 * the divisions away from zero.
 */
#include "ui/raw_image_aspect_ratio_fitter.h"

namespace sheep {

void RawImageAspectRatioFitter::FitRawImage() {
  eng::ui::RawImage* image = rawImage.get();
  if (!image) return;
  const bool hasTexture = image->texture && image->texture->width > 0 && image->texture->height > 0;
  if (disableIfEmpty) image->node().SetActive(hasTexture);
  if (!hasTexture) return;
  eng::RectTransform* own = node().rect();
  eng::RectTransform* target = image->node().rect();
  if (!own || !target) return;
  const float t = static_cast<float>(image->texture->width) / static_cast<float>(image->texture->height);
  const eng::Vec2 s = own->size();
  if (s.x <= 0 || s.y <= 0) return;
  const eng::Vec2 byHeight{t * s.y, s.y};
  const eng::Vec2 byWidth{s.x, s.x / t};
  // A texture narrower than the room: containing follows the height, covering the width.
  const bool narrower = t < s.x / s.y;
  // With a 200 by 100 room and a square texture, t is 1 and below 2, so Contain gives 100 by 100
  // and Cover 200 by 200.
  const eng::Vec2 size = (fitType == FitType::Contain) == narrower ? byHeight : byWidth;
  target->SetSizeWithCurrentAnchors(eng::Axis::Horizontal, size.x);
  target->SetSizeWithCurrentAnchors(eng::Axis::Vertical, size.y);
}

}  // namespace sheep
