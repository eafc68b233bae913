#pragma once
// The button rows of the dialogs that offer a page outside the app: the web
// view's external-page dialog and the signed-in page's fallback. Both ask the
// player the same thing, so both say it with the same texts and keys.
#include <string>

#include "ui/text_pair.h"
#include "ui/tolvern_warning_manager.h"

namespace sheep {

inline constexpr TextPair kOpenPageButton{"Open the page", "external_page_open"};
inline constexpr TextPair kClosePageButton{"Close", "external_page_close"};

// A white button that opens `address` through the hub's link opener (the
// dialog builder sends a row's address there) and a gray one that only
// closes; both close the dialog.
void AddExternalPageButtons(WarningRows& rows, const std::string& address);

}  // namespace sheep
