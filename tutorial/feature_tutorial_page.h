#pragma once
// One run of a feature-tutorial page and the building blocks its script is
// written in: text and label, the next-page action, map focus, highlight,
// blockers, gesture hints, watchers and the three ends. A page script is a
// routine over one closure; the table of tutorials whose pages exist is
// FeatureTutorialScripts().
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "engine/async/task.h"
#include "engine/core/signal.h"
#include "engine/scene/node.h"
#include "ui/dialog_labels.h"
#include "ui/text_pair.h"

namespace sheep {

// The view's button labels the page scripts share.
namespace tutorial_labels {
inline constexpr TextPair kOk{"OK", "game_error_ok"};  // the dialogs' OK
inline constexpr TextPair kNext{"Next", "tutorial_next"};
inline constexpr TextPair kFinish{"Got it", "tutorial_finish"};
inline constexpr TextPair kCloseGift = dialog_labels::kClose;  // the received-items box's close label
}  // namespace tutorial_labels

class MainScript;
class FarmManagerScript;
class TutorialManagerScript;

class FeatureTutorialPageClosure {
 public:
  FeatureTutorialPageClosure(TutorialManagerScript& manager, std::string name, int page);

  eng::Ref<TutorialManagerScript> manager;
  const std::string name;
  const int page;
  eng::Signal<> nextActions;  // what the view's button does on this page
  TextPair text{"", ""}, label{"", ""};

  MainScript* hub() const;
  FarmManagerScript* farm() const;
  float Now() const;

  // ---- building blocks ----
  void Text(TextPair t, TextPair l);
  void GoToNextOnButton();  // → next
  void UnlockMap();
  void Focus(eng::Node* x, float seconds, float zoom, bool hold);
  void FocusFit(eng::Node* x, float seconds);
  void Highlight(eng::Node* x, float w, float h, float dy = 0);
  // Mask X: the circle mask on X, the blockers left as they are (the view's button alone takes taps).
  void Mask(eng::Node* x, float w, float h, float dy = 0);
  void FreeClicks();
  // The hint is made under `under` (none: under X) at X's world position.
  void Hint(eng::Node* x, float scale, eng::Node* under = nullptr);
  void RowHint(std::string_view tag);
  void ForgetBox();
  // Slide C to y: C's local y eases to y over the seconds.
  void SlideTo(eng::Node* content, float y, float seconds);
  // A scroll view's content, and the view scrolled to its top.
  static eng::Node* ContentOf(eng::Node* scrollView);
  static void ScrollToTop(eng::Node* scrollView);
  std::function<bool()> BoxOpened(int kind) const;
  std::function<bool()> PanelOpen(eng::Node* panel) const;
  std::function<bool()> FarmViewOpen() const;
  // Wait C → p (hides the view when C fires) and Wait C ⇒ p (no hide).
  void WaitThenHide(std::function<bool()> condition, int toPage);
  void WaitThenReplace(std::function<bool()> condition, int toPage);
  // The ends: the tutorial is over and sent as finished; `ahead` moves the end time on.
  void EndClose();
  void EndKeepText(float ahead = 0);
  void EndSilent() { EndKeepText(2); }
  // The state steps alone: no longer running, the end time, and the report unless `send` is false.
  void MarkEnded(float ahead, bool send);
};

using FeatureTutorialPageScript = eng::Task<> (*)(std::shared_ptr<FeatureTutorialPageClosure> page);

struct FeatureTutorialScript {
  const char* name;
  FeatureTutorialPageScript run;
};

// The tutorials whose page scripts exist; the selection starts no other.
std::span<const FeatureTutorialScript> FeatureTutorialScripts();
FeatureTutorialPageScript FindFeatureTutorialScript(std::string_view name);

// The page scripts (farm_tutorial_pages.cpp).
eng::Task<> FirstFarmHouseUpgradePages(std::shared_ptr<FeatureTutorialPageClosure> p);
eng::Task<> ExtraBuildingSlotPages(std::shared_ptr<FeatureTutorialPageClosure> p);
eng::Task<> BarnAndSheepsPanelPages(std::shared_ptr<FeatureTutorialPageClosure> p);
eng::Task<> FarmHouseSkinPages(std::shared_ptr<FeatureTutorialPageClosure> p);
eng::Task<> ExtraBuildingSkinPages(std::shared_ptr<FeatureTutorialPageClosure> p);
eng::Task<> SheepSkinPages(std::shared_ptr<FeatureTutorialPageClosure> p);
eng::Task<> FenceSkinPages(std::shared_ptr<FeatureTutorialPageClosure> p);
eng::Task<> CollectTrashPages(std::shared_ptr<FeatureTutorialPageClosure> p);
// The music settings panel's info boxes (music_panel_tutorial_pages.cpp).
eng::Task<> MusicPanelInfoBoxesPages(std::shared_ptr<FeatureTutorialPageClosure> p);
// (panel_tutorial_pages.cpp)
eng::Task<> BuildRoadPages(std::shared_ptr<FeatureTutorialPageClosure> p);
eng::Task<> PlaceDecorationPages(std::shared_ptr<FeatureTutorialPageClosure> p);
eng::Task<> DailyObjectivesPages(std::shared_ptr<FeatureTutorialPageClosure> p);
eng::Task<> HotelUnlockedPages(std::shared_ptr<FeatureTutorialPageClosure> p);
eng::Task<> TollBoothUnlockedPages(std::shared_ptr<FeatureTutorialPageClosure> p);
eng::Task<> GemMineUnlockedPages(std::shared_ptr<FeatureTutorialPageClosure> p);
eng::Task<> HotelRevenuePages(std::shared_ptr<FeatureTutorialPageClosure> p);
eng::Task<> TollBoothRevenuePages(std::shared_ptr<FeatureTutorialPageClosure> p);
eng::Task<> GemMineRevenuePages(std::shared_ptr<FeatureTutorialPageClosure> p);
eng::Task<> FixLightBulbPages(std::shared_ptr<FeatureTutorialPageClosure> p);
// (cert_tutorial_pages.cpp)
eng::Task<> FarmCertsPanelPages(std::shared_ptr<FeatureTutorialPageClosure> p);
eng::Task<> CertificatePurchasePages(std::shared_ptr<FeatureTutorialPageClosure> p);
// (market_tutorial_pages.cpp)
eng::Task<> MarketPages(std::shared_ptr<FeatureTutorialPageClosure> p);

}  // namespace sheep
