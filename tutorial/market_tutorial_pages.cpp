// The pages of the market tutorial: the market's button in the currency bar,
// then a walk down the panel to the daily offers, their refresh and the ads.
#include <memory>

#include "core/main_script.h"
#include "engine/ui/controls.h"
#include "market/market_manager_script.h"
#include "tutorial/feature_tutorial_page.h"
#include "tutorial/tutorial_manager_script.h"

namespace sheep {
namespace {

using Page = std::shared_ptr<FeatureTutorialPageClosure>;
using tutorial_labels::kOk;
using tutorial_labels::kNext;
using tutorial_labels::kFinish;
using tutorial_labels::kCloseGift;

// Page 0 shows this text together with the hint; page 1 repeats the hint without any text.
constexpr TextPair kMarketButton{"The market is open! Tap here to visit it.", "tutorial_market_button"};
constexpr TextPair kMarketWelcome{"Welcome to the market: gems, supporter gifts and more.", "tutorial_market_welcome"};
constexpr TextPair kMarketOffers{"New offers arrive here every day.", "tutorial_market_offers"};
constexpr TextPair kMarketRefresh{"Want other offers? Refresh them here.", "tutorial_market_refresh"};
constexpr TextPair kMarketAds{"Watch a short ad here to earn free gifts.", "tutorial_market_ads"};

constexpr float kButtonMask = 15;

// Null while the hub or the market manager is missing, so callers test the result before use.
MarketManagerScript* Market(const Page& p) {
  MainScript* h = p->hub();
  return h ? h->marketManagerScript.get() : nullptr;
}

// The daily offers' refresh button comes with the offers themselves; a scene
// without them has none to point at.
template <class M>
eng::Node* RefreshOffersButton(M& market) {
  // This has to stay in a template: the branch not taken is dropped because the test depends on M,
  // so a manager without that member still compiles.
  if constexpr (requires { market.refreshDailyOffersButtonParent; })
    return market.refreshDailyOffersButtonParent.get();
  else
    return nullptr;
}

// A non-null result also proves that the manager and its scroll rect exist.
eng::Node* Content(const Page& p) {
  MarketManagerScript* m = Market(p);
  return m && m->marketPanelScrollRect ? m->marketPanelScrollRect->content.get() : nullptr;
}

// The content's local y with its top at the view's top: where "0" of the slides is.
float ContentTopY(const Page& p) {
  MarketManagerScript* m = Market(p);
  eng::Node* c = Content(p);
  // Without a measured view and content the answer is 0. Otherwise a view top at 300 and a content
  // top at 0 give 300.
  if (!m || !c || !c->rect() || !m->marketPanelScrollRect->node().rect()) return 0;
  return m->marketPanelScrollRect->node().rect()->rect().yMax() - c->rect()->rect().yMax();
}

// How far below the content's top the area begins (−hA/2 − yA of a top-anchored area).
float TopOffsetInContent(const Page& p, eng::Node* area) {
  eng::Node* c = Content(p);
  if (!c || !area || !area->rect() || !c->rect()) return 0;
  // Taken in the content's own space, so the area must be its direct child. Content top 0, area at
  // y -900 with its upper edge at +44: 0 - (-856) = 856.
  return c->rect()->rect().yMax() - (area->transform().localPosition().y + area->rect()->rect().yMax());
}

float AreaHeight(eng::Node* area) { return area && area->rect() ? area->rect()->rect().height : 0; }

// Serves pages 0 and 1. The button leads from 0 to the silent page 1, while the panel opening
// leads from either straight to page 2.
void PointAtMarketButton(const Page& p) {
  TutorialManagerScript* m = p->manager.get();
  eng::Node* button = m ? m->topPanelMarketButton.get() : nullptr;
  MainScript* h = p->hub();
  auto open = p->PanelOpen(h ? h->MarketPanelTransform.get() : nullptr);
  if (p->page == 0) {
    p->Text(kMarketButton, kOk);
    p->GoToNextOnButton();
    p->Highlight(button, kButtonMask, kButtonMask);
  }
  p->Hint(button, 1);
  if (p->page == 0)
    p->WaitThenHide(std::move(open), 2);
  else
    p->WaitThenReplace(std::move(open), 2);
}

}  // namespace

// Pages 2 to 5 each advance by the button, and page 6 ends the tutorial. The closure is taken by
// value so that it outlives the waits.
eng::Task<> MarketPages(Page p) {
  MarketManagerScript* market = Market(p);
  eng::Node* offers = market ? market->AreaToSlideDownToDailyMarket.get() : nullptr;
  eng::Node* ads = market ? market->AreaToSlideDownToAds.get() : nullptr;
  switch (p->page) {
    case 0:
    case 1:
      PointAtMarketButton(p);
      break;
    case 2:
      co_await eng::Seconds{0.05};
      if (market && market->marketPanelScrollRect) market->marketPanelScrollRect->SetVerticalNormalizedPosition(1);
      p->Text(kMarketWelcome, kCloseGift);
      p->GoToNextOnButton();
      break;
    case 3:
      // The 250 leaves the offers that far below the view's top. With 300 and 856 from the helpers
      // the target is 906, which puts the area's top at 906 - 856 = 50.
      p->SlideTo(Content(p), ContentTopY(p) + TopOffsetInContent(p, offers) - 250, 1);
      // Slightly longer than the slide, so the mask is placed on an area that has stopped moving.
      co_await eng::Seconds{1.02};
      p->Mask(offers, 170, 88, 70);
      p->Text(kMarketOffers, kNext);
      p->GoToNextOnButton();
      break;
    case 4:
      // A fixed y, not one computed from the layout as on pages 3 and 5.
      if (eng::Node* c = Content(p))
        if (TutorialManagerScript* m = p->manager.get()) m->SlideLocalY(*c, 550, 0.2f);
      co_await eng::Seconds{0.22};
      if (market) p->Mask(RefreshOffersButton(*market), 120, 35);
      p->Text(kMarketRefresh, kNext);
      p->GoToNextOnButton();
      break;
    case 5:
      p->SlideTo(Content(p), ContentTopY(p) + TopOffsetInContent(p, ads), 1);
      co_await eng::Seconds{1.02};
      // The offset follows the area's height: 1000 gives 500 - 700 = -200.
      p->Mask(ads, 250, 80, AreaHeight(ads) / 2 - 700);
      p->Text(kMarketAds, kFinish);
      p->GoToNextOnButton();
      break;
    case 6:
      // The slide is not awaited; the tutorial ends as it starts.
      p->SlideTo(Content(p), ContentTopY(p), 0.75f);
      p->EndClose();
      break;
    default:
      break;
  }
}

}  // namespace sheep
