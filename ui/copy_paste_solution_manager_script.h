#pragma once
// The one copy, cut and paste menu that text fields open with a long press.
// A password field's text never goes to the clipboard: copying it would hand
// the secret to every other app on the device.
#include <string>

#include "engine/core/math.h"
#include "engine/scene/component.h"
#include "engine/scene/node.h"

namespace eng::ui {
class InputField;
}

namespace sheep {

class CopyPasteSolutionManagerScript : public eng::Component {
 public:
  static constexpr float kEdgeMargin = 20;
  static constexpr float kMenuRaise = 70;

  // Scene configuration.
  eng::Ref<eng::Node> copyPasteMenuPrototype, copyPasteMenuPointer, copyPasteMenuBoxRectTransform,
      copyPasteMenuParentRectTransform, mainCamera;

  void VisitRefs(eng::RefVisitor& v) override;

  // Opens the menu for `field` at a screen point, kept inside the parent area.
  void OpenMenu(eng::ui::InputField& field, eng::Vec2 screenPoint);
  eng::ui::InputField* openFor() const { return field_.get(); }

  void CopyButton();
  void CutButton();
  void PasteButton();
  void CopyAllButton(eng::ui::InputField& inputField);

 private:
  void HideMenu();
  eng::Ref<eng::ui::InputField> field_;
};

}  // namespace sheep
