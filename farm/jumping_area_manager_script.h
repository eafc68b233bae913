#pragma once
// The sheep jumping area next to the barn: its fence, and the barn's sheep
// drawn as game sheep at the fence for a game.
#include <vector>

#include "engine/scene/component.h"
#include "engine/scene/node.h"

namespace sheep {

class MainScript;
class GameSheepObjectScript;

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
  // game-play manager's createdGameSheepObjects.
  void DrawGameSheeps(int sheepCountMultiplier);
  void ClearGameSheeps(bool withFade);

  void VisitRefs(eng::RefVisitor& v) override;

 private:
  // One sheep of the row at place i wearing that skin; null without the game sheep component.
  GameSheepObjectScript* CreateGameSheep(int i, int skinId);
  eng::Node* CloneSkin(eng::Node& sheep, int skinId) const;
};

}  // namespace sheep
