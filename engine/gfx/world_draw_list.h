#pragma once
// The world's sprites as they are drawn this frame, back to front: lowest
// sorting order first, ties in tree order (depth-first, sibling order).
// Interface trees (below a canvas) are left out: their units are screen
// pixels, and their canvas draws them.
#include <vector>

#include "engine/core/math.h"

namespace eng {

class Node;
class SpriteRenderer;

struct WorldDrawItem {
  SpriteRenderer* renderer = nullptr;
  Node* node = nullptr;
  int sortingOrder = 0;
  int treeIndex = 0;     // place in the tree walk, the tie-break
  Rect rect;             // world units: bottom-left corner and size
  bool mirrorX = false;  // turned over about the vertical axis (negative x scale, 180° about y)
  bool mirrorY = false;
};

std::vector<WorldDrawItem> CollectWorldDrawList();
// Fills a vector the caller keeps, so a per-frame caller does not reallocate.
void CollectWorldDrawList(std::vector<WorldDrawItem>& out);

}  // namespace eng
