#pragma once
// The world's sprites and meshes as they are drawn this frame, back to front:
// lowest sorting order first, ties in tree order (depth-first, sibling order).
// Interface trees below an overlay canvas are left out: their units are
// screen pixels, and their canvas draws them.
#include <vector>

#include "engine/core/math.h"

namespace eng {

class Mesh;
class MeshRenderer;
class Node;
class SpriteRenderer;

// A sprite item has a renderer and its rect; a mesh item has a mesh renderer,
// the mesh and the node's world matrix, and no rect.
struct WorldDrawItem {
  SpriteRenderer* renderer = nullptr;
  MeshRenderer* meshRenderer = nullptr;
  const Mesh* mesh = nullptr;
  Node* node = nullptr;
  int sortingOrder = 0;
  int treeIndex = 0;     // place in the tree walk, the tie-break
  Rect rect;             // world units: bottom-left corner and size
  bool mirrorX = false;  // turned over about the vertical axis (negative x scale, 180° about y)
  bool mirrorY = false;
  Mat4 world;            // mesh items: local to world
};

std::vector<WorldDrawItem> CollectWorldDrawList();
// Fills a vector the caller keeps, so a per-frame caller does not reallocate.
void CollectWorldDrawList(std::vector<WorldDrawItem>& out);

}  // namespace eng
