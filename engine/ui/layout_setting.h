#pragma once
// A setting the layout reads, kept as a plain public field. A write that
// changes the value moves one counter, so a rebuild can tell that no setting
// changed without reading them all again.
#include <cstdint>
#include <type_traits>
#include <utility>

#include "engine/core/math.h"

namespace eng::ui {

// Moves on every write that changes a LayoutSetting, anywhere.
uint64_t LayoutSettingsRevision();

namespace detail {
void LayoutSettingChanged();
}  // namespace detail

template <class T>
class LayoutSetting {
 public:
  LayoutSetting() = default;
  // Implicit both ways: it is read and written like the field it stands for.
  LayoutSetting(T v) : v_(std::move(v)) {}  // NOLINT(google-explicit-constructor)
  LayoutSetting(const LayoutSetting&) = default;
  LayoutSetting& operator=(const LayoutSetting& o) { return *this = o.v_; }
  LayoutSetting& operator=(T v) {
    if (!(v == v_)) {
      v_ = std::move(v);
      detail::LayoutSettingChanged();
    }
    return *this;
  }
  operator const T&() const { return v_; }  // NOLINT(google-explicit-constructor)
  const T& get() const { return v_; }

  // For a pointer held as a setting.
  const T& operator->() const
    requires std::is_class_v<T>
  {
    return v_;
  }
  explicit operator bool() const
    requires(std::is_class_v<T> && std::is_constructible_v<bool, const T&>)
  {
    return static_cast<bool>(v_);
  }
  friend bool operator==(const LayoutSetting& a, const T& b)
    requires std::is_class_v<T>
  {
    return a.v_ == b;
  }

  template <class U>
  LayoutSetting& operator+=(const U& u) {
    return *this = static_cast<T>(v_ + u);
  }
  template <class U>
  LayoutSetting& operator-=(const U& u) {
    return *this = static_cast<T>(v_ - u);
  }
  template <class U>
  LayoutSetting& operator*=(const U& u) {
    return *this = static_cast<T>(v_ * u);
  }

 private:
  T v_{};
};

// A point or size setting whose parts are written one by one too.
struct SettingVec2 {
  LayoutSetting<float> x = 0, y = 0;
  SettingVec2() = default;
  SettingVec2(Vec2 v) : x(v.x), y(v.y) {}  // NOLINT(google-explicit-constructor)
  SettingVec2(float ax, float ay) : x(ax), y(ay) {}
  operator Vec2() const { return {x, y}; }  // NOLINT(google-explicit-constructor)
};

}  // namespace eng::ui
