#pragma once
// Polled input as game code reads it during a frame: the primary pointer as
// mouse button 0, touches with phases, the wheel and keys. Input arrives as
// queued events, one batch per frame, applied in the frame's input phase; the
// interface layer dispatches pointer events from the same batch. The state
// belongs to the running engine: a new engine starts with none.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"

namespace eng {

class Node;

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int fingerId = 0;
  Vec2 position;
  Vec2 deltaPosition;  // since the previous frame
  TouchPhase phase = TouchPhase::Began;
};

struct InputEvent {
  enum class Kind { PointerDown, PointerMove, PointerUp, Wheel, KeyDown, KeyUp, Action };
  Kind kind = Kind::PointerMove;
  int finger = 0;      // finger 0 is the primary pointer (mouse button 0)
  Vec2 position;       // screen pixels, origin bottom-left
  // With `targeted`, the position is the centre of the target's rect on the
  // screen at apply time (the layout of the frames before counts), seen
  // through the camera for a node inside a world canvas.
  bool targeted = false;
  Ref<Node> target;
  Vec2 wheel;
  std::string key;
  std::function<void()> action;  // Kind::Action: runs in order with the other events
};

class Input {
 public:
  // Primary pointer (finger 0). Only button 0 exists.
  static Vec2 mousePosition();
  static bool GetMouseButtonDown(int button);  // went down this frame
  static bool GetMouseButton(int button);      // held now, or went down this frame
  static bool GetMouseButtonUp(int button);    // released this frame
  static Vec2 mouseScrollDelta();              // wheel this frame

  // Touches of this frame, ended ones included in the frame they end.
  static int touchCount();
  static Touch GetTouch(int index);  // a default touch for a bad index
  static const std::vector<Touch>& touches();

  // Key names are lower case ("escape", "return", "a").
  static bool GetKeyDown(std::string_view key);
  static bool GetKey(std::string_view key);
  static bool GetKeyUp(std::string_view key);

  // Queues an event for the input phase `frame` phases from now (0: the next).
  static void Enqueue(size_t frame, InputEvent event);
  // Frames that still hold queued events.
  static size_t QueuedFrames();

  // Input phase: clears last frame's edges, then applies the next batch,
  // handing every applied event to `sink` right after it takes effect.
  static void ProcessFrame(const std::function<void(const InputEvent&)>& sink);
};

}  // namespace eng
