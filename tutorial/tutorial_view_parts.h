#pragma once
// Small steps both tutorial kinds take on the shared view.
#include "engine/scene/node.h"
#include "ui/localized_text_paragraph.h"
#include "ui/text_pair.h"

namespace sheep::tutorial_view {

inline void SetShown(const eng::Ref<eng::Node>& node, bool shown) {
  if (eng::Node* n = node.get()) n->SetActive(shown);
}

// One text, no inline variables, localized at once.
inline void SetParagraph(LocalizedTextParagraph* paragraph, const TextPair& text) {
  if (!paragraph) return;
  paragraph->OriginalEnglishTexts = {text.english};
  paragraph->LocalizationKeys = {text.key};
  paragraph->inline_variables.clear();
  paragraph->RefreshLocalization();
}

}  // namespace sheep::tutorial_view
