// How the ground is drawn: the palette order, the cut into pieces, the colour
// patches and the cells' triangles.
#include <algorithm>
#include <cmath>
#include <deque>
#include <numbers>
#include <utility>

#include "farm/procedural_ground_script.h"

namespace sheep {
namespace {

float Luminance(const eng::Color& c) { return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b; }

int CeilDiv(int a, int b) { return (a + b - 1) / b; }

// The cells' corners in the ground's plane, turned about the screen axis and
// tilted.
struct GroundTurn {
  float cosR, sinR, cosT;
  eng::Vec3 operator()(float px, float py) const { return {cosR * px - sinR * py, cosT * (sinR * px + cosR * py), 0}; }
};

}  // namespace

GroundColorGrid::GroundColorGrid(int c, int r)
    : columns(std::max(c, 0)), rows(std::max(r, 0)), cells(static_cast<size_t>(columns) * rows, eng::Color::Clear()) {}

bool GroundColorGrid::IsColored(int x, int y) const {
  const eng::Color& c = at(x, y);
  return c.r * c.r + c.g * c.g + c.b * c.b + c.a * c.a >= 1e-10f;
}

std::vector<eng::Color> ProceduralGroundPattern2D::SortColorsByLuminance(const std::vector<eng::Color>& colors) {
  std::vector<eng::Color> sorted = colors;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const eng::Color& a, const eng::Color& b) { return Luminance(a) < Luminance(b); });
  return sorted;
}

// Bands of about sqrt(kMaxCellsPerPiece) cells a side; where rounding up
// would pass the cell limit, the longer side is cut once more.
std::vector<GroundPieceCells> ProceduralGroundPattern2D::SplitIntoPieces(int cx, int cy) {
  std::vector<GroundPieceCells> pieces;
  if (cx < 1 || cy < 1) return pieces;
  const double s = std::sqrt(static_cast<double>(kMaxCellsPerPiece));
  int px = static_cast<int>(std::ceil(cx / s)), py = static_cast<int>(std::ceil(cy / s));
  int stepX = CeilDiv(cx, px), stepY = CeilDiv(cy, py);
  while (static_cast<int64_t>(stepX) * stepY > kMaxCellsPerPiece) {
    if (stepX >= stepY)
      stepX = CeilDiv(cx, ++px);
    else
      stepY = CeilDiv(cy, ++py);
  }
  for (int i = 0; i < px; ++i) {
    const int x0 = stepX * i, x1 = std::min(stepX * (i + 1), cx);
    for (int y0 = 0, j = 0; j < py; ++j, y0 += stepY) {
      const int y1 = std::min(y0 + stepY, cy);
      if (x0 < x1 && y0 < y1) pieces.push_back({x0, x1, y0, y1});
    }
  }
  return pieces;
}

void ProceduralGroundPattern2D::FillColorClusters(GroundColorGrid& grid, eng::Random& random) const {
  if (sortedColors.empty()) return;  // nothing to colour with: the ground stays clear
  for (int y = 0; y < grid.rows; ++y)
    for (int x = 0; x < grid.columns; ++x) {
      if (grid.IsColored(x, y)) continue;
      const int n = random.Range(minClusterSize, maxClusterSize);
      const int size = static_cast<int>(sortedColors.size());
      const eng::Color color = fullRandomColors ? sortedColors[static_cast<size_t>(random.Range(0, size))]
                                                : PickClusterColor(grid, x, y, random);
      FloodFillCluster(grid, x, y, n, color);
    }
}

void ProceduralGroundPattern2D::FloodFillCluster(GroundColorGrid& grid, int x, int y, int n, eng::Color color) {
  if (n < 1) return;
  std::deque<std::pair<int, int>> queue{{x, y}};
  int colored = 0;
  while (!queue.empty() && colored < n) {
    auto [cx, cy] = queue.front();
    queue.pop_front();
    if (!grid.Contains(cx, cy) || grid.IsColored(cx, cy)) continue;
    grid.at(cx, cy) = color;
    queue.insert(queue.end(), {{cx + 1, cy}, {cx - 1, cy}, {cx, cy + 1}, {cx, cy - 1}});
    ++colored;
  }
}

// The reference is the coloured cell left of the new patch, else the one
// below: the scan has always coloured those already, so neighbouring patches
// step through the palette by brightness.
eng::Color ProceduralGroundPattern2D::PickClusterColor(const GroundColorGrid& grid, int x, int y,
                                                       eng::Random& random) const {
  const int size = static_cast<int>(sortedColors.size());
  if (size == 0) return eng::Color::Clear();
  const eng::Color* reference = nullptr;
  if (grid.Contains(x - 1, y) && grid.IsColored(x - 1, y))
    reference = &grid.at(x - 1, y);
  else if (grid.Contains(x, y - 1) && grid.IsColored(x, y - 1))
    reference = &grid.at(x, y - 1);
  const auto found = reference ? std::find(sortedColors.begin(), sortedColors.end(), *reference) : sortedColors.end();
  if (found == sortedColors.end()) return sortedColors[static_cast<size_t>(random.Range(0, size))];
  int k = static_cast<int>(found - sortedColors.begin()) + (random.Value01() > 0.5 ? 1 : -1);
  k = sortedColorListIsRound ? (k % size + size) % size : std::clamp(k, 0, size - 1);
  return sortedColors[static_cast<size_t>(k)];
}

std::shared_ptr<eng::Mesh> ProceduralGroundPattern2D::BuildGroundPieceMesh(const GroundColorGrid& grid,
                                                                           const GroundPieceCells& cells, float cw,
                                                                           float ch) const {
  auto mesh = std::make_shared<eng::Mesh>();
  const size_t count = static_cast<size_t>(cells.x1 - cells.x0) * static_cast<size_t>(cells.y1 - cells.y0) * 6;
  mesh->indexFormat = count <= eng::Mesh::kUInt16VertexLimit ? eng::IndexFormat::UInt16 : eng::IndexFormat::UInt32;
  mesh->vertices.reserve(count);
  mesh->colors.reserve(count);
  const eng::Rect rect = groundRect();
  const float halfW = rect.width / 2, halfH = rect.height / 2;
  constexpr float kRad = std::numbers::pi_v<float> / 180;
  const GroundTurn turn{std::cos(rotationZ * kRad), std::sin(rotationZ * kRad), std::cos(tiltX * kRad)};
  for (int y = cells.y0; y < cells.y1; ++y)
    for (int x = cells.x0; x < cells.x1; ++x) {
      const float left = x * cw - halfW, right = (x + 1) * cw - halfW;
      const float bottom = y * ch - halfH, top = (y + 1) * ch - halfH;
      const eng::Vec3 bl = turn(left, bottom), br = turn(right, bottom), tl = turn(left, top), tr = turn(right, top);
      if (flipTriangleDiagonalDirection)
        mesh->vertices.insert(mesh->vertices.end(), {bl, tr, br, bl, tl, tr});
      else
        mesh->vertices.insert(mesh->vertices.end(), {bl, tl, br, br, tl, tr});
      mesh->colors.insert(mesh->colors.end(), 6, grid.at(x, y));
    }
  std::vector<uint32_t> indices(count);
  for (size_t i = 0; i < count; ++i) indices[i] = static_cast<uint32_t>(i);
  mesh->SetTriangles(std::move(indices));
  mesh->RecalculateNormals();
  return mesh;
}

}  // namespace sheep
