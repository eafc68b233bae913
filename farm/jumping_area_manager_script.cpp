/*
 * Puts the row of sheep for a game in front of the fence, shows the plants and rocks around the
 * jumping area, and lets the player change the fence. DrawGameSheeps clears the old row, settles
 * the skins and starts a routine that adds sheep to the game's list, which ClearGameSheeps empties
 * again. A fence choice is written to the local building record first and then sent to the server;
 * the farm's redraw afterwards leads back to DrawFenceSkin. Routines look the hub and its scripts
 * up again after a wait, since these can be gone by then.
 */
#include "farm/jumping_area_manager_script.h"

#include <algorithm>
#include <string>
#include <utility>

#include "core/app_call.h"
#include "core/main_script.h"
#include "core/player_data.h"
#include "core/server_answers.h"
#include "core/user_base_functions_script.h"
#include "engine/runtime/random_sources.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "farm/buildings_database_script.h"
#include "farm/farm_manager_script.h"
#include "farm/newest_purchase_first.h"
#include "protocol/farm.h"
#include "ui/localized_text.h"
#include "ui/localized_text_paragraph.h"
#include "ui/vertical_layout_refresh.h"
#include "engine/anim/sprite_skin.h"
#include "engine/core/log.h"
#include "engine/scene/world.h"
#include "gameplay/game_play_manager_script.h"
#include "gameplay/game_sheep_object_script.h"
#include "ui/easy_find_in_parent.h"

namespace sheep {
namespace {

// Any error answer brings back the server's records.
constexpr CallPolicy kFenceChangePolicy{.repair = CallRepair::OnErrorAnswer};

// The skin of the barn's sheep in that slot; an empty slot (or no barn list)
// gets the default skin.
int BarnSkinAt(const PlayerData& data, int slot) {
  if (!data.user_barn_sheeps_info_result) return JumpingAreaManagerScript::kDefaultSheepSkinId;
  for (const auto& entry : data.user_barn_sheeps_info_result->user_barn_sheeps_info)
    if (entry.sheep_index == slot) return entry.sheep_skin_id;
  return JumpingAreaManagerScript::kDefaultSheepSkinId;
}

}  // namespace

void JumpingAreaManagerScript::VisitRefs(eng::RefVisitor& v) {
  v(mainscript);
  v(fenceHolderTransform);
  v(gameSheepsHolder);
  v(gameSheepPrototype);
  v(sheepSkinTemplates);
  for (eng::RefBase* r : std::initializer_list<eng::RefBase*>{
           &edgeBushesParent, &edgeRocksParent, &edgeBigBushesParent, &edgeTreesParent, &innerBushesParent,
           &innerRocksParent, &innerBigBushesParent, &innerTreesParent, &centerBushesParent, &centerRocksParent,
           &centerBigBushesParent, &centerTreesParent, &fenceSpriteRenderer})
    v(*r);
}

void JumpingAreaManagerScript::DrawGameSheeps(int sheepCountMultiplier) {
  // Also stops a draw that is still running, so two calls in a row do not mix their sheep.
  ClearGameSheeps(true);
  MainScript* hub = mainscript.get();
  GamePlayManagerScript* game = hub ? hub->gamePlayManagerScript.get() : nullptr;
  if (!game || !gameSheepPrototype || !gameSheepsHolder || !fenceHolderTransform) {
    eng::Log::Warn("jumping area: no game sheep without the hub, the game, the sheep template and the fence");
    return;
  }
  const PlayerData& data = hub->GetPlayerData();
  // Slots from kFirstPremiumSlot on show their barn skin to players with a VIP tier; for others
  // they get the default skin, whatever the barn holds.
  const bool isPremium = data.appUser && data.appUser->top_vip_tier > 0;
  std::array<int, kSheepPerMultiplier> skinIds{};
  for (int slot = 0; slot < kSheepPerMultiplier; ++slot)
    skinIds[slot] = slot >= kFirstPremiumSlot && !isPremium ? kDefaultSheepSkinId : BarnSkinAt(data, slot);
  // The skins are copied into the routine, so a change in the barn while it runs does not alter
  // the row. A negative multiplier counts as 0 and draws no sheep.
  drawGameSheepsRoutine_.handle =
      StartRoutine(DrawGameSheepsRoutine(kSheepPerMultiplier * std::max(0, sheepCountMultiplier), skinIds),
                   "DrawGameSheeps");
}

// One sheep after another: a skin whose template is still loading holds up
// the ones behind it. Skins already loaded are drawn at once.
eng::Task<> JumpingAreaManagerScript::DrawGameSheepsRoutine(int totalSheepCountToDraw,
                                                            std::array<int, kSheepPerMultiplier> skinIds) {
  for (int i = 0; i < totalSheepCountToDraw; ++i) {
    // The skins repeat along the row: the sheep at index kSheepPerMultiplier wears the skin of
    // slot 0 again.
    eng::Task<eng::Ref<eng::Node>> find = SheepSkinTemplateFor(skinIds[i % kSheepPerMultiplier]);
    const eng::Ref<eng::Node> skinTemplate = co_await find;
    // The template may have taken time to load, so the hub, the game and the scene nodes are
    // checked anew. If one is missing, the rest of the row is dropped.
    MainScript* hub = mainscript.get();
    GamePlayManagerScript* game = hub ? hub->gamePlayManagerScript.get() : nullptr;
    if (!game || !gameSheepPrototype || !gameSheepsHolder || !fenceHolderTransform) co_return;
    // A sheep that could not be made is left out of the list, but the next one still takes its own
    // place in the row.
    if (GameSheepObjectScript* sheep = CreateGameSheep(i, skinTemplate.get()))
      game->createdGameSheepObjects.emplace_back(sheep);
  }
}

// The catalogue's template, loaded first when it is not yet; the scene's list
// when the catalogue has no such skin or its template cannot be loaded.
eng::Task<eng::Ref<eng::Node>> JumpingAreaManagerScript::SheepSkinTemplateFor(int skinId) {
  MainScript* hub = mainscript.get();
  FarmManagerScript* farm = hub ? hub->farmManagerScript.get() : nullptr;
  BuildingsDatabaseScript* catalogue = farm ? farm->buildingDatabaseScript.get() : nullptr;
  const BuildingDatabaseObject* entry =
      catalogue ? catalogue->FindBuildingDatabaseObject(GenericType::Sheep, kSheepCatalogueType, skinId) : nullptr;
  // This way out does not wait, which is why loaded skins appear at once.
  if (entry && entry->loaded_template) co_return entry->loaded_template;
  if (entry && entry->is_template) {
    eng::Task<SkinTemplateLookup> load =
        catalogue->GetTemplateForBuilding(GenericType::Sheep, kSheepCatalogueType, skinId);
    const SkinTemplateLookup loaded = co_await load;
    // A failed load does not end the search; it falls through to the scene's list below.
    if (loaded.loadedTemplate) co_return loaded.loadedTemplate;
  }
  co_return eng::Ref<eng::Node>(SceneListSkin(skinId));
}

// Makes one sheep at place i of the row, counted from the fence. A null skin template still gives
// a sheep, just without its skin fields set.
GameSheepObjectScript* JumpingAreaManagerScript::CreateGameSheep(int i, eng::Node* skinTemplate) {
  eng::Node& node = eng::Instantiate(*gameSheepPrototype, gameSheepsHolder.get());
  eng::Transform& t = node.transform();
  // At the fence, turned as the holder is; then moved back to its place in the row.
  t.SetPosition(fenceHolderTransform->transform().position());
  t.SetLocalEulerAngles({});
  // Setting the world position first turns the fence's place into the local coordinates of the
  // sheep's holder, and the offsets are then taken from there. If the distance to the fence were 5
  // and the spacing 2, sheep 0, 1 and 2 would stand 5, 7 and 9 to the left.
  const eng::Vec3 at = t.localPosition();
  t.SetLocalPosition({at.x - kLeftDistanceToFence - kDistanceBetweenWaitingSheeps * static_cast<float>(i),
                      at.y + kYDifferenceToFence, at.z});
  node.SetActive(true);

  eng::Node* skin = skinTemplate ? CloneSkin(node, *skinTemplate) : nullptr;
  const eng::Vec3 local = t.localEulerAngles(), world = t.eulerAngles();
  // Takes out the holder's own turn so that the sheep ends at 180 degrees around y in the world.
  // Under a holder turned by 30, local 0 and world 30 give local 150, which is 180 in the world.
  t.SetLocalEulerAngles({local.x, local.y + 180 - world.y, local.z});

  auto* sheep = node.Get<GameSheepObjectScript>();
  // The node is already in the scene here, so it has to be destroyed before leaving, or a sheep
  // that nobody tracks would remain.
  if (!sheep) {
    eng::Log::Error("jumping area: the sheep template has no game sheep component");
    eng::Destroy(node);
    return nullptr;
  }
  sheep->sheepUsageType = SheepUsageType::Game;
  if (skin) {
    sheep->sheepSkinTransform = skin;
    // The skin's part 0 carries the animator and the sprite skin. A skin without that part leaves
    // both fields null.
    const auto* parts = skin->Get<EasyFindInParent>();
    eng::Node* animator = parts ? parts->Part(0) : nullptr;
    sheep->sheepSkinAnimator = animator;
    sheep->spriteSkinComponent = animator ? animator->Get<eng::SpriteSkin>() : nullptr;
  }
  sheep->SetVisible(true);
  return sheep;
}

// An id outside the list and an empty entry both fall back to the default skin. Null comes back
// when that one is missing too.
eng::Node* JumpingAreaManagerScript::SceneListSkin(int skinId) const {
  auto templateFor = [this](int id) -> eng::Node* {
    return id >= 0 && static_cast<size_t>(id) < sheepSkinTemplates.size() ? sheepSkinTemplates[id].get() : nullptr;
  };
  eng::Node* templ = templateFor(skinId);
  if (!templ) templ = templateFor(kDefaultSheepSkinId);
  if (!templ) eng::Log::Warn("jumping area: no sheep skin template for skin " + std::to_string(skinId));
  return templ;
}

eng::Node* JumpingAreaManagerScript::CloneSkin(eng::Node& sheep, const eng::Node& templ) const {
  eng::Node& skin = eng::Instantiate(templ, &sheep);
  // The clone is put at the sheep's own origin without a turn of its own, so an offset stored in
  // the template does not shift it. The template's scale is kept.
  skin.transform().SetLocalPosition({});
  skin.transform().SetLocalEulerAngles({});
  skin.SetActive(true);
  return &skin;
}

// Ends the current row of sheep. It can be called with no row there, and without a game it just
// stops the drawing routine.
void JumpingAreaManagerScript::ClearGameSheeps(bool withFade) {
  // This has to come first: a routine still waiting for a template would otherwise add sheep to
  // the list emptied below.
  StopRoutine(drawGameSheepsRoutine_.handle);  // no more sheep for a game that is over
  MainScript* hub = mainscript.get();
  GamePlayManagerScript* game = hub ? hub->gamePlayManagerScript.get() : nullptr;
  if (!game) return;
  for (auto& ref : game->createdGameSheepObjects) {
    GameSheepObjectScript* sheep = ref.get();
    if (!sheep) continue;
    // Both flags are set before SetVisible, so they are in place when the sheep starts to
    // disappear.
    sheep->cleared = true;
    sheep->skipFadeInAnimation = !withFade;
    sheep->SetVisible(false);
    // The nodes outlive the list by kClearedSheepDestroySeconds, which leaves time for the fade.
    // The list is emptied at once, so a new row can be built meanwhile.
    eng::World::Current().DestroyAfter(sheep->node(), kClearedSheepDestroySeconds);
  }
  game->createdGameSheepObjects.clear();
}

// ---- Fence and generated props ----

namespace {

namespace wire = protocol::farm;
using J = JumpingAreaManagerScript;

// Names the three rings of one prop kind as pointers to members, so ApplyBushSpawnCounts can treat
// the kinds in one loop.
struct PropKindGroups {
  eng::Ref<eng::Node> J::*edge;
  eng::Ref<eng::Node> J::*inner;
  eng::Ref<eng::Node> J::*center;
};
// In the order of the saved levels.
constexpr PropKindGroups kPropKindGroups[kJumpingAreaPropKinds] = {
    {&J::edgeBushesParent, &J::innerBushesParent, &J::centerBushesParent},
    {&J::edgeRocksParent, &J::innerRocksParent, &J::centerRocksParent},
    {&J::edgeBigBushesParent, &J::innerBigBushesParent, &J::centerBigBushesParent},
    {&J::edgeTreesParent, &J::innerTreesParent, &J::centerTreesParent},
};

void ShowGroup(const eng::Ref<eng::Node>& group, bool show) {
  if (group) group->SetActive(show);
}

// Returns a pointer into the player's saved records, open to changes. It must not be used after a
// wait, because those records can be replaced.
UserBuildingsInfoResult_UserBuildingInfoObject* FenceRecord(PlayerData& data) {
  if (!data.saved_user_buildings_info) return nullptr;
  return data.saved_user_buildings_info->FindBuilding(J::kJumpingAreaBuildingType, J::kFenceSlotIndex);
}

// One entry of the fence chooser, read from the decoration skin inventory.
struct FenceChoice {
  int decoration_skin_id = 0;
  int decoration_type = 0;
  std::string purchase_time;
  std::string header_text;
  std::string header_text_localization_key;
};
ENG_JSON_FIELDS(FenceChoice, decoration_skin_id, decoration_type, purchase_time, header_text,
                header_text_localization_key)

FenceChoice DefaultFence() {
  // The earliest possible date puts the default fence behind the owned ones when the newest come
  // first.
  return {J::kDefaultFenceSkinId, J::kFenceDecorationType, FarmDateTimeText(eng::DateTime::Min()),
          J::kDefaultFenceName, J::kDefaultFenceNameKey};
}

// Owned fences and the default fence, newest first; equal times keep their
// order, so the default fence follows every owned one.
std::vector<FenceChoice> FenceChoices(const PlayerData& data) {
  std::vector<FenceChoice> choices;
  const auto& inventory = data.user_decoration_skins_inventory_result;
  if (inventory)
    for (const auto& skin : inventory->user_decoration_skins_inventory_info)
      if (skin.decoration_type == J::kFenceDecorationType)
        choices.push_back({skin.decoration_skin_id, skin.decoration_type, skin.purchase_time, skin.header_text,
                           skin.header_text_localization_key});
  // Added for every player, so the list is never empty, even without a loaded inventory.
  choices.push_back(DefaultFence());
  SortNewestPurchaseFirst(choices);
  return choices;
}

// One entry of the farm's skin chooser panel; its click changes the fence
// while the area still exists.
void AddFenceChoice(FarmManagerScript& farm, const FenceChoice& choice, eng::Ref<JumpingAreaManagerScript> area) {
  // The click keeps a copy of the id, not the choice, because the list of choices ends with
  // OpenFenceSkinChooser, long before the player taps.
  const int skinId = choice.decoration_skin_id;
  farm.AddBuildingSkinChooserPanelEntry({choice.header_text, choice.header_text_localization_key,
                                         GenericType::Decoration, J::kFenceDecorationType, skinId, [area, skinId] {
                                           if (JumpingAreaManagerScript* a = area.get()) a->ChangeFenceSkinCall(skinId);
                                         }});
}

}  // namespace

std::array<int, kJumpingAreaPropKinds> JumpingAreaManagerScript::SavedPropLevels(const PlayerData& data) {
  // A named empty list lets both sides of the choice below be references. With a temporary, the
  // saved levels would be copied on each call.
  static const std::vector<int> kNone;
  return ReadJumpingAreaAutoPropLevels(data.appUser ? data.appUser->pellowvarne_user.jumping_area_auto_prop_levels_blob
                                                    : kNone);
}

void JumpingAreaManagerScript::Start() { ApplyBushSpawnCounts(); }

// Turns the saved levels into visible rings. Level 0 shows nothing of that kind, 1 the edge, 2
// adds about half of the inner ring, 3 all of it, and 4 or more the center too.
void JumpingAreaManagerScript::ApplyBushSpawnCounts() {
  MainScript* hub = mainscript.get();
  const auto levels = hub ? SavedPropLevels(hub->GetPlayerData()) : ReadJumpingAreaAutoPropLevels({});
  // Level and group are matched by index, so kPropKindGroups must stay in the order of the saved
  // levels.
  for (size_t kind = 0; kind < levels.size(); ++kind) {
    const int level = levels[kind];
    const PropKindGroups& groups = kPropKindGroups[kind];
    ShowGroup(this->*groups.edge, level > 0);
    // At level 2 the chance is drawn anew for each child on every call, so another set of props
    // can show each time.
    eng::Node* inner = (this->*groups.inner).get();
    ShowGroup(this->*groups.inner, level > 1);
    // A hidden inner ring keeps its children as they are.
    if (inner && level > 1)
      for (eng::Node* child : inner->Children()) child->SetActive(level > 2 || eng::GameRandom().Value01() < 0.5);
    ShowGroup(this->*groups.center, level > 3);
  }
}

void JumpingAreaManagerScript::OpenFenceSkinChooser() {
  MainScript* hub = mainscript.get();
  FarmManagerScript* farm = hub ? hub->farmManagerScript.get() : nullptr;
  if (!farm || !farm->buildingSkinChooserPanelSkinsGrid || !farm->buildingSkinChooserPanelSkinItemPrototype) {
    eng::Log::Warn("jumping area: no fence chooser without the farm manager's skin chooser panel");
    return;
  }
  // The inventory check is started first, but the entries below are built from the player data as
  // it is at this moment.
  farm->CheckIfUserDecorationSkinsInventoryInfoSameAsServer();
  // The panel is shared with the farm's other skin choosers, so its grid is prepared before the
  // fences are added.
  farm->PrepareBuildingSkinChooserPanelGrid();
  const std::vector<FenceChoice> choices = FenceChoices(hub->GetPlayerData());
  for (const FenceChoice& choice : choices) AddFenceChoice(*farm, choice, this);
  farm->SetBuildingSkinChooserPanelTitle(kFenceChooserTitle, kFenceChooserTitleKey);
  farm->ShowBuildingSkinChooserPanel(choices.empty());
}

eng::RoutineHandle JumpingAreaManagerScript::ChangeFenceSkinCall(int decoration_skin_id) {
  return StartRoutine(ChangeFenceSkinRoutine(decoration_skin_id), "ChangeFenceSkinCall");
}

// Closes the chooser, changes the local record, asks the server and then redraws the farm. Without
// the farm manager, the account layer or a fence record it stops before anything is sent.
eng::Task<> JumpingAreaManagerScript::ChangeFenceSkinRoutine(int decoration_skin_id) {
  MainScript* hub = mainscript.get();
  FarmManagerScript* farm = hub ? hub->farmManagerScript.get() : nullptr;
  UserBaseFunctionsScript* account = hub ? hub->userBaseScript.get() : nullptr;
  if (!farm || !account) {
    eng::Log::Warn("jumping area: no fence change without the farm manager and the account layer");
    co_return;
  }
  if (farm->buildingSkinChooserPanel) farm->buildingSkinChooserPanel->SetActive(false);
  farm->ClearBuildingSkinChooserPanelGrid();
  PlayerData& data = hub->GetPlayerData();
  UserBuildingsInfoResult_UserBuildingInfoObject* fence = FenceRecord(data);
  if (!fence) {
    eng::Log::Warn("jumping area: no fence record; the fence is not changed");
    co_return;
  }
  // The local record changes before the server answers, so a redraw during the wait already shows
  // the new fence. The local counter goes up with it, for instance from 7 to 8.
  fence->building_skin_id = decoration_skin_id;
  data.buildings_state_save_counter += 1;

  FormFields form{{wire::kFieldBuildingType, wire::kJumpingAreaBuildingType},
                  {wire::kFieldBuildingSlotIndex, wire::kJumpingAreaFenceSlotIndex},
                  {wire::kFieldBuildingSkinId, std::to_string(decoration_skin_id)}};
  AppCallResult r = co_await account->AppCall(
      UserBaseFunctionsScript::ServerTypeAppServer, wire::kBuildingSkinChangePath, std::move(form),
      {.show_internal_and_request_errors = true, .wait_if_no_user_data = true}, kFenceChangePolicy);

  // The pointers taken before the call may be stale after the wait. The hub and the farm are
  // fetched again, and the old fence pointer is not touched any more.
  hub = mainscript.get();
  if (!hub) co_return;
  if (r.ok()) ApplyFenceSkinAnswer(*hub, r);
  // Runs after a failed call as well, so the state check and the redraw follow whatever records
  // are in place by then.
  if ((farm = hub->farmManagerScript.get())) {
    farm->CheckIfSavedBuildingsStateSameAsServer();
    farm->DrawFarmBuildings();
  }
}

// Stores the server's save counter in the user's record, a different field from the local counter
// raised before the call. An unreadable answer or a missing user leaves the old value.
void JumpingAreaManagerScript::ApplyFenceSkinAnswer(MainScript& hub, const AppCallResult& r) {
  std::optional<BuyUpgradeBuildingCall_Result> answer = r.Read<BuyUpgradeBuildingCall_Result>();
  PlayerData& data = hub.GetPlayerData();
  if (!answer || !data.appUser) {
    eng::Log::Warn("jumping area: the fence answer holds no save counter");
    return;
  }
  data.appUser->pellowvarne_user.buildings_state_save_counter = answer->buildings_state_save_counter;
}

// Applies the saved fence skin to the one fence renderer. If the record, the catalogue or the
// renderer is missing, the fence keeps its present look.
void JumpingAreaManagerScript::DrawFenceSkin() {
  MainScript* hub = mainscript.get();
  FarmManagerScript* farm = hub ? hub->farmManagerScript.get() : nullptr;
  const UserBuildingsInfoResult_UserBuildingInfoObject* fence = hub ? FenceRecord(hub->GetPlayerData()) : nullptr;
  BuildingsDatabaseScript* catalogue = farm ? farm->buildingDatabaseScript.get() : nullptr;
  if (!fence || !catalogue || !fenceSpriteRenderer) return;
  // The renderer is handed to the lookup; this method itself sets just the scale and the position.
  const BuildingDatabaseObject* entry =
      catalogue->FindBuildingDatabaseObject(GenericType::Decoration, kFenceDecorationType, fence->building_skin_id,
                                            {}, {fenceSpriteRenderer.get()}, false);
  if (!entry) return;
  eng::Transform& t = fenceSpriteRenderer->node().transform();
  const eng::Vec3 scale = t.localScale(), at = t.localPosition();
  // The catalogue's values replace the old ones and are not multiplied or added, so repeated draws
  // do not drift. Both z values are kept: an entry scale of 1.2 by 0.8 on a z of 1 gives 1.2, 0.8,
  // 1.
  t.SetLocalScale({entry->scale.x, entry->scale.y, scale.z});
  t.SetLocalPosition({entry->position_correction.x, entry->position_correction.y, at.z});
}

}  // namespace sheep
