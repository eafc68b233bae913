#pragma once
// The farm's low-poly ground: the component's rectangle cut into a grid of
// cells, two triangles of one colour each, coloured in random patches drawn
// from a palette. Generated once at start into mesh pieces, children of the
// component's object; only the pieces' alpha changes afterwards.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/random.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/gfx/color.h"
#include "engine/gfx/mesh.h"
#include "engine/scene/component.h"

namespace eng {
class Node;
}

namespace sheep {

// One colour per cell, indexed [column, row]; (0, 0, 0, 0) is uncoloured.
struct GroundColorGrid {
  int columns = 0;
  int rows = 0;
  std::vector<eng::Color> cells;  // row after row

  GroundColorGrid(int columns, int rows);
  bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < columns && y < rows; }
  eng::Color& at(int x, int y) { return cells[static_cast<size_t>(y) * columns + x]; }
  const eng::Color& at(int x, int y) const { return cells[static_cast<size_t>(y) * columns + x]; }
  bool IsColored(int x, int y) const;
};

// The cells [x0, x1) x [y0, y1) that one piece draws.
struct GroundPieceCells {
  int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  bool operator==(const GroundPieceCells&) const = default;
};

class ProceduralGroundPattern2D : public eng::Component {
 public:
  // Six vertices a cell: this many cells keep a piece within 16-bit indices.
  static constexpr int kMaxCellsPerPiece = 10922;
  static constexpr const char* kShaderName = "Unlit/VertexColorAlpha";

  // Set in the scene.
  std::vector<eng::Color> primaryColors;
  int widthVertices = 2;
  int heightVertices = 2;
  int minClusterSize = 1;
  int maxClusterSize = 2;
  bool flipTriangleDiagonalDirection = false;
  float rotationZ = 0;  // degrees
  float tiltX = 0;      // degrees
  bool sortedColorListIsRound = false;
  bool fullRandomColors = false;
  bool customAlphaEnabled = false;
  float customAlphaForAll = 1;
  int sortingOrder = 0;  // the pieces' renderers: where the ground lies among the world's sprites

  std::vector<eng::Color> sortedColors;
  std::vector<eng::Ref<eng::Node>> groundPieces;
  float appliedCustomAlpha = 1;

  void Start() override;
  void Update() override;

  // The component's own rectangle: the ground's size.
  eng::Rect groundRect() const;

  // Draws from a generator seeded with the engine's seed; the overload makes
  // a ground from a given random source.
  void GenerateGround();
  void GenerateGround(eng::Random& random);
  void DestroyGroundPieces();
  void ApplyCustomAlpha();

  static std::vector<eng::Color> SortColorsByLuminance(const std::vector<eng::Color>& colors);
  // The pieces a grid of cx x cy cells is cut into, column band after band.
  static std::vector<GroundPieceCells> SplitIntoPieces(int cx, int cy);
  void FillColorClusters(GroundColorGrid& grid, eng::Random& random) const;
  static void FloodFillCluster(GroundColorGrid& grid, int x, int y, int n, eng::Color color);
  eng::Color PickClusterColor(const GroundColorGrid& grid, int x, int y, eng::Random& random) const;
  std::shared_ptr<eng::Mesh> BuildGroundPieceMesh(const GroundColorGrid& grid, const GroundPieceCells& cells,
                                                  float cw, float ch) const;

 private:
  void CreateGroundPiece(const GroundColorGrid& grid, const GroundPieceCells& cells, float cw, float ch);
};

}  // namespace sheep
