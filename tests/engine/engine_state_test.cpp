/*
 * Checks that state reached through global functions belongs to the running engine and goes away
 * with it. One engine is filled with a scene, a native service, a text layout, scripted random
 * numbers and a preference, then destroyed; a second one must show the defaults. The random
 * sources are also checked against the engine's configuration.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/base/crypto.h"
#include "engine/core/log.h"
#include "engine/native/browser.h"
#include "engine/native/natives.h"
#include "engine/platform/files.h"
#include "engine/platform/prefs.h"
#include "engine/runtime/engine.h"
#include "engine/text/text_layout.h"
#include "support/engine_fixture.h"

using namespace eng;

namespace {

// A recognisable source: real random bytes have practically no chance of being sixteen k's.
class SameBytes : public crypto::RandomSource {
 public:
  std::string Bytes(size_t n) override { return std::string(n, 'k'); }
};

// Everything a run set up is gone for the next engine, with no reset called.
TEST(EngineState, WhatOneRunSetUpDoesNotReachTheNextEngine) {
  const auto folder = testing_support::MakeTempFolder("engine-state");
  // Declared outside the block, so it outlives the first engine and its address can still be
  // compared later.
  FixedMetricsText metrics;
  {
    Engine first(EngineConfig{.dataFolder = folder, .secureRandom = std::make_shared<SameBytes>()});
    World::RegisterScene("left", [](SceneBuilder& b) { b.Object("x"); });
    Natives::Set<BrowserOpener>(std::make_shared<ScriptedBrowser>());
    SetDefaultTextLayout(&metrics);
    GameRandom().Script({1.0});
    Prefs::SetInt("unsaved", 1);
    ASSERT_EQ(files::PersistentData(), folder);
    ASSERT_EQ(SecureRandomBytes(2), "kk");
  }
  Engine second;
  // Capturing has to start before the load, whose error message is the evidence that the scene is
  // unknown.
  LogCapture log;
  second.world().LoadSceneNow("left");
  EXPECT_TRUE(log.Contains("no scene named 'left'"));
  EXPECT_EQ(second.world().FindRoot("x"), nullptr);
  EXPECT_EQ(Natives::Get<BrowserOpener>(), nullptr);
  EXPECT_NE(&DefaultTextLayout(), &metrics);
  // With no seed configured, the sequence is that of seed 0.
  EXPECT_EQ(GameRandom().Range(0, 1000), Random(0).Range(0, 1000));  // seeded, not scripted
  EXPECT_FALSE(Prefs::Has("unsaved"));
  EXPECT_EQ(files::PersistentData(), std::filesystem::current_path() / "data");
  EXPECT_NE(SecureRandomBytes(16), std::string(16, 'k'));
  std::filesystem::remove_all(folder);
}

TEST(EngineState, RandomSourcesComeFromTheConfig) {
  {
    Engine engine(EngineConfig{.secureRandom = std::make_shared<SameBytes>(), .seed = 42});
    Random same(42);
    EXPECT_EQ(GameRandom().Value01(), same.Value01());
    EXPECT_EQ(SecureRandomBytes(3), "kkk");
    engine.SetSecureRandom(nullptr);  // back to OpenSSL
    EXPECT_NE(SecureRandomBytes(16), std::string(16, 'k'));
  }
  // No engine: OpenSSL still answers.
  EXPECT_EQ(SecureRandomBytes(16).size(), 16u);
}

}  // namespace
