/*
 * Stores a checked triangle list and derives vertex normals from it. Indices are checked against
 * the vertices only when set, so the normals pass checks them again.
 */
#include "engine/gfx/mesh.h"

#include <cmath>

namespace eng {
namespace {

Vec3 Cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

Vec3 Normalized(Vec3 v) {
  const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  // A vertex that no triangle uses keeps a zero normal instead of dividing by zero.
  return len > 0 ? v * (1 / len) : Vec3{};
}

}  // namespace

bool Mesh::SetTriangles(std::vector<uint32_t> indices) {
  if (indices.size() % 3 != 0) return false;
  const size_t reach = indexFormat == IndexFormat::UInt16 ? kUInt16VertexLimit : size_t{UINT32_MAX} + 1;
  for (uint32_t i : indices)
    if (i >= vertices.size() || i >= reach) return false;
  triangles_ = std::move(indices);
  return true;
}

void Mesh::RecalculateNormals() {
  normals_.assign(vertices.size(), Vec3{});
  for (size_t t = 0; t + 2 < triangles_.size(); t += 3) {
    const uint32_t a = triangles_[t], b = triangles_[t + 1], c = triangles_[t + 2];
    if (a >= vertices.size() || b >= vertices.size() || c >= vertices.size()) continue;  // vertices cut since
    // Left unnormalized: its length is twice the triangle's area, so larger faces weigh more in
    // the sum.
    const Vec3 face = Cross(vertices[b] - vertices[a], vertices[c] - vertices[a]);
    for (uint32_t i : {a, b, c}) normals_[i] = normals_[i] + face;
  }
  for (Vec3& n : normals_) n = Normalized(n);
}

}  // namespace eng
