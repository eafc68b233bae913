// Watch's toggles and slider bound to their operations, and the paid
// continue's prompt over the game view: the offer, the accept button with its
// price and the shrinking time bar.
#include "app/feature_scenes.h"
#include "app/scene_parts.h"
#include "core/main_script.h"
#include "engine/anim/animator.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "gameplay/game_play_manager_script.h"
#include "ui/localized_text_paragraph.h"

namespace sheep::app {
namespace {

using G = GamePlayManagerScript;

constexpr eng::Color kPromptBack{0.12f, 0.12f, 0.16f, 0.92f};
constexpr eng::Color kBarBack{0.30f, 0.30f, 0.34f, 1};
constexpr eng::Color kBarFill{0.36f, 0.80f, 0.45f, 1};
constexpr eng::Color kAcceptGreen{0.36f, 0.80f, 0.45f, 1};

// Reaches the button through the parent of the toggle's top background. If the background, its
// parent or the Button is absent, nothing is bound and nothing is reported. fn is a plain function
// pointer, so only lambdas without captures fit.
void BindToggle(G& game, G::WatchToggle& toggle, void (*fn)(G&)) {
  eng::Node* top = toggle.topBackground.get();
  eng::ui::Button* button = top && top->parent() ? top->parent()->Get<eng::ui::Button>() : nullptr;
  // The game comes back as g when the click arrives, so the lambda captures fn alone and no
  // pointer to the game.
  if (button) button->onClick.AddPersistent(game, [fn](G& g) { fn(g); });
}

void BindWatchControls(G& game) {
  BindToggle(game, game.watchAutoModeToggle, [](G& g) { g.ToggleWatchSheepGameTypeAutoMode(); });
  BindToggle(game, game.watchVaryingHeightToggle, [](G& g) { g.ToggleWatchSheepGameTypeVaryingHeightMode(); });
  BindToggle(game, game.watchFloatingPointsToggle, [](G& g) { g.ToggleWatchSheepGameTypeFloatingPointsMode(); });
  if (eng::ui::Slider* slider = game.watchJumpFrequencySlider.get())
    slider->onValueChanged.AddPersistent(game, [](G& g, float v) { g.OnWatchGameTypeSheepJumpFrequencySliderValueChange(v); });
}

// Pairs one key with one English text; the returned paragraph lets the caller add inline variables
// or store its address.
LocalizedTextParagraph& Paragraph(eng::SceneBuilder& b, eng::ui::Text& text, const char* key, const char* english) {
  auto& paragraph = b.Add<LocalizedTextParagraph>(text.node());
  paragraph.LocalizationKeys = {key};
  paragraph.OriginalEnglishTexts = {english};
  return paragraph;
}

void BuildContinuePrompt(eng::SceneBuilder& b, G& game, eng::Node& ui) {
  eng::Node& prompt = Box(b, ui, "ContinueGameWithGemPrompt", {0, 0}, {900, 620}, kPromptBack, false);
  auto& animator = b.Add<eng::Animator>(prompt);
  animator.AddState("Closed", "continue_prompt_closed");
  animator.AddState("Open", "continue_prompt_open");
  game.continueGameWithGemPromptAnimator = &animator;

  eng::ui::Text& offer = Label(b, prompt, "OfferText", G::kContinueMoreTimeOfferText, 44, {0, 170}, {820, 200});
  offer.color = eng::Color::White();
  game.continueGameWithGemTextInfoLocalizedText =
      &Paragraph(b, offer, G::kContinueMoreTimeOfferKey, G::kContinueMoreTimeOfferText);

  eng::ui::Button& accept = TextButton(b, prompt, "AcceptButton", G::kContinueAcceptText, {0, -40}, {560, 140},
                                       kAcceptGreen);
  accept.onClick.AddPersistent(game, [](G& g) { g.AcceptContinueGameWithGemPrompt(); });
  // The click is already bound, so a button without a Label or Text still accepts; only the
  // localized paragraph is then left unset.
  if (eng::Node* label = accept.node().Find("Label"))
    if (auto* text = label->Get<eng::ui::Text>()) {
      auto& paragraph = Paragraph(b, *text, G::kContinueAcceptKey, G::kContinueAcceptText);
      // Registers the price placeholder with an empty value, as this function knows no price. The
      // pointer stored below lets the game reach the paragraph later.
      paragraph.inline_variables = {ParagraphInlineVariableObject(0, {{G::kContinuePricePlaceholder, ""}})};
      game.continueGameWithGemAcceptButtonLocalizedText = &paragraph;
    }

  eng::Node& bar = Box(b, prompt, "TimeBar", {0, -230}, {760, 40}, kBarBack);
  // As large as the bar and centred on it, so it covers the back completely until its image is
  // changed.
  eng::Node& fill = Box(b, bar, "Fill", {0, 0}, {760, 40}, kBarFill);
  game.continueGameWithGemPromptTimeBarImage = fill.Get<eng::ui::Image>();
}

}  // namespace

// The toggles, the slider and gamePlayUIRoot must exist by now, as they are only looked up here.
// Without a game manager nothing happens; without the UI root the Watch controls are bound and the
// prompt is left out.
void BuildWatchAndContinue(eng::SceneBuilder& b, MainScript& hub) {
  G* game = hub.gamePlayManagerScript.get();
  if (!game) return;
  BindWatchControls(*game);
  if (eng::Node* ui = game->gamePlayUIRoot.get()) BuildContinuePrompt(b, *game, *ui);
}

}  // namespace sheep::app
