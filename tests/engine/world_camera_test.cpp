/*
 * Checks how an orthographic camera maps points between screen and world, which renderers enter
 * the world draw list and in what order, and what a captured screen then shows. The fixture fixes
 * the screen size before a test builds its nodes, so the expected numbers follow from camera size
 * and node position alone. The draw list tests read CollectWorldDrawList straight after building
 * the scene. The tests with a canvas or a screenshot run one engine step first, then compare
 * single pixels or lists of names. Points given to the camera count y upwards from the bottom,
 * while pixels read from a picture count y downwards from the top.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/sprite_renderer.h"
#include "engine/gfx/mesh.h"
#include "engine/gfx/screen_capture.h"
#include "engine/gfx/world_draw_list.h"
#include "engine/scene/camera.h"
#include "engine/scene/world.h"
#include "engine/text/text_icons.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "support/engine_fixture.h"

namespace eng {
namespace {

// A 400 x 800 screen; a camera of size 4 sees 4 x 8 units, 100 pixels a unit.
class WorldCameraTest : public testing_support::EngineTest {
 protected:
  WorldCameraTest() {
    testing_support::UseScreenSize(400, 800);
  }

  // The position is local to the parent, so a camera under a moved parent ends up elsewhere in the
  // world. isMain is left at its default, which makes the camera a candidate for Camera::Main().
  static Camera& MakeCamera(Vec3 at, float size, Node* parent = nullptr) {
    Node& n = NewObject("Camera", parent);
    n.transform().SetLocalPosition(at);
    auto& cam = n.Add<Camera>();
    cam.orthographicSize = size;
    return cam;
  }

  // With no picture and no size set, the renderer still counts as a shape of one unit, so tests
  // about order alone need nothing more.
  static SpriteRenderer& Sprite(const std::string& name, Vec3 at, int order = 0, Node* parent = nullptr) {
    Node& n = NewObject(name, parent);
    n.transform().SetLocalPosition(at);
    auto& r = n.Add<SpriteRenderer>();
    r.sortingOrder = order;
    return r;
  }

  // A unit square of two triangles centred on its node, in one vertex colour.
  static MeshRenderer& Quad(const std::string& name, Vec3 at, Color vertexColor, int order = 0) {
    Node& n = NewObject(name);
    n.transform().SetLocalPosition(at);
    // Each quad gets its own mesh and material, so a test can recolour or clear one without
    // touching the others.
    auto mesh = std::make_shared<Mesh>();
    mesh->vertices = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}};
    mesh->colors.assign(4, vertexColor);
    // Both triangles share the diagonal from corner 0 (bottom left) to corner 2 (top right), and
    // together they fill the square.
    mesh->SetTriangles({0, 1, 2, 0, 2, 3});
    n.Add<MeshFilter>().mesh = mesh;
    auto& r = n.Add<MeshRenderer>();
    r.material = std::make_shared<Material>();
    r.sortingOrder = order;
    return r;
  }

  // Names come in painting order: the first is drawn first and ends up furthest back.
  static std::vector<std::string> DrawnNames() {
    std::vector<std::string> out;
    for (const WorldDrawItem& i : CollectWorldDrawList()) out.push_back(i.node->name);
    return out;
  }
};

TEST_F(WorldCameraTest, ScreenAndWorldPointsMapBothWays) {
  // The moved camera sits below a moved parent: its world position counts.
  Node& rig = NewObject("Rig");
  // With the rig at (1, 1), a local camera place of (-1, -1) is the world origin, and (2, -2) is
  // (3, -1).
  rig.transform().SetLocalPosition({1, 1, 5});
  Camera& cam = MakeCamera({2, -2, -10}, 4, &rig);
  struct Case {
    const char* what;
    Vec3 camAt;
    float size;
    Vec2 screen;
    Vec2 world;
  };
  // Pixels a unit are 800 / (2 * size), measured from the screen centre (200, 400). At size 2 that
  // is 200, so (400, 0) gives (200 / 200, -400 / 200) = (1, -2). Points off the screen are not
  // clamped: (-100, 900) at size 4 gives (-3, 5).
  const Case cases[] = {
      {"centre", {-1, -1, -10}, 4, {200, 400}, {0, 0}},
      {"bottom-left corner", {-1, -1, -10}, 4, {0, 0}, {-2, -4}},
      {"top-right corner", {-1, -1, -10}, 4, {400, 800}, {2, 4}},
      {"moved camera, centre", {2, -2, -10}, 4, {200, 400}, {3, -1}},
      {"moved camera, corner", {2, -2, -10}, 4, {0, 0}, {1, -5}},
      {"half the size", {-1, -1, -10}, 2, {400, 0}, {1, -2}},
      {"off screen", {-1, -1, -10}, 4, {-100, 900}, {-3, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cam.node().transform().SetLocalPosition(c.camAt);
    cam.orthographicSize = c.size;
    Vec3 w = cam.ScreenToWorldPoint(c.screen);
    EXPECT_NEAR(w.x, c.world.x, 1e-4);
    EXPECT_NEAR(w.y, c.world.y, 1e-4);
    // The result lies on the plane z = 0, although the camera itself stands at z = -5.
    EXPECT_EQ(w.z, 0);
    // The depth of 7 must make no difference: an orthographic camera projects by x and y alone.
    Vec2 back = cam.WorldToScreenPoint({c.world.x, c.world.y, 7});
    EXPECT_NEAR(back.x, c.screen.x, 1e-3);
    EXPECT_NEAR(back.y, c.screen.y, 1e-3);
    // The view is twice the size high, spread over 800 pixels: 0.01 units a pixel at size 4, 0.005
    // at size 2.
    EXPECT_FLOAT_EQ(cam.WorldUnitsPerPixel(), 2 * c.size / 800);
  }
  EXPECT_FLOAT_EQ(cam.aspect(), 0.5f);
}

TEST_F(WorldCameraTest, MainIsTheFirstLiveEnabledMainCamera) {
  EXPECT_EQ(Camera::Main(), nullptr);
  Node& hidden = NewObject("Hidden");
  MakeCamera({}, 1, &hidden);
  hidden.SetActive(false);
  Camera& off = MakeCamera({}, 2);
  off.SetEnabled(false);
  Camera& side = MakeCamera({}, 3);
  side.isMain = false;
  // Three cameras exist by now, each ruled out for a different reason: an inactive node, a
  // disabled component, and isMain turned off.
  EXPECT_EQ(Camera::Main(), nullptr);
  Camera& main = MakeCamera({}, 4);
  Camera& later = MakeCamera({}, 5);
  EXPECT_EQ(Camera::Main(), &main);
  // The choice follows the current state, so hiding the first camera's node hands the role to the
  // next candidate at once.
  main.node().SetActive(false);
  EXPECT_EQ(Camera::Main(), &later);
}

TEST_F(WorldCameraTest, DrawListOrdersBySortingOrderThenTreeAndSkipsHidden) {
  Sprite("Front", {}, 2);
  Node& parent = Sprite("Parent", {}, 0).node();
  Sprite("Child2", {}, 0, &parent);
  // Child1 is made second but moved to the front, so the expected order can only come from the
  // tree, not from creation.
  Sprite("Child1", {}, 0, &parent).node().SetAsFirstSibling();
  Sprite("Inactive", {}, 0).node().SetActive(false);
  Sprite("Clear", {}, 0).color.a = 0;
  Sprite("Disabled", {}, 0).SetEnabled(false);
  Node& canvas = NewUiObject("Canvas");
  canvas.Add<ui::Canvas>();
  // Its order of -5 would put it at the very start of the list, so its absence shows that sprites
  // under an overlay canvas are left out.
  Sprite("UnderCanvas", {}, -5, &canvas);
  Sprite("Back", {}, -1);
  Sprite("Last", {}, 0);
  EXPECT_EQ(DrawnNames(), (std::vector<std::string>{"Back", "Parent", "Child1", "Child2", "Last", "Front"}));
}

TEST_F(WorldCameraTest, WorldRectFromSizeSpritePivotAndScale) {
  auto wide = std::make_shared<ui::Sprite>();
  // 200 x 100 pixels make 2 x 1 units at 100 pixels a unit.
  wide->width = 200;
  wide->height = 100;
  wide->pivot = {0, 0};
  struct Case {
    const char* what;
    Vec2 size;
    bool withSprite;
    Vec3 scale, euler, parentScale;
    Rect rect;
    bool mirrorX;
  };
  // The node sits at local (1, 2). Size 2 x 1 scaled by (3, 2) gives 6 x 2, centred, so the rect
  // starts at (1 - 3, 2 - 1) = (-2, 1). A parent scale of 2 moves the node to (2, 4) as well as
  // doubling the picture. Turned about y, a pivot on the left edge becomes the right edge, so the
  // rect runs from x = -1 to 1.
  const Case cases[] = {
      {"no sprite: one unit, centred", {0, 0}, false, {1, 1, 1}, {}, {1, 1, 1}, {0.5f, 1.5f, 1, 1}, false},
      {"own size times scale", {2, 1}, false, {3, 2, 1}, {}, {1, 1, 1}, {-2, 1, 6, 2}, false},
      {"sprite pixels, pivot bottom-left", {0, 0}, true, {1, 1, 1}, {}, {1, 1, 1}, {1, 2, 2, 1}, false},
      {"size wins over the sprite", {1, 1}, true, {1, 1, 1}, {}, {1, 1, 1}, {1, 2, 1, 1}, false},
      {"parent scale counts", {0, 0}, true, {1, 1, 1}, {}, {2, 2, 1}, {2, 4, 4, 2}, false},
      {"turned about y mirrors the pivot", {0, 0}, true, {1, 1, 1}, {0, 180, 0}, {1, 1, 1}, {-1, 2, 2, 1}, true},
      {"negative x scale, centred: same rect", {2, 2}, false, {-1, 1, 1}, {}, {1, 1, 1}, {0, 1, 2, 2}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Node& parent = NewObject("P");
    parent.transform().SetLocalScale(c.parentScale);
    SpriteRenderer& r = Sprite("S", {1, 2, 0}, 0, &parent);
    r.size = c.size;
    if (c.withSprite) r.sprite = wide;
    r.node().transform().SetLocalScale(c.scale);
    r.node().transform().SetLocalEulerAngles(c.euler);
    auto list = CollectWorldDrawList();
    // Stops the test here on a wrong count, since the lines below index the first item.
    ASSERT_EQ(list.size(), 1u);
    EXPECT_NEAR(list[0].rect.x, c.rect.x, 1e-4);
    EXPECT_NEAR(list[0].rect.y, c.rect.y, 1e-4);
    EXPECT_NEAR(list[0].rect.width, c.rect.width, 1e-4);
    EXPECT_NEAR(list[0].rect.height, c.rect.height, 1e-4);
    EXPECT_EQ(list[0].mirrorX, c.mirrorX);
    // Hides this case's sprite, or the next case would find two items in the list.
    parent.SetActive(false);
  }
}

// One unit square at 100 pixels per unit, of columns of these colours (each
// four texels wide, so the painter's smoothing stays near the seams).
std::shared_ptr<ui::Sprite> ColumnsSprite(std::vector<Rgba8> columns) {
  // Two colours make an image of 8 x 1 texels stretched over 100 x 100 pixels, so each colour
  // covers 50 pixels of the width.
  auto img = std::make_shared<Image>();
  img->width = static_cast<int>(columns.size() * 4);
  img->height = 1;
  for (Rgba8 c : columns)
    for (int i = 0; i < 4; ++i) img->pixels.insert(img->pixels.end(), {c.r, c.g, c.b, c.a});
  auto s = std::make_shared<ui::Sprite>();
  s->image = img;
  s->width = 100;  // one unit at 100 pixels per unit
  s->height = 100;
  return s;
}

TEST_F(WorldCameraTest, ScreenshotShowsTheWorldBehindTransparentCanvasAreas) {
  const Rgba8 green{0, 255, 0, 255}, yellow{255, 255, 0, 255}, blue{0, 0, 255, 255}, red{255, 0, 0, 255};
  Camera& cam = MakeCamera({0, 0, -10}, 4);
  auto art = ColumnsSprite({green, yellow});
  // Screen pixels (y down) = (100 * x + 200, 400 - 100 * y).
  Sprite("Centre", {0, 0, 0}).sprite = art;
  // Its centre is pixel (0, 600), so only the yellow half, x from 0 to 50, is on the screen.
  Sprite("HalfOffLeft", {-2, -2, 0}).sprite = art;
  SpriteRenderer& turned = Sprite("Turned", {1, 1, 0});
  turned.sprite = art;
  turned.node().transform().SetLocalEulerAngles({0, 180, 0});
  // Covers rows 0 to 100, wholly behind the band below, so the blue probe at (200, 50) has
  // something to hide.
  SpriteRenderer& under = Sprite("Under", {0, 3.5f, 0});
  under.color = {1, 0, 0, 1};
  Sprite("Plain", {1, -2, 0}).color = {1, 0, 0, 1};  // no picture: a plain red shape
  // Drawn first in the tree but on top by its sorting order.
  Sprite("Top", {-1, 0, 0}, 5).sprite = ColumnsSprite({red});
  Sprite("Covered", {-1, 0, 0}).sprite = art;

  Node& canvas = NewUiObject("Overlay");
  canvas.Add<ui::Canvas>();
  Node& band = NewUiObject("Band", &canvas);
  // Anchors count y upwards, so 0.75 to 1 is the top quarter of the screen: picture rows 0 to 200.
  band.rect()->SetAnchors({0, 0.75f}, {1, 1});
  band.rect()->SetSizeDelta({0, 0});
  band.Add<ui::Image>().color = {0, 0, 1, 1};
  engine->Step();

  auto picture = CaptureScreen();
  // The picture is written to disk only when this variable names a folder; the checks below do not
  // depend on it.
  if (const char* keep = std::getenv("SHEEP_KEEP_SCREENSHOTS"))
    picture->WritePng(std::filesystem::path(keep) / "world_behind_canvas.png");
  struct Probe {
    const char* what;
    int x, y;
    Rgba8 colour;
  };
  // Probes stay clear of seams and edges, because the colours must match exactly. The centre
  // sprite's seam is at x = 200, and its probes lie 20 pixels to either side.
  const Probe probes[] = {
      {"centre sprite, left half", 180, 400, green},
      {"centre sprite, right half", 220, 400, yellow},
      {"half off the left edge shows its right half", 10, 600, yellow},
      {"turned sprite has yellow on the left", 280, 300, yellow},
      {"turned sprite has green on the right", 320, 300, green},
      {"sorting order above tree order", 100, 400, red},
      {"the opaque band hides the world", 200, 50, blue},
  };
  for (const Probe& p : probes) {
    SCOPED_TRACE(p.what);
    EXPECT_EQ(picture->PixelAt(p.x, p.y), p.colour);
  }
  EXPECT_NE(picture->PixelAt(60, 600), yellow) << "nothing past the half-off sprite's right edge";
  EXPECT_EQ(picture->PixelAt(300, 560), red) << "a renderer without a picture is a plain shape of its colour";

  cam.SetEnabled(false);
  // A second capture without another step already reflects the disabled camera.
  EXPECT_NE(CaptureScreen()->PixelAt(220, 400), yellow) << "no camera, no world";
}

TEST_F(WorldCameraTest, MissingPicturesAreListedWhereTheCaptureDrawsTheirStandIns) {
  MakeCamera({0, 0, -10}, 4);
  auto art = ColumnsSprite({{0, 255, 0, 255}});
  // A path with no image behind it is what counts as a missing picture here.
  auto undecoded = std::make_shared<ui::Sprite>();
  undecoded->path = "farm/missing.png";
  Sprite("Loaded", {0, 0, 0}).sprite = art;
  Sprite("Undecoded", {1, 0, 0}).sprite = undecoded;
  Sprite("FarOff", {100, 0, 0}).sprite = undecoded;  // off the screen, still a missing picture
  Sprite("Plain", {-1, 0, 0});                       // a plain shape asks for no picture
  auto gem = std::make_shared<Image>(*art->image);

  Node& canvas = NewUiObject("Overlay");
  canvas.Add<ui::Canvas>();
  auto image = [&canvas](const char* name, std::shared_ptr<const ui::Sprite> sprite, float alpha = 1) {
    auto& i = NewUiObject(name, &canvas).Add<ui::Image>();
    i.sprite = std::move(sprite);
    i.color = {1, 1, 1, alpha};
  };
  image("Picture", art);
  image("Box", undecoded);
  // An image without a sprite is a plain tint and is not reported, whereas a RawImage without a
  // texture, as in Photo below, is.
  image("Tint", nullptr);
  image("Hidden", undecoded, 0);
  NewUiObject("Photo", &canvas).Add<ui::RawImage>();
  NewUiObject("Shown", &canvas).Add<ui::RawImage>().texture = gem;
  auto text = [&canvas](const char* name, const char* shown, bool rich) {
    auto& t = NewUiObject(name, &canvas).Add<ui::Text>();
    t.SetText(shown);
    t.richText = rich;
  };
  // One unknown icon is enough to report the whole text: gem is registered below, cash is not yet.
  text("Prices", "3 <sprite name=\"gem\"> 4 <sprite name=\"cash\">", true);
  text("Gems", "3 <sprite name=\"gem\"> and <sprite=0>", true);
  text("Markup", "3 <sprite name=\"cash\">", false);  // the tag shows as text
  TextIcons::Current().Set("gem", gem);
  engine->Step();

  // World nodes come first, then canvas nodes by their path. The fully transparent image is left
  // out even though its picture is missing.
  EXPECT_EQ(FindMissingPictures(),
            (std::vector<std::string>{"Undecoded", "FarOff", "Overlay/Box", "Overlay/Photo", "Overlay/Prices"}));
  // Once cash is known, Prices drops off the end and Photo becomes the last entry, with no step
  // needed in between.
  TextIcons::Current().Set("cash", gem);
  EXPECT_EQ(FindMissingPictures().back(), "Overlay/Photo");
}

TEST_F(WorldCameraTest, DrawListHoldsMeshesAmongSpritesInTheSameOrder) {
  const Color white = Color::White();
  Sprite("Front", {}, 2);
  Quad("MeshBack", {}, white, -100);
  Node& parent = Sprite("Parent", {3, 0, 0}).node();
  MeshRenderer& child = Quad("MeshChild", {0, 2, 0}, white);
  // Passing false keeps the local place (0, 2), so the child moves to (3, 2) in the world, which
  // the matrix checks below rely on.
  child.node().SetParent(&parent, false);
  Quad("Inactive", {}, white).node().SetActive(false);
  Quad("Disabled", {}, white).SetEnabled(false);
  Quad("NoMaterial", {}, white).material = nullptr;
  // The vertices are opaque white, so the material's alpha alone is enough to drop a mesh from the
  // list.
  Quad("Clear", {}, white).material->color.a = 0;
  Quad("NoMesh", {}, white).node().Get<MeshFilter>()->mesh = nullptr;
  Sprite("Last", {}, 0);
  EXPECT_EQ(DrawnNames(), (std::vector<std::string>{"MeshBack", "Parent", "MeshChild", "Last", "Front"}));

  for (const WorldDrawItem& item : CollectWorldDrawList()) {
    if (item.node != &child.node()) continue;
    EXPECT_EQ(item.renderer, nullptr);
    EXPECT_EQ(item.meshRenderer, &child);
    EXPECT_EQ(item.mesh, child.node().Get<MeshFilter>()->mesh.get());
    // Column 3 of the world matrix holds the translation: row 0 is x, row 1 is y.
    EXPECT_NEAR(item.world.at(0, 3), 3, 1e-5) << "the parent's place counts";
    EXPECT_NEAR(item.world.at(1, 3), 2, 1e-5);
  }
}

TEST_F(WorldCameraTest, ScreenshotPaintsMeshesInVertexTimesMaterialColour) {
  MakeCamera({0, 0, -10}, 4);
  // Screen pixels (y down) = (100 * x + 200, 400 - 100 * y).
  Quad("Red", {0, 0, 0}, {1, 0, 0, 1});
  // Spans x from 200 to 300 and the red square 150 to 250, so pixel 170 shows red alone and 230
  // lies in the overlap.
  Sprite("OverRed", {0.5f, 0, 0}, 1).color = {0, 0, 1, 1};
  Quad("Under", {0, 2, 0}, {1, 0, 0, 1}, -100);
  Sprite("Cover", {0, 2, 0}).color = {1, 1, 0, 1};
  Quad("Tinted", {1, -2, 0}, Color::White()).material->color = {0, 1, 0, 1};
  Quad("Half", {-1, -2, 0}, {0, 0, 1, 1}).material->color = {1, 1, 1, 0.5f};
  // The centre is pixel (330, 200). Turned by 45 degrees, the square reaches about 70.7 pixels
  // sideways instead of 50, so x = 388 is inside only because of the turn.
  Quad("Turned", {1.3f, 2, 0}, {1, 0, 1, 1}).node().transform().SetLocalEulerAngles({0, 0, 45});
  engine->Step();

  auto picture = CaptureScreen();
  if (const char* keep = std::getenv("SHEEP_KEEP_SCREENSHOTS"))
    picture->WritePng(std::filesystem::path(keep) / "world_meshes.png");
  const Rgba8 red{255, 0, 0, 255}, magenta{255, 0, 255, 255};
  struct Probe {
    const char* what;
    int x, y;
    Rgba8 colour;
  };
  const Probe probes[] = {
      {"a mesh in its vertex colour", 170, 400, red},
      {"a sprite of a higher order over it", 230, 400, {0, 0, 255, 255}},
      {"a mesh of a lower order under a sprite", 200, 200, {255, 255, 0, 255}},
      {"vertex colour times the material's", 300, 600, {0, 255, 0, 255}},
      {"the turned square reaches its corner", 388, 200, magenta},
  };
  for (const Probe& p : probes) {
    SCOPED_TRACE(p.what);
    EXPECT_EQ(picture->PixelAt(p.x, p.y), p.colour);
  }
  // This pixel is 44 right and 44 up from the centre, inside the unturned square. Turned, the edge
  // lies where the two distances add up to 70.7, and 88 is beyond it.
  EXPECT_NE(picture->PixelAt(374, 156), magenta) << "turned, the square leaves its old corner";
  // Half the material's alpha over the light background.
  const Rgba8 half = picture->PixelAt(100, 600);
  // Each channel is half the mesh colour plus half the background. Blue 242 is 127.5 plus half of
  // about 229, while red and green come from the background alone.
  EXPECT_NEAR(half.r, 119, 2);
  EXPECT_NEAR(half.g, 121, 2);
  EXPECT_NEAR(half.b, 242, 2);
}

}  // namespace
}  // namespace eng
