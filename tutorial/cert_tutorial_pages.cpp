// The pages of the certificate tutorials: the certificates panel, opened from
// the sign's star count on the farm, and the purchase of a certificate star.
#include <memory>

#include "core/main_script.h"
#include "farm/cert_records.h"
#include "farm/farm_cert_stars_script.h"
#include "farm/farm_manager_script.h"
#include "tutorial/feature_tutorial_page.h"
#include "tutorial/tutorial_manager_script.h"

namespace sheep {
namespace {

using Page = std::shared_ptr<FeatureTutorialPageClosure>;
using tutorial_labels::kOk;
using tutorial_labels::kNext;
using tutorial_labels::kFinish;

constexpr TextPair kCertsSign{"Your farm can earn certificate stars.", "tutorial_certs_sign"};
constexpr TextPair kCertsSignTap{"Tap the stars on the sign to see the certificates.", "tutorial_certs_sign_tap"};
constexpr TextPair kCertsList{"Six institutes give certificates to good farms.", "tutorial_certs_list"};
constexpr TextPair kCertsStarMap{"Every star brings rewards: see them on this map.", "tutorial_certs_star_map"};
constexpr TextPair kCertsOpenOne{"Tap a certificate to see what it needs.", "tutorial_certs_open_one"};
constexpr TextPair kCertsNeeds{"These are the goals for the next star.", "tutorial_certs_needs"};
constexpr TextPair kCertsBuy{"When every goal is met, you can get the star here.", "tutorial_certs_buy"};
constexpr TextPair kCertReady{"A certificate star is ready! Tap the stars on the sign.", "tutorial_cert_ready"};
constexpr TextPair kCertReadyPick{"Tap the certificate that has its star ready.", "tutorial_cert_ready_pick"};

// Goes to Highlight as both width and height, where it becomes the local scale of the circle mask,
// so the mask stays round at 30 by 30.
constexpr float kSignMask = 30;
constexpr float kSignHint = 3;
constexpr float kMapZoom = 12;

FarmCertStarsScript* Certs(const Page& p) {
  FarmManagerScript* f = p->farm();
  return f ? f->farmCertStarsScript.get() : nullptr;
}

eng::Node* SignStars(const Page& p) {
  FarmCertStarsScript* c = Certs(p);
  return c ? c->mapCertSignStarCountText.get() : nullptr;
}

// Expects the buttons in the same order as kCertificates, since ChooseCertificate passes its index
// in that table. An index past the end gives null, which Hint ignores.
eng::Node* ListButton(const Page& p, size_t index) {
  FarmCertStarsScript* c = Certs(p);
  if (!c || index >= c->certAllViewListButtonEasyFinds.size()) return nullptr;
  return c->certAllViewListButtonEasyFinds[index].get();
}

// The panel is looked up once, when the wait is set up, and then polled. If it is null at that
// moment, the condition stays false and the page can be left by its button alone.
std::function<bool()> CertsPanelOpen(const Page& p) {
  MainScript* h = p->hub();
  return p->PanelOpen(h ? h->FarmCertStarsPanelTransform.get() : nullptr);
}

std::function<bool()> SingleViewOpen(const Page& p) {
  FarmCertStarsScript* c = Certs(p);
  return p->PanelOpen(c ? c->farmCertsPanelSingleCertView.get() : nullptr);
}

// Show list: the panel on its list of all certificates.
void ShowList(const Page& p) {
  FarmCertStarsScript* c = Certs(p);
  // Does nothing unless the single view is really visible. A closed certificates panel is
  // therefore left as it is, and a list already on show is not touched.
  if (!c || !c->farmCertsPanelSingleCertView || !c->farmCertsPanelSingleCertView->activeInHierarchy()) return;
  c->farmCertsPanelSingleCertView->SetActive(false);
  if (c->farmCertsPanelAllListView) c->farmCertsPanelAllListView->SetActive(true);
}

eng::Node* ListScroll(const Page& p) {
  FarmCertStarsScript* c = Certs(p);
  return c ? c->allListViewScrollRect.get() : nullptr;
}

// The sign's stars pointed at until the panel opens: `first` speaks, the page after it is silent.
void PointAtSignStars(const Page& p, int first, int toPage) {
  // Both pages set up the same hint and the same wait, because pressing the button on the speaking
  // page starts the next page before the panel is open. With first 1 and toPage 3, pages 1 and 2
  // both lead to 3.
  p->UnlockMap();
  p->Hint(SignStars(p), kSignHint);
  if (p->page == first)
    p->WaitThenHide(CertsPanelOpen(p), toPage);
  else
    p->WaitThenReplace(CertsPanelOpen(p), toPage);
}

// The certificate whose next star can be bought now, in list order, and how far its row lies down the list.
struct ChosenCert {
  eng::Node* button = nullptr;
  float offset = 0;
};

ChosenCert ChooseCertificate(const Page& p) {
  FarmManagerScript* f = p->farm();
  if (!f) return {};
  // The first match wins, so with several stars ready the topmost certificate is shown. Each row
  // counts as 100 units: index 2 gives offset 200, and the purchase page then slides the list to
  // 200 + 400 = 600.
  for (size_t i = 0; i < kCertificates.size(); ++i) {
    const CertStarStatus status = f->GetCertStarNeeds(kCertificates[i].name);
    if (status.hasNextStar && status.canBuyNextStar) return {ListButton(p, i), 100.f * static_cast<float>(i)};
  }
  // With nothing to buy the button is null and the offset 0, so the purchase pages still run,
  // without a hint on a certificate.
  return {};
}

}  // namespace

eng::Task<> FarmCertsPanelPages(Page p) {
  FarmCertStarsScript* certs = Certs(p);
  switch (p->page) {
    case 0:
      p->Text(kCertsSign, kNext);
      p->GoToNextOnButton();
      p->UnlockMap();
      p->Focus(SignStars(p), 1.5f, kMapZoom, true);
      break;
    case 1:
      p->Highlight(SignStars(p), kSignMask, kSignMask);
      p->UnlockMap();
      p->Focus(SignStars(p), 0.5f, kMapZoom, false);
      p->Text(kCertsSignTap, kOk);
      p->GoToNextOnButton();
      PointAtSignStars(p, 1, 3);
      break;
    case 2:
      PointAtSignStars(p, 1, 3);
      break;
    case 3:
    case 4:
      // The panel may still be on a single certificate. The list has to be showing before it is
      // scrolled and before page 4 points at the star map in it.
      ShowList(p);
      FeatureTutorialPageClosure::ScrollToTop(ListScroll(p));
      co_await eng::NextFrame{};
      if (p->page == 4) {
        eng::Node* strip = certs ? certs->starMapParentContentTransform.get() : nullptr;
        // The mask goes on the grandparent of the strip's content. If either parent is missing,
        // Highlight still switches the click blockers but Mask leaves the circle where it was.
        p->Highlight(strip && strip->parent() ? strip->parent()->parent() : nullptr, 150, 70);
      }
      p->Text(p->page == 3 ? kCertsList : kCertsStarMap, kNext);
      p->GoToNextOnButton();
      if (TutorialManagerScript* m = p->page == 4 ? p->manager.get() : nullptr) m->HideBlockersWhenDialogOpens(p->name, 4);
      break;
    case 5:
      p->FreeClicks();
      // Closing the single view must come before the wait below: a view left open would meet
      // SingleViewOpen at once and skip this page.
      ShowList(p);
      p->SlideTo(FeatureTutorialPageClosure::ContentOf(ListScroll(p)), 400, 1.2f);
      p->Text(kCertsOpenOne, kOk);
      p->GoToNextOnButton();
      p->Hint(ListButton(p, 0), 1);
      p->WaitThenHide(SingleViewOpen(p), 7);
      break;
    case 6:
      // Silent page after the button of page 5. It does not call ShowList, so a certificate opened
      // in the meantime still counts and leads to page 7.
      p->Hint(ListButton(p, 0), 1);
      p->WaitThenReplace(SingleViewOpen(p), 7);
      break;
    case 7:
      p->FreeClicks();
      p->Text(kCertsNeeds, kNext);
      p->GoToNextOnButton();
      break;
    case 8:
      p->SlideTo(FeatureTutorialPageClosure::ContentOf(certs ? certs->singleCertViewScrollRect.get() : nullptr), 500,
                 0.3f);
      // Slightly longer than the 0.3 second slide, so the text appears when the list has come to
      // rest.
      co_await eng::Seconds{0.33};
      p->Text(kCertsBuy, kFinish);
      p->GoToNextOnButton();
      // The tutorial is recorded as finished while this last text is still on screen, so the
      // finish does not depend on the button being pressed.
      p->EndKeepText();
      break;
    default:
      break;
  }
}

eng::Task<> CertificatePurchasePages(Page p) {
  // Chosen again at every page run, so the silent page 3 hints at whichever star can be bought at
  // that time.
  const ChosenCert chosen = ChooseCertificate(p);
  switch (p->page) {
    case 0:
      p->UnlockMap();
      p->Focus(SignStars(p), 0.75f, kMapZoom, true);
      // Waits out the 0.75 second map move before the mask is placed on the sign.
      co_await eng::Seconds{0.78};
      p->Highlight(SignStars(p), kSignMask, kSignMask);
      p->Text(kCertReady, kOk);
      p->GoToNextOnButton();
      PointAtSignStars(p, 0, 2);
      break;
    case 1:
      PointAtSignStars(p, 0, 2);
      break;
    case 2:
    case 3:
      if (p->page == 2) {
        p->FreeClicks();
        ShowList(p);
        co_await eng::NextFrame{};
        // The chosen row's offset is added to the 400 that the panel tutorial uses for the top of
        // the list, so index 0 slides to 400 and index 3 to 700.
        p->SlideTo(FeatureTutorialPageClosure::ContentOf(ListScroll(p)), chosen.offset + 400, 0.6f);
        p->Text(kCertReadyPick, kOk);
        p->GoToNextOnButton();
      }
      // The hint is optional, but the wait below is not tied to the chosen certificate: opening
      // any certificate's single view leads to page 4.
      if (chosen.button) p->Hint(chosen.button, 1);
      if (p->page == 2)
        p->WaitThenHide(SingleViewOpen(p), 4);
      else
        p->WaitThenReplace(SingleViewOpen(p), 4);
      break;
    case 4: {
      FarmCertStarsScript* certs = Certs(p);
      p->Hint(certs ? certs->singleCertView_purchaseButton.get() : nullptr, 1);
      p->EndClose();
      break;
    }
    default:
      break;
  }
}

}  // namespace sheep
