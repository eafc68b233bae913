/*
 * Sets both object lists at the start and again on each language change, with applied_ remembering
 * whether a third language still has to show everything.
 */
#include "ui/disable_on_language.h"

#include "ui/localization_start_helper.h"

namespace sheep {

namespace {

void ShowAll(const std::vector<eng::Ref<eng::Node>>& list, bool show) {
  for (const auto& ref : list)
    if (eng::Node* n = ref.get()) n->SetActive(show);
}

}  // namespace

void DisableOnLanguage::Start() {
  // Set before the first Apply, so that starting in a third language also shows both lists once.
  applied_ = true;
  subscription_.Add(*this, &DisableOnLanguage::Apply);
  Apply();
}

void DisableOnLanguage::OnDestroy() { subscription_.Remove(); }

void DisableOnLanguage::VisitRefs(eng::RefVisitor& v) {
  for (auto& ref : disableOnEnglishList) v(ref);
  for (auto& ref : disableOnTurkishList) v(ref);
}

void DisableOnLanguage::Apply() {
  const std::string& language = LocalizationManager::Language();
  const auto& list = LocalizationStartHelper::LanguageList();
  if (language == list[0]) {
    // Showing comes before hiding, so an object in both lists ends up hidden.
    ShowAll(disableOnEnglishList, true);
    ShowAll(disableOnTurkishList, false);
    applied_ = true;
  } else if (language == list[1]) {
    ShowAll(disableOnTurkishList, true);
    ShowAll(disableOnEnglishList, false);
    applied_ = true;
  } else if (applied_) {
    // Only once after leaving the two: objects shown or hidden since by others stay as they are.
    applied_ = false;
    ShowAll(disableOnEnglishList, true);
    ShowAll(disableOnTurkishList, true);
  }
}

}  // namespace sheep
