// The decoration skin chooser and the two calls that save a placed
// decoration: a new one or a new skin, and its size, position and mirror.
#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/app_call.h"
#include "core/main_script.h"
#include "core/player_data.h"
#include "core/server_answers.h"
#include "core/user_base_functions_script.h"
#include "engine/core/log.h"
#include "farm/buildings_database_script.h"
#include "farm/decoration_numbers.h"
#include "farm/decorations_manager_script.h"
#include "farm/farm_manager_script.h"
#include "farm/newest_purchase_first.h"
#include "protocol/decorations.h"

namespace sheep {
namespace {

namespace wire = protocol::decorations;
using Skin = UserDecorationSkinsInventoryResult_DecorationSkin;
using Placed = UserPlacedDecorationsInfoResult_UserPlacedDecorationInfoObject;

// Fills the skin chooser with the player's farm decoration skins and sends placed-decoration
// changes to the server. Both calls work on the local player data first and raise its save counter
// by one, then start a routine that sends the form. After a good answer the routine stores the
// server's counter with the user's data, and in the end the farm manager compares inventory and
// placed state with the server. A skin change also redraws the map and opens a new decoration for
// editing.
constexpr ModularApiCallOptions kSaveOptions{.show_internal_and_request_errors = true, .wait_if_no_user_data = true};
// Any error answer brings back the server's records.
constexpr CallPolicy kSkinChangePolicy{.apply_objectives = true, .repair = CallRepair::OnErrorAnswer};
constexpr CallPolicy kMovePolicy{.repair = CallRepair::OnErrorAnswer};

// Farm decorations only (fences are the jumping area's), newest purchase
// first; equal times keep their inventory order.
std::vector<Skin> ChooserSkins(const PlayerData& data) {
  // The skins are copied, so sorting leaves the order in the player data alone. Without a fetched
  // inventory the list is empty, and the chooser is shown with that fact passed along.
  std::vector<Skin> skins;
  if (data.user_decoration_skins_inventory_result)
    for (const Skin& s : data.user_decoration_skins_inventory_result->user_decoration_skins_inventory_info)
      if (s.decoration_type == kFarmDecorationType) skins.push_back(s);
  SortNewestPurchaseFirst(skins);
  return skins;
}

const char* BoolText(bool value) { return value ? "true" : "false"; }

// The server's counter from an answer; none when missing or not a whole number
// (the local counter then stays ahead, so the next check fetches).
std::optional<int> AnsweredCounter(const AppCallResult& r) {
  return ParseWholeNumber(r.Value(wire::kDecorationsStateSaveCounterPath).value_or(""));
}

}  // namespace

void DecorationsManagerScript::OpenDecorationSkinChooser(bool new_decoration, int decoration_index) {
  FarmManagerScript* farm = Farm();
  MainScript* hub = mainscript.get();
  if (!farm || !hub) return;
  farm->CheckIfUserDecorationSkinsInventoryInfoSameAsServer();
  farm->CheckIfSavedPlacedDecorationsStateSameAsServer();
  // For a new decoration the passed index is ignored and a free one is chosen here; callers pass
  // 0. For an existing one the changes flag is set, so that ending the edit with the flag still
  // set also sends its size and position.
  if (new_decoration)
    decoration_index = NextNewDecorationIndex();
  else
    editedAndMovedgDecoration_hasChanges = true;
  chooserIsForNewDecoration = new_decoration;
  chooserDecorationIndex = decoration_index;
  if (!farm->PrepareBuildingSkinChooserPanelGrid()) {
    eng::Log::Warn("farm: no decoration skin chooser without its panel");
    return;
  }
  // The entries can outlive this manager, so each holds a reference and checks it when clicked.
  eng::Ref<DecorationsManagerScript> self = this;
  const std::vector<Skin> skins = ChooserSkins(hub->GetPlayerData());
  for (const Skin& skin : skins) {
    // Copied out because the click comes after this method has returned and its local list of
    // skins is gone.
    const int skinId = skin.decoration_skin_id;
    farm->AddBuildingSkinChooserPanelEntry(
        {skin.header_text, skin.header_text_localization_key, GenericType::Decoration, 0, skinId,
         [self, new_decoration, decoration_index, skinId] {
           if (DecorationsManagerScript* d = self.get()) d->ChangeDecorationSkinCall(new_decoration, decoration_index, skinId);
         }});
  }
  farm->SetBuildingSkinChooserPanelTitle(kChooserTitle, kChooserTitleKey);
  farm->ShowBuildingSkinChooserPanel(skins.empty());
}

eng::RoutineHandle DecorationsManagerScript::ChangeDecorationSkinCall(bool new_decoration, int decoration_index,
                                                                     int decoration_skin_id) {
  FarmManagerScript* farm = Farm();
  MainScript* hub = mainscript.get();
  if (!farm || !hub) return {};
  // The chooser is closed and emptied before the checks below, so it disappears even when nothing
  // is changed. The arguments are held by value and don't depend on the entry that was clicked.
  if (farm->buildingSkinChooserPanel) farm->buildingSkinChooserPanel->SetActive(false);
  farm->ClearBuildingSkinChooserPanelGrid();
  auto& placed = hub->GetPlayerData().user_placed_decorations_info_result;
  if (new_decoration) {
    // The first decoration may come before the placed list was ever fetched: it starts the list.
    if (!placed) placed.emplace();
    // The index was picked when the chooser opened, and the list may have changed since. A second
    // record with the same index could not be found by index, as the search returns the first.
    if (FindPlacedDecoration(decoration_index)) {
      eng::Log::Warn("farm: a new decoration's index is taken; nothing is changed or sent");
      return {};
    }
    // A new decoration starts at the fixed start position, at size "1" and not mirrored; the
    // player adjusts it in the edit that follows the call.
    Placed record;
    record.decoration_index = decoration_index;
    record.decoration_skin_id = decoration_skin_id;
    record.map_position_x = WriteDecorationNumber(kNewDecorationX);
    record.map_position_y = WriteDecorationNumber(kNewDecorationY);
    record.user_selected_size = WriteDecorationNumber(1);
    record.is_flipped = false;
    placed->user_placed_decorations_info.push_back(std::move(record));
  } else if (Placed* record = FindPlacedDecoration(decoration_index)) {
    record->decoration_skin_id = decoration_skin_id;
  } else {
    eng::Log::Warn("farm: no placed decoration for the skin change; nothing is changed or sent");
    return {};
  }
  // Reached only when a record was added or changed, and the list exists in both cases. A counter
  // of 7 becomes 8 before the call is sent.
  placed->decorations_state_save_counter += 1;
  return StartRoutine(ChangeDecorationSkinRoutine(new_decoration, decoration_index, decoration_skin_id),
                      "ChangeDecorationSkinCall");
}

eng::Task<> DecorationsManagerScript::ChangeDecorationSkinRoutine(bool new_decoration, int decoration_index,
                                                                 int decoration_skin_id) {
  MainScript* hub = mainscript.get();
  UserBaseFunctionsScript* account = hub ? hub->userBaseScript.get() : nullptr;
  if (!account) co_return;
  FormFields form{{wire::kFieldNewDecoration, BoolText(new_decoration)},
                  {wire::kFieldDecorationIndex, std::to_string(decoration_index)},
                  {wire::kFieldDecorationSkinId, std::to_string(decoration_skin_id)}};
  eng::Task<AppCallResult> call = account->AppCall(UserBaseFunctionsScript::ServerTypeAppServer,
                                                   wire::kChangeDecorationSkinPath, std::move(form), kSaveOptions,
                                                   kSkinChangePolicy);
  AppCallResult r = co_await call;
  // Fetched again because the hub may have gone while the call was waiting; the pointer from
  // before the wait must not be used.
  hub = mainscript.get();
  if (!hub) co_return;
  if (r.ok()) {
    PlayerData& data = hub->GetPlayerData();
    // An answer without a readable counter leaves the stored one untouched.
    if (std::optional<int> counter = AnsweredCounter(r); counter && data.appUser)
      data.appUser->pellowvarne_user.decorations_state_save_counter = *counter;
  }
  AfterDecorationCall();
  // Done after every answer, since the records may now be the server's own and the new skin has
  // not been drawn yet.
  RedrawPlacedDecorations();
  // Must follow the redraw, which creates the object to edit. If the index is not on the map by
  // then, EnterEditAndFocus does nothing.
  if (new_decoration) EnterEditAndFocus(decoration_index);
}

eng::RoutineHandle DecorationsManagerScript::MoveResizeDecorationCall(int decoration_index) {
  MainScript* hub = mainscript.get();
  Placed* record = FindPlacedDecoration(decoration_index);
  if (!hub || !record) return {};
  // The list can be used without a check here, because a record was just found in it.
  hub->GetPlayerData().user_placed_decorations_info_result->decorations_state_save_counter += 1;
  // The form is filled now rather than in the routine, so it carries the record as it was when the
  // edit ended, whatever happens to the record later.
  FormFields form{{wire::kFieldDecorationIndex, std::to_string(decoration_index)},
                  {wire::kFieldUserSelectedSize, record->user_selected_size},
                  {wire::kFieldMapPositionX, record->map_position_x},
                  {wire::kFieldMapPositionY, record->map_position_y},
                  {wire::kFieldIsFlipped, BoolText(record->is_flipped)}};
  return StartRoutine(MoveResizeDecorationRoutine(std::move(form)), "MoveResizeDecorationCall");
}

eng::Task<> DecorationsManagerScript::MoveResizeDecorationRoutine(FormFields form) {
  MainScript* hub = mainscript.get();
  UserBaseFunctionsScript* account = hub ? hub->userBaseScript.get() : nullptr;
  if (!account) co_return;
  eng::Task<AppCallResult> call = account->AppCall(UserBaseFunctionsScript::ServerTypeAppServer,
                                                   wire::kMoveResizeDecorationPath, std::move(form), kSaveOptions,
                                                   kMovePolicy);
  AppCallResult r = co_await call;
  hub = mainscript.get();
  if (!hub) co_return;
  // Only an error answer needs a redraw, as the map still shows the edit while the records may
  // have been brought back from the server. After success the objects already show what was saved.
  if (r.errorAnswer()) {
    RedrawPlacedDecorations();
  } else if (r.ok()) {
    PlayerData& data = hub->GetPlayerData();
    // This counter belongs to the user's data and is separate from the one in the placed list,
    // which was raised before sending.
    if (std::optional<int> counter = AnsweredCounter(r); counter && data.appUser)
      data.appUser->pellowvarne_user.decorations_state_save_counter = *counter;
  }
  AfterDecorationCall();
}

// Both routines end up here whether the answer was good or not, so a refused change is compared
// with the server too.
void DecorationsManagerScript::AfterDecorationCall() {
  if (FarmManagerScript* farm = Farm()) {
    farm->CheckIfUserDecorationSkinsInventoryInfoSameAsServer();
    farm->CheckIfSavedPlacedDecorationsStateSameAsServer();
  }
}

}  // namespace sheep
