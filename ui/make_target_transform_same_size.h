#pragma once
// A marker some screens carry; it does nothing.
#include "engine/scene/component.h"

namespace sheep {

class MakeTargetTransformSameSize : public eng::Component {};

}  // namespace sheep
