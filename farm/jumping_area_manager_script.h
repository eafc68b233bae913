#pragma once
// The sheep jumping area next to the barn: its fence, the generated props
// around it, and the barn's sheep drawn as game sheep at the fence for a game.
#include <array>
#include <vector>

#include "engine/anim/sprite_renderer.h"
#include "engine/scene/component.h"
#include "engine/scene/node.h"
#include "farm/farm_records.h"
#include "protocol/farm.h"

namespace sheep {

class MainScript;
class GameSheepObjectScript;
struct PlayerData;
class AppCallResult;

class JumpingAreaManagerScript : public eng::Component {
 public:
  eng::Ref<MainScript> mainscript;
  eng::Ref<eng::Node> fenceHolderTransform;  // the line and jump points are built from its local position
  eng::Ref<eng::Node> gameSheepsHolder;      // parent of the game sheep
  eng::Ref<eng::Node> gameSheepPrototype;    // a hidden sheep with the game sheep component
  // Skin templates by sheep skin id (index = id); skin 1 stands in for a missing one.
  std::vector<eng::Ref<eng::Node>> sheepSkinTemplates;

  static constexpr int kSheepPerMultiplier = 15;
  static constexpr float kLeftDistanceToFence = 300, kDistanceBetweenWaitingSheeps = 220, kYDifferenceToFence = -20;
  // Barn slots from this one on show their own skins to premium accounts only.
  static constexpr int kFirstPremiumSlot = 10;
  static constexpr int kDefaultSheepSkinId = 1;
  static constexpr double kClearedSheepDestroySeconds = 6;

  // Clears the sheep there are, then draws 15 per multiplier into the
  // game-play manager's createdGameSheepObjects, one after another (a skin
  // still loading delays the ones behind it).
  void DrawGameSheeps(int sheepCountMultiplier);
  static constexpr int kSheepCatalogueType = 0;
  void ClearGameSheeps(bool withFade);

  // ---- Fence and generated props (farm/jumping_area_manager_script.cpp) ----
  // Prop groups, one per kind and ring: the edge shows from level 1, the inner
  // ring from level 2 (about half of its children at 2), the centre at 4.
  eng::Ref<eng::Node> edgeBushesParent, edgeRocksParent, edgeBigBushesParent, edgeTreesParent;
  eng::Ref<eng::Node> innerBushesParent, innerRocksParent, innerBigBushesParent, innerTreesParent;
  eng::Ref<eng::Node> centerBushesParent, centerRocksParent, centerBigBushesParent, centerTreesParent;
  // The fence picture; the catalogue's scale and position correction go on its node.
  eng::Ref<eng::SpriteRenderer> fenceSpriteRenderer;

  // The fence is the jumping area's building record of slot 1; its skin is a
  // decoration skin of the fence kind.
  static constexpr int kJumpingAreaBuildingType = building_kind::JumpingArea, kFenceSlotIndex = 1;
  static constexpr int kFenceDecorationType = 1;
  // Every player has this fence without owning it.
  static constexpr int kDefaultFenceSkinId = protocol::farm::kDefaultFenceSkinId;
  static constexpr const char* kDefaultFenceName = "Wooden fence";
  static constexpr const char* kDefaultFenceNameKey = "jumping_area_default_fence_name";
  static constexpr const char* kFenceChooserTitle = "Fences";
  static constexpr const char* kFenceChooserTitleKey = "jumping_area_fence_chooser_title";

  void Start() override;
  void ApplyBushSpawnCounts();
  void OpenFenceSkinChooser();
  eng::RoutineHandle ChangeFenceSkinCall(int decoration_skin_id);
  void DrawFenceSkin();
  // The saved prop levels (3 each where none are saved).
  static std::array<int, kJumpingAreaPropKinds> SavedPropLevels(const PlayerData& data);
  // ---- end of fence and props ----

  void VisitRefs(eng::RefVisitor& v) override;

 private:
  eng::Task<> ChangeFenceSkinRoutine(int decoration_skin_id);
  // An accepted change's answer sets the server's buildings counter.
  static void ApplyFenceSkinAnswer(MainScript& hub, const AppCallResult& r);
  eng::Task<> DrawGameSheepsRoutine(int totalSheepCountToDraw, std::array<int, kSheepPerMultiplier> skinIds);
  eng::Task<eng::Ref<eng::Node>> SheepSkinTemplateFor(int skinId);
  eng::Node* SceneListSkin(int skinId) const;
  // One sheep of the row at place i wearing a clone of the skin template (none: no skin); null without the game
  // sheep component.
  GameSheepObjectScript* CreateGameSheep(int i, eng::Node* skinTemplate);
  eng::Node* CloneSkin(eng::Node& sheep, const eng::Node& templ) const;
  eng::RoutineSlot drawGameSheepsRoutine_;
};

}  // namespace sheep
