// One decoration's edit parts on the decoration object template (tap area,
// drag area, icon row), the drag-visuals template, and the size slider and
// edit buttons on the decoration move panel.
#include "app/scene_parts.h"
#include "app/scene_parts_list.h"
#include "core/add_manager.h"
#include "core/main_script.h"
#include "engine/anim/sprite_renderer.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "farm/button_in_slideable_panel.h"
#include "farm/decoration_move_script.h"
#include "farm/decorations_manager_script.h"
#include "farm/farm_manager_script.h"
#include "ui/slider_custom_scaler_script.h"
#include "ui/text_pair.h"

namespace sheep::app {

namespace {

// Completes the decoration template and the move panel that the decorations part has already made.
// The template gets a move script, an always-present tap area and a hidden drag area with its
// helper, so that a copy of it can be tapped and dragged. The move panel gets the size slider and
// the edit buttons, whose clicks go to the decorations manager and act on the decoration being
// edited there. The builders share no state of their own: they join the parts by storing
// references in the move script, its helper and the manager.
constexpr eng::Vec2 kTapAreaSize{160, 180};
constexpr eng::Vec2 kDragAreaSize{260, 260};
// The limits handed to the slider's scaler: a decoration can be set from half its normal size to
// two and a half times it.
constexpr float kMinDecorationSize = 0.5f, kMaxDecorationSize = 2.5f;
constexpr eng::Vec2 kEditButtonSize{300, 120};

// One edit button of the move panel: its name, its label (English and key) and what it does.
struct EditButton {
  const char* name;
  TextPair label;
  eng::Vec2 at;
  // A plain function pointer, so the handlers in the table can't capture anything; the manager
  // reaches them as the argument.
  void (*click)(DecorationsManagerScript&);
};

// Two centred rows. Buttons are 300 wide and stand 340 apart, which leaves gaps of 40; the rows
// are 150 apart with buttons 120 high, which leaves 30. A wider button or a longer row needs new
// positions here.
const EditButton kEditButtons[] = {
    {"PreviousDecorationButton", {"Previous", "decoration_edit_previous"}, {-340, -450},
     [](DecorationsManagerScript& d) { d.OpenNextDecorationMoveEdit(false); }},
    {"FlipDecorationButton", {"Flip", "decoration_edit_flip"}, {0, -450},
     [](DecorationsManagerScript& d) { d.FlipDecorationForCurrentEditedDecoration(); }},
    {"NextDecorationButton", {"Next", "decoration_edit_next"}, {340, -450},
     [](DecorationsManagerScript& d) { d.OpenNextDecorationMoveEdit(true); }},
    {"ChangeDecorationSkinButton", {"Change look", "decoration_edit_change_skin"}, {-170, -600},
     [](DecorationsManagerScript& d) { d.OpenChangeDecorationSkinPanelForCurrentEditedDecoration(); }},
    {"EndDecorationEditButton", {"Done", "decoration_edit_done"}, {170, -600},
     [](DecorationsManagerScript& d) { d.EndEditingAndMovingDecoration(); }},
};

// Gives an object something for the pointer to hit without drawing anything: the image is there
// for its rectangle, and its alpha of 0 keeps it out of sight.
eng::Node& HitArea(eng::SceneBuilder& b, eng::Node& parent, const char* name, eng::Vec2 size, bool active) {
  eng::Node& area = b.Ui(name, &parent, active);
  area.rect()->SetSizeDelta(size);
  auto& image = b.Add<eng::ui::Image>(area);
  image.color = {1, 1, 1, 0};
  return area;
}

// The drag area starts inactive, unlike the tap area, so a decoration isn't draggable until the
// area is switched on through move.dragArea.
void AddDragArea(eng::SceneBuilder& b, MainScript& hub, DecorationMoveScript& move, FarmManagerScript& farm) {
  eng::Node& drag = HitArea(b, move.node(), "DragArea", kDragAreaSize, false);
  move.dragArea = &drag;
  auto& helper = AddManager<DecorationMoveScriptMoveHelperScript>(drag, hub);
  helper.decorationMoveScript = &move;
  helper.slideablePanelScript = farm.worldSlideablePanelScript;
  // Four times the drag area on both sides, 1040 by 1040, and a child of it. It is switched on
  // separately through the helper.
  eng::Node& extra = HitArea(b, drag, "ExtraDraggingArea", eng::Vec2{kDragAreaSize.x * 4, kDragAreaSize.y * 4}, false);
  helper.extraDraggingArea = &extra;
  helper.myCanvas = eng::ui::Canvas::Of(drag);
}

// The slider and its scaler sit on the same object, and the scaler works on that slider within the
// size limits.
void AddSizeSlider(eng::SceneBuilder& b, DecorationsManagerScript& decorations, eng::Node& panel) {
  eng::Node& node = Box(b, panel, "DecorationSizeSlider", {0, -300}, {800, 60}, {0.85f, 0.85f, 0.80f, 1});
  auto& slider = b.Add<eng::ui::Slider>(node);
  // The handle is 80 high on a bar of 60, so it stands out by 10 above and below.
  slider.handleRect = &Box(b, node, "Handle", {0, 0}, {50, 80}, {0.30f, 0.45f, 0.25f, 1});
  auto& scaler = b.Add<SliderCustomScalerScript>(node);
  scaler.slider = &slider;
  scaler.minValue = kMinDecorationSize;
  scaler.maxValue = kMaxDecorationSize;
  // The manager keeps the object, not the slider component, so code that needs the value must get
  // the component from it.
  decorations.sizeSlider = &node;
}

void AddEditButtons(eng::SceneBuilder& b, DecorationsManagerScript& decorations, eng::Node& panel) {
  for (const EditButton& e : kEditButtons) {
    eng::ui::Button& button = TextButton(b, panel, e.name, e.label.english, e.at, kEditButtonSize);
    // Must follow TextButton, which makes the label this call ties to its key.
    LocalizeLabel(b, button, e.label.key);
    button.onClick.AddPersistent(decorations, e.click);
  }
}

}  // namespace

// Must run after BuildDecorations, which registers the manager and sets the template fetched here,
// and before decorations are cloned, since a clone gets what the template holds at that time.
void BuildDecorationPlacement(SceneContext& ctx) {
  eng::SceneBuilder& b = ctx.b;
  MainScript& hub = ctx.hub;
  auto& decorations = ctx.Need(hub.decorationsManagerScript, "decorationsManagerScript");
  // BuildDecorations gives this object one child, the picture, which is why child(0) finds it
  // below. A child put ahead of it there would be scaled and mirrored in its place.
  eng::Node& prototype = ctx.Need(decorations.decorationObjectPrototype, "decorationObjectPrototype");
  // The template's picture object is also its holder: scaled and mirrored as one.
  eng::Node& picture = ctx.Need(prototype.child(0), "the decoration template's picture");
  // The tap area and the drag helper both copy this manager's worldSlideablePanelScript now, so it
  // must already be set.
  FarmManagerScript& farm = ctx.Need(hub.farmManagerScript, "farmManagerScript");
  auto& move = AddManager<DecorationMoveScript>(prototype, hub);
  move.decorationsManagerScript = &decorations;
  move.pictureHolder = &picture;
  move.picture = picture.Get<eng::SpriteRenderer>();
  move.buttonIconsGrid = &b.Object("ButtonIconsGrid", &prototype);
  eng::Node& tap = HitArea(b, prototype, "TapArea", kTapAreaSize, true);
  move.tapArea = &tap;
  b.Add<eng::ui::Button>(tap).onClick.AddPersistent(move, [](DecorationMoveScript& m) { m.DecorationStandardClick(); });
  // Lets a drag that starts on a decoration still pan the map, as on the farm sign.
  b.Add<ButtonInSlideablePanel>(tap).slideablePanelScript = farm.worldSlideablePanelScript;
  AddDragArea(b, hub, move, farm);

  // Beside the decorations' holder, on the manager's own object.
  eng::Node& visuals = b.Object("DragVisuals", &decorations.node(), false);
  auto& ring = b.Add<eng::SpriteRenderer>(visuals);
  // Shares its constant with the drag area, so the visuals keep matching the area when its size
  // changes.
  ring.size = kDragAreaSize;
  ring.color = {1, 1, 1, 0.35f};
  ring.sortingOrder = 5;
  decorations.dragVisualsPrototype = &visuals;
  eng::Node& panel = ctx.Need(hub.DecorationMovePanelBoxTransform, "DecorationMovePanelBoxTransform");
  AddSizeSlider(b, decorations, panel);
  AddEditButtons(b, decorations, panel);
}

}  // namespace sheep::app
