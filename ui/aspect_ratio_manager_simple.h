#pragma once
// A marker some screens carry; it does nothing.
#include "engine/scene/component.h"

namespace sheep {

class AspectRatioManagerSimple : public eng::Component {};

}  // namespace sheep
