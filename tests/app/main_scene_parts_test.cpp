// The main scene is its list of parts: leaving one out ends the build with
// one line that names what the next part misses, and the log does not say it
// a second time (the client's own start-up line is the one that does).
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "app/client_options.h"
#include "app/client_start.h"
#include "app/main_scene.h"
#include "app/scene_parts_list.h"
#include "engine/core/log.h"
#include "engine/scene/world.h"
#include "support/engine_fixture.h"

using namespace sheep::app;

namespace {

class MainScenePartsTest : public testing_support::EngineTest {};

TEST_F(MainScenePartsTest, APartLeftOutEndsTheBuildWithOneLineNamingWhatIsMissing) {
  struct Case {
    std::string_view leftOut;
    const char* line;
  };
  const Case cases[] = {
      {"canvas", "scene part 'panels' needs the canvas, which no part before it made"},
      {"account", "scene part 'sign-in panel' needs userBaseScript, which no part before it made"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.leftOut));
    std::vector<ScenePart> parts;
    for (const ScenePart& part : kMainSceneParts)
      if (part.name != c.leftOut) parts.push_back(part);
    ASSERT_EQ(parts.size() + 1, std::size(kMainSceneParts));
    eng::World::RegisterScene("Partial",
                              [parts](eng::SceneBuilder& b) { BuildSceneFromParts(b, ClientOptions{}, parts); });
    eng::LogCapture log;
    EXPECT_EQ(LoadSceneReportingFailure("Partial"), c.line);
    EXPECT_FALSE(log.Contains("which no part before it made")) << log.All();
  }
}

}  // namespace
