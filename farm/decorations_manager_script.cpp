// The placed decorations on the map, the shipping box that offers a new one
// and moving the edit from one decoration to another.
#include "farm/decorations_manager_script.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <utility>

#include "barn_audio/audio_common_sound_effects_script.h"
#include "core/main_script.h"
#include "core/player_data.h"
#include "engine/core/log.h"
#include "engine/scene/world.h"
#include "farm/decoration_move_script.h"
#include "farm/farm_cert_stars_script.h"
#include "farm/farm_manager_script.h"
#include "farm/slideable_panel_script.h"
#include "protocol/farm.h"
#include "ui/text_pair.h"
#include "ui/tolvern_warning_manager.h"

namespace sheep {
namespace {

using Row = TolvernWarningManager_TextObject;

// Keeps the objects on the map in line with the placed records, offers a new decoration while
// fewer are placed than earned, and passes a single edit from one decoration to another. The map
// of drawn objects is keyed by decoration index and rebuilt as a whole on each redraw. One field
// holds the edited index, with -1 for none, and another tells whether that edit has unsaved
// changes. Starting another edit ends the running one first, and ending an edit with changes sends
// its record to the server.
constexpr TextPair kNoDecorationHeader{"Decorations", "decorations_box_empty_header"};
constexpr TextPair kNoDecorationText{"Collect certificate stars to earn decorations for your farm.",
                                     "decorations_box_empty_text"};
constexpr TextPair kOk{"OK", "decorations_box_empty_ok"};

}  // namespace

void DecorationsManagerScript::VisitRefs(eng::RefVisitor& v) {
  v(mainscript);
  v(decorationObjectPrototype);
  v(decorationsHolder);
  v(decorationShippingBox);
  v(decorationsBoxEmptyButton);
  v(decorationMovePanel);
  v(dragVisualsPrototype);
  v(sizeSlider);
  // Bound by reference, so the visitor gets the references stored in the map and not copies of
  // them.
  for (auto& [index, node] : decorationsOnMapList) v(node);
}

void DecorationsManagerScript::Start() {
  // Cleared before the redraw, which goes back into edit mode for whatever index is still set
  // here.
  editingAndMovingDecorationIndex = -1;
  editedAndMovedgDecoration_hasChanges = false;
  RedrawPlacedDecorations();
  // The redraw refreshes the box itself only when it gets to its end; without a template or holder
  // it returns early, and this call still updates the box.
  RefreshDecorationShippingBox();
}

FarmManagerScript* DecorationsManagerScript::Farm() const {
  MainScript* hub = mainscript.get();
  return hub ? hub->farmManagerScript.get() : nullptr;
}

// With a repeated index the first record is returned, which is also the one drawn. The pointer
// leads into the list and must not be kept over an insertion or a replacement of the list.
UserPlacedDecorationsInfoResult_UserPlacedDecorationInfoObject* DecorationsManagerScript::FindPlacedDecoration(
    int decoration_index) {
  MainScript* hub = mainscript.get();
  auto* placed = hub ? &hub->GetPlayerData().user_placed_decorations_info_result : nullptr;
  if (!placed || !*placed) return nullptr;
  auto& list = (*placed)->user_placed_decorations_info;
  auto it = std::ranges::find(list, decoration_index, &UserPlacedDecorationsInfoResult_UserPlacedDecorationInfoObject::decoration_index);
  return it == list.end() ? nullptr : &*it;
}

// Null has two meanings: the index is not drawn, or its object carries no move script. Callers
// that need to tell them apart check the map themselves.
DecorationMoveScript* DecorationsManagerScript::MoveScriptOf(int decoration_index) const {
  auto it = decorationsOnMapList.find(decoration_index);
  eng::Node* object = it != decorationsOnMapList.end() ? it->second.get() : nullptr;
  return object ? object->Get<DecorationMoveScript>() : nullptr;
}

int DecorationsManagerScript::NextNewDecorationIndex() const {
  MainScript* hub = mainscript.get();
  const auto* placed = hub ? &hub->GetPlayerData().user_placed_decorations_info_result : nullptr;
  if (!placed || !*placed || (*placed)->user_placed_decorations_info.empty()) return 0;
  // One above the largest index, not the number of records: with 0, 2 and 5 the next is 6, while
  // the count would give 3 and later collide with 5. Gaps are not filled again.
  int largest = (*placed)->user_placed_decorations_info.front().decoration_index;
  for (const auto& d : (*placed)->user_placed_decorations_info) largest = std::max(largest, d.decoration_index);
  return largest + 1;
}

// Without the certificate script nothing counts as earned, so no new decoration is offered.
int DecorationsManagerScript::EarnedDecorations() {
  FarmManagerScript* farm = Farm();
  FarmCertStarsScript* certs = farm ? farm->farmCertStarsScript.get() : nullptr;
  return certs ? certs->CountEarnedCertAwards(protocol::farm::kAwardDecoration, 0, true) : 0;
}

void DecorationsManagerScript::RedrawPlacedDecorations() {
  // The old objects go before anything is checked, so a missing list leaves an empty map instead
  // of outdated decorations.
  for (auto& [index, node] : decorationsOnMapList)
    if (node) eng::Destroy(*node);
  decorationsOnMapList.clear();
  MainScript* hub = mainscript.get();
  if (!hub || !hub->GetPlayerData().user_placed_decorations_info_result) return;
  if (!decorationObjectPrototype || !decorationsHolder) {
    eng::Log::Warn("farm: no decorations drawn without their template and holder");
    return;
  }
  for (const auto& record : hub->GetPlayerData().user_placed_decorations_info_result->user_placed_decorations_info) {
    // A repeated index would leave one object that no edit could reach; the first one is drawn.
    if (decorationsOnMapList.contains(record.decoration_index)) {
      eng::Log::Warn("farm: a placed decoration index is repeated; only its first decoration is drawn");
      continue;
    }
    eng::Node& object = eng::Instantiate(*decorationObjectPrototype, decorationsHolder.get());
    // Entered in the map before the move script draws it, so the object can already be found by
    // its index.
    decorationsOnMapList[record.decoration_index] = &object;
    object.SetActive(true);
    if (auto* move = object.Get<DecorationMoveScript>()) move->SetPlacedDecorationInfo(record);
  }
  RefreshDecorationShippingBox();
  // The object being edited was destroyed above, so its replacement is put into edit mode. Since
  // the index is the same, this doesn't end the edit or send anything.
  if (editingAndMovingDecorationIndex != -1 && decorationsOnMapList.contains(editingAndMovingDecorationIndex))
    SetObjectEditMode(editingAndMovingDecorationIndex);
}

void DecorationsManagerScript::RefreshDecorationShippingBox() {
  MainScript* hub = mainscript.get();
  // Until the placed list is there, the number of placed decorations is unknown, so the box and
  // its button stay as they are.
  if (!hub || !hub->GetPlayerData().user_placed_decorations_info_result) return;
  const size_t placed = hub->GetPlayerData().user_placed_decorations_info_result->user_placed_decorations_info.size();
  const int earned = EarnedDecorations();
  // The count is made signed before comparing; otherwise a negative number of earned decorations
  // would turn into a huge unsigned one. With 2 placed and 3 earned the box is offered, with 3 of
  // 3 the other button shows.
  const bool offer = static_cast<int64_t>(placed) < earned;
  if (decorationShippingBox) decorationShippingBox->SetActive(offer);
  if (decorationsBoxEmptyButton) decorationsBoxEmptyButton->SetActive(!offer);
  FarmManagerScript* farm = Farm();
  if (!farm) return;
  std::function<void()> action;
  if (offer) {
    eng::Ref<DecorationsManagerScript> self = this;
    action = [self] {
      if (DecorationsManagerScript* d = self.get()) d->DecorationShippingBoxIconClick();
    };
  }
  // Called in both cases, since the icon must also be taken away when the offer ends; the action
  // is then empty.
  farm->ShowBuildingTopIcons(offer, building_kind::FarmObject, FarmManagerScript::kNewDecorationIcon,
                             std::move(action), kShippingBoxIconSlot);
}

void DecorationsManagerScript::DecorationShippingBoxIconClick() {
  // The 0 is only a filler, as the chooser picks the index of a new decoration itself.
  OpenDecorationSkinChooser(true, 0);
  PlaySound(mainscript.get(), kShippingBoxSound);
}

void DecorationsManagerScript::OpenPlaceNewDecorationPanelButton() { OpenDecorationSkinChooser(true, 0); }

void DecorationsManagerScript::OpenChangeDecorationSkinPanelForCurrentEditedDecoration() {
  if (editingAndMovingDecorationIndex != -1) OpenDecorationSkinChooser(false, editingAndMovingDecorationIndex);
}

void DecorationsManagerScript::FlipDecorationForCurrentEditedDecoration() {
  if (editingAndMovingDecorationIndex == -1 || !decorationsOnMapList.contains(editingAndMovingDecorationIndex)) return;
  // The move script turns the record, sets the changes flag and redraws, so nothing more is to be
  // done here.
  if (DecorationMoveScript* move = MoveScriptOf(editingAndMovingDecorationIndex)) {
    move->FlipDecoration();
    return;
  }
  // An object without its move script (a bare template) only has its record to mirror.
  if (auto* record = FindPlacedDecoration(editingAndMovingDecorationIndex)) {
    record->is_flipped = !record->is_flipped;
    editedAndMovedgDecoration_hasChanges = true;
  }
}

void DecorationsManagerScript::SetObjectEditMode(int decoration_index) {
  if (DecorationMoveScript* move = MoveScriptOf(decoration_index)) {
    move->SetEditMode(true);  // ends the running edit first and takes over the manager's state
    return;
  }
  // A bare object: the manager's side of entering edit mode, the running edit ending first.
  if (editingAndMovingDecorationIndex != -1 && editingAndMovingDecorationIndex != decoration_index)
    EndEditingAndMovingDecoration();
  // Set only after the running edit has ended, because ending it reads both fields and resets
  // them.
  editedAndMovedgDecoration_hasChanges = false;
  editingAndMovingDecorationIndex = decoration_index;
  if (decorationMovePanel) decorationMovePanel->SetActive(true);
}

void DecorationsManagerScript::EndEditingAndMovingDecoration() {
  // Both fields are copied and cleared before anything else is called, so a call that leads back
  // here finds no running edit and returns, and the record isn't sent twice.
  const int edited = editingAndMovingDecorationIndex;
  const bool changed = editedAndMovedgDecoration_hasChanges;
  editingAndMovingDecorationIndex = -1;
  editedAndMovedgDecoration_hasChanges = false;
  // An edit whose object is no longer on the map is dropped without sending.
  if (edited == -1 || !decorationsOnMapList.contains(edited)) return;
  if (DecorationMoveScript* move = MoveScriptOf(edited))
    move->LeaveEditMode();
  else if (decorationMovePanel)
    decorationMovePanel->SetActive(false);
  // Sent last and by index, so the call reads the record as the edit left it.
  if (changed) MoveResizeDecorationCall(edited);
}

void DecorationsManagerScript::EnterEditAndFocus(int decoration_index) {
  auto it = decorationsOnMapList.find(decoration_index);
  if (it == decorationsOnMapList.end() || !it->second) return;
  // Held as a reference of its own, since entering edit mode ends another edit and runs code that
  // could change the map. It is checked again before the view moves to it.
  eng::Ref<eng::Node> object = it->second;
  SetObjectEditMode(decoration_index);
  FarmManagerScript* farm = Farm();
  if (SlideablePanelScript* view = farm ? farm->worldSlideablePanelScript.get() : nullptr; view && object)
    view->FocusViewOnTarget(object.get(), nullptr, kFocusSeconds, true, true, true, true, 0, 0, 0);
}

void DecorationsManagerScript::OpenNextDecorationMoveEdit(bool next) {
  MainScript* hub = mainscript.get();
  if (!hub || !hub->GetPlayerData().user_placed_decorations_info_result) return;
  // The set sorts the indexes and drops repeated ones, so stepping follows the index order and not
  // the order of the records.
  std::set<int> indexes;
  for (const auto& d : hub->GetPlayerData().user_placed_decorations_info_result->user_placed_decorations_info)
    indexes.insert(d.decoration_index);
  if (indexes.empty()) return;
  const int edited = editingAndMovingDecorationIndex;
  if (indexes.size() == 1 && *indexes.begin() == edited) return;
  int target = *indexes.begin();
  if (edited != -1 && next) {
    // With indexes 1, 4 and 7 and 4 being edited, next gives 7 and previous gives 1; next from 7
    // wraps to 1, and previous from 1 wraps to 7. The edited index need not be in the set: from 5
    // the steps lead to 7 or 4. Without a running edit, both directions start at the smallest.
    auto after = indexes.upper_bound(edited);
    target = after != indexes.end() ? *after : *indexes.begin();
  } else if (edited != -1) {
    auto notBefore = indexes.lower_bound(edited);
    target = notBefore != indexes.begin() ? *std::prev(notBefore) : *indexes.rbegin();
  }
  EnterEditAndFocus(target);
}

void DecorationsManagerScript::DecorationsBoxEmptyBottomClick() {
  // A player who has earned decorations steps through the placed ones; only one with none gets the
  // message on how to earn them.
  if (EarnedDecorations() != 0) {
    OpenNextDecorationMoveEdit(true);
    return;
  }
  MainScript* hub = mainscript.get();
  TolvernWarningManager* dialogs = hub ? hub->tolvernWarningManager.get() : nullptr;
  if (!dialogs) return;
  WarningRows rows;
  rows.emplace_back(Row(TextType::HeaderText, kNoDecorationHeader.english, kNoDecorationHeader.key));
  rows.emplace_back(Row(TextType::NormalText, kNoDecorationText.english, kNoDecorationText.key));
  rows.emplace_back(Row(TextType::WhiteButton, kOk.english, kOk.key, {}, {}, true));
  dialogs->OpenCustomWarning(std::move(rows), TolvernWarningManager::kStylePlain, false, {});
}

}  // namespace sheep
