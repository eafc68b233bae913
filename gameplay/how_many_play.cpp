// HowMany: each turn a number of sheep jump in quick, irregular succession,
// then a row of number buttons asks how many; a right answer scores with the
// number and the play time, a wrong one costs points and a life.
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "barn_audio/audio_common_sound_effects_script.h"
#include "engine/core/math.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/random_sources.h"
#include "engine/scene/world.h"
#include "gameplay/game_play_manager_script.h"
#include "gameplay/play_helpers.h"
#include "ui/easy_find_in_parent.h"
#include "ui/grid_layout_flex_child_size.h"

namespace sheep {
namespace {

using Game = GamePlayManagerScript;

constexpr float kRowHideSeconds = 0.2f;
constexpr int kTutorialTargetFrom = 2, kTutorialTargetTo = 6, kTutorialBoundLimit = 7;
constexpr float kExtraGapChance = 0.07f, kExtraGapMin = 0.1f, kExtraGapMax = 0.6f;
constexpr float kMarkerRaise = 170;
constexpr double kMarkerSeconds = 3;

// A missing row animator skips both the flag and the node, so a turn still runs without the row.
void SetRowShown(Game& g, bool shown) {
  eng::Animator* row = g.howManyGameTypeNumberGridAnimator.get();
  if (!row) return;
  row->SetBool(Game::kHowManyRowShownFlag, shown);
  // Nothing plays the row's clips here, so the flag shows and hides the row itself.
  row->node().SetActive(shown);
}

void SetButtonNumber(eng::ui::Button& button, int value) {
  const auto* parts = button.node().Get<EasyFindInParent>();
  eng::Node* part = parts ? parts->Part(Game::kHowManyButtonNumberPart) : nullptr;
  if (auto* text = part ? part->Get<eng::ui::Text>() : nullptr) text->SetText(std::to_string(value));
}

// Clones the template until there are n buttons; more than n start the row afresh.
void PrepareButtons(Game& g, int n) {
  // Surplus buttons occur when the play time starts over: a row of 5 from a late turn is cleared
  // when a new game asks for 2.
  if (static_cast<int>(g.howManyNumberButtons.size()) > n) g.ClearHowManyNumberButtons();
  // Drops references to buttons already destroyed, so the loop below counts live ones and callers
  // can use the entries without a null check.
  std::erase_if(g.howManyNumberButtons, [](const eng::Ref<eng::ui::Button>& b) { return !b; });
  eng::Node* templ = g.howManyGameTypeNumberButtonPrototype.get();
  eng::Node* grid = templ ? templ->parent() : nullptr;
  if (!grid) return;
  while (static_cast<int>(g.howManyNumberButtons.size()) < n) {
    eng::Node& clone = eng::Instantiate(*templ, grid);
    clone.SetActive(true);
    auto* button = clone.Get<eng::ui::Button>();
    if (!button) button = &clone.Add<eng::ui::Button>();
    g.howManyNumberButtons.emplace_back(button);
  }
  // Fits the child size after the loop, when the grid holds its final number of buttons.
  if (auto* fit = grid->Get<GridLayoutFlexChildSize>()) fit->SetNewChildSizeToFit();
}

// A wrong button's number: near the target, above 0, unlike the target and
// every number already in the row. The spread widens only when it has no
// such number left, so the draw always ends.
int DrawWrongValue(int target, int spread, const std::vector<int>& taken) {
  // The lower limit of 1 cuts the range for small targets: target 2 with spread 3 leaves 1, 3, 4
  // and 5, just enough for the four wrong buttons of a five-button row.
  auto free = [&](int v) { return v > 0 && v != target && std::find(taken.begin(), taken.end(), v) == taken.end(); };
  for (;; ++spread) {
    bool any = false;
    for (int v = target - spread; v <= target + spread && !any; ++v) any = free(v);
    if (!any) continue;
    while (true) {
      const int v = target + eng::GameRandom().Range(-spread, spread + 1);
      if (free(v)) return v;
    }
  }
}

void SpawnAnswerMarker(const Game& g, const eng::Ref<eng::Node>& templ, int buttonIndex) {
  eng::Node* holder = g.howManyNumberButtonsVisualAnimationsHolder.get();
  // A negative index becomes a huge size_t, fails the size check below and so yields no marker.
  const size_t i = static_cast<size_t>(buttonIndex);
  eng::ui::Button* button = i < g.howManyNumberButtons.size() ? g.howManyNumberButtons[i].get() : nullptr;
  if (!templ || !holder || !button) return;
  eng::Node& marker = eng::Instantiate(*templ, holder);
  // Marker and button have different parents, so the marker first takes the button's world
  // position; the raise is then added in the holder's local space.
  marker.transform().SetPosition(button->node().transform().position());
  const eng::Vec3 p = marker.transform().localPosition();
  marker.transform().SetLocalPosition({p.x, p.y + kMarkerRaise, p.z});
  marker.SetActive(true);
  eng::World::Current().DestroyAfter(marker, kMarkerSeconds);
}

// The last life went on a wrong answer: the next turn starts only when a paid
// continue brings lives back into this same game.
eng::Task<> NextTurnAfterContinue(eng::Ref<Game> self, int gameIndex) {
  // Lives may come back while the game is still paused, so the wait asks for both. It also ends
  // when the script is gone, the game is over or another game has begun, which leaves no routine
  // waiting on an old game.
  eng::Until decided{[self, gameIndex] {
    const Game* g = self.get();
    return !g || !g->inGame || g->gameIndexSinceStart != gameIndex || (!g->gamePaused && g->livesLeft >= 1);
  }};
  co_await decided;
  Game* g = self.get();
  // The checks are repeated because the wait ends for several reasons and only one calls for a new
  // turn. StartHowManyRound stops the routine in howManyNextTurnRoutine_, which is this one, so
  // the call comes last.
  if (g && g->inGame && g->gameIndexSinceStart == gameIndex) g->StartHowManyRound();
}

}  // namespace

// Smallest and largest number of sheep, both inclusive, after t seconds of play. At t = 0 they are
// 0 and 3, at t = 40 they are 4 and 20, and from about t = 320 they stay at 10 and 90.
std::pair<int, int> GamePlayManagerScript::HowManyTargetBounds(float t) {
  const int low = static_cast<int>(std::min<int64_t>(Nearest(t / 10), 10));
  const int high = (t > 8 ? 10 : 3) + static_cast<int>(std::min<int64_t>(Nearest(t / 4), 80));
  return {low, high};
}

int GamePlayManagerScript::HowManyButtonCount(float t) { return t > 120 ? 5 : t > 60 ? 4 : t > 10 ? 3 : 2; }

// Shortest and longest pause before a jump, in seconds: 0.25 to 0.95 at the start, 0.03 to 0.35 at
// t = 180 and 0.03 to about 0.12 after that. The upper bound stays above the lower one throughout.
std::pair<float, float> GamePlayManagerScript::HowManyGapBounds(float t) {
  const float low = 0.25f - 0.22f * eng::Clamp01F(t / 30);
  float high = 0.95f - 0.6f * eng::Clamp01F(t / 180);
  if (t > 180) high -= 0.23f;
  return {low, high};
}

// The time factor grows from 1 to 4 over 180 s. At t = 90 with target 20 it is 2.5 * (8 + 10) =
// 45, plus the flat 20 given after 20 s, so 65 points.
int64_t GamePlayManagerScript::HowManyRightPoints(float t, int target) {
  return Nearest((1 + 3 * eng::Clamp01F(t / 180)) * (static_cast<float>(target) / 2.5f + 10)) + (t > 20 ? 20 : 0);
}

// Rises from 10 to 50 points over the first 180 s; at t = 90 it is 30.
int64_t GamePlayManagerScript::HowManyWrongPenalty(float t) { return Nearest(10 + 40 * eng::Clamp01F(t / 180)); }

void GamePlayManagerScript::OnHowManyNumberButtonClick::operator()() const {
  if (Game* g = game.get()) g->EvaluateHowManyAnswer(right, index, value, turnId);
}

// Stops all three routines of the previous turn first, so two turns can't make sheep jump or fill
// the buttons at once.
void GamePlayManagerScript::StartHowManyRound() {
  StopRoutine(howManyNextTurnRoutine_.handle);
  StopRoutine(howManySheepJumpsRoutine_.handle);
  StopRoutine(howManyRoundRoutine_.handle);
  howManyRoundRoutine_.handle = StartRoutine(HowManyRoundRoutine(), "HowManyRoundRoutine");
}

void GamePlayManagerScript::ClearHowManyNumberButtons() {
  for (const eng::Ref<eng::ui::Button>& button : howManyNumberButtons)
    if (button) {
      button->node().SetActive(false);  // out of the grid's fit at once; the object goes at the frame's end
      eng::Destroy(button->node());
    }
  howManyNumberButtons.clear();
  SetRowShown(*this, false);
}

eng::Task<> GamePlayManagerScript::HowManyRoundRoutine() {
  // Remembered before the first wait, so that after it the routine can tell its own game from one
  // started meanwhile.
  const int gameIndex = gameIndexSinceStart;
  SetRowShown(*this, false);
  eng::Seconds hide{kRowHideSeconds};
  co_await hide;
  if (!inGame || gameIndexSinceStart != gameIndex) co_return;

  const float t = ElapsedPlayTime();
  const auto [low, high] = HowManyTargetBounds(t);
  // In the tutorial the upper bound is at most 5 up to t = 8 and at least 12 after it, so the
  // fixed range of 2 to 6 takes over just past 8 s.
  const int target = inTutorial && high >= kTutorialBoundLimit
                         ? eng::GameRandom().Range(kTutorialTargetFrom, kTutorialTargetTo + 1)
                         : eng::GameRandom().Range(low, high + 1);
  // Must be set before the jumps routine starts, which counts up to it; the answer's points are
  // worked out from it too.
  howManyGameTypeTargetNumber = target;
  // A fifth of the target, but at least 3: target 40 gives 8, so wrong numbers lie between 32 and
  // 48.
  const int spread = std::max(static_cast<int>(Nearest(static_cast<float>(target) / 5)), 3);

  const int n = HowManyButtonCount(t);
  PrepareButtons(*this, n);
  const int rightIndex = eng::GameRandom().Range(0, n);
  std::vector<int> taken;
  eng::Ref<Game> self = this;
  for (size_t i = 0; i < howManyNumberButtons.size(); ++i) {
    eng::ui::Button* button = howManyNumberButtons[i].get();
    const bool right = static_cast<int>(i) == rightIndex;
    const int value = right ? target : DrawWrongValue(target, spread, taken);
    taken.push_back(value);
    // Buttons are reused from turn to turn, so the last turn's handler has to go before the new
    // one is added.
    button->onClick.RemoveAll();
    SetButtonNumber(*button, value);
    // The handler keeps the turn's answer index by value, which lets EvaluateHowManyAnswer
    // recognise a click that belongs to an earlier turn.
    button->onClick.Add(OnHowManyNumberButtonClick{self, right, value, static_cast<int>(i), howManyAnswerIndex});
  }
  StopRoutine(howManySheepJumpsRoutine_.handle);
  howManySheepJumpsRoutine_.handle = StartRoutine(HowManySheepJumpsRoutine(), "HowManySheepJumpsRoutine");
}

eng::Task<> GamePlayManagerScript::HowManySheepJumpsRoutine() {
  const int gameIndex = gameIndexSinceStart;
  // The gap bounds are taken once, so the pace stays the same within a turn however long it lasts.
  const auto [low, high] = HowManyGapBounds(ElapsedPlayTime());
  for (int jumped = 0;;) {
    const bool ours = inGame && gameIndexSinceStart == gameIndex;
    // A target of 0 ends here on the first pass and shows the row at once. If the game has
    // changed, the row is left alone.
    if (jumped >= howManyGameTypeTargetNumber || !ours) {
      if (ours) SetRowShown(*this, true);
      co_return;
    }
    if (gamePaused) {
      // Also wakes when the game ends during the pause; the loop then starts over and its first
      // check leaves the routine.
      eng::Until resumed{[this] { return !gamePaused || !inGame; }};
      co_await resumed;
      continue;
    }
    float gap = eng::GameRandom().Range(low, high);
    // About one gap in fourteen is stretched, which breaks the rhythm; at the start of play the
    // longest possible gap is 0.95 + 0.6 = 1.55 s.
    if (eng::GameRandom().Value01() < kExtraGapChance) gap += eng::GameRandom().Range(kExtraGapMin, kExtraGapMax);
    eng::Seconds wait{gap};
    co_await wait;
    if (!inGame || gameIndexSinceStart != gameIndex) co_return;
    JumpCurrentSheep(800 * eng::GameRandom().Range(0.f, 1.f) + 100, 1);
    ++totalSheepJumpsInCurrentGame;
    ++jumped;
  }
}

void GamePlayManagerScript::EvaluateHowManyAnswer(bool right, int buttonIndex, int64_t value, int64_t turnId) {
  if (turnId != howManyAnswerIndex) return;  // each turn takes one answer
  SetRowShown(*this, false);
  // Adds the number on the clicked button, whether it was right or wrong.
  countedSheepTotal += value;
  // Raised before the next turn is started, so a second click on this row no longer matches and
  // the next buttons get the new index.
  ++howManyAnswerIndex;
  // Points and penalty follow the time of the answer, not the time the turn began.
  const float t = ElapsedPlayTime();
  if (right) {
    const int64_t points = HowManyRightPoints(t, howManyGameTypeTargetNumber);
    gameScore += points;
    RefreshGameScore();
    RestartScoreShadowBounce();
    ShowAddedPoints(points);
    SpawnAnswerMarker(*this, AchievedPointPrototypeCritical, buttonIndex);
    bestCorrectHowManyTarget = std::max<int64_t>(bestCorrectHowManyTarget, howManyGameTypeTargetNumber);
    ++correctHowManyAnswers;
    if (AudioCommonSoundEffectsScript* sounds = soundEffects()) sounds->PlaySoundEffectPitched(kJumpPerfectSound, 1, 1);
  } else {
    const int64_t penalty = HowManyWrongPenalty(t);
    gameScore -= penalty;
    RefreshGameScore();
    --livesLeft;
    RefreshLivesLeft();  // the last life opens the end of the game
    ShowAddedLives(-1);
    ShowAddedPoints(-penalty);
    SpawnAnswerMarker(*this, AchievedPointPrototypeNormal, buttonIndex);
    PlaySound(*this, kJumpMissSound);
  }
  // The tutorial goes on even with no lives left.
  if (livesLeft >= 1 || inTutorial) {
    StartHowManyRound();
    return;
  }
  // Replaces any earlier wait, so a single routine watches for the continue.
  StopRoutine(howManyNextTurnRoutine_.handle);
  howManyNextTurnRoutine_.handle =
      StartRoutine(NextTurnAfterContinue(eng::Ref<Game>(this), gameIndexSinceStart), "HowMany next turn");
}

}  // namespace sheep
