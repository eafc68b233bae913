/*
 * Turns pointer events, typed text and passing frames into control values, and updates the nodes
 * that show them. Setters of the slider, dropdown and input field share one private path that
 * limits the value, refreshes the visuals and only then calls listeners, with a flag for silent
 * changes. Input fields and the soft keyboard share one per-run record, so at most one field is
 * the recorded focus. A scroll view moves its content directly during a drag, while LateUpdate
 * handles spring-back, inertia and moves made by other code.
 */
#include "engine/ui/controls.h"

#include <algorithm>
#include <cmath>

#include "engine/native/device_info.h"
#include "engine/runtime/engine.h"
#include "engine/text/utf8.h"
#include "engine/ui/canvas.h"
#include "engine/ui/ui.h"

namespace eng::ui {

// ---- Selectable, Button -----------------------------------------------------

bool Selectable::IsInteractable() const {
  // Evaluated at each call, so a change in a group above takes effect with the next event.
  return interactable && isActiveAndEnabled() && GroupsAllowInteraction(node());
}

void Selectable::Awake() { EnsureInstalled(); }

void Button::OnPointerClick(const PointerEvent&) {
  if (IsInteractable()) onClick();
}

// ---- Slider ---------------------------------------------------------------

float Slider::Clamped(float v) const {
  // The limits may be given in reverse; sorting them meets std::clamp's requirement that the low
  // end not exceed the high one. NaN becomes the low end.
  float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
  if (std::isnan(v)) v = lo;
  v = std::clamp(v, lo, hi);
  return wholeNumbers ? std::round(v) : v;
}

float Slider::normalizedValue() const {
  float range = maxValue - minValue;
  if (range == 0 || !std::isfinite(range)) return 0;
  // A reversed range works too, as both signs flip: from 10 to 0, the value 7.5 gives -2.5 / -10 =
  // 0.25.
  return Clamp01F((value() - minValue) / range);
}

void Slider::Set(float v, bool notify) {
  // The old value is clamped to the present limits before comparing. If 8 was stored and the
  // maximum has since dropped to 5, setting 7 gives 5 on both sides and raises no event.
  float before = Clamped(value_);
  value_ = Clamped(v);
  UpdateVisuals();
  if (notify && value_ != before) onValueChanged(value_);
}

void Slider::SetValue(float v) { Set(v, true); }
void Slider::SetValueWithoutNotify(float v) { Set(v, false); }

// The fill stretches from the left edge to the value, while the handle has both horizontal anchors
// on it. Vertical anchors are kept as they were.
void Slider::UpdateVisuals() {
  float t = normalizedValue();
  if (Node* f = fillRect.get(); f && f->rect()) {
    RectTransform& r = *f->rect();
    r.SetAnchors({0, r.anchorMin().y}, {t, r.anchorMax().y});
  }
  if (Node* h = handleRect.get(); h && h->rect()) {
    RectTransform& r = *h->rect();
    r.SetAnchors({t, r.anchorMin().y}, {t, r.anchorMax().y});
  }
}

void Slider::SetFromPointer(Vec2 screen) {
  if (!IsInteractable()) return;
  Rect r = WorldRect(node());
  // A pointer beyond either end is held at that end. For a rect at x 100 and 200 wide, a press at
  // 150 gives 0.25, which is 2.5 on a 0 to 10 slider.
  float t = r.width > 0 ? Clamp01F((screen.x - r.x) / r.width) : 0;
  SetValue(minValue + (maxValue - minValue) * t);
}

void Slider::OnPointerDown(const PointerEvent& e) { SetFromPointer(e.position); }
void Slider::OnDrag(const PointerEvent& e) { SetFromPointer(e.position); }
void Slider::OnEnable() { UpdateVisuals(); }

// ---- Dropdown -------------------------------------------------------------

void Dropdown::Set(int v, bool notify) {
  int last = static_cast<int>(options.size()) - 1;
  // With no options `last` is -1, and the inner max turns the range into 0..0, so the value
  // becomes 0.
  v = std::clamp(v, 0, std::max(0, last));
  bool changed = v != value_;
  value_ = v;
  // Runs even for an unchanged index, so setting the same value again picks up edited options.
  RefreshShownValue();
  if (notify && changed) onValueChanged(value_);
}

void Dropdown::SetValue(int v) { Set(v, true); }
void Dropdown::SetValueWithoutNotify(int v) { Set(v, false); }

void Dropdown::RefreshShownValue() {
  Text* caption = captionText.get();
  if (!caption) return;
  size_t i = static_cast<size_t>(std::max(0, value_));
  caption->SetText(i < options.size() ? options[i] : std::string());
}

// ---- SoftKeyboard -----------------------------------------------------------

namespace {

// Shared by SoftKeyboard and the input fields: Activate and EndEdit write the visibility, status
// and focus. A negative shownHeight means no height has been reported.
struct KeyboardState {
  bool visible = false;
  KeyboardStatus status = KeyboardStatus::Done;
  float shownHeight = -1;
  bool inputLineHidden = false;
  Ref<InputField> focused;
};

KeyboardState& K() { return RunState<KeyboardState>(); }

// Counts with the same decoder steps as ByteOffset, so indexes agree between the two even in
// malformed text.
size_t CodePoints(std::string_view s) {
  size_t n = 0;
  for (size_t pos = 0; pos < s.size(); ++n) pos += DecodeUtf8(s, pos).length;
  return n;
}

// Byte offset of code point `index` (the end for an index past it).
size_t ByteOffset(std::string_view s, size_t index) {
  size_t pos = 0;
  for (size_t i = 0; i < index && pos < s.size(); ++i) pos += DecodeUtf8(s, pos).length;
  return pos;
}

std::string Truncate(std::string s, int limit) {
  // Zero or a negative limit means unlimited. Otherwise the cut falls between code points, and a
  // text shorter than the limit keeps its size.
  if (limit <= 0) return s;
  s.resize(ByteOffset(s, static_cast<size_t>(limit)));
  return s;
}

}  // namespace

bool SoftKeyboard::visible() { return K().visible; }

float SoftKeyboard::height() {
  if (!K().visible) return 0;
  if (K().shownHeight >= 0) return K().shownHeight;
  // An estimate used until a height is set: a 1920 px screen gives 768.
  return 0.4f * static_cast<float>(std::max(Device().screenHeight, 0));
}

KeyboardStatus SoftKeyboard::status() { return K().status; }
void SoftKeyboard::SetShownHeight(float pixels) { K().shownHeight = pixels; }
bool SoftKeyboard::inputLineHidden() { return K().inputLineHidden; }
void SoftKeyboard::SetInputLineHidden(bool hidden) { K().inputLineHidden = hidden; }

void SoftKeyboard::Cancel() {
  if (InputField* f = K().focused.get()) f->EndEdit(KeyboardStatus::Canceled);
}

// ---- InputField -------------------------------------------------------------

InputField* InputField::focused() { return K().focused.get(); }

void InputField::Assign(std::string text, bool notify) {
  text = Truncate(std::move(text), characterLimit);
  // Compared after truncation, so characters that fall past the limit raise no event by
  // themselves.
  if (text == text_) return;
  text_ = std::move(text);
  // Must follow the assignment, because the clamp counts the code points of the new text.
  SetSelection(anchor_, focus_);
  ShowText();
  if (notify) onValueChanged(text_);
}

void InputField::SetText(std::string text) { Assign(std::move(text), true); }
void InputField::SetTextWithoutNotify(std::string text) { Assign(std::move(text), false); }

// Both ends are code point indexes, not bytes, and the anchor may lie after the focus.
void InputField::SetSelection(int anchor, int focus) {
  int n = static_cast<int>(CodePoints(text_));
  anchor_ = std::clamp(anchor, 0, n);
  focus_ = std::clamp(focus, 0, n);
}

void InputField::ShowText() {
  if (Text* t = textComponent.get()) t->SetText(text_);
  if (Text* p = placeholder.get()) p->SetEnabled(text_.empty());
}

void InputField::Activate() {
  if (focused_ || !IsInteractable()) return;
  // The other field has to finish first: its EndEdit hides the keyboard and sets the status, which
  // would undo the lines below if it ran after them.
  if (InputField* other = focused(); other && other != this) other->DeactivateInputField();
  focused_ = true;
  K().focused = this;
  K().visible = true;
  K().status = KeyboardStatus::Visible;
  // Kept so that a cancelled edit can put this text back.
  original_ = text_;
  int n = static_cast<int>(CodePoints(text_));
  anchor_ = focus_ = n;
  onSelect(text_);
  onKeyboardStatusChanged(KeyboardStatus::Visible);
}

void InputField::DeactivateInputField() { EndEdit(KeyboardStatus::Done); }

void InputField::EndEdit(KeyboardStatus status) {
  if (!focused_) return;
  // Cleared before any listener runs, so a listener that ends the edit again returns at once.
  focused_ = false;
  if (K().focused.get() == this) K().focused.Reset();
  K().visible = false;
  K().status = status;
  onKeyboardStatusChanged(status);
  // The status listeners still see the edited text; onEndEdit and onDeselect then receive the
  // restored one.
  if (status == KeyboardStatus::Canceled) Assign(original_, true);
  onEndEdit(text_);
  onDeselect(text_);
}

void InputField::Type(std::string_view utf8) {
  for (size_t pos = 0; pos < utf8.size();) {
    Utf8Step step = DecodeUtf8(utf8, pos);
    pos += step.length;
    // Tested for every character, because a listener called from Assign may end the edit or make
    // the field read-only.
    if (!focused_ || readOnly) return;
    if ((step.codePoint == '\n' || step.codePoint == '\r') && !multiLine) continue;
    // The typed character replaces the selection. In "abcd" with anchor 3 and focus 1, typing X
    // gives "aXd" and the caret lands at 2.
    size_t from = static_cast<size_t>(std::min(anchor_, focus_)), to = static_cast<size_t>(std::max(anchor_, focus_));
    std::string next = text_.substr(0, ByteOffset(text_, from));
    AppendUtf8(next, step.codePoint);
    next += text_.substr(ByteOffset(text_, to));
    // Assign would truncate at the end of the text and lose an existing character there, so an
    // excess typed one is dropped here instead.
    if (characterLimit > 0 && CodePoints(next) > static_cast<size_t>(characterLimit)) continue;
    Assign(std::move(next), true);
    anchor_ = focus_ = static_cast<int>(from) + 1;
  }
}

void InputField::OnPointerClick(const PointerEvent&) { Activate(); }
void InputField::OnEnable() {
  if (focused_ && K().focused.get() != this) focused_ = false;  // a copy of a focused field is not focused
  ShowText();
}
void InputField::OnDisable() { DeactivateInputField(); }

// ---- ScrollView -------------------------------------------------------------

namespace {

float& At(Vec2& v, int i) { return i == 0 ? v.x : v.y; }

// Turns a distance past the edge into the smaller one shown, keeping its sign and staying below
// the view size. With a 550 px view, 100 px past the edge shows as 50.
float RubberDelta(float over, float viewSize) {
  if (viewSize <= 0) return 0;
  return (1 - 1 / (std::abs(over) * 0.55f / viewSize + 1)) * viewSize * (over < 0 ? -1.f : 1.f);
}

// A critically damped spring towards target that takes about `time` seconds.
float SpringTowards(float current, float target, float& speed, float time, float dt) {
  // The floor keeps the division finite when the time is zero or negative.
  time = std::max(0.0001f, time);
  float omega = 2 / time;
  float x = omega * dt;
  float decay = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
  float change = current - target;
  float temp = (speed + omega * change) * dt;
  speed = (speed - omega * temp) * decay;
  float out = target + (change + temp) * decay;
  if ((target - current > 0) == (out > target)) {  // never overshoot
    out = target;
    speed = 0;
  }
  return out;
}

}  // namespace

void ScrollView::Awake() { EnsureInstalled(); }

void ScrollView::OnEnable() {
  // Starting from the present position keeps LateUpdate from reporting a move that did not happen.
  if (Node* c = content.get()) notified_ = WorldRect(*c);
  hasPrev_ = false;
  dragging_ = false;
}

bool ScrollView::GetBounds(Bounds& b) const {
  Node* c = content.get();
  Node* v = viewport.get() ? viewport.get() : &node();
  if (!c || !c->rect() || !v->rect()) return false;
  b.view = WorldRect(*v);
  b.content = WorldRect(*c);
  // Content smaller than the view is treated as view-sized around its pivot.
  Vec2 pivot = c->rect()->pivot();
  if (b.content.width < b.view.width) {
    float excess = b.view.width - b.content.width;
    b.content.x -= excess * pivot.x;
    b.content.width = b.view.width;
  }
  // The pivot decides which side the spare room goes to. With a 500 px view, 200 px content and
  // pivot y 1, the bottom drops by 300 and the top stays in place.
  if (b.content.height < b.view.height) {
    float excess = b.view.height - b.content.height;
    b.content.y -= excess * pivot.y;
    b.content.height = b.view.height;
  }
  return true;
}

// Gives the correction that would bring the content back to the view's edges after moving by
// delta, or zero on an axis that is off or in range. GetBounds has made the content at least as
// large as the view, so only one edge per axis can be short.
Vec2 ScrollView::Offset(const Bounds& b, Vec2 delta) const {
  Vec2 off;
  float x0 = b.content.xMin() + delta.x, x1 = b.content.xMax() + delta.x;
  float y0 = b.content.yMin() + delta.y, y1 = b.content.yMax() + delta.y;
  if (horizontal) {
    if (x0 > b.view.xMin())
      off.x = b.view.xMin() - x0;
    else if (x1 < b.view.xMax())
      off.x = b.view.xMax() - x1;
  }
  if (vertical) {
    if (y1 < b.view.yMax())
      off.y = b.view.yMax() - y1;
    else if (y0 > b.view.yMin())
      off.y = b.view.yMin() - y0;
  }
  return off;
}

void ScrollView::MoveContent(Vec2 d) {
  Node* c = content.get();
  if (!c || !c->rect()) return;
  // The distance comes in world units but anchored positions are in the parent's units: 10 under a
  // scale of 2 becomes 5. A zero scale gives no move on that axis.
  Vec3 s = c->parent() ? c->parent()->transform().lossyScale() : Vec3{1, 1, 1};
  Vec2 local{s.x != 0 ? d.x / s.x : 0, s.y != 0 ? d.y / s.y : 0};
  c->rect()->SetAnchoredPosition(c->rect()->anchoredPosition() + local);
}

void ScrollView::Notify() {
  // Recorded before the call, so LateUpdate does not report the same move again.
  if (Node* c = content.get()) notified_ = WorldRect(*c);
  onValueChanged(normalizedPosition());
}

Vec2 ScrollView::normalizedPosition() const {
  Bounds b;
  if (!GetBounds(b)) return {};
  // 0 is the left or bottom end and 1 the right or top. A view from 0 to 100 over content from -50
  // to 250 hides 200, giving 50 / 200 = 0.25. With nothing hidden there is no ratio, so the result
  // is just 0 or 1.
  auto axis = [](float viewMin, float contentMin, float hidden) {
    if (hidden <= 0.001f) return viewMin > contentMin + 0.001f ? 1.f : 0.f;
    return (viewMin - contentMin) / hidden;
  };
  return {axis(b.view.xMin(), b.content.xMin(), b.content.width - b.view.width),
          axis(b.view.yMin(), b.content.yMin(), b.content.height - b.view.height)};
}

void ScrollView::SetNormalized(int axis, float v) {
  Bounds b;
  if (!GetBounds(b) || std::isnan(v)) return;
  float viewMin = axis == 0 ? b.view.xMin() : b.view.yMin();
  float contentMin = axis == 0 ? b.content.xMin() : b.content.yMin();
  float hidden = axis == 0 ? b.content.width - b.view.width : b.content.height - b.view.height;
  // The inverse of normalizedPosition: v times the hidden length is how far the content starts
  // before the view. Values outside 0..1 are accepted and place it past an end.
  float delta = viewMin - v * hidden - contentMin;
  if (std::abs(delta) <= 0.01f) return;
  Vec2 d;
  At(d, axis) = delta;
  MoveContent(d);
}

void ScrollView::SetNormalizedPosition(Vec2 p) {
  SetNormalized(0, p.x);
  SetNormalized(1, p.y);
  Notify();
}

void ScrollView::SetHorizontalNormalizedPosition(float x) {
  SetNormalized(0, x);
  Notify();
}

void ScrollView::SetVerticalNormalizedPosition(float y) {
  SetNormalized(1, y);
  Notify();
}

void ScrollView::OnBeginDrag(const PointerEvent& e) {
  Node* c = content.get();
  if (!c || !isActiveAndEnabled()) return;
  dragging_ = true;
  pointerStart_ = e.position;
  Rect r = WorldRect(*c);
  contentStart_ = {r.x, r.y};
  // Stops any glide still running, so the content stays under the finger.
  velocity_ = {};
}

void ScrollView::OnDrag(const PointerEvent& e) {
  Node* c = content.get();
  Bounds b;
  if (!dragging_ || !c || !GetBounds(b)) return;
  Rect now = WorldRect(*c);
  Vec2 pull = e.position - pointerStart_;
  // Measured from where the drag began, not from the last event, so resistance does not build up
  // and returning the finger returns the content.
  Vec2 delta{horizontal ? contentStart_.x + pull.x - now.x : 0, vertical ? contentStart_.y + pull.y - now.y : 0};
  // Inside the ends the content follows the finger; past them, with resistance.
  Vec2 off = Offset(b, delta);
  // Removes the whole overshoot, then puts back the reduced one.
  if (off.x != 0) delta.x += off.x - RubberDelta(off.x, b.view.width);
  if (off.y != 0) delta.y += off.y - RubberDelta(off.y, b.view.height);
  if (delta.x == 0 && delta.y == 0) return;
  MoveContent(delta);
  Notify();
}

void ScrollView::OnEndDrag(const PointerEvent&) { dragging_ = false; }

void ScrollView::LateUpdate() {
  Node* c = content.get();
  Bounds b;
  if (!c || !GetBounds(b)) return;
  Engine* engine = Engine::Current();
  float dt = engine ? static_cast<float>(engine->unscaledDeltaTime()) : 0;
  Vec2 min{b.content.x, b.content.y};
  // Without elapsed time nothing moves and the speed is not divided by zero, but the position is
  // still recorded below.
  if (dt > 0) {
    Vec2 off = Offset(b, {});
    if (!dragging_) {
      Vec2 move;
      for (int i = 0; i < 2; ++i) {
        float o = At(off, i);
        float& v = At(velocity_, i);
        // Being past an edge takes priority over inertia, and the spring carries on from the speed
        // the drag left.
        if (std::abs(o) > 0.01f) {
          float p = At(min, i);
          At(move, i) = SpringTowards(p, p + o, v, elasticity, dt) - p;
        } else if (inertia) {
          // The rate is the share of speed left after one second, whatever the frame rate: 0.25
          // leaves half after 0.5 s.
          v *= std::pow(std::clamp(decelerationRate, 0.f, 1.f), dt);
          if (std::abs(v) < 1) v = 0;
          At(move, i) = v * dt;
        } else {
          v = 0;
        }
      }
      // Clearing the speed too keeps a disabled axis from gliding when it is turned on again.
      if (!horizontal) move.x = velocity_.x = 0;
      if (!vertical) move.y = velocity_.y = 0;
      if (move.x != 0 || move.y != 0) {
        MoveContent(move);
        // Read again after the move, so the stored position is the one the next frame starts from.
        GetBounds(b);
        min = {b.content.x, b.content.y};
      }
    } else if (inertia && hasPrev_) {
      Vec2 now = (min - prevMin_) * (1 / dt);
      // Blends in the measured speed gradually, so one uneven frame does not decide the throw: a
      // 0.02 s frame contributes a fifth.
      float k = std::min(1.f, dt * 10);
      velocity_ = velocity_ + (now - velocity_) * k;
    }
  }
  prevMin_ = min;
  hasPrev_ = true;
  // Moves by anyone (layout, game code) are reported once per frame too.
  if (!(WorldRect(*c) == notified_)) Notify();
}

}  // namespace eng::ui
