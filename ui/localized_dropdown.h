#pragma once
// Localizes the options of the dropdown on its object, one key per option,
// and follows language changes.
#include <string>
#include <vector>

#include "engine/scene/component.h"
#include "ui/localization_manager.h"

namespace sheep {

class LocalizedDropdown : public eng::Component {
 public:
  std::vector<std::string> LocalizationKeys;  // key i names option i

  void Start() override;
  void OnDestroy() override;

  bool subscribed() const { return subscription_.active(); }

 private:
  void LocalizeStep();

  InstanceFlag destroyed_;
  LanguageChangedSubscription subscription_;
};

}  // namespace sheep
