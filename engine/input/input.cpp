/*
 * Keeps one run's input state and advances it a frame at a time. Events wait in a queue of
 * per-frame batches; ProcessFrame clears the last frame's edges, takes the front batch and applies
 * its events in order, and the getters then answer from the result until the next call. Every
 * function reaches the same state through S().
 */
#include "engine/input/input.h"

#include <algorithm>
#include <deque>
#include <set>

#include "engine/core/log.h"
#include "engine/runtime/engine.h"
#include "engine/scene/node.h"
#include "engine/ui/draw_list.h"

namespace eng {
namespace {

struct State {
  Vec2 mouse;
  bool held = false, down = false, up = false;
  Vec2 wheel;
  std::vector<Touch> touches;
  std::set<std::string, std::less<>> keysHeld, keysDown, keysUp;
  // Front is the batch for the next input phase; an empty batch is a frame without input that
  // still has to pass.
  std::deque<std::vector<InputEvent>> queue;
};

State& S() { return RunState<State>(); }

// The pointer goes into the touches vector, so adding or erasing a touch invalidates it.
Touch* FindTouch(int finger) {
  for (auto& t : S().touches)
    if (t.fingerId == finger) return &t;
  return nullptr;
}

// Turns a node target into a screen position; false when the node is gone.
bool ResolvePosition(InputEvent& e) {
  if (!e.targeted) return true;
  Node* n = e.target.get();
  if (!n) return false;
  e.position = ui::ScreenCentre(*n);  // a world canvas's node through its camera
  return true;
}

void BeginFrame() {
  State& s = S();
  s.down = s.up = false;
  s.wheel = {};
  s.keysDown.clear();
  s.keysUp.clear();
  // Ended touches have had their one visible frame. They must go before the loop below, which
  // would turn them back into Stationary ones.
  std::erase_if(s.touches, [](const Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled; });
  for (auto& t : s.touches) {
    t.phase = TouchPhase::Stationary;
    t.deltaPosition = {};
  }
}

void Apply(const InputEvent& e) {
  State& s = S();
  switch (e.kind) {
    case InputEvent::Kind::PointerDown: {
      if (e.finger == 0) {
        s.mouse = e.position;
        // A press and release in one batch leave down and up both true and held false.
        s.held = s.down = true;
      }
      Touch* t = FindTouch(e.finger);
      if (!t) {
        s.touches.push_back({e.finger, e.position, {}, TouchPhase::Began});
      } else {  // pressed again before the frame ended
        t->position = e.position;
        // Began also replaces an Ended from the same batch, so the next BeginFrame keeps the
        // touch.
        t->phase = TouchPhase::Began;
      }
      break;
    }
    case InputEvent::Kind::PointerMove: {
      if (e.finger == 0) s.mouse = e.position;
      if (Touch* t = FindTouch(e.finger)) {
        // Deltas add up within a frame: moves from x 10 to 14 to 20 give 10.
        t->deltaPosition = t->deltaPosition + (e.position - t->position);
        t->position = e.position;
        // A touch that began this frame stays Began even if it also moved.
        if (t->phase == TouchPhase::Stationary) t->phase = TouchPhase::Moved;
      }
      break;
    }
    case InputEvent::Kind::PointerUp: {
      if (e.finger == 0) {
        s.mouse = e.position;
        if (s.held) s.up = true;
        s.held = false;
      }
      if (Touch* t = FindTouch(e.finger)) {
        t->deltaPosition = t->deltaPosition + (e.position - t->position);
        t->position = e.position;
        t->phase = TouchPhase::Ended;
      }
      break;
    }
    case InputEvent::Kind::Wheel:
      s.wheel = s.wheel + e.wheel;
      break;
    case InputEvent::Kind::KeyDown:
      // Only a key not already held makes an edge, so repeated KeyDown events are ignored.
      if (s.keysHeld.insert(e.key).second) s.keysDown.insert(e.key);
      break;
    case InputEvent::Kind::KeyUp:
      if (s.keysHeld.erase(e.key)) s.keysUp.insert(e.key);
      break;
    case InputEvent::Kind::Action:
      break;
  }
}

}  // namespace

Vec2 Input::mousePosition() { return S().mouse; }
bool Input::GetMouseButtonDown(int button) { return button == 0 && S().down; }
bool Input::GetMouseButton(int button) { return button == 0 && (S().held || S().down); }
bool Input::GetMouseButtonUp(int button) { return button == 0 && S().up; }
Vec2 Input::mouseScrollDelta() { return S().wheel; }

int Input::touchCount() { return static_cast<int>(S().touches.size()); }
Touch Input::GetTouch(int index) {
  if (index < 0 || index >= touchCount()) return {};
  return S().touches[static_cast<size_t>(index)];
}
const std::vector<Touch>& Input::touches() { return S().touches; }

bool Input::GetKeyDown(std::string_view key) { return S().keysDown.count(key) > 0; }
bool Input::GetKey(std::string_view key) { return S().keysHeld.count(key) > 0 || S().keysDown.count(key) > 0; }
bool Input::GetKeyUp(std::string_view key) { return S().keysUp.count(key) > 0; }

void Input::Enqueue(size_t frame, InputEvent event) {
  auto& q = S().queue;
  // Frame 3 on an empty queue makes four batches, the first three empty.
  if (q.size() <= frame) q.resize(frame + 1);
  q[frame].push_back(std::move(event));
}

size_t Input::QueuedFrames() { return S().queue.size(); }

void Input::ProcessFrame(const std::function<void(const InputEvent&)>& sink) {
  BeginFrame();
  auto& q = S().queue;
  if (q.empty()) return;
  // The batch leaves the queue before its events run, so an action or the sink may enqueue more;
  // frame 0 then means the next call.
  std::vector<InputEvent> batch = std::move(q.front());
  q.pop_front();
  bool warned = false;  // a tap is two events; one line is enough
  for (auto& e : batch) {
    if (!ResolvePosition(e)) {
      if (!warned) Log::Warn("input dropped: its target object is gone");
      warned = true;
      continue;
    }
    Apply(e);
    if (sink) sink(e);
    if (e.kind == InputEvent::Kind::Action && e.action) e.action();
  }
}

}  // namespace eng
