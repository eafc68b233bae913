// Sheep models under interface elements: the one placement every caller
// uses, the barn buttons' models (placed only while their draw is the
// latest) and the main menu's row of small figures.
#include <string>
#include <utility>

#include "barn_audio/sheeps_inventory_manager_script.h"
#include "core/main_script.h"
#include "core/player_data.h"
#include "engine/anim/sprite_renderer.h"
#include "engine/async/task.h"
#include "engine/core/log.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "farm/buildings_database_script.h"
#include "farm/farm_manager_script.h"
#include "gameplay/game_sheep_object_script.h"
#include "market/market_manager_script.h"
#include "ui/easy_find_in_parent.h"
#include "ui/grid_layout_flex_child_size.h"
#include "ui/sprite_alpha_color_group_script.h"

namespace sheep {
namespace {

constexpr int kSheepCatalogueType = 0;
// Added to the slot index as sorting order: slot 0 gets 6 and slot 14 gets 20, so later figures
// are drawn over earlier ones.
constexpr int kBoxSortingOffset = 6;
constexpr float kBoxModelY = -90, kBoxModelScale = 0.4f;

// A node marked for destruction can still be reached, yet nothing new should be placed under it.
bool Alive(const eng::Node* node) { return node && !node->destroyPending(); }

// The model instance a preview cell holds.
eng::Node* ModelOf(eng::Node* preview) {
  auto* parts = preview ? preview->Get<EasyFindInParent>() : nullptr;
  return parts && !parts->emptyReservedAccess.empty() ? parts->emptyReservedAccess[0].get() : nullptr;
}

// Entry 0 is overwritten without destroying what it held; DestroyBarnButtonModel does that
// beforehand for the barn buttons.
void SetReserved(EasyFindInParent& parts, eng::Node* node) {
  if (parts.emptyReservedAccess.empty()) parts.emptyReservedAccess.resize(1);
  parts.emptyReservedAccess[0] = node;
}

}  // namespace

// Finds the skin's template in the catalogue, waits for it to load, then has the market build a
// preview cell under the parent. The caller owns the decision whether the result is still wanted;
// the method itself checks just that the parent is still there.
eng::Task<eng::Ref<eng::Node>> SheepsInventoryManagerScript::AsyncShowSheepPrefabUnderTransform(
    int sheep_skin_id, eng::Ref<eng::Node> parentTransform, int sortingOrder, bool playWalkingAnimation,
    eng::Ref<EasyFindInParent> addToEasyFindEmptyAccessAfterCreated, bool sortingGroupSortAsRoot,
    bool useCustomPositionCorrectionY, float customPositionCorrectionY, bool useTransformAspectRatioFitter,
    float customPseudoImageScale) {
  MainScript* hub = mainscript.get();
  FarmManagerScript* farm = hub ? hub->farmManagerScript.get() : nullptr;
  BuildingsDatabaseScript* catalogue = farm ? farm->buildingDatabaseScript.get() : nullptr;
  if (!catalogue) co_return eng::Ref<eng::Node>();
  eng::Task<SkinTemplateLookup> lookup =
      catalogue->GetTemplateForBuilding(GenericType::Sheep, kSheepCatalogueType, sheep_skin_id);
  const SkinTemplateLookup found = co_await lookup;
  // Fetched again because the hub or the market may have gone during the wait. Nothing below
  // waits, so these pointers hold to the end.
  hub = mainscript.get();
  MarketManagerScript* market = hub ? hub->marketManagerScript.get() : nullptr;
  // A target that went while the model loaded gets nothing.
  if (!found.loadedTemplate || !found.entry || !market || !Alive(parentTransform.get())) co_return eng::Ref<eng::Node>();
  const BuildingDatabaseObject& entry = *found.entry;
  // The horizontal correction comes from the catalogue in either case; the vertical one can be
  // replaced, as the main menu does with -90.
  const eng::Vec2 correction{entry.squareLike_PositionCorrection.x,
                             useCustomPositionCorrectionY ? customPositionCorrectionY
                                                          : entry.squareLike_PositionCorrection.y};
  eng::Node* preview = market->InstantiateItemPreview(*found.loadedTemplate, *parentTransform, entry.scale,
                                                      entry.squareLike_rectDimensions, correction, sortingOrder,
                                                      useTransformAspectRatioFitter, customPseudoImageScale);
  if (!preview) co_return eng::Ref<eng::Node>();
  if (auto* group = preview->Get<eng::ui::DrawOrderGroup>()) group->overrideSorting = sortingGroupSortAsRoot;
  // Recording the cell in the caller's parts list is what lets DestroyBarnButtonModel find and
  // remove it later.
  if (EasyFindInParent* parts = addToEasyFindEmptyAccessAfterCreated.get()) SetReserved(*parts, preview);
  if (eng::Node* model = ModelOf(preview); model && playWalkingAnimation) {
    GameSheepObjectScript& sheep = market->AttachMenuSheepScript(*model);
    market->SetSheepAnimationOnStart(sheep, MarketManagerScript::kSheepWalkingAnimation, true, 0);
  }
  co_return eng::Ref<eng::Node>(preview);
}

eng::Task<> SheepsInventoryManagerScript::ShowBarnButtonModel(int sheep_index, uint64_t draw, int sheep_skin_id) {
  const size_t slot = static_cast<size_t>(sheep_index);
  eng::Node* button = slot < createdBarnPanelSheepButtons.size() ? createdBarnPanelSheepButtons[slot].get() : nullptr;
  eng::Node* icon = PartOf(button, kIcon);
  if (!icon) co_return;
  // Held as a reference, since the button may be destroyed while the model loads.
  eng::Ref<EasyFindInParent> parts = button->Get<EasyFindInParent>();
  eng::Task<eng::Ref<eng::Node>> show =
      AsyncShowSheepPrefabUnderTransform(sheep_skin_id, icon, 18, true, parts, true, false, 0, true, 1);
  const eng::Ref<eng::Node> preview = co_await show;
  eng::Node* placed = preview.get();
  // If this load began as draw 5 and the slot was redrawn meanwhile, the number is now 6 and the
  // cell has to go. An equal number means it is still wanted.
  if (!placed || barnButtonDraws_[slot] == draw) co_return;
  // The button was redrawn or the panel closed while this model loaded: it
  // would stay behind the newer model (or in the closed panel) for good.
  if (EasyFindInParent* list = parts.get(); list && list->emptyReservedAccess[0].get() == placed)
    list->emptyReservedAccess[0] = nullptr;
  // The list entry was cleared just if it still pointed to this cell, so a newer model recorded
  // there stays reachable.
  eng::Destroy(*placed);
}

void SheepsInventoryManagerScript::DestroyBarnButtonModel(int sheep_index) {
  const size_t slot = static_cast<size_t>(sheep_index);
  // Advanced even when there is no model to destroy, because one may still be loading and must be
  // turned away on arrival.
  if (slot < barnButtonDraws_.size()) barnButtonDraws_[slot] += 1;
  eng::Node* button = slot < createdBarnPanelSheepButtons.size() ? createdBarnPanelSheepButtons[slot].get() : nullptr;
  auto* parts = button ? button->Get<EasyFindInParent>() : nullptr;
  if (!parts || parts->emptyReservedAccess.empty()) return;
  if (eng::Node* model = parts->emptyReservedAccess[0].get()) eng::Destroy(*model);
  // Cleared so that the list does not go on naming a destroyed cell.
  parts->emptyReservedAccess[0] = nullptr;
}

void SheepsInventoryManagerScript::ReDrawMainMenuSheepButton() {
  StartRoutine(ReDrawMainMenuSheepButtonRoutine(), "ReDrawMainMenuSheepButton");
}

eng::Task<> SheepsInventoryManagerScript::ReDrawMainMenuSheepButtonRoutine() {
  MainScript* hub = mainscript.get();
  if (!hub) co_return;
  const bool premium = IsPremium();
  // The cast drops any fraction of the capacity. The sum serves to notice a change; which figures
  // appear is decided slot by slot below.
  const int count = static_cast<int>(BarnCapacity()) + (premium ? protocol::barn::kPremiumSlots : 0);
  const auto& barn = hub->GetPlayerData().user_barn_sheeps_info_result;
  // Without a barn list there is nothing to draw yet. The stored counter starts at -1, so a first
  // list with a counter of 0 or more is drawn.
  if (!barn || (barn->sheeps_state_save_counter == lastDrawnBarnStateCounter && count == lastDrawnMainMenuSheepCount))
    co_return;
  if (logging)
    eng::Log::Info("barn: main-menu sheep from " + std::to_string(lastDrawnMainMenuSheepCount) + " to " +
                   std::to_string(count));
  // Recorded before the first wait, so a call during loading with unchanged data returns above
  // instead of starting the figures over.
  lastDrawnBarnStateCounter = barn->sheeps_state_save_counter;
  lastDrawnMainMenuSheepCount = count;
  // A later run takes over; this one stops at its next step.
  const uint64_t run = ++mainMenuDraw_;

  eng::Node* grid = mainMenuSheepButtonSheepGrid.get();
  eng::Node* templ = mainMenuSheepButtonSheepBoxPrototype.get();
  if (!grid || !templ) co_return;
  // The template sits in the same grid and must survive, since the new boxes are cloned from it.
  for (eng::Node* child : grid->Children())
    if (child != templ) eng::Destroy(*child);
  SpriteAlphaColorGroupScript* alpha = mainMenuPanelSpriteAlphaColorGroupScript.get();
  // Takes the old figures out of the fading group before new ones join under the same name.
  if (alpha) alpha->RemoveSpriteGroup(kMainMenuSheepGroup);

  for (int i = 0; i < kSheepSlots; ++i) {
    if (!IsSlotOpen(i)) continue;
    const UserBarnSheepsInfoResult_Sheep sheep = SheepOfSlot(i);
    eng::Node& box = eng::Instantiate(*templ, grid);
    // The box can be destroyed during the wait below, which a plain reference would not reveal.
    eng::Ref<eng::Node> boxRef = &box;
    eng::Node* holder = PartOf(&box, kBoxModelHolder);
    if (eng::ui::Image* image = holder ? holder->Get<eng::ui::Image>() : nullptr) image->SetEnabled(false);
    eng::Task<eng::Ref<eng::Node>> show = AsyncShowSheepPrefabUnderTransform(
        sheep.sheep_skin_id, holder, i + kBoxSortingOffset, false, box.Get<EasyFindInParent>(), false, true,
        kBoxModelY, false, kBoxModelScale);
    // Figures load one after another, so the boxes appear in slot order.
    const eng::Ref<eng::Node> preview = co_await show;
    // If this is run 3 and another redraw began meanwhile, the latest is 4, so run 3 removes its
    // unfinished box and stops.
    if (run != mainMenuDraw_ || !boxRef) {
      // Overlapping redraws would otherwise leave two sets of figures.
      if (eng::Node* stale = boxRef.get()) eng::Destroy(*stale);
      co_return;
    }
    // Fetched again after the wait, as the fading group may have gone.
    alpha = mainMenuPanelSpriteAlphaColorGroupScript.get();
    eng::Node* body = PartOf(ModelOf(preview.get()), 0);
    if (auto* renderer = body ? body->Get<eng::SpriteRenderer>() : nullptr; renderer && alpha)
      alpha->AddSpriteToGroup(kMainMenuSheepGroup, renderer);
    // Reached even when no model could be placed, so an open slot then shows its box without a
    // figure.
    boxRef->SetActive(true);
    RefitMainMenuSheepGrid();
  }
  RefitMainMenuSheepGrid();
  // One more fit follows at the end of the frame, on top of the immediate one.
  StartRoutine(RefitMainMenuSheepGridRoutine(), "RefitMainMenuSheepGridRoutine");
  // Applied after the last figure has joined, so that all of them take on the group's alpha.
  if ((alpha = mainMenuPanelSpriteAlphaColorGroupScript.get())) alpha->ApplyGroupAlpha();
}

void SheepsInventoryManagerScript::RefitMainMenuSheepGrid() {
  eng::Node* grid = mainMenuSheepButtonSheepGrid.get();
  if (auto* fit = grid ? grid->Get<GridLayoutFlexChildSize>() : nullptr) fit->SetNewChildSizeToFit();
}

eng::Task<> SheepsInventoryManagerScript::RefitMainMenuSheepGridRoutine() {
  eng::EndOfFrame end;
  co_await end;
  RefitMainMenuSheepGrid();
}

}  // namespace sheep
