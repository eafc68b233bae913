#pragma once
// An engine on a manual clock with a temporary data folder, for one test.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "engine/runtime/engine.h"

namespace testing_support {

std::filesystem::path MakeTempFolder(const std::string& hint);
// The device the running engine reports: a screen of this many pixels.
void UseScreenSize(int width, int height);

class EngineTest : public ::testing::Test {
 protected:
  EngineTest();
  ~EngineTest() override;
  // A new engine on the same data folder and device (a restart of the app):
  // prefs as last saved, the same scenes, the same native stand-ins unless
  // config names others, everything else fresh.
  void Restart(eng::EngineConfig config = {});

  std::filesystem::path dataFolder;
  std::shared_ptr<eng::ManualClock> clock;
  std::unique_ptr<eng::Engine> engine;
};

}  // namespace testing_support
