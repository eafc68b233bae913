#pragma once
// A text of the build: its English form and its key in the text sheets.

namespace sheep {

struct TextPair {
  const char* english;
  const char* key;
};

}  // namespace sheep
