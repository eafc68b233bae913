/*
 * Hands the game-play component's references to a visitor, which may then rewrite them in place.
 * Single references go through one list of base-class pointers, while grouped members are passed
 * directly and the three Watch toggles pass on their own. Nothing is looked up or created here, so
 * the work has no effect beyond what the visitor does. A reference member added to the component
 * has to be added here as well, or a clone's copy of it would go on pointing into the tree it was
 * cloned from.
 */
#include "gameplay/game_play_manager_script.h"
#include "gameplay/game_sheep_object_script.h"
#include "ui/localized_text.h"
#include "ui/localized_text_paragraph.h"

namespace sheep {

// Every scene reference of the component, so a clone re-points them.
void GamePlayManagerScript::VisitRefs(eng::RefVisitor& v) {
  // Passed directly, so the call is chosen by the member's own type; entries of the list below all
  // arrive as eng::RefBase.
  v(mainscript);
  v(createdGameSheepObjects);
  // The list holds the addresses of the members, not copies, so what the visitor changes is the
  // component's own reference. References to different node and component types fit in one list
  // because they share the base eng::RefBase. A null reference is still visited, since the loop
  // passes on the reference object without looking at its target. The temporary list lives until
  // the loop ends.
  for (eng::RefBase* r : std::initializer_list<eng::RefBase*>{
           &gamePlayUIRoot, &gameButtonLayer, &topStopButtons, &gameViewPoint, &wideViewPoint, &endingScreen,
           &endingScreenScoreText, &endingScreenGameScoreShadowText, &endingScreenTypeIcon, &switchGameTypeGridButtonTemplate,
           &topPanelButtonsAllTypes, &topPanelButtonsWatch, &countMapLines, &countButtons, &timeItRightClock,
           &howManyNumberButtonsBox, &watchJumpFrequencySlider, &switchGameTypeGridHolder, &pauseBoxHolder,
           &gameEndingScreen_YourScoreHeaderText, &gameEndingScreen_YourScoreHeaderTextBackground,
           &gameEndingScreenBestScoresLocalizedText,
           // score, time and lives
           &gameScoreBoxHolderTransform, &gameScoreText, &gameScoreShadowText, &comboAmountTextHolder,
           &comboAmountLocalizedText, &comboAmountTextAnimator, &nextScoreTargetTextBoxHolder, &nextScoreTargetText,
           &nextScoreTargetTextAnimator, &leftTimeTextBoxHolder, &leftTimeText, &leftTimeTextBoxAnimator,
           &redWarningVignetteAnimator, &leftLivesTextBoxHolder, &leftLivesText, &leftLivesTextBoxHeartPulseHolder,
           &newAddedPointTextPrototype, &clonedAddedPointTextsHolder, &clonedAddedTimeTextsHolder,
           // jump play
           &jumpHoldVisualTransformHolder, &jumpButtonHoldVisualTransform, &jumpButtonHoldVisualImageFill,
           &jumpBarTargetTransform, &jumpBarTargetTransform_onTheBack, &jumpHoldVisualAnimationsHolder,
           &AchievedPointPrototypeCritical, &AchievedPointPrototypeGood, &AchievedPointPrototypeNormal,
           &sheepJumpHoldEffectOnMap, &tooFastJumpScoreWarningTextPrototype, &miscTemporaryAnimationsHolderTransform,
           &TryHoldingDownWarningTransform,
           // Watch mode and the paid continue
           &continueGameWithGemPromptAnimator, &continueGameWithGemTextInfoLocalizedText,
           &continueGameWithGemAcceptButtonLocalizedText, &continueGameWithGemPromptTimeBarImage,
           // count play
           &sheepCircleEdgeImageTransformPrototype, &countGameTypeLeftSadFaceAnimHolder,
           &countGameTypeRightSadFaceAnimHolder,
           // HowMany and TimeItRight play
           &howManyGameTypeNumberButtonPrototype, &howManyNumberButtonsVisualAnimationsHolder,
           &howManyGameTypeNumberGridAnimator, &timeItClockRotatingHand, &timeItClockVisualAnimationsHolder,
           &timeItClockTargetImage,
           // floating rewards
           &gameFloatingScreenPointManagerScript,
           // ending screen
           &scoreDetailsStatSpreadTextPrototype, &endingScreenPerformanceReviewText,
           &endingScreenPerformanceReviewHolder, &gameEndingScreenScrollRect, &gameEndingScreenPanelHolderUnderEdge,
           &gameEndingScreenBottomButtons, &gameEndingScreen_SessionWarningsHolder,
           &gameEndingScreen_LeagueInfoPremiumInfoBoxesHolder, &gameEndingScreen_leaguePointFillImage,
           &gameEndingScreen_TotalLeaguePointsText, &ScoreWinParticleHolderPrototype,
           &gameEndingScreen_leagueIconHolderTransform, &gameEndingScreen_MiddleLeagueInfoHolder,
           &gameEndingScreen_leagueIconImage, &gameEndingScreen_LeagueAbbreviationText,
           &gameEndingScreen_SessionWarningText, &gameEndingScreen_OfflineWarningText,
           &gameEndingScreen_GameTooShortText, &gameEndingScreen_ScoreTooLowText,
           &gameEndingScreen_GamePlayTimeDoesNotMatchServerTimeWarning, &gameEndingScreen_ScoreTooHighWarning,
           &gameEndingScreen_NeedMoreScoreToEarnLeaguePointsTextHolder,
           &gameEndingScreen_DailyLeaguePointLimitReachedText, &gameEndingScreen_CurrencyAwardsTextsHolder,
           &gameEndingScreen_NeedMoreScoreToEarnLeaguePointsText, &gameEndingScreen_TodaysFirstGameOfTypeAwardText,
           &gameEndingScreen_loadingIcon, &gameEndingScreen_waitingAddedLeaguePointGif,
           &gameEndingScreen_AddedLeaguePointsText, &gameEndingScreen_DoubleLeaguePointsGetPremiumTransform,
           &gameEndingScreen_DoubleLeaguePointsActivatedTransform,
           &gameEndingScreen_DoubleLeaguePointsMoreScoreNeededTransform,
           // session calls and scores
           &countGameTypeMainMenuButtonMoneyIcon, &jumpGameTypeMainMenuButtonMoneyIcon,
           &sheepRushGameTypeMainMenuButtonMoneyIcon, &timeItRightGameTypeMainMenuButtonMoneyIcon,
           &howManyGameTypeMainMenuButtonMoneyIcon, &gameViewOfflineWarningBox, &gameViewOfflineWarningText})
    v(*r);
  // These members are handed over whole, each in a call of its own, and leave it to the visitor to
  // reach the references inside them. Adding an element to one of them needs no change here,
  // whereas a new member does.
  v(hiddenAtStart);
  v(playTypeIcons);
  v(scoreDetailRows);
  v(howManyNumberButtons);
  // Each toggle keeps its references to itself and visits them through its own VisitRefs, so a
  // reference added to the toggle type is handled there once for all three. A further toggle
  // member needs its own call here.
  watchAutoModeToggle.VisitRefs(v);
  watchVaryingHeightToggle.VisitRefs(v);
  watchFloatingPointsToggle.VisitRefs(v);
}

}  // namespace sheep
