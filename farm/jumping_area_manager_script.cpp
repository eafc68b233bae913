#include "farm/jumping_area_manager_script.h"

#include <algorithm>

#include "core/main_script.h"
#include "core/player_data.h"
#include "engine/anim/sprite_skin.h"
#include "engine/core/log.h"
#include "engine/scene/world.h"
#include "gameplay/game_play_manager_script.h"
#include "gameplay/game_sheep_object_script.h"
#include "ui/easy_find_in_parent.h"

namespace sheep {
namespace {

// The skin of the barn's sheep in that slot; an empty slot (or no barn list)
// gets the default skin.
int BarnSkinAt(const PlayerData& data, int slot) {
  const auto& barn = data.user_barn_sheeps_info_result;
  if (!barn || !barn->is_object()) return JumpingAreaManagerScript::kDefaultSheepSkinId;
  auto list = barn->find("user_barn_sheeps_info");
  if (list == barn->end() || !list->is_array()) return JumpingAreaManagerScript::kDefaultSheepSkinId;
  for (const auto& entry : *list) {
    if (!entry.is_object()) continue;
    auto index = entry.find("sheep_index"), skin = entry.find("sheep_skin_id");
    if (index == entry.end() || !index->is_number_integer() || index->get<int64_t>() != slot) continue;
    if (skin != entry.end() && skin->is_number_integer()) return static_cast<int>(skin->get<int64_t>());
    return JumpingAreaManagerScript::kDefaultSheepSkinId;
  }
  return JumpingAreaManagerScript::kDefaultSheepSkinId;
}

}  // namespace

void JumpingAreaManagerScript::VisitRefs(eng::RefVisitor& v) {
  v(mainscript);
  v(fenceHolderTransform);
  v(gameSheepsHolder);
  v(gameSheepPrototype);
  v(sheepSkinTemplates);
}

void JumpingAreaManagerScript::DrawGameSheeps(int sheepCountMultiplier) {
  ClearGameSheeps(true);
  MainScript* hub = mainscript.get();
  GamePlayManagerScript* game = hub ? hub->gamePlayManagerScript.get() : nullptr;
  if (!game || !gameSheepPrototype || !gameSheepsHolder || !fenceHolderTransform) {
    eng::Log::Warn("jumping area: no game sheep without the hub, the game, the sheep template and the fence");
    return;
  }
  const PlayerData& data = hub->GetPlayerData();
  const bool isPremium = data.appUser && data.appUser->top_vip_tier > 0;
  const int totalSheepCountToDraw = kSheepPerMultiplier * std::max(0, sheepCountMultiplier);
  for (int i = 0; i < totalSheepCountToDraw; ++i) {
    const int slot = i % kSheepPerMultiplier;
    const int skinId = slot >= kFirstPremiumSlot && !isPremium ? kDefaultSheepSkinId : BarnSkinAt(data, slot);
    if (GameSheepObjectScript* sheep = CreateGameSheep(i, skinId)) game->createdGameSheepObjects.emplace_back(sheep);
  }
}

GameSheepObjectScript* JumpingAreaManagerScript::CreateGameSheep(int i, int skinId) {
  eng::Node& node = eng::Instantiate(*gameSheepPrototype, gameSheepsHolder.get());
  eng::Transform& t = node.transform();
  // At the fence, turned as the holder is; then moved back to its place in the row.
  t.SetPosition(fenceHolderTransform->transform().position());
  t.SetLocalEulerAngles({});
  const eng::Vec3 at = t.localPosition();
  t.SetLocalPosition({at.x - kLeftDistanceToFence - kDistanceBetweenWaitingSheeps * static_cast<float>(i),
                      at.y + kYDifferenceToFence, at.z});
  node.SetActive(true);

  eng::Node* skin = CloneSkin(node, skinId);
  const eng::Vec3 local = t.localEulerAngles(), world = t.eulerAngles();
  t.SetLocalEulerAngles({local.x, local.y + 180 - world.y, local.z});

  auto* sheep = node.Get<GameSheepObjectScript>();
  if (!sheep) {
    eng::Log::Error("jumping area: the sheep template has no game sheep component");
    eng::Destroy(node);
    return nullptr;
  }
  sheep->sheepUsageType = SheepUsageType::Game;
  if (skin) {
    sheep->sheepSkinTransform = skin;
    const auto* parts = skin->Get<EasyFindInParent>();
    eng::Node* animator = parts ? parts->Part(0) : nullptr;
    sheep->sheepSkinAnimator = animator;
    sheep->spriteSkinComponent = animator ? animator->Get<eng::SpriteSkin>() : nullptr;
  }
  sheep->SetVisible(true);
  return sheep;
}

eng::Node* JumpingAreaManagerScript::CloneSkin(eng::Node& sheep, int skinId) const {
  auto templateFor = [this](int id) -> eng::Node* {
    return id >= 0 && static_cast<size_t>(id) < sheepSkinTemplates.size() ? sheepSkinTemplates[id].get() : nullptr;
  };
  eng::Node* templ = templateFor(skinId);
  if (!templ) templ = templateFor(kDefaultSheepSkinId);
  if (!templ) {
    eng::Log::Warn("jumping area: no sheep skin template for skin " + std::to_string(skinId));
    return nullptr;
  }
  eng::Node& skin = eng::Instantiate(*templ, &sheep);
  skin.transform().SetLocalPosition({});
  skin.transform().SetLocalEulerAngles({});
  skin.SetActive(true);
  return &skin;
}

void JumpingAreaManagerScript::ClearGameSheeps(bool withFade) {
  MainScript* hub = mainscript.get();
  GamePlayManagerScript* game = hub ? hub->gamePlayManagerScript.get() : nullptr;
  if (!game) return;
  for (auto& ref : game->createdGameSheepObjects) {
    GameSheepObjectScript* sheep = ref.get();
    if (!sheep) continue;
    sheep->cleared = true;
    sheep->skipFadeInAnimation = !withFade;
    sheep->SetVisible(false);
    eng::World::Current().DestroyAfter(sheep->node(), kClearedSheepDestroySeconds);
  }
  game->createdGameSheepObjects.clear();
}

}  // namespace sheep
