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
  bool operator==(const WorldDrawItem& o) const;
};

// Kept between calls like the interface's list: rebuilt only below the nodes
// marked since the last call, and sorted again only when an item came, went
// or changed its sorting order. The reference holds until the next call.
const std::vector<WorldDrawItem>& CollectWorldDrawList();

}  // namespace eng
