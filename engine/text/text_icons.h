#pragma once
// The pictures of the rich-text inline icon: <sprite name="x"> by its name,
// <sprite=N> by the N-th name set. The running engine holds one set, as a
// text renderer holds its default sprite sheet; an icon that the set has no
// decoded picture for is drawn as an outlined box.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/gfx/image.h"
#include "engine/text/rich_text.h"

namespace eng {

class TextIcons {
 public:
  // A later picture under a name replaces the earlier one at its index.
  void Set(const std::string& name, std::shared_ptr<const Image> picture);
  // None when the set holds no decoded picture for the icon.
  const Image* Find(const RichIcon& icon) const;
  // The running engine's set.
  static TextIcons& Current();

 private:
  std::vector<std::pair<std::string, std::shared_ptr<const Image>>> pictures_;
};

}  // namespace eng
