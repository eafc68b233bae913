#pragma once
// Test driver for input. Every call queues events that take effect at a
// later input phase, so tests step the engine to see them. Calls go into the
// last frame already queued (the next input phase when nothing is queued), in
// call order; Drag and Wait add frames after it.
//
//   InputScript in;
//   in.TapNode("Canvas/Dialog/Ok");
//   engine->Step(in.framesPending());
#include <string>
#include <string_view>

#include "engine/core/math.h"

namespace eng {

class Node;
namespace ui {
class InputField;
}

class InputScript {
 public:
  InputScript();  // installs the interface layer on the running engine if needed

  // Press and release at one point, in one frame.
  void Tap(Vec2 screen);
  // Taps the centre of the node's world rect, read when the tap is applied.
  // False (and an error logged) when the path finds nothing.
  void TapNode(Node& node);
  bool TapNode(std::string_view path);

  void Press(Vec2 screen, int finger = 0);
  void Move(Vec2 screen, int finger = 0);
  void Release(Vec2 screen, int finger = 0);
  void Release(int finger = 0);  // where that finger was last put

  // Press at `from` in the current frame, then one move per frame over
  // `frames` frames (at least 1) to `to`, released with the last move.
  void Drag(Vec2 from, Vec2 to, int frames = 5);
  // Following calls go `frames` frames later.
  void Wait(int frames = 1);

  // Focuses the field, types the text (one change per character), ends editing.
  void TypeInto(ui::InputField& field, std::string_view text);
  // The player dismisses the on-screen keyboard.
  void CancelKeyboard();
  // Key down and up in one frame ("escape", "return", "a").
  void Key(std::string name);
  void Wheel(Vec2 delta);

  // Input phases until everything queued so far has been applied.
  int framesPending() const;

 private:
  size_t Frame() const;
  Vec2 last_[10] = {};
};

}  // namespace eng
