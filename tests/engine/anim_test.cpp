/*
 * Checks the values that curves and gradients give between and beyond their keys, and the records
 * that animators and particle emitters keep of what they were told to do. Curves and gradients are
 * plain values tested without an engine, while the two components are added to scene objects and
 * so use the engine fixture. The components' calls take effect at once: no test here steps the
 * engine.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/anim/animation_curve.h"
#include "engine/anim/animator.h"
#include "engine/anim/gradient.h"
#include "engine/anim/particle_emitter.h"
#include "engine/scene/world.h"
#include "support/engine_fixture.h"

namespace {

TEST(AnimationCurve, HermiteBetweenKeysAndHeldOutside) {
  // Matching slopes make straight lines (slope 1, then 2); the third
  // key's segment must be chosen by time, not by index.
  const eng::AnimationCurve line({{2, 3, 2, 2}, {0, 0, 1, 1}, {1, 1, 1, 2}});
  struct Case {
    float t, expected;
  };
  // Past either end the nearest key's value holds: 0 at time -1 and 3 at time 5. At 1.5 the
  // segment from (1, 1) with slope 2 gives 1 + 0.5 * 2 = 2.
  for (Case c : {Case{-1, 0}, Case{0.3f, 0.3f}, Case{1, 1}, Case{1.5f, 2}, Case{5, 3}}) {
    SCOPED_TRACE(c.t);
    EXPECT_NEAR(line.Evaluate(c.t), c.expected, 1e-5);
  }
  // A curve without keys gives 0 and does not fail.
  EXPECT_EQ(eng::AnimationCurve().Evaluate(0.5f), 0);
}

TEST(Gradient, BlendsColourAndAlphaKeysSeparately) {
  eng::Gradient g;
  g.colorKeys = {{{0, 0, 0, 1}, 0.5f}, {{1, 1, 1, 1}, 1}};
  // The alpha keys have their own times. At 0.75 the colour is halfway from black at 0.5 to white
  // at 1, while alpha has held at 1 since 0.5.
  g.alphaKeys = {{0, 0}, {1, 0.5f}};
  EXPECT_EQ(g.Evaluate(0), (eng::Color{0, 0, 0, 0})) << "before the first colour key it holds";
  EXPECT_EQ(g.Evaluate(0.75f), (eng::Color{0.5f, 0.5f, 0.5f, 1}));
  EXPECT_FLOAT_EQ(g.Evaluate(0.25f).a, 0.5f);
  EXPECT_EQ(eng::Gradient().Evaluate(0.3f), eng::Color::White());
}

class AnimatorTest : public testing_support::EngineTest {};

TEST_F(AnimatorTest, PlaysKnownStatesOnTheirLayerAndRecordsThem) {
  auto& a = eng::NewObject("A").Add<eng::Animator>();
  a.AddState("Idle", "idle_clip", 0);
  a.AddState("Walk", "walk_clip", 0);
  a.AddState("Blink", "blink_clip", 1);
  EXPECT_EQ(a.CurrentClip(0), "idle_clip");
  EXPECT_FALSE(a.Play("Missing"));
  EXPECT_FALSE(a.Play("Blink", 0)) << "not on that layer";
  // Layer -1 finds the state on whichever layer has it, here layer 1.
  EXPECT_TRUE(a.Play("Blink", -1, 0.5f));
  EXPECT_TRUE(a.Play("Walk"));
  EXPECT_EQ(a.CurrentState(1), "Blink");
  EXPECT_EQ(a.CurrentClip(0), "walk_clip");
  // Four plays were asked for, but the two refused ones leave no record.
  ASSERT_EQ(a.plays().size(), 2u);
  EXPECT_EQ(a.plays()[0].layer, 1);
  EXPECT_FLOAT_EQ(a.plays()[0].normalizedTime, 0.5f);
}

TEST_F(AnimatorTest, TriggersStaySetUntilResetAndEveryFiringIsKept) {
  auto& a = eng::NewObject("A").Add<eng::Animator>();
  a.SetTrigger("Jump");
  a.SetTrigger("Land");
  a.SetTrigger("Jump");
  a.ResetTrigger("Jump");
  a.ResetTrigger("Unknown");
  EXPECT_FALSE(a.GetTrigger("Jump"));
  EXPECT_TRUE(a.GetTrigger("Land"));
  a.SetTrigger("Jump");
  EXPECT_TRUE(a.GetTrigger("Jump")) << "set again after a reset";
  // The log has each firing in order, repeats included, and a reset takes nothing out of it.
  EXPECT_EQ(a.triggersFired(), (std::vector<std::string>{"Jump", "Land", "Jump", "Jump"}));
}

class ParticleEmitterTest : public testing_support::EngineTest {};

TEST_F(ParticleEmitterTest, CountsPlaysAndEmitsOnlyPositiveAmounts) {
  auto& p = eng::NewObject("P").Add<eng::ParticleEmitter>();
  p.Play();
  p.Play();
  p.Stop();
  // Zero and negative amounts add nothing, so the total is 3 + 4 = 7. Emit also counts after Stop.
  for (int n : {3, 0, -2, 4}) p.Emit(n);
  EXPECT_FALSE(p.isPlaying());
  EXPECT_EQ(p.playCount(), 2);
  EXPECT_EQ(p.emittedCount(), 7);
}

}  // namespace
