// The decorations on the farm map: their holder and object template, the
// empty-box button beside the shipping box, and the manager's references.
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

namespace sheep::app {

namespace {

// World units before the catalogue's scale, as the buildings' pictures: a
// decoration of scale 80 stands 400 units tall, beside houses of 500 to 1000.
constexpr eng::Vec2 kDecorationSize{5, 5};
constexpr eng::Vec2 kEmptyBoxSize{300, 220};

// Cloned once per placed decoration; its picture comes from the catalogue.
eng::Node& AddDecorationPrototype(eng::SceneBuilder& b, eng::Node& parent) {
  eng::Node& decoration = b.Object("DecorationObject", &parent, false);
  eng::Node& picture = b.Object("Picture", &decoration);
  auto& sprite = b.Add<eng::SpriteRenderer>(picture);
  sprite.size = kDecorationSize;
  sprite.sortingOrder = DecorationMoveScript::kNormalPictureOrder;
  return decoration;
}

// Stands where the shipping box is while no new decoration is offered; a tap
// goes to the next placed decoration or says how to earn one.
eng::Node& AddEmptyBoxButton(eng::SceneBuilder& b, eng::Node& objects, eng::Node& box,
                             DecorationsManagerScript& decorations, FarmManagerScript& farm) {
  eng::Node& empty = b.Ui("DecorationsBoxEmptyButton", &objects, false);
  empty.transform().SetLocalPosition(box.transform().localPosition());
  empty.rect()->SetSizeDelta(kEmptyBoxSize);
  auto& sprite = b.Add<eng::SpriteRenderer>(empty);
  sprite.size = kEmptyBoxSize;
  sprite.color = {0.55f, 0.45f, 0.35f, 0.6f};
  sprite.sortingOrder = 8;
  b.Add<eng::ui::Image>(empty).color = {1, 1, 1, 0};  // the tap area; the sprite is its picture
  auto& button = b.Add<eng::ui::Button>(empty);
  button.onClick.AddPersistent(decorations, [](DecorationsManagerScript& d) { d.DecorationsBoxEmptyBottomClick(); });
  b.Add<ButtonInSlideablePanel>(empty).slideablePanelScript = farm.worldSlideablePanelScript;
  return empty;
}

}  // namespace

void BuildDecorations(SceneContext& ctx) {
  eng::SceneBuilder& b = ctx.b;
  FarmManagerScript& farm = ctx.Need(ctx.hub.farmManagerScript, "farmManagerScript");
  eng::Node& box = ctx.At(Anchor::ShippingBox);
  eng::Node& holder = b.Object("Decorations", &ctx.At(Anchor::World));
  auto& decorations = AddManager(holder, ctx.hub, &MainScript::decorationsManagerScript);
  decorations.decorationsHolder = &b.Object("DecorationsHolder", &holder);
  decorations.decorationObjectPrototype = &AddDecorationPrototype(b, holder);
  decorations.decorationShippingBox = &box;
  // The box stands on the farm while a new decoration is offered; a tap opens the chooser.
  ctx.Need(box.Get<eng::ui::Button>(), "the DecorationShippingBox's button")
      .onClick.AddPersistent(decorations, [](DecorationsManagerScript& d) { d.DecorationShippingBoxIconClick(); });
  decorations.decorationsBoxEmptyButton = &AddEmptyBoxButton(b, ctx.At(Anchor::FarmObjects), box, decorations, farm);
  decorations.decorationMovePanel =
      &ctx.Need(ctx.hub.DecorationMovePanelBoxTransform, "DecorationMovePanelBoxTransform");
}

}  // namespace sheep::app
