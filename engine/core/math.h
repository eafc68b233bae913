/*
 * Plain value types for 2D and 3D positions, rectangles and affine transforms. Trs builds a matrix
 * from position, rotation and scale, operator* chains matrices from parent to child, and
 * MultiplyPoint carries a point through the result. Matrices act on column vectors, so the
 * rightmost factor applies first.
 */
#pragma once
// Small vector and matrix types for transforms and interface rectangles.
#include <array>
#include <cmath>

namespace eng {

struct Vec2 {
  float x = 0, y = 0;
  Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
  Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
  Vec2 operator*(float s) const { return {x * s, y * s}; }
  Vec2 Scale(Vec2 o) const { return {x * o.x, y * o.y}; }
  // Exact comparison per component, with no tolerance for rounding.
  bool operator==(const Vec2&) const = default;
  // Saves the square root; compare it with a squared distance.
  float SqrMagnitude() const { return x * x + y * y; }
};

struct Vec3 {
  float x = 0, y = 0, z = 0;
  Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
  Vec3 Scale(Vec3 o) const { return {x * o.x, y * o.y, z * o.z}; }
  bool operator==(const Vec3&) const = default;
  Vec2 xy() const { return {x, y}; }
};

// Axis-aligned rectangle: position of the bottom-left corner and size.
struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
  float xMin() const { return x; }
  float yMin() const { return y; }
  float xMax() const { return x + width; }
  float yMax() const { return y + height; }
  Vec2 center() const { return {x + width / 2, y + height / 2}; }
  Vec2 size() const { return {width, height}; }
  // All four edges count as inside, so a point on the shared edge of two touching rectangles is in
  // both. A negative width or height contains nothing.
  bool Contains(Vec2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
  bool operator==(const Rect&) const = default;
};

// Column-major 4x4 affine matrix.
struct Mat4 {
  // Starts as the identity. Each group of four is a column, so the translation sits in m[12],
  // m[13] and m[14].
  std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  static Mat4 Identity() { return {}; }
  float& at(int row, int col) { return m[col * 4 + row]; }
  float at(int row, int col) const { return m[col * 4 + row]; }
  // In a * b, b acts on the point first and a second, so a parent's matrix goes on the left.
  Mat4 operator*(const Mat4& o) const {
    Mat4 r;
    for (int row = 0; row < 4; ++row)
      for (int col = 0; col < 4; ++col) {
        float s = 0;
        for (int k = 0; k < 4; ++k) s += at(row, k) * o.at(k, col);
        r.at(row, col) = s;
      }
    return r;
  }
  // Takes the point's fourth coordinate as 1, which adds the translation, and ignores the bottom
  // row, so a perspective matrix would not work here.
  Vec3 MultiplyPoint(Vec3 p) const {
    return {at(0, 0) * p.x + at(0, 1) * p.y + at(0, 2) * p.z + at(0, 3),
            at(1, 0) * p.x + at(1, 1) * p.y + at(1, 2) * p.z + at(1, 3),
            at(2, 0) * p.x + at(2, 1) * p.y + at(2, 2) * p.z + at(2, 3)};
  }
  // Translation * rotation (Euler degrees, applied Z, then X, then Y) * scale.
  static Mat4 Trs(Vec3 t, Vec3 eulerDegrees, Vec3 s) {
    // Degrees to radians, as std::cos and std::sin expect.
    const float d = 3.14159265358979323846f / 180.f;
    float cx = std::cos(eulerDegrees.x * d), sx = std::sin(eulerDegrees.x * d);
    float cy = std::cos(eulerDegrees.y * d), sy = std::sin(eulerDegrees.y * d);
    float cz = std::cos(eulerDegrees.z * d), sz = std::sin(eulerDegrees.z * d);
    // R = Ry * Rx * Rz
    float r00 = cy * cz + sy * sx * sz, r01 = -cy * sz + sy * sx * cz, r02 = sy * cx;
    float r10 = cx * sz, r11 = cx * cz, r12 = -sx;
    float r20 = -sy * cz + cy * sx * sz, r21 = sy * sz + cy * sx * cz, r22 = cy * cx;
    Mat4 r;
    // Scale multiplies whole columns because it acts before the rotation. With t = (5,0,0), 90
    // degrees about Z and s = (2,1,1), the point (1,0,0) is stretched to (2,0,0), turned to
    // (0,2,0) and moved to (5,2,0). The bottom row stays 0 0 0 1 from the default matrix.
    r.at(0, 0) = r00 * s.x; r.at(0, 1) = r01 * s.y; r.at(0, 2) = r02 * s.z; r.at(0, 3) = t.x;
    r.at(1, 0) = r10 * s.x; r.at(1, 1) = r11 * s.y; r.at(1, 2) = r12 * s.z; r.at(1, 3) = t.y;
    r.at(2, 0) = r20 * s.x; r.at(2, 1) = r21 * s.y; r.at(2, 2) = r22 * s.z; r.at(2, 3) = t.z;
    return r;
  }
};

// NaN fails both comparisons and passes through unchanged.
inline float Clamp01F(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
// t beyond the ends does not extrapolate: LerpF(10, 20, 1.5) is 20.
inline float LerpF(float a, float b, float t) { return a + (b - a) * Clamp01F(t); }

}  // namespace eng
