#pragma once
// Corrections of a text field for phones: a cancelled on-screen keyboard
// keeps the last edit, an invisible tap catcher over the field always reopens
// the keyboard, the interface moves up while the field is focused, and a
// multi-line field can grow with its text.
#include <string>

#include "engine/async/task.h"
#include "engine/core/signal.h"
#include "engine/scene/component.h"
#include "engine/scene/node.h"

namespace eng::ui {
class InputField;
enum class KeyboardStatus;
}  // namespace eng::ui

namespace sheep {

class InputKeyboardScreenManager;

class InputFieldCorrectionsScript : public eng::Component {
 public:
  static constexpr const char* kTapCatcherName = "TapCatcher";
  static constexpr const char* kPlaceholderName = "Placeholder";

  eng::Ref<InputKeyboardScreenManager> inputkeyboardscreenmanager;  // optional, set in the scene
  bool resizeMultilineOnChange = false;
  eng::Signal<> onResizeMultiline;
  eng::Ref<eng::Node> inputFieldOuterParent;

  eng::Node* tapCatcher() const { return tapCatcher_.get(); }

  void Start() override;
  void OnEnable() override;
  void OnRectSizeChanged() override { Refresh(); }
  void VisitRefs(eng::RefVisitor& v) override;

 private:
  void Listen();
  void OnEndEdit();
  void CreateTapCatcher();
  void RefreshTapCatcher();
  void Refresh();
  void StartResize();
  eng::Task<> ResizeRoutine();
  void ResetTextPositions();

  eng::Ref<eng::ui::InputField> field_;
  bool keyboardCancelled_ = false;
  std::string previousText_, currentText_;
  eng::Ref<eng::Node> tapCatcher_;
  int lastLineCount_ = 0;
  float baseTextHeight_ = 0;
};

}  // namespace sheep
