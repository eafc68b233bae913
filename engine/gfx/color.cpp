/*
 * Reads colours from hex text or from a table of names and converts float colours to bytes. Both
 * readers go through a packed 32-bit value with red in the top byte and alpha in the lowest, which
 * FromPacked spreads into 0..1 floats.
 */
#include "engine/gfx/color.h"

#include <array>
#include <cmath>

namespace eng {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Changes ASCII letters only and ignores the locale.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

uint8_t ToByte(float v) {
  if (!(v > 0)) return 0;  // also NaN
  if (v >= 1) return 255;
  // Rounds to nearest, so 0.5 gives 127.5 and then 128, and a byte that went through FromPacked
  // comes back unchanged.
  return static_cast<uint8_t>(std::lround(v * 255.f));
}

// One entry of kNamed. The array size there must equal the number of entries: a larger one would
// add entries with empty names, and an empty string would then match as a colour.
struct NamedColor {
  std::string_view name;
  uint32_t rgba;
};

// The names common rich-text renderers accept.
constexpr std::array<NamedColor, 24> kNamed{{
    {"aqua", 0x00FFFFFF},      {"black", 0x000000FF},     {"blue", 0x0000FFFF},
    {"brown", 0xA52A2AFF},     {"cyan", 0x00FFFFFF},      {"darkblue", 0x0000A0FF},
    {"fuchsia", 0xFF00FFFF},   {"green", 0x00FF00FF},     {"grey", 0x808080FF},
    {"gray", 0x808080FF},      {"lightblue", 0xADD8E6FF}, {"lime", 0x00FF00FF},
    {"magenta", 0xFF00FFFF},   {"maroon", 0x800000FF},    {"navy", 0x000080FF},
    {"olive", 0x808000FF},     {"orange", 0xFFA500FF},    {"purple", 0xA020F0FF},
    {"red", 0xFF0000FF},       {"silver", 0xC0C0C0FF},    {"teal", 0x008080FF},
    {"white", 0xFFFFFFFF},     {"yellow", 0xFFFF00FF},    {"transparent", 0x00000000},
}};

Color FromPacked(uint32_t rgba) {
  return {static_cast<float>((rgba >> 24) & 0xFF) / 255.f, static_cast<float>((rgba >> 16) & 0xFF) / 255.f,
          static_cast<float>((rgba >> 8) & 0xFF) / 255.f, static_cast<float>(rgba & 0xFF) / 255.f};
}

}  // namespace

std::optional<Color> Color::FromHex(std::string_view hex) {
  if (hex.empty() || hex[0] != '#') return std::nullopt;
  hex.remove_prefix(1);
  // Short forms such as "#FFF" are refused. Eight digits fill the 32 bits exactly, so the shifts
  // below lose nothing.
  if (hex.size() != 6 && hex.size() != 8) return std::nullopt;
  uint32_t packed = 0;
  for (char c : hex) {
    int d = HexDigit(c);
    if (d < 0) return std::nullopt;
    packed = (packed << 4) | static_cast<uint32_t>(d);
  }
  // Six digits carry no alpha, so opaque is appended: "#FF8000" becomes 0xFF8000FF.
  if (hex.size() == 6) packed = (packed << 8) | 0xFF;
  return FromPacked(packed);
}

std::optional<Color> Color::FromName(std::string_view name) {
  // The values are the table's own and can differ from CSS: "green" here is full green, the same
  // as "lime".
  for (const auto& n : kNamed)
    if (EqualsIgnoreCase(n.name, name)) return FromPacked(n.rgba);
  return std::nullopt;
}

Rgba8 Color::ToRgba8() const { return {ToByte(r), ToByte(g), ToByte(b), ToByte(a)}; }

}  // namespace eng
