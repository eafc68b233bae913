// The ending screen's statistics rows: which rows each type shows, their
// labels and how each value is written.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/main_script.h"
#include "engine/scene/world.h"
#include "gameplay/game_play_manager_script.h"
#include "ui/localization_start_helper.h"
#include "ui/localized_text_paragraph.h"

namespace sheep {
namespace {

using Kind = GamePlayManagerScript::ScoreDetailRowKind;

// The short texts the values are joined with.
constexpr const char* kCountedMorePrefix = "+";
constexpr const char* kOpeningText = " (";
constexpr const char* kClosingText = ")";
constexpr const char* kSeparator = "/";
constexpr const char* kJoiningText = " ";
constexpr const char* kNoPerfectWindowText = "-";
// A best window of exactly this value means that none was recorded, and the row shows a dash
// instead of a number.
constexpr float kNoPerfectWindow = 60;

struct RowLabel {
  Kind kind;
  TextPair label;
};
// Each label holds the English text first and the localization key second. A new kind needs an
// entry here and a case in ScoreDetailRowValue; without them its row has an empty label or value.
constexpr RowLabel kRowLabels[] = {
    {Kind::GameTime, {"Game time", "ending_row_game_time"}},
    {Kind::CountedDifference, {"Counted difference", "ending_row_counted_difference"}},
    {Kind::SheepJumps, {"Sheep jumps", "ending_row_sheep_jumps"}},
    {Kind::MissedSheep, {"Missed sheep", "ending_row_missed_sheep"}},
    {Kind::TapsWithoutSheep, {"Taps without sheep", "ending_row_taps_without_sheep"}},
    {Kind::PerfectHits, {"Perfect hits", "ending_row_perfect_hits"}},
    {Kind::MaximumCombo, {"Maximum combo", "ending_row_maximum_combo"}},
    {Kind::JumpsPerSecond, {"Jumps per second", "ending_row_jumps_per_second"}},
    {Kind::MostTapsPerSecond, {"Most taps per second", "ending_row_most_taps_per_second"}},
    {Kind::BestPerfectWindow, {"Best perfect window", "ending_row_best_perfect_window"}},
    {Kind::CorrectAnswers, {"Correct answers", "ending_row_correct_answers"}},
    {Kind::LargestCorrectNumber, {"Largest correct number", "ending_row_largest_correct_number"}},
    {Kind::FloatingPoints, {"Floating points", "ending_row_floating_points"}},
};

// Rounds to two decimals and keeps trailing zeros, so 1.5 becomes 1.50.
std::string Fixed2(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  return buf;
}

// Null when either the hub or its helper is missing; callers then write the time in a plainer
// form.
LocalizationStartHelper* TimeTexts(const GamePlayManagerScript& game) {
  MainScript* hub = game.mainscript.get();
  return hub ? hub->localizationStartHelper.get() : nullptr;
}

// Falls back to the fixed abbreviation both without a helper and while the helper has no localized
// one yet.
std::string SecondsAbbreviation(const GamePlayManagerScript& game) {
  LocalizationStartHelper* helper = TimeTexts(game);
  if (helper && helper->localized_SecondsAbbreviation) return *helper->localized_SecondsAbbreviation;
  return LocalizationStartHelper::kSecondsAbbreviationFallback;
}

}  // namespace

// The order of the kinds is the order in which DrawEndingScreenScoreDetails adds the rows.
std::vector<GamePlayManagerScript::ScoreDetailRowKind> GamePlayManagerScript::ScoreDetailRowsFor(GamePlayType type) {
  switch (type) {
    case GamePlayType::Count:
      return {Kind::GameTime, Kind::CountedDifference, Kind::SheepJumps, Kind::MissedSheep, Kind::TapsWithoutSheep,
              Kind::FloatingPoints};
    case GamePlayType::Jump:
      return {Kind::GameTime, Kind::PerfectHits, Kind::MaximumCombo, Kind::SheepJumps, Kind::FloatingPoints};
    case GamePlayType::SheepRush:
      return {Kind::GameTime, Kind::SheepJumps, Kind::JumpsPerSecond, Kind::MostTapsPerSecond, Kind::FloatingPoints};
    case GamePlayType::TimeItRight:
      return {Kind::GameTime,          Kind::PerfectHits, Kind::MaximumCombo,
              Kind::BestPerfectWindow, Kind::SheepJumps,  Kind::FloatingPoints};
    case GamePlayType::HowMany:
      return {Kind::GameTime,          Kind::CorrectAnswers, Kind::LargestCorrectNumber,
              Kind::CountedDifference, Kind::SheepJumps,     Kind::FloatingPoints};
    case GamePlayType::Watch: break;
  }
  // Watch ends up here, as would any type without a case of its own.
  return {Kind::GameTime, Kind::SheepJumps, Kind::FloatingPoints};
}

TextPair GamePlayManagerScript::ScoreDetailRowLabel(ScoreDetailRowKind kind) {
  for (const RowLabel& row : kRowLabels)
    if (row.kind == kind) return row.label;
  return {"", ""};
}

std::string GamePlayManagerScript::ScoreDetailRowValue(ScoreDetailRowKind kind) const {
  // Time spent paused does not count: an end at 100, a start at 30 and 5 s of pause give 65 s of
  // play.
  const double playTime = gameEndTime - gameStartTime - gamePausedTotalTimeLost;
  switch (kind) {
    case Kind::GameTime: {
      // Begun seconds count as whole ones, so 64.2 shows as 65, and a negative time shows as 0.
      const double seconds = std::max(0.0, std::ceil(playTime));
      if (LocalizationStartHelper* helper = TimeTexts(*this)) return helper->FormatDurationText(seconds, 3, true, true);
      return std::to_string(static_cast<int64_t>(seconds)) + SecondsAbbreviation(*this);
    }
    case Kind::CountedDifference: {
      // Taps minus judged jumps, followed by the taps in brackets: 12 taps for 10 jumps read +2
      // (12), 8 taps read -2 (8). Only a surplus needs its sign added.
      const int64_t d = countedSheepTotal - totalSheepJumpsInCurrentGame;
      return (d > 0 ? kCountedMorePrefix : "") + std::to_string(d) + kOpeningText + std::to_string(countedSheepTotal) +
             kClosingText;
    }
    case Kind::SheepJumps: return std::to_string(totalSheepJumpsInCurrentGame);
    case Kind::MissedSheep: return std::to_string(missedCountSheep);
    case Kind::TapsWithoutSheep: return std::to_string(countTapsWithoutSheep);
    case Kind::PerfectHits: return std::to_string(totalPerfectHitsInCurrentGame);
    case Kind::MaximumCombo: return std::to_string(maxComboAmountInCurrentGame);
    // For example, 90 jumps in 60 s give 1.50, while 5 jumps in half a second give 5.00 and not
    // 10.00.
    case Kind::JumpsPerSecond:
      // Under a second of play counts as one, so a quick game does not inflate the rate.
      return Fixed2(static_cast<double>(totalSheepJumpsInCurrentGame) / std::max(playTime, 1.0)) + kSeparator +
             SecondsAbbreviation(*this);
    case Kind::MostTapsPerSecond: return std::to_string(maxSheepRushTapsPerSecond) + kSeparator + SecondsAbbreviation(*this);
    case Kind::BestPerfectWindow:
      // The comparison is exact, so the field must hold precisely the marker value for the dash to
      // appear. The abbreviation follows in either case.
      return (bestClockPerfectWindow == kNoPerfectWindow ? std::string(kNoPerfectWindowText)
                                                         : Fixed2(bestClockPerfectWindow)) +
             kJoiningText + SecondsAbbreviation(*this);
    case Kind::CorrectAnswers: return std::to_string(correctHowManyAnswers) + kSeparator + std::to_string(howManyAnswerIndex);
    case Kind::LargestCorrectNumber: return std::to_string(bestCorrectHowManyTarget);
    case Kind::FloatingPoints:
      return std::to_string(successfullyCollectedFloatingObjectCount) + kSeparator +
             std::to_string(totalSpawnedFloatingObjectCount);
  }
  return {};
}

// The template holds two paragraphs: the label, then the value.
void GamePlayManagerScript::AddScoreDetailRow(ScoreDetailRowKind kind) {
  eng::Node* templ = scoreDetailsStatSpreadTextPrototype.get();
  // The new row becomes a sibling of the template, so a template without a parent has nowhere to
  // put it.
  if (!templ || !templ->parent()) return;
  eng::Node& row = eng::Instantiate(*templ, templ->parent());
  std::vector<LocalizedTextParagraph*> texts = row.GetAllInChildren<LocalizedTextParagraph>(true);
  // With fewer than two paragraphs the texts are left alone, but the row is still shown and
  // recorded.
  if (texts.size() >= 2) {
    const TextPair label = ScoreDetailRowLabel(kind);
    texts[0]->LocalizationKeys = {label.key};
    texts[0]->OriginalEnglishTexts = {label.english};
    texts[1]->LocalizationKeys = {""};
    // The value is composed once, when the row is made; counters that change later do not reach it
    // until the rows are drawn again.
    texts[1]->OriginalEnglishTexts = {ScoreDetailRowValue(kind)};
    texts[0]->RefreshLocalization();
    texts[1]->RefreshLocalization();
  }
  row.SetActive(true);
  // Recorded so that the next drawing can destroy it; a row left out of this list would stay on
  // screen beside the new ones.
  scoreDetailRows.push_back(&row);
}

void GamePlayManagerScript::DrawEndingScreenScoreDetails(GamePlayType type) {
  // Rows of the previous drawing go first, otherwise each game would add its rows below the old
  // ones. A row already destroyed elsewhere reads as null and is skipped.
  for (const eng::Ref<eng::Node>& row : scoreDetailRows)
    if (eng::Node* n = row.get()) eng::Destroy(*n);
  scoreDetailRows.clear();
  for (ScoreDetailRowKind kind : ScoreDetailRowsFor(type)) AddScoreDetailRow(kind);
  // Watch gets no performance review, so its holder is hidden there and shown again for the other
  // types.
  if (eng::Node* review = endingScreenPerformanceReviewHolder.get()) review->SetActive(type != GamePlayType::Watch);
}

}  // namespace sheep
