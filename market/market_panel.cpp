// The market panel: opening and closing, scrolling to its sections, and the
// market icon's look on the main screen.
#include <algorithm>
#include <cmath>
#include <string>

#include "barn_audio/audio_common_sound_effects_script.h"
#include "core/main_script.h"
#include "engine/async/task.h"
#include "engine/core/log.h"
#include "gameplay/game_play_manager_script.h"
#include "market/admob_manager_script.h"
#include "market/market_manager_script.h"
#include "tutorial/tutorial_manager_script.h"

namespace sheep {

namespace {

void SetShown(const eng::Ref<eng::Node>& node, bool shown) {
  if (eng::Node* n = node.get()) n->SetActive(shown);
}

// Where the ads area sits in the content, as its anchored y.
float AdsAreaY(const MarketManagerScript& market) {
  const eng::Node* area = market.AreaToSlideDownToAds.get();
  return area && area->rect() ? area->rect()->anchoredPosition().y : 0;
}

// Moves the content so the ads area's top is at the view's top (never above
// the content's top). The content hangs from the view's top edge, so its
// anchored y is how far it is scrolled down.
void PositionAtAdsArea(MarketManagerScript& market) {
  eng::Node* area = market.AreaToSlideDownToAds.get();
  eng::Node* content = market.marketPanelContentTransform.get();
  if (!area || !area->rect() || !content) return;
  market.adsAreaLastY = AdsAreaY(market);
  eng::Log::Info("market: ads area at y " + std::to_string(market.adsAreaLastY));
  eng::RectTransform* moved = content->rect();
  if (!moved) return;
  const float y = std::max(std::fabs(market.adsAreaLastY) - 0.5f * area->rect()->size().y, 0.0f);
  moved->SetAnchoredPosition({moved->anchoredPosition().x, y});
  // A fling or spring under way would carry the content off the place just set.
  if (eng::ui::ScrollView* scroll = market.marketPanelScrollRect.get()) scroll->StopMovement();
}

// Follows the ads area while the sections above it still grow: stops on the
// first unchanged frame after the second.
eng::Task<> FollowAdsArea(eng::Ref<MarketManagerScript> self) {
  co_await eng::EndOfFrame{};
  for (int frames = 0;; ++frames) {
    MarketManagerScript* market = self.get();
    if (!market) co_return;
    if (AdsAreaY(*market) == market->adsAreaLastY) {
      if (frames > 1) co_return;
    } else {
      PositionAtAdsArea(*market);
    }
    co_await eng::NextFrame{};
  }
}

}  // namespace

void MarketManagerScript::OpenMarketPanel(bool open) {
  MainScript* hub = mainscript.get();
  SetShown(marketPanel, open);
  if (open) {
    if (hub && hub->gamePlayManagerScript) hub->gamePlayManagerScript->OpenPauseBoxFromOtherGamePanels();
    if (hub && hub->audioCommonSoundEffectsScript) hub->audioCommonSoundEffectsScript->PlaySoundEffect(kMarketOpenSound);
  } else if (hub && hub->audioCommonSoundEffectsScript) {
    hub->audioCommonSoundEffectsScript->PlaySoundEffect(kMarketCloseSound);
  }
  CurrentMarketPanelPage = MarketPanelPage::IndexPage;
  if (hub && hub->tutorialManagerScript) hub->tutorialManagerScript->CheckToShowAnyTutorial(false);
}

void MarketManagerScript::ToggleMarketPanel() {
  const bool closed = !marketPanel || !marketPanel->activeSelf();
  OpenMarketPanel(closed || CurrentMarketPanelPage != MarketPanelPage::IndexPage);
}

void MarketManagerScript::MarketPanelPositionToGems() {
  if (eng::ui::ScrollView* scroll = marketPanelScrollRect.get()) {
    scroll->StopMovement();
    scroll->SetVerticalNormalizedPosition(1);
  }
}

void MarketManagerScript::MarketPanelSlideDownToAds() {
  PositionAtAdsArea(*this);
  StartRoutine(FollowAdsArea(this), "FollowAdsArea");
}

void MarketManagerScript::RefreshMarketIconParts() {
  const MainScript* hub = mainscript.get();
  const AdmobManagerScript* ads = hub ? hub->admobManagerScript.get() : nullptr;
  const bool gift = special_day_gift_available || premium_gifts_collectable ||
                    (ads && ads->current_available_gift_count > 0);
  const bool ad = !gift && ads && ads->current_available_ad_count > 0;
  SetShown(scrollDownToGetGiftsTextUnderHeader, gift);
  SetShown(marketIconGiftPart, gift);
  SetShown(marketIconAdPart, ad);
  SetShown(marketIconDefaultButton, !gift && !ad);
}

}  // namespace sheep
