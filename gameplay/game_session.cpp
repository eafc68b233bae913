// One session: start, the camera move and start delay, play start per type,
// pause and resume with paused-time accounting, exit to the ending screen,
// the pause menu, the type grid and the Watch toggles.
#include <algorithm>
#include <string>

#include "barn_audio/audio_common_sound_effects_script.h"
#include "barn_audio/audio_player_manager.h"
#include "core/main_script.h"
#include "engine/anim/sprite_renderer.h"
#include "engine/base/random.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/random_sources.h"
#include "engine/scene/camera.h"
#include "engine/scene/world.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "farm/farm_manager_script.h"
#include "farm/jumping_area_manager_script.h"
#include "farm/slideable_panel_script.h"
#include "gameplay/game_play_manager_script.h"
#include "gameplay/play_helpers.h"
#include "tutorial/tutorial_manager_script.h"
#include "ui/easy_find_in_parent.h"
#include "ui/text_pair.h"
#include "ui/tolvern_warning_manager.h"

namespace sheep {
namespace {

constexpr TextPair kPauseMenuHeader{"Game paused", "game_pause_menu_header"};

// An unset reference counts as not shown, so callers need no null test of their own.
bool IsShown(const eng::Ref<eng::Node>& node) {
  eng::Node* n = node.get();
  return n && n->activeSelf();
}

// Gives the target's image the sprite and colour of the type's icon.
void ShowTypeIcon(const std::vector<eng::Ref<eng::Node>>& icons, eng::Node* target, GamePlayType type) {
  // The enum value is the index into the icon list. A type past the end, an empty slot or a node
  // without an image leaves the target as it was.
  const size_t index = static_cast<size_t>(type);
  if (!target || index >= icons.size() || !icons[index].get()) return;
  auto* from = icons[index]->Get<eng::ui::Image>();
  auto* to = target->Get<eng::ui::Image>();
  if (!from || !to) return;
  to->sprite = from->sprite;
  to->color = from->color;
}

// Fifteen game sheep per unit: the counting and rush types line up twice as many.
int SheepCountMultiplier(GamePlayType type) {
  // With fifteen sheep per unit, Count, SheepRush and HowMany get 30 and the other types 15.
  return type == GamePlayType::Count || type == GamePlayType::SheepRush || type == GamePlayType::HowMany ? 2 : 1;
}

// What play start sets up per type; the type's own routines are started after.
struct PlayStartSetup {
  // Which of the three counter boxes appear at play start: score target, time left, lives left.
  bool targetBox, timeBox, livesBox;
  float timeLimit;  // 0: untimed
  int64_t scoreTarget;  // 0: no score target routine
};

// One row per type, in the field order of PlayStartSetup. Jump, for example, shows the target and
// time boxes but no lives, runs 60 seconds and starts with a score target of 200. Watch, like a
// value outside the enum, gets the last row: no boxes, no limit, no target.
PlayStartSetup PlayStartFor(GamePlayType type) {
  switch (type) {
    case GamePlayType::Count: return {true, false, true, 0, 250};
    case GamePlayType::Jump: return {true, true, false, 60, 200};
    case GamePlayType::SheepRush: return {false, true, false, 60, 0};
    case GamePlayType::TimeItRight: return {true, true, false, 60, 250};
    case GamePlayType::HowMany: return {true, false, true, 0, 300};
    case GamePlayType::Watch: break;
  }
  return {false, false, false, 0, 0};
}

// The two Watch toggle looks: on is opaque with the top raised, off is faded with it lowered.
void DrawWatchToggle(GamePlayManagerScript::WatchToggle& toggle, bool on) {
  // Both looks share one grey and differ in alpha: 1 when on, 100/255 or about 0.39 when off.
  if (eng::ui::Image* icon = toggle.icon.get()) icon->color = {241 / 255.f, 241 / 255.f, 241 / 255.f, on ? 1 : 100 / 255.f};
  if (eng::Node* top = toggle.topBackground.get()) {
    // Only y is replaced; x and z are read back first, so the horizontal placement from the scene
    // survives.
    eng::Vec3 p = top->transform().localPosition();
    top->transform().SetLocalPosition({p.x, on ? 12.5f : -12.5f, p.z});
  }
}

}  // namespace

// Real time since play start less the paused spans already booked. With a start at 100, 5 seconds
// booked and the clock at 130 it gives 25. PauseGame books a span at resume, so a pause still open
// is not yet taken off.
float GamePlayManagerScript::ElapsedPlayTime() const { return RealNow() - gameStartTime - gamePausedTotalTimeLost; }

// Brings the game UI to its idle state: the root stays on while everything belonging to a running
// game, the ending screen and the pause box is hidden. StartGameMode and the play start later show
// what their type needs.
void GamePlayManagerScript::Start() {
  SetShown(gamePlayUIRoot, true);
  SetShown(gameButtonLayer, false);
  SetShown(topStopButtons, false);
  SetShown(endingScreen, false);
  SetShown(switchGameTypeGridHolder, false);
  SetShown(pauseBoxHolder, false);
  // The glow is hidden through its alpha; its node stays active.
  if (eng::SpriteRenderer* glow = sheepJumpHoldEffectOnMap ? sheepJumpHoldEffectOnMap->Get<eng::SpriteRenderer>() : nullptr)
    glow->color.a = 0;
  for (const eng::Ref<eng::Node>& n :
       {jumpButtonHoldVisualTransform, jumpBarTargetTransform, jumpBarTargetTransform_onTheBack,
        jumpHoldVisualTransformHolder, nextScoreTargetTextBoxHolder, leftLivesTextBoxHolder, leftTimeTextBoxHolder,
        leftLivesTextBoxHeartPulseHolder, topPanelButtonsAllTypes, topPanelButtonsWatch, timeItRightClock})
    SetShown(n, false);
  RefreshWatchModeButtons();
  SetShown(howManyNumberButtonsBox, false);
  for (const eng::Ref<eng::Node>& n : hiddenAtStart) SetShown(n, false);
  SetEndingScreenScoreHeader();
  SetShown(countMapLines, false);
  SetShown(countButtons, false);
  RefreshTodaysFirstGameAwardMarks();
}

void GamePlayManagerScript::StartGameMode(int enterGamePlayTypeIndex) {
  // Out-of-range input is pulled to the nearest valid type instead of being refused: -1 becomes 0
  // and 9 becomes 5. The switch grid offers the same range of 0 to 5.
  const auto type = static_cast<GamePlayType>(std::clamp(enterGamePlayTypeIndex, 0, 5));
  comboAmount = 0;
  RefreshComboAmount();
  gameScore = 0;
  RefreshGameScore();
  if (eng::ui::Text* shadow = gameScoreShadowText.get()) shadow->color.a = 0;
  ++gameIndexSinceStart;

  // Every per-game counter back to its start value.
  unCappedComboAmount = maxComboAmountInCurrentGame = totalPerfectHitsInCurrentGame = 0;
  totalSheepJumpsInCurrentGame = 0;
  currentScoreStage = 0;
  consecutiveNormalJumps = 0;
  totalSpawnedFloatingObjectCount = successfullyCollectedFloatingObjectCount = 0;
  bestCorrectHowManyTarget = correctHowManyAnswers = countedSheepTotal = howManyAnswerIndex = 0;
  maxSheepRushTapsPerSecond = missedCountSheep = countTapsWithoutSheep = 0;
  sheepRushTapTimes.clear();
  currentJumpingSheepIndex = 0;
  bestClockPerfectWindow = 60;

  gamePausedTotalTimeLost = 0;
  // Stays false until the start delay is over. PauseGame reads it, so a pause that begins and ends
  // during the camera move books no lost time.
  gameTimeStarted = false;
  inGame = true;
  gamePaused = false;
  currentGamePlayType = type;
  // A provisional start; StartPlayAfterDelayRoutine sets it again when play really begins.
  gameStartTime = RealNow();
  sessionWarningsShown = currencyAwardShown = false;
  timesContinueWithGemChanceUsed = 0;
  waitingForContinueGameWithGemPrompt = false;
  // The abandoned session's timers must not run into this one.
  StopRoutine(countdownRoutine_);
  StopRoutine(scoreTargetRoutine_);
  StopFireworksSounds();

  TutorialManagerScript* tutorial = mainscript ? mainscript->tutorialManagerScript.get() : nullptr;
  tutorialPageIndex = 0;
  // Decided before SetupGameModeScreen, because the delayed start launched there reads it to
  // choose between tutorial and normal play. Without a tutorial manager the game is a normal one.
  inTutorial = tutorial && !tutorial->IsGameTypeTutorialDone(type);
  SetupGameModeScreen(true);
  if (!inTutorial) {
    // A tutorial game opens no session here, which matches LeaveToEndingScreen: it submits no
    // score while inTutorial is set.
    StartNewGameTypeSessionCall(type);
    if (tutorial) tutorial->CloseTutorialView();
  }
  StopRoutine(fireworksRoutine_);
  // The ambient loop notices a finished game only when it wakes, 5 to 15 seconds later. A new game
  // begun in that gap would set inGame again and keep the old loop alive beside the new one, so
  // the old loop is stopped first.
  StopRoutine(ambientSoundsRoutine_);
  ambientSoundsRoutine_ = StartRoutine(AmbientSheepSoundsRoutine(), "AmbientSheepSoundsRoutine");
}

// Handles both directions: true builds the screen for a game and schedules play, false hands over
// to LeaveToEndingScreen and does nothing else.
void GamePlayManagerScript::SetupGameModeScreen(bool entering) {
  if (!entering) {
    LeaveToEndingScreen();
    return;
  }
  MainScript* hub = mainscript.get();
  FarmManagerScript* farm = hub ? hub->farmManagerScript.get() : nullptr;
  SetShown(gamePlayUIRoot, true);
  if (farm) farm->OpenMainMenuPanel(false);
  SetShown(gameButtonLayer, true);
  SetShown(topStopButtons, true);

  SlideablePanelScript* view = farm ? farm->worldSlideablePanelScript.get() : nullptr;
  if (view) {
    // During a game the view can be zoomed but not dragged; LeaveToEndingScreen turns both back
    // on.
    view->draggable = false;
    view->zoomable = true;
  }
  if (farm) {
    farm->firstFarmOpenHappened = false;
    SetShown(farm->OtherCurrencyInfoOnTopForFarmView, false);
    SetShown(farm->MainMenuButtonForFarmView, false);
  }

  // The first move from the untouched view is longer and bumps the zoom.
  eng::Node* camera = hub ? hub->mainCamera.get() : nullptr;
  const eng::Vec3 at = camera ? camera->transform().position() : eng::Vec3{};
  // Untouched means x and y are exactly 0. A missing camera also reads as the origin and takes the
  // longer values.
  const bool neverMoved = at.x == 0 && at.y == 0;
  // Both start delays are 0.2 below the matching value given to FocusViewOnTarget (1.8 with 2, 1.3
  // with 1.5), so change the pairs together.
  const float startDelay = neverMoved ? 1.8f : 1.3f;
  // A non-null view implies a farm and therefore a hub, which is why hub is used here without a
  // test. The last argument is the zoom that LeaveToEndingScreen saved at the end of the previous
  // game.
  if (view)
    view->FocusViewOnTarget(gameViewPoint.get(), gameViewPoint.get(), neverMoved ? 2.f : 1.5f, true, true, true, false,
                            neverMoved ? 5.f : 0.f, hub->GetPlayerData().lastSavedCustomGameViewZoolLevel);
  // A restart inside the start delay would otherwise leave two pending starts, and play would be
  // set up twice.
  StopRoutine(startPlayRoutine_);
  startPlayRoutine_ = StartRoutine(StartPlayAfterDelayRoutine(startDelay), "StartPlayAfterDelayRoutine");

  // Count and Watch show their own controls right away; the boxes of the other types wait for
  // StartPlayForType.
  if (currentGamePlayType == GamePlayType::Count) {
    SetShown(countMapLines, true);
    SetShown(countButtons, true);
  } else if (currentGamePlayType == GamePlayType::Watch) {
    SetShown(topPanelButtonsAllTypes, true);
    SetShown(topPanelButtonsWatch, true);
    RefreshWatchModeButtons();
  }
  if (JumpingAreaManagerScript* area = hub ? hub->jumpingAreaManagerScript.get() : nullptr)
    area->DrawGameSheeps(SheepCountMultiplier(currentGamePlayType));

  // A replay from the ending screen fades it out. The running fade is stopped first so that a
  // fade-in and a fade-out do not work against each other.
  if (IsShown(endingScreen)) {
    StopRoutine(endingFadeRoutine_);
    endingFadeRoutine_ = StartRoutine(EndingScreenFadeRoutine(false), "EndingScreenFadeRoutine");
  } else {
    SetShown(endingScreen, false);
  }
  SetContinuePromptOpen(false);
  pauseBoxOpen = false;
  SetShown(pauseBoxHolder, false);
}

eng::Task<> GamePlayManagerScript::StartPlayAfterDelayRoutine(float delay) {
  co_await eng::Seconds{delay};
  // The game may have been left during the delay; nothing of the play UI may appear over the
  // ending screen then.
  if (!inGame) co_return;
  if (inTutorial) {
    // The tutorial start sets gameStartTime and gameTimeStarted itself, so this path ends here.
    StartGameTypeTutorialMode(currentGamePlayType);
    co_return;
  }
  // Restarting the clock here keeps the camera move out of both the play time and the total time
  // that are submitted.
  gameStartTime = RealNow();
  SetShown(gameScoreBoxHolderTransform, true);
  StartPlayForType(currentGamePlayType);
  gameTimeStarted = true;
}

// Turns the type's row from PlayStartFor into visible boxes, values and running routines. HowMany,
// for example, shows the target box with 300, sets three lives, starts the target check, then
// shows its number buttons and begins the first round.
void GamePlayManagerScript::StartPlayForType(GamePlayType type) {
  const PlayStartSetup setup = PlayStartFor(type);
  if (type == GamePlayType::Jump) {
    SetShown(jumpHoldVisualTransformHolder, true);
    PickNewJumpTargetRatio();
  }
  if (setup.targetBox) SetShown(nextScoreTargetTextBoxHolder, true);
  if (setup.timeBox) SetShown(leftTimeTextBoxHolder, true);
  // The limit and the target are set here, before the countdown and the target check start below,
  // so those routines begin with this game's values and not the last game's.
  if (setup.timeLimit > 0) SetGameTimeLimit(setup.timeLimit);
  if (setup.scoreTarget > 0) SetNextScoreTarget(setup.scoreTarget);
  if (setup.livesBox) {
    // Set before the box is shown, so it does not appear with the last game's count.
    SetLivesLeft(3);
    SetShown(leftLivesTextBoxHolder, true);
  }
  if (setup.timeLimit > 0) RestartGameTimeCountdown();
  if (setup.scoreTarget > 0) RestartScoreTargetCheck();
  if (type == GamePlayType::Jump) SetShown(jumpBarTargetTransform_onTheBack, true);
  if (type == GamePlayType::TimeItRight) StartClockPlay();
  if (type == GamePlayType::HowMany) {
    SetShown(howManyNumberButtonsBox, true);
    StartHowManyRound();
  }
  if (type == GamePlayType::Count) StartCountPlay();
  if (type == GamePlayType::Watch) StartWatchPlay();
  // Runs for every type, Watch included; the tutorial start does not call it.
  RestartFloatingRewardSpawner();
}

// A tutorial game's start: the type's own mechanics, then the tutorial's
// first page; the pages start the counters' routines they need.
void GamePlayManagerScript::StartGameTypeTutorialMode(GamePlayType type) {
  // Count, Jump and TimeItRight get mechanics here. The other types only open their tutorial page
  // and start the clock.
  if (type == GamePlayType::Count) {
    ResetCountSheepCircles();
    SetLivesLeft(3);
    StartCountPlay();
  }
  if (type == GamePlayType::Jump) {
    SetShown(jumpHoldVisualTransformHolder, true);
    PickNewJumpTargetRatio();
    // The same limit and targets as in PlayStartFor (Jump 60 and 200, TimeItRight 60 and 250),
    // written out a second time. A change there has to be repeated here.
    SetGameTimeLimit(60);
    SetNextScoreTarget(200);
    SetShown(jumpBarTargetTransform_onTheBack, true);
  }
  if (type == GamePlayType::TimeItRight) {
    SetGameTimeLimit(60);
    SetNextScoreTarget(250);
    StartClockPlay();
  }
  if (TutorialManagerScript* tutorial = mainscript ? mainscript->tutorialManagerScript.get() : nullptr)
    tutorial->StartGameTypeTutorialPage(type, 0, false);
  gameStartTime = RealNow();
  gameTimeStarted = true;
}

void GamePlayManagerScript::ExitGameMode() {
  // Taken before SetupGameModeScreen, because LeaveToEndingScreen works out both submitted times
  // from it.
  gameEndTime = RealNow();
  // With inGame down, a pending delayed start and the ambient sound loop end by themselves the
  // next time they wake.
  gameTimeStarted = gamePaused = inGame = jumpClickHoldStarted = false;
  waitingForContinueGameWithGemPrompt = false;
  SetShown(gameScoreBoxHolderTransform, false);
  SetupGameModeScreen(false);
}

void GamePlayManagerScript::LeaveToEndingScreen() {
  MainScript* hub = mainscript.get();
  // The old result and header are cleared before the submission below. Later, this would wipe what
  // the submission writes, such as a new best header, and the plain header would also stop its
  // fireworks.
  ClearEndingScreenSubmitResult();
  StopTimeWarningSound(0.1f);
  SetEndingScreenScoreHeader();
  if (TutorialManagerScript* tutorial = hub ? hub->tutorialManagerScript.get() : nullptr) tutorial->CloseTutorialView();
  SetContinuePromptOpen(false);
  pauseBoxOpen = false;
  SetShown(pauseBoxHolder, false);

  ShowTypeIcon(playTypeIcons, endingScreenTypeIcon.get(), currentGamePlayType);
  // The rows of this type, the score and its shadow, and the review for all but Watch.
  DrawEndingScreenScoreDetails(currentGamePlayType);
  for (const eng::Ref<eng::Node>& n : {endingScreenScoreText, endingScreenGameScoreShadowText})
    if (eng::ui::Text* score = n ? n->Get<eng::ui::Text>() : nullptr) score->SetText(std::to_string(gameScore));
  // With a start at 100, an end at 190 and 20 seconds booked as paused, the play time is 70 and
  // the total time 90. The submission judges a game as too short by the first of the two.
  if (!inTutorial)
    SubmitNewGameScoreCall(currentGamePlayType, gameScore, gameEndTime - gameStartTime - gamePausedTotalTimeLost,
                           gameEndTime - gameStartTime, gameClientBasic_game_temp_random_key);
  if (AudioCommonSoundEffectsScript* sounds = hub ? hub->audioCommonSoundEffectsScript.get() : nullptr)
    sounds->PlaySoundEffect(kGameEndSound);
  eng::Camera* camera = hub && hub->mainCamera ? hub->mainCamera->Get<eng::Camera>() : nullptr;
  // Saved before FocusViewOnTarget moves to the wide view, so it is the player's in-game zoom that
  // the next game gets back.
  if (camera) hub->GetPlayerData().lastSavedCustomGameViewZoolLevel = camera->orthographicSize;

  SetShown(gameButtonLayer, false);
  SetShown(topStopButtons, false);
  FarmManagerScript* farm = hub ? hub->farmManagerScript.get() : nullptr;
  // Both branches clear the game sheep; the first also frees the view and moves it to the wide
  // view point.
  if (SlideablePanelScript* view = farm ? farm->worldSlideablePanelScript.get() : nullptr) {
    view->draggable = view->zoomable = true;
    if (JumpingAreaManagerScript* area = hub->jumpingAreaManagerScript.get()) area->ClearGameSheeps(true);
    view->FocusViewOnTarget(wideViewPoint.get(), wideViewPoint.get(), 1.25f, true, true, true, false, 0, 0);
  } else if (JumpingAreaManagerScript* area = hub ? hub->jumpingAreaManagerScript.get() : nullptr) {
    area->ClearGameSheeps(true);
  }
  SetShown(endingScreen, true);
  StopRoutine(endingFadeRoutine_);
  endingFadeRoutine_ = StartRoutine(EndingScreenFadeRoutine(true), "EndingScreenFadeRoutine");

  for (const eng::Ref<eng::Animator>& a : {leftTimeTextBoxAnimator, redWarningVignetteAnimator})
    if (eng::Animator* animator = a.get()) animator->SetBool(kWarningAnimatorFlag, false);
  // Hides the parts of every type without asking which one was played. The count map lines are not
  // in the list: they stay up until SwitchGameType or ReturnToMainMenu hides them.
  for (const eng::Ref<eng::Node>& n :
       {nextScoreTargetTextBoxHolder, leftLivesTextBoxHolder, leftTimeTextBoxHolder, leftLivesTextBoxHeartPulseHolder,
        topPanelButtonsAllTypes, topPanelButtonsWatch, jumpHoldVisualTransformHolder, timeItRightClock,
        howManyNumberButtonsBox, jumpBarTargetTransform_onTheBack, countButtons})
    SetShown(n, false);
  for (const eng::Ref<eng::Node>& n : hiddenAtStart) SetShown(n, false);
  ClearHowManyNumberButtons();
  ClearFloatingPoints();
}

void GamePlayManagerScript::PauseGame(bool pause) {
  const float now = RealNow();
  if (pause) {
    temporary_gamePauseStartTime = now;
    StopTimeWarningSound(0.1f);
  } else if (gamePaused) {
    // Only paused play counts: a pause taken during the start delay ends its
    // span at play start, and a resume before play start adds nothing.
    const float from = std::max(temporary_gamePauseStartTime, gameStartTime);
    // With play start at 100, a pause taken at 98 and ended at 105 books 5 seconds, not 7, because
    // the span is counted from the later of the two times.
    const float d = gameTimeStarted ? std::max(0.f, now - from) : 0.f;
    gamePausedTotalTimeLost += d;
    // Stored times move forward by the same span, so the pause does not look like elapsed time to
    // them. After an 8 second pause a last Watch jump at 50 counts as one at 58.
    MoveFloatingPointTimesLater(d);
    lastWatchJumpTime += d;
    pauseBoxOpen = false;
    SetShown(pauseBoxHolder, false);
  }
  // Set last, because the branch above needs the old value: a resume when nothing was paused books
  // no time.
  gamePaused = pause;
}

void GamePlayManagerScript::OpenGamePauseMenu() {
  PauseGame(true);
  MainScript* hub = mainscript.get();
  TolvernWarningManager* dialogs = hub ? hub->tolvernWarningManager.get() : nullptr;
  if (!dialogs) return;
  using Row = TolvernWarningManager_TextObject;
  eng::Ref<GamePlayManagerScript> self = this;
  // Wraps a plain function into a dialog callback. It fetches the object again on each click and
  // does nothing if the reference no longer yields one.
  auto act = [self](void (*fn)(GamePlayManagerScript&)) {
    return [self, fn] {
      if (GamePlayManagerScript* g = self.get()) fn(*g);
    };
  };
  WarningRows rows;
  rows.emplace_back(Row(TextType::HeaderText, kPauseMenuHeader.english, kPauseMenuHeader.key));
  rows.emplace_back(Row(TextType::GrayButton, kPauseMenuResumeText, kPauseMenuResumeKey, {},
                        act([](GamePlayManagerScript& g) { g.PauseGame(false); }), true));
  rows.emplace_back(Row(TextType::WhiteButton, kPauseMenuExitText, kPauseMenuExitKey, {},
                        act([](GamePlayManagerScript& g) { g.ExitGameMode(); }), true));
  // The extra row appears in tutorial games only. The type to finish is read at the click, not
  // when the menu is built.
  if (inTutorial)
    rows.emplace_back(Row(TextType::WhiteButton, kPauseMenuSkipTutorialText, kPauseMenuSkipTutorialKey, {},
                          act([](GamePlayManagerScript& g) {
                            if (MainScript* h = g.mainscript.get())
                              if (TutorialManagerScript* t = h->tutorialManagerScript.get())
                                t->FinishGameTypeTutorial(g.currentGamePlayType);
                          }),
                          true));
  // Resuming is harmless to the clock when it comes twice or after an exit: gamePaused is already
  // false by then, and PauseGame books nothing.
  dialogs->OpenCustomWarning(std::move(rows), TolvernWarningManager::kStylePlain, true,
                             act([](GamePlayManagerScript& g) { g.PauseGame(false); }));
}

void GamePlayManagerScript::OpenPauseBoxFromOtherGamePanels() {
  // Other panels can call this at any time; outside a game it does nothing.
  if (!inGame) return;
  PauseGame(true);
  pauseBoxOpen = true;
  SetShown(pauseBoxHolder, true);
}

void GamePlayManagerScript::OnApplicationPauseOrFocus(bool pausedOrUnfocused) {
  // Leaving the app can report both a pause and a lost focus. The first report pauses the game,
  // and the gamePaused test drops the second, so one menu opens and the pause keeps its first
  // start time. Coming back does not resume; the player does that from the menu.
  if (pausedOrUnfocused && inGame && !gamePaused) OpenGamePauseMenu();
}

void GamePlayManagerScript::OnPause(bool paused) { OnApplicationPauseOrFocus(paused); }
// Inverted because the shared handler expects true when the player is away.
void GamePlayManagerScript::OnFocus(bool focused) { OnApplicationPauseOrFocus(!focused); }

void GamePlayManagerScript::OpenSwitchGameTypeGrid() {
  eng::Node* templ = switchGameTypeGridButtonTemplate.get();
  eng::Node* parent = templ ? templ->parent() : nullptr;
  if (parent) {
    // The buttons are rebuilt at each opening so that the mark fits the current type. The template
    // is spared, as the new buttons are cloned from it.
    for (eng::Node* child : parent->Children())
      if (child != templ) eng::Destroy(*child);
    for (int type = 0; type <= 5; ++type) {
      eng::Node& clone = eng::Instantiate(*templ, parent);
      // Switched on explicitly, so the template itself can stay inactive.
      clone.SetActive(true);
      auto* parts = clone.Get<EasyFindInParent>();
      if (parts) {
        // Part 0 is the mark of the current type and part 1 the image that takes the type's icon.
        if (eng::Node* mark = parts->Part(0)) mark->SetActive(type == static_cast<int>(currentGamePlayType));
        ShowTypeIcon(playTypeIcons, parts->Part(1), static_cast<GamePlayType>(type));
      }
      // The type is captured by value, so each button keeps its own number after the loop has
      // moved on.
      if (auto* button = clone.Get<eng::ui::Button>())
        button->onClick.AddPersistent(*this, [type](GamePlayManagerScript& g) { g.SwitchGameType(type); });
    }
  }
  switchGameTypeGridOpen = true;
  SetShown(switchGameTypeGridHolder, true);
}

void GamePlayManagerScript::CloseSwitchGameTypeGrid() {
  switchGameTypeGridOpen = false;
  SetShown(switchGameTypeGridHolder, false);
}

void GamePlayManagerScript::SwitchGameType(int type) {
  CloseSwitchGameTypeGrid();
  // The grid is closed already, so picking the current type just closes it and does not restart
  // the game.
  if (type == static_cast<int>(currentGamePlayType) || type < 0 || type > 5) return;
  // Hidden for every switch; SetupGameModeScreen shows the lines again if the new type is Count.
  SetShown(countMapLines, false);
  // Must be set before RestartTheGame, which takes the type to start from this field. That path
  // does not pass through ExitGameMode, so a game still running is dropped without submitting its
  // score.
  currentGamePlayType = static_cast<GamePlayType>(type);
  ShowTypeIcon(playTypeIcons, endingScreenTypeIcon.get(), currentGamePlayType);
  RestartTheGame();
}

void GamePlayManagerScript::RestartTheGame() {
  StartGameMode(static_cast<int>(currentGamePlayType));
  StopRoutine(fireworksRoutine_);
}

// Leaves the ending screen for the menu: besides the fade it must stop the fireworks and their
// sounds, which would otherwise go on over the menu.
void GamePlayManagerScript::ReturnToMainMenu() {
  StopRoutine(endingFadeRoutine_);
  endingFadeRoutine_ = StartRoutine(EndingScreenFadeRoutine(false), "EndingScreenFadeRoutine");
  if (FarmManagerScript* farm = mainscript ? mainscript->farmManagerScript.get() : nullptr) farm->OpenMainMenuPanel(true);
  StopRoutine(fireworksRoutine_);
  SetShown(countMapLines, false);
  StopFireworksSounds();
}

void GamePlayManagerScript::HandleGameOver() {
  // With the counter at 0, 1 or 2 the player is offered to continue; from 3 on the game ends at
  // once.
  if (timesContinueWithGemChanceUsed > 2) {
    ExitGameMode();
    waitingForContinueGameWithGemPrompt = false;
    return;
  }
  OpenContinueGameWithGemPrompt();
}

void GamePlayManagerScript::StopFireworksSounds() {
  // One flag stands for both the fireworks and the applause, so repeated calls return here and do
  // not stop old handles again.
  if (!fireworksSoundEffectWasPlaying) return;
  if (AudioPlayerManager* player = mainscript ? mainscript->audioPlayerManagerScript.get() : nullptr) {
    player->StopPooledEffect(fireworksSoundEffectHandle, 0.5f);
    player->StopPooledEffect(crowdApplauseSoundEffectHandle, 0.5f);
  }
  fireworksSoundEffectWasPlaying = false;
}

eng::Task<> GamePlayManagerScript::AmbientSheepSoundsRoutine() {
  while (true) {
    eng::Seconds pause{eng::GameRandom().Range(5.f, 15.f)};
    co_await pause;
    // Tested after the wait and before the sound, so a loop that outlives its game ends silently.
    if (!inGame) co_return;
    const int which = eng::GameRandom().Range(0, static_cast<int>(kAmbientSheepSounds.size()));
    const float pitch = eng::GameRandom().Range(0.8f, 1.2f);
    const float volume = eng::GameRandom().Range(0.3f, 0.75f);
    if (AudioCommonSoundEffectsScript* sounds = mainscript ? mainscript->audioCommonSoundEffectsScript.get() : nullptr)
      sounds->PlaySoundEffectPitched(kAmbientSheepSounds[static_cast<size_t>(which)], pitch, volume);
  }
}

void GamePlayManagerScript::RefreshWatchModeButtons() {
  // Raised while the code moves the slider, so that SetValue can be told apart from the player's
  // own change. It has to come down again on every path, so do not add an early return in between.
  ignoreSliderChange = true;
  MainScript* hub = mainscript.get();
  if (hub) {
    const PlayerData& data = hub->GetPlayerData();
    // The saved flag is for manual mode, so the auto toggle shows its opposite; the frequency
    // slider is visible in auto mode only.
    const bool autoMode = !data.watchSheepActivateManualMode;
    DrawWatchToggle(watchAutoModeToggle, autoMode);
    DrawWatchToggle(watchVaryingHeightToggle, data.watchSheepActivateVaryingJumpHeight);
    DrawWatchToggle(watchFloatingPointsToggle, data.watchSheepSpawnFloatingPointsOn);
    if (eng::ui::Slider* slider = watchJumpFrequencySlider.get()) {
      slider->node().SetActive(autoMode);
      const float f = data.watchSheepJumpFrequency;
      // Two straight pieces meet in the middle of the slider: frequencies 0.25 to 1 fill the lower
      // half and 1 to 4 the upper. So 0.25 gives 0, 0.625 gives 0.25, 1 gives 0.5, 2.5 gives 0.75
      // and 4 gives 1. Code that turns the slider back into a frequency must use the inverse.
      slider->SetValue(f <= 1 ? (f - 0.25f) * 0.5f / 0.75f : (f - 1) * 0.5f / 3 + 0.5f);
    }
  }
  ignoreSliderChange = false;
}

}  // namespace sheep
