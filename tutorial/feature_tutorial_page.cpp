// The building blocks of the feature-tutorial pages.
#include "tutorial/feature_tutorial_page.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "core/main_script.h"
#include "engine/runtime/engine.h"
#include "engine/ui/controls.h"
#include "engine/ui/highlight.h"
#include "farm/farm_manager_script.h"
#include "farm/slideable_panel_script.h"
#include "tutorial/tutorial_manager_script.h"
#include "tutorial/tutorial_view_parts.h"
#include "ui/input_info_script.h"

namespace sheep {
namespace {

using tutorial_view::SetShown;

// Map focus orders of a page: the three move switches on, no user interruption, no zoom bump.
void FocusOrder(FarmManagerScript* farm, eng::Node* x, eng::Node* fit, float seconds, float zoom, float holdUntil) {
  // A missing view or target makes this do nothing, so pages can pass the result of a lookup
  // without testing it.
  SlideablePanelScript* view = farm ? farm->worldSlideablePanelScript.get() : nullptr;
  if (!view || !x) return;
  view->FocusViewOnTarget(x, fit, seconds, true, true, true, false, 0, zoom, holdUntil);
}

// How long a held focus lasts, counted from the moment the page asks for it.
constexpr float kHoldSeconds = 0.5f;

// Links each tutorial name to its page function. The same name is used to start the next page and
// to report the finish to the server, so renaming an entry affects more than this lookup.
const FeatureTutorialScript kScripts[] = {
    {"first_farm_house_upgrade", FirstFarmHouseUpgradePages},
    {"show_extra_building_slot", ExtraBuildingSlotPages},
    {"show_barn_and_sheeps_panel", BarnAndSheepsPanelPages},
    {"change_farm_house_building_skin", FarmHouseSkinPages},
    {"change_extra_building_slot_skin", ExtraBuildingSkinPages},
    {"change_sheep_skin", SheepSkinPages},
    {"change_fence_skin", FenceSkinPages},
    {"show_collect_trash", CollectTrashPages},
    {"show_farm_certs_panel", FarmCertsPanelPages},
    {"farm_certificate_purchase_available", CertificatePurchasePages},
    {"build_road", BuildRoadPages},
    {"place_decoration", PlaceDecorationPages},
    {"show_fix_light_bulb", FixLightBulbPages},
    {"show_daily_objectives", DailyObjectivesPages},
    {"show_market", MarketPages},
    {"hotel_building_unlocked", HotelUnlockedPages},
    {"toll_booth_building_unlocked", TollBoothUnlockedPages},
    {"gem_mine_building_unlocked", GemMineUnlockedPages},
    {"show_collect_hotel_revenue", HotelRevenuePages},
    {"show_collect_toll_booth_revenue", TollBoothRevenuePages},
    {"show_collect_gem_mine_revenue", GemMineRevenuePages},
    {"music_panel_info_boxes", MusicPanelInfoBoxesPages},
};

}  // namespace

std::span<const FeatureTutorialScript> FeatureTutorialScripts() { return kScripts; }

// Needs an exact match and returns null for an unknown name, so the caller must test the result
// before running it.
FeatureTutorialPageScript FindFeatureTutorialScript(std::string_view name) {
  auto it = std::find_if(std::begin(kScripts), std::end(kScripts), [&](const auto& s) { return name == s.name; });
  return it == std::end(kScripts) ? nullptr : it->run;
}

FeatureTutorialPageClosure::FeatureTutorialPageClosure(TutorialManagerScript& m, std::string n, int p)
    : manager(&m), name(std::move(n)), page(p) {}

MainScript* FeatureTutorialPageClosure::hub() const {
  TutorialManagerScript* m = manager.get();
  return m ? m->mainscript.get() : nullptr;
}

FarmManagerScript* FeatureTutorialPageClosure::farm() const {
  MainScript* h = hub();
  return h ? h->farmManagerScript.get() : nullptr;
}

float FeatureTutorialPageClosure::Now() const { return static_cast<float>(eng::Time::time()); }

// Stores the two pairs in the closure and shows nothing by itself.
void FeatureTutorialPageClosure::Text(TextPair t, TextPair l) {
  text = t;
  label = l;
}

void FeatureTutorialPageClosure::GoToNextOnButton() {
  eng::Ref<TutorialManagerScript> m = manager;
  // Captures a copy of the name, the next number and a Ref to the manager, but not the closure, so
  // the action does not depend on this page object staying alive. On page 4 it starts page 5.
  nextActions.Add([m, name = name, next = page + 1] {
    if (TutorialManagerScript* t = m.get()) t->StartMenuTutorial(name, next, false);
  });
}

void FeatureTutorialPageClosure::UnlockMap() {
  FarmManagerScript* f = farm();
  if (SlideablePanelScript* view = f ? f->worldSlideablePanelScript.get() : nullptr) {
    view->draggable = true;
    view->zoomable = true;
  }
}

void FeatureTutorialPageClosure::Focus(eng::Node* x, float seconds, float zoom, bool hold) {
  // The hold is passed as a point in time, not a length: asked for at 20, it lasts until 20.5.
  // Without a hold it is 0.
  FocusOrder(farm(), x, nullptr, seconds, zoom, hold ? Now() + kHoldSeconds : 0);
}

void FeatureTutorialPageClosure::FocusFit(eng::Node* x, float seconds) { FocusOrder(farm(), x, x, seconds, 0, 0); }

// The blockers are switched before Mask checks the target. With a null target the full blocker is
// therefore off and the square one on, while the mask is not moved.
void FeatureTutorialPageClosure::Highlight(eng::Node* x, float w, float h, float dy) {
  TutorialManagerScript* m = manager.get();
  if (!m) return;
  SetShown(m->tutorialBackgroundFullClickBlocker, false);
  SetShown(m->tutorialBackgroundSquareClickBlockerHolder, true);
  Mask(x, w, h, dy);
}

void FeatureTutorialPageClosure::Mask(eng::Node* x, float w, float h, float dy) {
  TutorialManagerScript* m = manager.get();
  eng::Node* mask = m ? m->tutorialCircleMaskTransform.get() : nullptr;
  if (!mask || !x) return;
  mask->SetActive(true);
  // With a CircleHighlight the mask keeps following the target, shifted by dy. Without one it is
  // placed once at the target's current position and dy is not used.
  if (auto* follow = mask->Get<eng::ui::CircleHighlight>())
    follow->Follow(x, dy);
  else
    mask->transform().SetPosition(x->transform().position());
  mask->transform().SetLocalScale({w, h, 1});
}

void FeatureTutorialPageClosure::FreeClicks() {
  if (TutorialManagerScript* m = manager.get()) SetShown(m->tutorialBackgroundFullClickBlocker, false);
}

// The hint takes its position from x, but hangs under another node when one is given. Null nodes
// are ignored, which the page functions rely on for lookups that fail.
void FeatureTutorialPageClosure::Hint(eng::Node* x, float scale, eng::Node* under) {
  MainScript* h = hub();
  InputInfoScript* hints = h ? h->inputInfoScript.get() : nullptr;
  eng::Node* parent = under ? under : x;
  if (hints && x && parent)
    hints->ShowInputInfo(InputInfoScript::kKindTap, *parent, x->transform().position(), 0, {0, 0}, scale);
}

void FeatureTutorialPageClosure::RowHint(std::string_view tag) {
  FarmManagerScript* f = farm();
  if (!f) return;
  // Stops at the first row with the tag, even if that row has no created object, so at most one
  // hint is shown. The list belongs to the box opened last, and before a box is opened there may
  // be no match.
  for (const auto& row : f->lastOpenedBuildingUpgradeBoxTextObjects) {
    if (!row || row->tag != tag) continue;
    if (eng::Node* created = row->createdObject.get()) Hint(created, 1);
    return;
  }
}

void FeatureTutorialPageClosure::SlideTo(eng::Node* content, float y, float seconds) {
  TutorialManagerScript* m = manager.get();
  // SlideLocalY takes a distance, so the target is turned into a difference: content at 150 with y
  // 400 moves by 250, and content already at 400 by 0.
  if (m && content) m->SlideLocalY(*content, y - content->transform().localPosition().y, seconds);
}

eng::Node* FeatureTutorialPageClosure::ContentOf(eng::Node* scrollView) {
  eng::ui::ScrollView* scroll = scrollView ? scrollView->Get<eng::ui::ScrollView>() : nullptr;
  return scroll ? scroll->content.get() : nullptr;
}

void FeatureTutorialPageClosure::ScrollToTop(eng::Node* scrollView) {
  if (eng::ui::ScrollView* scroll = scrollView ? scrollView->Get<eng::ui::ScrollView>() : nullptr)
    scroll->SetVerticalNormalizedPosition(1);
}

void FeatureTutorialPageClosure::ForgetBox() {
  // No page waits for kind -1, so after this BoxOpened stays false until a box is opened again.
  if (FarmManagerScript* f = farm()) f->lastOpenedBuildingInfoBox_buildingType = -1;
}

// Compares the kind of the last opened box and does not ask whether it is still open, so a box
// closed again before the next poll still counts.
std::function<bool()> FeatureTutorialPageClosure::BoxOpened(int kind) const {
  eng::Ref<FarmManagerScript> f(farm());
  return [f, kind] { return f && f->lastOpenedBuildingInfoBox_buildingType == kind; };
}

// Tests activeInHierarchy, so a panel that is switched on inside a hidden parent counts as closed.
// A null or destroyed panel gives false.
std::function<bool()> FeatureTutorialPageClosure::PanelOpen(eng::Node* panel) const {
  eng::Ref<eng::Node> p(panel);
  return [p] { return p && p->activeInHierarchy(); };
}

std::function<bool()> FeatureTutorialPageClosure::FarmViewOpen() const {
  eng::Ref<FarmManagerScript> f(farm());
  return [f] { return f && f->currentlyFarmViewOpened; };
}

// Goes on within the same tutorial, as the stored name is passed along. It differs from
// WaitThenReplace in the last flag alone: speaking pages use this one, silent pages the other.
void FeatureTutorialPageClosure::WaitThenHide(std::function<bool()> condition, int toPage) {
  if (TutorialManagerScript* m = manager.get()) m->WaitThenShowMenuTutorialPage(std::move(condition), name, toPage, false);
}

void FeatureTutorialPageClosure::WaitThenReplace(std::function<bool()> condition, int toPage) {
  if (TutorialManagerScript* m = manager.get()) m->WaitThenShowMenuTutorialPage(std::move(condition), name, toPage, true);
}

// The local state is set before the server is told. A positive ahead moves the end time into the
// future, and send is false when the finish was already reported.
void FeatureTutorialPageClosure::MarkEnded(float ahead, bool send) {
  TutorialManagerScript* m = manager.get();
  if (!m) return;
  m->currentlyInMenuTutorial = false;
  m->lastTimeMenuTutorialEnded = Now() + ahead;
  if (send) m->SetUserFinishedTutorialStateRequestToServer(name, true);
}

void FeatureTutorialPageClosure::EndClose() {
  // Ending comes first, then the view is hidden. EndKeepText does the same recording but leaves
  // the view open, so its last text can still be read.
  MarkEnded(0, true);
  if (TutorialManagerScript* m = manager.get()) SetShown(m->tutorialViewPanelTransform, false);
}

void FeatureTutorialPageClosure::EndKeepText(float ahead) { MarkEnded(ahead, true); }

}  // namespace sheep
