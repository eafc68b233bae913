// One animated sheep: tokens, moves and the arrival rule, fades, the ground
// shadow, jumps with their landing effect, the walk cycle, the overlay layer
// and the tail swing.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "barn_audio/audio_common_sound_effects_script.h"
#include "core/main_script.h"
#include "engine/anim/particle_emitter.h"
#include "engine/anim/sprite_renderer.h"
#include "engine/anim/sprite_skin.h"
#include "engine/runtime/engine.h"
#include "engine/scene/world.h"
#include "farm/farm_manager_script.h"
#include "gameplay/game_sheep_object_script.h"
#include "gameplay/tail_random_move_script.h"
#include "support/engine_fixture.h"

using eng::Node;
using eng::Vec3;
using sheep::GamePlayAnimationState;
using sheep::GameSheepObjectScript;
using sheep::SheepFadeInAnimationType;
using sheep::SheepUsageType;

namespace {

// One engine step in seconds; the checks use multiples of it as the margin around a point in time.
constexpr float kFrame = 1.f / 60;

// Builds each sheep by hand instead of loading a scene. The hub, farm manager, sounds and effects
// layer are shared by the sheep of one test, so sound and effect counts add up across loop rounds,
// while pose, shadow and fade belong to the single sheep.
class GameSheepTest : public testing_support::EngineTest {
 protected:
  GameSheepTest() {
    hub = &eng::NewObject("Hub", nullptr, false).Add<sheep::MainScript>();
    Node& services = eng::NewObject("Services", nullptr, false);
    farm = &services.Add<sheep::FarmManagerScript>();
    sounds = &services.Add<sheep::AudioCommonSoundEffectsScript>();
    hub->farmManagerScript = farm;
    hub->audioCommonSoundEffectsScript = sounds;
    // The clip is derived from the sound name, which lets a test recognise a jump sound by looking
    // for part of the name in the last clip played.
    for (const char* name : GameSheepObjectScript::kJumpSoundNames)
      sounds->soundEffectsList.emplace_back(name, std::string(name) + ".wav", 1.f);
    effects = &eng::NewObject("Effects");
    farm->miscTemporaryAnimationsSameLayerTransform = effects;
    farm->sheepJumpStartParticleAnimationTransform = &EffectTemplate("TakeOff", 1);
    // Two emitters, unlike the other effects, so that the landing test can tell whether each of
    // them is started or just the first.
    farm->sheepJumpEndParticleAnimationTransform = &EffectTemplate("Landing", 2);
    farm->sheepSpawnParticleAnimationTransform = &EffectTemplate("SpawnSmoke", 1);
    farm->sheepFadeOutParticleAnimationTransform = &EffectTemplate("FadeOutSmoke", 1);
  }

  // Templates have no parent, which keeps them out of EffectsNamed: it looks only at copies placed
  // under the effects layer.
  Node& EffectTemplate(const char* name, int emitters) {
    Node& t = eng::NewObject(name, nullptr, false);
    for (int i = 0; i < emitters; ++i) eng::NewObject("Emitter", &t).Add<eng::ParticleEmitter>();
    return t;
  }

  // A sheep as the creators wire it: skin > animator (sprite and rig of named
  // bones), a scaled shadow holder, an effects layer.
  GameSheepObjectScript& MakeSheep(SheepUsageType usage = SheepUsageType::Game, bool withHub = true) {
    Node& root = eng::NewObject("Sheep" + std::to_string(++made));
    auto& s = root.Add<GameSheepObjectScript>();
    Node& skin = eng::NewObject("Skin", &root);
    Node& animator = eng::NewObject("Animator", &skin);
    animator.Add<eng::SpriteRenderer>();
    auto& rig = animator.Add<eng::SpriteSkin>();
    for (const char* bone : {"walk_1", "walk_2", "walk_3", "walk_4", "jump_1", "jump_2", "frag_ear"})
      rig.bones.emplace_back(&eng::NewObject(bone, &animator));
    // The rest pose is deliberately not zero: a walk that ends at 0 degrees instead of the saved
    // 10 or -10 would otherwise go unnoticed. The pose has to be set before the first engine step,
    // when the sheep saves it.
    rig.FindBone("walk_1")->transform().SetLocalEulerAngles({0, 0, 10});
    rig.FindBone("walk_2")->transform().SetLocalEulerAngles({0, 0, -10});
    rig.FindBone("frag_ear")->transform().SetLocalPosition({1, 1, 0});
    Node& shadowHolder = eng::NewObject("ShadowHolder", &root);
    s.sheepShadowImage = &eng::NewObject("Shadow", &shadowHolder).Add<eng::SpriteRenderer>();
    s.externalAnimationLayerTransform = &eng::NewObject("FxLayer", &root);
    s.sheepUsageType = usage;
    s.sheepSkinTransform = &skin;
    s.sheepSkinAnimator = &animator;
    s.spriteSkinComponent = &rig;
    // Without the hub the sheep has no way to the effect templates and sounds; the fade test uses
    // this to look at the fade alone.
    if (withHub) s.mainscript = hub;
    return s;
  }

  static Node& Bone(GameSheepObjectScript& s, const char* name) { return *s.spriteSkinComponent->FindBone(name); }
  static float BoneZ(GameSheepObjectScript& s, const char* name) {
    return Bone(s, name).transform().localEulerAngles().z;
  }
  static float SkinAlpha(GameSheepObjectScript& s) { return s.sheepSkinAnimator->Get<eng::SpriteRenderer>()->color.a; }
  static float ShadowAlpha(GameSheepObjectScript& s) { return s.sheepShadowImage->color.a; }
  static float ShadowScale(GameSheepObjectScript& s) {
    // The size is read from the holder above the shadow image, since that node is the one scaled;
    // the image itself carries the alpha.
    return s.sheepShadowImage->node().parent()->transform().localScale().x;
  }
  int EffectsNamed(const char* name) const {
    int n = 0;
    // Destroyed nodes stay among the children until the destruction is carried out, so those
    // marked for it are left out of the count.
    for (Node* c : effects->Children()) n += c->name == name && c->activeSelf() && !c->destroyPending();
    return n;
  }

  sheep::MainScript* hub = nullptr;
  sheep::FarmManagerScript* farm = nullptr;
  sheep::AudioCommonSoundEffectsScript* sounds = nullptr;
  Node* effects = nullptr;
  int made = 0;
};

// The token runs from 1 to INT_MAX. At INT_MAX a plain increment would overflow a signed int,
// which is undefined behaviour, so it starts over at 1; a negative value goes to 1 too, -7 not
// becoming -6.
TEST_F(GameSheepTest, AnimationTokenCountsUpAndWrapsToOne) {
  struct Row {
    int before, after;
  } rows[] = {{0, 1}, {5, 6}, {INT_MAX - 1, INT_MAX}, {INT_MAX, 1}, {-7, 1}};
  auto& s = MakeSheep();
  for (const Row& r : rows) {
    s.currentAnimationManagerFunctionIndex = r.before;
    EXPECT_EQ(s.NextAnimationToken(), r.after) << r.before;
    EXPECT_EQ(s.currentAnimationManagerFunctionIndex, r.after);
  }
}

// A jump time of 0 means one second: landing effect and its sound at 90 %.
TEST_F(GameSheepTest, LandingEffectComesAtNinetyPercentOfTheJumpTime) {
  for (float jumpTime : {0.f, 0.5f}) {
    // Gives 0.9 s for a jump time of 0 and 0.45 s for 0.5. The effect must be missing two frames
    // before that moment and present one frame after it.
    const float landing = 0.9f * (jumpTime == 0 ? 1 : jumpTime);
    auto& s = MakeSheep();
    engine->Step();
    // The sounds object is shared by both rounds, so plays are compared with the count before this
    // jump and not with 0.
    const uint64_t soundsBefore = sounds->playCount();
    s.jumpAnimationTime = jumpTime;
    s.SetJumping(true);
    EXPECT_EQ(EffectsNamed("TakeOff"), 1) << "take-off puff at once";
    EXPECT_EQ(sounds->playCount(), soundsBefore + 1) << "a jump sound at take-off";
    EXPECT_NE(sounds->lastPlay().clip.find("sheep_jump_"), std::string::npos);
    EXPECT_GE(sounds->lastPlay().pitch, 0.9f);
    EXPECT_LE(sounds->lastPlay().pitch, 1.1f);

    engine->RunFor(landing - 2 * kFrame);
    EXPECT_EQ(EffectsNamed("Landing"), 0) << jumpTime;
    engine->RunFor(3 * kFrame);
    ASSERT_EQ(EffectsNamed("Landing"), 1) << jumpTime;
    EXPECT_EQ(sounds->playCount(), soundsBefore + 2) << "and one at landing";
    for (Node* fx : effects->Children())
      if (fx->name == "Landing") {
        EXPECT_EQ(fx->child(0)->Get<eng::ParticleEmitter>()->playCount(), 1);
        EXPECT_EQ(fx->child(1)->Get<eng::ParticleEmitter>()->playCount(), 1);
      }
    s.SetJumping(false);
    // Waiting here also empties the shared layer, without which the next round would find the old
    // puffs and count two.
    engine->RunFor(3.1);  // the effects go after 3 s
    EXPECT_EQ(EffectsNamed("Landing") + EffectsNamed("TakeOff"), 0);
  }
}

TEST_F(GameSheepTest, ShadowFollowsHeightDuringItsRealTimeWindow) {
  struct Row {
    float sheepScale, animatorHeight, alpha, scale;
  } rows[] = {{1, 750, 0.16f, 0.5f}, {1, 1500, 0, 0}, {1, 2600, 0, 0}, {1, -200, 0.32f, 1}, {2, 750, 0.16f, 0.5f}};
  for (const Row& r : rows) {
    auto& s = MakeSheep();
    s.node().transform().SetLocalScale({r.sheepScale, r.sheepScale, 1});
    s.sheepSkinAnimator->transform().SetLocalPosition({0, r.animatorHeight, 0});
    s.ApplyJumping();
    engine->Step();
    EXPECT_NEAR(ShadowAlpha(s), r.alpha, 1e-4) << r.animatorHeight << " x" << r.sheepScale;
    EXPECT_NEAR(ShadowScale(s), r.scale, 1e-4) << r.animatorHeight << " x" << r.sheepScale;
  }
  // The window is the jump time (0 means 1) plus 10 s of real time; then the shadow is whole again.
  for (float jumpTime : {0.f, 0.5f}) {
    const double window = (jumpTime == 0 ? 1 : jumpTime) + 10;
    auto& s = MakeSheep();
    s.jumpAnimationTime = jumpTime;
    s.sheepSkinAnimator->transform().SetLocalPosition({0, 750, 0});
    s.ApplyJumping();
    // For a jump time of 0.5 the window is 10.5 s, checked at 10.4 and 10.6 s. The animator stays
    // at 750 throughout, so the full shadow at the end comes from the window closing and not from
    // the sheep coming down.
    engine->RunFor(window - 0.1);
    EXPECT_NEAR(ShadowScale(s), 0.5f, 1e-4) << jumpTime;
    engine->RunFor(0.2);
    EXPECT_FLOAT_EQ(ShadowScale(s), 1) << jumpTime;
    EXPECT_FLOAT_EQ(ShadowAlpha(s), 0.32f) << jumpTime;
  }
}

TEST_F(GameSheepTest, FadesRunInFixedStepTime) {
  struct Row {
    SheepFadeInAnimationType type;
    bool skip, visible;
    float seconds;
  } rows[] = {{SheepFadeInAnimationType::SmokelessFadeIn, false, true, 1},
              {SheepFadeInAnimationType::SmokelessFadeIn, false, false, 1},
              {SheepFadeInAnimationType::WithSmoke, false, true, 0.25f},
              {SheepFadeInAnimationType::WithSmoke, true, true, 0}};
  for (const Row& r : rows) {
    auto& s = MakeSheep(SheepUsageType::Game, /*withHub=*/false);
    engine->Step();
    s.selectedFadeInAnimationType = r.type;
    s.skipFadeInAnimation = r.skip;
    s.SetVisible(r.visible);
    const float end = r.visible ? 1.f : 0.f, shadowEnd = r.visible ? 0.32f : 0.f;
    // A skipped fade has to be complete when SetVisible returns, so no time passes before these
    // checks.
    if (r.seconds == 0) {
      EXPECT_EQ(SkinAlpha(s), end);
      EXPECT_FLOAT_EQ(ShadowAlpha(s), shadowEnd);
      continue;
    }
    // The alpha one fixed step adds, used as tolerance at half time: a fade of 0.25 s moves four
    // times as far per step as one of 1 s. The shadow runs to 0.32 instead of 1, so its tolerance
    // shrinks by the same factor.
    const float step = static_cast<float>(eng::Time::fixedDeltaTime()) / r.seconds;
    engine->RunFor(r.seconds / 2);
    EXPECT_NEAR(SkinAlpha(s), 0.5f, step + 0.02f) << r.seconds;
    EXPECT_NEAR(ShadowAlpha(s), 0.16f, 0.32f * (step + 0.02f)) << r.seconds;
    engine->RunFor(r.seconds / 2 - 0.04);
    // Compared exactly, here and below: the fade has to finish on the end value itself, within
    // 0.04 s either side of its nominal time.
    EXPECT_NE(SkinAlpha(s), end) << "still fading just before " << r.seconds << " s";
    engine->RunFor(0.08);
    EXPECT_EQ(SkinAlpha(s), end) << r.seconds;
    EXPECT_FLOAT_EQ(ShadowAlpha(s), shadowEnd);
  }
}

TEST_F(GameSheepTest, SmokeFadeReusesOneSmokeInstance) {
  auto& s = MakeSheep();
  engine->Step();
  s.selectedFadeInAnimationType = SheepFadeInAnimationType::WithSmoke;
  for (int i = 0; i < 2; ++i) {
    s.SetVisible(true);
    // Longer than the 0.25 s smoke fade, so the second call begins a new fade instead of meeting a
    // running one.
    engine->RunFor(0.3);
  }
  Node* layer = s.externalAnimationLayerTransform.get();
  ASSERT_EQ(layer->childCount(), 1u);
  EXPECT_EQ(layer->child(0)->name, "SpawnSmoke");
  EXPECT_EQ(layer->child(0)->child(0)->Get<eng::ParticleEmitter>()->playCount(), 2);

  // The layer outlives the game's sheep: their smoke must not pile up there game after game.
  layer->SetParent(nullptr);
  eng::Destroy(s.node());
  engine->Step();
  EXPECT_EQ(layer->childCount(), 0u);
}

TEST_F(GameSheepTest, MovesAtTheDefaultSpeedAndSnapsOnItsOwnPosition) {
  auto& s = MakeSheep();
  engine->Step();
  // A speed of 0 stands for the default of 300 units per second. Half a second covers 150 units,
  // with two frames of travel, 10 units, as tolerance; after one second and two frames the
  // position must equal the target exactly.
  s.allowedMoveSpeed = 0;
  s.MoveTo({300, 0, 0});
  engine->RunFor(0.5);
  EXPECT_NEAR(s.node().transform().localPosition().x, 150, 300 * 2 * kFrame) << "300 units per second";
  engine->RunFor(0.5 + 2 * kFrame);
  EXPECT_EQ(s.node().transform().localPosition(), (Vec3{300, 0, 0}));

  // On its own position: done at once, walking switched on and off again.
  s.playAutoWalkingAnimationWhileWalking = true;
  s.node().transform().SetLocalPosition({40, 5, 0});
  s.MoveTo({40, 5, 0});
  EXPECT_EQ(s.node().transform().localPosition(), (Vec3{40, 5, 0}));
  EXPECT_FALSE(s.isWalking());
  engine->Step();
  EXPECT_FLOAT_EQ(BoneZ(s, "walk_1"), 10 - 15) << "the short walk winds down from +15 degrees";
}

// Arrival changes the state only for a game sheep that is walking or appearing on the left. A
// jumping sheep keeps its state, as does one walking on after its jump, and menu sheep are not
// touched at all.
TEST_F(GameSheepTest, ArrivingLineSheepOfTheGameWaits) {
  using S = GamePlayAnimationState;
  struct Row {
    SheepUsageType usage;
    S before, after;
  } rows[] = {{SheepUsageType::Game, S::WalkingOnLeft, S::WaitingOnLeft},
              {SheepUsageType::Game, S::AppearingOnLeft, S::WaitingOnLeft},
              {SheepUsageType::Game, S::Jumping, S::Jumping},
              {SheepUsageType::Game, S::WalkingAfterJump, S::WalkingAfterJump},
              {SheepUsageType::Menu, S::WalkingOnLeft, S::WalkingOnLeft}};
  for (const Row& r : rows) {
    auto& s = MakeSheep(r.usage);
    engine->Step();
    s.playAutoWalkingAnimationWhileWalking = true;
    s.currentGamePlayAnimationState = r.before;
    // The target must differ from the start: a move to the sheep's own position arrives inside the
    // call, and the next check would already see the new state.
    s.MoveTo({20, 0, 0});
    EXPECT_EQ(s.currentGamePlayAnimationState, r.before) << "not before arriving";
    engine->RunFor(0.15);
    EXPECT_EQ(s.currentGamePlayAnimationState, r.after) << static_cast<int>(r.before);
  }
}

// The skin is moved far off first, and the check follows without a step, so SetJumping itself must
// put it back: to the stored position for a menu sheep, to zero for a game sheep even though a
// position is stored.
TEST_F(GameSheepTest, JumpPutsTheSkinBackToItsRestPosition) {
  struct Row {
    SheepUsageType usage;
    Vec3 rest;
  } rows[] = {{SheepUsageType::Menu, {3, 4, 0}}, {SheepUsageType::Game, {0, 0, 0}}};
  for (const Row& r : rows) {
    auto& s = MakeSheep(r.usage);
    s.defaultSheepSkinLocalPositionForMenuUse = {3, 4, 0};
    s.sheepSkinTransform->transform().SetLocalPosition({50, 60, 0});
    s.SetJumping(true);
    EXPECT_EQ(s.sheepSkinTransform->transform().localPosition(), r.rest) << static_cast<int>(r.usage);
  }
}

TEST_F(GameSheepTest, StoppedWalkRampsOutFromFifteenDegreesToTheDefaultPose) {
  auto& s = MakeSheep();
  engine->Step();  // saves the default pose
  s.SetWalking(true);
  engine->RunFor(0.5);  // in the middle of the swing
  // Two bones outside the walk are disturbed while walking. The ear has to return to its saved
  // position, while the jump bone keeps its 40 degrees, since a jump may be posing it at that
  // time.
  Bone(s, "jump_1").transform().SetLocalEulerAngles({0, 0, 40});
  Bone(s, "frag_ear").transform().SetLocalPosition({9, 9, 0});
  s.SetWalking(false);
  engine->Step();
  // The ramp starts from a full swing of 15 degrees wherever the walk was stopped, with the sign
  // alternating from bone to bone and added to the rest angle: 10 - 15 = -5 for walk_1. It ends
  // after 0.1665 s, hence the extra frame further down.
  EXPECT_FLOAT_EQ(BoneZ(s, "walk_1"), 10 - 15);
  EXPECT_FLOAT_EQ(BoneZ(s, "walk_2"), -10 + 15);
  EXPECT_FLOAT_EQ(BoneZ(s, "walk_3"), -15);
  EXPECT_FLOAT_EQ(BoneZ(s, "walk_4"), 15);
  engine->RunFor(0.1665 + kFrame);
  EXPECT_FLOAT_EQ(BoneZ(s, "walk_1"), 10);
  EXPECT_FLOAT_EQ(BoneZ(s, "walk_2"), -10);
  EXPECT_FLOAT_EQ(BoneZ(s, "walk_3"), 0);
  EXPECT_EQ(Bone(s, "frag_ear").transform().localPosition(), (Vec3{1, 1, 0})) << "other bones back too";
  EXPECT_FLOAT_EQ(BoneZ(s, "jump_1"), 40) << "the jump bones are left alone";
}

TEST_F(GameSheepTest, OverlayLayerIsMadeOnceUnderTheAnimatorAtUnscaledSize) {
  auto& s = MakeSheep();
  // The overlay is made as a copy of the effects layer, so whatever hangs there is copied along.
  // This child must exist before the first call for its removal to be tested.
  eng::NewObject("Leftover", s.externalAnimationLayerTransform.get());
  s.sheepSkinAnimator->transform().SetLocalScale({2, 4, 1});
  Node* layer = s.GetOverlayLayer();
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->parent(), s.sheepSkinAnimator.get());
  EXPECT_EQ(layer->name, GameSheepObjectScript::kOverlayLayerName);
  // The inverse of the animator's scale, 1/2 and 1/4, so that children of the layer appear at
  // normal size under the stretched animator.
  EXPECT_EQ(layer->transform().localScale(), (Vec3{0.5f, 0.25f, 1}));
  EXPECT_EQ(s.GetOverlayLayer(), layer);
  // Removal of the copied children takes effect with the step, not at the call.
  engine->Step();
  EXPECT_EQ(layer->childCount(), 0u) << "the copied effects are removed";
  EXPECT_TRUE(layer->activeInHierarchy());
}

// ---- tail --------------------------------------------------------------------------------

class TailSwingTest : public testing_support::EngineTest {
 protected:
  sheep::TailRandomMoveScript& MakeTail(bool randomWaits) {
    Node& n = eng::NewObject("Tail");
    n.transform().SetLocalEulerAngles({0, 0, 20});
    auto& tail = n.Add<sheep::TailRandomMoveScript>();
    // A loop time of 0 means one second, which is 60 steps here. The centre is the node's own 20
    // degrees plus the added 5, and the swing reaches 30 to either side: -5 to 55.
    tail.animationLoopTime = 0;
    tail.tailMovementAngleAdd = 30;
    tail.addRotationToTailDefaultRotation = 5;
    tail.randomWaitsEnabled = randomWaits;
    return tail;
  }
  static float Z(const sheep::TailRandomMoveScript& t) { return t.node().transform().localEulerAngles().z; }
};

TEST_F(TailSwingTest, SingleSwingLoopsEverySecondAroundTheShiftedCentre) {
  auto& tail = MakeTail(false);
  engine->Step();  // start: swings from the centre 20 + 5 by 30 degrees
  EXPECT_FLOAT_EQ(Z(tail), 25 - 30);
  // Half a loop takes the tail from one extreme to the other, the next half back again, and a
  // quarter more brings it through the centre.
  engine->Step(30);
  EXPECT_NEAR(Z(tail), 25 + 30, 0.01);
  engine->Step(30);
  EXPECT_NEAR(Z(tail), 25 - 30, 0.01);
  engine->Step(15);
  EXPECT_NEAR(Z(tail), 25, 0.05);
}

TEST_F(TailSwingTest, TripleSwingRestsARandomTimeAtTheCentre) {
  for (double draw : {0.0, 1.0}) {
    // Maps the scripted draw onto the range of rests: 0 gives 0.8 s and 1 gives 3.5 s, the two
    // ends.
    const double rest = 0.8 + draw * (3.5 - 0.8);
    // Set before the tail exists, so that the draw is in place when its first loop ends and asks
    // for a rest.
    eng::GameRandom().Script({draw});
    auto& tail = MakeTail(true);
    engine->Step();
    EXPECT_FLOAT_EQ(Z(tail), 25) << "starts at the centre";
    engine->Step(3);
    EXPECT_GT(Z(tail), 30) << "swings";
    engine->RunFor(1.0);  // one loop done: resting
    const float resting = Z(tail);
    EXPECT_NEAR(resting, 25, 0.5);
    engine->RunFor(rest - 0.1);
    // Exact equality with the earlier reading shows that the tail stands still; being near the
    // centre could also happen in mid-swing.
    EXPECT_EQ(Z(tail), resting) << rest;
    engine->RunFor(0.2);
    EXPECT_GT(Z(tail), 30) << "swings again after " << rest;
    // Stops this tail before the next round, so that it does not go on swinging and use up the
    // draw scripted for the other one.
    tail.node().SetActive(false);
  }
}

}  // namespace
