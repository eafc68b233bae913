/*
 * Checks the two asynchronous loaders, for pictures read from the asset folder and for templates
 * built by registered functions. A request never completes inside the call that makes it; the
 * completion comes in a later engine step, even when the result is cached. Successful results are
 * shared between callers, while a failed picture load is tried again on the next request. The
 * tests therefore ask first, check that nothing has arrived, step the engine and then look at the
 * result.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/gfx/painter.h"
#include "engine/platform/assets.h"
#include "engine/platform/files.h"
#include "engine/scene/world.h"
#include "support/engine_fixture.h"

using namespace eng;
using testing_support::EngineTest;

namespace {

class AssetsTest : public EngineTest {
 protected:
  // Points the loader at this test's own data folder and silences the log, remembering the earlier
  // setting so that the destructor can put it back for the tests that follow.
  AssetsTest() : wasLogging_(Log::Enabled()) {
    Log::SetEnabled(false);
    assets::SetFolder(dataFolder / "assets");
  }
  ~AssetsTest() override { Log::SetEnabled(wasLogging_); }

  // Writes a plain one-colour picture, making its folders first. The size is what tells one
  // version of a file from another.
  void WritePicture(const std::string& address, int w, int h) {
    files::MakeDirs((dataFolder / "assets" / address).parent_path());
    Painter p(w, h);
    p.Clear({0.2f, 0.6f, 0.3f, 1});
    ASSERT_TRUE(p.WritePng(dataFolder / "assets" / address));
  }

  // Asks for the picture and records what its completion got.
  std::shared_ptr<std::optional<assets::SpriteLoadResult>> Load(const std::string& address) {
    // The slot is shared with the completion, which runs after this function has returned. An
    // empty optional means not called yet, apart from a result that holds an error.
    auto got = std::make_shared<std::optional<assets::SpriteLoadResult>>();
    assets::LoadSpriteAsync(address, [got](const assets::SpriteLoadResult& r) { *got = r; });
    return got;
  }

 private:
  bool wasLogging_;
};

TEST_F(AssetsTest, PicturesArriveInALaterFrameOnceForJoinedLoadsAndStayCached) {
  WritePicture("farm/house.png", 8, 6);
  // The second request is made before the first has completed, so it joins that load.
  auto first = Load("farm/house.png"), second = Load("farm/house.png");
  EXPECT_FALSE(first->has_value()) << "never inside the call";
  engine->Step();
  ASSERT_TRUE(first->has_value() && second->has_value());
  ASSERT_TRUE((*first)->ok());
  const auto& sprite = *(*first)->sprite;
  EXPECT_EQ((*second)->sprite, (*first)->sprite) << "joined loads share one picture";
  EXPECT_EQ(sprite.path, "farm/house.png");
  EXPECT_EQ(sprite.width, 8);
  EXPECT_EQ(sprite.height, 6);
  ASSERT_TRUE(sprite.image && sprite.image->Valid());

  // Served from the cache: a changed file is not read again, and the
  // completion still waits for a later frame.
  WritePicture("farm/house.png", 3, 3);
  // The file is now 3 by 3, but the same sprite pointer comes back, so code that changes a picture
  // on disk must not expect this loader to notice.
  auto again = Load("farm/house.png");
  EXPECT_FALSE(again->has_value());
  engine->Step();
  ASSERT_TRUE(again->has_value());
  EXPECT_EQ((*again)->sprite, (*first)->sprite);
}

TEST_F(AssetsTest, FailuresEndInALaterFrameWarnOncePerAddressAndAreNotCached) {
  files::MakeDirs(dataFolder / "assets");
  files::WriteAtomic(dataFolder / "assets" / "broken.png", "not a picture");
  // A real file just outside the asset folder, so the "../" address is refused for where it points
  // and not because nothing is there.
  files::WriteAtomic(dataFolder / "secret.png", "outside");
  // Besides the absent and the unreadable picture, these are addresses that climb out of the
  // folder, are absolute or empty, or are not in plain form. The last one names the same file as
  // the first but is warned about separately.
  const std::vector<std::string> addresses = {"missing.png", "broken.png", "../secret.png", "/etc/passwd",
                                              "a//b.png",    "a\\b.png",   "",              "./missing.png"};
  LogCapture log;
  // The second round shows that repeated failures still complete with an error.
  for (int round = 0; round < 2; ++round) {
    std::vector<std::shared_ptr<std::optional<assets::SpriteLoadResult>>> got;
    for (const auto& a : addresses) got.push_back(Load(a));
    engine->Step();
    for (size_t i = 0; i < addresses.size(); ++i) {
      SCOPED_TRACE(addresses[i]);
      ASSERT_TRUE(got[i]->has_value());
      EXPECT_FALSE((*got[i])->ok());
      EXPECT_FALSE((*got[i])->error.empty());
    }
  }
  // Eight addresses fail twice, which is 16 failures but 8 warnings.
  EXPECT_EQ(log.Count(LogLevel::Warning), static_cast<int>(addresses.size()));
  EXPECT_EQ(log.Count(LogLevel::Error), 0);
  EXPECT_TRUE(log.Contains("'missing.png'"));

  WritePicture("missing.png", 2, 2);
  auto later = Load("missing.png");
  engine->Step();
  ASSERT_TRUE(later->has_value());
  EXPECT_TRUE((*later)->ok()) << "a failure is tried again";
}

TEST_F(AssetsTest, TemplatesAreBuiltOnceHiddenAndUnknownOnesFail) {
  int builds = 0;
  // The builder counts its runs and returns the root node it made under the given parent.
  assets::RegisterTemplate("farm/sheep/1", [&builds](SceneBuilder& b, Node& parent) -> Node& {
    ++builds;
    Node& n = b.Object("Sheep1", &parent);
    b.Object("Body", &n);
    return n;
  });
  EXPECT_TRUE(assets::HasTemplate("farm/sheep/1"));
  std::vector<assets::TemplateLoadResult> got;
  // Two requests for one template and one for an unknown address, all made before a step, so
  // joining and failing are seen in the same frame.
  for (const char* address : {"farm/sheep/1", "farm/sheep/1", "farm/sheep/2"})
    assets::LoadTemplateAsync(address, [&got](const assets::TemplateLoadResult& r) { got.push_back(r); });
  EXPECT_TRUE(got.empty());
  engine->Step();
  ASSERT_EQ(got.size(), 3u);
  ASSERT_TRUE(got[0].ok() && got[1].ok());
  // Both requests get the same node, so callers must clone it and not change it.
  EXPECT_EQ(got[0].loadedTemplate, got[1].loadedTemplate);
  EXPECT_FALSE(got[2].ok());
  EXPECT_EQ(builds, 1);
  Node& templ = *got[0].loadedTemplate;
  EXPECT_FALSE(templ.activeInHierarchy()) << "the template stays hidden";

  // A clone made under a visible parent is active although its template is hidden, and it brings
  // the child nodes along.
  Node& clone = Instantiate(templ, &NewObject("Holder"));
  EXPECT_TRUE(clone.activeInHierarchy());
  EXPECT_TRUE(clone.Find("Body"));
  assets::LoadTemplateAsync("farm/sheep/1", [&got](const assets::TemplateLoadResult& r) { got.push_back(r); });
  engine->Step();
  ASSERT_EQ(got.size(), 4u);
  // A request after the build gets the same template again, and the count stays at 1.
  EXPECT_EQ(got[3].loadedTemplate.get(), &templ);
  EXPECT_EQ(builds, 1);
}

}  // namespace
