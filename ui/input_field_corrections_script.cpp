/*
 * Wires a text field's events to the corrections once the field is found on the same node. Value
 * changes keep the two latest texts, a cancelled keyboard sets a flag, and the end of the edit
 * uses both to put the text back. Selecting and deselecting drive the screen manager's shift.
 * Growing runs in a routine one frame after a change and compares the line count with the one its
 * last resize stored. Enabling or resizing the node realigns the tap catcher and may start that
 * routine again.
 */
#include "ui/input_field_corrections_script.h"

#include <algorithm>

#include "engine/scene/world.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "ui/input_keyboard_screen_manager.h"

namespace sheep {

void InputFieldCorrectionsScript::VisitRefs(eng::RefVisitor& v) {
  v(inputkeyboardscreenmanager);
  v(onResizeMultiline);
  v(inputFieldOuterParent);
  v(field_);
  v(tapCatcher_);
}

void InputFieldCorrectionsScript::Start() {
  field_ = node().Get<eng::ui::InputField>();
  if (!field_) return;
  Listen();
  CreateTapCatcher();
  if (resizeMultilineOnChange) StartResize();
}

void InputFieldCorrectionsScript::Listen() {
  eng::ui::InputField& f = *field_;
  // Handlers test this reference first, because the field's signals may still fire after the
  // component is gone.
  eng::Ref<InputFieldCorrectionsScript> self(this);
  f.onEndEdit.Add([self](const std::string&) {
    if (self) self->OnEndEdit();
  });
  f.onValueChanged.Add([self](const std::string& value) {
    if (!self) return;
    self->previousText_ = self->currentText_;
    self->currentText_ = value;
    if (self->resizeMultilineOnChange) self->StartResize();
  });
  f.onKeyboardStatusChanged.Add([self](eng::ui::KeyboardStatus status) {
    if (!self || status != eng::ui::KeyboardStatus::Canceled) return;
    self->keyboardCancelled_ = true;
    // The edit as the player last saw it; the platform may revert the field
    // right after this, and an untouched field must not fall back further.
    self->previousText_ = self->currentText_;
  });
  f.onSelect.Add([self](const std::string&) {
    if (!self || !self->field_) return;
    if (InputKeyboardScreenManager* k = self->inputkeyboardscreenmanager.get()) k->ShiftForField(*self->field_, false);
  });
  f.onDeselect.Add([self](const std::string&) {
    if (!self) return;
    if (InputKeyboardScreenManager* k = self->inputkeyboardscreenmanager.get()) k->ResetShift();
  });
}

void InputFieldCorrectionsScript::OnEndEdit() {
  // Typing a, then ab leaves a and ab in the two texts; cancelling copies ab over a. If the
  // platform then empties the field, the change handler stores ab and an empty text, so ab is put
  // back here.
  if (!keyboardCancelled_ || previousText_.empty()) return;
  keyboardCancelled_ = false;
  std::string kept = previousText_;
  currentText_ = kept;
  if (eng::ui::InputField* f = field_.get()) f->SetText(kept);
}

void InputFieldCorrectionsScript::CreateTapCatcher() {
  // The catcher is a sibling of the field, so a parent is needed, and an existing catcher is kept.
  if (tapCatcher_ || !node().parent()) return;
  eng::Node& catcher = eng::World::Current().CreateUiObject(kTapCatcherName, node().parent());
  catcher.SetSiblingIndex(node().SiblingIndex() + 1);
  auto& image = catcher.Add<eng::ui::Image>();
  image.color.a = 0;
  auto& button = catcher.Add<eng::ui::Button>();
  eng::Ref<eng::ui::InputField> field = field_;
  button.onClick.Add([field] {
    if (eng::ui::InputField* f = field.get()) f->Activate();
  });
  tapCatcher_ = &catcher;
  RefreshTapCatcher();
}

void InputFieldCorrectionsScript::RefreshTapCatcher() {
  eng::Node* catcher = tapCatcher_.get();
  eng::RectTransform* to = catcher ? catcher->rect() : nullptr;
  eng::RectTransform* from = node().rect();
  if (!to || !from) return;
  to->SetAnchors(from->anchorMin(), from->anchorMax());
  to->SetPivot(from->pivot());
  to->SetSizeDelta(from->sizeDelta());
  to->SetLocalScale(from->localScale());
  to->SetLocalPosition(from->localPosition());
  catcher->layer = node().layer;
}

void InputFieldCorrectionsScript::OnEnable() { Refresh(); }

void InputFieldCorrectionsScript::Refresh() {
  RefreshTapCatcher();
  if (resizeMultilineOnChange && field_ && node().activeInHierarchy()) StartResize();
}

void InputFieldCorrectionsScript::StartResize() {
  if (node().activeInHierarchy()) StartRoutine(ResizeRoutine(), "multiline resize");
}

void InputFieldCorrectionsScript::ResetTextPositions() {
  eng::ui::InputField* f = field_.get();
  eng::ui::Text* text = f ? f->textComponent.get() : nullptr;
  if (!text) return;
  text->node().transform().SetLocalPosition({});
  if (eng::Node* parent = text->node().parent())
    if (eng::Node* placeholder = parent->Find(kPlaceholderName)) placeholder->transform().SetLocalPosition({});
}

eng::Task<> InputFieldCorrectionsScript::ResizeRoutine() {
  eng::NextFrame frame;
  // Line count and rendered height are read a frame later, when the new text has been laid out.
  co_await frame;
  eng::ui::InputField* f = field_.get();
  eng::ui::Text* text = f ? f->textComponent.get() : nullptr;
  eng::Node* outerNode = inputFieldOuterParent.get();
  eng::RectTransform* outer = outerNode ? outerNode->rect() : nullptr;
  eng::RectTransform* textRect = text ? text->node().rect() : nullptr;
  // An unchanged line count ends the run, which also stops the cycle when resizing the frame
  // changes the field's own size and calls Refresh again.
  if (!outer || !textRect || text->lineCount() == lastLineCount_) co_return;
  ResetTextPositions();
  // The height before the first resize becomes the lower limit, so deleting lines shrinks the text
  // area no further than that.
  if (baseTextHeight_ == 0) baseTextHeight_ = textRect->size().y;
  float oldHeight = outer->size().y;
  float overhead = oldHeight - textRect->size().y;
  // With a frame of 100, a text box of 60 and a rendered text of 90, 40 stays as overhead and the
  // frame becomes 130; its position moves by -15.
  float newHeight = overhead + std::max(text->renderedHeight(), baseTextHeight_);
  // Keep the frame's top edge where it was.
  eng::Vec3 p = outer->localPosition();
  p.y += (oldHeight - newHeight) / 2;
  outer->SetLocalPosition(p);
  outer->SetSizeWithCurrentAnchors(eng::Axis::Vertical, newHeight);
  ResetTextPositions();
  lastLineCount_ = text->lineCount();
  onResizeMultiline();
}

}  // namespace sheep
