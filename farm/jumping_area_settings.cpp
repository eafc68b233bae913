// The farm manager's side of the sheep jumping area: the prop settings dialog
// and its save, and the skin chooser panel that the fence chooser fills.
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/app_call.h"
#include "core/main_script.h"
#include "core/player_data.h"
#include "core/user_base_functions_script.h"
#include "engine/core/log.h"
#include "engine/scene/world.h"
#include "engine/ui/controls.h"
#include "farm/farm_manager_script.h"
#include "farm/jumping_area_manager_script.h"
#include "protocol/farm.h"
#include "ui/easy_find_in_parent.h"
#include "ui/localized_text_paragraph.h"
#include "ui/text_pair.h"
#include "ui/tolvern_warning_manager.h"
#include "ui/vertical_layout_refresh.h"

namespace sheep {
namespace {

namespace wire = protocol::farm;
using Row = TolvernWarningManager_TextObject;

// The rows of the dialog that hold the four sliders, in level order.
constexpr size_t kSliderRows[kJumpingAreaPropKinds] = {4, 6, 8, 10};

// A refusal leaves the levels as saved here; the refresh brings back the server's.
constexpr CallPolicy kSavePolicy{.repair = CallRepair::OnErrorCode};

// Entry i captions the slider whose value is kept as level i, so this order is the order of the
// saved levels. Swapping two entries would put the wrong caption on a level.
constexpr TextPair kPropKindTexts[kJumpingAreaPropKinds] = {
    {"Bushes", "jumping_area_props_bushes"},
    {"Rocks", "jumping_area_props_rocks"},
    {"Big bushes", "jumping_area_props_big_bushes"},
    {"Trees", "jumping_area_props_trees"},
};

// Builds the dialog from top to bottom: a title and two lines of text take rows 0 to 2, then each
// prop kind adds a caption and a slider. Kind 0 gets rows 3 and 4, kind 3 gets rows 9 and 10, and
// Save is row 11. kSliderRows relies on this layout, so a row added or removed before the sliders
// has to be matched there.
WarningRows PropSettingsRows(std::function<void()> save) {
  WarningRows rows;
  rows.emplace_back(Row(TextType::HeaderText, FarmManagerScript::kJumpingAreaPropSettingsTitle,
                        FarmManagerScript::kJumpingAreaPropSettingsTitleKey));
  rows.emplace_back(Row(TextType::NormalText, "Choose how much grows around the jumping area.",
                        "jumping_area_props_explanation"));
  rows.emplace_back(Row(TextType::NormalText, "The farm shows your choice once you save it.",
                        "jumping_area_props_explanation_2"));
  for (const TextPair& kind : kPropKindTexts) {
    rows.emplace_back(Row(TextType::NormalText, kind.english, kind.key));
    rows.emplace_back(Row(TextType::BasicSlider, kind.english, kind.key));
  }
  rows.emplace_back(Row(TextType::WhiteButton, "Save", "jumping_area_props_save", {}, std::move(save), true));
  return rows;
}

// The slider may sit on the created object itself or on part 0 of its EasyFindInParent. Null means
// the row is empty, nothing was created for it or neither place has a slider.
eng::ui::Slider* SliderOf(const std::optional<Row>& row) {
  eng::Node* created = row ? row->createdObject.get() : nullptr;
  if (!created) return nullptr;
  if (auto* slider = created->Get<eng::ui::Slider>()) return slider;
  const auto* parts = created->Get<EasyFindInParent>();
  eng::Node* part = parts ? parts->Part(0) : nullptr;
  return part ? part->Get<eng::ui::Slider>() : nullptr;
}

}  // namespace

void FarmManagerScript::VisitJumpingAreaSettingsRefs(eng::RefVisitor& v) {
  for (eng::RefBase* r : std::initializer_list<eng::RefBase*>{
           &buildingSkinChooserPanel, &buildingSkinChooserPanelSkinsGrid, &buildingSkinChooserPanelSkinItemPrototype,
           &buildingSkinChooserPanel_NoItemWarning, &buildingSkinChooserPanelVerticalLayoutRefresh,
           &buildingSkinChooserPanelHeaderText})
    v(*r);
}

// The item prototype can be a child of the same grid, so it is left out of the clearing and stays
// usable for the next fill.
void FarmManagerScript::ClearBuildingSkinChooserPanelGrid() {
  eng::Node* grid = buildingSkinChooserPanelSkinsGrid.get();
  if (!grid) return;
  for (eng::Node* child : grid->Children())
    if (child != buildingSkinChooserPanelSkinItemPrototype.get()) eng::Destroy(*child);
}

void FarmManagerScript::OpenJumpingAreaPropSettings() {
  MainScript* hub = mainscript.get();
  TolvernWarningManager* dialogs = hub ? hub->tolvernWarningManager.get() : nullptr;
  if (!dialogs) {
    eng::Log::Warn("farm: no prop settings without the dialog manager");
    return;
  }
  // The dialog's callbacks hold this Ref and check it on each call, so a press after the manager
  // is gone does nothing. The dialog has to be opened before the sliders are set up, because they
  // are found through the rows it returns.
  eng::Ref<FarmManagerScript> self = this;
  WarningRows rows = dialogs->OpenCustomWarning(PropSettingsRows([self] {
    if (FarmManagerScript* farm = self.get()) farm->SaveJumpingAreaPropsAndReopenInfoBox();
  }), TolvernWarningManager::kStylePlain, false, {});

  // Editing starts again from the saved levels at each opening, which drops edits that were never
  // saved.
  const auto saved = JumpingAreaManagerScript::SavedPropLevels(hub->GetPlayerData());
  editedJumpingAreaPropLevels.assign(saved.begin(), saved.end());
  for (size_t i = 0; i < std::size(kSliderRows); ++i) {
    eng::ui::Slider* slider = kSliderRows[i] < rows.size() ? SliderOf(rows[kSliderRows[i]]) : nullptr;
    if (!slider) continue;
    slider->minValue = 0;
    slider->maxValue = kJumpingAreaMaxPropLevel;
    slider->wholeNumbers = true;
    // The saved level is shown before the handler is added and without a notification, so opening
    // the dialog does not count as an edit.
    slider->SetValueWithoutNotify(static_cast<float>(editedJumpingAreaPropLevels[i]));
    slider->onValueChanged.Add([self, i](float value) {
      // The index is checked at call time because the vector is a member that can be replaced
      // while the dialog still holds this handler.
      FarmManagerScript* farm = self.get();
      if (farm && i < farm->editedJumpingAreaPropLevels.size())
        farm->editedJumpingAreaPropLevels[i] = static_cast<int>(value);
    });
  }
}

// Before the dialog has filled the levels there is nothing to save, and the handle returned is
// empty. The routine takes its own copy of the levels, so moving a slider during the call does not
// change what is sent.
eng::RoutineHandle FarmManagerScript::SaveJumpingAreaGeneratedPropSettingsCall() {
  if (editedJumpingAreaPropLevels.empty()) return {};
  return StartRoutine(SaveJumpingAreaPropLevelsRoutine(editedJumpingAreaPropLevels),
                      "SaveJumpingAreaGeneratedPropSettingsCall");
}

// Puts the levels into the player's record and redraws the props before the request goes out, so
// the farm changes without waiting for the server. Without the account layer it stops before
// touching the record.
eng::Task<> FarmManagerScript::SaveJumpingAreaPropLevelsRoutine(std::vector<int> levels) {
  MainScript* hub = mainscript.get();
  UserBaseFunctionsScript* account = hub ? hub->userBaseScript.get() : nullptr;
  if (!account) {
    eng::Log::Warn("farm: the prop levels are not saved without the account layer");
    co_return;
  }
  // Runs both before and after the wait, so it looks up the area manager anew each time and does
  // nothing if there is none.
  auto applyLevels = [this] {
    MainScript* h = mainscript.get();
    if (JumpingAreaManagerScript* area = h ? h->jumpingAreaManagerScript.get() : nullptr) area->ApplyBushSpawnCounts();
  };
  PlayerData& data = hub->GetPlayerData();
  if (data.appUser) data.appUser->pellowvarne_user.jumping_area_auto_prop_levels_blob = levels;
  applyLevels();

  // The levels travel as the text of a JSON array in one form field: 3, 0, 2 and 1 become
  // [3,0,2,1].
  FormFields form{{wire::kFieldJumpingAreaPropLevels, eng::json::Json(levels).dump()}};
  co_await account->AppCall(
      UserBaseFunctionsScript::ServerTypeAppServer, wire::kJumpingAreaPropLevelsPath, std::move(form),
      {.auto_add_to_failed_requests = true, .show_internal_and_request_errors = true, .wait_if_no_user_data = true},
      kSavePolicy);
  // The record may hold other levels once the call is over, so the props are drawn again from
  // whatever it has now.
  applyLevels();
}

}  // namespace sheep
