/*
 * Animates one sheep: walking, jumping, moving, fading and its shadow, each in a coroutine of its
 * own. The setters store a flag or target and restart the matching routine through its slot, which
 * replaces the one before. Walk and jump routines keep reading their flag to know when to wind
 * down. Jump motions move the skin by differences so that they add up, while bones are turned from
 * saved default angles, which must be taken before the first pose. An inactive sheep starts no
 * slot routine; OnEnable applies the walk and jump flags again.
 */
#include "gameplay/game_sheep_object_script.h"

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "barn_audio/audio_common_sound_effects_script.h"
#include "core/main_script.h"
#include "engine/anim/animation_curve.h"
#include "engine/anim/particle_emitter.h"
#include "engine/core/log.h"
#include "engine/runtime/engine.h"
#include "engine/scene/world.h"
#include "farm/farm_manager_script.h"

namespace sheep {
namespace {

constexpr float kWalkAmplitude = 15;  // degrees
constexpr float kWalkRampSeconds = 0.1665f;
constexpr float kWalkSwingPeriod = 0.666f;
constexpr float kShadowFadeHeight = 1500;  // the shadow is gone from this height up
constexpr double kShadowExtraSeconds = 10;
constexpr double kEffectLifetime = 3;
constexpr float kSmokeFadeSeconds = 0.25f, kSmokelessFadeSeconds = 1;
constexpr float kLandingAt = 0.9f;  // share of the jump time
constexpr float kJumpPitchMin = 0.9f, kJumpPitchMax = 1.1f;
constexpr int kOverlaySortingOrder = 4;
constexpr float kStartDirectionEpsilon = 0.00001f, kArrivedDistance = 0.01f, kDirectionChangeLimit = 0.1f;

float Length(eng::Vec3 v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
// Keeps the part after the whole number, so 1.25 becomes 0.25. The walk swing uses it to repeat
// its curve.
float Frac(float x) { return x - std::floor(x); }

eng::AnimationCurve Keys(std::initializer_list<eng::Keyframe> keys) { return eng::AnimationCurve(keys); }

// Keyed motions, built once.
const eng::AnimationCurve& ExtraJumpArc() {
  // Goes from 0 through 1 at half time back to 0. The routine clamps the result to 0 to 1 before
  // scaling it.
  static const eng::AnimationCurve c = Keys({{0, 0, 0, 5}, {0.5f, 1, -1, 0}, {1, 0}});
  return c;
}
const eng::AnimationCurve& WalkRamp() {
  static const eng::AnimationCurve c = Keys({{0, 0}, {1, 1}});
  return c;
}
const eng::AnimationCurve& WalkSwing() {
  static const eng::AnimationCurve c = Keys({{0, 0}, {0.5f, 1}, {1, 0}});
  return c;
}
const eng::AnimationCurve& JumpXOffset() {
  // This curve and the height curve below are 0 at both ends, so a repeated jump joins up with the
  // one before.
  static const eng::AnimationCurve c = Keys({{0, 0}, {0.333f, 0}, {0.5f, -12.7f}, {0.666f, -12.7f}, {1, 0}});
  return c;
}
const eng::AnimationCurve& JumpYOffset() {
  static const eng::AnimationCurve c =
      Keys({{0, 0}, {0.333f, 150, 420, 420}, {0.5f, 210}, {0.666f, 200, -80, -80}, {1, 0}});
  return c;
}
const eng::AnimationCurve& JumpBone1Angle() {
  static const eng::AnimationCurve c = Keys({{0, 0}, {0.166f, 0}, {0.333f, -13}, {0.833f, 21.5f}, {1, 0}});
  return c;
}
const eng::AnimationCurve& JumpBone2Angle() {
  static const eng::AnimationCurve c = Keys({{0, 0}, {0.333f, -21.5f}, {1, 0}});
  return c;
}

// Adds to the present position instead of setting it, so several routines can move the same node.
// A null node is skipped.
void Offset(const eng::Ref<eng::Node>& n, eng::Vec3 d) {
  if (eng::Node* node = n.get()) node->transform().SetLocalPosition(node->transform().localPosition() + d);
}

void PlayEmitterOf(const eng::Node& fx, size_t childIndex) {
  if (eng::Node* c = fx.child(childIndex))
    if (auto* e = c->Get<eng::ParticleEmitter>()) e->Play();
}

float FrameTime() { return static_cast<float>(eng::Time::deltaTime()); }

}  // namespace

// ---- operations --------------------------------------------------------------------------

int GameSheepObjectScript::NextAnimationToken() {
  // Taking the remainder before adding avoids overflow: 5 gives 6, and INT_MAX gives 0 + 1 = 1.
  // Tokens stay in the range 1 to INT_MAX, so 0 is never handed out.
  int next = currentAnimationManagerFunctionIndex % INT_MAX + 1;
  // A token written from outside below zero starts the count again.
  if (next <= 0) next = 1;
  currentAnimationManagerFunctionIndex = next;
  return next;
}

// The flag is stored even while the sheep is inactive, and OnEnable acts on it later.
void GameSheepObjectScript::SetWalking(bool walking) {
  isWalking_ = walking;
  ApplyWalking();
}

void GameSheepObjectScript::SetJumping(bool jumping) {
  isJumping_ = jumping;
  ApplyJumping();
}

// Replaces a move that is under way. The new one starts from wherever the sheep stands now.
void GameSheepObjectScript::MoveTo(eng::Vec3 target) {
  moveTarget_ = target;
  Restart(moveRoutine_, MoveRoutine(), "MoveRoutine");
}

void GameSheepObjectScript::SetVisible(bool visible) {
  isVisible_ = visible;
  // No fade can run on an inactive sheep, so the final alphas are set directly. The old fade is
  // stopped first, as it could otherwise write over them.
  if (!ActiveInScene()) {
    StopRoutine(fadeRoutine_.handle);
    ApplyVisibilityInstantly();
    return;
  }
  Restart(fadeRoutine_, FadeRoutine(), "FadeRoutine");
}

void GameSheepObjectScript::ApplyWalking() {
  // A running cycle sees the flag drop and winds down by itself.
  if (ActiveInScene() && isWalking_) Restart(walkCycleRoutine_, WalkCycleRoutine(), "WalkCycleRoutine");
}

void GameSheepObjectScript::ApplyJumping() {
  if (!ActiveInScene()) return;
  // The jump routines count their progress from 0 to 1 and advance it by frame time times speed. A
  // jump time of 0.5 s gives speed 2, so a frame of 0.1 s adds 0.2.
  const float speed = 1 / JumpTime();
  if (isJumping_) {
    // Clears what an interrupted jump left behind. The routines below only add differences, so an
    // old offset would otherwise stay in the skin position.
    if (eng::Node* skin = sheepSkinTransform.get())
      skin->transform().SetLocalPosition(sheepUsageType == SheepUsageType::Menu ? defaultSheepSkinLocalPositionForMenuUse
                                                                                 : eng::Vec3{});
    PlayRandomJumpSound();
  }
  // Also when the flag drops: the landing puff of a play-ended jump, and the puff of an enabled sheep.
  if (!skipAnimatingJumpingParticles) {
    FarmManagerScript* farm = Farm();
    SpawnTemporaryEffect(farm ? farm->sheepJumpStartParticleAnimationTransform.get() : nullptr, 1);
  }
  Restart(shadowRoutine_, ShadowRoutine(), "ShadowRoutine");
  // A dropped flag needs no further action here: the running pose routine sees it and finishes its
  // pass.
  if (!isJumping_) return;
  Restart(jumpPoseRoutine_, JumpPoseRoutine(speed), "JumpPoseRoutine");
  if (extraJumpHeight != 0) Restart(extraJumpRoutine_, ExtraJumpHeightRoutine(speed), "ExtraJumpHeightRoutine");
  // Not tracked: landings of quick successive jumps may overlap.
  if (!skipAnimatingJumpingParticles) StartRoutine(LandingEffectRoutine(speed), "LandingEffectRoutine");
}

eng::Node* GameSheepObjectScript::GetOverlayLayer() {
  EnsureOverlayLayer();
  return overlayLayer.get();
}

// With a rig present the defaults are saved before this returns, so the caller may pose the bones
// right away. Otherwise a routine waits for the rig.
void GameSheepObjectScript::SaveDefaultBonePositionsAndRotations() {
  if (spriteSkinComponent) {
    SaveDefaultsNow();
    return;
  }
  Restart(saveDefaultsRoutine_, SaveDefaultsWhenRigReady(), "SaveDefaultBonePositionsAndRotations");
}

// The two flags keep one motion from resetting the bones of another. The walk passes true and
// false, which spares the two jump bones while a jump may still be turning them; the jump passes
// false and true and spares the fragment bones.
void GameSheepObjectScript::ResetBonesToDefault(bool includeFragmentBones, bool includeJumpBones) {
  eng::SpriteSkin* rig = spriteSkinComponent.get();
  if (!rig) return;
  for (const eng::Ref<eng::Node>& ref : rig->bones) {
    eng::Node* bone = ref.get();
    if (!bone) continue;
    if (!includeFragmentBones && bone->name.find(kFragmentBoneNamePart) != std::string::npos) continue;
    if (!includeJumpBones && (bone->name == kJumpBone1Name || bone->name == kJumpBone2Name)) continue;
    // Bones without saved values keep their present pose.
    if (auto p = spriteSkinBoneDefaultLocalPositions.find(bone->name); p != spriteSkinBoneDefaultLocalPositions.end())
      bone->transform().SetLocalPosition(p->second);
    if (auto r = spriteSkinBoneDefaultLocalRotations.find(bone->name); r != spriteSkinBoneDefaultLocalRotations.end())
      bone->transform().SetLocalEulerAngles(r->second);
  }
}

void GameSheepObjectScript::Start() {
  SaveDefaultBonePositionsAndRotations();
  defaultBonesSaved = true;
}

// The defaults have to be saved before walking and jumping are applied, because both turn the
// bones away from their rest pose.
void GameSheepObjectScript::OnEnable() {
  // A preview component added before its skin is set waits for the next enable.
  if (!sheepSkinTransform || !sheepSkinAnimator) return;
  if (!defaultBonesSaved) {
    SaveDefaultBonePositionsAndRotations();
    defaultBonesSaved = true;
  }
  ApplyWalking();
  ApplyJumping();
}

void GameSheepObjectScript::VisitRefs(eng::RefVisitor& v) {
  v(mainscript);
  v(sheepSkinTransform);
  v(externalAnimationLayerTransform);
  v(sheepSkinAnimator);
  v(spriteSkinComponent);
  v(sheepShadowImage);
  for (auto& [name, effect] : clonedOnSheepAnimationsDictionary) v(effect);
  v(overlayLayer);
  v(spawnSmokeInstance);
  v(fadeOutSmokeInstance);
}

// ---- helpers -----------------------------------------------------------------------------

bool GameSheepObjectScript::ActiveInScene() const { return node().activeInHierarchy() && !node().destroyPending(); }

FarmManagerScript* GameSheepObjectScript::Farm() const {
  MainScript* hub = mainscript.get();
  return hub ? hub->farmManagerScript.get() : nullptr;
}

// The old routine is stopped even when the sheep is inactive and nothing new is started.
void GameSheepObjectScript::Restart(RoutineSlot& slot, eng::Task<> routine, const char* name) {
  StopRoutine(slot.handle);
  if (ActiveInScene()) slot.handle = StartRoutine(std::move(routine), name);
}

eng::SpriteRenderer* GameSheepObjectScript::SkinSprite() const {
  eng::Node* animator = sheepSkinAnimator.get();
  return animator ? animator->Get<eng::SpriteRenderer>() : nullptr;
}

void GameSheepObjectScript::SetSkinAlpha(float a) {
  if (eng::SpriteRenderer* skin = SkinSprite()) skin->color.a = a;
}

void GameSheepObjectScript::SetShadowAlpha(float a) {
  if (eng::SpriteRenderer* shadow = sheepShadowImage.get()) shadow->color.a = a;
}

// A fully visible shadow has the alpha kShadowAlpha, not 1.
void GameSheepObjectScript::ApplyVisibilityInstantly() {
  SetSkinAlpha(isVisible_ ? 1.f : 0.f);
  SetShadowAlpha(isVisible_ ? kShadowAlpha : 0.f);
}

// Creates the layer once; later calls return early. Without an animator node there is still no
// layer afterwards, so GetOverlayLayer can return null.
void GameSheepObjectScript::EnsureOverlayLayer() {
  eng::Node* animator = sheepSkinAnimator.get();
  if (overlayLayer || !animator) return;
  eng::Node& layer = externalAnimationLayerTransform ? eng::Instantiate(*externalAnimationLayerTransform, animator)
                                                     : eng::NewObject(kOverlayLayerName, animator);
  // A clone brings along the children of its template, and those can include the smoke that
  // PlaySmoke puts there.
  for (eng::Node* c : layer.Children()) eng::Destroy(*c);
  // Undo the skin's scale so effects on the overlay keep their size.
  const eng::Vec3 s = animator->transform().localScale();
  // A skin scale of 0.5 gives the layer 2, and the product is 1 again. A scale of 0 is replaced by
  // 1 to avoid dividing by zero.
  layer.transform().SetLocalScale({s.x != 0 ? 1 / s.x : 1, s.y != 0 ? 1 / s.y : 1, 1});
  layer.transform().SetLocalPosition({});
  for (eng::SpriteRenderer* r : layer.GetAll<eng::SpriteRenderer>()) r->sortingOrder = kOverlaySortingOrder;
  layer.name = kOverlayLayerName;
  layer.SetActive(true);
  overlayLayer = &layer;
}

// The emitters argument says how many of the first children are played: 1 for the start of a jump,
// 2 for the landing. The copy hangs under the farm's holder, so it stays in place when the sheep
// walks on, and it is destroyed after its lifetime. Without a template or holder nothing is shown.
void GameSheepObjectScript::SpawnTemporaryEffect(eng::Node* effectTemplate, int emitters) {
  FarmManagerScript* farm = Farm();
  eng::Node* holder = farm ? farm->miscTemporaryAnimationsSameLayerTransform.get() : nullptr;
  if (!effectTemplate || !holder) return;
  eng::Node& fx = eng::Instantiate(*effectTemplate, holder);
  fx.transform().SetPosition(node().transform().position());
  fx.SetActive(true);
  for (int i = 0; i < emitters; ++i) PlayEmitterOf(fx, static_cast<size_t>(i));
  eng::World::Current().DestroyAfter(fx, kEffectLifetime);
}

// The smoke copies are children of externalAnimationLayerTransform, so they are removed explicitly
// along with the sheep.
void GameSheepObjectScript::OnDestroy() {
  for (eng::Ref<eng::Node>* smoke : {&spawnSmokeInstance, &fadeOutSmokeInstance})
    if (eng::Node* n = smoke->get()) eng::Destroy(*n);
}

// The instance is passed by reference and filled on first use. Later calls play the same copy
// again and need neither the template nor the layer.
void GameSheepObjectScript::PlaySmoke(eng::Ref<eng::Node>& instance, eng::Node* effectTemplate) {
  if (!instance) {
    eng::Node* layer = externalAnimationLayerTransform.get();
    if (!effectTemplate || !layer) return;
    instance = &eng::Instantiate(*effectTemplate, layer);
  }
  instance->SetActive(true);
  PlayEmitterOf(*instance, 0);
}

void GameSheepObjectScript::PlayRandomJumpSound() {
  MainScript* hub = mainscript.get();
  AudioCommonSoundEffectsScript* sounds = hub ? hub->audioCommonSoundEffectsScript.get() : nullptr;
  if (!sounds) return;
  const int pick = eng::GameRandom().Range(0, static_cast<int>(kJumpSoundNames.size()));
  const float pitch = eng::GameRandom().Range(kJumpPitchMin, kJumpPitchMax);
  sounds->PlaySoundEffectPitched(kJumpSoundNames[static_cast<size_t>(pick)], pitch, 1);
}

// Values are stored by bone name, so a second save overwrites the first, and bones of the same
// name share one entry.
void GameSheepObjectScript::SaveDefaultsNow() {
  eng::SpriteSkin* rig = spriteSkinComponent.get();
  if (!rig) return;
  for (const eng::Ref<eng::Node>& ref : rig->bones) {
    eng::Node* bone = ref.get();
    if (!bone) continue;
    spriteSkinBoneDefaultLocalPositions[bone->name] = bone->transform().localPosition();
    spriteSkinBoneDefaultLocalRotations[bone->name] = bone->transform().localEulerAngles();
  }
}

// Does nothing once values exist. If the rig is not there yet, the map can still be empty after
// this call.
void GameSheepObjectScript::EnsureDefaultsSaved() {
  if (spriteSkinBoneDefaultLocalRotations.empty()) SaveDefaultBonePositionsAndRotations();
}

// Without a saved angle the present one serves as the default. A missing bone gives an empty pose,
// which RotateBone ignores.
GameSheepObjectScript::BonePose GameSheepObjectScript::FindBonePose(const char* name) const {
  eng::SpriteSkin* rig = spriteSkinComponent.get();
  eng::Node* bone = rig ? rig->FindBone(name) : nullptr;
  if (!bone) return {};
  auto saved = spriteSkinBoneDefaultLocalRotations.find(bone->name);
  return {bone, saved != spriteSkinBoneDefaultLocalRotations.end() ? saved->second
                                                                   : bone->transform().localEulerAngles()};
}

// Always starts from the default angle, so calls do not add up: 15 followed by 10 leaves the bone
// 10 degrees from its default.
void GameSheepObjectScript::RotateBone(const BonePose& pose, float addZ) {
  if (eng::Node* bone = pose.bone.get())
    bone->transform().SetLocalEulerAngles({pose.defaultEuler.x, pose.defaultEuler.y, pose.defaultEuler.z + addZ});
}

// ---- routines ----------------------------------------------------------------------------

eng::Task<> GameSheepObjectScript::SaveDefaultsWhenRigReady() {
  // Looks again each frame until the rig reference is set.
  while (!spriteSkinComponent) {
    eng::NextFrame frame;
    co_await frame;
  }
  SaveDefaultsNow();
}

eng::Task<> GameSheepObjectScript::MoveRoutine() {
  // An allowed speed of 0 means that none was set, and the default speed applies.
  const float speed = allowedMoveSpeed != 0 ? allowedMoveSpeed : defaultMoveSpeed;
  eng::Transform& t = node().transform();
  // Copied once, so the direction and the final snap refer to the same point throughout the move.
  const eng::Vec3 target = moveTarget_;
  const eng::Vec3 start = target - t.localPosition();
  const float startDistance = Length(start);
  // A sheep that already stands on its target gets a zero direction instead of a division by zero,
  // and the loop ends in its first pass.
  const eng::Vec3 d0 = startDistance > kStartDirectionEpsilon ? start * (1 / startDistance) : eng::Vec3{};
  if (playAutoWalkingAnimationWhileWalking) SetWalking(true);
  for (;;) {
    const eng::Vec3 toTarget = target - t.localPosition();
    const float distance = Length(toTarget);
    if (distance <= kArrivedDistance || !node().activeInHierarchy()) break;
    // At speed 100 and a frame of 0.02 s the step is 2. With 1.5 left to go, the step would
    // overshoot, so the loop ends and the target is set exactly. Dividing by the distance below is
    // possible because tiny distances have already left the loop.
    const float step = FrameTime() * speed;
    // Passed the target or turned away from the starting direction: snap.
    if (Length(d0 - toTarget * (1 / distance)) > kDirectionChangeLimit || distance < step) break;
    t.SetLocalPosition(t.localPosition() + d0 * step);
    eng::NextFrame frame;
    co_await frame;
  }
  // Runs however the loop ended, also when the sheep was deactivated on the way.
  t.SetLocalPosition(target);
  if (!playAutoWalkingAnimationWhileWalking) co_return;
  SetWalking(false);
  // The one state change the sheep makes by itself: a line sheep that arrived waits.
  if (sheepUsageType == SheepUsageType::Game &&
      (currentGamePlayAnimationState == GamePlayAnimationState::WalkingOnLeft ||
       currentGamePlayAnimationState == GamePlayAnimationState::AppearingOnLeft))
    currentGamePlayAnimationState = GamePlayAnimationState::WaitingOnLeft;
}

eng::Task<> GameSheepObjectScript::FadeRoutine() {
  // Taken once, so the direction of the fade cannot change midway. SetVisible starts a new fade
  // for that.
  const bool in = isVisible_;
  const float finalSkin = in ? 1.f : 0.f, finalShadow = in ? kShadowAlpha : 0.f;
  if (skipFadeInAnimation) {
    SetSkinAlpha(finalSkin);
    SetShadowAlpha(finalShadow);
    co_return;
  }
  const bool smoke = selectedFadeInAnimationType == SheepFadeInAnimationType::WithSmoke;
  const float duration = smoke ? kSmokeFadeSeconds : kSmokelessFadeSeconds;
  if (smoke) {
    FarmManagerScript* farm = Farm();
    eng::Node* templ = !farm ? nullptr
                       : in  ? farm->sheepSpawnParticleAnimationTransform.get()
                             : farm->sheepFadeOutParticleAnimationTransform.get();
    PlaySmoke(in ? spawnSmokeInstance : fadeOutSmokeInstance, templ);
  }
  // A fade begins at the opposite end, fully clear or fully opaque, whatever alpha an interrupted
  // fade had reached.
  float alpha = in ? 0.f : 1.f, elapsed = 0;
  SetSkinAlpha(alpha);
  while (in ? alpha < 1 : alpha > 0) {
    eng::FixedStep step;
    co_await step;
    const float dt = static_cast<float>(eng::Time::fixedDeltaTime());
    elapsed += dt;
    // With smoke the fade takes 0.25 s, so a step of 0.02 s adds 0.08. After 13 steps the alpha is
    // 1.04, and the lines after the loop bring it back to exactly 1.
    alpha += (in ? dt : -dt) / duration;
    SetSkinAlpha(alpha);
    const float f = eng::Clamp01F(elapsed / duration);
    SetShadowAlpha(kShadowAlpha * (in ? f : 1 - f));
  }
  SetSkinAlpha(finalSkin);
  SetShadowAlpha(finalShadow);
}

// Runs in three phases: ramp-in, swing for as long as the flag holds, and ramp-out. A flag dropped
// during the ramp-in skips the swing and goes on to the ramp-out.
eng::Task<> GameSheepObjectScript::WalkCycleRoutine() {
  EnsureDefaultsSaved();
  std::array<BonePose, kWalkBoneNames.size()> bones;
  for (size_t i = 0; i < bones.size(); ++i) bones[i] = FindBonePose(kWalkBoneNames[i]);
  // The first and third bone swing against the second and fourth.
  auto apply = [&](float a, const char* phase) {
    for (size_t i = 0; i < bones.size(); ++i) RotateBone(bones[i], i % 2 == 0 ? -a : a);
    if (logging) eng::Log::Info(std::string("sheep walk ") + phase + " angle " + std::to_string(a));
  };
  if (logging) eng::Log::Info("sheep walk: ramp-in");
  float t = 0;
  while (ActiveInScene() && isWalking_ && t <= kWalkRampSeconds) {
    apply(kWalkAmplitude * eng::Clamp01F(WalkRamp().Evaluate(t / kWalkRampSeconds)), "ramp-in");
    eng::NextFrame frame;
    co_await frame;
    t += FrameTime();
  }
  if (logging) eng::Log::Info("sheep walk: swing");
  t = 0;
  while (ActiveInScene() && isWalking_) {
    // Stretches the curve's range of 0 to 1 to angles from -15 to 15. At the start of a period the
    // curve is 0 and the angle 30 * 0 - 15 = -15; after 0.333 s the curve is 1 and the angle 15.
    apply(2 * kWalkAmplitude * eng::Clamp01F(WalkSwing().Evaluate(Frac(t / kWalkSwingPeriod))) - kWalkAmplitude,
          "swing");
    eng::NextFrame frame;
    co_await frame;
    t += FrameTime();
  }
  if (logging) eng::Log::Info("sheep walk: ramp-out");
  t = 0;
  // Does not test the flag. If walking is switched on again meanwhile, ApplyWalking replaces this
  // routine with a new one.
  while (ActiveInScene() && t <= kWalkRampSeconds) {
    apply(kWalkAmplitude * (1 - eng::Clamp01F(WalkRamp().Evaluate(t / kWalkRampSeconds))), "ramp-out");
    eng::NextFrame frame;
    co_await frame;
    t += FrameTime();
  }
  // Puts the bones back exactly, since the last frame of the ramp rarely lands on angle 0. It also
  // runs when the sheep was deactivated during the walk.
  ResetBonesToDefault(true, false);
}

eng::Task<> GameSheepObjectScript::JumpPoseRoutine(float speed) {
  EnsureDefaultsSaved();
  const BonePose j1 = FindBonePose(kJumpBone1Name), j2 = FindBonePose(kJumpBone2Name);
  float e = 0, lastX = 0, lastY = 0;
  for (;;) {
    // A dropped flag does not cut the jump off. If it drops at progress 0.6, the pose still plays
    // to 1 before the bones are reset; only deactivation ends it at once.
    if (!ActiveInScene() || (!isJumping_ && e >= 1)) {
      ResetBonesToDefault(false, true);
      co_return;
    }
    // Differences, so the extra arc and other skin motions add up with the pose.
    const float x = JumpXOffset().Evaluate(e), y = JumpYOffset().Evaluate(e);
    // Moves the skin by the change since the last frame. If the curve goes from 120 to 150, the
    // skin rises by 30.
    Offset(sheepSkinTransform, {x - lastX, y - lastY, 0});
    lastX = x;
    lastY = y;
    const float a1 = JumpBone1Angle().Evaluate(e), a2 = JumpBone2Angle().Evaluate(e);
    RotateBone(j1, a1);
    RotateBone(j2, a2);
    if (logging)
      eng::Log::Info("sheep jump pose x " + std::to_string(x) + " y " + std::to_string(y) + " bone1 " +
                     std::to_string(a1) + " bone2 " + std::to_string(a2));
    eng::NextFrame frame;
    co_await frame;
    e += FrameTime() * speed;
    // Progress of 1.05 becomes 0.05, so the surplus time carries over into the next pass. Without
    // the flag it is not wrapped, which lets the exit test above see a value of 1 or more.
    if (isJumping_) e = std::fmod(e, 1.f);  // the pose repeats while the flag holds
  }
}

// Plays its arc once per start, even if the jumping flag stays set, and adds its height to the
// pose's own.
eng::Task<> GameSheepObjectScript::ExtraJumpHeightRoutine(float speed) {
  float e = 0, last = 0;
  for (;;) {
    const float h = eng::Clamp01F(ExtraJumpArc().Evaluate(e)) * extraJumpHeight;
    Offset(sheepSkinTransform, {0, h - last, 0});
    last = h;
    eng::NextFrame frame;
    co_await frame;
    e += FrameTime() * speed;
    if (e >= 1) {
      Offset(sheepSkinTransform, {0, -last, 0});  // the arc leaves no residue
      co_return;
    }
  }
}

eng::Task<> GameSheepObjectScript::LandingEffectRoutine(float speed) {
  // 0.9 divided by the speed is 0.9 of the jump time: a jump of 0.5 s has speed 2, so the effect
  // comes after 0.45 s.
  eng::Seconds landing{kLandingAt / speed};
  co_await landing;
  // Looked up only after the wait, when the effect is needed.
  FarmManagerScript* farm = Farm();
  SpawnTemporaryEffect(farm ? farm->sheepJumpEndParticleAnimationTransform.get() : nullptr, 2);
  PlayRandomJumpSound();
}

eng::Task<> GameSheepObjectScript::ShadowRoutine() {
  if (!sheepShadowImage) co_return;
  // Held separately so that the parent's scale can be restored at the end even if the shadow image
  // has gone.
  eng::Ref<eng::Node> shadowParent = sheepShadowImage->node().parent();
  // Real time is used, so the length of the window does not depend on how game time runs.
  const double start = eng::Time::realtimeSinceStartup();
  const double window = JumpTime() + kShadowExtraSeconds;
  while (eng::Time::realtimeSinceStartup() - start <= window && !cleared && sheepShadowImage) {
    float height = 0;
    if (eng::Node* animator = sheepSkinAnimator.get()) {
      const eng::Transform& own = node().transform();
      const float scale = own.lossyScale().x;
      // Dividing by the sheep's scale gives the height in its own units, so a small sheep's shadow
      // fades at the same relative height as a large one's. A scale of 0 leaves the height at 0.
      if (scale != 0) height = (animator->transform().position().y - own.position().y) / scale;
    }
    // A height of 750 gives 0.5, so the shadow has half its alpha and half its size. From 1500 up
    // it is 0, and a skin below the sheep's origin is held at 1.
    const float f = eng::Clamp01F(1 - height / kShadowFadeHeight);
    SetShadowAlpha(kShadowAlpha * f);
    if (eng::Node* p = shadowParent.get()) p->transform().SetLocalScale({f, f, f});
    eng::NextFrame frame;
    co_await frame;
  }
  // A cleared sheep keeps the shadow alpha it has, while the parent's scale is restored in either
  // case.
  if (!cleared) SetShadowAlpha(kShadowAlpha);
  if (eng::Node* p = shadowParent.get()) p->transform().SetLocalScale({1, 1, 1});
}

}  // namespace sheep
