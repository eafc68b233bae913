#pragma once
// The light-bulb cabinet: needs a new bulb 7 days after its last change and is
// repaired by the player; the server answers a repair with the new currency
// amounts and change time.
#include "core/modular_api_call_result.h"
#include "engine/core/object.h"
#include "engine/scene/component.h"

namespace sheep {

class MainScript;

class LightBulbCabinetScript : public eng::Component {
 public:
  // The repair call on the application server; stored repairs that succeed
  // later are recognised by this path.
  static constexpr const char* kFixPath = "/farm/light_bulb_cabinet/fixed";
  // Where a repair answer carries the new change time.
  static constexpr const char* kChangeTimePath = "last_light_bulb_change_time";
  static constexpr double kBulbLifeDays = 7;

  // Set in the scene.
  eng::Ref<MainScript> mainscript;
  bool logging = false;

  bool broken = false;     // the bulb needs changing
  bool firstTime = false;  // the bulb was never changed

  void Start() override;
  void VisitRefs(eng::RefVisitor& v) override;

  // Recomputes `broken` from the app-user record's change time.
  void CheckWhichStateToShow();
  // Applies the answer of a repair request; failures and refusals change nothing.
  void ApplyLightBulbCabinetFixResult(const ModularApiCallResult& result);
};

}  // namespace sheep
