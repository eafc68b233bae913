#pragma once
// The decorations on the farm map: drawing the placed ones, the shipping box
// that offers a new one, the skin chooser, editing one decoration at a time
// and the two calls that save them.
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "core/modular_api_call_result.h"
#include "core/user_base_functions_script.h"
#include "engine/core/object.h"
#include "engine/scene/component.h"
#include "engine/scene/node.h"
#include "farm/farm_records.h"

namespace sheep {

class MainScript;
class FarmManagerScript;
class DecorationMoveScript;

class DecorationsManagerScript : public eng::Component {
 public:
  // Where a new decoration appears (inside the decorations holder) and its size.
  static constexpr float kNewDecorationX = -1749;
  static constexpr float kNewDecorationY = -782;
  static constexpr const char* kShippingBoxSound = "decoration_shipping_box";
  static constexpr float kFocusSeconds = 0.5f;
  static constexpr int kShippingBoxIconSlot = 2;  // the shipping box's icon row among the farm objects
  static constexpr const char* kChooserTitle = "Decorations";
  static constexpr const char* kChooserTitleKey = "decoration_chooser_title";

  // Set in the scene.
  eng::Ref<MainScript> mainscript;
  eng::Ref<eng::Node> decorationObjectPrototype, decorationsHolder;
  eng::Ref<eng::Node> decorationShippingBox, decorationsBoxEmptyButton;
  eng::Ref<eng::Node> decorationMovePanel, dragVisualsPrototype, sizeSlider;

  std::map<int, eng::Ref<eng::Node>> decorationsOnMapList;
  int editingAndMovingDecorationIndex = -1;
  bool editedAndMovedgDecoration_hasChanges = false;
  bool chooserIsForNewDecoration = false;
  int chooserDecorationIndex = 0;

  void Start() override;
  void VisitRefs(eng::RefVisitor& v) override;

  void RedrawPlacedDecorations();
  void RefreshDecorationShippingBox();

  // Buttons.
  void OpenPlaceNewDecorationPanelButton();
  void OpenChangeDecorationSkinPanelForCurrentEditedDecoration();
  void FlipDecorationForCurrentEditedDecoration();
  void OpenNextDecorationMoveEdit(bool next);
  // Also called when another decoration enters edit mode; saves a changed one.
  void EndEditingAndMovingDecoration();
  void DecorationsBoxEmptyBottomClick();
  void DecorationShippingBoxIconClick();

  void OpenDecorationSkinChooser(bool new_decoration, int decoration_index);
  // Both change the local record first, then send; the handle runs until the answer is taken in.
  eng::RoutineHandle ChangeDecorationSkinCall(bool new_decoration, int decoration_index, int decoration_skin_id);
  eng::RoutineHandle MoveResizeDecorationCall(int decoration_index);

  // The placed decoration's record, or null.
  UserPlacedDecorationsInfoResult_UserPlacedDecorationInfoObject* FindPlacedDecoration(int decoration_index);
  // The index the next decoration on the map takes.
  int NextNewDecorationIndex() const;

 private:
  eng::Task<> ChangeDecorationSkinRoutine(bool new_decoration, int decoration_index, int decoration_skin_id);
  eng::Task<> MoveResizeDecorationRoutine(FormFields form);
  void AfterDecorationCall();
  void EnterEditAndFocus(int decoration_index);
  // Puts the object of that index into edit mode (ending another's edit first).
  void SetObjectEditMode(int decoration_index);
  int EarnedDecorations();
  // The move script of the decoration's object; null without one.
  DecorationMoveScript* MoveScriptOf(int decoration_index) const;
  FarmManagerScript* Farm() const;
};

}  // namespace sheep
