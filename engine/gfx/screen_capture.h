#pragma once
// Draws the screen as it stands to a picture: first the world's sprites
// through the main camera (none without one), then every canvas, back to
// front, as the draw lists have them. Pictures that were not decoded get
// placeholder art; texts use the same font and line breaking as the measuring,
// and the running engine's text icons.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/gfx/painter.h"

namespace eng {

// A picture of the screen (size from the device's screen).
std::unique_ptr<Painter> CaptureScreen();
// Writes CaptureScreen() to a PNG; false (logged) when the file cannot be written.
bool WriteScreenshot(const std::filesystem::path& file);
// What a capture draws as a missing picture, on the screen or off it: the
// path of every drawn node whose sprite or texture was not decoded, or whose
// text has an inline icon without a picture, in draw order (world first).
std::vector<std::string> FindMissingPictures();

}  // namespace eng
