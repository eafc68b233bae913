/*
 * Builds the hidden node trees that dialogs are made from: one modal frame and one template for
 * each kind of row. BuildDialogTemplates creates an empty holder, the frame and an inactive
 * parent, fills that parent by running the kRowTemplates builders in turn, and stores the results
 * in the manager. Parts are handed on by position, not by name: the frame, the templates and their
 * parent each carry an EasyFindInParent list, so the order in a Lists call and in kRowTemplates is
 * a contract with the code that reads it.
 */
#include "ui/dialog_templates.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/gfx/image.h"
#include "engine/scene/world.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout.h"
#include "engine/ui/sprite.h"
#include "ui/easy_find_in_parent.h"
#include "ui/localized_text.h"
#include "ui/localized_text_paragraph.h"
#include "ui/make_items_dimension_same_as_another.h"
#include "ui/tolvern_warning_manager.h"
#include "ui/vertical_layout_refresh.h"

namespace sheep {
namespace {

using eng::Node;
using eng::Vec2;
namespace ui = eng::ui;

// Inner width of a dialog: the panel's width less its side padding.
constexpr float kPanelWidth = 900;
constexpr float kSidePadding = 60;
// 900 less 60 on either side gives rows 780 wide, the width that the grid and the two-part rows
// divide up.
constexpr float kRowWidth = kPanelWidth - 2 * kSidePadding;
constexpr float kButtonMinHeight = 140;
constexpr float kHeaderStripHeight = 18;

// Takes channels from 0 to 255 and scales them to the 0 to 1 of eng::Color: an alpha of 140
// becomes about 0.55. Without an alpha the colour is opaque.
constexpr eng::Color Rgb(int r, int g, int b, int a = 255) { return {r / 255.f, g / 255.f, b / 255.f, a / 255.f}; }

// With active false the node hides its whole subtree, so the parts inside a template can be
// created active and show as soon as the root does.
Node& Ui(const char* name, Node& parent, bool active = true) { return eng::NewUiObject(name, &parent, active); }

void Size(Node& n, Vec2 size) { n.rect()->SetSizeDelta(size); }

// The position in parts becomes the index in easyAccess, so reordering a list changes which part a
// reader of that index gets. Each call adds a new component, so a node gets one call.
void Lists(Node& n, const std::vector<Node*>& parts) {
  auto& f = n.Add<EasyFindInParent>();
  for (Node* p : parts) f.easyAccess.emplace_back(p);
}

ui::Text& AddText(Node& n, float fontSize, ui::Alignment align, eng::Color color, bool bold = false) {
  auto& t = n.Add<ui::Text>();
  t.fontSize = fontSize;
  t.alignment = align;
  t.color = color;
  t.bold = bold;
  return t;
}

ui::Image& AddImage(Node& n, eng::Color color) {
  auto& img = n.Add<ui::Image>();
  img.color = color;
  return img;
}

// Adds a new element on each call. A node that already has one is changed through Get instead, as
// ButtonPairTemplate does with its two buttons.
ui::LayoutElement& AddElement(Node& n) { return n.Add<ui::LayoutElement>(); }

// Takes the node out of its parent's layout, so its own anchors and size place it. Without this
// the header strip, the ornament and the close button would be stacked among the rows.
void IgnoreLayout(Node& n) { AddElement(n).ignoreLayout = true; }

// A row template that shows one paragraph on itself.
Node& TextRow(const char* name, Node& original, float fontSize, ui::Alignment align, eng::Color color, bool bold) {
  Node& row = Ui(name, original, false);
  Size(row, {kRowWidth, 60});
  AddText(row, fontSize, align, color, bold);
  row.Add<LocalizedTextParagraph>();
  // The row is its own part 0, so its text is reached through the list in the same way as a
  // button's label.
  Lists(row, {&row});
  return row;
}

// A button with a label, laid out at least kButtonMinHeight high.
Node& Button(const char* name, Node& parent, eng::Color face, eng::Color label, bool active) {
  Node& b = Ui(name, parent, active);
  Size(b, {kRowWidth, kButtonMinHeight});
  AddImage(b, face);
  b.Add<ui::Button>();
  // The layout reports the height the label needs, so a long label makes the button taller. Of the
  // minimum of 140 the padding takes 24 + 24, which leaves 92 for the text before the button has
  // to grow.
  auto& list = b.Add<ui::LinearLayout>();
  list.vertical = true;
  list.padding = {30, 30, 24, 24};
  list.controlChildWidth = list.controlChildHeight = true;
  list.childAlignment = ui::Alignment::MiddleCenter;
  AddElement(b).minHeight = kButtonMinHeight;
  Node& text = Ui("Label", b);
  Size(text, {kRowWidth - 60, 50});
  AddText(text, 42, ui::Alignment::MiddleCenter, label, true);
  text.Add<LocalizedTextParagraph>();
  Lists(b, {&text});
  return b;
}

// A row of a fixed height with one part that fills it.
Node& FixedRow(const char* name, Node& original, float height) {
  Node& row = Ui(name, original, false);
  Size(row, {kRowWidth, height});
  // The dialog's list controls the height of its children, so the size set above would not hold by
  // itself; the preferred height is what the list asks for.
  AddElement(row).preferredHeight = height;
  return row;
}

Node& Slider(Node& parent) {
  Node& s = Ui("Slider", parent);
  // Hangs from the parent's top edge over its full width: with the anchors apart in x, a size of 0
  // there means the parent's width, while 60 is the real height. NumberSliderTemplate relies on
  // this to fit its label below.
  s.rect()->SetAnchors({0, 1}, {1, 1});
  s.rect()->SetPivot({0.5f, 1});
  Size(s, {0, 60});
  AddImage(s, Rgb(200, 200, 200));
  auto& slider = s.Add<ui::Slider>();
  Node& fill = Ui("Fill", s);
  AddImage(fill, Rgb(94, 160, 63));
  Node& handle = Ui("Handle", s);
  Size(handle, {70, 70});
  AddImage(handle, Rgb(255, 255, 255));
  // The control moves these two nodes to show its value, so a slider without them would give no
  // visible response.
  slider.fillRect = &fill;
  slider.handleRect = &handle;
  return s;
}

Node& BuildFrame(Node& parent) {
  Node& frame = Ui("WarningPrototype", parent, false);
  frame.rect()->Stretch();
  // Dims what lies behind and takes its taps: the dialog is modal.
  AddImage(frame, Rgb(0, 0, 0, 140));

  // The body is opaque whatever the style, so nothing behind the dialog shows
  // through it; it keeps the content's size (below).
  Node& body = Ui("Body", frame);
  // A starting size only. The body is a sibling created before the content, so it is drawn behind
  // it; as a child of the content it would be laid out as a row.
  Size(body, {kPanelWidth, 400});
  AddImage(body, Rgb(250, 247, 240));

  // The content's own image is the panel image the styles recolour: clear as
  // designed, a tint over the body when styled.
  Node& content = Ui("Content", frame);
  Size(content, {kPanelWidth, 400});
  AddImage(content, Rgb(0, 0, 0, 0));
  auto& list = content.Add<ui::LinearLayout>();
  list.vertical = true;
  // Left, right, top, bottom. The sides share their constant with kRowWidth, so the list has
  // exactly 900 - 120 = 780 to give to its rows.
  list.padding = {kSidePadding, kSidePadding, 120, 60};
  list.spacing = 30;
  list.controlChildWidth = list.controlChildHeight = true;
  list.childAlignment = ui::Alignment::UpperCenter;
  // Makes the height follow the rows while the width stays 900. Two rows of 140 give 120 + 140 +
  // 30 + 140 + 60 = 490.
  content.Add<ui::ContentSizeFitter>().verticalFit = ui::ContentSizeFitter::Fit::Preferred;
  content.Add<VerticalLayoutRefresh>();
  auto& bodySize = content.Add<MakeItemsDimensionSameAsAnother>();
  bodySize.targetObject = &content;
  bodySize.items = {&body};

  // A slim band along the top edge that the styles recolour; the rows keep
  // clear of it and of the close button below it.
  Node& header = Ui("HeaderStrip", content);
  IgnoreLayout(header);
  header.rect()->SetAnchors({0, 1}, {1, 1});
  header.rect()->SetPivot({0.5f, 1});
  Size(header, {0, kHeaderStripHeight});
  // Decoration only: not being a raycast target, the strip lets taps pass to what lies under it.
  AddImage(header, Rgb(214, 196, 150)).raycastTarget = false;

  Node& ornament = Ui("Ornament", content, false);
  IgnoreLayout(ornament);
  ornament.rect()->SetAnchors({0.5f, 1}, {0.5f, 1});
  Size(ornament, {260, 80});
  AddImage(ornament, Rgb(232, 190, 80));

  Node& close = Ui("CloseButton", content, false);
  IgnoreLayout(close);
  // Tied to the top right corner, so the button stays there whatever height the rows give the
  // content.
  close.rect()->SetAnchors({1, 1}, {1, 1});
  close.rect()->SetAnchoredPosition({-20, -20});
  Size(close, {110, 110});
  AddImage(close, Rgb(200, 70, 70));
  close.Add<ui::Button>();
  Node& cross = Ui("Cross", close);
  cross.rect()->Stretch();
  AddText(cross, 56, ui::Alignment::MiddleCenter, Rgb(255, 255, 255), true).SetText("X");

  // Parts by index: content, panel image (the content's own), ornament,
  // header strip, close button.
  Lists(frame, {&content, &content, &ornament, &header, &close});
  return frame;
}

constexpr eng::Color kInk = Rgb(40, 40, 40);
constexpr float kPictureSide = TolvernWarningManager_TextObject::kDefaultHeight;

Node& PictureTemplate(Node& original) {
  Node& picture = FixedRow("Picture", original, kPictureSide);
  // Square at the default height: the aspect fit assumes a square picture.
  Node& img = Ui("Image", picture);
  img.rect()->SetAnchors({0.5f, 0}, {0.5f, 1});
  // The anchors meet in x and span the row in y, so the width is a fixed kPictureSide while a
  // height of 0 means the row's own height. A row made taller stretches the image in height only.
  Size(img, {kPictureSide, 0});
  AddImage(img, Rgb(255, 255, 255));
  Lists(picture, {&img});
  return picture;
}

Node& GridTemplate(Node& original) {
  Node& grid = Ui("Grid", original, false);
  Size(grid, {kRowWidth, 300});
  auto& g = grid.Add<ui::GridLayout>();
  // Three cells fit in a line: 3 * 230 + 2 * 24 = 738 of the 780, while a fourth would need 992.
  // In each cell the picture takes the top 230 and the label the bottom 60, leaving a gap of 10.
  g.cellSize = {230, 300};
  g.spacing = {24, 24};
  g.childAlignment = ui::Alignment::UpperCenter;
  Node& cell = Ui("Cell", grid, false);
  Node& cellPicture = Ui("Picture", cell);
  cellPicture.rect()->SetAnchors({0.5f, 1}, {0.5f, 1});
  cellPicture.rect()->SetPivot({0.5f, 1});
  Size(cellPicture, {230, 230});
  AddImage(cellPicture, Rgb(255, 255, 255));
  Node& label = Ui("Label", cell);
  label.rect()->SetAnchors({0, 0}, {1, 0});
  label.rect()->SetPivot({0.5f, 0});
  Size(label, {0, 60});
  AddText(label, 32, ui::Alignment::MiddleCenter, kInk);
  label.Add<LocalizedText>();
  // The label is part 0 and the picture part 1, the reverse of the order in which they are
  // created.
  Lists(cell, {&label, &cellPicture});
  Lists(grid, {&cell});
  return grid;
}

Node& NumberSliderTemplate(Node& original) {
  // Of the 170 the slider takes 60 at the top and the label 70 at the bottom, which leaves 40
  // between them for the handle, which is taller than its bar.
  Node& row = FixedRow("NumberSlider", original, 170);
  Node& s = Slider(row);
  Node& label = Ui("Label", row);
  label.rect()->SetAnchors({0, 0}, {1, 0});
  label.rect()->SetPivot({0.5f, 0});
  Size(label, {0, 70});
  AddText(label, 40, ui::Alignment::MiddleCenter, kInk);
  Lists(row, {&s, &label});
  return row;
}

Node& ButtonPairTemplate(Node& original) {
  Node& pair = Ui("ButtonPair", original, false);
  Size(pair, {kRowWidth, kButtonMinHeight});
  auto& list = pair.Add<ui::LinearLayout>();
  list.vertical = false;
  list.spacing = 30;
  list.controlChildWidth = list.controlChildHeight = true;
  list.childForceExpandWidth = true;
  // Both halves are active from the start; the inactive pair keeps them hidden.
  Node& left = Button("Left", pair, Rgb(150, 150, 150), Rgb(255, 255, 255), true);
  Node& right = Button("Right", pair, Rgb(94, 160, 63), Rgb(255, 255, 255), true);
  // Equal halves whatever the labels say.
  for (Node* b : {&left, &right}) {
    // Reuses the element that Button added, so the minimum height stays in force. With equal
    // preferred and flexible widths each half gets (780 - 30) / 2 = 375.
    auto* e = b->Get<ui::LayoutElement>();
    e->preferredWidth = 1;
    e->flexibleWidth = 1;
  }
  Lists(pair, {&left, &right});
  return pair;
}

// Distance from p to the segment ab.
float SegmentDistance(Vec2 p, Vec2 a, Vec2 b) {
  // Projects p onto the line through a and b and measures to the nearest point. The points a and b
  // must differ, since their squared distance is the divisor.
  const Vec2 ab{b.x - a.x, b.y - a.y}, ap{p.x - a.x, p.y - a.y};
  // The clamp keeps the nearest point between the ends, which gives a stroke round caps. For a =
  // (0, 0), b = (1, 0) and p = (2, 0) the share is 2, clamped to 1, and the distance is 1.
  const float t = std::clamp((ap.x * ab.x + ap.y * ab.y) / (ab.x * ab.x + ab.y * ab.y), 0.f, 1.f);
  const float dx = ap.x - t * ab.x, dy = ap.y - t * ab.y;
  return std::sqrt(dx * dx + dy * dy);
}

// A white check mark of two strokes on a clear ground, drawn in code.
std::shared_ptr<const ui::Sprite> CheckMarkSprite() {
  constexpr int kSide = 48;
  // All lengths are fractions of the side, so the shape keeps its proportions if kSide changes. At
  // 48 pixels half a stroke is about 4.3 pixels, a whole one about 8.6.
  constexpr float kHalfStroke = 0.09f;
  constexpr Vec2 kFrom{0.16f, 0.52f}, kCorner{0.40f, 0.26f}, kTo{0.86f, 0.76f};  // y up
  auto image = std::make_shared<eng::Image>();
  image->width = image->height = kSide;
  // Four bytes per pixel, all zero, which is the transparent ground; only pixels on a stroke are
  // written below.
  image->pixels.assign(static_cast<size_t>(kSide) * kSide * 4, 0);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      const Vec2 p{(x + 0.5f) / kSide, 1 - (y + 0.5f) / kSide};  // rows run from the top
      // The smaller of the two distances decides, so the strokes join at the corner without a gap.
      // A pixel is fully painted or left clear, with no soft edge.
      if (std::min(SegmentDistance(p, kFrom, kCorner), SegmentDistance(p, kCorner, kTo)) > kHalfStroke) continue;
      uint8_t* px = &image->pixels[(static_cast<size_t>(y) * kSide + x) * 4];
      px[0] = px[1] = px[2] = px[3] = 255;
    }
  auto sprite = std::make_shared<ui::Sprite>();
  sprite->name = "dialog_check_mark";
  sprite->width = sprite->height = kSide;
  sprite->image = std::move(image);
  return sprite;
}

Node& CheckboxTemplate(Node& original) {
  Node& checkbox = Ui("Checkbox", original, false);
  Size(checkbox, {kRowWidth, 120});
  auto& list = checkbox.Add<ui::LinearLayout>();
  list.vertical = true;
  // The box is 100 wide, so 50 stay free between it and the label.
  list.padding = {0, 150, 10, 10};  // room for the box on the right
  list.controlChildWidth = list.controlChildHeight = true;
  list.childAlignment = ui::Alignment::MiddleLeft;
  AddElement(checkbox).minHeight = 120;
  Node& label = Ui("Label", checkbox);
  AddText(label, 42, ui::Alignment::MiddleLeft, kInk);
  label.Add<LocalizedTextParagraph>();
  Node& box = Ui("Box", checkbox);
  IgnoreLayout(box);
  box.rect()->SetAnchors({1, 0.5f}, {1, 0.5f});
  box.rect()->SetPivot({1, 0.5f});
  Size(box, {100, 100});
  AddImage(box, Rgb(70, 70, 70));
  box.Add<ui::Button>();
  // A tick, so a ticked box reads as ticked and not as an empty white square.
  Node& mark = Ui("Check", box, false);
  mark.rect()->Stretch();
  // After Stretch the size is relative to the parent: -16 leaves a mark of 84 by 84 in the box of
  // 100, with a margin of 8 on each side.
  Size(mark, {-16, -16});
  ui::Image& tick = AddImage(mark, Rgb(255, 255, 255));
  tick.sprite = CheckMarkSprite();
  // The mark covers most of the box, so it must not take the taps meant for the box's button.
  tick.raycastTarget = false;
  Lists(checkbox, {&label, &box, &mark});
  return checkbox;
}

Node& TwoColumnTextTemplate(Node& original) {
  Node& twoColumns = Ui("TwoColumnText", original, false);
  Size(twoColumns, {kRowWidth, 60});
  auto& list = twoColumns.Add<ui::LinearLayout>();
  list.vertical = false;
  list.spacing = 20;
  list.controlChildWidth = list.controlChildHeight = true;
  list.childForceExpandWidth = true;
  struct Column {
    const char* name;
    ui::Alignment align;
  };
  // Filled in the order of the loop, so the left column is part 0 and the right one part 1.
  std::vector<Node*> columns;
  for (Column c : {Column{"Left", ui::Alignment::UpperLeft}, Column{"Right", ui::Alignment::UpperRight}}) {
    Node& col = Ui(c.name, twoColumns);
    AddText(col, 40, c.align, kInk);
    col.Add<LocalizedTextParagraph>();
    auto& e = AddElement(col);
    // The same preferred and flexible width for both makes equal columns, whatever their texts:
    // (780 - 20) / 2 = 380 each.
    e.preferredWidth = 1;
    e.flexibleWidth = 1;
    columns.push_back(&col);
  }
  Lists(twoColumns, columns);
  return twoColumns;
}

Node& TextInputTemplate(Node& original) {
  Node& textInput = FixedRow("TextInput", original, 130);
  Node& field = Ui("Field", textInput);
  field.rect()->Stretch();
  AddImage(field, Rgb(255, 255, 255));
  auto& input = field.Add<ui::InputField>();
  Node& text = Ui("Text", field);
  text.rect()->Stretch();
  // Insets the text by 20 at the sides and 10 at top and bottom. The placeholder gets the same
  // inset, so typed text appears where the hint stood.
  Size(text, {-40, -20});
  input.textComponent = &AddText(text, 42, ui::Alignment::MiddleLeft, kInk);
  Node& placeholder = Ui("Placeholder", field);
  placeholder.rect()->Stretch();
  Size(placeholder, {-40, -20});
  input.placeholder = &AddText(placeholder, 42, ui::Alignment::MiddleLeft, Rgb(150, 150, 150));
  // Plain English to start with; the key on the LocalizedText is for the translated hint.
  input.placeholder->SetText("Type here");
  placeholder.Add<LocalizedText>().LocalizationKey = "dialog_text_input_placeholder";
  // Part 0 is the node with the InputField, not the text inside it.
  Lists(textInput, {&field, &placeholder});
  return textInput;
}

Node& ObjectPictureTemplate(Node& original) {
  Node& objectPicture = FixedRow("ObjectPicture", original, kPictureSide);
  Node& holder = Ui("Holder", objectPicture);
  Size(holder, {kPictureSide, kPictureSide});
  AddImage(holder, Rgb(255, 255, 255));
  Lists(objectPicture, {&holder});
  return objectPicture;
}

Node& BasicSliderTemplate(Node& original) {
  Node& basicSlider = FixedRow("BasicSlider", original, 120);
  // The slider node is part 0 here as in NumberSliderTemplate, so both are read alike.
  Lists(basicSlider, {&Slider(basicSlider)});
  return basicSlider;
}

// The row templates in the order of the manager's RowTemplate indices.
using TemplateBuilder = Node& (*)(Node& original);
// The position here is the template's index: HeaderText is 0, PictureTemplate 6,
// BasicSliderTemplate 15. A new row kind needs its place here and in the manager's indices alike.
constexpr TemplateBuilder kRowTemplates[] = {
    [](Node& o) -> Node& { return TextRow("HeaderText", o, 54, ui::Alignment::UpperCenter, kInk, true); },
    [](Node& o) -> Node& { return TextRow("NormalText", o, 42, ui::Alignment::UpperCenter, kInk, false); },
    [](Node& o) -> Node& { return TextRow("LowerText", o, 32, ui::Alignment::UpperCenter, Rgb(120, 120, 120), false); },
    [](Node& o) -> Node& { return Button("LinkButton", o, Rgb(0, 0, 0, 0), Rgb(40, 110, 200), false); },
    [](Node& o) -> Node& { return Button("WhiteButton", o, Rgb(245, 245, 245), kInk, false); },
    [](Node& o) -> Node& { return Button("GrayButton", o, Rgb(150, 150, 150), Rgb(255, 255, 255), false); },
    PictureTemplate,
    GridTemplate,
    [](Node& o) -> Node& { return Button("LightRedButton", o, Rgb(255, 160, 160), Rgb(120, 20, 20), false); },
    NumberSliderTemplate,
    ButtonPairTemplate,
    CheckboxTemplate,
    TwoColumnTextTemplate,
    TextInputTemplate,
    ObjectPictureTemplate,
    BasicSliderTemplate,
};
// Catches a template added on one side only. It compares counts, so two swapped entries would
// still compile.
static_assert(std::size(kRowTemplates) == TolvernWarningManager::kRowTemplateCount);

}  // namespace

DialogTemplates BuildDialogTemplates(Node& parent, TolvernWarningManager& manager) {
  DialogTemplates out;

  Node& holder = Ui("Warnings", parent);
  holder.rect()->Stretch();
  out.holder = &holder;
  // Created after the holder and beside it, so the holder contains nothing but open dialogs.
  out.prototype = &BuildFrame(parent);

  Node& original = Ui("WarningOriginal", parent, false);
  out.original = &original;
  std::vector<Node*> templates;
  // Each builder attaches its template to original and returns it, so the list set on original
  // below has the same order as kRowTemplates.
  for (TemplateBuilder build : kRowTemplates) templates.push_back(&build(original));
  Lists(original, templates);

  manager.warningsHolder = &holder;
  manager.warningPrototype = out.prototype;
  manager.warningOriginal = &original;
  // Works only after the Lists call above, which adds this component.
  manager.warningOriginal_FindInParent = original.Get<EasyFindInParent>();
  return out;
}

}  // namespace sheep
