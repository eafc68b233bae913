#pragma once
// The dialogs' shared button labels: one English text and one key each, so a
// label reads the same in every dialog that offers it.
#include "ui/text_pair.h"

namespace sheep::dialog_labels {

inline constexpr TextPair kClose{"Close", "dialog_button_close"};
inline constexpr TextPair kCancel{"Cancel", "dialog_button_cancel"};
inline constexpr TextPair kOk{"OK", "dialog_button_ok"};
inline constexpr TextPair kBack{"Back", "dialog_button_back"};

}  // namespace sheep::dialog_labels
