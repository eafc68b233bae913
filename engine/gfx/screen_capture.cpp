#include "engine/gfx/screen_capture.h"

#include <algorithm>
#include <vector>

#include "engine/anim/sprite_renderer.h"
#include "engine/core/log.h"
#include "engine/gfx/mesh.h"
#include "engine/gfx/world_draw_list.h"
#include "engine/native/device_info.h"
#include "engine/native/natives.h"
#include "engine/native/web_view.h"
#include "engine/scene/camera.h"
#include "engine/scene/node.h"
#include "engine/text/rich_text.h"
#include "engine/text/text_icons.h"
#include "engine/ui/draw_list.h"
#include "engine/ui/graphic.h"

namespace eng {
namespace {

bool Decoded(const ui::Sprite& sprite) { return sprite.image && sprite.image->Valid(); }

// A rich text's icon that the engine's icons have no picture for.
bool HasIconWithoutPicture(const ui::Text& text) {
  const TextStyle style = text.style();
  if (!style.richText) return false;
  const TextIcons& icons = TextIcons::Current();
  for (const RichRun& run : ParseRichText(text.text(), {std::nullopt, style.fontSize, style.bold, style.italic}))
    if (run.icon && !icons.Find(*run.icon)) return true;
  return false;
}

bool MissingPicture(const ui::DrawItem& item) {
  if (auto* text = dynamic_cast<ui::Text*>(item.graphic)) return HasIconWithoutPicture(*text);
  if (auto* image = dynamic_cast<ui::Image*>(item.graphic)) return image->sprite && !Decoded(*image->sprite.get());
  if (auto* raw = dynamic_cast<ui::RawImage*>(item.graphic)) return !(raw->texture && raw->texture->Valid());
  return false;
}

// Screen pixels have y up; the painter's have y down.
Rect ToPainter(const Rect& r, int height) { return {r.x, height - r.yMax(), r.width, r.height}; }

TextStyle WithAlignment(TextStyle style, ui::Alignment a) {
  int i = static_cast<int>(a);
  style.hAlign = i % 3 == 0 ? HAlign::Left : (i % 3 == 1 ? HAlign::Center : HAlign::Right);
  style.vAlign = i / 3 == 0 ? VAlign::Top : (i / 3 == 1 ? VAlign::Middle : VAlign::Bottom);
  return style;
}

// Each vertex through its node's world matrix and the camera; colour is the
// vertex colour times the material's, as the unlit vertex-colour shader has it.
// A mesh wholly off screen is left out.
void PaintMesh(Painter& p, const Camera& cam, Vec2 screen, const WorldDrawItem& item, std::vector<Vec2>& points,
               std::vector<PaintTriangle>& triangles) {
  const Mesh& mesh = *item.mesh;
  const Color tint = item.meshRenderer->material->color;
  points.clear();
  float minX = screen.x, maxX = 0, minY = screen.y, maxY = 0;
  for (const Vec3& v : mesh.vertices) {
    const Vec2 s = cam.WorldToScreenPoint(item.world.MultiplyPoint(v), screen);
    points.push_back({s.x, screen.y - s.y});  // the painter's y runs down
    minX = std::min(minX, s.x);
    maxX = std::max(maxX, s.x);
    minY = std::min(minY, s.y);
    maxY = std::max(maxY, s.y);
  }
  if (maxX <= 0 || minX >= screen.x || maxY <= 0 || minY >= screen.y) return;
  const bool colored = mesh.colors.size() == mesh.vertices.size();
  const std::vector<uint32_t>& indices = mesh.triangles();
  triangles.clear();
  for (size_t t = 0; t + 2 < indices.size(); t += 3) {
    PaintTriangle& tri = triangles.emplace_back();
    for (int k = 0; k < 3; ++k) {
      const uint32_t i = indices[t + k];
      if (i >= points.size()) {  // vertices cut since the triangles were set
        triangles.pop_back();
        break;
      }
      tri.points[k] = points[i];
      tri.colors[k] = colored ? mesh.colors[i] * tint : tint;
    }
  }
  p.FillTriangles(triangles);
}

// A sprite renderer's picture in its rectangle; a plain tinted shape, as an
// interface image without a picture, when it has none.
void PaintSprite(Painter& p, const Rect& r, const ui::Sprite* sprite, Color color, bool mirrorX, bool mirrorY) {
  if (sprite && Decoded(*sprite))
    p.DrawImage(r, *sprite->image, color, false, 1, mirrorX, mirrorY);
  else if (sprite)
    p.DrawPlaceholder(r, sprite->name.empty() ? sprite->path : sprite->name, color);
  else
    p.FillRect(r, color);
}

// The world behind the canvases, as the main camera sees it.
void PaintWorld(Painter& p, int w, int h) {
  Camera* cam = Camera::Main();
  if (!cam) return;
  const Vec2 screen{float(w), float(h)};
  const float upp = cam->WorldUnitsPerPixel(screen.y);
  if (!(upp > 0)) return;
  std::vector<Vec2> meshPoints;
  std::vector<PaintTriangle> meshTriangles;
  for (const WorldDrawItem& item : CollectWorldDrawList()) {
    if (item.mesh) {
      PaintMesh(p, *cam, screen, item, meshPoints, meshTriangles);
      continue;
    }
    const Vec2 bl = cam->WorldToScreenPoint({item.rect.x, item.rect.y, 0}, screen);
    const Rect s{bl.x, bl.y, item.rect.width / upp, item.rect.height / upp};
    // Wholly off screen: nothing to draw. A sprite partly on screen is drawn
    // whole at its place, and the picture's edge cuts it.
    if (s.xMax() <= 0 || s.x >= screen.x || s.yMax() <= 0 || s.y >= screen.y) continue;
    const Rect r = ToPainter(s, h);
    const SpriteRenderer& sr = *item.renderer;
    PaintSprite(p, r, sr.sprite.get(), sr.color, item.mirrorX, item.mirrorY);
  }
}

}  // namespace

std::unique_ptr<Painter> CaptureScreen() {
  DeviceInfo device = Device();
  int w = std::max(1, device.screenWidth), h = std::max(1, device.screenHeight);
  auto painter = std::make_unique<Painter>(w, h);
  Painter& p = *painter;
  p.Clear({0.93f, 0.95f, 0.9f, 1});
  PaintWorld(p, w, h);
  for (const ui::DrawItem& item : ui::CollectDrawList()) {
    if (!item.visible || item.color.a <= 0) continue;
    Rect r = ToPainter(item.bounds, h);
    if (item.clip) p.PushClip(ToPainter(*item.clip, h));
    if (auto* text = dynamic_cast<ui::Text*>(item.graphic)) {
      // The text is measured at canvas size; draw it at screen size.
      TextStyle style = WithAlignment(text->style(), text->alignment);
      float scale = item.node->transform().lossyScale().x * item.pixelsPerUnit;
      if (scale > 0) style.fontSize *= scale;
      p.DrawText(r, text->text(), style, item.color, &TextIcons::Current());
    } else if (auto* image = dynamic_cast<ui::Image*>(item.graphic)) {
      if (image->sprite && Decoded(*image->sprite.get()))
        p.DrawImage(r, *image->sprite->image, item.color, image->preserveAspect, image->fillAmount());
      else if (image->sprite)
        p.DrawPlaceholder(r, image->sprite->name.empty() ? image->sprite->path : image->sprite->name, item.color);
      else
        p.FillRect(Rect{r.x, r.y, r.width * image->fillAmount(), r.height}, item.color);
    } else if (auto* raw = dynamic_cast<ui::RawImage*>(item.graphic)) {
      if (raw->texture && raw->texture->Valid())
        p.DrawImage(r, *raw->texture, item.color);
      else
        p.DrawPlaceholder(r, item.node->name, item.color);
    } else if (item.sprite) {
      PaintSprite(p, r, item.sprite->sprite.get(), item.color, item.mirrorX, item.mirrorY);
    }
    if (item.clip) p.PopClip();
  }
  // Native web views lie over the game's screens.
  if (auto kit = Natives::Get<WebViewKit>()) kit->PaintOverlays(p);
  return painter;
}

std::vector<std::string> FindMissingPictures() {
  std::vector<std::string> missing;
  for (const WorldDrawItem& item : CollectWorldDrawList())
    if (!item.mesh && item.renderer->sprite && !Decoded(*item.renderer->sprite)) missing.push_back(item.node->Path());
  for (const ui::DrawItem& item : ui::CollectDrawList())
    if (item.visible && item.color.a > 0 && MissingPicture(item)) missing.push_back(item.node->Path());
  return missing;
}

bool WriteScreenshot(const std::filesystem::path& file) {
  if (!CaptureScreen()->WritePng(file)) {
    Log::Error("screenshot not written: " + file.string());
    return false;
  }
  return true;
}

}  // namespace eng
