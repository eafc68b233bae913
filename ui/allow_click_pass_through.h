#pragma once
// A marker screens may carry; it does nothing.
#include "engine/scene/component.h"

namespace sheep {

class AllowClickPassThrough : public eng::Component {};

}  // namespace sheep
