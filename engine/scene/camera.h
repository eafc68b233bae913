#pragma once
// An orthographic camera over the world: it looks down -z from its node's
// world position; orthographicSize is half the visible height in world units
// and the aspect comes from the device screen. The first enabled camera
// marked `isMain` is the one Camera::Main() gives.
#include "engine/core/math.h"
#include "engine/scene/component.h"

namespace eng {

class Camera : public Component {
 public:
  float orthographicSize = 5;
  bool isMain = true;

  static Camera* Main();

  float aspect() const;  // screen width / height
  // Screen pixels (origin bottom-left) to the world point on z = 0, and back.
  Vec3 ScreenToWorldPoint(Vec2 screen) const;
  Vec2 WorldToScreenPoint(Vec3 world) const;
  // World units per screen pixel at the current size.
  float WorldUnitsPerPixel() const;
  // The same on a screen of a given size in pixels (a picture being painted).
  Vec3 ScreenToWorldPoint(Vec2 screen, Vec2 screenSize) const;
  Vec2 WorldToScreenPoint(Vec3 world, Vec2 screenSize) const;
  float WorldUnitsPerPixel(float screenHeight) const;
};

}  // namespace eng
