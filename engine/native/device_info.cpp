#include "engine/native/device_info.h"

#include "engine/native/natives.h"

namespace eng {

DeviceInfo Device() {
  auto p = Natives::Get<DeviceInfoProvider>();
  return p ? p->Info() : DeviceInfo{};
}

}  // namespace eng
