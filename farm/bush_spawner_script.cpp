// The bush spawner: random scenery over a rectangle, spread over steps.
#include "farm/bush_spawner_script.h"

#include <algorithm>
#include <utility>

#include "engine/anim/sprite_renderer.h"
#include "engine/native/device_info.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/random_sources.h"
#include "engine/scene/world.h"
#include "engine/ui/graphic.h"

namespace sheep {

// Areas whose node is gone or has no rectangle are passed over and block nothing. The test
// compares x and y only, so depth plays no part.
bool IsInSkipRectangles(const std::vector<eng::Ref<eng::Node>>& areas, eng::Vec3 p) {
  for (const eng::Ref<eng::Node>& ref : areas) {
    eng::Node* area = ref.get();
    eng::RectTransform* rect = area ? area->rect() : nullptr;
    if (!rect) continue;
    const std::array<eng::Vec3, 4> corners = rect->WorldCorners();
    // Corner 0 serves as the minimum and corner 2 as the maximum on both axes, which describes the
    // whole area only while it is not rotated in the world.
    const eng::Vec3 low = corners[0], high = corners[2];
    if (p.x >= low.x && p.x <= high.x && p.y >= low.y && p.y <= high.y) return true;
  }
  return false;
}

std::optional<eng::Vec3> DrawFreePoint(const std::function<eng::Vec3()>& draw,
                                       const std::function<bool(eng::Vec3)>& skipped, int maxTries) {
  // A limit of 0 or less ends here without a single draw.
  for (int i = 0; i < maxTries; ++i) {
    const eng::Vec3 p = draw();
    if (!skipped(p)) return p;
  }
  return std::nullopt;
}

bool IsNearScreen(const eng::Camera* camera, eng::Vec3 world) {
  if (!camera) return false;
  const eng::DeviceInfo device = eng::Device();
  // A size that is not positive becomes 1, which keeps the divisions below defined.
  const float w = device.screenWidth > 0 ? float(device.screenWidth) : 1.f;
  const float h = device.screenHeight > 0 ? float(device.screenHeight) : 1.f;
  const eng::Vec2 screen = camera->WorldToScreenPoint(world);
  const float vx = screen.x / w, vy = screen.y / h;
  // At a screen width of 1000, x = -250 gives -0.25 and passes, while x = 1400 gives 1.4 and
  // fails.
  return vx >= -0.3f && vx <= 1.3f && vy >= -0.3f && vy <= 1.3f;
}

namespace {

eng::SpriteRenderer* WorldPicture(const eng::Node& node) { return node.GetInChildren<eng::SpriteRenderer>(true); }
eng::ui::Image* UiPicture(const eng::Node& node) { return node.GetInChildren<eng::ui::Image>(true); }

}  // namespace

void SetPictureSprite(eng::Node& node, std::shared_ptr<const eng::ui::Sprite> sprite) {
  // A world sprite takes precedence; an interface image is changed only when there is none.
  if (eng::SpriteRenderer* r = WorldPicture(node))
    r->sprite = std::move(sprite);
  else if (eng::ui::Image* image = UiPicture(node))
    image->sprite = std::move(sprite);
}

void SetPictureAlpha(eng::Node& node, float alpha) {
  if (eng::SpriteRenderer* r = WorldPicture(node))
    r->color.a = alpha;
  else if (eng::ui::Image* image = UiPicture(node))
    image->color.a = alpha;
}

float PictureAlpha(const eng::Node& node) {
  if (eng::SpriteRenderer* r = WorldPicture(node)) return r->color.a;
  if (eng::ui::Image* image = UiPicture(node)) return image->color.a;
  // Counts as fully visible, so BushAppearRoutine waits only for the size of such a bush.
  return 1;
}

// Passes on the fields held through eng::Ref. The sprites are not among them because shared
// pointers hold them.
void BushSpawnScript::VisitRefs(eng::RefVisitor& v) {
  v(bushPrototype);
  v(mainCamera);
  v(skipAreas);
  v(autoSkipAreasParent);
  v(manuallyCreatedTransforms);
  v(getCreatedTransformsFromParentsOnStart);
  v(createdBushes);
}

void BushSpawnScript::Start() {
  // The rectangle, the skip areas and the list of hand-placed bushes are completed first, because
  // the two calls at the end read them.
  if (eng::RectTransform* own = node().rect()) spawnRect = own->rect();
  if (eng::Node* parent = autoSkipAreasParent.get())
    for (eng::Node* child : parent->Children()) skipAreas.emplace_back(child);
  for (const eng::Ref<eng::Node>& ref : getCreatedTransformsFromParentsOnStart)
    if (eng::Node* parent = ref.get())
      for (eng::Node* child : parent->Children()) manuallyCreatedTransforms.emplace_back(child);
  StartRoutine(SpawnBushesRoutine(), "SpawnBushesRoutine");
  RandomizeManualBushes();
}

void BushSpawnScript::RandomizeManualBushes() {
  eng::Random& random = eng::GameRandom();
  for (const eng::Ref<eng::Node>& ref : manuallyCreatedTransforms) {
    eng::Node* bush = ref.get();
    if (!bush) continue;
    // The index relies on the integer Range leaving out its upper bound. Without sprites the bush
    // keeps the picture it was placed with.
    if (!sprites.empty()) SetPictureSprite(*bush, sprites[random.Range(0, int(sprites.size()))]);
    const float s = random.Range(MinMaxScale.x, MinMaxScale.y);
    const eng::Vec3 scale = bush->transform().localScale();
    bush->transform().SetLocalScale({s, s, scale.z});
  }
}

eng::Task<> BushSpawnScript::SpawnBushesRoutine() {
  // With 25 bushes and a limit of 10 the batches are 10, 10 and 5; the break after the last batch
  // saves a final wait.
  while (createdBushCount < totalBushCount) {
    // A limit of 0 or less creates nothing; the routine keeps waiting as before.
    const int k = std::min(totalBushCount - createdBushCount, createPerFrameLimit);
    if (k >= 1) {
      for (int i = 0; i < k; ++i) SpawnOneBush();
      // Counts attempts, not bushes: an attempt that found no free point is not repeated, so the
      // loop ends even when skip areas cover everything.
      createdBushCount += k;
      if (createdBushCount >= totalBushCount) break;
    }
    eng::Seconds step{kStepSeconds};
    co_await step;
  }
}

void BushSpawnScript::SpawnOneBush() {
  eng::Node* templ = bushPrototype.get();
  if (!templ) return;
  eng::Random& random = eng::GameRandom();
  const eng::Mat4 toWorld = node().transform().LocalToWorld();
  const float w = spawnRect.width, h = spawnRect.height;
  auto draw = [&] {
    // Points are drawn around the local origin, so a 400 by 200 rectangle gives x from -200 to 200
    // and y from -100 to 100. They are turned into world points here because the skip areas are
    // compared in world space.
    return toWorld.MultiplyPoint({random.Range(-w / 2, w / 2), random.Range(-h / 2, h / 2), 0});
  };
  // A spawn rectangle fully covered by skip rectangles gets no bush from this draw.
  std::optional<eng::Vec3> point = DrawFreePoint(draw, [this](eng::Vec3 p) { return IsInBushSkipArea(p); });
  if (!point) return;
  eng::Node& bush = eng::Instantiate(*templ, &node());
  bush.transform().SetPosition(*point);
  bush.transform().SetLocalEulerAngles({0, 0, 0});  // the component's world rotation, as its child
  bush.SetActive(true);
  if (!sprites.empty()) SetPictureSprite(bush, sprites[random.Range(0, int(sprites.size()))]);
  const float s = random.Range(MinMaxScale.x, MinMaxScale.y);
  const eng::Vec3 scale = bush.transform().localScale();
  if (IsNearScreen(mainCamera.get(), *point)) {
    SetPictureAlpha(bush, 0);
    // Growth starts from 1, since BushAppearRoutine takes its steps as shares of s - 1.
    bush.transform().SetLocalScale({1, 1, 1});
    StartRoutine(BushAppearRoutine(eng::Ref<eng::Node>(&bush), s), "BushAppearRoutine");
  } else {
    bush.transform().SetLocalScale({s, s, scale.z});
  }
  createdBushes.emplace_back(&bush);
}

// Size and alpha advance linearly and both take about T seconds. With T = 1, s = 1.5 and a fixed
// step of 0.02, each step adds 0.01 to the scale and 0.02 to the alpha, so 50 steps finish both.
eng::Task<> BushSpawnScript::BushAppearRoutine(eng::Ref<eng::Node> bush, float s) {
  // A time of 0 or less would break the divisions by T, so a very short time replaces it.
  const float T = visibleAnimationTime > 0 ? visibleAnimationTime : 1e-3f;
  for (;;) {
    eng::Node* node = bush.get();
    if (!node) co_return;
    const float alpha = PictureAlpha(*node);
    const eng::Vec3 scale = node->transform().localScale();
    if (!(alpha < 1 || scale.x < s)) co_return;
    eng::FixedStep step;
    co_await step;
    // The bush may have been destroyed during the wait, so the pointer from before it must not be
    // used again.
    node = bush.get();
    if (!node) co_return;
    const float dt = float(eng::Time::fixedDeltaTime());
    eng::Vec3 now = node->transform().localScale();
    // Steps toward s and never past it: a target below 1 is reached at once.
    const float x = now.x < s ? std::min(s, now.x + dt / T * (s - 1)) : s;
    node->transform().SetLocalScale({x, x, now.z});
    SetPictureAlpha(*node, std::min(1.f, PictureAlpha(*node) + dt / T));
  }
}

}  // namespace sheep
