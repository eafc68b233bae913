#include "farm/procedural_ground_script.h"

#include <cmath>
#include <string>

#include "engine/runtime/engine.h"
#include "engine/scene/node.h"
#include "engine/scene/world.h"

namespace sheep {

void ProceduralGroundPattern2D::Start() { GenerateGround(); }

void ProceduralGroundPattern2D::Update() {
  if (customAlphaEnabled && customAlphaForAll != appliedCustomAlpha) ApplyCustomAlpha();
}

eng::Rect ProceduralGroundPattern2D::groundRect() const {
  const eng::RectTransform* rect = node().rect();
  return rect ? rect->rect() : eng::Rect{};
}

// A generator of its own from the engine's seed: the same seed gives the same
// ground, and drawing it leaves the game's own draws where they were.
void ProceduralGroundPattern2D::GenerateGround() {
  const eng::Engine* engine = eng::Engine::Current();
  eng::Random random(engine ? engine->config().seed : 0);
  GenerateGround(random);
}

void ProceduralGroundPattern2D::GenerateGround(eng::Random& random) {
  DestroyGroundPieces();
  sortedColors = SortColorsByLuminance(primaryColors);
  const int cx = widthVertices - 1, cy = heightVertices - 1;
  GroundColorGrid grid(cx, cy);
  FillColorClusters(grid, random);
  if (cx >= 1 && cy >= 1) {
    const eng::Rect rect = groundRect();
    const float cw = rect.width / static_cast<float>(cx), ch = rect.height / static_cast<float>(cy);
    for (const GroundPieceCells& cells : SplitIntoPieces(cx, cy)) CreateGroundPiece(grid, cells, cw, ch);
  }
  if (customAlphaEnabled) ApplyCustomAlpha();
}

void ProceduralGroundPattern2D::DestroyGroundPieces() {
  for (const eng::Ref<eng::Node>& piece : groundPieces)
    if (piece) eng::World::Current().Destroy(*piece);
  groundPieces.clear();
}

void ProceduralGroundPattern2D::CreateGroundPiece(const GroundColorGrid& grid, const GroundPieceCells& cells, float cw,
                                                  float ch) {
  eng::Node& piece = eng::World::Current().CreateObject(
      "GroundPiece_" + std::to_string(cells.x0) + "_" + std::to_string(cells.y0), &node());
  piece.transform().SetLocalPosition({0, 0, 0});
  piece.transform().SetLocalScale({1, 1, 1});
  piece.Add<eng::MeshFilter>().mesh = BuildGroundPieceMesh(grid, cells, cw, ch);
  auto& renderer = piece.Add<eng::MeshRenderer>();
  renderer.material = std::make_shared<eng::Material>(eng::Material{.shaderName = kShaderName});
  renderer.sortingOrder = sortingOrder;
  groundPieces.emplace_back(piece);
}

void ProceduralGroundPattern2D::ApplyCustomAlpha() {
  appliedCustomAlpha = customAlphaForAll;
  for (const eng::Ref<eng::Node>& piece : groundPieces) {
    if (!piece) continue;
    auto* renderer = piece->Get<eng::MeshRenderer>();
    if (renderer && renderer->material) renderer->material->color.a = customAlphaForAll;
  }
}

}  // namespace sheep
