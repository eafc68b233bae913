#pragma once
// Rich-text markup: <color=#RRGGBB[AA]|name>, <b>, <i>, <size=N|N%>, their
// closing tags, and the inline icon <sprite=N> / <sprite name="x">. Anything
// else that looks like a tag is shown as text, as players would see it.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/gfx/color.h"

namespace eng {

struct RunStyle {
  std::optional<Color> color;  // none: the text's own colour
  float size = 0;              // px
  bool bold = false;
  bool italic = false;
  bool operator==(const RunStyle&) const = default;
};

// An inline icon one em wide, looked up by name when it has one, else by index.
struct RichIcon {
  std::string name;
  int index = -1;
  bool operator==(const RichIcon&) const = default;
};

struct RichRun {
  std::string text;  // shown text (empty for an icon)
  size_t sourceBegin = 0, sourceEnd = 0;  // bytes of the input this run comes from
  RunStyle style;
  std::optional<RichIcon> icon;
};

// Splits markup into styled runs on top of `base`. Percent sizes are relative
// to base.size. A closing tag with nothing open is dropped; unclosed tags run
// to the end. Empty runs are not produced.
std::vector<RichRun> ParseRichText(std::string_view text, const RunStyle& base);

// The text as shown: recognised tags removed, icons dropped.
std::string StripTags(std::string_view text);

}  // namespace eng
