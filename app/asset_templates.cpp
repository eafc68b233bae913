#include "app/asset_templates.h"

#include <array>
#include <string>
#include <utility>

#include "engine/anim/sprite_renderer.h"
#include "engine/anim/sprite_skin.h"
#include "engine/gfx/color.h"
#include "engine/platform/assets.h"
#include "engine/scene/world.h"
#include "farm/buildings_database_script.h"
#include "ui/easy_find_in_parent.h"
#include "ui/localization_manager.h"

namespace sheep::app {
namespace {

using eng::Color;
using eng::Node;
using eng::Vec2;
using eng::Vec3;

struct Part {
  const char* name;
  Vec3 at;
  Vec2 size;
  Color color;
  int sortingOrder;
};

Node& Draw(eng::SceneBuilder& b, Node& parent, const Part& p) {
  Node& n = b.Object(p.name, &parent);
  n.transform().SetLocalPosition(p.at);
  auto& r = b.Add<eng::SpriteRenderer>(n);
  r.size = p.size;
  r.color = p.color;
  r.sortingOrder = p.sortingOrder;
  return n;
}

// Skins 1 to 3 are the white, grey and black sheep; the others go round the
// rest of the colours, a shade darker each time round.
Color WoolOf(int id) {
  static constexpr std::array<Color, 11> kWools = {{{0.97f, 0.97f, 0.95f, 1},
                                                    {0.62f, 0.62f, 0.64f, 1},
                                                    {0.30f, 0.26f, 0.26f, 1},
                                                    {0.93f, 0.80f, 0.55f, 1},
                                                    {0.96f, 0.70f, 0.78f, 1},
                                                    {0.65f, 0.80f, 0.95f, 1},
                                                    {0.70f, 0.90f, 0.65f, 1},
                                                    {0.80f, 0.65f, 0.92f, 1},
                                                    {0.95f, 0.88f, 0.40f, 1},
                                                    {0.60f, 0.42f, 0.30f, 1},
                                                    {0.95f, 0.55f, 0.35f, 1}}};
  const int i = (id - 1 + static_cast<int>(kWools.size())) % static_cast<int>(kWools.size());
  const float shade = 1 - 0.12f * static_cast<float>((id - 1) / static_cast<int>(kWools.size()));
  const Color c = kWools[static_cast<size_t>(i)];
  return {c.r * shade, c.g * shade, c.b * shade, 1};
}


// The gem mine: a hill with the mine's mouth and two gems, one unit across,
// so that the entry's scale gives its size on the map as it does for pictures.
Node& GemMine(eng::SceneBuilder& b, Node& parent) {
  Node& mine = b.Object("GemMine", &parent, false);
  const Part parts[] = {
      {"Hill", {0, 0, 0}, {1, 0.8f}, {0.55f, 0.50f, 0.45f, 1}, 0},
      {"Mouth", {0, -0.2f, 0}, {0.36f, 0.36f}, {0.15f, 0.12f, 0.12f, 1}, 1},
      {"Beam", {0, 0.02f, 0}, {0.46f, 0.08f}, {0.55f, 0.35f, 0.20f, 1}, 2},
      {"GemLeft", {-0.3f, 0.15f, 0}, {0.12f, 0.12f}, {0.30f, 0.85f, 0.90f, 1}, 2},
      {"GemRight", {0.28f, 0.22f, 0}, {0.1f, 0.1f}, {0.85f, 0.30f, 0.70f, 1}, 2},
  };
  for (const Part& p : parts) Draw(b, mine, p);
  return mine;
}

}  // namespace

// A sheep skin: a body on an animator node whose bone rig moves the legs and
// head, drawn to fill the entry's rectangle: feet at the origin, centred
// across, the head's left edge and the tail's right edge on its sides. The
// figure is laid out on a 250 by 175 grid (x from -140 to 110) and scaled to it.
eng::Node& BuildSheepSkin(eng::SceneBuilder& b, eng::Node& parent, int id, eng::Vec2 rect) {
  const float sx = rect.x / 250, sy = rect.y / 175, centre = 15 * sx;
  const eng::Color wool = WoolOf(id), legs{0.20f, 0.18f, 0.18f, 1};
  eng::Node& skin = b.Object("SheepSkin_" + std::to_string(id), &parent, false);
  eng::Node& animatorNode = Draw(b, skin, {"Animator", {centre, 110 * sy, 0}, {190 * sx, 130 * sy}, wool, 20});
  auto& rig = b.Add<eng::SpriteSkin>(animatorNode);
  const Part bones[] = {
      {"walk_1", {-60 * sx, -80 * sy, 0}, {22 * sx, 60 * sy}, legs, 19},
      {"walk_2", {-25 * sx, -80 * sy, 0}, {22 * sx, 60 * sy}, legs, 19},
      {"walk_3", {25 * sx, -80 * sy, 0}, {22 * sx, 60 * sy}, legs, 19},
      {"walk_4", {60 * sx, -80 * sy, 0}, {22 * sx, 60 * sy}, legs, 19},
      {"jump_1", {-105 * sx, 35 * sy, 0}, {70 * sx, 60 * sy}, legs, 21},
      {"jump_2", {95 * sx, 10 * sy, 0}, {30 * sx, 30 * sy}, wool, 19},
  };
  for (const Part& bone : bones) rig.bones.emplace_back(&Draw(b, animatorNode, bone));
  b.Add<EasyFindInParent>(skin).easyAccess = {&animatorNode};
  return skin;
}

void RegisterAssetTemplates() {
  eng::assets::SetFolder(LocalizationManager::AssetsFolder());
  // The catalogue's own rows say which addresses are templates, so a new row
  // cannot be left without a builder.
  BuildingsDatabaseScript table;
  table.FillBuildingsDatabase();
  for (const BuildingDatabaseObject& e : table.buildingsDatabase) {
    if (!e.is_template) continue;
    eng::assets::TemplateBuilder build;
    if (e.genericType == GenericType::Sheep)
      build = [id = e.building_skin_id, rect = e.squareLike_rectDimensions](eng::SceneBuilder& b,
                                                                            Node& parent) -> Node& {
        return BuildSheepSkin(b, parent, id, rect);
      };
    else
      build = [](eng::SceneBuilder& b, Node& parent) -> Node& { return GemMine(b, parent); };
    eng::assets::RegisterTemplate(e.skin_sprite_addressable_path, std::move(build));
  }
}

}  // namespace sheep::app
