/*
 * Replaces the text of each dropdown option with the translation of the key at the same index,
 * once at start and again on each language change. Start runs the first pass before it subscribes.
 * OnDestroy sets a flag and drops the subscription, so a late call returns at once.
 */
#include "ui/localized_dropdown.h"

#include <algorithm>
#include <exception>
#include <optional>

#include "engine/core/log.h"
#include "engine/scene/node.h"
#include "engine/ui/controls.h"

namespace sheep {

void LocalizedDropdown::Start() {
  if (!node().Get<eng::ui::Dropdown>())
    eng::Log::Warn("LocalizedDropdown on " + node().Path() + " has no dropdown to localize");
  LocalizeStep();
  subscription_.Add(*this, &LocalizedDropdown::LocalizeStep);
}

void LocalizedDropdown::LocalizeStep() {
  if (destroyed_) return;
  try {
    auto* dropdown = node().Get<eng::ui::Dropdown>();
    if (!dropdown) return;
    // With 3 keys and 5 options only options 0 to 2 are touched; the shorter length keeps both
    // indexes in range.
    const size_t n = std::min(LocalizationKeys.size(), dropdown->options.size());
    if (LocalizationKeys.size() != dropdown->options.size())
      eng::Log::Warn("LocalizedDropdown on " + node().Path() + " has " + std::to_string(LocalizationKeys.size()) +
                     " keys for " + std::to_string(dropdown->options.size()) + " options");
    for (size_t i = 0; i < n; ++i) {
      // A key that has no text leaves the option's current text in place.
      if (std::optional<std::string> t = LocalizationManager::Localize(LocalizationKeys[i], &node()))
        dropdown->options[i] = std::move(*t);
    }
    // The caption shows the chosen option: it follows too.
    dropdown->RefreshShownValue();
  } catch (const std::exception& e) {
    eng::Log::Error("localizing " + node().Path() + " failed: " + e.what());
  }
}

void LocalizedDropdown::OnDestroy() {
  destroyed_ = true;
  subscription_.Remove();
}

}  // namespace sheep
