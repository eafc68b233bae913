#pragma once
// The rows the store's dialogs are made of, written once for the purchase
// and the restore dialogs.
#include <functional>
#include <utility>

#include "ui/preset_dialogs.h"
#include "ui/text_pair.h"
#include "ui/tolvern_warning_manager.h"

namespace sheep::market_rows {

using Row = TolvernWarningManager_TextObject;

inline constexpr TextPair kSupport{"Contact support", "preset_support_link"};

inline Row Normal(const TextPair& t) { return Row(TextType::NormalText, t.english, t.key); }
inline Row Header(const TextPair& t) { return Row(TextType::HeaderText, t.english, t.key); }
// The button closes the dialog after its action.
inline Row Button(TextType type, const TextPair& t, std::function<void()> onClick = {}) {
  return Row(type, t.english, t.key, {}, std::move(onClick), true);
}
// Opens the support page and leaves the dialog open.
inline Row SupportRow() {
  return Row(TextType::URL_Button, kSupport.english, kSupport.key, preset_warning::kSupportPage);
}

}  // namespace sheep::market_rows
