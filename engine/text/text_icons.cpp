/*
 * Keeps pictures in the order their names were first set, so that a position in the list doubles
 * as an icon index, and finds the picture for an inline icon.
 */
#include "engine/text/text_icons.h"

#include <algorithm>

#include "engine/runtime/engine.h"

namespace eng {

void TextIcons::Set(const std::string& name, std::shared_ptr<const Image> picture) {
  auto it = std::find_if(pictures_.begin(), pictures_.end(), [&name](const auto& p) { return p.first == name; });
  if (it != pictures_.end())
    it->second = std::move(picture);
  else
    pictures_.emplace_back(name, std::move(picture));
}

const Image* TextIcons::Find(const RichIcon& icon) const {
  const Image* found = nullptr;
  // A name takes precedence: if it is unknown the result is null, even when the index would match
  // a picture.
  if (!icon.name.empty()) {
    auto it = std::find_if(pictures_.begin(), pictures_.end(), [&icon](const auto& p) { return p.first == icon.name; });
    if (it != pictures_.end()) found = it->second.get();
  } else if (icon.index >= 0 && static_cast<size_t>(icon.index) < pictures_.size()) {
    found = pictures_[static_cast<size_t>(icon.index)].second.get();
  }
  return found && found->Valid() ? found : nullptr;
}

TextIcons& TextIcons::Current() { return RunState<TextIcons>(); }

}  // namespace eng
