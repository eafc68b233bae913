/*
 * Draws one building place: a diamond of ground tiles, markers at its four corners, and the
 * building itself as either a sprite or a cloned template. Assigning a record starts a rebuild
 * that looks up the catalogue entry, replaces the tiles, moves the markers and then takes the
 * picture or the template path. Artwork not yet loaded is fetched by a spawned coroutine that
 * carries the serial of the layout it was started for. Each later layout raises that serial, so a
 * late result is recognised and dropped. Both paths end in FinishBuilding, which positions a clone
 * and the icon row.
 */
#include "farm/building_bottom_tile_grid_script.h"

#include <string>

#include "core/main_script.h"
#include "engine/core/log.h"
#include "engine/scene/world.h"
#include "farm/buildings_database_script.h"
#include "farm/farm_manager_script.h"

namespace sheep {
namespace {

// Null when the hub is empty or has no farm manager, so callers test one pointer instead of each
// link.
FarmManagerScript* FarmOf(const eng::Ref<MainScript>& hub) {
  return hub ? hub->farmManagerScript.get() : nullptr;
}

BuildingsDatabaseScript* CatalogueOf(const eng::Ref<MainScript>& hub) {
  FarmManagerScript* farm = FarmOf(hub);
  return farm ? farm->buildingDatabaseScript.get() : nullptr;
}

// An unbuilt place shows the first skin of its kind (none when no skin is chosen).
int DrawnSkinId(const UserBuildingsInfoResult_UserBuildingInfoObject& record) {
  // At level 0, skin 7 is drawn as skin 1 and skin 0 stays 0; at level 3, skin 7 is drawn as 7.
  if (record.level > 0) return record.building_skin_id;
  return record.building_skin_id != 0 ? 1 : 0;
}

// Keeps the node's z, so moving it in the plane does not alter its depth.
void SetLocalXY(eng::Node& node, eng::Vec2 at) {
  const eng::Vec3 was = node.transform().localPosition();
  node.transform().SetLocalPosition({at.x, at.y, was.z});
}

// Places the drawn building with its entry's position and scale; depth stays.
void ApplyPlacement(eng::Node& node, const BuildingDatabaseObject& entry) {
  SetLocalXY(node, entry.position_correction);
  const eng::Vec3 scale = node.transform().localScale();
  node.transform().SetLocalScale({entry.scale.x, entry.scale.y, scale.z});
}

}  // namespace

void BuildingBottomTileGridScript::VisitRefs(eng::RefVisitor& v) {
  v(mainscript);
  v(bottomTilePrototype);
  v(buildingSpriteRenderer);
  v(leftCornerHolder);
  v(bottomCornerHolder);
  v(rightCornerHolder);
  v(topCornerHolder);
  v(constructionTransforms);
  v(buttonIconsGrid);
  v(buildingAnimationLayerTransform);
  v(buildingTransform);
  v(createdTiles);
}

void BuildingBottomTileGridScript::Start() { ComputeTileSteps(); }

// The rebuild calls this only while a step is 0, so a later change of tileSizeFactor shows up only
// after another call here and a new layout.
void BuildingBottomTileGridScript::ComputeTileSteps() {
  tileStepX = kBaseTileStepX * tileSizeFactor;
  tileStepY = kBaseTileStepY * tileSizeFactor;
}

// Side of the square holding exactly `count` tiles: 9 gives 3 if the bounds admit it, while 8
// gives nothing, as does a square whose side is outside the bounds.
std::optional<int> BuildingBottomTileGridScript::GridSideFor(int count) {
  for (int n = kMinGridSide; n <= kMaxGridSide; ++n)
    if (n * n == count) return n;
  return std::nullopt;
}

// Row r and column c run along the two diagonals of the diamond. With n = 3, tile 0 is the top at
// (0, 2 steps), tile 2 the right at (2, 0), tile 4 the centre, tile 6 the left and tile 8 the
// bottom. `n` must be at least 1, because it divides.
eng::Vec2 BuildingBottomTileGridScript::TilePosition(int j, int n) const {
  const int r = j / n, c = j % n;
  return {static_cast<float>(c - r) * tileStepX, static_cast<float>(n - 1 - r - c) * tileStepY};
}

// An empty record is stored as well, but the rebuild then returns early and what is already drawn
// stays.
void BuildingBottomTileGridScript::AssignBuildingRecord(std::optional<BuildingRecord> record) {
  assignedBuildingRecord = std::move(record);
  MakeBottomTileGrid();
}

void BuildingBottomTileGridScript::MakeBottomTileGrid() {
  // A record can be assigned before Start has run; with steps of 0 all tiles would land on one
  // point.
  if (tileStepX == 0 || tileStepY == 0) ComputeTileSteps();
  if (!assignedBuildingRecord) return;
  const BuildingRecord record = *assignedBuildingRecord;
  BuildingsDatabaseScript* catalogue = CatalogueOf(mainscript);
  if (!catalogue) {
    eng::Log::Warn("building place: no catalogue to draw building " + std::to_string(record.building_type));
    return;
  }
  // The picture is set here, not by the catalogue, so that a load still
  // running for an earlier layout cannot overwrite a later one.
  const BuildingDatabaseObject* entry =
      catalogue->FindBuildingDatabaseObject(GenericType::Building, record.building_type, DrawnSkinId(record));
  // No entry (skin 0 of an unbuilt place): the previous layout stays.
  if (!entry) return;
  // Raised only once an entry is found, so a rebuild that gave up earlier does not cancel the load
  // of the layout still on show.
  ++layoutSerial_;
  assignedBuildingDatabaseObject = *entry;
  // Must be set before the calls below: CreateTiles and PlaceCornerMarkers both read it.
  tileCount = entry->tile_count_needed;

  ClearTiles();
  CreateTiles(record);
  PlaceCornerMarkers();
  if (entry->is_template)
    DrawTemplate(*entry);
  else
    DrawPicture(*entry);
}

void BuildingBottomTileGridScript::ClearTiles() {
  for (auto& tile : createdTiles)
    if (tile) eng::Destroy(*tile);
  createdTiles.clear();
}

// Expects createdTiles to be cleared already, since it only appends. Without a prototype or with a
// count of 0 or less, the place has no tiles. Without a farm manager, a default look is used.
void BuildingBottomTileGridScript::CreateTiles(const BuildingRecord& record) {
  if (!bottomTilePrototype || tileCount <= 0) return;
  FarmManagerScript* farm = FarmOf(mainscript);
  const FarmManagerScript::BuildingTileLook look =
      farm ? farm->GetBuildingTileLook(record) : FarmManagerScript::BuildingTileLook{};
  const std::optional<int> side = GridSideFor(tileCount);
  if (!side)
    eng::Log::Warn("building place: " + std::to_string(tileCount) + " tiles make no square grid; all at the centre");
  eng::Node* parent = bottomTilePrototype->parent();
  for (int j = 0; j < tileCount; ++j) {
    eng::Node& tile = eng::Instantiate(*bottomTilePrototype, parent);
    // Without a square side each tile gets the look's offset alone, so they all stack on one spot.
    const eng::Vec2 at = (side ? TilePosition(j, *side) : eng::Vec2{}) + look.offset;
    tile.transform().SetLocalPosition({at.x, at.y, 0});
    if (auto* picture = tile.GetInChildren<eng::SpriteRenderer>(true)) picture->sprite = look.sprite;
    createdTiles.emplace_back(&tile);
    // Activated last, when position and sprite are already set.
    tile.SetActive(true);
  }
}

// Markers sit n steps from the centre, one step beyond the outermost tile positions: for n = 3 the
// top tile is at 2 steps and the top marker at 3. A count that makes no square leaves them where
// they were.
void BuildingBottomTileGridScript::PlaceCornerMarkers() {
  const std::optional<int> side = GridSideFor(tileCount);
  if (!side) return;
  const float n = static_cast<float>(*side);
  const std::pair<eng::Ref<eng::Node>*, eng::Vec2> corners[] = {
      {&leftCornerHolder, {-n * tileStepX, 0}},
      {&rightCornerHolder, {n * tileStepX, 0}},
      {&bottomCornerHolder, {0, -n * tileStepY}},
      {&topCornerHolder, {0, n * tileStepY}},
  };
  for (const auto& [holder, at] : corners)
    if (*holder) SetLocalXY(**holder, at);
}

void BuildingBottomTileGridScript::DrawPicture(const BuildingDatabaseObject& entry) {
  // A template clone of an earlier skin would otherwise stand over the picture.
  if (buildingTransform) eng::Destroy(*buildingTransform);
  buildingTransform = nullptr;
  if (eng::SpriteRenderer* renderer = buildingSpriteRenderer.get()) {
    // A sprite at hand is shown at once, and an entry with neither sprite nor path clears the
    // picture. Otherwise the former picture stays until the load ends.
    if (entry.skin_sprite)
      renderer->sprite = entry.skin_sprite;
    else if (entry.skin_sprite_addressable_path.empty())
      renderer->sprite = nullptr;
    else
      eng::Spawn(ShowPictureWhenLoaded(this, entry.building_type, entry.building_skin_id, layoutSerial_),
                 "building picture");
    // The renderer sits on its own child; the place itself never moves.
    if (&renderer->node() != &node()) ApplyPlacement(renderer->node(), entry);
  }
  // Does not wait for the sprite. No clone exists on this path, so only the icon row is adjusted.
  FinishBuilding(&entry);
}

void BuildingBottomTileGridScript::DrawTemplate(const BuildingDatabaseObject& entry) {
  if (buildingTransform) eng::Destroy(*buildingTransform);
  buildingTransform = nullptr;
  // The place shows one drawing of its building: no picture under the clone.
  if (buildingSpriteRenderer) buildingSpriteRenderer->sprite = nullptr;
  if (entry.loaded_template) {
    buildingTransform = &eng::Instantiate(*entry.loaded_template, &node());
    FinishBuilding(&entry);
    return;
  }
  // FinishBuilding is left to the coroutine here, so the icon row also keeps its old height until
  // the lookup returns.
  eng::Spawn(CloneTemplateWhenLoaded(this, entry.building_type, entry.building_skin_id, layoutSerial_),
             "building template");
}

// Runs apart from the place's activity (a hidden place still gets its
// building); an older layout's template is dropped.
eng::Task<> BuildingBottomTileGridScript::CloneTemplateWhenLoaded(eng::Ref<BuildingBottomTileGridScript> place,
                                                                  int buildingType, int skinId, uint64_t serial) {
  BuildingsDatabaseScript* catalogue = place ? CatalogueOf(place->mainscript) : nullptr;
  if (!catalogue) co_return;
  eng::Task<SkinTemplateLookup> lookup = catalogue->GetTemplateForBuilding(GenericType::Building, buildingType, skinId);
  const SkinTemplateLookup found = co_await std::move(lookup);
  // The place may have been destroyed or laid out again during the wait, so both are checked
  // before anything is touched.
  if (!place || place->layoutSerial_ != serial) co_return;
  if (found.loadedTemplate)
    place->buildingTransform = &eng::Instantiate(*found.loadedTemplate, &place->node());
  else
    eng::Log::Warn("building place: no template for building " + std::to_string(buildingType) + " skin " +
                   std::to_string(skinId));
  // Also reached without a template, so the icon row still follows the entry if one was found.
  place->FinishBuilding(found.entry);
}

// A failed load leaves the picture as it was.
eng::Task<> BuildingBottomTileGridScript::ShowPictureWhenLoaded(eng::Ref<BuildingBottomTileGridScript> place,
                                                                int buildingType, int skinId, uint64_t serial) {
  BuildingsDatabaseScript* catalogue = place ? CatalogueOf(place->mainscript) : nullptr;
  if (!catalogue) co_return;
  eng::Task<SkinSpriteLookup> lookup = catalogue->GetSpriteForBuilding(GenericType::Building, buildingType, skinId);
  const SkinSpriteLookup found = co_await std::move(lookup);
  // Same check after the wait as for templates; a missing sprite ends here too.
  if (!place || place->layoutSerial_ != serial || !found.sprite) co_return;
  if (eng::SpriteRenderer* renderer = place->buildingSpriteRenderer.get()) renderer->sprite = found.sprite;
}

// A null entry changes nothing. A clone is placed at depth 0 but keeps its template's z scale, and
// is activated only after it has been placed.
void BuildingBottomTileGridScript::FinishBuilding(const BuildingDatabaseObject* entry) {
  if (!entry) return;
  if (buildingTransform) {
    buildingTransform->transform().SetLocalPosition({entry->position_correction.x, entry->position_correction.y, 0});
    const eng::Vec3 scale = buildingTransform->transform().localScale();
    buildingTransform->transform().SetLocalScale({entry->scale.x, entry->scale.y, scale.z});
    buildingTransform->SetActive(true);
  }
  if (buttonIconsGrid) {
    const eng::Vec3 at = buttonIconsGrid->transform().localPosition();
    // Computed from the base height, not the current y, so repeated layouts do not add up: base 2
    // with correction 0.5 gives 2.5 every time.
    buttonIconsGrid->transform().SetLocalPosition(
        {at.x, iconRowBaseHeight + entry->topButtonsIconGridHeightCorrection, at.z});
  }
}

}  // namespace sheep
