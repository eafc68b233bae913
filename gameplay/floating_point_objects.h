#pragma once
// Floating reward points: the reward table's rows, the points on screen, the
// wobble that moves them and the component that creates, hit-tests, collects
// and expires them. The spawner that decides when a point appears is a
// routine of the game-play component (floating_points.cpp).
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/decimal.h"
#include "engine/core/math.h"
#include "engine/scene/component.h"
#include "engine/scene/node.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/sprite.h"
#include "gameplay/gameplay_records.h"

namespace sheep {

class MainScript;
class FloatingPointMagicalMovementScript;

// The reward kinds; the same texts name the penalty kinds.
inline constexpr const char* kFloatingRewardPoints = "points";
inline constexpr const char* kFloatingRewardTime = "time";
inline constexpr const char* kFloatingRewardLife = "life";

// One row of the reward table.
struct FloatingPointSimpleRewardObject {
  GamePlayType game_type = GamePlayType::Count;
  std::string reward_name;
  eng::Decimal reward_amount;
  float weight = 0;
  std::string miss_penalty_name;  // empty: a miss costs nothing
  eng::Decimal miss_penalty_amount;  // negative or 0

  FloatingPointSimpleRewardObject(GamePlayType game_type, std::string reward_name, eng::Decimal reward_amount,
                                  float weight, std::string miss_penalty_name, eng::Decimal miss_penalty_amount)
      : game_type(game_type),
        reward_name(std::move(reward_name)),
        reward_amount(reward_amount),
        weight(weight),
        miss_penalty_name(std::move(miss_penalty_name)),
        miss_penalty_amount(miss_penalty_amount) {}
};

// One point on screen.
struct GameFloatingPointObject {
  eng::Ref<eng::Node> point_node;
  eng::Ref<eng::Node> moving_node;
  eng::Ref<eng::Node> moving_rect;  // the node whose rect gives the hit radius
  std::string reward_name;
  eng::Decimal reward_amount;
  bool collected = false;
  float spawn_time = 0;  // game time
  float lifetime = 0;    // seconds
  eng::Ref<FloatingPointMagicalMovementScript> movement;
  eng::Ref<eng::ui::OpacityGroup> fade_group;
  eng::Ref<eng::ui::Image> timer_fill_image;
  std::string miss_penalty_name;
  eng::Decimal miss_penalty_amount;

  GameFloatingPointObject(eng::Ref<eng::Node> point_node, eng::Ref<eng::Node> moving_node,
                          eng::Ref<eng::Node> moving_rect, std::string reward_name, eng::Decimal reward_amount,
                          bool collected, float spawn_time, float lifetime,
                          eng::Ref<FloatingPointMagicalMovementScript> movement,
                          eng::Ref<eng::ui::OpacityGroup> fade_group, eng::Ref<eng::ui::Image> timer_fill_image,
                          std::string miss_penalty_name, eng::Decimal miss_penalty_amount)
      : point_node(point_node),
        moving_node(moving_node),
        moving_rect(moving_rect),
        reward_name(std::move(reward_name)),
        reward_amount(reward_amount),
        collected(collected),
        spawn_time(spawn_time),
        lifetime(lifetime),
        movement(movement),
        fade_group(fade_group),
        timer_fill_image(timer_fill_image),
        miss_penalty_name(std::move(miss_penalty_name)),
        miss_penalty_amount(miss_penalty_amount) {}
};

// A slow circle around the place the node started, roughened by noise.
class FloatingPointMagicalMovementScript : public eng::Component {
 public:
  float radius = 100;
  float speed = 0.03f;  // radians per second
  float randomness = 10;
  std::weak_ptr<GameFloatingPointObject> gameFloatingPointObject;

  void StepMagicalMovement();
  void Update() override { StepMagicalMovement(); }

 private:
  eng::Vec3 basePosition{};
  float angle = 0;
  bool initialized = false;
};

class GameFloatingScreenPointManagerScript : public eng::Component {
 public:
  // The reward's sound and the tint of the time and heart pictures.
  static constexpr const char* kCollectSound = "floating_point_collect";
  static constexpr eng::Color kIconTint{201 / 255.f, 231 / 255.f, 184 / 255.f, 1};
  // The template's parts, in the order of its part list.
  enum Part : size_t { MovingNode = 0, HeartImage, PointsText, TimerFillImage, TimeIconImage, TimeText };

  eng::Ref<MainScript> mainscript;
  eng::Ref<eng::Node> floatingPointPrototype;
  eng::Ref<eng::Node> buttonSpawnAreaTransform;
  std::vector<std::shared_ptr<GameFloatingPointObject>> createdFloatingPoints;
  std::shared_ptr<const eng::ui::Sprite> timeIcon, heartIcon;

  void SpawnFloatingPoint(const std::string& rewardName, eng::Decimal rewardAmount, float lifetime,
                          const std::string& missPenaltyName, eng::Decimal missPenaltyAmount);
  void ClearFloatingPoints();
  // Moves every point's creation time later, so a pause does not age them.
  void MoveSpawnTimesLater(float seconds);

  void Start() override;
  void Update() override;
  void VisitRefs(eng::RefVisitor& v) override;

 private:
  // The world place a point appears at: uniform over the spawn area's rect.
  eng::Vec3 RandomSpawnPosition() const;
  // Draws the reward's picture or text on a fresh clone.
  void DrawRewardParts(eng::Node& clone, const std::string& rewardName, eng::Decimal rewardAmount) const;
  bool TappedThisFrame(const GameFloatingPointObject& point) const;
  void CollectFloatingPoint(GameFloatingPointObject& point);
  void DestroyWithMissPenalty(GameFloatingPointObject& point);
};

}  // namespace sheep
