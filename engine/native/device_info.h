#pragma once
// What the platform tells about the device and its screen.
#include <string>

#include "engine/core/math.h"

namespace eng {

// What kind of machine the platform reports itself as.
enum class DeviceKind { Handheld, Desktop, Console };

struct DeviceInfo {
  std::string uniqueId = "headless-device-0001";
  std::string operatingSystem = "Linux (headless)";
  std::string model = "headless";
  std::string name = "headless";
  std::string region = "US";
  std::string systemLanguage = "English";
  std::string platform = "Android";  // which platform branches the game takes
  std::string appVersion = "1.0.0";
  int screenWidth = 1080;
  int screenHeight = 1920;
  float dpi = 440;  // 0 when the platform reports no density
  DeviceKind kind = DeviceKind::Handheld;
  int refreshNumerator = 60;
  int refreshDenominator = 1;
  Rect safeArea{0, 0, 1080, 1920};
};

class DeviceInfoProvider {
 public:
  virtual ~DeviceInfoProvider() = default;
  virtual DeviceInfo Info() const = 0;
};

// Scripted stand-in: returns whatever the test or the app put in `info`.
class ScriptedDeviceInfo : public DeviceInfoProvider {
 public:
  ScriptedDeviceInfo() = default;
  explicit ScriptedDeviceInfo(DeviceInfo i) : info(std::move(i)) {}
  DeviceInfo Info() const override { return info; }
  DeviceInfo info;
};

// The registered provider's answer, or the defaults when none is registered.
DeviceInfo Device();

}  // namespace eng
