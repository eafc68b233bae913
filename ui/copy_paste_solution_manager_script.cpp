/*
 * Places the shared menu near a press and carries out its copy, cut and paste buttons. OpenMenu
 * remembers the field, and the three buttons later act on that field's text and selection.
 * Selections count code points while strings are cut by bytes, so each edit goes through
 * ByteOffset first.
 */
#include "ui/copy_paste_solution_manager_script.h"

#include <algorithm>
#include <string_view>

#include "engine/native/clipboard.h"
#include "engine/text/utf8.h"
#include "engine/ui/controls.h"

namespace sheep {
namespace {

// Turns a code point index into a byte position, stopping at the end of the text. In "é!" index 1
// gives byte 2, because the first character takes two bytes.
size_t ByteOffset(std::string_view s, int index) {
  size_t pos = 0;
  for (int i = 0; i < index && pos < s.size(); ++i) pos += eng::DecodeUtf8(s, pos).length;
  return pos;
}

int CodePoints(std::string_view s) {
  int n = 0;
  for (size_t pos = 0; pos < s.size(); ++n) pos += eng::DecodeUtf8(s, pos).length;
  return n;
}

// The field's selection in code points, start first.
struct Selection {
  int start, end;
  bool empty() const { return start == end; }
};

// A selection dragged backwards has its anchor after its focus: anchor 5 and focus 2 become 2 to
// 5.
Selection SelectionOf(const eng::ui::InputField& f) {
  int a = f.selectionAnchor(), b = f.selectionFocus();
  return {std::min(a, b), std::max(a, b)};
}

std::string Slice(const std::string& text, Selection s) {
  size_t from = ByteOffset(text, s.start), to = ByteOffset(text, s.end);
  return text.substr(from, to - from);
}

// The selection, or the whole text when nothing is selected. False when
// nothing went to the clipboard (a password field, or the clipboard refused).
bool CopySelectionOrAll(const eng::ui::InputField& f) {
  if (f.password) return false;
  Selection s = SelectionOf(f);
  return eng::SystemClipboard().SetText(s.empty() ? f.text() : Slice(f.text(), s));
}

// A negative half, from a box larger than its parent, becomes 0 and centres the value; std::clamp
// needs its lower bound not to exceed the upper.
float Limit(float v, float half) { return std::clamp(v, -std::max(half, 0.0f), std::max(half, 0.0f)); }

eng::Vec2 SizeOf(const eng::Ref<eng::Node>& n) {
  eng::RectTransform* r = n ? n->rect() : nullptr;
  return r ? r->size() : eng::Vec2{};
}

}  // namespace

void CopyPasteSolutionManagerScript::VisitRefs(eng::RefVisitor& v) {
  v(copyPasteMenuPrototype);
  v(copyPasteMenuPointer);
  v(copyPasteMenuBoxRectTransform);
  v(copyPasteMenuParentRectTransform);
  v(mainCamera);
  v(field_);
}

void CopyPasteSolutionManagerScript::OpenMenu(eng::ui::InputField& field, eng::Vec2 p) {
  field_ = &field;
  eng::Node* menu = copyPasteMenuPrototype.get();
  if (!menu) return;
  // Interface world units are screen pixels, so the point maps directly.
  menu->transform().SetPosition({p.x, p.y, 0});
  eng::Vec2 parent = SizeOf(copyPasteMenuParentRectTransform), box = SizeOf(copyPasteMenuBoxRectTransform);
  eng::Vec3 lp = menu->transform().localPosition();
  // With a parent 1000 wide and a box 300 wide, x stays within 330 either side of the centre,
  // which keeps the box 20 from the edge.
  lp.x = Limit(lp.x, parent.x / 2 - box.x / 2 - kEdgeMargin);
  // The raise is added before limiting, so it cannot push the menu past the top margin.
  lp.y = Limit(lp.y + kMenuRaise, parent.y / 2 - box.y / 2 - kEdgeMargin);
  menu->transform().SetLocalPosition(lp);
  if (eng::Node* arrow = copyPasteMenuPointer.get()) {
    eng::Vec3 wp = arrow->transform().position();
    // Done after the menu has moved: the limits may have shifted it sideways, and the arrow should
    // still point at the pressed x. Its height is kept.
    arrow->transform().SetPosition({p.x, wp.y, wp.z});
    eng::Vec3 al = arrow->transform().localPosition();
    al.x = Limit(al.x, box.x / 2 - kEdgeMargin);
    arrow->transform().SetLocalPosition(al);
  }
  menu->SetActive(true);
}

void CopyPasteSolutionManagerScript::HideMenu() {
  if (eng::Node* menu = copyPasteMenuPrototype.get()) menu->SetActive(false);
}

void CopyPasteSolutionManagerScript::CopyButton() {
  eng::ui::InputField* f = field_.get();
  if (!f || f->text().empty()) return;
  CopySelectionOrAll(*f);
  Selection s = SelectionOf(*f);
  f->SetSelection(s.end, s.end);
  HideMenu();
}

void CopyPasteSolutionManagerScript::CutButton() {
  eng::ui::InputField* f = field_.get();
  if (!f || f->text().empty()) return;
  // Text that did not reach the clipboard stays in the field rather than being lost.
  if (!CopySelectionOrAll(*f) || f->readOnly) {
    HideMenu();
    return;
  }
  Selection s = SelectionOf(*f);
  // Nothing selected means the whole text was copied, so the whole text is removed.
  if (s.empty()) s = {0, CodePoints(f->text())};
  const std::string& t = f->text();
  f->SetText(t.substr(0, ByteOffset(t, s.start)) + t.substr(ByteOffset(t, s.end)));
  f->SetSelection(s.start, s.start);
  HideMenu();
}

void CopyPasteSolutionManagerScript::PasteButton() {
  eng::ui::InputField* f = field_.get();
  if (!f || f->readOnly) return;
  std::optional<std::string> clip = eng::SystemClipboard().GetText();
  if (!clip || clip->empty()) return;  // a failed read leaves the menu open
  Selection s = SelectionOf(*f);
  const std::string& t = f->text();
  f->SetText(t.substr(0, ByteOffset(t, s.start)) + *clip + t.substr(ByteOffset(t, s.end)));
  // Selects the pasted part: "abcd" with 1 to 3 selected and "XYZ" pasted becomes "aXYZd" with 1
  // to 4 selected.
  f->SetSelection(s.start, s.start + CodePoints(*clip));
  HideMenu();
}

// Works on the field passed in, not the one the menu was opened for.
void CopyPasteSolutionManagerScript::CopyAllButton(eng::ui::InputField& inputField) {
  if (inputField.text().empty() || inputField.password) return;
  eng::SystemClipboard().SetText(inputField.text());
}

}  // namespace sheep
