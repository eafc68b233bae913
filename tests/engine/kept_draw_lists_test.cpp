/*
 * Checks that the UI and world draw lists kept between frames equal lists built from nothing after
 * a single change to the scene. Build makes one scene and hands out pointers to the nodes that the
 * entries of kChanges alter, one entry per test run. Each run collects the lists, applies its
 * change, steps the engine, collects again, and only then forces a rebuild to compare with. The
 * nodes live in the current World, which both Collect and FullRebuild read.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/sprite_renderer.h"
#include "engine/gfx/mesh.h"
#include "engine/gfx/world_draw_list.h"
#include "engine/scene/camera.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/draw_list.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout.h"
#include "support/engine_fixture.h"

namespace eng {
namespace {

using ui::Canvas;
using ui::RenderMode;

// A scene whose parts each reach several levels down: an overlay canvas with
// an opacity group, a draw-order group and a mask on the way to its leaves, a
// text sized by its content, a world canvas behind the camera, and world
// sprites and a mesh in holders with mixed sorting orders.
struct Scene {
  // The test reads none of these pointers after the change is applied, so a change may destroy the
  // node it is given.
  Node* panel = nullptr;    // overlay canvas / Panel (opacity group)
  Node* deep = nullptr;     // ... / Panel / Row1 / Cell / Leaf, an image
  Node* bare = nullptr;     // ... / Row1 / Cell / Bare, no graphic
  Node* lifted = nullptr;   // ... / Panel / Lifted (draw-order group) / Icon
  Node* masked = nullptr;   // ... / Panel / Clip (mask) / Inside
  Node* label = nullptr;    // ... / Panel / Row2 / Label, a text sized by its content
  Node* worldItem = nullptr;  // world canvas / Holder / Badge
  Node* camera = nullptr;
  Node* herd = nullptr;     // Field / Herd, holding sprites A..D
  Node* sheep = nullptr;    // Field / Herd / C
  Node* ground = nullptr;   // Field / Ground, a mesh
};

Node& UiChild(const char* name, Node& parent, Vec2 at, Vec2 size, bool image = true) {
  Node& n = NewUiObject(name, &parent);
  n.rect()->SetAnchoredPosition(at);
  n.rect()->SetSizeDelta(size);
  // An opaque colour that is neither black nor white, so that the changes to half alpha and to
  // black both make a difference.
  if (image) n.Add<ui::Image>().color = Color{0.2f, 0.4f, 0.6f, 1};
  return n;
}

Scene Build() {
  Scene s;
  Node& cam = NewObject("Camera");
  cam.transform().SetLocalPosition({0, 0, -10});
  cam.Add<Camera>().orthographicSize = 4;
  s.camera = &cam;

  Node& canvas = NewUiObject("Overlay");
  canvas.Add<Canvas>();
  s.panel = &UiChild("Panel", canvas, {10, 20}, {300, 300});
  // Starts below 1 and away from the 0.3 that GroupFades sets, so the fade is a real change of
  // value.
  s.panel->Add<ui::OpacityGroup>().SetAlpha(0.8f);
  Node& row1 = UiChild("Row1", *s.panel, {0, 50}, {200, 40});
  Node& cell = UiChild("Cell", row1, {5, 0}, {40, 40}, false);
  // Before and After stand on either side of Leaf, so moving Leaf to the first or the last place
  // among its siblings changes the drawing order both ways. With Leaf at an end already, one of
  // those two changes would do nothing.
  UiChild("Before", cell, {-10, 0}, {8, 8});
  s.deep = &UiChild("Leaf", cell, {0, 0}, {10, 10});
  s.bare = &UiChild("Bare", cell, {10, 0}, {10, 10}, false);
  UiChild("After", cell, {20, 0}, {8, 8});
  s.lifted = &UiChild("Lifted", *s.panel, {0, -50}, {50, 50});
  // LiftReordered later takes this from 3 to -2, across zero, so the group changes sides and not
  // just its number.
  s.lifted->Add<ui::DrawOrderGroup>().order = 3;
  UiChild("Icon", *s.lifted, {1, 1}, {20, 20});
  Node& clip = UiChild("Clip", *s.panel, {60, 60}, {30, 30});
  clip.Add<ui::Mask>();
  // At 40 by 40 this is larger than the 30 by 30 mask around it, so the mask has something to cut
  // off.
  s.masked = &UiChild("Inside", clip, {10, 10}, {40, 40});
  Node& row2 = UiChild("Row2", *s.panel, {0, -100}, {200, 40});
  s.label = &UiChild("Label", row2, {0, 0}, {10, 10}, false);
  s.label->Add<ui::Text>().SetText("baa");
  auto& fit = s.label->Add<ui::ContentSizeFitter>();
  // The width follows the text, so TextGrows changes the label's rect as well as its letters,
  // without touching the rect itself.
  fit.horizontalFit = ui::ContentSizeFitter::Fit::Preferred;

  Node& world = NewObject("WorldCanvas");
  world.Add<Canvas>().renderMode = RenderMode::WorldSpace;
  // A plain object between the canvas and its badge: the canvas's items are not all its direct
  // children.
  Node& holder = NewObject("Holder", &world);
  holder.transform().SetLocalPosition({1, 0, 0});
  s.worldItem = &NewUiObject("Badge", &holder);
  s.worldItem->rect()->SetSizeDelta({1, 1});
  s.worldItem->Add<ui::Image>();

  Node& field = NewObject("Field");
  s.herd = &NewObject("Herd", &field);
  // Neighbours differ, so the drawing order cannot simply be the tree order. A and C share 2, B
  // and D share 1: SpriteToFirstSibling moves C ahead of A and relies on such a tie to show in the
  // list.
  const int orders[] = {2, 1, 2, 1};
  const char* names[] = {"A", "B", "C", "D"};
  for (int i = 0; i < 4; ++i) {
    Node& n = NewObject(names[i], s.herd);
    n.transform().SetLocalPosition({static_cast<float>(i), 0, 0});
    auto& r = n.Add<SpriteRenderer>();
    r.size = {1, 1};
    r.sortingOrder = orders[i];
    // Index 2 is C, with A and B before it and D after it.
    if (i == 2) s.sheep = &n;
  }
  s.ground = &NewObject("Ground", &field);
  auto mesh = std::make_shared<Mesh>();
  mesh->vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  // The vertices must be in place first, since SetTriangles refuses an index past them. EXPECT is
  // used because ASSERT returns without a value and cannot stand in a function that returns a
  // Scene.
  EXPECT_TRUE(mesh->SetTriangles({0, 1, 2}));
  s.ground->Add<MeshFilter>().mesh = mesh;
  auto& mr = s.ground->Add<MeshRenderer>();
  // MeshFades alters this Material and not the renderer that points to it, so the kept list has to
  // notice a change one step away from the component.
  mr.material = std::make_shared<Material>();
  mr.sortingOrder = 1;
  return s;
}

struct Lists {
  std::vector<ui::DrawItem> ui;
  std::vector<WorldDrawItem> world;
  // Compares item by item in order, so the same items drawn in another order count as different.
  bool operator==(const Lists&) const = default;
};

// Lists has vectors of its own, so a result taken earlier stays as it was when the lists are
// collected again.
Lists Collect() { return {ui::CollectDrawList(), CollectWorldDrawList()}; }

// Both lists built from nothing: every root marked itself walks every node.
Lists FullRebuild() {
  for (Node* root : World::Current().Roots()) root->TouchDraw();
  return Collect();
}

std::vector<std::string> Names(const Lists& l) {
  std::vector<std::string> out;
  // Follows each item's node pointer, so the nodes must still exist. The test passes it the two
  // lists taken after the change, never the one from before, which may name a destroyed node.
  for (const auto& i : l.ui) out.push_back(i.node->name);
  out.push_back("|");
  for (const auto& i : l.world) out.push_back(i.node->name);
  return out;
}

struct Change {
  // Becomes the end of the test's name, so it must be unique and made of letters, digits or
  // underscores.
  const char* name;
  std::function<void(Scene&)> apply;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// Change; otherwise a failure would print the raw bytes of the object.
void PrintTo(const Change& c, std::ostream* os) { *os << c.name; }

class KeptDrawListTest : public testing_support::EngineTest, public ::testing::WithParamInterface<Change> {};

// One property of one node changes between two frames; the kept lists must
// be what a full rebuild gives, and the change must show in them.
TEST_P(KeptDrawListTest, EqualsAFullRebuildAfterOneChange) {
  testing_support::UseScreenSize(400, 800);
  Scene s = Build();
  engine->Step();
  const Lists before = Collect();
  ASSERT_EQ(before, FullRebuild()) << "kept lists start as a full build";
  engine->Step();
  Collect();  // nothing changed: the kept lists stand as they are
  GetParam().apply(s);
  engine->Step();
  const Lists kept = Collect();
  // Without this a change that did nothing would pass, since two untouched lists are equal too.
  EXPECT_NE(kept, before) << "the change shows in the lists";
  // Must come after the kept lists are taken: marking every root makes everything build again and
  // would hide a change that went unnoticed.
  const Lists fresh = FullRebuild();
  EXPECT_EQ(kept, fresh) << testing::PrintToString(Names(kept)) << "\nfull: " << testing::PrintToString(Names(fresh));
  // And the next frame, with nothing new, keeps it.
  engine->Step();
  EXPECT_EQ(Collect(), fresh);
}

// Many entries write a plain field, such as color.a or sortingOrder, with no setter call that
// could announce the change. Others act on a parent, a sibling place, a component or a whole node,
// so that each way of altering what is drawn has to reach the lists.
const Change kChanges[] = {
    {"DeepRectMoves", [](Scene& s) { s.deep->rect()->SetAnchoredPosition({3, 4}); }},
    {"MiddleScales", [](Scene& s) { s.deep->parent()->transform().SetLocalScale({2, 2, 1}); }},
    {"MiddleTurns", [](Scene& s) { s.deep->parent()->parent()->transform().SetLocalEulerAngles({0, 0, 90}); }},
    {"DeepDeactivates", [](Scene& s) { s.deep->SetActive(false); }},
    {"RowDeactivates", [](Scene& s) { s.deep->parent()->parent()->SetActive(false); }},
    {"DeepToFirstSibling", [](Scene& s) { s.deep->SetAsFirstSibling(); }},
    {"DeepToLastSibling", [](Scene& s) { s.deep->SetAsLastSibling(); }},
    {"GraphicAdded", [](Scene& s) { s.bare->Add<ui::Image>(); }},
    {"GraphicDisabled", [](Scene& s) { s.deep->Get<ui::Image>()->SetEnabled(false); }},
    {"GraphicDestroyed", [](Scene& s) { Destroy(*s.deep->Get<ui::Image>()); }},
    {"NodeDestroyed", [](Scene& s) { Destroy(*s.deep); }},
    {"ChildAdded", [](Scene& s) { UiChild("New", *s.deep, {1, 1}, {2, 2}); }},
    {"ColourChannel", [](Scene& s) { s.deep->Get<ui::Image>()->color.a = 0.5f; }},
    {"ColourWhole", [](Scene& s) { s.masked->Get<ui::Image>()->color = Color::Black(); }},
    {"TextGrows", [](Scene& s) { s.label->Get<ui::Text>()->SetText("a much longer baa"); }},
    {"GroupFades", [](Scene& s) { s.panel->Get<ui::OpacityGroup>()->SetAlpha(0.3f); }},
    {"GroupLetsThrough", [](Scene& s) { s.panel->Get<ui::OpacityGroup>()->blocksRaycasts = false; }},
    {"LiftReordered", [](Scene& s) { s.lifted->Get<ui::DrawOrderGroup>()->order = -2; }},
    {"LiftDropped", [](Scene& s) { s.lifted->Get<ui::DrawOrderGroup>()->overrideSorting = false; }},
    {"LiftedIconMoves", [](Scene& s) { s.lifted->child(0)->rect()->SetAnchoredPosition({9, 9}); }},
    {"MaskHidesItself", [](Scene& s) { s.masked->parent()->Get<ui::Mask>()->showMaskGraphic = false; }},
    {"MaskMoves", [](Scene& s) { s.masked->parent()->rect()->SetAnchoredPosition({0, 0}); }},
    {"CameraPans", [](Scene& s) { s.camera->transform().SetLocalPosition({2, 1, -10}); }},
    {"CameraZooms", [](Scene& s) { s.camera->Get<Camera>()->orthographicSize = 2; }},
    {"WorldCanvasItemMoves", [](Scene& s) { s.worldItem->rect()->SetAnchoredPosition({0.5f, 0}); }},
    {"SpriteMoves", [](Scene& s) { s.sheep->transform().SetLocalPosition({7, 3, 0}); }},
    {"HerdMoves", [](Scene& s) { s.herd->transform().SetLocalPosition({0, -2, 0}); }},
    {"SpriteTurnsOver", [](Scene& s) { s.sheep->transform().SetLocalScale({-1, 1, 1}); }},
    {"SpriteFadesOut", [](Scene& s) { s.sheep->Get<SpriteRenderer>()->color.a = 0; }},
    {"SpritePicture", [](Scene& s) {
       auto sprite = std::make_shared<ui::Sprite>();
       sprite->width = 300, sprite->height = 100, sprite->pivot = {0, 0};
       // Two fields change together: the picture, and the size that Build had set to {1, 1}.
       s.sheep->Get<SpriteRenderer>()->sprite = sprite;
       s.sheep->Get<SpriteRenderer>()->size = {0, 0};
     }},
    {"SpriteSize", [](Scene& s) { s.sheep->Get<SpriteRenderer>()->size.x = 3; }},
    {"SpriteOrder", [](Scene& s) { s.sheep->Get<SpriteRenderer>()->sortingOrder = 0; }},
    {"SpriteToFirstSibling", [](Scene& s) { s.sheep->SetAsFirstSibling(); }},
    {"SpriteDeactivates", [](Scene& s) { s.sheep->SetActive(false); }},
    {"SpriteCloned", [](Scene& s) { Instantiate(*s.sheep, s.herd); }},
    {"SpriteMovesToOtherHolder", [](Scene& s) { s.sheep->SetParent(s.ground); }},
    {"MeshFades", [](Scene& s) { s.ground->Get<MeshRenderer>()->material->color.a = 0; }},
    {"MeshOrder", [](Scene& s) { s.ground->Get<MeshRenderer>()->sortingOrder = 5; }},
    {"NewRoot", [](Scene&) { NewObject("Stone").Add<SpriteRenderer>(); }},
};

INSTANTIATE_TEST_SUITE_P(EachChange, KeptDrawListTest, ::testing::ValuesIn(kChanges),
                         [](const testing::TestParamInfo<Change>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace eng
