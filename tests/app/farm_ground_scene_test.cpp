// The farm's generated ground in the app's own scene: its pieces lie behind
// every sprite of the farm, and the farm view shows the palette's greens
// wherever no building, road or panel covers the meadow.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "app/signed_in_main_scene.h"
#include "core/main_script.h"
#include "engine/gfx/screen_capture.h"
#include "engine/gfx/world_draw_list.h"
#include "engine/input/input_script.h"
#include "engine/scene/camera.h"
#include "engine/scene/world.h"
#include "engine/ui/draw_list.h"
#include "farm/farm_manager_script.h"
#include "farm/procedural_ground_script.h"

using namespace sheep;

namespace {

constexpr const char* kFarmButton = "MainUICanvas/ParentSafeArea/CanvasInnerHolder/MainPanel/FarmButton";

class FarmGroundSceneTest : public testing_support::SignedInMainSceneTest {
 protected:
  ProceduralGroundPattern2D& ground() {
    eng::Node* world = engine->world().FindRoot("World");
    auto* g = world ? world->GetInChildren<ProceduralGroundPattern2D>() : nullptr;
    EXPECT_NE(g, nullptr);
    return *g;
  }
  // A few buildings on their places, so the picture has some to leave out.
  void SaveBuildings() {
    PlayerData& data = hub().GetPlayerData();
    data.saved_user_buildings_info.emplace();
    for (int kind : {1, 2, 3}) {
      UserBuildingsInfoResult_UserBuildingInfoObject r;
      r.building_type = kind;
      r.building_skin_id = 1;
      r.level = 1;
      data.saved_user_buildings_info->user_buildings_info.push_back(r);
    }
  }
};

TEST_F(FarmGroundSceneTest, TheGroundLiesBehindEveryFarmSprite) {
  ASSERT_FALSE(ground().groundPieces.empty());
  bool spriteSeen = false;
  for (const eng::WorldDrawItem& item : eng::CollectWorldDrawList()) {
    if (item.renderer) {
      spriteSeen = true;
      EXPECT_NE(item.node->name, "Ground") << "the flat ground sprite is gone";
    }
    if (item.mesh) {
      EXPECT_FALSE(spriteSeen) << item.node->name << " is drawn over a sprite";
    }
  }
  EXPECT_TRUE(spriteSeen);
}

// Sample points every few pixels: where neither a world sprite nor an
// interface graphic covers it, the pixel is one of the palette's colours.
TEST_F(FarmGroundSceneTest, TheFarmViewShowsThePaletteWhereNothingCoversTheGround) {
  SaveBuildings();
  hub().farmManagerScript->DrawFarmBuildings();
  eng::InputScript().TapNode(kFarmButton);
  engine->RunFor(1);
  ASSERT_TRUE(hub().farmManagerScript->currentlyFarmViewOpened);

  auto picture = eng::CaptureScreen();
  if (const char* keep = std::getenv("SHEEP_KEEP_SCREENSHOTS"))
    picture->WritePng(std::filesystem::path(keep) / "farm_ground.png");
  eng::Camera* cam = eng::Camera::Main();
  ASSERT_NE(cam, nullptr);
  const eng::Vec2 screen{float(picture->width()), float(picture->height())};
  const std::vector<eng::WorldDrawItem> world = eng::CollectWorldDrawList();
  const std::vector<eng::ui::DrawItem> panels = eng::ui::CollectDrawList();
  // Two pixels of margin for the smoothed edges of sprites and panels.
  const float margin = 2 * cam->WorldUnitsPerPixel(screen.y);
  auto grown = [](eng::Rect r, float by) { return eng::Rect{r.x - by, r.y - by, r.width + 2 * by, r.height + 2 * by}; };
  auto covered = [&](eng::Vec2 s) {
    const eng::Vec3 w = cam->ScreenToWorldPoint(s, screen);
    for (const eng::WorldDrawItem& item : world)
      if (item.renderer && grown(item.rect, margin).Contains({w.x, w.y})) return true;
    for (const eng::ui::DrawItem& item : panels)
      if (item.visible && item.color.a > 0 && grown(item.bounds, 2).Contains(s)) return true;
    return false;
  };
  auto paletteIndex = [&](eng::Rgba8 px) {
    const auto& colors = ground().primaryColors;
    for (size_t i = 0; i < colors.size(); ++i) {
      const eng::Rgba8 c = colors[i].ToRgba8();
      if (std::abs(px.r - c.r) <= 1 && std::abs(px.g - c.g) <= 1 && std::abs(px.b - c.b) <= 1 && px.a == 255)
        return static_cast<int>(i);
    }
    return -1;
  };

  std::set<int> shades;
  int open = 0, off = 0;
  for (int y = 10; y < picture->height(); y += 40)
    for (int x = 10; x < picture->width(); x += 40) {
      // Screen pixels have y up; the picture's run down.
      if (covered({float(x) + 0.5f, screen.y - float(y) - 0.5f})) continue;
      ++open;
      const int i = paletteIndex(picture->PixelAt(x, y));
      if (i < 0)
        ++off;
      else
        shades.insert(i);
    }
  EXPECT_GT(open, 100) << "most of the farm view is open meadow";
  EXPECT_EQ(off, 0) << "every open point shows a palette colour";
  EXPECT_GE(shades.size(), 3u) << "patches of several greens";
}

}  // namespace
