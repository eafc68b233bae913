// The ending screen's warnings, awards and added league points, drawn from
// what the score submission decided.
#include <string>

#include "gameplay/game_play_manager_script.h"
#include "gameplay/play_helpers.h"
#include "ui/localized_text_paragraph.h"

namespace sheep {
namespace {

// The inline value of the first-game award text.
constexpr const char* kCashAmountPlaceholder = "{amount}";

// Replaces all inline variables of the paragraph with this single one. The index is rebuilt before
// the refresh, so that the text is composed with the new value and not the old one.
void SetInlineValue(const eng::Ref<LocalizedTextParagraph>& paragraph, const char* placeholder, std::string value) {
  LocalizedTextParagraph* p = paragraph.get();
  if (!p) return;
  p->inline_variables = {ParagraphInlineVariableObject(0, {InlineVariableObject(placeholder, std::move(value))})};
  p->BuildInlineVariableIndex();
  p->RefreshLocalization();
}

}  // namespace

// Draws everything from lastSubmitResult alone and sets both the shown and the hidden state of
// each element, so it can be called again whenever the result changes.
void GamePlayManagerScript::DrawEndingScreenSubmitResult() {
  const GameScoreSubmitResult& r = lastSubmitResult;
  using W = GameScoreSubmitResult::Warning;
  using Note = GameScoreSubmitResult::DoublePointsNote;
  SetShown(gameEndingScreen_loadingIcon, r.waitingForAnswer);
  SetShown(gameEndingScreen_waitingAddedLeaguePointGif, r.waitingForAnswer);

  const bool needMore = r.needMoreScoreMin > 0;
  // The first four rows compare the same field, so at most one of them shows; the other four have
  // their own conditions and can appear beside it.
  const struct {
    const eng::Ref<eng::Node>& node;
    bool shown;
  } warnings[] = {
      {gameEndingScreen_SessionWarningText, r.warning == W::Session},
      {gameEndingScreen_OfflineWarningText, r.warning == W::Offline},
      {gameEndingScreen_GameTooShortText, r.warning == W::GameTooShort},
      {gameEndingScreen_ScoreTooLowText, r.warning == W::ScoreTooLow},
      {gameEndingScreen_GamePlayTimeDoesNotMatchServerTimeWarning, r.playTimeMismatch},
      {gameEndingScreen_ScoreTooHighWarning, r.scoreTooHigh},
      {gameEndingScreen_NeedMoreScoreToEarnLeaguePointsTextHolder, needMore},
      {gameEndingScreen_DailyLeaguePointLimitReachedText, r.dailyLimitReached},
  };
  bool anyWarning = false;
  for (const auto& w : warnings) {
    SetShown(w.node, w.shown);
    anyWarning = anyWarning || w.shown;
  }
  // The number is filled in only while its warning shows; a minimum of 0 or less means no such
  // warning.
  if (needMore)
    SetInlineValue(gameEndingScreen_NeedMoreScoreToEarnLeaguePointsText, kMinScorePlaceholder,
                   std::to_string(r.needMoreScoreMin));
  sessionWarningsShown = anyWarning;
  SetShown(gameEndingScreen_SessionWarningsHolder, anyWarning);

  // An empty award text stands for no award and hides both the holder and the row.
  currencyAwardShown = !r.todaysFirstGameCashAwardText.empty();
  SetShown(gameEndingScreen_CurrencyAwardsTextsHolder, currencyAwardShown);
  if (LocalizedTextParagraph* award = gameEndingScreen_TodaysFirstGameOfTypeAwardText.get()) {
    if (eng::Node* row = award->node().parent()) row->SetActive(currencyAwardShown);
    if (currencyAwardShown)
      SetInlineValue(gameEndingScreen_TodaysFirstGameOfTypeAwardText, kCashAmountPlaceholder,
                     r.todaysFirstGameCashAwardText);
  }

  SetShown(gameEndingScreen_DoubleLeaguePointsGetPremiumTransform, r.doublePointsNote == Note::GetPremium);
  SetShown(gameEndingScreen_DoubleLeaguePointsActivatedTransform, r.doublePointsNote == Note::Activated);
  SetShown(gameEndingScreen_DoubleLeaguePointsMoreScoreNeededTransform, r.doublePointsNote == Note::MoreScoreNeeded);
  if (eng::ui::Text* added = gameEndingScreen_AddedLeaguePointsText.get()) {
    // Hidden while the answer is pending and also when it brings no change, so a zero is not
    // displayed.
    added->node().SetActive(!r.waitingForAnswer && r.addedPoints != 0);
    // to_string writes the minus sign itself, so only a rise needs one added: 12 becomes +12 and
    // -5 stays -5, each followed by the suffix.
    added->SetText((r.addedPoints > 0 ? "+" : "") + std::to_string(r.addedPoints) + kLeaguePointsSuffix);
  }
}

void GamePlayManagerScript::ClearEndingScreenSubmitResult() {
  // Resets the stored result before drawing, so that warnings and awards of the previous game do
  // not linger. The type is set again because the reset wipes it.
  lastSubmitResult = {};
  lastSubmitResult.type = currentGamePlayType;
  DrawEndingScreenSubmitResult();
  SetShown(gameEndingScreen_LeagueInfoPremiumInfoBoxesHolder, true);
}

}  // namespace sheep
