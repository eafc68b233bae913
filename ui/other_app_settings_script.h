#pragma once
// A small dialog of further app settings: the way to the daily question's
// privacy settings, the way to the translation suggestions, and the switch
// that skips all tutorials. Each call builds a fresh dialog, so the switch
// always shows the stored value.
#include "engine/scene/component.h"

namespace sheep {

class MainScript;

class OtherAppSettingsScript : public eng::Component {
 public:
  static constexpr const char* kTitleText = "Other settings";
  static constexpr const char* kTitleKey = "other_settings_title";
  static constexpr const char* kSkipTutorialsText = "Skip all tutorials";
  static constexpr const char* kSkipTutorialsKey = "other_settings_skip_all_tutorials";

  eng::Ref<MainScript> mainscript;  // set in the scene

  void VisitRefs(eng::RefVisitor& v) override { v(mainscript); }

  void OpenOtherAppSettingsMain();
};

}  // namespace sheep
