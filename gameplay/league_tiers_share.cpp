// Sharing the new-league view: its content grows to fill the screen without
// the buttons and top panel for one drawn frame, which is captured and handed
// to the share sheet, and the view is laid out as before.
#include "core/main_script.h"
#include "engine/async/task.h"
#include "gameplay/leagues_manager_script.h"
#include "gameplay/play_helpers.h"
#include "gameplay/screen_share.h"
#include "ui/fit_height_if_smaller.h"

namespace sheep {
namespace {

void PlaceLogo(eng::Node* logo, float scale, float y) {
  if (!logo) return;
  logo->transform().SetLocalScale({scale, scale, 1});
  if (eng::RectTransform* rect = logo->rect()) rect->SetAnchoredPosition({0, y});
}

// The factor that fills the view along its looser axis, or 0 when the
// content already reaches the view's edge on some axis (it is not shrunk).
float ShareScale(const eng::RectTransform& view, const eng::RectTransform& content) {
  const eng::Vec2 viewSize = view.size(), contentSize = content.size();
  const eng::Vec3 scale = content.node().transform().localScale();
  if (contentSize.x <= 0 || contentSize.y <= 0 || scale.x <= 0 || scale.y <= 0) return 0;
  const float rh = viewSize.y / (contentSize.y * scale.y);
  const float rw = viewSize.x / (contentSize.x * scale.x);
  if (rh <= 1 || rw <= 1) return 0;
  return rh > rw ? rh * scale.y : rw * scale.x;
}

}  // namespace

void LeaguesManagerScript::ShareNewLeagueResultButtonClick() { SetNewLeagueShareLayout(true, true); }

void LeaguesManagerScript::SetNewLeagueShareLayout(bool prepareForShare, bool startShare) {
  eng::Node* view = leagueTiersPanel_NewLeagueView.get();
  FitHeightIfSmaller* fit = view ? view->Get<FitHeightIfSmaller>() : nullptr;
  eng::Node* content = fit ? fit->childRect.get() : nullptr;
  eng::Node* topPanel = mainscript ? mainscript->TopPanelTransform.get() : nullptr;
  if (!prepareForShare) {
    if (fit) fit->SetEnabled(true);
    if (content) content->transform().SetLocalScale({1, 1, 1});
    if (fit) fit->Start();  // fresh start scale, then refit
    PlaceLogo(newLeagueBox_GameLogo.get(), 1, kGameLogoY);
  } else {
    if (fit) fit->SetEnabled(false);
    float y = kSharedGameLogoY;
    if (content && view->rect() && content->rect())
      if (const float s = ShareScale(*view->rect(), *content->rect()); s > 0) {
        content->transform().SetLocalScale({s, s, 1});
        if (eng::Node* logo = newLeagueBox_GameLogo.get()) logo->transform().SetLocalScale({s, s, 1});
        y = s * kGameLogoY + kGameLogoY;
      }
    if (eng::Node* logo = newLeagueBox_GameLogo.get())
      if (eng::RectTransform* rect = logo->rect()) rect->SetAnchoredPosition({0, y});
  }
  SetShown(newLeagueBox_closeButton.get(), !prepareForShare);
  SetShown(topPanel, !prepareForShare);
  SetShown(newLeagueBox_BottomButtons.get(), !prepareForShare);
  if (prepareForShare && startShare) {
    StopRoutine(shareRoutine_);
    shareRoutine_ = StartRoutine(ShareNewLeagueResultRoutine(), "ShareNewLeagueResultRoutine");
  }
}

eng::Task<> LeaguesManagerScript::ShareNewLeagueResultRoutine() {
  eng::EndOfFrame drawn;
  co_await drawn;
  ShareScreenCaptureAsJpeg("new-league view");
  SetNewLeagueShareLayout(false, false);
}

}  // namespace sheep
