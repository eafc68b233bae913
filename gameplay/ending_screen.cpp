// The ending screen's header and its fade; the rest of the screen is drawn
// by the score submission.
#include "engine/runtime/engine.h"
#include "engine/ui/canvas.h"
#include "gameplay/game_play_manager_script.h"
#include "ui/localized_text_paragraph.h"

namespace sheep {

// Plain form: no highlight, the plain header text in light grey.
void GamePlayManagerScript::SetEndingScreenScoreHeader() {
  if (eng::Node* background = gameEndingScreen_YourScoreHeaderTextBackground.get()) background->SetActive(false);
  LocalizedTextParagraph* header = gameEndingScreen_YourScoreHeaderText.get();
  if (!header) return;
  header->LocalizationKeys = {kEndingScreenPlainHeaderKey};
  header->OriginalEnglishTexts = {kEndingScreenPlainHeaderText};
  header->bottomGapForParent = 0;
  if (auto* text = header->node().Get<eng::ui::Text>()) text->color = {229 / 255.f, 229 / 255.f, 229 / 255.f, 1};
  // The header stretches over its holder: no offsets means it fills it exactly.
  if (eng::RectTransform* r = header->node().rect()) {
    r->SetAnchoredPosition({0, 0});
    r->SetSizeDelta({0, 0});
  }
  header->RefreshLocalization();
}

// One step per fixed step: in over 1 s, out over 0.5 s, hidden once out.
eng::Task<> GamePlayManagerScript::EndingScreenFadeRoutine(bool fadeIn) {
  eng::Ref<eng::Node> root = endingScreen;
  eng::ui::OpacityGroup* group = root ? root->Get<eng::ui::OpacityGroup>() : nullptr;
  if (!group) {
    if (!fadeIn && root) root->SetActive(false);
    co_return;
  }
  eng::Ref<eng::ui::OpacityGroup> fade = group;
  float alpha = fadeIn ? 0.f : 1.f;
  fade->SetAlpha(alpha);
  while (fadeIn ? alpha < 1 : alpha > 0) {
    eng::FixedStep step;
    co_await step;
    if (!fade) co_return;
    const float stepTime = static_cast<float>(eng::Time::fixedDeltaTime());
    alpha += fadeIn ? stepTime / 1.f : -stepTime / 0.5f;
    fade->SetAlpha(alpha);
  }
  if (!fadeIn)
    if (eng::Node* n = root.get()) n->SetActive(false);
}

}  // namespace sheep
