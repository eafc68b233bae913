#pragma once
// Draws the screen as it stands to a picture: first the world's sprites
// through the main camera (none without one), then every canvas, back to
// front, as the draw lists have them. Pictures that were not decoded get
// placeholder art; texts use the same font and line breaking as the measuring.
#include <filesystem>
#include <memory>

#include "engine/gfx/painter.h"

namespace eng {

// A picture of the screen (size from the device's screen).
std::unique_ptr<Painter> CaptureScreen();
// Writes CaptureScreen() to a PNG; false (logged) when the file cannot be written.
bool WriteScreenshot(const std::filesystem::path& file);

}  // namespace eng
