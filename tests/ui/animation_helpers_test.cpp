/*
 * Checks the small animation components: a delayer that starts an animator late or at a random
 * point, a button that wakes a moon, and particles that draw their look at the start. Tests build
 * nodes, set the components' public fields and then step the engine; the results are read from the
 * animator's list of plays or from the changed colours and sizes. Randomness is scripted, and the
 * draws are used up in order, so a component that drew in another order would give other values.
 * Fields therefore have to be set before the first step.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/anim/particle_emitter.h"
#include "engine/anim/sprite_renderer.h"
#include "engine/core/log.h"
#include "engine/runtime/random_sources.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "support/engine_fixture.h"
#include "ui/animation_delayer.h"
#include "ui/moon_wake_up_button.h"
#include "ui/particle_custom_animation_script.h"
#include "ui/particle_system_random_color_on_start.h"

using eng::Animator;
using eng::Node;
using sheep::AnimationDelayer;
using sheep::MoonWakeUpButton;
using sheep::ParticleCustomAnimationScript;
using sheep::Vector3Int;

namespace {

// A scripted draw that lands on integer r of a range of `span` values.
double Pick(int r, int span) { return (r + 0.5) / span; }

class AnimationHelpersTest : public testing_support::EngineTest {
 protected:
  // Adds one state per pair on the given layer. The animator records each play with its state,
  // layer, time and frame, which is what the tests read.
  static Animator& AnimatorWith(Node& n, std::vector<std::pair<std::string, int>> states) {
    Animator& a = n.Add<Animator>();
    for (auto& [name, layer] : states) a.AddState(name, name, layer);
    return a;
  }
};

TEST_F(AnimationHelpersTest, DelayerWithoutWaitPlaysAtTheRatioInTheFrameItIsEnabled) {
  Node& n = eng::NewObject("Sheep");
  Animator& anim = AnimatorWith(n, {{"Idle", 0}, {"Blink", 1}});
  auto& d = n.Add<AnimationDelayer>();
  d.animationNames = {"Idle", "Blink"};
  // A quarter of the way into the clip, passed on as the normalized time of each play.
  d.delayRatio = 0.25f;
  d.customSpeed = 2;
  EXPECT_TRUE(anim.plays().empty()) << "nothing before the component has started";

  engine->Step();
  ASSERT_EQ(anim.plays().size(), 2u);
  EXPECT_EQ(anim.plays()[0].state, "Idle");
  EXPECT_EQ(anim.plays()[1].layer, 1) << "each state is played on the layer that holds it";
  EXPECT_FLOAT_EQ(anim.plays()[1].normalizedTime, 0.25f);
  EXPECT_FLOAT_EQ(anim.speed, 2);

  const int64_t frame = engine->frameCount();
  // Switching the component off and on plays both states again, from 2 plays to 4, without a step
  // between. The frame number of the last play shows that it did not wait for the next frame.
  d.SetEnabled(false);
  d.SetEnabled(true);
  ASSERT_EQ(anim.plays().size(), 4u);
  EXPECT_EQ(anim.plays()[3].frame, frame);
}

TEST_F(AnimationHelpersTest, DelayerWithoutNamesPlaysWhatLayerZeroPlays) {
  Node& n = eng::NewObject("Cloud");
  Animator& anim = AnimatorWith(n, {{"Drift", 0}, {"Other", 0}});
  n.Add<AnimationDelayer>();
  engine->Step();
  // Both states are on layer 0, but just the one the layer is playing is started again, not each
  // state it holds.
  ASSERT_EQ(anim.plays().size(), 1u);
  EXPECT_EQ(anim.plays()[0].state, "Drift");
}

// Hiding while waiting: through an opacity group, else the sprite's own
// alpha (restored afterwards), else a warning and a visible start.
TEST_F(AnimationHelpersTest, DelayerHidesWhileWaitingAndShowsWhenItPlays) {
  enum class Hider { Group, Sprite, Nothing };
  for (Hider hider : {Hider::Group, Hider::Sprite, Hider::Nothing}) {
    SCOPED_TRACE(static_cast<int>(hider));
    eng::LogCapture log;
    Node& n = eng::NewObject("Star");
    Animator& anim = AnimatorWith(n, {{"Twinkle", 0}});
    eng::ui::OpacityGroup* group = hider == Hider::Group ? &n.Add<eng::ui::OpacityGroup>() : nullptr;
    eng::SpriteRenderer* sprite = hider == Hider::Sprite ? &n.Add<eng::SpriteRenderer>() : nullptr;
    // An alpha other than 1 tells restoring the old value apart from simply making the sprite
    // opaque.
    if (sprite) sprite->color.a = 0.6f;
    auto& d = n.Add<AnimationDelayer>();
    d.delayStartSeconds = 2;
    d.HiddenWhileWaiting = true;

    // Stops 0.1 s before the 2 s wait ends; the 0.2 s further down carries it past the end.
    engine->RunFor(1.9);
    EXPECT_TRUE(anim.plays().empty());
    if (group) {
      EXPECT_FLOAT_EQ(group->alpha(), 0);
    }
    if (sprite) {
      EXPECT_FLOAT_EQ(sprite->color.a, 0);
    }
    // With neither a group nor a sprite there is nothing to hide through, so one warning is logged
    // and the wait goes on as usual.
    EXPECT_EQ(log.Count(eng::LogLevel::Warning), hider == Hider::Nothing ? 1 : 0);

    engine->RunFor(0.2);
    EXPECT_EQ(anim.plays().size(), 1u);
    if (group) {
      EXPECT_FLOAT_EQ(group->alpha(), 1);
    }
    if (sprite) {
      EXPECT_FLOAT_EQ(sprite->color.a, 0.6f);
    }
  }
}

TEST_F(AnimationHelpersTest, DelayerDrawsRatioSpeedAndWaitFromItsRanges) {
  Node& n = eng::NewObject("Grass");
  Animator& anim = AnimatorWith(n, {{"Sway", 0}});
  auto& d = n.Add<AnimationDelayer>();
  d.randomizeDelay = {0.2f, 0.6f};
  d.randomizeSpeed = {1, 3};
  d.delayStartSeconds = 4;
  d.randomizeDelayStartSeconds = true;
  eng::GameRandom().Script({0.5, 0.25, 0.5});  // ratio, speed, wait

  // The scripted draws give a ratio of 0.2 + 0.5 × 0.4 = 0.4, a speed of 1 + 0.25 × 2 = 1.5 and a
  // wait of 0.5 × 4 = 2 s. delayStartSeconds is thus the upper end of the random wait, which these
  // two runs bracket at 1.9 and 2.1 s.
  engine->RunFor(1.9);
  EXPECT_TRUE(anim.plays().empty());
  engine->RunFor(0.2);
  ASSERT_EQ(anim.plays().size(), 1u);
  EXPECT_FLOAT_EQ(anim.plays()[0].normalizedTime, 0.4f);
  EXPECT_FLOAT_EQ(anim.speed, 1.5f);
}

TEST_F(AnimationHelpersTest, DisablingTheDelayerDropsTheWaitAndEnablingStartsItAgain) {
  Node& n = eng::NewObject("Bird");
  Animator& anim = AnimatorWith(n, {{"Fly", 0}});
  auto& d = n.Add<AnimationDelayer>();
  d.delayStartSeconds = 1;
  // Uses up 0.8 s of the 1 s wait. If it resumed after the node is shown again, the animation
  // would play 0.2 s later, well within the 0.9 s checked below.
  engine->RunFor(0.8);
  n.SetActive(false);
  engine->RunFor(2);
  EXPECT_TRUE(anim.plays().empty());

  n.SetActive(true);
  engine->RunFor(0.9);
  EXPECT_TRUE(anim.plays().empty()) << "the wait starts from the beginning";
  engine->RunFor(0.2);
  EXPECT_EQ(anim.plays().size(), 1u);
}

TEST_F(AnimationHelpersTest, MoonWakesDozesAndSendsTheSleepSymbolsBack) {
  Node& moonNode = eng::NewObject("Moon");
  Animator& moon = AnimatorWith(moonNode, {{MoonWakeUpButton::kRestingState, 0}, {MoonWakeUpButton::kWakeUpState, 0}});
  Node& zzzNode = eng::NewObject("Zzz");
  Animator& zzz = AnimatorWith(zzzNode, {{MoonWakeUpButton::kZzzHideState, 0}, {MoonWakeUpButton::kZzzFloatState, 0}});
  auto& delayer = zzzNode.Add<AnimationDelayer>();
  delayer.animationNames = {MoonWakeUpButton::kZzzFloatState};
  delayer.delayStartSeconds = 1;
  auto& button = eng::NewObject("MoonButton").Add<MoonWakeUpButton>();
  button.moonAnimator = moon;
  button.zzzAnimators = {zzz};
  button.zzzAnimationDelayers = {delayer};
  engine->RunFor(1.5);  // the delayer's own first start
  // The delayer has already played the float once by itself, so plays caused by the taps are
  // counted from here.
  const size_t zzzPlaysBefore = zzz.plays().size();

  button.PlayWakeUpAnim();
  EXPECT_EQ(moon.CurrentState(), MoonWakeUpButton::kWakeUpState);
  EXPECT_TRUE(moon.GetBool(MoonWakeUpButton::kWakeParameter));
  // One tap plays two states on the sleep symbols at once, the hide first and then the float, so
  // the float ends up as the current state.
  ASSERT_EQ(zzz.plays().size(), zzzPlaysBefore + 2);
  EXPECT_EQ(zzz.plays()[zzzPlaysBefore].state, MoonWakeUpButton::kZzzHideState);
  EXPECT_EQ(zzz.CurrentState(), MoonWakeUpButton::kZzzFloatState);

  engine->RunFor(0.3);
  button.PlayWakeUpAnim();  // its own timeline, 0.3 s behind
  // Now 0.55 s after the first tap and 0.25 s after the second. The first timeline has put the
  // moon back to rest although the second tap woke it again at 0.3 s.
  engine->RunFor(0.25);
  EXPECT_FALSE(moon.GetBool(MoonWakeUpButton::kWakeParameter));
  EXPECT_EQ(moon.CurrentState(), MoonWakeUpButton::kRestingState);
  EXPECT_FLOAT_EQ(moon.speed, 0) << "the first tap's timeline still runs";
  EXPECT_FLOAT_EQ(zzz.speed, 0);

  engine->RunFor(5.1);  // 5.65 s after the first tap
  EXPECT_FLOAT_EQ(moon.speed, 1);
  EXPECT_FLOAT_EQ(zzz.speed, 1);
  // Each timeline restarts the delayer's wait; the second tap's (at 5.8 s)
  // replaces the first, so the float comes 1 s after it.
  const size_t afterRestart = zzz.plays().size();
  // Runs to 6.75 s. The first timeline's restart, 0.3 s before the second's 5.8 s, would have
  // floated the symbols at about 6.5 s, so no new play here means its wait was dropped.
  engine->RunFor(1.1);
  EXPECT_EQ(zzz.plays().size(), afterRestart);
  // Runs to 6.95 s, past the end of the remaining wait at 5.8 + 1 = 6.8 s, and exactly one float
  // is added.
  engine->RunFor(0.2);
  ASSERT_EQ(zzz.plays().size(), afterRestart + 1);
  EXPECT_EQ(zzz.plays().back().state, MoonWakeUpButton::kZzzFloatState);
}

// One weighted pick: the inputs, the scripted draws and the index expected from them.
struct WeightedCase {
  const char* name;
  int sprites;
  // x and y bound the sprites to pick from, with y itself left out; z is how many extra chances
  // the range adds to the first draw.
  std::vector<Vector3Int> ranges;
  // The first draw covers the sprite count plus all extra chances, such as 3 + 5 + 5 = 13. A
  // second one is given where the first lands on an extra chance, to choose within that range.
  std::vector<double> draws;
  // -1 means that no index was picked and the current sprite stays.
  int expected;
};

// For 3 sprites and ranges {0,1,5} and {1,3,5}, a first draw of 9 leaves 9 - 3 = 6. That is past
// the first range's 5 chances, so the second range is used, and 0.9 picks 1 + floor(0.9 × 2) = 2.
TEST(ParticleWeightedPick, WalksTheExtraChancesInOrder) {
  const std::vector<WeightedCase> cases = {
      {"below the sprite count picks that sprite", 3, {{0, 2, 6}}, {Pick(2, 9)}, 2},
      {"the first extra chance picks from the range", 3, {{0, 2, 6}}, {Pick(3, 9), 0.75}, 1},
      {"the last extra chance too", 3, {{0, 2, 6}}, {Pick(8, 9), 0.25}, 0},
      {"r - 3 = 2 stays in the first range", 3, {{0, 1, 5}, {1, 3, 5}}, {Pick(5, 13), 0.9}, 0},
      {"past the first range the second is used", 3, {{0, 1, 5}, {1, 3, 5}}, {Pick(9, 13), 0.9}, 2},
      {"a range outside the list keeps the sprite", 3, {{5, 7, 1}}, {Pick(3, 4), 0.5}, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    eng::Random random;
    random.Script(c.draws);
    EXPECT_EQ(ParticleCustomAnimationScript::PickWeightedIndex(c.sprites, c.ranges, random), c.expected);
  }
}

TEST_F(AnimationHelpersTest, ParticleTakesItsWholeLookFromTheDraws) {
  Node& n = eng::NewUiObject("Petal");
  Animator& anim = n.Add<Animator>();
  auto& image = n.Add<eng::ui::Image>();
  image.color = {0.5f, 0.5f, 0.5f, 1};
  std::vector<std::shared_ptr<const eng::ui::Sprite>> looks;
  for (const char* name : {"a", "b", "c"}) looks.push_back(std::make_shared<eng::ui::Sprite>(eng::ui::Sprite{name}));
  auto& p = n.Add<ParticleCustomAnimationScript>();
  p.addAnimationSpeed = {0.2f, 0.3f};
  p.sprites = looks;
  p.canRotateEveryAngle = true;
  p.addZAngle = true;
  p.addZAngleRange = {10, 20};
  p.multiplySizeDelta = true;
  p.multiplySizeDeltaRange = {1, 3};
  p.otherColorStartPoints = {{1, 0, 0, 1}, {0.2f, 0.4f, 0.6f, 1}};
  p.addColors = true;
  p.addRedRange = {0, 100};
  p.addBlueRange = {-40, 0};
  p.addAlphaRange = {-100, 0};
  // Picking an alternative start colour divides the offset ranges by 2, so the red range of 0 to
  // 100 becomes 0 to 50.
  p.divideAddColorRangeForOtherColorStartPoints = 2;
  // speed, sprite, flips, turn, size, start colour, red, green, blue, alpha
  eng::GameRandom().Script({0.5, Pick(2, 3), Pick(3, 4), 0.5, 0.5, Pick(2, 3), 1, 0, 0, 0});
  // The component draws while it starts in this step, so both its fields and the script have to be
  // complete by now.
  engine->Step();

  // The x of the speed range is taken off and the y added: 1 - 0.2 + 0.5 × (0.2 + 0.3) = 1.05.
  EXPECT_FLOAT_EQ(anim.speed, 1.05f);
  EXPECT_EQ(image.sprite, looks[2]);
  // The flip draw lands on 3 of 0 to 3, which turns both x and y by 180. The turn is 10 + 0.5 × 10
  // = 15.
  EXPECT_EQ(n.transform().localEulerAngles(), (eng::Vec3{180, 180, 15}));
  // The size factor is 1 + 0.5 × 2 = 2, which takes a side of 100 to 200.
  EXPECT_EQ(n.rect()->sizeDelta(), (eng::Vec2{200, 200}));
  EXPECT_EQ(p.addRedRange, (eng::Vec2{0, 50}));
  EXPECT_EQ(p.addAlphaRange, (eng::Vec2{-50, 0}));
  // Offsets are in steps of 1/255. The start colour draw lands on the second alternative, and the
  // red draw of 1 takes the top of the halved range, adding 50.
  EXPECT_FLOAT_EQ(image.color.r, 0.2f + 50 / 255.f);
  EXPECT_FLOAT_EQ(image.color.g, 0.4f);
  // The blue range is halved to -20 to 0, and a draw of 0 takes its lower end. Alpha works the
  // same way with -50.
  EXPECT_FLOAT_EQ(image.color.b, 0.6f - 20 / 255.f);
  EXPECT_FLOAT_EQ(image.color.a, 1 - 50 / 255.f);
}

// Two alternative colours: the image's own is one of three equally likely
// starts, and only an alternative start divides the offsets.
TEST_F(AnimationHelpersTest, ParticleStartColourIsOneOfOwnPlusAlternatives) {
  const eng::Color own{0.5f, 0.5f, 0.5f, 1}, first{1, 0, 0, 1}, second{0, 0, 1, 1};
  struct Case {
    double draw;
    eng::Color expected;
    float redEnd;
  };
  // The draw is spread over three starts: 0.33 × 3 = 0.99 gives index 0, the image's own colour,
  // 0.34 × 3 = 1.02 gives the first alternative, and 0.9 × 3 = 2.7 the second.
  for (const Case& c : {Case{0.33, own, 90}, Case{0.34, first, 45}, Case{0.9, second, 45}}) {
    SCOPED_TRACE(c.draw);
    Node& n = eng::NewUiObject("Petal");
    auto& image = n.Add<eng::ui::Image>();
    image.color = own;
    auto& p = n.Add<ParticleCustomAnimationScript>();
    p.otherColorStartPoints = {first, second};
    p.addColors = true;
    p.addRedRange = {0, 90};
    p.divideAddColorRangeForOtherColorStartPoints = 2;
    // The draws after the start colour are 0, which takes the lower end of each offset range. That
    // end is 0 for red, so the image keeps exactly the chosen start.
    eng::GameRandom().Script({c.draw, 0, 0, 0, 0});
    engine->Step();
    EXPECT_EQ(image.color, c.expected);
    // The division changes the component's own field, so it can be read back here: 90 / 2 = 45 for
    // an alternative, 90 for the image's own colour.
    EXPECT_FLOAT_EQ(p.addRedRange.y, c.redEnd);
  }
}

TEST_F(AnimationHelpersTest, EmitterStartColourComesFromTheGradientAtADraw) {
  Node& n = eng::NewObject("Sparkles");
  auto& emitter = n.Add<eng::ParticleEmitter>();
  auto& r = n.Add<sheep::ParticleSystemRandomColorOnStart>();
  r.gradient.colorKeys = {{{1, 0, 0, 1}, 0}, {{0, 0, 1, 1}, 1}};
  r.gradient.alphaKeys = {{1, 0}, {0, 1}};
  // One draw serves colour and alpha together. At 0.25 between the keys red falls to 0.75, blue
  // rises to 0.25 and alpha falls to 0.75; a separate draw for alpha would need a second scripted
  // value.
  eng::GameRandom().Script({0.25});
  engine->Step();
  EXPECT_FLOAT_EQ(emitter.startColor.r, 0.75f);
  EXPECT_FLOAT_EQ(emitter.startColor.b, 0.25f);
  EXPECT_FLOAT_EQ(emitter.startColor.a, 0.75f);
}

}  // namespace
