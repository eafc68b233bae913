/*
 * Picks an interface scale from the physical screen size or the player's stored choice, and
 * applies it by scaling and resizing the canvas holder. Start classifies the device and loads the
 * choice; later changes go through SetDeviceType, which saves the choice, calls ApplyScale and
 * moves the sliders. The rest runs the text size panel: opening it by button or corner taps,
 * confirming a changed size, toggling options and closing it after idle time. The applying_ flag
 * marks scale changes made by code, so that slider callbacks are not taken for player input.
 */
#include "ui/device_screen_size_manager.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "barn_audio/audio_common_sound_effects_script.h"
#include "core/main_script.h"
#include "engine/input/input.h"
#include "engine/native/device_info.h"
#include "engine/runtime/engine.h"
#include "engine/ui/controls.h"
#include "ui/set_shown.h"

namespace sheep {
namespace {

float ClampCustom(float s) {
  // Checked first because a NaN would pass through std::clamp unchanged.
  if (!std::isfinite(s)) return DeviceScreenSizeManager::kMaxCustomScale;
  return std::clamp(s, DeviceScreenSizeManager::kMinCustomScale, DeviceScreenSizeManager::kMaxCustomScale);
}

}  // namespace

float DeviceScreenSizeManager::ScaleOf(GeneralDeviceType type, float customScale) {
  switch (type) {
    case GeneralDeviceType::Phone: return 1.0f;
    case GeneralDeviceType::Tablet: return 0.7f;
    case GeneralDeviceType::MiniTablet: return 0.85f;
    case GeneralDeviceType::PC: return 0.6f;
    case GeneralDeviceType::Custom: return ClampCustom(customScale);
    case GeneralDeviceType::Null: break;
  }
  return 1.0f;
}

// Takes width and diagonal in inches. The order matters because the tablet ranges overlap: a
// diagonal of 9.5 is a MiniTablet at width 5 but a Tablet at width 6.
GeneralDeviceType DeviceScreenSizeManager::Classify(float w, float d, bool mobileLike) {
  // Handheld devices within these limits that fit no earlier range become tablets: width 4 and
  // diagonal 7 is a Tablet if handheld, otherwise a PC. Infinite sizes fail here and end as PC.
  mobileLike = mobileLike && w <= 10 && d <= 15;
  if (d <= 7.3f && w <= 3.6f) return GeneralDeviceType::Phone;
  if (d > 7.3f && d <= 9.7f && w <= 5.5f) return GeneralDeviceType::MiniTablet;
  if ((d > 9.0f && d <= 15 && w <= 10) || mobileLike) return GeneralDeviceType::Tablet;
  return GeneralDeviceType::PC;
}

void DeviceScreenSizeManager::VisitRefs(eng::RefVisitor& v) {
  v(mainScript);
  v(CanvasInnerHolder);
  v(ParentSafeArea);
  v(sizeSliders);
  v(textSizeChangerPanel);
  v(textSizeChangerSetBox);
  v(textSizeChangerInfoBox);
  v(textSizeChangerOptionsBox);
  v(option1Icon);
  v(option2Icon);
  v(onCanvasResize);
}

PlayerData* DeviceScreenSizeManager::Data() {
  MainScript* hub = mainScript.get();
  return hub ? &hub->GetPlayerData() : nullptr;
}

double DeviceScreenSizeManager::NowSeconds() { return eng::Time::time(); }

void DeviceScreenSizeManager::MeasureScreen() {
  eng::DeviceInfo d = eng::Device();
  // No reported density gives infinite inches, which classifies as a desktop.
  float dpi = d.dpi > 0 ? d.dpi : 0.0f;
  float inf = std::numeric_limits<float>::infinity();
  // 1080 by 2400 pixels at 400 per inch is 2.7 by 6 inches, a diagonal of about 6.6, which
  // classifies as a Phone.
  realScreenWidth = dpi > 0 ? static_cast<float>(d.screenWidth) / dpi : inf;
  realScreenHeight = dpi > 0 ? static_cast<float>(d.screenHeight) / dpi : inf;
  realScreenDiagonalInches = std::sqrt(realScreenHeight * realScreenHeight + realScreenWidth * realScreenWidth);
}

void DeviceScreenSizeManager::Start() {
  applying_ = true;
  if (eng::Node* holder = CanvasInnerHolder.get()) currentScale = holder->transform().localScale().y;
  MeasureScreen();
  if (PlayerData* data = Data()) {
    askIfSure_ = data->textScaleOption_alwaysAskIfSureAboutScale;
    tap4Times_ = data->textScaleOption_tap4TimesToOpenPanel;
  }
  ShowOptionIcons();
  eng::DeviceInfo d = eng::Device();
  bool mobileLike = d.kind == eng::DeviceKind::Handheld;
  autoDeviceType = Classify(realScreenWidth, realScreenDiagonalInches, mobileLike);
  PlayerData* data = Data();
  GeneralDeviceType stored = data ? data->chosenDeviceType : GeneralDeviceType::Null;
  // A stored Null means the player has made no choice, so the measured type applies.
  chosenDeviceType = stored == GeneralDeviceType::Null ? autoDeviceType : stored;
  if (chosenDeviceType == GeneralDeviceType::Custom && data) customScreenScale = ClampCustom(data->customScreenScale);
  // From here customScreenScale holds the scale in effect for every type, 0.7 for a Tablet for
  // example, and ApplyScale reads only this field.
  customScreenScale = ScaleOf(chosenDeviceType, customScreenScale);
  for (auto& s : sizeSliders)
    if (eng::ui::Slider* slider = s.get()) slider->SetValueWithoutNotify(customScreenScale);
  ApplyScale();
  applying_ = false;
}

void DeviceScreenSizeManager::ApplyScale() {
  if (autoDeviceType == GeneralDeviceType::Null || chosenDeviceType == GeneralDeviceType::Null) return;
  eng::DeviceInfo d = eng::Device();
  // Repeated calls cost little: work is done only when the scale or the screen resolution has
  // changed.
  if (currentScale == customScreenScale && d.screenWidth == lastScreenWidth && d.screenHeight == lastScreenHeight)
    return;
  eng::Node* holderNode = CanvasInnerHolder.get();
  eng::RectTransform* holder = holderNode ? holderNode->rect() : nullptr;
  eng::Node* safeNode = ParentSafeArea.get();
  eng::RectTransform* safe = safeNode ? safeNode->rect() : nullptr;
  // Leaves before anything is recorded, so a later call tries again.
  if (!holder || !safe) return;
  float s = customScreenScale;
  holder->SetLocalScale({s, s, holder->localScale().z});
  eng::Vec2 safeSize = safe->size(), size = holder->size(), delta = holder->sizeDelta();
  // The holder must be larger by the inverse of its scale to fill the safe area. With a safe width
  // of 1000, scale 0.5, current size 1000 and delta 0, the new delta is 1000: the holder becomes
  // 2000 wide and shows as 1000. Subtracting size and adding delta leaves out the part that comes
  // from the anchors.
  holder->SetSizeDelta({safeSize.x / s - size.x + delta.x, safeSize.y / s - size.y + delta.y});
  currentScale = s;
  lastScreenWidth = d.screenWidth;
  lastScreenHeight = d.screenHeight;
  // Called last, so listeners see the new scale and size already recorded.
  onCanvasResize();
}

void DeviceScreenSizeManager::SetDeviceType(GeneralDeviceType type, float scale, eng::ui::Slider* source) {
  PlayerData* data = Data();
  if (type == GeneralDeviceType::Custom) {
    customScreenScale = ClampCustom(scale);
    // Written only for Custom, so choosing a fixed type keeps the player's saved custom scale.
    if (data) data->customScreenScale = customScreenScale;
  }
  if (data) data->chosenDeviceType = type;
  chosenDeviceType = type;
  if (type != GeneralDeviceType::Custom) customScreenScale = ScaleOf(type, customScreenScale);
  ApplyScale();
  // The slider being dragged is left alone, and the others follow without raising their own change
  // events.
  for (auto& s : sizeSliders)
    if (eng::ui::Slider* slider = s.get(); slider && slider != source) slider->SetValueWithoutNotify(customScreenScale);
}

void DeviceScreenSizeManager::SetSizeWithDeviceTypeManuallyButton(const std::string& deviceTypeStr) {
  Touched();
  struct Preset {
    const char* text;
    GeneralDeviceType type;
    float scale;
  };
  // Only the phone preset maps to a device type; the others are stored as custom scales. Text that
  // matches no preset changes nothing.
  static constexpr Preset kPresets[] = {{kPresetPhone, GeneralDeviceType::Phone, 1.0f},
                                        {kPresetLarge, GeneralDeviceType::Custom, 0.785f},
                                        {kPresetMedium, GeneralDeviceType::Custom, 0.56f},
                                        {kPresetSmall, GeneralDeviceType::Custom, 0.33f}};
  applying_ = true;
  for (const Preset& p : kPresets)
    if (deviceTypeStr == p.text) SetDeviceType(p.type, p.scale);
  applying_ = false;
}

void DeviceScreenSizeManager::ResetToDefaultSize() {
  Touched();
  // Saves the automatic type as a choice, which is why the stored type is reset after this call
  // and not before.
  SetDeviceType(autoDeviceType, 1);
  // Follow the automatic type again from the next start on.
  if (PlayerData* data = Data()) data->chosenDeviceType = GeneralDeviceType::Null;
}

void DeviceScreenSizeManager::SetCustomSizeRange(eng::ui::Slider& slider) {
  Touched();
  // Ignores changes that come from code while a scale is being set up.
  if (applying_) return;
  SetDeviceType(GeneralDeviceType::Custom, slider.value(), &slider);
}

void DeviceScreenSizeManager::ShowPanel(bool set, bool info, bool options) {
  SetShown(textSizeChangerPanel, set || info || options);
  SetShown(textSizeChangerSetBox, set);
  SetShown(textSizeChangerInfoBox, info);
  SetShown(textSizeChangerOptionsBox, options);
}

void DeviceScreenSizeManager::OpenTextSizeChangerPanel() {
  Touched();
  // Remembered so that closing can tell whether the size was changed.
  scaleAtOpening_ = currentScale;
  ShowPanel(true, false, false);
  // Reopening must not leave an earlier closing loop running beside the new one.
  StopRoutine(autoClose_);
  autoClose_ = StartRoutine(AutoCloseRoutine(), "text size panel auto close");
  PlaySound(kClickSound);
}

void DeviceScreenSizeManager::CloseTextSizeChangerPanelFirst() {
  Touched();
  // The confirmation box appears only if the size differs from the one at opening and the player
  // wants to be asked.
  if (currentScale == scaleAtOpening_ || !askIfSure_)
    CloseTextSizeChangerPanelSecond();
  else
    ShowPanel(false, true, false);
}

void DeviceScreenSizeManager::CloseTextSizeChangerPanelSecond() {
  Touched();
  ShowPanel(false, false, false);
}

void DeviceScreenSizeManager::OpenTextSizeChangerOptions(bool open) {
  Touched();
  SetShown(textSizeChangerPanel, true);
  SetShown(textSizeChangerSetBox, !open);
  SetShown(textSizeChangerOptionsBox, open);
  SetShown(textSizeChangerInfoBox, false);
  PlaySound(kClickSound);
}

void DeviceScreenSizeManager::ShowOptionIcons() {
  SetShown(option1Icon, tap4Times_);
  SetShown(option2Icon, askIfSure_);
}

void DeviceScreenSizeManager::ToggleOption(int option_number) {
  Touched();
  // Option 1 is the corner tap shortcut and option 2 the confirmation; other numbers are ignored.
  // Without player data the change lasts only in memory.
  bool* flipped = option_number == 1 ? &tap4Times_ : option_number == 2 ? &askIfSure_ : nullptr;
  if (!flipped) return;
  *flipped = !*flipped;
  if (PlayerData* data = Data()) {
    data->textScaleOption_tap4TimesToOpenPanel = tap4Times_;
    data->textScaleOption_alwaysAskIfSureAboutScale = askIfSure_;
  }
  ShowOptionIcons();
  PlaySound(*flipped ? kSwitchOnSound : kSwitchOffSound);
}

void DeviceScreenSizeManager::PlaySound(const char* name) {
  MainScript* hub = mainScript.get();
  AudioCommonSoundEffectsScript* player = hub ? hub->audioCommonSoundEffectsScript.get() : nullptr;
  if (player) player->PlaySoundEffect(name);
}

eng::Task<> DeviceScreenSizeManager::AutoCloseRoutine() {
  // The deadline moves with lastInteraction_, so the loop looks again at intervals instead of
  // sleeping once. The panel may therefore close up to about one interval late, and it closes
  // without asking for confirmation.
  while (NowSeconds() < lastInteraction_ + kAutoCloseSeconds) {
    eng::Seconds check{kAutoCloseCheckSeconds};
    co_await check;
  }
  ShowPanel(false, false, false);
}

void DeviceScreenSizeManager::Update() { CheckCornerTaps(); }

void DeviceScreenSizeManager::CheckCornerTaps() {
  eng::Vec2 p;
  if (eng::Input::GetMouseButtonDown(0))
    p = eng::Input::mousePosition();
  else if (eng::Input::touchCount() > 0 && eng::Input::GetTouch(0).phase == eng::TouchPhase::Began)
    p = eng::Input::GetTouch(0).position;
  else
    return;
  // Positions count from the bottom left, so this is the bottom left corner. Switching off the
  // option disables the shortcut.
  if (p.x >= kCornerWidth || p.y >= kCornerHeight || !tap4Times_) return;
  double now = NowSeconds();
  cornerTaps_.push_back(now);
  if (cornerTaps_.size() > 4) cornerTaps_.erase(cornerTaps_.begin());
  // Holds the last four taps; the panel opens when the oldest of them is still within the window.
  // Clearing the list makes the next opening need four new taps.
  if (cornerTaps_.size() == 4 && now - cornerTaps_.front() <= kCornerTapWindowSeconds) {
    OpenTextSizeChangerPanel();
    cornerTaps_.clear();
  }
}

}  // namespace sheep
