/*
 * Turns scripted gestures into events on Input's queue; they take effect as ProcessFrame reaches
 * their batches. Calls append to the last queued frame, so successive ones share a frame and run
 * in call order, while Wait and Drag lengthen the queue and push later calls back.
 */
#include "engine/input/input_script.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/scene/world.h"
#include "engine/ui/controls.h"
#include "engine/ui/ui.h"

namespace eng {
namespace {

InputEvent Pointer(InputEvent::Kind kind, Vec2 p, int finger) {
  InputEvent e;
  e.kind = kind;
  e.position = p;
  e.finger = finger;
  return e;
}

}  // namespace

InputScript::InputScript() { ui::EnsureInstalled(); }

// Index of the last queued batch: 2 with three queued, and 0 with none, where Enqueue then creates
// it.
size_t InputScript::Frame() const {
  size_t n = Input::QueuedFrames();
  return n == 0 ? 0 : n - 1;
}

int InputScript::framesPending() const { return static_cast<int>(Input::QueuedFrames()); }

void InputScript::Tap(Vec2 screen) {
  Press(screen);
  Release(screen);
}

void InputScript::TapNode(Node& node) {
  for (auto kind : {InputEvent::Kind::PointerDown, InputEvent::Kind::PointerUp}) {
    InputEvent e = Pointer(kind, {}, 0);
    e.targeted = true;
    e.target = &node;
    Input::Enqueue(Frame(), std::move(e));
  }
}

bool InputScript::TapNode(std::string_view path) {
  Node* n = World::Current().FindPath(path);
  if (!n) {
    Log::Error("TapNode: nothing at '" + std::string(path) + "'");
    return false;
  }
  TapNode(*n);
  return true;
}

void InputScript::Press(Vec2 screen, int finger) {
  // Remembered for Release(finger); a finger outside 0 to 9 still sends its event but is not
  // remembered.
  if (finger >= 0 && finger < 10) last_[finger] = screen;
  Input::Enqueue(Frame(), Pointer(InputEvent::Kind::PointerDown, screen, finger));
}

void InputScript::Move(Vec2 screen, int finger) {
  if (finger >= 0 && finger < 10) last_[finger] = screen;
  Input::Enqueue(Frame(), Pointer(InputEvent::Kind::PointerMove, screen, finger));
}

void InputScript::Release(Vec2 screen, int finger) {
  if (finger >= 0 && finger < 10) last_[finger] = screen;
  Input::Enqueue(Frame(), Pointer(InputEvent::Kind::PointerUp, screen, finger));
}

void InputScript::Release(int finger) {
  Release(finger >= 0 && finger < 10 ? last_[finger] : Vec2{}, finger);
}

void InputScript::Drag(Vec2 from, Vec2 to, int frames) {
  frames = std::max(1, frames);
  Press(from);
  // Taken once, because each Enqueue below lengthens the queue and moves Frame().
  size_t start = Frame();
  for (int i = 1; i <= frames; ++i) {
    // With 4 frames from x 0 to 100, the moves are 25, 50, 75 and 100 on frames start + 1 to start
    // + 4. The release shares the last of these.
    float t = static_cast<float>(i) / static_cast<float>(frames);
    Vec2 p = from + (to - from) * t;
    Input::Enqueue(start + static_cast<size_t>(i), Pointer(InputEvent::Kind::PointerMove, p, 0));
  }
  Release(to);
}

void InputScript::Wait(int frames) {
  if (frames <= 0) return;
  InputEvent e;
  e.kind = InputEvent::Kind::Action;
  // The event has no action and does nothing when applied; it only extends the queue. After a
  // press in batch 0, Wait(2) puts the next call in batch 2.
  Input::Enqueue(Frame() + static_cast<size_t>(frames), std::move(e));
}

void InputScript::TypeInto(ui::InputField& field, std::string_view text) {
  InputEvent e;
  e.kind = InputEvent::Kind::Action;
  Ref<ui::InputField> ref(&field);
  // Runs frames later, so it holds its own copy of the text and a Ref that tells whether the field
  // still exists.
  e.action = [ref, t = std::string(text)] {
    ui::InputField* f = ref.get();
    if (!f) {
      Log::Warn("TypeInto: the field is gone");
      return;
    }
    f->Activate();
    f->Type(t);
    f->DeactivateInputField();
  };
  Input::Enqueue(Frame(), std::move(e));
}

void InputScript::CancelKeyboard() {
  InputEvent e;
  e.kind = InputEvent::Kind::Action;
  e.action = [] { ui::SoftKeyboard::Cancel(); };
  Input::Enqueue(Frame(), std::move(e));
}

void InputScript::Key(std::string name) {
  InputEvent down;
  down.kind = InputEvent::Kind::KeyDown;
  down.key = name;
  // Both edges fall in one frame: GetKeyDown, GetKey and GetKeyUp are all true in it, and the key
  // is not held afterwards.
  InputEvent up = down;
  up.kind = InputEvent::Kind::KeyUp;
  Input::Enqueue(Frame(), std::move(down));
  Input::Enqueue(Frame(), std::move(up));
}

void InputScript::Wheel(Vec2 delta) {
  InputEvent e;
  e.kind = InputEvent::Kind::Wheel;
  e.wheel = delta;
  Input::Enqueue(Frame(), std::move(e));
}

}  // namespace eng
