// Sharing the ending screen: the screen is laid out to fit whole for one
// frame, captured, handed to the share sheet as JPEG, and laid out as before.
#include <algorithm>
#include <string>

#include "core/main_script.h"
#include "gameplay/game_play_manager_script.h"
#include "gameplay/play_helpers.h"
#include "gameplay/screen_share.h"
#include "ui/fit_height_if_smaller.h"

namespace sheep {
namespace {

// A missing panel is skipped, and a panel without a rect keeps its size but is still moved.
void PlacePanel(eng::Node* panel, float height, eng::Vec3 at) {
  if (!panel) return;
  if (eng::RectTransform* r = panel->rect()) r->SetSizeWithCurrentAnchors(eng::Axis::Vertical, height);
  panel->transform().SetLocalPosition(at);
}

// The content scaled uniformly so all of it fits the root, along whichever
// axis is tighter.
void ScaleContentToFit(eng::RectTransform& root, eng::RectTransform& content) {
  const eng::Vec2 rootSize = root.size(), contentSize = content.size();
  const eng::Vec3 scale = content.node().transform().localScale();
  // Both divisors below must be above zero, so an empty or collapsed content keeps the scale it
  // has.
  if (contentSize.x <= 0 || contentSize.y <= 0 || scale.x <= 0 || scale.y <= 0) return;
  const float byHeight = rootSize.y / (contentSize.y * scale.y);
  const float byWidth = rootSize.x / (contentSize.x * scale.x);
  // Each ratio is taken against the size as now scaled, so multiplying by that scale again gives
  // the new absolute scale. With a root of 1000 x 800 and content of 500 x 1600 at scale 1,
  // byHeight is 0.5 and byWidth is 2, so s is 0.5 and the content shows as 250 x 800.
  const float s = byHeight <= byWidth ? byHeight * scale.y : byWidth * scale.x;
  content.node().transform().SetLocalScale({s, s, 1});
}

}  // namespace

void GamePlayManagerScript::ShareGameResultButtonClick() { SetEndingScreenShareLayout(true, true); }

// Works in both directions, and startShare counts only together with shareLayout.
void GamePlayManagerScript::SetEndingScreenShareLayout(bool shareLayout, bool startShare) {
  eng::Node* root = endingScreen.get();
  FitHeightIfSmaller* fit = root ? root->Get<FitHeightIfSmaller>() : nullptr;
  eng::Node* content = fit ? fit->childRect.get() : nullptr;
  if (shareLayout) {
    if (fit) fit->SetEnabled(false);
    if (content && root->rect() && content->rect()) ScaleContentToFit(*root->rect(), *content->rect());
    PlacePanel(gameEndingScreenPanelHolderUnderEdge.get(), kSharePanelHeight, {0, 0, 0});
  } else {
    PlacePanel(gameEndingScreenPanelHolderUnderEdge.get(), kNormalPanelHeight, {0, kNormalPanelY, 0});
    // The scale goes back to 1 before the fit component is enabled and started, so its Start()
    // meets unscaled content.
    if (content) content->transform().SetLocalScale({1, 1, 1});
    if (fit) {
      fit->SetEnabled(true);
      fit->Start();  // fresh start scale, then refit
    }
  }
  if (eng::ui::ScrollView* scroll = gameEndingScreenScrollRect.get()) scroll->SetVerticalNormalizedPosition(1);
  SetShown(mainscript ? mainscript->TopPanelTransform : eng::Ref<eng::Node>(), !shareLayout);
  SetShown(gameEndingScreenBottomButtons, !shareLayout);
  SetShown(gameEndingScreen_LeagueInfoPremiumInfoBoxesHolder, !shareLayout);
  // Leaving the share layout brings the warnings back only if this session was showing them.
  SetShown(gameEndingScreen_SessionWarningsHolder, !shareLayout && sessionWarningsShown);
  if (shareLayout && startShare) {
    // A second click replaces a capture still waiting for its frame instead of adding another.
    StopRoutine(shareRoutine_);
    shareRoutine_ = StartRoutine(ShareScreenshotRoutine(), "ShareScreenshotRoutine");
  }
}

eng::Task<> GamePlayManagerScript::ShareScreenshotRoutine() {
  eng::EndOfFrame drawn;
  // The layout was changed just before this routine started, so the capture has to wait until a
  // frame with it has been drawn.
  co_await drawn;
  ShareScreenCaptureAsJpeg("ending screen");
  SetEndingScreenShareLayout(false, true);
}

}  // namespace sheep
