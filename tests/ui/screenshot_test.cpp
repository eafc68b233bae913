/*
 * Builds a small scene with a canvas, a hub, a dialog manager and a banner manager, opens one
 * dialog and one banner, and captures the screen after two seconds of engine time. The capture is
 * judged by the size of its PNG file, by a coarse grid of pixels compared with a corner pixel, and
 * by the dark pixels inside the dialog's rect.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "core/add_manager.h"
#include "core/main_script.h"
#include "engine/gfx/screen_capture.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "support/engine_fixture.h"
#include "ui/dialog_templates.h"
#include "ui/display_notification_manager.h"
#include "ui/notification_templates.h"
#include "ui/tolvern_warning_manager.h"

using sheep::TextType;
using Row = sheep::TolvernWarningManager_TextObject;

namespace {

// Counts pixels inside a screen rect (y up) that differ clearly from the
// dialog's panel colour: text, buttons and pictures.
int InkPixels(const eng::Painter& p, const eng::Rect& screenRect) {
  int x0 = std::max(0, static_cast<int>(screenRect.x));
  int x1 = std::min(p.width(), static_cast<int>(screenRect.xMax()));
  // Picture rows run downward, so the rect's upper edge gives the first row. In a picture 1920
  // high, a rect from y 800 to 1100 covers rows 820 up to, but not including, 1120. The clamps
  // keep PixelAt inside the picture when the rect reaches past it.
  int y0 = std::max(0, static_cast<int>(p.height() - screenRect.yMax()));
  int y1 = std::min(p.height(), static_cast<int>(p.height() - screenRect.y));
  int dark = 0;
  for (int y = y0; y < y1; y += 2)
    for (int x = x0; x < x1; x += 2) {
      eng::Rgba8 c = p.PixelAt(x, y);
      // The sum runs from 0 to 765, so a dark grey (60, 60, 60) counts with 180 while (70, 70, 70)
      // does not with 210.
      if (c.r + c.g + c.b < 200) ++dark;
    }
  return dark;
}

class ScreenshotTest : public testing_support::EngineTest {};

TEST_F(ScreenshotTest, ADialogAndABannerReachThePicture) {
  auto& w = engine->world();
  eng::Node& canvas = w.CreateUiObject("Canvas");
  canvas.Add<eng::ui::Canvas>();
  auto& hub = w.CreateObject("Hub", nullptr, false).Add<sheep::MainScript>();
  eng::Node& managers = w.CreateObject("Managers");
  auto& dialogs = sheep::AddManager<sheep::TolvernWarningManager>(managers, hub);
  auto& banners = managers.Add<sheep::DisplayNotificationManager>();
  sheep::BuildDialogTemplates(canvas, dialogs);
  sheep::BuildNotificationTemplates(canvas, banners);
  engine->Step();

  dialogs.OpenCustomWarning({Row(TextType::HeaderText, "A header for the picture"),
                             Row(TextType::NormalText, "Some body text that wraps over a few lines of the dialog."),
                             Row(TextType::WhiteButton, "Fine"), Row(TextType::GrayButton, "Later")});
  banners.OpenNewNotification("", "Banner header", "Banner body text");
  engine->RunFor(2);

  // Stops the test here if it fails, because back() on an empty list is undefined.
  ASSERT_FALSE(dialogs.allCreatedCurrentWarnings.empty());
  eng::Node* dialog = dialogs.allCreatedCurrentWarnings.back().get();
  auto picture = eng::CaptureScreen();
  auto path = dataFolder / "screen.png";
  ASSERT_TRUE(picture->WritePng(path));
  EXPECT_GT(std::filesystem::file_size(path), 1000u);
  // To look at it: SHEEP_KEEP_SCREENSHOTS=folder.
  if (const char* keep = std::getenv("SHEEP_KEEP_SCREENSHOTS")) picture->WritePng(std::filesystem::path(keep) / "dialog_and_banner.png");

  // Not blank: the background colour is not all there is.
  eng::Rgba8 corner = picture->PixelAt(1, 1);
  int differing = 0;
  for (int y = 0; y < picture->height(); y += 16)
    for (int x = 0; x < picture->width(); x += 16) {
      eng::Rgba8 c = picture->PixelAt(x, y);
      // A pixel counts once, however many of its channels differ.
      differing += (c.r != corner.r || c.g != corner.g || c.b != corner.b);
    }
  EXPECT_GT(differing, 50);

  // The dialog's rect holds text pixels.
  auto corners = dialog->rect()->WorldCorners();
  // Corner 0 is taken as the lower left and corner 2 as the upper right, which keeps width and
  // height positive.
  eng::Rect dialogRect{corners[0].x, corners[0].y, corners[2].x - corners[0].x, corners[2].y - corners[0].y};
  EXPECT_GT(InkPixels(*picture, dialogRect), 20);
}

}  // namespace
