// The page scripts of the six game-mode tutorials and the building blocks
// their pages share.
#include "tutorial/tutorial_game_mode_pages.h"

#include <iterator>
#include <optional>
#include <span>

#include "core/main_script.h"
#include "engine/runtime/engine.h"
#include "gameplay/floating_point_objects.h"
#include "gameplay/game_play_manager_script.h"
#include "tutorial/tutorial_manager_script.h"

namespace sheep {
namespace {

using Run = GameModePageRun;

// Texts; a label shared by pages is one text and one key.
constexpr TextPair kCountIntro{"Welcome to Count! Sheep jump over the fence one after another.", "tutorial_count_intro"};
constexpr TextPair kCountCounting{"Tap when a sheep is over the counting area to count it.", "tutorial_count_counting"};
constexpr TextPair kCountPerfect{"Tap while the sheep is in the middle area for a perfect count.",
                                 "tutorial_count_perfect"};
constexpr TextPair kCountPenalty{"A sheep you do not count costs you points.", "tutorial_count_penalty"};
constexpr TextPair kLives{"These are your lives. When they run out the game is over.", "tutorial_game_lives"};
constexpr TextPair kTargetLives{"Reach the score target to win an extra life.", "tutorial_game_target_lives"};
constexpr TextPair kTargetTime{"Reach the score target to win extra time.", "tutorial_game_target_time"};
constexpr TextPair kTime{"This is the time left. Reach your targets to win more.", "tutorial_game_time"};
constexpr TextPair kFloatingIntro{"Tap the floating rewards to collect them!", "tutorial_game_floating_intro"};
constexpr TextPair kFloatingMiss{"Be quick: a reward you miss can cost you.", "tutorial_game_floating_miss"};
constexpr TextPair kClosing{"Well done! Now play a real game.", "tutorial_game_closing"};
// The {combo} part is the inline variable named by kComboTargetPlaceholder. Its value,
// kComboTargetValue "5", is kept apart from kCombo5, which the play page really waits for, so the
// two must change together.
constexpr TextPair kCombo{"Perfect hits in a row build a combo. Reach a combo of {combo}!", "tutorial_game_combo"};
constexpr TextPair kJumpIntro{"Hold the button to fill the bar and let go to jump.", "tutorial_jump_intro"};
constexpr TextPair kJumpHold{"Let go when the bar reaches the mark for a perfect jump.", "tutorial_jump_hold"};
constexpr TextPair kSheepRushIntro{"Tap as fast as you can to make the sheep jump!", "tutorial_sheep_rush_intro"};
constexpr TextPair kTimeItRightIntro{"Tap when the clock hand is in the marked zone.", "tutorial_time_it_right_intro"};
constexpr TextPair kHowManyIntro{"Count the sheep that jump then tap the right number.", "tutorial_how_many_intro"};
constexpr TextPair kWatchIntro{"Relax and watch your sheep jump.", "tutorial_watch_intro"};
constexpr TextPair kWatchAutoManual{"This button switches between automatic and manual jumps.",
                                    "tutorial_watch_auto_manual"};
constexpr TextPair kWatchVaryingHeight{"This button lets the sheep jump to different heights.",
                                       "tutorial_watch_varying_height"};
constexpr TextPair kWatchFloatingPoints{"This button turns the floating rewards on or off.",
                                        "tutorial_watch_floating_points"};
constexpr TextPair kWatchFrequency{"Slide to change how often the sheep jump.", "tutorial_watch_frequency"};
constexpr TextPair kWatchClosing{"Enjoy watching your flock!", "tutorial_watch_closing"};
// Button labels A to E.
constexpr TextPair kA{"Next", "tutorial_button_next"};
constexpr TextPair kB{"Show me", "tutorial_button_show_me"};
constexpr TextPair kC{"Got it", "tutorial_button_got_it"};
constexpr TextPair kD{"Play for real", "tutorial_button_play"};
constexpr TextPair kE{"Start watching", "tutorial_button_watch"};
// A null text means that the page shows no panel. In the tables this marks the play pages, which
// have no button to press and go on through a wait started by their action.
constexpr TextPair kNone{nullptr, nullptr};

// Circle scales: a score, time or lives box; a Watch button; the slider.
constexpr float kBoxScale = 25, kWatchButtonScale = 13, kSliderScale = 30;
// Taken off the mask's local y after the mask has been placed on the lives box.
constexpr float kLivesMaskDrop = 30;
// kTargetPlayScore lies 10 above kTarget, so a score that climbs to the end of the wait has passed
// the target on the way: 160 needs 40 points to reach 200 and 50 to end the page.
constexpr int64_t kScorePlayGain = 20, kPerfectHits = 5, kCombo5 = 5, kTargetPlayScore = 210, kTarget = 200;
constexpr float kTimeSetupLimit = 300, kTrickleWaitSeconds = 30, kFloatingIntroLifetime = 120;
// Used twice: as the number of points the intro page tries to spawn and as the number to collect
// on the play page after it.
constexpr int kFloatingIntroPoints = 4;

// gameStartTime is written in this realtime clock. The page waits measure their seconds with
// eng::Time::time() instead, so the two values must not be compared with each other.
float RealNow() { return static_cast<float>(eng::Time::realtimeSinceStartup()); }

void Show(const eng::Ref<eng::Node>& node, bool shown) {
  if (eng::Node* n = node.get()) n->SetActive(shown);
}

// Moves the start to now and forgets the pauses of earlier pages, so time spent reading them is
// not carried into the next play page.
void RestartClock(Run& r) {
  r.game.gameStartTime = RealNow();
  r.game.gamePausedTotalTimeLost = 0;
}
// The pause that just ended does not count either.
void RestartClockWithResume(Run& r) {
  r.game.gameStartTime = RealNow();
  r.game.PauseGame(false);
  // Zeroed after the resume, so that pause time booked by PauseGame(false) is wiped too. Zeroing
  // first would leave that time in the total.
  r.game.gamePausedTotalTimeLost = 0;
}
void Pause(Run& r) { r.game.PauseGame(true); }
void Highlight(Run& r, const eng::Ref<eng::Node>& target, float s) { r.tutorial.HighlightTarget(target, s); }
void HideMask(Run& r) { Show(r.tutorial.tutorialCircleMaskTransform, false); }

// Highlight must come first: it puts the mask on the box, and the drop is then taken from that
// fresh position. With the order reversed, the placing would overwrite the drop.
void LivesHighlight(Run& r) {
  Highlight(r, r.game.leftLivesTextBoxHolder, kBoxScale);
  if (eng::Node* mask = r.tutorial.tutorialCircleMaskTransform.get()) {
    eng::Vec3 p = mask->transform().localPosition();
    mask->transform().SetLocalPosition({p.x, p.y - kLivesMaskDrop, p.z});
  }
}
// Goes on to the next row once the score has grown by 20 from its value at this call: a page
// entered with 35 points ends at 55.
void ScorePlay(Run& r) {
  Show(r.game.gameScoreBoxHolderTransform, true);
  r.tutorial.WaitScoreGainRoutine(r.type, r.page + 1, kScorePlayGain);
}
// Start time, pause and limit are set before the countdown is restarted, so it begins with a new
// start and a limit of 300. The game is left paused, which the target page after it relies on.
void TimeSetup(Run& r) {
  RestartClock(r);
  Pause(r);
  r.game.SetGameTimeLimit(kTimeSetupLimit);
  Show(r.game.leftTimeTextBoxHolder, true);
  r.game.RestartGameTimeCountdown();
  Highlight(r, r.game.leftTimeTextBoxHolder, kBoxScale);
}
// The game stays paused from the page before.
void TargetSetup(Run& r, int64_t score) {
  // Score and target are both in place before the check restarts, so it begins with a score below
  // the target. The tables pass 160 or 190 against a target of 200; a starting score of 200 or
  // more would leave nothing to reach.
  r.game.SetGameScore(score);
  Show(r.game.nextScoreTargetTextBoxHolder, true);
  r.game.SetNextScoreTarget(kTarget);
  r.game.RestartScoreTargetCheck();
  Highlight(r, r.game.nextScoreTargetTextBoxHolder, kBoxScale);
}
// On the way the score passes the target, and the type's reward is paid.
void TargetPlay(Run& r) {
  // Does the same clock steps as RestartClockWithResume, and hides the mask before play resumes.
  // Zeroing the pause total stays behind PauseGame(false) here as well.
  r.game.gameStartTime = RealNow();
  HideMask(r);
  r.game.PauseGame(false);
  r.game.gamePausedTotalTimeLost = 0;
  // This waits for a total, not a gain, so the score set by TargetSetup decides how long the page
  // lasts: 50 points from 160, but 20 from 190.
  r.tutorial.WaitScoreReachedRoutine(r.type, r.page + 1, kTargetPlayScore);
}
void HoldDemo(Run& r) { r.tutorial.StartJumpHoldDemo(); }
// Takes back the flag that StartJumpHoldDemo sets. In the Jump table each demo page is followed by
// a play page that calls this first, so the player does not begin with the button counted as held.
void HoldOff(Run& r) { r.game.jumpClickHoldStarted = false; }
void ResetCircles(Run& r) { r.game.ResetCountSheepCircles(); }

void FloatingIntro(Run& r) {
  MainScript* hub = r.tutorial.mainscript.get();
  // This test comes before the clock, mask and pause are touched, so a player who has seen the
  // floating points leaves the page with the game state as it was.
  if (hub && hub->GetPlayerData().floatingPointTutorialShown) {
    // Shown once: straight on to the closing page.
    r.tutorial.StartGameTypeTutorialPage(r.type, GameModeTutorialClosingPage(r.type), true);
    // The closing page has just been requested, so this page must not put its own text on the
    // shared panel.
    r.showPanel = false;
    return;
  }
  RestartClock(r);
  HideMask(r);
  r.game.PauseGame(false);
  GameFloatingScreenPointManagerScript* points = r.game.gameFloatingScreenPointManagerScript.get();
  // Up to four points: a pick without a reward uses up its turn, and without a point manager the
  // loop does not run at all.
  for (int i = 0; i < kFloatingIntroPoints && points; ++i)
    if (std::optional<FloatingPointSimpleRewardObject> reward = r.game.PickFloatingRewardForGameType(r.type))
      points->SpawnFloatingPoint(reward->reward_name, reward->reward_amount, kFloatingIntroLifetime,
                                 reward->miss_penalty_name, reward->miss_penalty_amount);
}
void FloatingPlay(Run& r) {
  RestartClock(r);
  // The intro's points have a lifetime of 120 and could still be there. They are cleared before
  // the wait takes its starting count and before the trickle adds new ones.
  r.game.ClearFloatingPoints();
  // Ends after four collected points or 30 seconds of game time, whichever comes first, so a
  // player who misses them is not held here.
  r.tutorial.WaitFloatingPointsCollectedRoutine(r.type, r.page + 1, kFloatingIntroPoints, kTrickleWaitSeconds);
  r.tutorial.TutorialFloatingPointTrickleRoutine(r.type);
}
void FloatingMiss(Run& r) {
  Pause(r);
  r.game.ClearFloatingPoints();
  r.tutorial.TutorialFloatingPointBurstRoutine(r.type);
}

// The scored types' pages end with these: the floating-point steps and the closing page.
const GameModeTutorialPage kFloatingStepsAndClosing[] = {
    {kFloatingIntro, kA, FloatingIntro},
    {kNone, kNone, FloatingPlay},
    {kFloatingMiss, kC, FloatingMiss},
    {kClosing, kD, nullptr, true},
};

// The position of a row is its page number, and play pages go on to r.page + 1, so a row can be
// put in without renumbering the waits. Explaining pages from the second on pause the game, and
// each play page resumes it. An area shown by an explaining page is hidden again by the play page
// after it.
const GameModeTutorialPage kCountPages[] = {
    {kCountIntro, kB, [](Run& r) { Show(r.tutorial.CountTutorialCountingArea, true); }},
    {kCountCounting, kA, [](Run& r) { Show(r.tutorial.CountTutorialCountingArea, true); ResetCircles(r); Pause(r); }},
    {kNone, kNone,
     [](Run& r) {
       // Resuming before RestartClock gives the same result as RestartClockWithResume: the pause
       // total is zeroed last.
       r.game.PauseGame(false); RestartClock(r); Show(r.tutorial.CountTutorialCountingArea, false); ScorePlay(r);
     }},
    {kCountPerfect, kA, [](Run& r) { Show(r.tutorial.CountTutorialPerfectArea, true); ResetCircles(r); Pause(r); }},
    {kNone, kNone,
     [](Run& r) {
       RestartClockWithResume(r); Show(r.tutorial.CountTutorialPerfectArea, false);
       r.tutorial.WaitPerfectHitsRoutine(r.type, r.page + 1, kPerfectHits);
     }},
    {kCountPenalty, kA, [](Run& r) { Show(r.tutorial.CountTutorialPenaltyArea, true); ResetCircles(r); Pause(r); }},
    {kNone, kNone,
     [](Run& r) {
       RestartClockWithResume(r); r.game.SetLivesLeft(3); Show(r.game.leftLivesTextBoxHolder, true);
       // The score must be 100 before the wait below reads its starting value. The page then ends
       // at 80 or less, at 120 or more, after 12 seconds, or when no lives are left. The three
       // lives are also set first, because a count of zero would end the wait at once.
       r.game.SetGameScore(100); Show(r.tutorial.CountTutorialPenaltyArea, false);
       r.tutorial.WaitScoreChangeRoutine(r.type, r.page + 1, 20, 12, true);
     }},
    {kLives, kC, [](Run& r) { r.game.SetLivesLeft(3); ResetCircles(r); Pause(r); LivesHighlight(r); }},
    {kTargetLives, kA, [](Run& r) { TargetSetup(r, 160); }},
    {kNone, kNone, TargetPlay},
};

// Up to the combo play page no action here pauses the game; TimeSetup is the first that does. The
// target page does not pause by itself, so it has to stay behind the time page. The trailing
// "false, true" of the combo row means that it is not a closing page but carries the inline
// variable.
const GameModeTutorialPage kJumpPages[] = {
    {kJumpIntro, kA, HoldDemo},
    {kNone, kNone, [](Run& r) { HoldOff(r); ScorePlay(r); }},
    {kJumpHold, kA, HoldDemo},
    {kNone, kNone, [](Run& r) { HoldOff(r); r.tutorial.WaitPerfectHitsRoutine(r.type, r.page + 1, kPerfectHits); }},
    {kCombo, kA, nullptr, false, true},
    {kNone, kNone, [](Run& r) { r.tutorial.WaitComboRoutine(r.type, r.page + 1, kCombo5); }},
    {kTime, kC, TimeSetup},
    {kTargetTime, kA, [](Run& r) { TargetSetup(r, 160); }},
    {kNone, kNone, TargetPlay},
};

// There is no target page, so the pause set by TimeSetup lasts until FloatingIntro resumes the
// game on page 3.
const GameModeTutorialPage kSheepRushPages[] = {
    {kSheepRushIntro, kA},
    {kNone, kNone, ScorePlay},
    {kTime, kC, TimeSetup},
};

// The combo play page restarts the clock, so the time spent reading the combo text does not count
// as game time.
const GameModeTutorialPage kTimeItRightPages[] = {
    {kTimeItRightIntro, kA},
    {kNone, kNone, ScorePlay},
    {kCombo, kA, nullptr, false, true},
    {kNone, kNone, [](Run& r) { RestartClock(r); r.tutorial.WaitComboRoutine(r.type, r.page + 1, kCombo5); }},
    {kTime, kC, TimeSetup},
    {kTargetTime, kA, [](Run& r) { TargetSetup(r, 160); }},
    {kNone, kNone, TargetPlay},
};

const GameModeTutorialPage kHowManyPages[] = {
    {kHowManyIntro, kA},
    {kNone, kNone,
     [](Run& r) {
       // The number buttons and the round come before ScorePlay, which reads the starting score,
       // so the 20 points are counted from the state after the round has begun.
       Show(r.game.howManyNumberButtonsBox, true); r.game.StartHowManyRound(); ScorePlay(r);
       Show(r.game.leftLivesTextBoxHolder, true); r.game.SetLivesLeft(3);
     }},
    {kLives, kC,
     [](Run& r) { Show(r.game.leftLivesTextBoxHolder, true); r.game.SetLivesLeft(3); Pause(r); LivesHighlight(r); }},
    {kTargetLives, kA, [](Run& r) { TargetSetup(r, 190); }},
    {kNone, kNone, TargetPlay},
};

// Every page moves on by its button; none waits, pauses or scores. One circle mask is moved from
// control to control and hidden on the last page. That page carries the closing flag itself
// because the shared ending is not added for Watch.
const GameModeTutorialPage kWatchPages[] = {
    {kWatchIntro, kB},
    {kWatchAutoManual, kB, [](Run& r) { Highlight(r, r.tutorial.watchGameType_AutoManualButton, kWatchButtonScale); }},
    {kWatchVaryingHeight, kB,
     [](Run& r) { Highlight(r, r.tutorial.watchGameType_VaryingHeightButton, kWatchButtonScale); }},
    {kWatchFloatingPoints, kB,
     [](Run& r) { Highlight(r, r.tutorial.watchGameType_FloatingPointsOnButton, kWatchButtonScale); }},
    {kWatchFrequency, kC, [](Run& r) { Highlight(r, r.tutorial.watchGameType_SheepJumpFrequencySlider, kSliderScale); }},
    {kWatchClosing, kE, HideMask, true},
};

// A type's own pages; all but Watch go on with the floating-point steps.
std::span<const GameModeTutorialPage> OwnPagesOf(GamePlayType type) {
  switch (type) {
    case GamePlayType::Count: return kCountPages;
    case GamePlayType::Jump: return kJumpPages;
    case GamePlayType::SheepRush: return kSheepRushPages;
    case GamePlayType::TimeItRight: return kTimeItRightPages;
    case GamePlayType::HowMany: return kHowManyPages;
    case GamePlayType::Watch: return kWatchPages;
  }
  return {};
}

}  // namespace

// Treats a type's own table and the shared ending as one list without copying them. Count has 10
// rows of its own, so page 9 is its last target play, pages 10 to 13 come from the ending, and 14
// gives null. The result points into a constant table and stays valid for the whole run.
const GameModeTutorialPage* FindGameModeTutorialPage(GamePlayType type, int page) {
  const std::span<const GameModeTutorialPage> own = OwnPagesOf(type);
  // Tested before the cast to size_t, where -1 would turn into a huge index.
  if (page < 0) return nullptr;
  const size_t at = static_cast<size_t>(page);
  if (at < own.size()) return &own[at];
  const std::span<const GameModeTutorialPage> tail =
      type == GamePlayType::Watch ? std::span<const GameModeTutorialPage>{} : kFloatingStepsAndClosing;
  // The subtraction cannot wrap, since at is at least own.size() here. For Count, page 12 gives 12
  // - 10 = 2, the page about missed rewards.
  return at - own.size() < tail.size() ? &tail[at - own.size()] : nullptr;
}

// Relies on the closing page being the last row: 10 + 4 - 1 = 13 for Count and 6 + 0 - 1 = 5 for
// Watch. A row added behind it would break the jump in FloatingIntro.
int GameModeTutorialClosingPage(GamePlayType type) {
  const size_t tail = type == GamePlayType::Watch ? 0 : std::size(kFloatingStepsAndClosing);
  return static_cast<int>(OwnPagesOf(type).size() + tail) - 1;
}

}  // namespace sheep
