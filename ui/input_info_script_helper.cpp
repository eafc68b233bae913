/*
 * Passes a left mouse press or a single touch on to the hint list, unless that list is empty.
 */
#include "ui/input_info_script_helper.h"

#include "engine/input/input.h"
#include "ui/input_info_script.h"

namespace sheep {

void InputInfoScript_Helper::Update() {
  InputInfoScript* hints = inputInfoScript.get();
  if (!hints || hints->currentInfos.empty()) return;
  if (eng::Input::GetMouseButtonDown(0) || eng::Input::touchCount() == 1) hints->DismissAll();
}

}  // namespace sheep
