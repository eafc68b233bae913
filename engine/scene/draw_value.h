#pragma once
// Values the draw lists keep a copy of, held as plain public fields of a
// component and read and written like the field they stand for. A write that
// changes one marks the component's node (Node::TouchDraw), so a kept draw
// list rebuilds below that node and nowhere else.
//
// Each value knows its owner. A copy on its own is a plain value with no
// owner; a component's copy constructor hands the copy its new owner, so a
// clone marks its own node.
#include <type_traits>
#include <utility>

#include "engine/core/math.h"
#include "engine/gfx/color.h"

namespace eng {

class Component;

namespace detail {
void MarkDrawn(const Component* owner);
}  // namespace detail

template <class T>
class DrawValue {
 public:
  explicit DrawValue(const Component* owner, T v = T{}) : v_(std::move(v)), owner_(owner) {}
  DrawValue(const Component* owner, const DrawValue& o) : v_(o.v_), owner_(owner) {}
  DrawValue(const DrawValue& o) : v_(o.v_) {}
  DrawValue& operator=(const DrawValue& o) { return *this = o.v_; }
  DrawValue& operator=(T v) {
    if (!(v == v_)) {
      v_ = std::move(v);
      detail::MarkDrawn(owner_);
    }
    return *this;
  }
  operator const T&() const { return v_; }  // NOLINT(google-explicit-constructor)
  const T& value() const { return v_; }
  // A pointer held as a value reads as the pointer would.
  auto get() const
    requires requires(const T& t) { t.get(); }
  {
    return v_.get();
  }

  // For a pointer held as a value.
  const T& operator->() const
    requires std::is_class_v<T>
  {
    return v_;
  }
  decltype(auto) operator*() const
    requires requires(const T& t) { *t; }
  {
    return *v_;
  }
  explicit operator bool() const
    requires(std::is_class_v<T> && std::is_constructible_v<bool, const T&>)
  {
    return static_cast<bool>(v_);
  }
  friend bool operator==(const DrawValue& a, const T& b)
    requires std::is_class_v<T>
  {
    return a.v_ == b;
  }

  template <class U>
  DrawValue& operator+=(const U& u) {
    return *this = static_cast<T>(v_ + u);
  }
  template <class U>
  DrawValue& operator-=(const U& u) {
    return *this = static_cast<T>(v_ - u);
  }
  template <class U>
  DrawValue& operator*=(const U& u) {
    return *this = static_cast<T>(v_ * u);
  }

 private:
  T v_{};
  const Component* owner_ = nullptr;
};

// A colour whose channels are also written one by one (`color.a = 0`).
class DrawColor {
 public:
  DrawColor(const Component* owner, Color c) : r(owner, c.r), g(owner, c.g), b(owner, c.b), a(owner, c.a) {}
  DrawColor(const Component* owner, const DrawColor& o) : DrawColor(owner, o.get()) {}
  DrawColor(const DrawColor& o) : DrawColor(nullptr, o.get()) {}
  DrawColor& operator=(const DrawColor& o) { return *this = o.get(); }
  DrawColor& operator=(const Color& c) {
    r = c.r;
    g = c.g;
    b = c.b;
    a = c.a;
    return *this;
  }
  operator Color() const { return get(); }  // NOLINT(google-explicit-constructor)
  Color get() const { return {r, g, b, a}; }
  Color WithAlpha(float alpha) const { return get().WithAlpha(alpha); }
  Color operator*(const Color& o) const { return get() * o; }
  friend bool operator==(const DrawColor& x, const DrawColor& y) { return x.get() == y.get(); }
  friend bool operator==(const DrawColor& x, const Color& y) { return x.get() == y; }

  DrawValue<float> r, g, b, a;
};

// A size or point whose parts are also written one by one.
class DrawVec2 {
 public:
  DrawVec2(const Component* owner, Vec2 v) : x(owner, v.x), y(owner, v.y) {}
  DrawVec2(const Component* owner, const DrawVec2& o) : DrawVec2(owner, o.get()) {}
  DrawVec2(const DrawVec2& o) : DrawVec2(nullptr, o.get()) {}
  DrawVec2& operator=(const DrawVec2& o) { return *this = o.get(); }
  DrawVec2& operator=(Vec2 v) {
    x = v.x;
    y = v.y;
    return *this;
  }
  operator Vec2() const { return get(); }  // NOLINT(google-explicit-constructor)
  Vec2 get() const { return {x, y}; }

  DrawValue<float> x, y;
};

}  // namespace eng
