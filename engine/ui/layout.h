#pragma once
// Automatic layout of interface rects.
//
// A rebuild runs two passes per axis, horizontal first (a text's preferred
// height depends on its width): sizes bottom-up (every LayoutSource computes
// its min / preferred / flexible size from its children), then placement
// top-down (every LayoutController sets the rects below it, a node's own-size
// controllers first). Sizes are set through RectTransform setters, so
// size-change notices arrive synchronously during the rebuild; notices caused
// by the rebuild itself do not schedule another one.
//
// The deferred pass runs once per frame in the layout phase over the roots
// marked dirty. Layout components mark themselves when enabled, disabled or
// resized; a text marks when its content changes; a layout group also notices
// by itself when its children were added, removed, (de)activated, reordered or
// resized since its last layout.
#include <cstdint>
#include <vector>

#include "engine/core/math.h"
#include "engine/scene/component.h"
#include "engine/scene/node.h"
#include "engine/ui/layout_setting.h"

namespace eng::ui {

enum class Alignment { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };

struct Padding {
  LayoutSetting<float> left = 0, right = 0, top = 0, bottom = 0;
  float horizontal() const { return left + right; }
  float vertical() const { return top + bottom; }
};

// Something with a size preference. A value below 0 means "no opinion".
class LayoutSource {
 public:
  virtual ~LayoutSource() = default;
  virtual void CalculateLayoutInput(Axis) {}
  virtual float minSize(Axis) const { return -1; }
  virtual float preferredSize(Axis) const { return -1; }
  virtual float flexibleSize(Axis) const { return -1; }
  // Of the sources on one node that have an opinion, the highest priority wins.
  virtual int layoutPriority() const { return 0; }
};

// Something that sets rects during a rebuild.
class LayoutController {
 public:
  virtual ~LayoutController() = default;
  virtual void SetLayout(Axis axis) = 0;
  virtual bool controlsOwnSize() const { return false; }  // runs before the node's other controllers
};

// 0 for horizontal, 1 for vertical: an index into per-axis pairs.
inline int AxisIndex(Axis a) { return a == Axis::Horizontal ? 0 : 1; }

struct LayoutSizes {
  float min = 0, preferred = 0, flexible = 0;
};

class Layout {
 public:
  // Schedules a rebuild for the next layout phase, from the outermost layout
  // group above the node. Nothing happens for a node without layout.
  static void MarkDirty(Node& node);
  // Rebuilds the subtree now.
  static void RebuildNow(Node& node);
  // The node's combined sizes (preferred is never below min).
  static LayoutSizes SizesOf(const Node& node, Axis axis);

  // The deferred pass (the layout phase calls it).
  static void RunPass();
};

// Overrides the sizes a node reports to its layout group, or takes it out.
class LayoutElement : public Component, public LayoutSource {
 public:
  LayoutSetting<bool> ignoreLayout = false;
  LayoutSetting<float> minWidth = -1, minHeight = -1;
  LayoutSetting<float> preferredWidth = -1, preferredHeight = -1;
  LayoutSetting<float> flexibleWidth = -1, flexibleHeight = -1;

  float minSize(Axis a) const override { return a == Axis::Horizontal ? minWidth : minHeight; }
  float preferredSize(Axis a) const override { return a == Axis::Horizontal ? preferredWidth : preferredHeight; }
  float flexibleSize(Axis a) const override { return a == Axis::Horizontal ? flexibleWidth : flexibleHeight; }
  int layoutPriority() const override { return 1; }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnRectSizeChanged() override;
};

// Sizes its own rect to its min or preferred size.
class ContentSizeFitter : public Component, public LayoutController {
 public:
  enum class Fit { Unconstrained, Min, Preferred };
  LayoutSetting<Fit> horizontalFit = Fit::Unconstrained;
  LayoutSetting<Fit> verticalFit = Fit::Unconstrained;

  void SetLayout(Axis axis) override;
  bool controlsOwnSize() const override { return true; }
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnRectSizeChanged() override;
};

// Common part of the groups: padding, alignment and the children they place.
// A group places its direct children that are active and not ignored; a child
// it places is anchored to its top-left corner.
class LayoutGroup : public Component, public LayoutSource, public LayoutController {
 public:
  Padding padding;
  LayoutSetting<Alignment> childAlignment = Alignment::UpperLeft;

  float minSize(Axis a) const override { return totalMin_[AxisIndex(a)]; }
  float preferredSize(Axis a) const override { return totalPreferred_[AxisIndex(a)]; }
  float flexibleSize(Axis a) const override { return totalFlexible_[AxisIndex(a)]; }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnRectSizeChanged() override;

  // Whether the children changed since the last layout (the deferred pass asks).
  bool ChildrenChanged() const;
  // What the children are now, as of the given layout generation (see Node::TouchLayout).
  void RememberChildren(uint64_t generation);
  // Appends the settings the layout reads, so a later rebuild can tell
  // whether any changed.
  virtual void SignSettings(std::vector<uint64_t>& out) const;

 protected:
  // Active, not ignored children; without `withoutRect` only those with a rect.
  std::vector<Node*> LayoutChildren(bool withoutRect) const;
  struct PlacedChild {
    Node* node;
    LayoutSizes sizes;  // combined, on the axis asked for
  };
  // LayoutChildren(false) with their sizes, from the running rebuild when it
  // already has them.
  std::vector<PlacedChild> PlacedChildren(Axis axis) const;
  void SetLayoutInput(float min, float preferred, float flexible, Axis axis);
  float AlignmentOn(Axis axis) const;
  // Where content of this size starts on the axis (from the left / top edge).
  float StartOffset(Axis axis, float requiredWithoutPadding) const;
  float OwnSize(Axis axis) const;
  // Places a child at `pos` from the left (or top) edge with `size` on the axis.
  static void SetChildAlongAxis(RectTransform& child, Axis axis, float pos, float size);

 private:
  float totalMin_[2] = {0, 0}, totalPreferred_[2] = {0, 0}, totalFlexible_[2] = {0, 0};
  // What decides a child's size, besides this node's own size.
  struct ChildMark {
    const Node* node;
    const RectTransform* rect;
    Vec2 anchorMin, anchorMax, sizeDelta;
    bool operator==(const ChildMark&) const = default;
  };
  static ChildMark MarkOf(const Node& child, const RectTransform* rect);
  std::vector<ChildMark> remembered_;
  Vec2 rememberedSize_;
  uint64_t rememberedGeneration_ = 0;
  bool remembering_ = false;
};

// A vertical or horizontal list.
class LinearLayout : public LayoutGroup {
 public:
  LayoutSetting<bool> vertical = true;
  LayoutSetting<float> spacing = 0;
  LayoutSetting<bool> controlChildWidth = false, controlChildHeight = false;          // set the children's sizes
  LayoutSetting<bool> childForceExpandWidth = false, childForceExpandHeight = false;  // share out extra space
  LayoutSetting<bool> reverse = false;                                                // last child first

  void CalculateLayoutInput(Axis axis) override;
  void SetLayout(Axis axis) override;
  void SignSettings(std::vector<uint64_t>& out) const override;

 private:
  void ChildSizes(const PlacedChild& child, Axis axis, bool control, bool expand, float& min, float& preferred,
                  float& flexible) const;
};

// Cells of one size, filled row by row from the start corner. Children
// without a rect take a cell but are not placed.
class GridLayout : public LayoutGroup {
 public:
  enum class Corner { UpperLeft, UpperRight, LowerLeft, LowerRight };
  enum class Constraint { Flexible, FixedColumnCount, FixedRowCount };
  SettingVec2 cellSize{100, 100};
  SettingVec2 spacing{0, 0};
  LayoutSetting<Corner> startCorner = Corner::UpperLeft;
  LayoutSetting<Constraint> constraint = Constraint::Flexible;
  LayoutSetting<int> constraintCount = 2;  // below 1 counts as 1

  void CalculateLayoutInput(Axis axis) override;
  void SetLayout(Axis axis) override;
  void SignSettings(std::vector<uint64_t>& out) const override;

 private:
  struct Arrangement {
    int columns = 1, rows = 1;  // cells per row (at least 1); rows the cells fill
    Vec2 start;                 // offset of the first cell from the top-left
  };
  Arrangement Arrange(int count) const;
};

}  // namespace eng::ui
