// The building skin chooser: the kind's owned skins and its default skin on
// the shared skin chooser panel, and the skin change call. The panel filling
// here serves every chooser that shares the panel.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core/app_call.h"
#include "core/main_script.h"
#include "core/player_data.h"
#include "core/server_answers.h"
#include "core/user_base_functions_script.h"
#include "engine/core/log.h"
#include "engine/scene/world.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "farm/building_info_texts.h"
#include "farm/buildings_database_script.h"
#include "farm/farm_manager_script.h"
#include "farm/newest_purchase_first.h"
#include "market/market_manager_script.h"
#include "protocol/building_economy.h"
#include "protocol/farm.h"
#include "ui/easy_find_in_parent.h"
#include "ui/localized_text.h"
#include "ui/localized_text_paragraph.h"
#include "ui/vertical_layout_refresh.h"

namespace sheep {
namespace {

namespace wire = protocol::building_economy;
using Skin = UserBuildingSkinsInventoryResult_BuildingSkin;

// Any error answer brings back the server's records.
constexpr CallPolicy kSkinChangePolicy{.apply_objectives = true, .repair = CallRepair::OnErrorAnswer};

// Both the extra default entry in ChooserSkins and the panel title in OpenBuildingSkinChooser
// depend on this test, so a kind missing from the list gets neither.
bool HasDefaultSkin(int kind) {
  return std::ranges::find(wire::kKindsWithDefaultSkin, kind) != std::end(wire::kKindsWithDefaultSkin);
}

// The kind's owned skins, then its default skin; latest purchase first, equal
// times in that order (an unreadable time counts as the smallest).
std::vector<Skin> ChooserSkins(const PlayerData& data, int kind) {
  std::vector<Skin> skins;
  // No fetched inventory is treated like an empty one: a kind with a default skin still offers
  // that one.
  if (data.user_building_skins_inventory_result)
    for (const Skin& s : data.user_building_skins_inventory_result->user_building_skins_inventory_info)
      if (s.building_type == kind) skins.push_back(s);
  const building_texts::KindTexts* texts = building_texts::ForKind(kind);
  // The default skin is no inventory record, so one is made up here. Its purchase time is one day
  // after the smallest DateTime, which sorts it behind every owned skin with a later time.
  if (HasDefaultSkin(kind) && texts)
    skins.emplace_back(kind, wire::kDefaultBuildingSkinId, FarmDateTimeText(eng::DateTime::Min().AddSeconds(86400)),
                       texts->defaultSkinName.english, texts->defaultSkinName.key);
  SortNewestPurchaseFirst(skins);
  return skins;
}

void SetLabel(eng::Node* label, const std::string& english, const std::string& key) {
  if (!label) return;
  // The English text goes in directly, so a node without LocalizedText still shows it; where there
  // is one, the refresh below runs after both of its fields are set.
  if (auto* text = label->Get<eng::ui::Text>()) text->SetText(english);
  if (auto* localized = label->Get<LocalizedText>()) {
    localized->OriginalEnglishText = english;
    localized->LocalizationKey = key;
    localized->RefreshLocalization();
  }
}

// Keeps the catalogue picture's proportions on the image.
void KeepProportions(eng::Node& image, eng::Vec2 scale) {
  // The factor multiplies the scale the node already has, so call this once per fresh clone; a
  // second call would squeeze the picture again.
  eng::Vec3 s = image.transform().localScale();
  // Only the shorter side shrinks: a catalogue scale of 200 by 100 halves y, 50 by 100 halves x,
  // and equal sides change nothing. The zero test keeps a scale of 0 by 0 from dividing by zero.
  if (scale.x > scale.y)
    s.y *= scale.y / scale.x;
  else if (scale.y != 0)
    s.x *= scale.x / scale.y;
  s.z = 0;
  image.transform().SetLocalScale(s);
}

}  // namespace

// First step of filling the shared panel; the entries, the title and ShowBuildingSkinChooserPanel
// follow. On false nothing was touched, neither the old entries nor the flag.
bool FarmManagerScript::PrepareBuildingSkinChooserPanelGrid() {
  if (!buildingSkinChooserPanelSkinsGrid || !buildingSkinChooserPanelSkinItemPrototype) return false;
  ClearBuildingSkinChooserPanelGrid();
  // Cleared for whichever chooser fills the panel next; OpenBuildingSkinChooser sets it again
  // after this call. Otherwise ReopenBuildingSkinChooser could replace another chooser's entries
  // with building skins.
  skinChooserPanelHoldsBuildingSkins = false;
  eng::Node& templ = *buildingSkinChooserPanelSkinItemPrototype;
  // Clones copy the template's state, so each entry starts inactive with its picture part hidden,
  // until AddBuildingSkinChooserPanelEntry has filled it.
  templ.SetActive(false);
  if (const auto* parts = templ.Get<EasyFindInParent>(); parts && parts->Part(1)) parts->Part(1)->SetActive(false);
  return true;
}

void FarmManagerScript::AddBuildingSkinChooserPanelEntry(const SkinChooserPanelEntry& entry) {
  if (!buildingSkinChooserPanelSkinsGrid || !buildingSkinChooserPanelSkinItemPrototype) return;
  eng::Node& item = eng::Instantiate(*buildingSkinChooserPanelSkinItemPrototype, buildingSkinChooserPanelSkinsGrid.get());
  // Part 0 of the item is its label and part 1 its picture. A missing part only drops that piece;
  // the entry and its button still work.
  const auto* parts = item.Get<EasyFindInParent>();
  SetLabel(parts ? parts->Part(0) : nullptr, entry.header_text, entry.header_text_localization_key);
  eng::Node* picture = parts ? parts->Part(1) : nullptr;
  auto* image = picture ? picture->Get<eng::ui::Image>() : nullptr;
  // A skin the catalogue does not know keeps the template's scale and shows no picture.
  if (BuildingsDatabaseScript* catalogue = buildingDatabaseScript.get()) {
    // Without an image the lookup gets no targets but still runs, so the scale can be applied to a
    // picture node that carries no Image.
    const BuildingDatabaseObject* found = catalogue->FindBuildingDatabaseObject(
        entry.genericType, entry.catalogue_type, entry.skin_id, image ? UiImageTargets{image} : UiImageTargets{}, {},
        true);
    if (found && picture) KeepProportions(*picture, found->scale);
    MainScript* hub = mainscript.get();
    if (MarketManagerScript* market = hub ? hub->marketManagerScript.get() : nullptr; market && found && image)
      market->LateCorrectionForMarketItemProductNonSquareImageSprite(*catalogue, *found, *image);
  }
  if (auto* button = item.Get<eng::ui::Button>()) {
    // The clone's button must run this entry's choice alone, so listeners that came with the
    // template are dropped first.
    button->onClick.RemoveAll();
    button->onClick.Add(entry.onChoose);
  }
  // Activated last, so the entry appears with its label, picture and button already set.
  item.SetActive(true);
}

void FarmManagerScript::SetBuildingSkinChooserPanelTitle(const std::string& english, const std::string& key) {
  LocalizedTextParagraph* title = buildingSkinChooserPanelHeaderText.get();
  if (!title) return;
  // Both lists are replaced by a single element, so the key and the English text stay paired at
  // index 0 whatever the previous title held.
  title->LocalizationKeys = {key};
  title->OriginalEnglishTexts = {english};
  title->RefreshLocalization();
}

void FarmManagerScript::ShowBuildingSkinChooserPanel(bool showNoItemWarning) {
  if (buildingSkinChooserPanel) buildingSkinChooserPanel->SetActive(true);
  // Set in both directions, because the panel is shared and may still carry the warning from
  // another chooser.
  if (buildingSkinChooserPanel_NoItemWarning) buildingSkinChooserPanel_NoItemWarning->SetActive(showNoItemWarning);
  if (buildingSkinChooserPanelVerticalLayoutRefresh) buildingSkinChooserPanelVerticalLayoutRefresh->SetDirty();
}

void FarmManagerScript::OpenBuildingSkinChooser(int building_type, int building_slot_index) {
  MainScript* hub = mainscript.get();
  if (!hub) return;
  CheckIfUserBuildingSkinsInventoryInfoSameAsServer();
  // Remembered for ReopenBuildingSkinChooser, which repeats the call with the same kind and slot.
  skinChooserBuildingType = building_type;
  skinChooserBuildingSlotIndex = building_slot_index;
  if (!PrepareBuildingSkinChooserPanelGrid()) {
    eng::Log::Warn("farm: no building skin chooser without its panel");
    return;
  }
  // Must come after PrepareBuildingSkinChooserPanelGrid, which resets the flag.
  skinChooserPanelHoldsBuildingSkins = true;
  eng::Ref<FarmManagerScript> self = this;
  for (const Skin& skin : ChooserSkins(hub->GetPlayerData(), building_type)) {
    // Copied out because the button outlives the loop's skin list. The callback likewise holds a
    // Ref and does nothing if the farm script is gone when the button is tapped.
    const int skinId = skin.building_skin_id;
    AddBuildingSkinChooserPanelEntry(
        {skin.header_text, skin.header_text_localization_key, GenericType::Building, skin.building_type, skinId,
         [self, building_type, building_slot_index, skinId] {
           if (FarmManagerScript* farm = self.get()) farm->ChangeBuildingSkinCall(building_type, building_slot_index, skinId);
         }});
  }
  const building_texts::KindTexts* texts = building_texts::ForKind(building_type);
  // For a kind without a default skin or texts the header keeps the title it last had.
  if (HasDefaultSkin(building_type) && texts)
    SetBuildingSkinChooserPanelTitle(texts->chooserTitle.english, texts->chooserTitle.key);
  ShowBuildingSkinChooserPanel(false);
}

void FarmManagerScript::ReopenBuildingSkinChooser() {
  if (!skinChooserPanelHoldsBuildingSkins) return;
  OpenBuildingSkinChooser(skinChooserBuildingType, skinChooserBuildingSlotIndex);
}

eng::RoutineHandle FarmManagerScript::ChangeBuildingSkinCall(int building_type, int building_slot_index,
                                                             int building_skin_id) {
  // The panel closes and empties before the record is looked up, so a choice closes it even when
  // there is no building to change.
  if (buildingSkinChooserPanel) buildingSkinChooserPanel->SetActive(false);
  ClearBuildingSkinChooserPanelGrid();
  MainScript* hub = mainscript.get();
  PlayerData* data = hub ? &hub->GetPlayerData() : nullptr;
  auto* record = data && data->saved_user_buildings_info
                     ? data->saved_user_buildings_info->FindBuilding(building_type, building_slot_index)
                     : nullptr;
  if (!record) {
    eng::Log::Warn("farm: no building record for the skin change; nothing is changed or sent");
    return {};
  }
  // The new skin is stored locally before the server answers; the routine below sends it, and its
  // closing checks run whatever the answer was.
  record->building_skin_id = building_skin_id;
  data->buildings_state_save_counter += 1;
  return StartRoutine(ChangeBuildingSkinRoutine(building_type, building_slot_index, building_skin_id),
                      "ChangeBuildingSkinCall");
}

eng::Task<> FarmManagerScript::ChangeBuildingSkinRoutine(int building_type, int building_slot_index,
                                                         int building_skin_id) {
  MainScript* hub = mainscript.get();
  UserBaseFunctionsScript* account = hub ? hub->userBaseScript.get() : nullptr;
  if (!account) co_return;
  FormFields form = BuildingCallForm(building_type, building_slot_index);
  form.emplace(protocol::farm::kFieldBuildingSkinId, std::to_string(building_skin_id));
  AppCallResult r = co_await account->AppCall(
      UserBaseFunctionsScript::ServerTypeAppServer, protocol::farm::kBuildingSkinChangePath, std::move(form),
      {.show_internal_and_request_errors = true, .wait_if_no_user_data = true}, kSkinChangePolicy);

  // The main script may have gone while the call was waiting, so the pointer from before the
  // co_await is not used again.
  hub = mainscript.get();
  if (!hub) co_return;
  if (r.ok()) {
    PlayerData& data = hub->GetPlayerData();
    // Only the save counter is taken from the answer; the skin itself was already set by
    // ChangeBuildingSkinCall.
    if (auto answer = r.Read<BuyUpgradeBuildingCall_Result>(); answer && data.appUser)
      data.appUser->pellowvarne_user.buildings_state_save_counter = answer->buildings_state_save_counter;
  }
  CheckIfSavedBuildingsStateSameAsServer();
  CheckIfBuildingUpgradesHasFinished();
  DrawFarmBuildings();
}

}  // namespace sheep
