#pragma once
// Sizes a raw image so its whole texture covers this object's rectangle or
// is contained in it, keeping the texture's aspect.
#include "engine/scene/component.h"
#include "engine/scene/node.h"
#include "engine/ui/graphic.h"
#include "ui/transform_ratio_fitter.h"

namespace sheep {

class RawImageAspectRatioFitter : public eng::Component {
 public:
  eng::Ref<eng::ui::RawImage> rawImage;
  FitType fitType = FitType::Cover;
  bool disableIfEmpty = false;

  void OnRectSizeChanged() override { FitRawImage(); }
  void VisitRefs(eng::RefVisitor& v) override { v(rawImage); }

 private:
  void FitRawImage();
};

}  // namespace sheep
