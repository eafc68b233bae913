#pragma once
// One animated sheep: the mini-games' line sheep, the market and barn
// previews. The play code drives it through a few operations (walk, jump,
// move to a point, fade) and public fields; it turns them into timed
// motions: a walk cycle on four bones, a jump pose, an extra jump arc, a
// ground shadow, fades with or without smoke, puffs and jump sounds.
#include <array>
#include <map>
#include <string>

#include "engine/anim/sprite_renderer.h"
#include "engine/anim/sprite_skin.h"
#include "engine/core/math.h"
#include "engine/scene/component.h"
#include "engine/scene/node.h"

namespace sheep {

class MainScript;
class FarmManagerScript;

enum class SheepUsageType { Menu = 0, Game = 1, World = 2 };
enum class SheepFadeInAnimationType { WithSmoke = 0, SmokelessFadeIn = 1 };
enum class GamePlayAnimationState {
  WaitingOnLeft = 0,
  WalkingOnLeft = 1,
  Jumping = 2,
  WalkingAfterJump = 3,
  DisappearingAndWalkingAfterJump = 4,
  AppearingOnLeft = 5
};

class GameSheepObjectScript : public eng::Component {
 public:
  // Rig names every sheep skin uses: four walk bones swung in pairs, two
  // jump bones, and a name part marking bones a jump's end leaves alone.
  static constexpr std::array<const char*, 4> kWalkBoneNames{"walk_1", "walk_2", "walk_3", "walk_4"};
  static constexpr const char* kJumpBone1Name = "jump_1";
  static constexpr const char* kJumpBone2Name = "jump_2";
  static constexpr const char* kFragmentBoneNamePart = "frag";
  static constexpr std::array<const char*, 4> kJumpSoundNames{"sheep_jump_1", "sheep_jump_2", "sheep_jump_3",
                                                              "sheep_jump_4"};
  static constexpr const char* kOverlayLayerName = "SheepOverlayLayer";
  static constexpr float kShadowAlpha = 0.32f;
  static constexpr float defaultMoveSpeed = 300;
  static constexpr float defaultJumpAnimationTime = 1;

  eng::Ref<MainScript> mainscript;
  eng::Ref<eng::Node> sheepSkinTransform;
  eng::Ref<eng::Node> externalAnimationLayerTransform;
  eng::Ref<eng::Node> sheepSkinAnimator;
  eng::Ref<eng::SpriteSkin> spriteSkinComponent;
  eng::Ref<eng::SpriteRenderer> sheepShadowImage;
  SheepUsageType sheepUsageType = SheepUsageType::Menu;
  float allowedMoveSpeed = 0;
  float jumpAnimationTime = 0;
  float extraJumpHeight = 0;
  bool skipFadeInAnimation = false;
  SheepFadeInAnimationType selectedFadeInAnimationType = SheepFadeInAnimationType::WithSmoke;
  bool skipAnimatingJumpingParticles = false;
  bool playAutoWalkingAnimationWhileWalking = false;
  bool cleared = false;
  int currentAnimationManagerFunctionIndex = 0;
  GamePlayAnimationState currentGamePlayAnimationState = GamePlayAnimationState::WaitingOnLeft;
  int gameLeftLinePlaceIndex = 0;
  std::map<std::string, eng::Ref<eng::Node>> clonedOnSheepAnimationsDictionary;
  std::map<std::string, eng::Vec3> spriteSkinBoneDefaultLocalPositions;
  std::map<std::string, eng::Vec3> spriteSkinBoneDefaultLocalRotations;
  bool logging = false;
  eng::Vec3 defaultSheepSkinLocalPositionForMenuUse{};

  bool isWalking() const { return isWalking_; }
  bool isJumping() const { return isJumping_; }
  bool isVisible() const { return isVisible_; }
  eng::Vec3 moveTarget() const { return moveTarget_; }
  // Some callers set the flags directly, then apply them.
  void SetWalkingFlag(bool on) { isWalking_ = on; }
  void SetJumpingFlag(bool on) { isJumping_ = on; }

  int NextAnimationToken();
  void SetWalking(bool walking);
  void SetJumping(bool jumping);
  void MoveTo(eng::Vec3 target);
  void SetVisible(bool visible);
  void ApplyWalking();
  void ApplyJumping();
  eng::Node* GetOverlayLayer();
  void SaveDefaultBonePositionsAndRotations();
  void ResetBonesToDefault(bool includeFragmentBones, bool includeJumpBones);

  void Start() override;
  // The smoke copies live in the shared effect layer, so they go with the sheep.
  void OnDestroy() override;
  void OnEnable() override;
  void VisitRefs(eng::RefVisitor& v) override;

 private:
  using RoutineSlot = eng::RoutineSlot;
  // A bone found once per routine start, with its saved default angles.
  struct BonePose {
    eng::Ref<eng::Node> bone;
    eng::Vec3 defaultEuler{};
  };

  bool ActiveInScene() const;
  FarmManagerScript* Farm() const;
  float JumpTime() const { return jumpAnimationTime != 0 ? jumpAnimationTime : defaultJumpAnimationTime; }
  void Restart(RoutineSlot& slot, eng::Task<> routine, const char* name);
  eng::SpriteRenderer* SkinSprite() const;
  void SetSkinAlpha(float a);
  void SetShadowAlpha(float a);
  void ApplyVisibilityInstantly();
  void EnsureOverlayLayer();
  // Clones an effect template into the farm's short-lived effects holder at
  // the sheep, plays the emitters of its first `emitters` children and lets
  // it go after 3 s. A missing template or holder skips it.
  void SpawnTemporaryEffect(eng::Node* effectTemplate, int emitters);
  // Plays the kept smoke instance, cloning it into the effects layer once.
  void PlaySmoke(eng::Ref<eng::Node>& instance, eng::Node* effectTemplate);
  void PlayRandomJumpSound();
  void SaveDefaultsNow();
  void EnsureDefaultsSaved();
  BonePose FindBonePose(const char* name) const;
  static void RotateBone(const BonePose& pose, float addZ);

  eng::Task<> SaveDefaultsWhenRigReady();
  eng::Task<> MoveRoutine();
  eng::Task<> FadeRoutine();
  eng::Task<> WalkCycleRoutine();
  eng::Task<> ShadowRoutine();
  eng::Task<> JumpPoseRoutine(float speed);
  eng::Task<> ExtraJumpHeightRoutine(float speed);
  eng::Task<> LandingEffectRoutine(float speed);

  bool isWalking_ = false, isJumping_ = false, isVisible_ = false;
  eng::Vec3 moveTarget_{};
  eng::Ref<eng::Node> overlayLayer, spawnSmokeInstance, fadeOutSmokeInstance;
  bool defaultBonesSaved = false;
  RoutineSlot moveRoutine_, fadeRoutine_, walkCycleRoutine_, shadowRoutine_, jumpPoseRoutine_, extraJumpRoutine_;
  RoutineSlot saveDefaultsRoutine_;
};

}  // namespace sheep
