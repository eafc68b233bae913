#pragma once
// One building place on the farm map: the diamond of ground tiles under the
// building, the four corner markers of that diamond, the building itself (a
// picture or a cloned template) and the height of its icon row.
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/anim/sprite_renderer.h"
#include "engine/scene/component.h"
#include "engine/scene/node.h"
#include "farm/buildings_database_script.h"
#include "farm/farm_records.h"

namespace sheep {

class MainScript;

class BuildingBottomTileGridScript : public eng::Component {
 public:
  using BuildingRecord = UserBuildingsInfoResult_UserBuildingInfoObject;

  // The hub, for the farm manager's tile look and its catalogue.
  eng::Ref<MainScript> mainscript;

  // Scene parts (children of the place).
  eng::Ref<eng::Node> bottomTilePrototype;  // hidden; its parent receives the tile clones
  eng::Ref<eng::SpriteRenderer> buildingSpriteRenderer;
  eng::Ref<eng::Node> leftCornerHolder, bottomCornerHolder, rightCornerHolder, topCornerHolder;
  std::vector<eng::Ref<eng::Node>> constructionTransforms;
  eng::Ref<eng::Node> buttonIconsGrid;
  eng::Ref<eng::Node> buildingAnimationLayerTransform;

  // State of the last layout.
  eng::Ref<eng::Node> buildingTransform;  // the cloned template, for template entries
  std::optional<BuildingRecord> assignedBuildingRecord;
  // A copy of the catalogue entry drawn, so it cannot outlive the catalogue.
  std::optional<BuildingDatabaseObject> assignedBuildingDatabaseObject;
  int tileCount = 0;
  std::vector<eng::Ref<eng::Node>> createdTiles;
  float tileStepX = 0, tileStepY = 0;

  static constexpr float tileSizeFactor = 1.2f;
  static constexpr float iconRowBaseHeight = 450;
  static constexpr float kBaseTileStepX = 225, kBaseTileStepY = 142;
  static constexpr int kMinGridSide = 2, kMaxGridSide = 7;

  void Start() override;

  // Stores the record and lays the place out again; without one the drawing stays.
  void AssignBuildingRecord(std::optional<BuildingRecord> record);
  // Tiles, markers and building at once; a picture or template that is still
  // loading is drawn when it arrives, unless a later layout has started meanwhile.
  void MakeBottomTileGrid();
  const std::optional<BuildingRecord>& GetAssignedBuildingRecord() const { return assignedBuildingRecord; }

  // Side of the square grid for a tile count, or none when it is not 4, 9, ..., 49.
  static std::optional<int> GridSideFor(int tileCount);
  // Local position of tile j of an n x n grid.
  eng::Vec2 TilePosition(int j, int n) const;

  void VisitRefs(eng::RefVisitor& v) override;

 private:
  void ComputeTileSteps();
  void ClearTiles();
  void CreateTiles(const BuildingRecord& record);
  void PlaceCornerMarkers();
  void DrawPicture(const BuildingDatabaseObject& entry);
  void DrawTemplate(const BuildingDatabaseObject& entry);
  // Places and shows the template clone and raises the icon row; nothing without an entry.
  void FinishBuilding(const BuildingDatabaseObject* entry);
  static eng::Task<> ShowPictureWhenLoaded(eng::Ref<BuildingBottomTileGridScript> place, int buildingType, int skinId,
                                           uint64_t serial);
  static eng::Task<> CloneTemplateWhenLoaded(eng::Ref<BuildingBottomTileGridScript> place, int buildingType,
                                             int skinId, uint64_t serial);

  uint64_t layoutSerial_ = 0;  // a template that arrives for an older layout is dropped
};

}  // namespace sheep
