/*
 * Checks how a grid of cells is cut into meshes, coloured in clusters and turned into triangles.
 * MakeGround puts a small, known ground into the engine's world; the tests then run GenerateGround
 * as a whole or call one stage by itself, such as the split, the colour sort, the cluster fill or
 * the mesh build. A stage called directly needs what an earlier one would supply, sortedColors
 * above all. Seeded or scripted generators keep the results repeatable, and whole grounds are
 * compared by checksum.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/base/random.h"
#include "engine/gfx/mesh.h"
#include "engine/scene/node.h"
#include "engine/scene/world.h"
#include "farm/procedural_ground_script.h"
#include "support/engine_fixture.h"

namespace sheep {
namespace {

using eng::Color;

const Color kDark{0.1f, 0.2f, 0.1f, 1}, kMid{0.4f, 0.5f, 0.3f, 1}, kLight{0.8f, 0.9f, 0.7f, 1};

class ProceduralGroundTest : public testing_support::EngineTest {
 protected:
  // Width and height count vertices, so 4 x 3 makes 3 x 2 cells. The palette is not in luminance
  // order; a test that needs the sorted list has to set it. Each call adds a new node to the
  // world.
  ProceduralGroundPattern2D& MakeGround(int width, int height, eng::Vec2 size = {400, 200}) {
    eng::Node& n = engine->world().CreateUiObject("Ground");
    n.rect()->SetSizeDelta(size);
    auto& g = n.Add<ProceduralGroundPattern2D>();
    g.primaryColors = {kLight, kDark, kMid};
    g.widthVertices = width;
    g.heightVertices = height;
    g.minClusterSize = 3;
    g.maxClusterSize = 9;
    return g;
  }

  static std::vector<const eng::Mesh*> Meshes(const ProceduralGroundPattern2D& g) {
    std::vector<const eng::Mesh*> out;
    for (const auto& piece : g.groundPieces) out.push_back(piece->Get<eng::MeshFilter>()->mesh.get());
    return out;
  }

  // FNV-1a over every piece's positions, colours and indices, in order.
  static uint64_t Checksum(const ProceduralGroundPattern2D& g) {
    uint64_t h = 1469598103934665603ull;
    // Holds h by reference, so the arrays of all pieces run into one sum. It hashes raw bytes: 0
    // and -0 count as different though they compare equal.
    auto mix = [&h](const void* data, size_t n) {
      for (size_t i = 0; i < n; ++i) h = (h ^ static_cast<const unsigned char*>(data)[i]) * 1099511628211ull;
    };
    for (const eng::Mesh* m : Meshes(g)) {
      mix(m->vertices.data(), m->vertices.size() * sizeof(eng::Vec3));
      mix(m->colors.data(), m->colors.size() * sizeof(Color));
      mix(m->triangles().data(), m->triangles().size() * sizeof(uint32_t));
    }
    return h;
  }
};

TEST(ProceduralGroundSplit, PiecesTileTheGridWithinTheCellLimit) {
  struct Case {
    int cx, cy;
  };
  // 209 x 209 and 313 x 209 round up past the limit; the rest are plain cuts.
  const std::vector<Case> cases = {{1, 1},     {104, 104}, {104, 105}, {105, 105},
                                   {209, 209}, {313, 209}, {313, 2},   {1000, 3}};
  for (Case c : cases) {
    SCOPED_TRACE(testing::Message() << c.cx << " x " << c.cy);
    // Counts the pieces that hold each cell. An exact tiling leaves 1 everywhere; a gap would show
    // as 0 and an overlap as 2.
    std::vector<int> covered(static_cast<size_t>(c.cx) * c.cy, 0);
    for (const GroundPieceCells& p : ProceduralGroundPattern2D::SplitIntoPieces(c.cx, c.cy)) {
      ASSERT_LT(p.x0, p.x1);
      ASSERT_LT(p.y0, p.y1);
      EXPECT_LE((p.x1 - p.x0) * (p.y1 - p.y0), ProceduralGroundPattern2D::kMaxCellsPerPiece);
      for (int y = p.y0; y < p.y1; ++y)
        for (int x = p.x0; x < p.x1; ++x) ++covered[static_cast<size_t>(y) * c.cx + x];
    }
    EXPECT_EQ(std::vector<int>(covered.size(), 1), covered);
  }
  EXPECT_TRUE(ProceduralGroundPattern2D::SplitIntoPieces(0, 5).empty());
  // Only 209 cells, yet two pieces: the cut goes by the length of a side, not by the area. Half of
  // 209 is 104.5, and the first piece takes the odd cell.
  EXPECT_EQ((std::vector<GroundPieceCells>{{0, 105, 0, 1}, {105, 209, 0, 1}}),
            ProceduralGroundPattern2D::SplitIntoPieces(209, 1));
}

TEST_F(ProceduralGroundTest, LargeGroundKeepsEveryIndexWithinItsPiece) {
  // 209 x 209 cells at six vertices each make 262086, far more than 16-bit indices can reach in
  // one mesh.
  auto& g = MakeGround(210, 210);
  eng::Random random(5);
  g.GenerateGround(random);
  size_t vertices = 0;
  for (const eng::Mesh* m : Meshes(g)) {
    ASSERT_EQ(eng::IndexFormat::UInt16, m->indexFormat);
    ASSERT_LE(m->vertices.size(), eng::Mesh::kUInt16VertexLimit);
    ASSERT_EQ(m->vertices.size(), m->triangles().size());
    ASSERT_EQ(m->vertices.size(), m->colors.size());
    for (uint32_t i : m->triangles()) ASSERT_LT(i, m->vertices.size());
    vertices += m->vertices.size();
  }
  EXPECT_EQ(209u * 209u * 6u, vertices);
}

TEST_F(ProceduralGroundTest, SameSeedGivesTheSameGround) {
  auto& g = MakeGround(60, 40);
  g.rotationZ = 30;
  g.tiltX = 45;
  eng::Random first(11), again(11), other(12);
  g.GenerateGround(first);
  const uint64_t sum = Checksum(g);
  g.GenerateGround(again);
  EXPECT_EQ(sum, Checksum(g));
  g.GenerateGround(other);
  EXPECT_NE(sum, Checksum(g));
  // At start it draws from the engine's seed, leaving the game's draws alone.
  eng::Random game = engine->random();
  g.GenerateGround();
  const uint64_t fromSeed = Checksum(g);
  g.GenerateGround();
  EXPECT_EQ(fromSeed, Checksum(g));
  // game is a copy taken before the two calls. Its next value matches the engine's as long as
  // neither call drew from the engine's generator.
  EXPECT_EQ(game.Value01(), engine->random().Value01());
}

TEST_F(ProceduralGroundTest, GridsWithoutCellsMakeNoPieces) {
  // A side needs two vertices to hold one cell. Only the first pair spells out its type; the list
  // takes its element type from it.
  for (auto [w, h] : {std::pair{1, 10}, {10, 1}, {0, 0}}) {
    auto& g = MakeGround(w, h);
    eng::Random random(1);
    g.GenerateGround(random);
    EXPECT_TRUE(g.groundPieces.empty()) << w << " x " << h;
  }
}

TEST_F(ProceduralGroundTest, RegeneratingReplacesThePieces) {
  auto& g = MakeGround(4, 3);
  g.sortingOrder = -7;
  eng::Random random(1);
  g.GenerateGround(random);
  eng::Ref<eng::Node> old = g.groundPieces.at(0);
  g.GenerateGround(random);
  // The old piece need only be gone after a frame. This is also the component's first step, so the
  // counts below must hold after its own start has run too.
  engine->Step();
  EXPECT_FALSE(old);
  ASSERT_EQ(1u, g.groundPieces.size());
  EXPECT_EQ("GroundPiece_0_0", g.groundPieces[0]->name);
  EXPECT_EQ(1u, g.node().childCount());
  EXPECT_EQ(-7, g.groundPieces[0]->Get<eng::MeshRenderer>()->sortingOrder) << "the pieces lie where the ground is set";
}

TEST_F(ProceduralGroundTest, OneCellClustersStepThroughARoundPalette) {
  // Two colours on a round palette: every step lands on the other one, so
  // each cell differs from the cell left of it (the first column: below it).
  auto& g = MakeGround(8, 5);
  g.primaryColors = {kDark, kLight};
  g.minClusterSize = g.maxClusterSize = 1;
  g.sortedColorListIsRound = true;
  // FillColorClusters is called directly here, so the sorted palette it steps through has to be
  // set first.
  g.sortedColors = ProceduralGroundPattern2D::SortColorsByLuminance(g.primaryColors);
  GroundColorGrid grid(7, 4);
  eng::Random random(3);
  g.FillColorClusters(grid, random);
  for (int y = 0; y < grid.rows; ++y)
    for (int x = 0; x < grid.columns; ++x) {
      ASSERT_TRUE(grid.IsColored(x, y));
      if (x > 0) {
        EXPECT_NE(grid.at(x - 1, y), grid.at(x, y)) << x << "," << y;
      } else if (y > 0) {
        EXPECT_NE(grid.at(x, y - 1), grid.at(x, y)) << x << "," << y;
      }
    }
}

TEST_F(ProceduralGroundTest, PaletteStepsStopOrWrapAtTheEnds) {
  struct Case {
    Color reference;
    double draw;  // above 0.5 steps up
    bool round;
    Color expected;
  };
  // Sorted, the palette is kDark 0, kMid 1, kLight 2. Up from kLight gives 3, which stays at 2 or
  // wraps to 0; down from kDark gives -1, which stays at 0 or wraps to 2. A draw of exactly 0.5
  // steps down.
  const std::vector<Case> cases = {
      {kLight, 0.9, false, kLight}, {kLight, 0.9, true, kDark}, {kDark, 0.2, false, kDark},
      {kDark, 0.2, true, kLight},   {kMid, 0.9, false, kLight}, {kMid, 0.5, false, kDark},
  };
  auto& g = MakeGround(3, 2);
  g.sortedColors = ProceduralGroundPattern2D::SortColorsByLuminance(g.primaryColors);
  ASSERT_EQ((std::vector<Color>{kDark, kMid, kLight}), g.sortedColors);
  for (const Case& c : cases) {
    GroundColorGrid grid(2, 1);
    grid.at(0, 0) = c.reference;
    g.sortedColorListIsRound = c.round;
    eng::Random random;
    random.Script({c.draw});
    EXPECT_EQ(c.expected, g.PickClusterColor(grid, 1, 0, random));
  }
}

TEST(ProceduralGroundClusters, FloodFillIsBreadthFirstOverUncolouredCells) {
  const Color c{1, 0, 0, 1};
  GroundColorGrid grid(3, 3);
  ProceduralGroundPattern2D::FloodFillCluster(grid, 0, 0, 0, c);
  EXPECT_FALSE(grid.IsColored(0, 0));
  // Three cells are the start and its two neighbours at distance 1. A fill that went deeper first
  // would reach (2, 0) or (1, 1) before the second neighbour.
  ProceduralGroundPattern2D::FloodFillCluster(grid, 0, 0, 3, c);
  EXPECT_TRUE(grid.IsColored(0, 0) && grid.IsColored(1, 0) && grid.IsColored(0, 1));
  EXPECT_FALSE(grid.IsColored(2, 0) || grid.IsColored(1, 1));
  // A late patch hemmed in by coloured cells covers fewer than drawn.
  GroundColorGrid row(3, 1);
  row.at(1, 0) = c;
  // Asked for three cells, it covers one: the fill neither recolours (1, 0) nor passes through it
  // to (2, 0).
  ProceduralGroundPattern2D::FloodFillCluster(row, 0, 0, 3, {0, 1, 0, 1});
  EXPECT_EQ((Color{0, 1, 0, 1}), row.at(0, 0));
  EXPECT_EQ(c, row.at(1, 0));
  EXPECT_FALSE(row.IsColored(2, 0));
}

TEST(ProceduralGroundClusters, LuminanceOrderKeepsTiesInPaletteOrder) {
  // Red weighs 0.299 in the luminance, the same as a grey of 0.299, so the two tie, and alpha
  // plays no part. A sort that is not stable could swap them.
  const Color red{1, 0, 0, 1}, sameAsRed{0.299f, 0.299f, 0.299f, 0.5f};
  EXPECT_EQ((std::vector<Color>{kDark, red, sameAsRed, kLight}),
            ProceduralGroundPattern2D::SortColorsByLuminance({kLight, red, sameAsRed, kDark}));
  EXPECT_TRUE(ProceduralGroundPattern2D::SortColorsByLuminance({}).empty());
}

TEST_F(ProceduralGroundTest, CellCornersAreCentredTurnedAndTilted) {
  auto& g = MakeGround(2, 2, {4, 2});
  GroundColorGrid grid(1, 1);
  grid.at(0, 0) = kMid;
  const GroundPieceCells cell{0, 1, 0, 1};
  using V = eng::Vec3;
  // The 4 x 2 ground is centred on the origin, so its corners are (+-2, +-1). The triangles share
  // the diagonal from bottom right to top left; the flip below makes it bottom left to top right.
  EXPECT_EQ((std::vector<V>{{-2, -1, 0}, {-2, 1, 0}, {2, -1, 0}, {2, -1, 0}, {-2, 1, 0}, {2, 1, 0}}),
            g.BuildGroundPieceMesh(grid, cell, 4, 2)->vertices);
  g.flipTriangleDiagonalDirection = true;
  auto flipped = g.BuildGroundPieceMesh(grid, cell, 4, 2);
  EXPECT_EQ((std::vector<V>{{-2, -1, 0}, {2, 1, 0}, {2, -1, 0}, {-2, -1, 0}, {-2, 1, 0}, {2, 1, 0}}),
            flipped->vertices);
  EXPECT_EQ(std::vector<Color>(6, kMid), flipped->colors);
  for (const V& n : flipped->normals()) EXPECT_NEAR(-1, n.z, 1e-6);  // clockwise seen with y up
  g.rotationZ = 90;
  g.tiltX = 60;
  // The turn comes before the tilt: tilting first would give (2, 0.5) and then (-0.5, 2). Vertex 5
  // is the top right corner with either diagonal.
  const V tr = g.BuildGroundPieceMesh(grid, cell, 4, 2)->vertices[5];  // (2, 1) turned to (-1, 2), y halved
  EXPECT_NEAR(-1, tr.x, 1e-5);
  EXPECT_NEAR(1, tr.y, 1e-5);
}

TEST_F(ProceduralGroundTest, CustomAlphaFollowsTheSettingEachFrameWhileEnabled) {
  // 249 x 2 cells are long enough for three pieces, so the alpha has to reach more than the first
  // one.
  auto& g = MakeGround(250, 3);
  g.customAlphaEnabled = true;
  g.customAlphaForAll = 0.5f;
  engine->Step();  // starts: generates and applies
  ASSERT_EQ(3u, g.groundPieces.size());
  auto alphas = [&g] {
    std::vector<float> out;
    for (const auto& p : g.groundPieces) out.push_back(p->Get<eng::MeshRenderer>()->material->color.a);
    return out;
  };
  EXPECT_EQ(std::vector<float>(3, 0.5f), alphas());
  g.customAlphaForAll = 0.25f;
  engine->Step();
  EXPECT_EQ(std::vector<float>(3, 0.25f), alphas());
  // Switched off, the last alpha stays on the materials: they neither take the new 0.75 nor go
  // back to an earlier value.
  g.customAlphaEnabled = false;
  g.customAlphaForAll = 0.75f;
  engine->Step();
  EXPECT_EQ(std::vector<float>(3, 0.25f), alphas());
  EXPECT_EQ(ProceduralGroundPattern2D::kShaderName, g.groundPieces[0]->Get<eng::MeshRenderer>()->material->shaderName);
}

}  // namespace
}  // namespace sheep
