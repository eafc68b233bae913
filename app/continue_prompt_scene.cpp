// The paid continue's prompt over the game view: the offer, the accept button
// with its price and the shrinking time bar.
#include "app/scene_parts.h"
#include "app/scene_parts_list.h"
#include "core/main_script.h"
#include "engine/anim/animator.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "gameplay/game_play_manager_script.h"
#include "ui/localized_text_paragraph.h"

namespace sheep::app {
namespace {

using G = GamePlayManagerScript;

constexpr eng::Color kPromptBack{0.12f, 0.12f, 0.16f, 1};  // opaque: the field stays behind it
constexpr eng::Color kBarBack{0.30f, 0.30f, 0.34f, 1};
constexpr eng::Color kBarFill{0.36f, 0.80f, 0.45f, 1};
constexpr eng::Color kAcceptGreen{0.36f, 0.80f, 0.45f, 1};

// Puts the localization component on the text's own node and gives it a single key with the
// matching English. It returns the component so that the caller can keep a pointer to it or add
// variables, as the accept button's price does.
LocalizedTextParagraph& Paragraph(eng::SceneBuilder& b, eng::ui::Text& text, const char* key, const char* english) {
  auto& paragraph = b.Add<LocalizedTextParagraph>(text.node());
  paragraph.LocalizationKeys = {key};
  paragraph.OriginalEnglishTexts = {english};
  return paragraph;
}

// Builds the prompt under the game's UI root and hands the game manager a pointer to each part it
// drives later. A part that is rebuilt or replaced must be stored again.
void BuildPrompt(eng::SceneBuilder& b, G& game, eng::Node& ui) {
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
  // The lambda captures nothing; the game arrives as the listener's target.
  accept.onClick.AddPersistent(game, [](G& g) { g.AcceptContinueGameWithGemPrompt(); });
  // This relies on TextButton naming its caption node "Label" and putting a Text on it. The result
  // is used unchecked.
  auto& price = Paragraph(b, *accept.node().Find("Label")->Get<eng::ui::Text>(), G::kContinueAcceptKey,
                          G::kContinueAcceptText);
  // The price placeholder is registered with an empty value, because no price is known while the
  // scene is built.
  price.inline_variables = {ParagraphInlineVariableObject(0, {{G::kContinuePricePlaceholder, ""}})};
  game.continueGameWithGemAcceptButtonLocalizedText = &price;

  eng::Node& bar = Box(b, prompt, "TimeBar", {0, -230}, {760, 40}, kBarBack);
  eng::Node& fill = Box(b, bar, "Fill", {0, 0}, {760, 40}, kBarFill);
  // The manager gets the fill's image, not the bar's, so the 760 by 40 backing keeps its size
  // while the fill changes.
  game.continueGameWithGemPromptTimeBarImage = fill.Get<eng::ui::Image>();
}

}  // namespace

// The manager and its gamePlayUIRoot must already be set when this runs, so the game view has to
// be built first.
void BuildContinuePrompt(SceneContext& ctx) {
  G& game = ctx.Need(ctx.hub.gamePlayManagerScript, "gamePlayManagerScript");
  BuildPrompt(ctx.b, game, ctx.Need(game.gamePlayUIRoot, "gamePlayUIRoot"));
}

}  // namespace sheep::app
