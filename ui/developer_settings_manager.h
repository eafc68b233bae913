#pragma once
// The hidden developer panel: opened by alternating taps in the two top
// corners, it tells where the save passphrase lives, shows moderator items
// to moderators, pins the servers to one configured address each and
// switches the safe-area debug flag.
#include <string>
#include <vector>

#include "engine/scene/component.h"
#include "engine/scene/node.h"
#include "engine/ui/graphic.h"

namespace sheep {

class MainScript;
class VerticalLayoutRefresh;

class DeveloperSettingsManager : public eng::Component {
 public:
  // The identifiers the panel's server buttons pass to ForceServers.
  static constexpr const char* kRestoreServers = "restore";
  static constexpr const char* kWebsite1 = "website1";
  static constexpr const char* kWebsite2 = "website2";
  static constexpr const char* kAppServer1 = "appserver1";
  static constexpr const char* kAppServer2 = "appserver2";
  static constexpr int kMaxTaps = 6;
  static constexpr double kTapWindowSeconds = 4;
  static constexpr float kCornerWidth = 210, kCornerHeight = 180;

  // Set in the scene.
  eng::Ref<MainScript> mainscript;
  eng::Ref<eng::Node> developerSettingsPanel;
  std::vector<eng::Ref<eng::Node>> onlyForModerators;
  eng::Ref<eng::ui::Text> infoText_saveSystemKeystore, infoText_saveEncodedKey, infoText_saveDecodedKey;
  eng::Ref<VerticalLayoutRefresh> panelVerticalLayoutRefreshScript;
  // Shows moderator items to everyone; only a development build sets it.
  bool developmentBuild = false;

  bool debugSafeArea = false;
  std::vector<std::string> initial_websiteurl_array, initial_appserverurl_array;

  void Start() override;
  void Update() override;
  void VisitRefs(eng::RefVisitor& v) override {
    v(mainscript);
    v(developerSettingsPanel);
    v(onlyForModerators);
    v(infoText_saveSystemKeystore);
    v(infoText_saveEncodedKey);
    v(infoText_saveDecodedKey);
    v(panelVerticalLayoutRefreshScript);
  }

  void ForceServers(const std::string& force_type);
  void StartDebugSafeArea(bool start) { debugSafeArea = start; }

  const std::vector<double>& tapTimes() const { return tapTimes_; }

 private:
  void RegisterCornerTap();
  void OpenDeveloperPanel();
  void ShowKeyStoreInfo();
  bool IsModerator() const;
  void PinWebsite(size_t n);
  void PinAppServer(size_t n);

  std::vector<double> tapTimes_;
  bool rightCornerNext_ = false;
};

}  // namespace sheep
