/*
 * Spawns gesture hints from a template and removes them in two ways. Showing a hint records it
 * with its creation time and switches the helper on; the helper then asks for dismissal, which
 * empties the list and switches it off. Older hints go at once, while younger ones are handed to a
 * routine that waits for the end of their animation loop.
 */
#include "ui/input_info_script.h"

#include <cmath>
#include <string_view>

#include "engine/anim/animator.h"
#include "engine/runtime/engine.h"
#include "engine/scene/world.h"
#include "ui/input_info_script_helper.h"

namespace sheep {
namespace {

const char* StateOf(std::string_view kind) {
  if (kind == InputInfoScript::kKindTap) return InputInfoScript::kStateTap;
  if (kind == InputInfoScript::kKindSwipe) return InputInfoScript::kStateSwipe;
  if (kind == InputInfoScript::kKindHold) return InputInfoScript::kStateHold;
  return nullptr;  // the template's default animation
}

}  // namespace

void InputInfoScript::VisitRefs(eng::RefVisitor& v) {
  v(inputInfoPrototype);
  v(inputInfoScript_Helper);
  for (InputInfoObject& o : currentInfos) v(o.info);
}

eng::Node* InputInfoScript::ShowInputInfo(const std::string& kind, eng::Node& parent, eng::Vec3 position,
                                          float rotation, eng::Vec2 offset, float scale) {
  eng::Node* templ = inputInfoPrototype.get();
  if (!templ) return nullptr;
  eng::Node& hint = eng::World::Current().Instantiate(*templ, &parent);
  eng::Transform& t = hint.transform();
  t.SetPosition(position);
  t.SetLocalEulerAngles({0, 0, rotation});  // the parent's rotation, turned about the view axis
  // Added after the world position is set, so the offset counts in the parent's axes and units.
  t.SetLocalPosition(t.localPosition() + eng::Vec3{offset.x, offset.y, 0});
  t.SetLocalScale(t.localScale() * scale);
  currentInfos.push_back({eng::Ref<eng::Node>(&hint), eng::Time::time()});
  hint.SetActive(true);
  if (const char* state = StateOf(kind))
    if (auto* animator = hint.Get<eng::Animator>()) animator->Play(state);
  if (InputInfoScript_Helper* helper = inputInfoScript_Helper.get()) helper->SetEnabled(true);
  return &hint;
}

void InputInfoScript::DismissAll() {
  double now = eng::Time::time();
  double cycle = animationCycleSeconds > 0 ? animationCycleSeconds : 1;
  for (InputInfoObject& o : currentInfos) {
    eng::Node* hint = o.info.get();
    if (!hint) continue;
    if (now - o.createdAt > kDismissAtOnceAfterSeconds) {
      eng::World::Current().Destroy(*hint);
      continue;
    }
    // A hint dismissed at 1.3 seconds with a cycle of 1 gets target 2 and goes when it is 2
    // seconds old.
    double target = std::ceil((now - o.createdAt) / cycle);
    StartRoutine(FinishThenDestroy(o.info, target, o.createdAt), "hint finish");
  }
  // The running routines hold their own references, so the list can be emptied and a further touch
  // does not dismiss the same hints twice.
  currentInfos.clear();
  if (InputInfoScript_Helper* helper = inputInfoScript_Helper.get()) helper->SetEnabled(false);
}

eng::Task<> InputInfoScript::FinishThenDestroy(eng::Ref<eng::Node> info, double target, double createdAt) {
  double cycle = animationCycleSeconds > 0 ? animationCycleSeconds : 1;
  for (;;) {
    eng::Node* hint = info.get();
    if (!hint) co_return;
    // A hidden hint is destroyed without waiting out its loop.
    if (!hint->activeInHierarchy() || (eng::Time::time() - createdAt) / cycle >= target) {
      eng::World::Current().Destroy(*hint);
      co_return;
    }
    eng::FixedStep step;
    co_await step;
  }
}

}  // namespace sheep
