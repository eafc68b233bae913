#pragma once
// Scales the holder of the whole interface to the physical size of the
// device, so screens designed for a phone are not oversized on a tablet, and
// keeps the scaled holder filling the safe area. A text-size panel (opened by
// four quick taps in the bottom-left corner or by a control) lets the player
// pick a preset or a free scale; the choice is kept in the player data.
#include <string>
#include <vector>

#include "core/player_data.h"
#include "engine/core/signal.h"
#include "engine/scene/component.h"
#include "engine/scene/node.h"

namespace eng::ui {
class Slider;
}

namespace sheep {

class MainScript;

class DeviceScreenSizeManager : public eng::Component {
 public:
  // Texts of the size preset buttons, in their order.
  static constexpr const char* kPresetPhone = "phone";
  static constexpr const char* kPresetLarge = "large";
  static constexpr const char* kPresetMedium = "medium";
  static constexpr const char* kPresetSmall = "small";
  static constexpr const char* kClickSound = "click";
  static constexpr const char* kSwitchOnSound = "switch_on";
  static constexpr const char* kSwitchOffSound = "switch_off";
  static constexpr float kMinCustomScale = 0.3f, kMaxCustomScale = 1.3f;
  static constexpr double kAutoCloseSeconds = 15, kAutoCloseCheckSeconds = 3;
  static constexpr double kCornerTapWindowSeconds = 2;
  static constexpr float kCornerWidth = 210, kCornerHeight = 180;

  static float ScaleOf(GeneralDeviceType type, float customScale);
  // The automatic type of a screen measured in inches.
  static GeneralDeviceType Classify(float widthInches, float diagonalInches, bool mobileLike);

  // Scene configuration.
  eng::Ref<MainScript> mainScript;
  eng::Ref<eng::Node> CanvasInnerHolder, ParentSafeArea;
  std::vector<eng::Ref<eng::ui::Slider>> sizeSliders;
  eng::Ref<eng::Node> textSizeChangerPanel, textSizeChangerSetBox, textSizeChangerInfoBox, textSizeChangerOptionsBox;
  eng::Ref<eng::Node> option1Icon, option2Icon;
  eng::Signal<> onCanvasResize;

  // State.
  float currentScale = 1;
  int lastScreenWidth = 0, lastScreenHeight = 0;
  GeneralDeviceType autoDeviceType = GeneralDeviceType::Null, chosenDeviceType = GeneralDeviceType::Null;
  float customScreenScale = 1;
  float realScreenWidth = 0, realScreenHeight = 0, realScreenDiagonalInches = 0;

  void Start() override;
  void Update() override;
  void OnRectSizeChanged() override { ApplyScale(); }
  void VisitRefs(eng::RefVisitor& v) override;

  void ApplyScale();
  void SetDeviceType(GeneralDeviceType type, float scale, eng::ui::Slider* source = nullptr);

  // Bound to the panel's controls.
  void SetSizeWithDeviceTypeManuallyButton(const std::string& deviceTypeStr);
  void ResetToDefaultSize();
  void SetCustomSizeRange(eng::ui::Slider& slider);
  void OpenTextSizeChangerPanel();
  void CloseTextSizeChangerPanelFirst();
  void CloseTextSizeChangerPanelSecond();
  void OpenTextSizeChangerOptions(bool open);
  void ToggleOption(int option_number);

 private:
  void MeasureScreen();
  void ShowPanel(bool set, bool info, bool options);
  void ShowOptionIcons();
  void Touched() { lastInteraction_ = NowSeconds(); }
  void PlaySound(const char* name);
  void CheckCornerTaps();
  static double NowSeconds();
  eng::Task<> AutoCloseRoutine();
  PlayerData* Data();

  float scaleAtOpening_ = 1;
  eng::RoutineHandle autoClose_;
  std::vector<double> cornerTaps_;
  bool askIfSure_ = true, tap4Times_ = true;
  bool applying_ = false;
  double lastInteraction_ = 0;
};

}  // namespace sheep
