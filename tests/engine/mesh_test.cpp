/*
 * Checks which index lists a mesh accepts and how it works out vertex normals.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/gfx/mesh.h"

namespace eng {
namespace {

TEST(Mesh, TrianglesMustNameVerticesTheFormatReaches) {
  struct Case {
    const char* what;
    IndexFormat format;
    size_t vertices;
    std::vector<uint32_t> indices;
    bool kept;
  };
  const std::vector<Case> cases = {
      {"in range", IndexFormat::UInt16, 3, {0, 1, 2}, true},
      {"past the vertices", IndexFormat::UInt16, 3, {0, 1, 3}, false},
      {"not whole triangles", IndexFormat::UInt16, 4, {0, 1, 2, 3}, false},
      {"past 16 bits", IndexFormat::UInt16, 70000, {0, 1, 65536}, false},
      {"last 16-bit vertex", IndexFormat::UInt16, 70000, {0, 1, 65535}, true},
      {"32 bits reach further", IndexFormat::UInt32, 70000, {0, 1, 69999}, true},
  };
  for (const Case& c : cases) {
    Mesh m;
    m.indexFormat = c.format;
    m.vertices.resize(c.vertices);
    // A valid list goes in first, so that a refused one can be seen to leave the old triangles in
    // place. Index 65536 is refused in the 16-bit format although 70000 vertices exist.
    ASSERT_TRUE(m.SetTriangles({0, 0, 0}));
    EXPECT_EQ(c.kept, m.SetTriangles(c.indices)) << c.what;
    EXPECT_EQ((c.kept ? c.indices : std::vector<uint32_t>{0, 0, 0}), m.triangles()) << c.what;
  }
}

TEST(Mesh, NormalsAverageTheFacesAtEachVertex) {
  Mesh m;
  m.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  ASSERT_TRUE(m.SetTriangles({0, 1, 2, 0, 3, 1}));  // faces towards +z and +y
  m.RecalculateNormals();
  // Vertex 0 is in both faces: (0, 0, 1) + (0, 1, 0), scaled to length 1, gives 1/√2 in y and z.
  // Vertex 2 is in the +z face alone.
  const float h = 0.70710677f;
  EXPECT_NEAR(h, m.normals()[0].y, 1e-6);
  EXPECT_NEAR(h, m.normals()[0].z, 1e-6);
  EXPECT_NEAR(1, m.normals()[2].z, 1e-6);
  m.vertices.push_back({5, 5, 5});
  m.RecalculateNormals();
  // Vertex 4 is in no triangle, and its normal must be zero, not the result of dividing by a zero
  // length.
  EXPECT_EQ((Vec3{0, 0, 0}), m.normals()[4]);
}

}  // namespace
}  // namespace eng
