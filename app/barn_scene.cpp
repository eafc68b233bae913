// The sheep barn: the barn panel with its grid of 15 sheep buttons made from
// one hidden template and its close button, and the main menu's sheep button
// whose small figures show the sheep of the open slots and which opens the
// panel. The farm's barn info box opens the same panel.
#include "app/scene_parts.h"
#include "app/scene_parts_list.h"
#include "barn_audio/sheeps_inventory_manager_script.h"
#include "core/main_script.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout.h"
#include "tutorial/tutorial_manager_script.h"
#include "ui/dialog_labels.h"
#include "ui/easy_find_in_parent.h"
#include "ui/grid_layout_flex_child_size.h"
#include "ui/localized_text.h"
#include "ui/sprite_alpha_color_group_script.h"
#include "ui/vertical_layout_refresh.h"

namespace sheep::app {
namespace {

using Manager = SheepsInventoryManagerScript;

// The button template, its background and the panel grid's cells share this size, and the grid's
// own size is worked out from it, so a change here carries through to all of them.
constexpr eng::Vec2 kCellSize{280, 280};
constexpr eng::Color kPanelColor{0.55f, 0.36f, 0.24f, 1};

// Parts: 0 name, 1 icon or model holder, 2 background, 3 shade, 4 open-slot
// decoration; sibling order draws the background first and the name last.
void BuildSheepButtonTemplate(eng::SceneBuilder& b, eng::Node& grid, Manager& barn) {
  eng::Node& button = b.Ui("SheepButtonPrototype", &grid, false);
  button.rect()->SetSizeDelta(kCellSize);
  b.Add<eng::ui::Button>(button);
  eng::Node& background = Box(b, button, "Background", {0, 0}, kCellSize, eng::Color::White());
  eng::Node& shade = Box(b, button, "Shade", {0, 0}, kCellSize, {0, 0, 0, 0});
  shade.rect()->Stretch();
  eng::Node& decoration = Box(b, button, "OpenSlotStraw", {0, -90}, {240, 40}, {0.93f, 0.80f, 0.40f, 1});
  eng::Node& icon = Box(b, button, "Icon", {0, 20}, {160, 160}, eng::Color::White());
  eng::ui::Text& name = Label(b, button, "Name", "", 30, {0, -115}, {260, 50});
  name.color = eng::Color::White();
  b.Add<LocalizedText>(name.node());
  // Other code reaches the parts by their index in this list, while creation order decides what is
  // drawn on top. The two orders differ: the background is made first but has index 2. A new part
  // therefore goes at the end of this list, whatever place it needs among the siblings.
  b.Add<EasyFindInParent>(button).easyAccess = {&name.node(), &icon, &background, &shade, &decoration};
  barn.barnSheepsPanelSheepButtonPrototype = &button;
}

void SetLooks(Manager& barn) {
  auto wood = FlatSprite("barn_slot_wood", FlatShape::Square, eng::Color::White());
  auto hay = FlatSprite("barn_slot_hay", FlatShape::Square, eng::Color::White());
  // The two looks are filled in as local values and copied into the manager's list at the end, so
  // the colours must be set before that assignment. Each look has its own number of colours, three
  // open ones for the planks and two for the straw, so an index into one list need not fit
  // another.
  BarnSheepButtonAlternativeBackgroundInfo plank(wood, 1, 6), straw(hay, 2, 12);
  plank.openColors = {{0.95f, 0.85f, 0.60f, 1}, {0.85f, 0.93f, 0.70f, 1}, {0.80f, 0.90f, 0.95f, 1}};
  plank.closedColors = {{0.45f, 0.40f, 0.36f, 1}, {0.40f, 0.38f, 0.36f, 1}};
  straw.openColors = {{0.98f, 0.90f, 0.55f, 1}, {0.95f, 0.78f, 0.70f, 1}};
  straw.closedColors = {{0.42f, 0.38f, 0.30f, 1}, {0.36f, 0.34f, 0.32f, 1}};
  barn.barnSheepButtonAlternativeBackgroundInfos = {plank, straw};
  barn.lock_icon_sprite = FlatSprite("barn_lock", FlatShape::Ring, {0.85f, 0.85f, 0.85f, 1});
  barn.premium_icon_sprite = FlatSprite("barn_premium", FlatShape::Diamond, {0.98f, 0.80f, 0.25f, 1});
}

void BuildBarnPanel(SceneContext& ctx, Manager& barn) {
  eng::SceneBuilder& b = ctx.b;
  // The panel comes from the hub and is only furnished here, so it must be in the hub before this
  // runs.
  eng::Node& panel = ctx.Need(ctx.hub.barnSheepsPanelTransform, "barnSheepsPanelTransform");
  barn.barnSheepsPanel = &panel;
  b.Add<eng::ui::Image>(panel).color = kPanelColor;
  barn.barnSheepsPanelVerticalLayoutRefresh = &b.Add<VerticalLayoutRefresh>(panel);
  eng::ui::Text& title = Label(b, panel, "Title", "Your barn", 64, {0, 800}, {900, 110});
  title.color = eng::Color::White();
  b.Add<LocalizedText>(title.node()).LocalizationKey = "barn_panel_title";

  eng::Node& grid = b.Ui("SheepButtonsGrid", &panel);
  // Three columns and five rows hold the 15 buttons with 16 between them: 3 * 280 + 2 * 16 = 872
  // wide and 5 * 280 + 4 * 16 = 1464 high. The spacing and column count set on the layout below
  // repeat these numbers and must change together with them.
  grid.rect()->SetSizeDelta({3 * kCellSize.x + 2 * 16, 5 * kCellSize.y + 4 * 16});
  grid.rect()->SetAnchoredPosition({0, -20});
  auto& layout = b.Add<eng::ui::GridLayout>(grid);
  layout.cellSize = kCellSize;
  layout.spacing = {16, 16};
  layout.constraint = eng::ui::GridLayout::Constraint::FixedColumnCount;
  layout.constraintCount = 3;
  barn.barnSheepsPanelSheepButtonsGrid = &grid;
  // The hidden template is itself a child of the grid, so code that walks or counts the grid's
  // children has to allow for it.
  BuildSheepButtonTemplate(b, grid, barn);

  eng::ui::Button& close = TextButton(b, panel, "Close", "Close", {0, -850}, {360, 100});
  LocalizeLabel(b, close, dialog_labels::kClose.key);
  // The handler is given the manager as its argument and captures nothing. Closing goes through
  // the same method as opening, with false in place of true, so the manager sees both.
  close.onClick.AddPersistent(barn, [](Manager& m) { m.OpenBarnSheepPanel(false); });
}

// The main menu's sheep button: a grid of small figures, one box each, from
// the box template that stays hidden in the grid.
void BuildMainMenuSheepButton(SceneContext& ctx, Manager& barn) {
  eng::SceneBuilder& b = ctx.b;
  eng::Node& menu = ctx.Need(ctx.hub.MainPanelTransform, "MainPanelTransform");
  barn.mainMenuPanelSpriteAlphaColorGroupScript = &b.Add<SpriteAlphaColorGroupScript>(menu);
  eng::ui::Button& button = TextButton(b, menu, "BarnSheepsButton", "", {0, 420}, {700, 170});
  eng::ui::Text& label = Label(b, button.node(), "Title", "Barn", 48, {-230, 0}, {220, 120});
  b.Add<LocalizedText>(label.node()).LocalizationKey = "main_menu_barn_button";
  button.onClick.AddPersistent(barn, [](Manager& m) { m.OpenBarnSheepPanel(true); });

  eng::Node& grid = b.Ui("SheepGrid", &button.node());
  grid.rect()->SetSizeDelta({460, 150});
  grid.rect()->SetAnchoredPosition({100, 0});
  auto& layout = b.Add<eng::ui::GridLayout>(grid);
  // At this size seven figures fit across, as 7 * 60 + 6 * 4 = 444 of the grid's 460, and two rows
  // fit down, as 2 * 60 + 4 = 124 of 150.
  layout.cellSize = {60, 60};
  layout.spacing = {4, 4};
  auto& flex = b.Add<GridLayoutFlexChildSize>(grid);
  flex.minChildSize = {56, 56};
  flex.maxChildWidth = 70;
  barn.mainMenuSheepButtonSheepGrid = &grid;

  eng::Node& box = b.Ui("SheepBoxPrototype", &grid, false);
  box.rect()->SetSizeDelta({60, 60});
  eng::Node& holder = b.Ui("ModelHolder", &box);
  holder.rect()->Stretch();
  b.Add<eng::ui::Image>(holder);
  // Only the box is inactive; the holder inside it is active, so switching on a clone of the box
  // shows its figure too. The holder is index 0.
  b.Add<EasyFindInParent>(box).easyAccess = {&holder};
  barn.mainMenuSheepButtonSheepBoxPrototype = &box;

  // The barn tutorial points at this button.
  if (TutorialManagerScript* tutorial = ctx.hub.tutorialManagerScript.get();
      tutorial && !tutorial->mainMenuPanel_barnSheepsButton)
    tutorial->mainMenuPanel_barnSheepsButton = &button.node();
}

}  // namespace

// The hub must already hold the barn panel and the main menu panel. The tutorial's pointer to the
// button is filled only if the tutorial manager is in the hub by now and its field is still empty;
// a tutorial manager added later gets no link from here.
void BuildBarn(SceneContext& ctx) {
  Manager& barn = ctx.Manager("SheepsInventoryManagerScript", &MainScript::sheepsInventoryManagerScript);
  SetLooks(barn);
  BuildBarnPanel(ctx, barn);
  BuildMainMenuSheepButton(ctx, barn);
}

}  // namespace sheep::app
