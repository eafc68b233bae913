#include "ui/localized_text.h"

#include <exception>
#include <optional>

#include "engine/core/log.h"
#include "engine/scene/node.h"
#include "engine/ui/graphic.h"

namespace sheep {

void LocalizedText::Start() {
  // A RefreshLocalization before the first frame may have run it already; a
  // second run would take the localized text as the English one.
  if (!startDone_) StartStep();
}

void LocalizedText::StartStep() {
  if (auto* text = node().Get<eng::ui::Text>())
    OriginalEnglishText = text->text();
  else
    eng::Log::Warn("LocalizedText on " + node().Path() + " has no text to localize");
  LocalizeStep();
  subscription_.Add(*this, &LocalizedText::OnLanguageChanged);
  startDone_ = true;
}

// A switched-off text keeps what it shows when the language changes.
void LocalizedText::OnLanguageChanged() {
  if (enabled()) LocalizeStep();
}

void LocalizedText::LocalizeStep() {
  if (destroyed_) return;
  try {
    auto* text = node().Get<eng::ui::Text>();
    if (!text) return;
    std::string value = OriginalEnglishText;
    if (!LocalizationKey.empty()) {
      if (std::optional<std::string> t = LocalizationManager::Localize(LocalizationKey, &node())) value = std::move(*t);
    }
    ApplyInlineVariables(value, inline_variables);
    if (!AddRichTextTagsToStart.empty()) value = AddRichTextTagsToStart + value;
    text->SetText(std::move(value));
  } catch (const std::exception& e) {
    eng::Log::Error("localizing " + node().Path() + " failed: " + e.what());
  }
}

void LocalizedText::OnDestroy() {
  destroyed_ = true;
  subscription_.Remove();
}

void LocalizedText::RefreshLocalization() {
  if (destroyed_) return;
  if (startDone_)
    LocalizeStep();
  else
    StartStep();
}

}  // namespace sheep
