#pragma once
// In-app banners that slide in at the top, stack up to four deep and leave by
// themselves; the global loading box; the general warning paper.
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/async/task.h"
#include "engine/gfx/color.h"
#include "engine/scene/component.h"
#include "engine/scene/node.h"
#include "ui/inline_variable_object.h"

namespace eng::ui {
struct Sprite;
}

namespace sheep {

class LocalizedText;

// Every parameter of a banner; all optional (empty texts mean none).
struct NotificationArgs {
  std::string image_path;
  std::string header_text;
  std::string normal_text;
  std::string header_text_localization_key;
  std::string normal_text_localization_key;
  std::string color_string;
  eng::Color set_color{0, 0, 0, 0};
  std::vector<InlineVariableObject> inline_variables_for_header_text;
  std::vector<InlineVariableObject> inline_variables_for_normal_text;
  std::function<void()> onClick;
  std::function<void(std::string)> onClickWithString;
  std::function<void(int)> onClickWithInt;
  std::string onClickWithString_parameter;
  int onClickWithInt_parameter = 0;
  float delay_seconds = 0;
  std::shared_ptr<const eng::ui::Sprite> image_sprite;
};

class DisplayNotificationManager : public eng::Component {
 public:
  // Banner colour names (settings of the build).
  static constexpr const char* kGray = "gray";
  static constexpr const char* kGreen = "green";
  static constexpr const char* kRed = "red";
  static constexpr const char* kOrange = "orange";
  static constexpr const char* kYellow = "yellow";
  static constexpr const char* kCustom = "custom";

  // Parts of the banner template, found by name: the body under the root,
  // the rest under the body.
  static constexpr const char* kBodyName = "Body";
  static constexpr const char* kTwoLineHeaderName = "TwoLineHeader";
  static constexpr const char* kTwoLineTextName = "TwoLineText";
  static constexpr const char* kSingleHeaderName = "SingleHeader";
  static constexpr const char* kSingleTextName = "SingleText";
  static constexpr const char* kIconName = "Icon";

  static constexpr int kMaxBanners = 4;
  static constexpr double kDismissSeconds = 6.5;
  static constexpr float kHiddenOffset = 360;   // above the stack, from the safe area's y origin
  static constexpr float kSlotSpacing = 160;
  static constexpr float kSmoothTime = 0.5f;
  static constexpr float kMaxSpeed = 1000;

  // The developer's test banner: Shift+Ctrl held, then H.
  static constexpr const char* kTestShiftKey = "left shift";
  static constexpr const char* kTestControlKey = "left ctrl";
  static constexpr const char* kTestKey = "h";
  static constexpr const char* kTestIconPath = "Icons/notification_test";
  static constexpr const char* kTestHeader = "Test notification";
  static constexpr const char* kTestText = "This is a test banner. Game time: ";

  // Scene configuration.
  eng::Ref<eng::Node> notificationprototype, notificationparent, loadingBox;
  eng::Ref<eng::Node> GeneralWarningPaper, GeneralWarningPaper_Text, GeneralWarningPaper_ExtraCodePart,
      GeneralWarningPaper_ExtraCodeText;
  eng::Ref<LocalizedText> GeneralWarningPaper_LocalizedText;

  // Returns at once; the banner shows after the delay.
  void OpenNewNotification(NotificationArgs args);
  // Positional form, parameters in the documented order.
  void OpenNewNotification(std::string image_path, std::string header_text = {}, std::string normal_text = {},
                           std::string header_text_localization_key = {},
                           std::string normal_text_localization_key = {}, std::string color_string = {});
  void OpenLoadingBox(bool open);
  void ShowGeneralWarningPaper(const std::string& text, const std::string& key, const std::string& extraCode);
  void PlaceNotificationInStack(eng::Node& banner);
  void CloseNotification(eng::Node& banner);

  // Background colour of a banner by colour name; `set_color` serves the custom name.
  static eng::Color BannerColor(const std::string& color_string, eng::Color set_color);
  // Target local y of a stack slot: 0 is away above the stack, 1..4 the visible slots.
  static float SlotY(int slot);
  // One critically damped smoothing step from `current` towards `target`;
  // `velocity` carries over between steps.
  static float SmoothStep(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                          float dt);

  void VisitRefs(eng::RefVisitor& v) override;
  void Update() override;

  // Banner bookkeeping.
  std::vector<eng::Ref<eng::Node>> bannerStack;
  std::array<eng::RoutineHandle, 4> dismissTimers;
  std::vector<eng::Ref<eng::Node>> movingDown, movingDownAgain, movingUp;

 private:
  static eng::Task<> DelayedOpen(eng::Ref<DisplayNotificationManager> self, NotificationArgs args, int ms);
  void ShowNotificationNow(const NotificationArgs& args);
  eng::Task<> MoveRoutine(eng::Ref<eng::Node> banner, int slot);
  eng::Task<> DismissTimer(eng::Ref<eng::Node> banner);
  void StartMove(eng::Node& banner, int slot);
  void DropGoneBanners();
};

}  // namespace sheep
