// The barn panel: its 15 sheep buttons (open, locked and premium slots with
// their backgrounds), the locked-slot dialog and the sheep skin chooser on
// the farm's skin chooser panel.
#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "barn_audio/audio_common_sound_effects_script.h"
#include "barn_audio/sheeps_inventory_manager_script.h"
#include "core/main_script.h"
#include "core/player_data.h"
#include "engine/base/random.h"
#include "engine/core/log.h"
#include "engine/runtime/random_sources.h"
#include "engine/scene/world.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "farm/farm_manager_script.h"
#include "farm/farm_records.h"
#include "farm/newest_purchase_first.h"
#include "gameplay/game_play_manager_script.h"
#include "market/market_manager_script.h"
#include "ui/easy_find_in_parent.h"
#include "ui/localized_text.h"
#include "ui/tolvern_warning_manager.h"
#include "ui/vertical_layout_refresh.h"

namespace sheep {
namespace {

using Info = BarnSheepButtonAlternativeBackgroundInfo;
using Row = TolvernWarningManager_TextObject;
using Self = SheepsInventoryManagerScript;

// Both shades share an alpha of 72/255, about 0.28, so a closed slot differs from an open one just
// by its darker grey, 80 against 154.
constexpr eng::Color kClosedShade{80 / 255.f, 80 / 255.f, 80 / 255.f, 72 / 255.f};
constexpr eng::Color kOpenShade{154 / 255.f, 154 / 255.f, 154 / 255.f, 72 / 255.f};
constexpr eng::Color kLockColor{1, 1, 1, 150 / 255.f};
// The icon node is 160 wide for a lock or premium picture and grows to 260 when it serves as the
// parent of a sheep model.
constexpr float kIconSize = 160, kModelHolderSize = 260;

// The entry at a draw of 0..1 (1 gives the last).
template <class T>
const T* Pick(const std::vector<T>& list, double draw01) {
  // An empty list gives null, so callers must test the result. The pointer leads into the list
  // itself and holds just as long as the list is left unchanged.
  if (list.empty()) return nullptr;
  // With four entries a draw of 0.5 gives index 2, while a draw of 1 would give 4 and is held at
  // 3.
  const auto i = std::min(list.size() - 1, static_cast<size_t>(draw01 * static_cast<double>(list.size())));
  return &list[i];
}

// The plain text is set first, so a label without a LocalizedText still shows the English. Where
// there is one, its text and key must both be in place before the refresh.
void SetLabel(eng::Node* label, const std::string& english, const std::string& key) {
  if (!label) return;
  if (auto* text = label->Get<eng::ui::Text>()) text->SetText(english);
  if (auto* localized = label->Get<LocalizedText>()) {
    localized->OriginalEnglishText = english;
    localized->LocalizationKey = key;
    localized->RefreshLocalization();
  }
}

// Fire and forget: the model is placed, or not, without anyone waiting.
eng::Task<> PlaceModel(eng::Task<eng::Ref<eng::Node>> show) { (void)co_await show; }

eng::ui::Image* ImageOf(eng::Node* node) { return node ? node->Get<eng::ui::Image>() : nullptr; }

// A null sprite keeps the picture the node already has. The size is applied even when the node has
// no image, because open slots use the node as a model holder.
void SetIcon(eng::Node* icon, bool enabled, std::shared_ptr<const eng::ui::Sprite> sprite, eng::Color color,
             float size) {
  if (!icon) return;
  if (eng::ui::Image* image = ImageOf(icon)) {
    image->SetEnabled(enabled);
    if (sprite) image->sprite = std::move(sprite);
    image->color = color;
  }
  if (eng::RectTransform* r = icon->rect()) r->SetSizeDelta({size, size});
}

// Stretched over the button, inset by the gap on every side.
void Inset(eng::Node& background, float gap) {
  eng::RectTransform* r = background.rect();
  if (!r) return;
  r->SetAnchors({0, 0}, {1, 1});
  // With the anchors stretched to the parent's corners, the size is relative to the parent: a gap
  // of 10 gives -20, ten units less on either side.
  const eng::Vec2 size{-2 * gap, -2 * gap};
  r->SetSizeDelta(size);
  const eng::Vec2 pivot = r->pivot();
  // The position is that of the pivot, so it has to allow for it. With a gap of 10, a pivot of 0.5
  // gives 10 - 20 * 0.5 = 0, and a pivot of 0 gives 10.
  r->SetAnchoredPosition({gap + size.x * pivot.x, gap + size.y * pivot.y});
}

}  // namespace

// False as well while the hub or the user record is absent, so premium slots stay closed until the
// user is known.
bool SheepsInventoryManagerScript::IsPremium() const {
  MainScript* hub = mainscript.get();
  return hub && hub->GetPlayerData().appUser && hub->GetPlayerData().appUser->top_vip_tier > 0;
}

double SheepsInventoryManagerScript::BarnCapacity() const {
  MainScript* hub = mainscript.get();
  FarmManagerScript* farm = hub ? hub->farmManagerScript.get() : nullptr;
  if (!farm) return 0;
  // A player without a barn in the building list is looked up at level 0; without the farm the
  // capacity is 0.
  int level = 0;
  if (const auto& buildings = hub->GetPlayerData().saved_user_buildings_info)
    for (const auto& b : buildings->user_buildings_info)
      if (b.building_type == protocol::barn::kBarnBuildingType) {
        level = b.level;
        break;
      }
  return farm->GetBuildingStatValue(protocol::barn::kBarnBuildingType, level, protocol::barn::kStatBarnSheepCapacity)
      .first;
}

// Slots count from 0, so a capacity of 4 opens 0 to 3. Premium opens its own range whatever the
// capacity is. DrawBarnSheepButton applies the same rule to values it is handed, so the two must
// change together.
bool SheepsInventoryManagerScript::IsSlotOpen(int sheep_index) const {
  return sheep_index < BarnCapacity() || (IsPremium() && sheep_index >= protocol::barn::kFirstPremiumSlot);
}

UserBarnSheepsInfoResult_Sheep SheepsInventoryManagerScript::SheepOfSlot(int sheep_index) const {
  MainScript* hub = mainscript.get();
  if (hub)
    if (const auto& barn = hub->GetPlayerData().user_barn_sheeps_info_result)
      for (const auto& sheep : barn->user_barn_sheeps_info)
        if (sheep.sheep_index == sheep_index) return sheep;
  // The fallback keeps the slot's index, so a slot without a record can still open the skin
  // chooser for itself.
  return {sheep_index, protocol::barn::kDefaultSheepSkinId};
}

// Used both as the fallback of SkinRecordOf and as the extra entry that OpenSheepSkinChooser adds
// to the owned skins.
UserSheepSkinsInventoryResult_SheepSkin SheepsInventoryManagerScript::DefaultSkinRecord() {
  // The earliest time the server's form can write, so it sorts last.
  return {protocol::barn::kDefaultSheepSkinId, FarmDateTimeText(eng::DateTime::Min().AddSeconds(86400)),
          kDefaultSkinName.english, kDefaultSkinName.key};
}

UserSheepSkinsInventoryResult_SheepSkin SheepsInventoryManagerScript::SkinRecordOf(int sheep_skin_id) const {
  MainScript* hub = mainscript.get();
  if (hub)
    if (const auto& skins = hub->GetPlayerData().user_sheep_skins_inventory_result)
      for (const auto& skin : skins->user_sheep_skins_inventory_info)
        if (skin.sheep_skin_id == sheep_skin_id) return skin;
  // For an id that is not owned, the returned record carries the default skin's id, not the one
  // asked for. The barn button takes just its label from here and picks the model by the sheep's
  // own skin id.
  return DefaultSkinRecord();
}

void SheepsInventoryManagerScript::OpenBarnSheepPanel(bool open) {
  if (barnSheepsPanel) barnSheepsPanel->SetActive(open);
  if (!open) {
    openedFromMap = false;
    // Besides removing the models, this advances each slot's draw number, so a model still loading
    // is discarded when it arrives after the panel closed.
    for (int i = 0; i < kSheepSlots; ++i) DestroyBarnButtonModel(i);
    return;
  }
  // The buttons are drawn from the data already held, so the panel does not wait for the two
  // server checks that follow.
  DrawBarnSheepButtons();
  CheckIfUserSheepSkinsInventoryInfoSameAsServer();
  CheckIfUserBarnSheepsInfoSameAsServer();
  MainScript* hub = mainscript.get();
  if (AudioCommonSoundEffectsScript* sounds = hub ? hub->audioCommonSoundEffectsScript.get() : nullptr) {
    const auto& baas = GamePlayManagerScript::kAmbientSheepSounds;
    eng::Random& random = eng::GameRandom();
    const int which = random.Range(0, static_cast<int>(baas.size()));
    // One random ambient sound is played at a pitch between 0.8 and 1.2, so repeated openings
    // vary; the panel's own sound accompanies it.
    sounds->PlaySoundEffectPitched(baas[static_cast<size_t>(which)], random.Range(0.8f, 1.2f), 1);
    sounds->PlaySoundEffect(kBarnPanelOpenSound);
  }
}

void SheepsInventoryManagerScript::ApplyBackground(eng::Node& button, const Info& info, eng::Color color) {
  eng::Node* background = PartOf(&button, kBackground);
  if (!background) return;
  if (eng::ui::Image* image = ImageOf(background)) {
    image->color = color;
    // A look without a sprite keeps the picture in place and changes just the colour and the
    // inset.
    if (info.sprite) image->sprite = info.sprite;
  }
  Inset(*background, info.edgeGap);
}

void SheepsInventoryManagerScript::CreateBarnSheepButtons() {
  // The buttons are rebuilt as a whole, so old ones go first and the remembered looks with them.
  // Buttons that are already gone are skipped.
  for (const auto& button : createdBarnPanelSheepButtons)
    if (eng::Node* b = button.get()) eng::Destroy(*b);
  createdBarnPanelSheepButtons.clear();
  barnSlotBackgrounds.clear();
  if (!barnSheepsPanelSheepButtonPrototype || !barnSheepsPanelSheepButtonsGrid) {
    eng::Log::Error("barn: no sheep button template or grid in the scene; the barn panel stays empty");
    // The list stays empty here, which DrawBarnSheepButtons recognises by its size.
    return;
  }
  eng::Random& random = eng::GameRandom();
  for (int i = 0; i < kSheepSlots; ++i) {
    eng::Node& button = eng::Instantiate(*barnSheepsPanelSheepButtonPrototype, barnSheepsPanelSheepButtonsGrid.get());
    if (const Info* info = Pick(barnSheepButtonAlternativeBackgroundInfos, random.Value01())) {
      // New buttons start with a closed colour; the draw that follows recolours the open ones. A
      // look without closed colours gets white, which leaves the sprite untinted.
      const eng::Color* color = Pick(info->closedColors, random.Value01());
      ApplyBackground(button, *info, color ? *color : eng::Color::White());
      // Remembered so that a later draw of the closed slot picks from the colours of the look it
      // already wears.
      barnSlotBackgrounds[i] = *info;
    }
    button.SetActive(true);
    // The position in this list is the slot index that the other methods use.
    createdBarnPanelSheepButtons.emplace_back(&button);
  }
}

void SheepsInventoryManagerScript::DrawBarnSheepButtons() {
  // One destroyed button is enough to rebuild all of them, since the list must hold a live button
  // at each slot index.
  const bool complete = createdBarnPanelSheepButtons.size() == static_cast<size_t>(kSheepSlots) &&
                        std::all_of(createdBarnPanelSheepButtons.begin(), createdBarnPanelSheepButtons.end(),
                                    [](const eng::Ref<eng::Node>& b) { return static_cast<bool>(b); });
  if (!complete) CreateBarnSheepButtons();
  // Creation may have failed for lack of a template or grid, and the loop below dereferences each
  // entry.
  if (createdBarnPanelSheepButtons.size() != static_cast<size_t>(kSheepSlots)) return;
  // Read once, so all slots of this pass are judged by the same premium state and capacity.
  const bool premium = IsPremium();
  const double capacity = BarnCapacity();
  // A copy of the game's generator: the closed slots' one draw leaves its sequence as it was.
  eng::Random copy = eng::GameRandom();
  // All closed slots share this draw. At 0.5, a look with two closed colours gives its second, and
  // one with three also gives its second.
  const double closedPick = copy.Value01();
  for (int i = 0; i < kSheepSlots; ++i) DrawBarnSheepButton(i, *createdBarnPanelSheepButtons[i], premium, capacity, closedPick);
  if (VerticalLayoutRefresh* refresh = barnSheepsPanelVerticalLayoutRefresh.get()) refresh->SetDirty();
}

void SheepsInventoryManagerScript::DrawBarnSheepButton(int i, eng::Node& button, bool premium, double capacity,
                                                       double closedPick) {
  const UserBarnSheepsInfoResult_Sheep sheep = SheepOfSlot(i);
  const UserSheepSkinsInventoryResult_SheepSkin skin = SkinRecordOf(sheep.sheep_skin_id);
  // Must come before the model is started below: it advances the slot's draw number, and the new
  // model is given the advanced number. In the other order the new model would count as outdated.
  DestroyBarnButtonModel(i);
  const bool open = i < capacity || (premium && i >= protocol::barn::kFirstPremiumSlot);
  if (open) {
    // The generator is seeded by the skin, so a given skin gets the same look and colour on each
    // redraw and in whichever slot it stands, as long as the list of looks stays the same. An
    // override replaces the seed: skin 2 uses 10039.
    auto seeded = backgroundSeedOverrides.find(sheep.sheep_skin_id);
    eng::Random same(seeded != backgroundSeedOverrides.end() ? seeded->second
                                                             : static_cast<uint64_t>(sheep.sheep_skin_id));
    if (const Info* info = Pick(barnSheepButtonAlternativeBackgroundInfos, same.Value01())) {
      const eng::Color* color = Pick(info->openColors, same.Value01());
      // Replaces the look chosen at creation, so if the slot closes later its closed colour comes
      // from the look then on the button.
      barnSlotBackgrounds[i] = *info;
      ApplyBackground(button, *info, color ? *color : eng::Color::White());
    }
  } else if (auto recorded = barnSlotBackgrounds.find(i); recorded != barnSlotBackgrounds.end()) {
    // A closed slot keeps its sprite and inset; just the colour is set again.
    if (const eng::Color* color = Pick(recorded->second.closedColors, closedPick))
      if (eng::ui::Image* image = ImageOf(PartOf(&button, kBackground))) image->color = *color;
  }
  if (eng::ui::Image* shade = ImageOf(PartOf(&button, kShade))) shade->color = open ? kOpenShade : kClosedShade;
  if (eng::Node* decoration = PartOf(&button, kOpenDecoration)) decoration->SetActive(open);

  auto* click = button.Get<eng::ui::Button>();
  // Buttons are reused between draws. Without this, handlers would pile up and a slot that has
  // opened would still show its locked dialog.
  if (click) click->onClick.RemoveAll();
  // The handlers hold this reference and test it at the click, so a click after the manager has
  // gone does nothing.
  eng::Ref<Self> self = this;
  eng::Node* icon = PartOf(&button, kIcon);
  eng::Node* label = PartOf(&button, kNameLabel);
  // Closed slots in the premium range lead to the premium offer, the other closed ones to the hint
  // about upgrading the barn, so this case has to be tested first.
  if (!open && i >= protocol::barn::kFirstPremiumSlot) {
    SetIcon(icon, true, premium_icon_sprite, eng::Color::White(), kIconSize);
    SetLabel(label, kPremiumSlotText.english, kPremiumSlotText.key);
    if (click)
      click->onClick.Add([self] {
        MainScript* hub = self ? self->mainscript.get() : nullptr;
        if (MarketManagerScript* market = hub ? hub->marketManagerScript.get() : nullptr)
          market->ShowInfoAboutCurrentUserPremium();
      });
  } else if (!open) {
    SetIcon(icon, true, lock_icon_sprite, kLockColor, kIconSize);
    SetLabel(label, kLockedSlotText.english, kLockedSlotText.key);
    if (click)
      click->onClick.Add([self] {
        if (Self* s = self.get()) s->ShowLockedSheepSlotInfo();
      });
  } else {
    // The image is switched off but the node stays, enlarged, as the parent under which the model
    // is placed.
    SetIcon(icon, false, nullptr, eng::Color::White(), kModelHolderSize);
    SetLabel(label, skin.header_text, skin.header_text_localization_key);
    StartRoutine(ShowBarnButtonModel(i, barnButtonDraws_[static_cast<size_t>(i)], sheep.sheep_skin_id),
                 "ShowBarnButtonModel");
    // Copied for the handler, which outlives the local sheep record.
    const int index = sheep.sheep_index;
    if (click)
      click->onClick.Add([self, index] {
        if (Self* s = self.get()) s->OpenSheepSkinChooser(index);
      });
  }
}

void SheepsInventoryManagerScript::ShowLockedSheepSlotInfo() {
  MainScript* hub = mainscript.get();
  TolvernWarningManager* dialogs = hub ? hub->tolvernWarningManager.get() : nullptr;
  if (!dialogs) return;
  WarningRows rows;
  rows.emplace_back(Row(TextType::HeaderText, kLockedSlotHeader.english, kLockedSlotHeader.key));
  rows.emplace_back(Row(TextType::NormalText, kLockedSlotBody.english, kLockedSlotBody.key));
  rows.emplace_back(Row(TextType::WhiteButton, kLockedSlotOk.english, kLockedSlotOk.key, {}, {}, true));
  dialogs->OpenCustomWarning(std::move(rows), TolvernWarningManager::kStylePlain, false, {});
}

// Borrows the farm's building skin chooser: the farm prepares the grid, one item per skin is
// cloned into it, and the panel is shown once the items exist. Picking an item changes the skin of
// the sheep passed in.
void SheepsInventoryManagerScript::OpenSheepSkinChooser(int sheep_index) {
  MainScript* hub = mainscript.get();
  FarmManagerScript* farm = hub ? hub->farmManagerScript.get() : nullptr;
  if (!farm) return;
  farm->CheckIfUserDecorationSkinsInventoryInfoSameAsServer();
  farm->CheckIfSavedPlacedDecorationsStateSameAsServer();
  // The template is dereferenced right after this, so a failed preparation has to end here.
  if (!farm->PrepareBuildingSkinChooserPanelGrid()) {
    eng::Log::Warn("barn: no sheep skin chooser without the farm's chooser panel");
    return;
  }
  eng::Node& templ = *farm->buildingSkinChooserPanelSkinItemPrototype;
  // The clones carry an active picture object, whose image stays off under the model.
  if (eng::Node* picture = PartOf(&templ, 1)) picture->SetActive(true);

  // A copy, so adding the default skin and sorting leave the player's inventory alone. Without an
  // inventory the chooser still offers the default skin.
  std::vector<UserSheepSkinsInventoryResult_SheepSkin> skins;
  if (const auto& owned = hub->GetPlayerData().user_sheep_skins_inventory_result)
    skins = owned->user_sheep_skins_inventory_info;
  skins.push_back(DefaultSkinRecord());
  SortNewestPurchaseFirst(skins);

  eng::Ref<Self> self = this;
  for (const auto& skin : skins) {
    eng::Node& item = eng::Instantiate(templ, farm->buildingSkinChooserPanelSkinsGrid.get());
    SetLabel(PartOf(&item, 0), skin.header_text, skin.header_text_localization_key);
    eng::Node* picture = PartOf(&item, 1);
    if (eng::ui::Image* image = ImageOf(picture)) image->SetEnabled(false);
    // The click handler runs long after this loop and its list are gone, so it captures the id by
    // value.
    const int skinId = skin.sheep_skin_id;
    if (auto* button = item.Get<eng::ui::Button>()) {
      button->onClick.RemoveAll();
      button->onClick.Add([self, sheep_index, skinId] {
        if (Self* s = self.get()) s->ChangeSheepSkinCall(sheep_index, skinId);
      });
    }
    // Loading is not awaited, so the panel can open with labels while pictures are still arriving.
    // The model stands still, at sorting order 21, and is recorded in no parts list.
    if (picture)
      StartRoutine(PlaceModel(AsyncShowSheepPrefabUnderTransform(skinId, picture, 21, false, nullptr, true, false, 0,
                                                                 true, 1)),
                   "AsyncShowSheepPrefabUnderTransform");
    item.SetActive(true);
  }
  farm->SetBuildingSkinChooserPanelTitle(kChooserHeader.english, kChooserHeader.key);
  farm->ShowBuildingSkinChooserPanel(false);
}

}  // namespace sheep
