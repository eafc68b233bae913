#pragma once
// The scene part of the dialog builder: the holder of open dialogs, the dialog
// frame and the sixteen row templates, wired into the manager's fields. The
// app's scene and the tests build the same ones.
#include "engine/scene/node.h"

namespace sheep {

class TolvernWarningManager;

struct DialogTemplates {
  eng::Node* holder = nullptr;     // open dialogs go here, the newest on top
  eng::Node* prototype = nullptr;  // the dialog frame (hidden)
  eng::Node* original = nullptr;   // holds the row templates (hidden)
};

// Builds under `parent` (an interface node below a canvas) and sets the
// manager's warningsHolder, warningPrototype, warningOriginal and
// warningOriginal_FindInParent.
DialogTemplates BuildDialogTemplates(eng::Node& parent, TolvernWarningManager& manager);

}  // namespace sheep
