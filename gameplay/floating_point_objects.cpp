// Floating reward points on screen: creation over the spawn area, the
// per-frame hit test, fade and expiry, collection and miss penalties, and
// each point's wobble.
#include "gameplay/floating_point_objects.h"

#include <algorithm>
#include <cmath>

#include "barn_audio/audio_common_sound_effects_script.h"
#include "core/main_script.h"
#include "engine/base/noise.h"
#include "engine/input/input.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/random_sources.h"
#include "engine/scene/camera.h"
#include "engine/scene/world.h"
#include "gameplay/game_play_manager_script.h"
#include "gameplay/play_helpers.h"
#include "ui/device_screen_size_manager.h"
#include "ui/easy_find_in_parent.h"

namespace sheep {
namespace {

// A node already marked for destruction counts as gone, so callers neither hit-test it nor destroy
// it twice.
eng::Node* NodeOf(const eng::Ref<eng::Node>& ref) {
  eng::Node* n = ref.get();
  return n && !n->destroyPending() ? n : nullptr;
}

// Where a screen position lies in the point's space: interface nodes below a
// canvas have screen pixels as world units; world nodes go through the camera.
eng::Vec2 PointerInSpaceOf(const eng::Node& point, eng::Vec2 screen) {
  // Without a main camera there is nothing to convert with, so the screen position is used
  // unchanged.
  if (point.isUi() || !eng::Camera::Main()) return screen;
  const eng::Vec3 world = eng::Camera::Main()->ScreenToWorldPoint(screen);
  return {world.x, world.y};
}

// A reward (or, negative, a penalty) of a kind added to its counter, with its floating text.
void AddToCounter(GamePlayManagerScript& game, const std::string& kind, eng::Decimal amount) {
  // The amount is added with its sign, and the same signed value goes to the floating text: a time
  // penalty of -2 on a limit of 60 sets 58 and shows -2. A kind that matches none of the three
  // changes nothing.
  if (kind == kFloatingRewardTime) {
    const float seconds = static_cast<float>(amount.ToDouble());
    game.SetGameTimeLimit(game.gameTimeLimit + seconds);
    game.ShowAddedTime(seconds);
  } else if (kind == kFloatingRewardPoints) {
    const int64_t points = amount.ToInt64();
    game.SetGameScore(game.gameScore + points);
    game.ShowAddedPoints(points);
  } else if (kind == kFloatingRewardLife) {
    const int lives = static_cast<int>(amount.ToInt64());
    game.SetLivesLeft(game.livesLeft + lives);
    game.ShowAddedLives(lives);
  }
}

}  // namespace

void FloatingPointMagicalMovementScript::StepMagicalMovement() {
  eng::Transform& t = node().transform();
  // The base is taken once, on the first step, so the node must be in its resting place by then.
  // Moving it afterwards has no lasting effect, because each step writes the position again from
  // this base.
  if (!initialized) {
    basePosition = t.localPosition();
    initialized = true;
  }
  // The angle is in radians; at the default speed of 0.03 a full circle takes about 209 seconds.
  angle += static_cast<float>(eng::Time::deltaTime()) * speed;
  const eng::Vec3 s = t.localScale();
  // The two samples run along different axes of the noise field, so x and y are roughened
  // separately. A larger randomness moves through the noise faster without speeding up the circle.
  const float nx = eng::PerlinNoise(angle * randomness, 0);
  const float ny = eng::PerlinNoise(0, angle * randomness);
  // The offset is added to the stored base and not to the current position, so steps do not add up
  // to a drift. Near angle 0 the sine is about 0 and the cosine about 1: with radius 100 and scale
  // 1 the path starts about 100 units along y from the base, plus noise.
  t.SetLocalPosition({basePosition.x + radius * std::sin(angle) * s.x + nx * radius * s.x,
                      basePosition.y + radius * std::cos(angle) * s.y + ny * radius * s.y, basePosition.z});
}

// Only the template is hidden here; SpawnFloatingPoint activates each clone itself.
void GameFloatingScreenPointManagerScript::Start() { SetShown(floatingPointPrototype.get(), false); }

void GameFloatingScreenPointManagerScript::VisitRefs(eng::RefVisitor& v) {
  v(mainscript);
  v(floatingPointPrototype);
  v(buttonSpawnAreaTransform);
}

eng::Vec3 GameFloatingScreenPointManagerScript::RandomSpawnPosition() const {
  eng::Node* area = buttonSpawnAreaTransform.get();
  // Without a spawn area, points appear where the template stands, or at the origin if that is
  // missing too.
  if (!area) return floatingPointPrototype ? floatingPointPrototype->transform().position() : eng::Vec3{};
  const eng::Vec2 size = area->rect() ? area->rect()->size() : eng::Vec2{};
  // The draw is in the area's own space and centred on its origin: a width of 400 gives x from
  // -200 to 200. An area without a rect has size 0, which puts every point at its origin.
  const float x = eng::GameRandom().Range(-size.x / 2, size.x / 2);
  const float y = eng::GameRandom().Range(-size.y / 2, size.y / 2);
  return area->transform().LocalToWorld().MultiplyPoint({x, y, area->transform().localPosition().z});
}

void GameFloatingScreenPointManagerScript::DrawRewardParts(eng::Node& clone, const std::string& rewardName,
                                                           eng::Decimal rewardAmount) const {
  auto* parts = clone.Get<EasyFindInParent>();
  if (!parts) return;
  // A clone starts with whatever the template shows, so all four reward parts are hidden first and
  // the branches below turn on just what the kind needs.
  for (size_t hidden : {HeartImage, PointsText, TimeIconImage, TimeText}) SetShown(parts->Part(hidden), false);
  if (eng::Node* heart = parts->Part(HeartImage)) heart->transform().SetLocalPosition({0, 0, 0});
  const std::string label =
      GamePlayManagerScript::kPositiveNumberPrefix + GamePlayManagerScript::FormatGameNumber(rewardAmount.ToDouble());
  // Both helpers accept a missing part or a part without the expected component, so an incomplete
  // template loses a picture or text but does not stop the spawn.
  auto showText = [&](size_t part) {
    eng::Node* n = parts->Part(part);
    if (auto* text = n ? n->Get<eng::ui::Text>() : nullptr) text->SetText(label);
    SetShown(n, true);
  };
  auto showPicture = [&](size_t part, const std::shared_ptr<const eng::ui::Sprite>& sprite) {
    eng::Node* n = parts->Part(part);
    if (auto* image = n ? n->Get<eng::ui::Image>() : nullptr) {
      image->sprite = sprite;
      image->color = kIconTint;
    }
    SetShown(n, true);
  };
  if (rewardName == kFloatingRewardTime) {
    showText(TimeText);
    showPicture(TimeIconImage, timeIcon);
  } else if (rewardName == kFloatingRewardPoints) {
    showText(PointsText);
  } else if (rewardName == kFloatingRewardLife) {
    // A life shows only the heart, without an amount, moved 5 units down from the zero position
    // set above.
    showPicture(HeartImage, heartIcon);
    if (eng::Node* heart = parts->Part(HeartImage)) heart->transform().SetLocalPosition({0, -5, 0});
  }
}

void GameFloatingScreenPointManagerScript::SpawnFloatingPoint(const std::string& rewardName,
                                                              eng::Decimal rewardAmount, float lifetime,
                                                              const std::string& missPenaltyName,
                                                              eng::Decimal missPenaltyAmount) {
  eng::Node* templ = floatingPointPrototype.get();
  if (!templ) return;
  const eng::Vec3 at = RandomSpawnPosition();
  eng::Node& clone = eng::Instantiate(*templ, templ->parent());
  clone.transform().SetPosition(at);
  clone.transform().SetLocalEulerAngles({0, 0, 0});

  auto* parts = clone.Get<EasyFindInParent>();
  // Missing parts leave null references in the point. Without a moving part it cannot be tapped,
  // and without a fade group or fill image it lacks that effect, but it still expires.
  eng::Node* moving = parts ? parts->Part(MovingNode) : nullptr;
  eng::Node* fill = parts ? parts->Part(TimerFillImage) : nullptr;
  auto* movement = moving ? moving->Get<FloatingPointMagicalMovementScript>() : nullptr;
  auto point = std::make_shared<GameFloatingPointObject>(
      &clone, moving, moving, rewardName, rewardAmount, false, GameNow(), lifetime, movement,
      clone.Get<eng::ui::OpacityGroup>(), fill ? fill->Get<eng::ui::Image>() : nullptr, missPenaltyName,
      missPenaltyAmount);
  // The movement holds the point only weakly; createdFloatingPoints is the lasting owner, so
  // dropping the entry there frees the record.
  if (movement) movement->gameFloatingPointObject = point;
  DrawRewardParts(clone, rewardName, rewardAmount);

  createdFloatingPoints.push_back(point);
  // Stepping once while setting up fixes the base and puts the moving part on its path before the
  // clone is activated.
  if (movement) movement->StepMagicalMovement();
  const DeviceScreenSizeManager* screen = mainscript ? mainscript->deviceScreenSizeManager.get() : nullptr;
  // A missing manager or a scale of 0 or less counts as 1, which keeps the division below valid. A
  // current scale of 2 halves the clone's local scale.
  const float scale = screen && screen->currentScale > 0 ? screen->currentScale : 1.f;
  const eng::Vec3 s = clone.transform().localScale();
  clone.transform().SetLocalScale({s.x / scale, s.y / scale, 1});
  // Activated last, once reward, position and scale are set, so a half-prepared clone is not
  // shown.
  clone.SetActive(true);
}

void GameFloatingScreenPointManagerScript::ClearFloatingPoints() {
  for (const auto& point : createdFloatingPoints)
    if (eng::Node* n = NodeOf(point->point_node)) eng::Destroy(*n);
  createdFloatingPoints.clear();
}

void GameFloatingScreenPointManagerScript::MoveSpawnTimesLater(float seconds) {
  // Age is now minus spawn_time, so the shift takes the same amount off it: a point created at 50
  // and seen at 70 after a 15 second pause becomes one created at 65, aged 5.
  for (const auto& point : createdFloatingPoints) point->spawn_time += seconds;
}

bool GameFloatingScreenPointManagerScript::TappedThisFrame(const GameFloatingPointObject& point) const {
  eng::Node* moving = NodeOf(point.moving_rect);
  if (!moving || !moving->rect()) return false;
  const eng::Transform& t = moving->transform();
  // The hit area is a circle whose radius comes from the width alone; the rect's height plays no
  // part.
  const float radius = moving->rect()->size().x / 2 * t.lossyScale().x * t.localScale().x;
  const eng::Vec3 centre = t.position();
  auto within = [&](eng::Vec2 screen) {
    const eng::Vec2 p = PointerInSpaceOf(*moving, screen);
    return std::hypot(p.x - centre.x, p.y - centre.y) <= radius;
  };
  // Only a touch that begins this frame counts, so a finger dragged onto a point does not collect
  // it.
  for (const eng::Touch& touch : eng::Input::touches())
    if (touch.phase == eng::TouchPhase::Began && within(touch.position)) return true;
  return eng::Input::GetMouseButtonDown(0) && within(eng::Input::mousePosition());
}

void GameFloatingScreenPointManagerScript::Update() {
  GamePlayManagerScript* game = mainscript ? mainscript->gamePlayManagerScript.get() : nullptr;
  if (!game || !game->inGame || createdFloatingPoints.empty()) return;
  const float now = GameNow();
  // A collection or penalty may end the game and clear the list: work on a copy.
  const auto points = createdFloatingPoints;
  // Raw pointers are enough here, because the copy above keeps each record alive until the
  // function returns, even if the list is cleared meanwhile.
  std::vector<const GameFloatingPointObject*> gone;
  for (const auto& point : points) {
    // A point whose node was destroyed elsewhere is dropped with neither reward nor penalty.
    if (!NodeOf(point->point_node)) {
      gone.push_back(point.get());
      continue;
    }
    const bool tapped = TappedThisFrame(*point);
    const float age = now - point->spawn_time;
    const float lifetime = point->lifetime;
    // Opacity stays full until two seconds remain, then falls evenly: with a lifetime of 8, age 6
    // gives 1 and age 7 gives 0.5.
    if (auto* fade = point->fade_group.get()) fade->SetAlpha(eng::Clamp01F((lifetime - age) * 0.5f));
    // The fill shows the share of time left, 0.75 at age 2 of 8; a lifetime of 0 skips the
    // division.
    if (auto* fill = point->timer_fill_image.get())
      fill->SetFillAmount(lifetime > 0 ? eng::Clamp01F(1 - age / lifetime) : 0.f);
    // inGame is read again for each point because an earlier one in this loop may have ended the
    // game. A tap at exactly the lifetime still collects, and while paused a point is neither
    // collected nor expired.
    if (tapped && age <= lifetime && !point->collected && game->inGame && !game->gamePaused) {
      point->collected = true;
      CollectFloatingPoint(*point);
      gone.push_back(point.get());
    } else if (age > lifetime && game->inGame && !game->gamePaused) {
      DestroyWithMissPenalty(*point);
      gone.push_back(point.get());
    }
  }
  // The finished points are erased from the live list instead of writing the copy back, so a list
  // cleared during the loop stays cleared.
  std::erase_if(createdFloatingPoints, [&](const std::shared_ptr<GameFloatingPointObject>& p) {
    return std::find(gone.begin(), gone.end(), p.get()) != gone.end();
  });
}

void GameFloatingScreenPointManagerScript::CollectFloatingPoint(GameFloatingPointObject& point) {
  GamePlayManagerScript* game = mainscript ? mainscript->gamePlayManagerScript.get() : nullptr;
  if (!game) return;
  ++game->successfullyCollectedFloatingObjectCount;
  if (eng::Node* n = NodeOf(point.point_node)) eng::Destroy(*n);
  if (AudioCommonSoundEffectsScript* sounds = game->soundEffects())
    sounds->PlaySoundEffectPitched(kCollectSound, eng::GameRandom().Range(0.92f, 1.08f), 1);
  // The counter changes last: this may end the game and clear the points, and by then this node is
  // already given up for destruction, so NodeOf passes over it.
  AddToCounter(*game, point.reward_name, point.reward_amount);
}

void GameFloatingScreenPointManagerScript::DestroyWithMissPenalty(GameFloatingPointObject& point) {
  // The node goes even when there is no game to charge the penalty to.
  if (eng::Node* n = NodeOf(point.point_node)) eng::Destroy(*n);
  GamePlayManagerScript* game = mainscript ? mainscript->gamePlayManagerScript.get() : nullptr;
  if (game && !point.miss_penalty_name.empty()) AddToCounter(*game, point.miss_penalty_name, point.miss_penalty_amount);
}

}  // namespace sheep
