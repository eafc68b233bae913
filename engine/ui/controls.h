#pragma once
// Controls: button, slider, dropdown, text field, scroll view. Each takes the
// pointer through PointerHandler and refuses it while not interactable, which
// includes an opacity group above that refuses interaction.
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/signal.h"
#include "engine/scene/component.h"
#include "engine/scene/node.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"

namespace eng::ui {

class Selectable : public Component {
 public:
  bool interactable = true;
  // Interactable, active and enabled, and no opacity group above refuses it.
  bool IsInteractable() const;
  void Awake() override;
};

class Button : public Selectable, public PointerHandler {
 public:
  Signal<> onClick;

  unsigned handledEvents() const override { return kPointerPress; }
  void OnPointerClick(const PointerEvent&) override;
  void VisitRefs(RefVisitor& v) override { v(onClick); }
};

// A horizontal slider, minimum at the left edge of its rect. A press or a
// drag sets the value from the pointer.
class Slider : public Selectable, public PointerHandler {
 public:
  float minValue = 0, maxValue = 1;
  bool wholeNumbers = false;
  Signal<float> onValueChanged;
  Ref<Node> fillRect;    // optional: stretched from the left edge to the value
  Ref<Node> handleRect;  // optional: anchored at the value

  // Within the range as it is now, also after minValue or maxValue changed.
  float value() const { return Clamped(value_); }
  // Clamps (and rounds with wholeNumbers); raises onValueChanged only when the value changes.
  void SetValue(float v);
  void SetValueWithoutNotify(float v);
  float normalizedValue() const;

  unsigned handledEvents() const override { return kPointerDown | kBeginDrag | kDrag; }
  void OnPointerDown(const PointerEvent& e) override;
  void OnDrag(const PointerEvent& e) override;
  void OnEnable() override;
  void VisitRefs(RefVisitor& v) override {
    v(onValueChanged);
    v(fillRect);
    v(handleRect);
  }

 private:
  float Clamped(float v) const;
  void Set(float v, bool notify);
  void SetFromPointer(Vec2 screen);
  void UpdateVisuals();
  float value_ = 0;
};

// The option list of a dropdown; the chosen option's text goes to the caption.
class Dropdown : public Selectable {
 public:
  std::vector<std::string> options;
  Ref<Text> captionText;  // optional
  Signal<int> onValueChanged;

  int value() const { return value_; }
  // Clamped to the options; raises onValueChanged only when the value changes.
  void SetValue(int v);
  void SetValueWithoutNotify(int v);
  // Shows the chosen option's text (after the options changed).
  void RefreshShownValue();

  void OnEnable() override { RefreshShownValue(); }
  void VisitRefs(RefVisitor& v) override {
    v(captionText);
    v(onValueChanged);
  }

 private:
  void Set(int v, bool notify);
  int value_ = 0;
};

enum class KeyboardStatus { Visible, Done, Canceled };

// The on-screen keyboard: open while a text field is focused. Its state
// belongs to the running engine.
class SoftKeyboard {
 public:
  static bool visible();
  static float height();  // pixels; 0 while hidden
  static KeyboardStatus status();
  // Height it takes when shown; below 0 (the default): 40 % of the screen height.
  static void SetShownHeight(float pixels);
  // Whether the platform's own input line above the keyboard is hidden.
  static bool inputLineHidden();
  static void SetInputLineHidden(bool hidden);
  // The player dismisses the keyboard: the focused field reverts to the text it
  // had when it was focused and ends editing.
  static void Cancel();
};

// A text field. A tap focuses it (opening the keyboard); pressing elsewhere
// ends editing. Lengths and the selection count code points.
class InputField : public Selectable, public PointerHandler {
 public:
  Ref<Text> textComponent;  // optional: shows the text
  Ref<Text> placeholder;    // optional: enabled only while the text is empty
  bool readOnly = false;
  bool password = false;  // its text never leaves the field (no copy to the clipboard)
  bool multiLine = false;
  int characterLimit = 0;  // 0: no limit

  Signal<std::string> onSelect;
  Signal<std::string> onDeselect;
  Signal<std::string> onValueChanged;
  Signal<std::string> onEndEdit;
  Signal<KeyboardStatus> onKeyboardStatusChanged;

  const std::string& text() const { return text_; }
  // Cut to the character limit; raises onValueChanged when the text changes.
  void SetText(std::string text);
  void SetTextWithoutNotify(std::string text);

  int selectionAnchor() const { return anchor_; }
  int selectionFocus() const { return focus_; }
  void SetSelection(int anchor, int focus);  // clamped to the text

  bool isFocused() const { return focused_; }
  // Focuses (caret at the end, keyboard up) and raises onSelect.
  void Activate();
  // Ends editing: raises onEndEdit, then onDeselect.
  void DeactivateInputField();
  // Typing while focused: replaces the selection, one change (and one
  // onValueChanged) per code point. Ignored when read-only or not focused; a
  // line break is dropped unless multi-line.
  void Type(std::string_view utf8);

  // The focused field, if any.
  static InputField* focused();

  unsigned handledEvents() const override { return kPointerDown | kPointerUp | kPointerClick; }
  void OnPointerClick(const PointerEvent&) override;
  void OnEnable() override;
  void OnDisable() override;
  void VisitRefs(RefVisitor& v) override {
    v(textComponent);
    v(placeholder);
    v(onSelect);
    v(onDeselect);
    v(onValueChanged);
    v(onEndEdit);
    v(onKeyboardStatusChanged);
  }

 private:
  friend class SoftKeyboard;
  void Assign(std::string text, bool notify);
  void ShowText();
  void EndEdit(KeyboardStatus status);
  std::string text_;
  std::string original_;  // text when focused, restored by a cancelled keyboard
  int anchor_ = 0, focus_ = 0;
  bool focused_ = false;
};

// Scrolls its content inside its viewport by dragging. Pulled past an end,
// the content follows with resistance and springs back after release over
// about `elasticity` seconds; with inertia it glides on after a flick.
class ScrollView : public Component, public PointerHandler {
 public:
  Ref<Node> content;
  Ref<Node> viewport;  // none: the view's own rect
  bool horizontal = true, vertical = true;
  float elasticity = 0.1f;
  bool inertia = true;
  float decelerationRate = 0.135f;  // share of the speed kept after one second
  Signal<Vec2> onValueChanged;

  // 0..1 on both axes; (0, 0) bottom-left, vertical 1 is the top.
  Vec2 normalizedPosition() const;
  void SetNormalizedPosition(Vec2 p);
  void SetHorizontalNormalizedPosition(float x);
  void SetVerticalNormalizedPosition(float y);
  Vec2 velocity() const { return velocity_; }
  void StopMovement() { velocity_ = {}; }

  unsigned handledEvents() const override { return kPointerDrag; }
  void OnBeginDrag(const PointerEvent& e) override;
  void OnDrag(const PointerEvent& e) override;
  void OnEndDrag(const PointerEvent& e) override;
  void Awake() override;
  void OnEnable() override;
  void LateUpdate() override;
  void VisitRefs(RefVisitor& v) override {
    v(content);
    v(viewport);
    v(onValueChanged);
  }

 private:
  struct Bounds {
    Rect view, content;  // screen pixels
  };
  bool GetBounds(Bounds& b) const;
  Vec2 Offset(const Bounds& b, Vec2 delta) const;  // how far content moved by delta would be past an end
  void MoveContent(Vec2 screenDelta);
  void SetNormalized(int axis, float v);
  void Notify();

  bool dragging_ = false;
  Vec2 pointerStart_, contentStart_;  // screen pixels, content bottom-left
  Vec2 velocity_;                     // screen pixels per second
  Vec2 prevMin_;                      // content bottom-left at the last late step
  bool hasPrev_ = false;
  Rect notified_{-1e30f, -1e30f, 0, 0};  // content bounds last reported
};

}  // namespace eng::ui
