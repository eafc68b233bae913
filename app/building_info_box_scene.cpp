// The skin chooser panel of the farm manager: a title, a grid whose hidden
// item template the choosers clone, the no-items note and a close button.
// The info box itself is a dialog of the dialog builder and needs no part here.
#include "app/scene_parts.h"
#include "app/scene_parts_list.h"
#include "core/main_script.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout.h"
#include "farm/farm_manager_script.h"
#include "ui/dialog_labels.h"
#include "ui/easy_find_in_parent.h"
#include "ui/localized_text.h"
#include "ui/localized_text_paragraph.h"
#include "ui/vertical_layout_refresh.h"

namespace sheep::app {
namespace {

constexpr eng::Vec2 kPanelSize{980, 1400};
constexpr eng::Vec2 kItemSize{300, 360};

void BuildItemTemplate(eng::SceneBuilder& b, eng::Node& grid, FarmManagerScript& farm) {
  eng::Node& item = Box(b, grid, "SkinItemPrototype", {0, 0}, kItemSize, kButtonCream, false);
  b.Add<eng::ui::Button>(item);
  eng::ui::Text& label = Label(b, item, "Name", "", 36, {0, -140}, {280, 70});
  b.Add<LocalizedText>(label.node());
  eng::Node& picture = b.Ui("Picture", &item);
  picture.rect()->SetSizeDelta({260, 260});
  picture.rect()->SetAnchoredPosition({0, 30});
  b.Add<eng::ui::Image>(picture);
  b.Add<EasyFindInParent>(item).easyAccess = {&label.node(), &picture};
  farm.buildingSkinChooserPanelSkinItemPrototype = &item;
}

}  // namespace

void BuildBuildingInfoBox(SceneContext& ctx) {
  eng::SceneBuilder& b = ctx.b;
  FarmManagerScript& farm = ctx.Need(ctx.hub.farmManagerScript, "farmManagerScript");
  eng::Node& panel =
      Box(b, ctx.At(Anchor::Canvas), "BuildingSkinChooserPanel", {0, 0}, kPanelSize, {0.93f, 0.90f, 0.82f, 1}, false);
  farm.buildingSkinChooserPanel = &panel;
  // The chooser is the hub's item inventory: what the tutorials and the panel checks test.
  ctx.hub.ItemInventoryPanelTransform = &panel;
  farm.buildingSkinChooserPanelVerticalLayoutRefresh = &b.Add<VerticalLayoutRefresh>(panel);

  eng::ui::Text& title = Label(b, panel, "Header", "", 56, {0, 610}, {900, 110});
  farm.buildingSkinChooserPanelHeaderText = &b.Add<LocalizedTextParagraph>(title.node());

  eng::Node& grid = b.Ui("SkinsGrid", &panel);
  grid.rect()->SetSizeDelta({940, 1080});
  grid.rect()->SetAnchoredPosition({0, -40});
  auto& layout = b.Add<eng::ui::GridLayout>(grid);
  layout.cellSize = kItemSize;
  layout.spacing = {20, 20};
  farm.buildingSkinChooserPanelSkinsGrid = &grid;
  BuildItemTemplate(b, grid, farm);

  eng::ui::Text& empty = Label(b, panel, "NoItemWarning", "Nothing to choose yet.", 44, {0, 0}, {860, 120});
  auto& emptyText = b.Add<LocalizedText>(empty.node());
  emptyText.LocalizationKey = "skin_chooser_no_items";
  empty.node().SetActive(false);
  farm.buildingSkinChooserPanel_NoItemWarning = &empty.node();

  eng::ui::Button& close = TextButton(b, panel, "Close", "Close", {0, -640}, {360, 110});
  LocalizeLabel(b, close, dialog_labels::kClose.key);
  eng::Ref<eng::Node> shown = &panel;
  close.onClick.Add([shown] {
    if (eng::Node* p = shown.get()) p->SetActive(false);
  });
}

}  // namespace sheep::app
