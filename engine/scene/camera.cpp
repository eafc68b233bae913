/*
 * Finds the main camera by a depth-first walk of the scene tree and converts between screen pixels
 * and world units. The overloads without a screen size read the device's and hand it to those that
 * do the arithmetic. One factor, taken from the screen height, scales both axes.
 */
#include "engine/scene/camera.h"

#include "engine/native/device_info.h"
#include "engine/scene/node.h"
#include "engine/scene/world.h"

namespace eng {
namespace {

// An inactive node ends the walk for its whole subtree. A node's own cameras are tried before its
// children's.
Camera* FirstMain(const Node& node) {
  if (!node.activeSelf()) return nullptr;
  for (Camera* c : node.GetAll<Camera>())
    if (c->enabled() && c->isMain) return c;
  for (size_t i = 0; i < node.childCount(); ++i)
    if (Camera* c = FirstMain(*node.child(i))) return c;
  return nullptr;
}

Vec2 DeviceScreen() {
  DeviceInfo d = Device();
  // A zero-sized screen would make every conversion divide by zero.
  return {d.screenWidth > 0 ? float(d.screenWidth) : 1.f, d.screenHeight > 0 ? float(d.screenHeight) : 1.f};
}

}  // namespace

Camera* Camera::Main() {
  for (Node* root : World::Current().Roots())
    if (Camera* c = FirstMain(*root)) return c;
  return nullptr;
}

float Camera::aspect() const {
  Vec2 s = DeviceScreen();
  return s.x / s.y;
}

float Camera::WorldUnitsPerPixel() const { return WorldUnitsPerPixel(DeviceScreen().y); }
Vec3 Camera::ScreenToWorldPoint(Vec2 screen) const { return ScreenToWorldPoint(screen, DeviceScreen()); }
Vec2 Camera::WorldToScreenPoint(Vec3 world) const { return WorldToScreenPoint(world, DeviceScreen()); }

float Camera::WorldUnitsPerPixel(float screenHeight) const {
  // With orthographicSize 5 and 1000 pixels of height: 2 * 5 / 1000 = 0.01 units per pixel.
  return screenHeight > 0 ? 2 * orthographicSize / screenHeight : 0;
}

Vec3 Camera::ScreenToWorldPoint(Vec2 screen, Vec2 screenSize) const {
  float upp = WorldUnitsPerPixel(screenSize.y);
  Vec3 cam = node().transform().position();
  // At 0.01 units per pixel, x = 700 on a screen 800 wide lies (700 - 400) * 0.01 = 3 units right
  // of the camera.
  return {cam.x + (screen.x - screenSize.x / 2) * upp, cam.y + (screen.y - screenSize.y / 2) * upp, 0};
}

Vec2 Camera::WorldToScreenPoint(Vec3 world, Vec2 screenSize) const {
  Vec2 centre = screenSize * 0.5f;
  float upp = WorldUnitsPerPixel(screenSize.y);
  if (!(upp > 0)) return centre;  // a camera of no size sees everything at its centre
  Vec3 cam = node().transform().position();
  return {(world.x - cam.x) / upp + centre.x, (world.y - cam.y) / upp + centre.y};
}

}  // namespace eng
