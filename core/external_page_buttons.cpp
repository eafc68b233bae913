/*
 * Appends two buttons to the caller's rows, first the open button carrying the page address, then
 * the close button without one.
 */
#include "core/external_page_buttons.h"

namespace sheep {

void AddExternalPageButtons(WarningRows& rows, const std::string& address) {
  using Row = TolvernWarningManager_TextObject;
  rows.emplace_back(Row(TextType::WhiteButton, kOpenPageButton.english, kOpenPageButton.key, address, {}, true));
  rows.emplace_back(Row(TextType::GrayButton, kClosePageButton.english, kClosePageButton.key, {}, {}, true));
}

}  // namespace sheep
