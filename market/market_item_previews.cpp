// Item previews: models placed in interface cells, menu sheep with delayed
// animations, and the late aspect correction of pictures that load after
// their image was laid out.
#include <functional>
#include <string>
#include <utility>

#include "engine/anim/animator.h"
#include "engine/anim/sprite_skin.h"
#include "engine/async/task.h"
#include "engine/core/log.h"
#include "engine/runtime/engine.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "farm/buildings_database_script.h"
#include "gameplay/game_sheep_object_script.h"
#include "market/market_manager_script.h"
#include "ui/easy_find_in_parent.h"
#include "ui/transform_ratio_fitter.h"

namespace sheep {

namespace {

// Compares the squared length, so a vector shorter than about 0.00001 counts as zero.
bool IsZero(eng::Vec2 v) { return v.SqrMagnitude() < 1e-10f; }

// Still there and not on its way out.
bool Alive(const eng::Node* node) { return node && !node->destroyPending(); }

// Steps 3 and 4 of the placement: the cell fills the parent, the holder is scale * size.
void LayOutCell(eng::Node& cell, eng::Node* holder, const eng::Node& parent, eng::Vec2 scale, eng::Vec2 size) {
  // The anchors come first, because the sizes set below are worked out against the current ones.
  // Only x and y are moved to zero; the depth stays as it was.
  if (eng::RectTransform* r = cell.rect()) {
    r->SetAnchors({0, 0}, {1, 1});
    const eng::Vec3 p = r->localPosition();
    r->SetLocalPosition({0, 0, p.z});
    // A parent without a rectangle gives the cell size zero.
    const eng::Vec2 parentSize = parent.rect() ? parent.rect()->size() : eng::Vec2{};
    r->SetSizeWithCurrentAnchors(eng::Axis::Vertical, parentSize.y);
    r->SetSizeWithCurrentAnchors(eng::Axis::Horizontal, parentSize.x);
  }
  if (!holder) return;
  // A scale of 2 by 1 with a size of 100 by 100 makes the holder 200 wide and 100 high.
  if (eng::RectTransform* r = holder->rect()) {
    r->SetSizeWithCurrentAnchors(eng::Axis::Vertical, scale.y * size.y);
    r->SetSizeWithCurrentAnchors(eng::Axis::Horizontal, scale.x * size.x);
  }
  const eng::Vec3 p = holder->transform().localPosition();
  holder->transform().SetLocalPosition({0, 0, p.z});
}

void FitCell(eng::Node& cell, bool fitToCell, float fixedScale) {
  auto* fitter = cell.Get<TransformAspectRatioFitter>();
  if (!fitter) return;
  if (fitToCell) {
    fitter->FitChildToAspect();
    return;
  }
  // Switched off before the fixed scale is set, so that fitting does not replace it.
  fitter->SetEnabled(false);
  if (eng::Node* child = fitter->childTransform.get()) child->transform().SetLocalScale({fixedScale, fixedScale, 1});
}

// Takes its own copy of the name and a reference to the sheep, because it goes on after the caller
// has returned. A delay of 0 waits for no frame at all.
eng::Task<> SheepAnimationAfter(eng::Ref<GameSheepObjectScript> sheep, std::string name, bool value, float delay) {
  const double start = eng::Time::time();
  while (delay != 0 && eng::Time::time() - start < delay) {
    eng::NextFrame frame;
    co_await frame;
  }
  GameSheepObjectScript* s = sheep.get();
  // The sheep may have been removed during the wait, or be about to be; either way nothing is set.
  if (!s || !Alive(&s->node())) co_return;
  if (name == MarketManagerScript::kSheepWalkingAnimation) s->SetWalking(value);
  else if (name == MarketManagerScript::kSheepJumpingAnimation) s->SetJumping(value);
}

// An animator without states has nothing to play the bool yet.
bool AnimatorReady(const eng::Animator& a) { return a.isActiveAndEnabled() && !a.CurrentState(0).empty(); }

// Has two waits: first until the animator can take the bool, then the delay. The delay therefore
// counts from the moment the animator is ready and not from the call.
eng::Task<> AnimatorBoolAfter(eng::Ref<eng::Animator> animator, std::string name, bool value, float delay) {
  // An animator that is switched off keeps this loop waiting; one that is destroyed ends it.
  while (animator && Alive(&animator->node()) && !AnimatorReady(*animator)) {
    eng::NextFrame frame;
    co_await frame;
  }
  if (!animator || !Alive(&animator->node())) co_return;
  const double start = eng::Time::time();
  while (delay != 0 && delay > eng::Time::time() - start) {
    eng::NextFrame frame;
    co_await frame;
  }
  if (eng::Animator* a = animator.get(); a && Alive(&a->node())) a->SetBool(name, value);
}

// The entry is held by its catalogue and index, so a catalogue gone meanwhile is noticed.
eng::Task<> LateSpriteCorrection(eng::Ref<BuildingsDatabaseScript> catalogue, size_t index,
                                 eng::Ref<eng::ui::Image> image) {
  // Looks the entry up anew each time, because a pointer kept over a frame would dangle if the
  // list were rebuilt meanwhile.
  auto entry = [&]() -> const BuildingDatabaseObject* {
    BuildingsDatabaseScript* c = catalogue.get();
    return c && index < c->buildingsDatabase.size() ? &c->buildingsDatabase[index] : nullptr;
  };
  while (entry() && image && !entry()->skin_sprite) {
    eng::NextFrame frame;
    co_await frame;
  }
  const BuildingDatabaseObject* e = entry();
  eng::ui::Image* target = image.get();
  // The wait also ends when the entry or the image is gone. The two zero checks protect the
  // divisions below.
  if (!e || !target || !e->skin_sprite || e->scale.y == 0 || e->skin_sprite->height == 0) co_return;
  const float r = e->scale.x / e->scale.y;
  const float aspect = static_cast<float>(e->skin_sprite->width) / static_cast<float>(e->skin_sprite->height);
  // Both results keep width to height at r; the picture's own shape decides which side stays at 1.
  // An entry scale of 2 by 1 with a 100 by 100 sprite has r 2 and aspect 1, which gives 1 by 0.5.
  target->node().transform().SetLocalScale(aspect * r > 1 ? eng::Vec3{1, 1 / r, 0} : eng::Vec3{r, 1, 0});
}

}  // namespace

// Returns the new cell, or null without a template or when the parent is being destroyed. A
// template without a holder still gives a cell, but one with no model in it, so a non-null result
// does not prove that the model is shown.
eng::Node* MarketManagerScript::InstantiateItemPreview(eng::Node& model, eng::Node& parent, eng::Vec2 scale,
                                                       eng::Vec2 squareLikeSize, eng::Vec2 positionCorrection,
                                                       int sortingOrder, bool fitToCell, float fixedScale) {
  eng::Node* templ = GameObjectAsNormalImagePrototype.get();
  if (!templ) {
    eng::Log::Error("market: no item preview template in the scene; " + model.name + " not shown");
    return nullptr;
  }
  // A preview that arrives after its cell was closed would be left behind on the way out.
  if (!Alive(&parent)) return nullptr;
  eng::Node& cell = eng::Instantiate(*templ, &parent);
  cell.SetActive(true);
  auto* find = cell.Get<EasyFindInParent>();
  eng::Node* holder = find ? find->Part(0) : nullptr;
  // The holder only gives the place and size; its own image is turned off so that the model is
  // seen instead.
  if (holder)
    if (auto* img = holder->Get<eng::ui::Image>()) img->SetEnabled(false);
  if (auto* group = cell.Get<eng::ui::DrawOrderGroup>()) group->order = sortingOrder;
  LayOutCell(cell, holder, parent, scale, squareLikeSize);
  if (!holder) {
    eng::Log::Error("market: the item preview template has no holder; " + model.name + " not shown");
    return &cell;
  }
  FitCell(cell, fitToCell, fixedScale);

  eng::Node& copy = eng::Instantiate(model, holder);
  // Slot 0 keeps the copied model, so code that has the cell can find it again. The holder came
  // from find, so find is not null here.
  if (find->emptyReservedAccess.empty()) find->emptyReservedAccess.resize(1);
  find->emptyReservedAccess[0] = &copy;
  const eng::Vec3 s = copy.transform().localScale();
  // A zero scale means none was given and the copy gets 1 on all axes; otherwise the model's own
  // depth scale is kept. The position correction below treats zero the same way.
  copy.transform().SetLocalScale(IsZero(scale) ? eng::Vec3{1, 1, 1} : eng::Vec3{scale.x, scale.y, s.z});
  const eng::Vec3 p = copy.transform().localPosition();
  copy.transform().SetLocalPosition(IsZero(positionCorrection) ? eng::Vec3{0, 0, p.z}
                                                               : eng::Vec3{positionCorrection.x, positionCorrection.y, p.z});
  // The cell's group sorts the copy.
  if (auto* group = copy.Get<eng::ui::DrawOrderGroup>()) group->SetEnabled(false);
  copy.SetActive(true);
  return &cell;
}

// Call it once the skin is in its place, since the present local position is stored as the default
// one. The skin's first part is the rig; without it the animator and the sprite skin stay null.
// The fields are filled before SetVisible, which comes last.
GameSheepObjectScript& MarketManagerScript::AttachMenuSheepScript(eng::Node& sheepSkin) {
  auto& sheep = sheepSkin.Add<GameSheepObjectScript>();
  sheep.mainscript = mainscript;
  sheep.sheepUsageType = SheepUsageType::Menu;
  sheep.sheepSkinTransform = &sheepSkin;
  sheep.defaultSheepSkinLocalPositionForMenuUse = sheepSkin.transform().localPosition();
  const auto* parts = sheepSkin.Get<EasyFindInParent>();
  eng::Node* rig = parts ? parts->Part(0) : nullptr;
  sheep.sheepSkinAnimator = rig;
  sheep.spriteSkinComponent = rig ? rig->Get<eng::SpriteSkin>() : nullptr;
  sheep.skipAnimatingJumpingParticles = true;
  sheep.skipFadeInAnimation = true;
  sheep.SetVisible(true);
  return sheep;
}

void MarketManagerScript::SetAnimatorBoolOnStart(eng::Animator& animator, const std::string& bool_name,
                                                 bool bool_value, float delay) {
  StartRoutine(AnimatorBoolAfter(&animator, bool_name, bool_value, delay), "SetAnimatorBoolOnStart");
}

void MarketManagerScript::SetSheepAnimationOnStart(GameSheepObjectScript& gameSheepObjectScript,
                                                   const std::string& bool_name, bool bool_value, float delay) {
  StartRoutine(SheepAnimationAfter(&gameSheepObjectScript, bool_name, bool_value, delay), "SetSheepAnimationOnStart");
}

// Walking and jumping both start at once, and a third routine ends the jump after
// kPurchasedSheepJumpSeconds while the walk goes on.
void MarketManagerScript::StartPurchasedSheepPreviewAnimation(eng::Node& sheep) {
  GameSheepObjectScript& script = AttachMenuSheepScript(sheep);
  SetSheepAnimationOnStart(script, kSheepWalkingAnimation, true, 0);
  SetSheepAnimationOnStart(script, kSheepJumpingAnimation, true, 0);
  SetSheepAnimationOnStart(script, kSheepJumpingAnimation, false, kPurchasedSheepJumpSeconds);
}

// The entry must be the element inside the catalogue's list and not a copy of it, because its
// index is worked out from its address.
void MarketManagerScript::LateCorrectionForMarketItemProductNonSquareImageSprite(BuildingsDatabaseScript& catalogue,
                                                                                  const BuildingDatabaseObject& entry,
                                                                                  eng::ui::Image& image) {
  const auto& entries = catalogue.buildingsDatabase;
  // std::less gives a defined order even for pointers into different arrays, which the plain
  // operator does not promise, and a foreign entry is just what this check looks for.
  const std::less<const BuildingDatabaseObject*> before;
  if (entries.empty() || before(&entry, entries.data()) || !before(&entry, entries.data() + entries.size())) {
    eng::Log::Error("market: the late picture correction got an entry of another catalogue");
    return;
  }
  StartRoutine(LateSpriteCorrection(&catalogue, static_cast<size_t>(&entry - entries.data()), &image),
               "LateCorrectionForMarketItemProductNonSquareImageSprite");
}

// Builds the parts InstantiateItemPreview relies on: a draw order group, a fitter and a holder
// with an image. The parent owns the cell; the manager only refers to it.
eng::Node& BuildItemPreviewTemplate(eng::Node& parent, MarketManagerScript& market) {
  eng::Node& cell = eng::NewUiObject("ItemPreview", &parent, false);
  cell.rect()->Stretch();
  cell.Add<eng::ui::DrawOrderGroup>();
  eng::Node& holder = eng::NewUiObject("Holder", &cell);
  holder.Add<eng::ui::Image>();
  auto& fitter = cell.Add<TransformAspectRatioFitter>();
  fitter.childTransform = &holder;
  fitter.fitType = FitType::Contain;
  // The holder has to be the first entry, since it is looked up as part 0.
  cell.Add<EasyFindInParent>().easyAccess.emplace_back(&holder);
  market.GameObjectAsNormalImagePrototype = &cell;
  return cell;
}

}  // namespace sheep
