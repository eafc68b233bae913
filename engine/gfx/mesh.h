#pragma once
// Triangle meshes in the world: positions, one colour per vertex and the
// triangle list. A mesh keeps the index format the platform would upload it
// with; 16-bit indices reach only the first 65536 vertices, so a mesh refuses
// triangles that point past its vertices or past what its format can hold.
// Screenshots paint them in their vertex colours times the material's colour.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/gfx/color.h"
#include "engine/scene/component.h"

namespace eng {

enum class IndexFormat { UInt16, UInt32 };

class Mesh {
 public:
  static constexpr size_t kUInt16VertexLimit = 65536;

  std::string name;
  IndexFormat indexFormat = IndexFormat::UInt16;
  std::vector<Vec3> vertices;
  std::vector<Color> colors;  // empty, or one per vertex

  // Keeps the triangles (three indices each) when every index names a vertex
  // the format can reach; otherwise keeps nothing and returns false.
  bool SetTriangles(std::vector<uint32_t> indices);
  const std::vector<uint32_t>& triangles() const { return triangles_; }
  // One face normal per vertex, averaged over the triangles that use it.
  void RecalculateNormals();
  const std::vector<Vec3>& normals() const { return normals_; }

 private:
  std::vector<uint32_t> triangles_;
  std::vector<Vec3> normals_;
};

// What a mesh is drawn with: a shader found by name and a colour it multiplies.
struct Material {
  std::string shaderName;
  Color color = Color::White();
};

// The mesh a node shows.
class MeshFilter : public Component {
 public:
  std::shared_ptr<Mesh> mesh;
};

// Draws its node's mesh filter with a material.
class MeshRenderer : public Component {
 public:
  std::shared_ptr<Material> material;
  int sortingOrder = 0;
};

}  // namespace eng
