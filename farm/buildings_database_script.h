#pragma once
// The asset catalogue: how every building, decoration and sheep skin is drawn
// and where the asset loader finds its picture or template. The table is
// fixed; pictures and templates are loaded on first use and then kept in
// their entries for the catalogue's life.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/sprite_renderer.h"
#include "engine/async/task.h"
#include "engine/core/math.h"
#include "engine/platform/assets.h"
#include "engine/scene/component.h"
#include "engine/scene/node.h"
#include "engine/ui/graphic.h"
#include "engine/ui/sprite.h"

namespace sheep {

enum class GenericType : int32_t { Building = 0, Decoration = 1, Sheep = 2 };

struct BuildingDatabaseObject {
  GenericType genericType = GenericType::Building;
  int32_t building_type = 0;
  int32_t building_skin_id = 0;
  int32_t tile_count_needed = 1;
  std::shared_ptr<const eng::ui::Sprite> skin_sprite;  // none until its load has finished
  std::string skin_sprite_addressable_path;            // empty: nothing to load
  eng::Vec2 position_correction{};
  eng::Vec2 scale{1, 1};
  float topButtonsIconGridHeightCorrection = 0;
  bool is_template = false;
  eng::Ref<eng::Node> loaded_template;  // none until its load has finished
  eng::Vec2 squareLike_rectDimensions{};
  eng::Vec2 squareLike_PositionCorrection{};
};

// What the asynchronous lookups end with; entry is none for a key without one.
struct SkinSpriteLookup {
  std::shared_ptr<const eng::ui::Sprite> sprite;
  BuildingDatabaseObject* entry = nullptr;
};
struct SkinTemplateLookup {
  eng::Ref<eng::Node> loadedTemplate;
  BuildingDatabaseObject* entry = nullptr;
};

// Targets of a picture; a null element is skipped. A load that ends later
// holds them weakly, so a target destroyed meanwhile is skipped too.
using UiImageTargets = std::vector<eng::ui::Image*>;
using SceneSpriteTargets = std::vector<eng::SpriteRenderer*>;

class BuildingsDatabaseScript : public eng::Component {
 public:
  // Filled on the first lookup and never again while it holds entries, so
  // references to entries stay good as long as the component lives.
  std::vector<BuildingDatabaseObject> buildingsDatabase;

  static constexpr size_t kEntryCount = 169;

  void FillBuildingsDatabase();
  // The entry of the key, or none. A picture entry with an address puts its
  // picture on the targets now, or starts a load that does when it ends.
  BuildingDatabaseObject* FindBuildingDatabaseObject(GenericType genericType, int building_type, int building_skin_id,
                                                     const UiImageTargets& uiImages = {},
                                                     const SceneSpriteTargets& sceneSprites = {},
                                                     bool activateTargets = false);
  static void ApplySkinSpriteToTargets(const BuildingDatabaseObject& entry, const UiImageTargets& uiImages,
                                       const SceneSpriteTargets& sceneSprites, bool activateTargets);
  void OnSkinSpriteLoaded(const eng::assets::SpriteLoadResult& result, BuildingDatabaseObject& entry,
                          const UiImageTargets& uiImages, const SceneSpriteTargets& sceneSprites,
                          bool activateTargets);
  void OnSkinTemplateLoaded(const eng::assets::TemplateLoadResult& result, BuildingDatabaseObject& entry);

  // The picture once loaded; empty for a template entry, for an entry without
  // an address and after a failed load.
  eng::Task<SkinSpriteLookup> GetSpriteForBuilding(GenericType genericType, int building_type, int building_skin_id);
  // The template once loaded (the caller clones it); empty for a picture
  // entry and after a failed load.
  eng::Task<SkinTemplateLookup> GetTemplateForBuilding(GenericType genericType, int building_type,
                                                       int building_skin_id);

 private:
  // The shared flag, when given, is set once the started picture load ended;
  // it stays null when no load was started.
  BuildingDatabaseObject* Lookup(GenericType genericType, int building_type, int building_skin_id,
                                 const UiImageTargets& uiImages, const SceneSpriteTargets& sceneSprites,
                                 bool activateTargets, std::shared_ptr<bool>* loadEnded);
  size_t IndexOf(const BuildingDatabaseObject& entry) const {
    return static_cast<size_t>(&entry - buildingsDatabase.data());
  }
};

}  // namespace sheep
