// The game-mode tutorials' page driver and view: a page is set up, its
// actions run, and its panel shows with a next button; finishing records the
// type here on the device and starts a real game of it.
#include <algorithm>
#include <memory>
#include <string>

#include "barn_audio/audio_common_sound_effects_script.h"
#include "core/main_script.h"
#include "engine/core/log.h"
#include "engine/runtime/engine.h"
#include "engine/ui/canvas.h"
#include "engine/ui/controls.h"
#include "gameplay/game_play_manager_script.h"
#include "tutorial/tutorial_game_mode_pages.h"
#include "tutorial/tutorial_manager_script.h"
#include "tutorial/tutorial_view_parts.h"
#include "ui/localized_text_paragraph.h"

namespace sheep {
namespace {

using tutorial_view::SetShown;
using tutorial_view::SetParagraph;

// A page asked for this soon after the view hid waits this long, so the
// panel's close has played before it opens again.
constexpr float kReopenDelay = 0.1f;
constexpr float kHideViewAfter = 1;

float GameTimeNow() { return static_cast<float>(eng::Time::time()); }
float RealTimeNow() { return static_cast<float>(eng::Time::realtimeSinceStartup()); }

}  // namespace

GamePlayManagerScript* TutorialManagerScript::Game() const {
  MainScript* hub = mainscript.get();
  return hub ? hub->gamePlayManagerScript.get() : nullptr;
}

// A closed panel lets play through: the panel fades out and the full blocker
// stops taking the pointer, although it stays active on play pages.
void TutorialManagerScript::SetTutorialViewOpen(bool open) {
  if (eng::Animator* animator = tutorialViewPanelAnimator.get()) animator->SetBool(kTutorialViewOpenFlag, open);
  if (eng::Node* panel = tutorialViewPanelTransform.get())
    if (auto* group = panel->Get<eng::ui::OpacityGroup>()) {
      group->SetAlpha(open ? 1 : 0);
      group->blocksRaycasts = open;
    }
  if (eng::Node* blocker = tutorialBackgroundFullClickBlocker.get())
    if (auto* group = blocker->Get<eng::ui::OpacityGroup>()) {
      group->SetAlpha(open ? 1 : 0);
      group->blocksRaycasts = open;
    }
}

void TutorialManagerScript::StartGameTypeTutorialPage(GamePlayType type, int page, bool immediate) {
  StartRoutine(GameTypeTutorialPageRoutine(type, page, immediate), "GameTypeTutorialPageRoutine");
}

// A page call that no longer fits the running game: a tutorial of another
// type keeps its view; anything else hides it. False when the call fits.
bool TutorialManagerScript::DropUnfittingPageCall(GamePlayType type) {
  GamePlayManagerScript* game = Game();
  if (game && game->currentGamePlayType == type && game->inGame && game->inTutorial) return false;
  if (game && game->inGame && game->inTutorial) return true;
  SetTutorialViewOpen(false);
  lastTutorialViewHideTime = GameTimeNow();
  SetShown(tutorialViewPanelTransform, false);
  return true;
}

eng::Task<> TutorialManagerScript::GameTypeTutorialPageRoutine(GamePlayType type, int page, bool immediate) {
  if (DropUnfittingPageCall(type)) co_return;
  if (!immediate && lastTutorialViewHideTime > GameTimeNow() - kReopenDelay) {
    eng::Seconds reopen{kReopenDelay};
    co_await reopen;
    // The game may have been left or skipped meanwhile: no page over a real game.
    if (DropUnfittingPageCall(type)) co_return;
  }
  GamePlayManagerScript* game = Game();
  if (!game) co_return;

  auto state = std::make_shared<GameTypeTutorialPageState>();
  state->type = type;
  state->page = page;
  currentGameTypeTutorialPageState = state;
  eng::Log::Info("game-mode tutorial: page " + std::to_string(page));
  game->tutorialPageIndex = page;
  if (MainScript* hub = mainscript.get()) SetShown(hub->TutorialScreenTransform, true);
  SetShown(tutorialCircleMaskTransform, false);
  SetShown(tutorialBackgroundFullClickBlocker, true);
  SetShown(tutorialBackgroundSquareClickBlockerHolder, false);

  const GameModeTutorialPage* script = FindGameModeTutorialPage(type, page);
  if (!script) co_return;
  GameModePageRun run{*this, *game, type, page};
  if (script->act) script->act(run);
  if (!run.showPanel || !script->text.english) co_return;
  if (script->closing) {
    eng::Ref<TutorialManagerScript> self = this;
    state->nextActions.Add([self, type] {
      if (TutorialManagerScript* t = self.get()) t->FinishGameTypeTutorial(type);
    });
  } else {
    eng::Ref<TutorialManagerScript> self = this;
    state->nextActions.Add([self, type, page] {
      if (TutorialManagerScript* t = self.get()) t->StartGameTypeTutorialPage(type, page + 1, false);
    });
  }
  ShowGameTypeTutorialPanel(state, script);
}

void TutorialManagerScript::ShowGameTypeTutorialPanel(const std::shared_ptr<GameTypeTutorialPageState>& state,
                                                      const GameModeTutorialPage* script) {
  SetShown(tutorialViewPanelTransform, true);
  if (LocalizedTextParagraph* text = tutorialViewPanelText.get()) {
    SetParagraph(text, script->text);
    text->inline_variables.clear();
    if (script->comboVariable)
      text->inline_variables = {ParagraphInlineVariableObject(0, {{kComboTargetPlaceholder, kComboTargetValue}})};
    text->RefreshLocalization();
  }
  SetShown(tutorialViewPanelNextButton, true);
  eng::ui::Button* button = tutorialViewPanelNextButton ? tutorialViewPanelNextButton->Get<eng::ui::Button>() : nullptr;
  if (button && script->button.english) {
    button->onClick.RemoveAll();
    eng::Ref<TutorialManagerScript> self = this;
    button->onClick.Add([self] {
      if (TutorialManagerScript* t = self.get()) {
        t->SetTutorialViewOpen(false);
        t->lastTutorialViewHideTime = GameTimeNow();
      }
    });
    button->onClick.Add([state] { state->nextActions.Invoke(); });
    if (LocalizedTextParagraph* label = tutorialViewPanelNextButtonText.get()) {
      SetParagraph(label, script->button);
      label->RefreshLocalization();
    }
  }
  SetTutorialViewOpen(true);
  if (MainScript* hub = mainscript.get())
    if (AudioCommonSoundEffectsScript* sounds = hub->audioCommonSoundEffectsScript.get())
      sounds->PlaySoundEffect(kTutorialPageSound);
}

void TutorialManagerScript::CloseTutorialView() {
  SetTutorialViewOpen(false);
  lastTutorialViewHideTime = GameTimeNow();
  StartRoutine(HideTutorialViewRoutine(), "HideTutorialViewRoutine");
  for (const eng::Ref<eng::Node>* n : {&CountTutorialCountingArea, &CountTutorialPerfectArea, &CountTutorialPenaltyArea,
                                       &tutorialCircleMaskTransform})
    SetShown(*n, false);
}

eng::Task<> TutorialManagerScript::HideTutorialViewRoutine() {
  eng::Seconds wait{kHideViewAfter};
  co_await wait;
  GamePlayManagerScript* game = Game();
  if (game && game->inTutorial) co_return;
  SetShown(tutorialViewPanelTransform, false);
}

void TutorialManagerScript::FinishGameTypeTutorial(GamePlayType type) {
  CloseTutorialView();
  MainScript* hub = mainscript.get();
  if (!hub) return;
  PlayerData& data = hub->GetPlayerData();
  auto& played = data.locallyPlayedGameTypeTutorials;
  if (std::find(played.begin(), played.end(), type) == played.end()) played.push_back(type);
  data.floatingPointTutorialShown = true;
  currentGameTypeTutorialPageState.reset();

  GamePlayManagerScript* game = hub->gamePlayManagerScript.get();
  if (!game) return;
  game->StopRoutine(jumpHoldDemoRoutine.handle);
  // The guided game ends without ending screen and without submission.
  game->gameEndTime = RealTimeNow();
  game->gameTimeStarted = false;
  game->gamePaused = false;
  game->inGame = false;
  game->jumpClickHoldStarted = false;
  game->waitingForContinueGameWithGemPrompt = false;
  SetShown(game->gameScoreBoxHolderTransform, false);
  // Points the guided pages spawned would otherwise float on into the real game.
  game->ClearFloatingPoints();
  game->StartGameMode(static_cast<int>(type));
}

}  // namespace sheep
