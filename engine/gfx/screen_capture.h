#pragma once
// Draws the interface as it stands to a picture: every canvas, back to front,
// as the draw list has it. Images without a decoded picture get placeholder
// art; texts use the same font and line breaking as the measuring.
#include <filesystem>
#include <memory>

#include "engine/gfx/painter.h"

namespace eng {

// A picture of the screen (size from the device's screen).
std::unique_ptr<Painter> CaptureScreen();
// Writes CaptureScreen() to a PNG; false (logged) when the file cannot be written.
bool WriteScreenshot(const std::filesystem::path& file);

}  // namespace eng
