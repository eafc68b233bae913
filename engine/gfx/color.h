#pragma once
// Colours as 0..1 floats (straight alpha), plus the 8-bit form pixels come in.
#include <cstdint>
#include <optional>
#include <string_view>

namespace eng {

struct Rgba8 {
  uint8_t r = 0, g = 0, b = 0, a = 0;
  bool operator==(const Rgba8&) const = default;
};

struct Color {
  float r = 0, g = 0, b = 0, a = 1;

  // "#RRGGBB" or "#RRGGBBAA" (the '#' is required); nullopt for anything else.
  static std::optional<Color> FromHex(std::string_view hex);
  // The usual rich-text colour names ("red", "white", ...), case-insensitive.
  static std::optional<Color> FromName(std::string_view name);

  // From 8-bit channels, as design tools write them.
  static constexpr Color FromBytes(int r, int g, int b, int a = 255) {
    return {static_cast<float>(r) / 255.f, static_cast<float>(g) / 255.f, static_cast<float>(b) / 255.f,
            static_cast<float>(a) / 255.f};
  }
  static constexpr Color White() { return {1, 1, 1, 1}; }
  static constexpr Color Black() { return {0, 0, 0, 1}; }
  static constexpr Color Clear() { return {0, 0, 0, 0}; }

  Color WithAlpha(float alpha) const { return {r, g, b, alpha}; }
  Color operator*(const Color& o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
  Rgba8 ToRgba8() const;
  bool operator==(const Color&) const = default;
};

}  // namespace eng
