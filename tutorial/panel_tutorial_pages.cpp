// The pages of the road, decoration, light-bulb and daily-objectives tutorials, and of the
// unlocked-building and revenue tutorials of the hotel, toll booth and gem mine.
#include <memory>

#include "core/main_script.h"
#include "daily/daily_objectives_manager_script.h"
#include "farm/building_bottom_tile_grid_script.h"
#include "farm/decorations_manager_script.h"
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
using tutorial_labels::kCloseGift;

constexpr TextPair kBuildRoad{"A road can be built! Tap the road machine.", "tutorial_build_road"};
constexpr TextPair kPlaceDecoration{"A new decoration arrived! Tap the shipping box.", "tutorial_place_decoration"};
constexpr TextPair kFixLightBulb{"The farm sign's light is broken! Tap the sign to fix it.", "tutorial_fix_light_bulb"};
constexpr TextPair kDailyObjectives{"New goals every day! Tap here to see them.", "tutorial_daily_objectives"};
constexpr TextPair kDailyObjectivesPanel{"Reach the goals to win rewards.", "tutorial_daily_objectives_panel"};
constexpr TextPair kBuildingUnlocked{"Your certificates unlocked a new building!", "tutorial_building_unlocked"};

// Hint scale for objects on the map; the daily-objectives button uses 1.
constexpr float kTileHint = 3;
constexpr float kMapMask = 30;
constexpr float kPanelButtonMask = 15;
constexpr float kMapZoom = 12;

// Focus and settle X: the map moves there and the page goes on once it came to rest.
eng::Task<> FocusAndSettle(const Page& p, eng::Node* x, float zoom) {
  // The move takes one second and the wait 1.03, so whatever the caller highlights next is already
  // at rest on screen. The closure comes by reference, so the caller has to await this while
  // holding its own copy.
  p->UnlockMap();
  p->Focus(x, 1, zoom, true);
  co_await eng::Seconds{1.03};
}

// A map object pointed at until its panel opens: page 0 speaks, page 1 is silent, page 2 ends.
// The hint is made under `hintUnder` (none: under the object).
eng::Task<> PointAtMapObject(Page p, eng::Node* target, std::function<bool()> opened, TextPair text, TextPair label,
                             eng::Node* hintUnder = nullptr) {
  // The page number picks the part to run; each page is a separate call. Page 0 can be left in two
  // ways: the button goes on to page 1, and the opened panel skips to page 2.
  if (p->page == 0) {
    // Focusing comes first, because highlight and hint are placed on the target once the map has
    // stopped.
    co_await FocusAndSettle(p, target, kMapZoom);
    p->Highlight(target, kMapMask, kMapMask);
    p->Text(text, label);
    p->GoToNextOnButton();
    p->Hint(target, kTileHint, hintUnder);
    p->WaitThenHide(std::move(opened), 2);
  } else if (p->page == 1) {
    // No second focus here: the player has read the text, and the map is not pulled back to the
    // target.
    p->UnlockMap();
    p->Hint(target, kTileHint, hintUnder);
    p->WaitThenReplace(std::move(opened), 2);
  } else if (p->page == 2) {
    p->EndClose();
  }
}

// Null without a farm or without its certificate script; the road page then has no machine to
// point at.
FarmCertStarsScript* Certs(const Page& p) {
  FarmManagerScript* f = p->farm();
  return f ? f->farmCertStarsScript.get() : nullptr;
}

// One of the three buildings a certificate award unlocks.
struct AwardBuilding {
  // A member pointer rather than a node: the tile is looked up on the current farm at each page,
  // so these constant tables hold no scene object.
  eng::Ref<BuildingBottomTileGridScript> FarmManagerScript::*tile;
  // Handed to BoxOpened to tell which building's box ends the wait.
  int type;
  TextPair unlockedText, revenueText;
  // The unlock tutorial uses the first zoom on page 0, and the second zoom with the mask on page
  // 1.
  float unlockZoom, unlockFocusZoom, unlockMask;
  // The raise is passed as the highlight's vertical offset.
  float revenueZoom, revenueMask, revenueMaskRaise;
};

// The numbers fill the float fields in declaration order: for the hotel, unlock zooms 26 and 16
// with mask 40, then revenue zoom 16, mask 40 and raise 0. Reordering the struct's fields would
// silently shift them.
const AwardBuilding kHotel{&FarmManagerScript::hotelBottomTileScript, 10,
                           {"Tap the hotel to build it.", "tutorial_hotel_unlocked"},
                           {"Guests pay for their stay! Tap the hotel to collect.", "tutorial_hotel_revenue"},
                           26, 16, 40, 16, 40, 0};
const AwardBuilding kTollBooth{&FarmManagerScript::tollBoothBottomTileScript, 9,
                               {"Tap the toll booth to build it.", "tutorial_toll_booth_unlocked"},
                               {"Visitors pay the toll! Tap the toll booth to collect.", "tutorial_toll_booth_revenue"},
                               26, 16, 40, 16, 40, 0};
// The one entry with a raised revenue mask (100), and its masks are larger too: 50 and 60 against
// 40.
const AwardBuilding kGemMine{&FarmManagerScript::gemMineBottomTileScript, 8,
                             {"Tap the gem mine to build it.", "tutorial_gem_mine_unlocked"},
                             {"The mine found gems! Tap the gem mine to collect.", "tutorial_gem_mine_revenue"},
                             28, 20, 50, 20, 60, 100};

eng::Node* TileOf(const Page& p, const AwardBuilding& b) {
  FarmManagerScript* f = p->farm();
  // Two separate things can be missing: the farm, which leaves this pointer null, and the tile
  // script, which leaves the reference it points to empty.
  const eng::Ref<BuildingBottomTileGridScript>* tile = f ? &(f->*(b.tile)) : nullptr;
  return tile && *tile ? &(*tile)->node() : nullptr;
}

// The tile pointed at until its box opens, from page `first` (speaking) and the silent page after it.
void PointAtAwardTile(const Page& p, int first, eng::Node* tile, int type) {
  // The speaking page has unlocked the map before its own focus, so this is needed just on the
  // silent page. Both pages lead to first + 2: the unlock tutorial passes 1 and goes from 1 or 2
  // to 3, the revenue tutorial passes 0 and goes from 0 or 1 to 2.
  if (p->page != first) p->UnlockMap();
  p->Hint(tile, kTileHint);
  if (p->page == first) {
    // Has to precede the watcher set on the next line. The silent page does not repeat it.
    p->ForgetBox();
    p->WaitThenHide(p->BoxOpened(type), first + 2);
  } else {
    p->WaitThenReplace(p->BoxOpened(type), first + 2);
  }
}

// Page 0 announces, 1 speaks at the tile, 2 points silently and 3 ends. The building is held by
// reference across the waits, so it must be one of the static tables, not a temporary.
eng::Task<> UnlockedBuildingPages(Page p, const AwardBuilding& b) {
  eng::Node* tile = TileOf(p, b);
  switch (p->page) {
    case 0:
      co_await FocusAndSettle(p, tile, b.unlockZoom);
      p->Text(kBuildingUnlocked, kNext);
      p->GoToNextOnButton();
      break;
    case 1:
      p->UnlockMap();
      // Written out instead of using FocusAndSettle, because that one passes true for hold and
      // this focus passes false.
      p->Focus(tile, 1, b.unlockFocusZoom, false);
      co_await eng::Seconds{1.03};
      p->Highlight(tile, b.unlockMask, b.unlockMask);
      p->Text(b.unlockedText, kFinish);
      p->GoToNextOnButton();
      PointAtAwardTile(p, 1, tile, b.type);
      break;
    case 2:
      PointAtAwardTile(p, 1, tile, b.type);
      break;
    case 3:
      // The hint moves on to the upgrade button in the box, and the tutorial ends without waiting
      // for it to be tapped.
      p->RowHint(FarmManagerScript::UpgradeButtonTag);
      p->EndClose();
      break;
    default:
      break;
  }
}

// One page shorter than the unlock tutorial: it has no announcement, so page 0 already speaks at
// the tile.
eng::Task<> RevenuePages(Page p, const AwardBuilding& b) {
  eng::Node* tile = TileOf(p, b);
  switch (p->page) {
    case 0:
      co_await FocusAndSettle(p, tile, b.revenueZoom);
      p->Highlight(tile, b.revenueMask, b.revenueMask, b.revenueMaskRaise);
      p->Text(b.revenueText, kFinish);
      p->GoToNextOnButton();
      PointAtAwardTile(p, 0, tile, b.type);
      break;
    case 1:
      PointAtAwardTile(p, 0, tile, b.type);
      break;
    case 2:
      p->RowHint(FarmManagerScript::CollectButtonTag);
      p->EndClose();
      break;
    default:
      break;
  }
}

}  // namespace

eng::Task<> BuildRoadPages(Page p) {
  FarmCertStarsScript* certs = Certs(p);
  MainScript* h = p->hub();
  eng::Node* machine = certs ? certs->drumRollerMachineTransform.get() : nullptr;
  // A missing hub gives PanelOpen a null panel rather than skipping the call.
  co_await PointAtMapObject(p, machine, p->PanelOpen(h ? h->BuyRoadPanelBoxTransform.get() : nullptr), kBuildRoad,
                            kOk);
}

eng::Task<> PlaceDecorationPages(Page p) {
  MainScript* h = p->hub();
  DecorationsManagerScript* decorations = h ? h->decorationsManagerScript.get() : nullptr;
  eng::Node* box = decorations ? decorations->decorationShippingBox.get() : nullptr;
  co_await PointAtMapObject(p, box, p->PanelOpen(h ? h->ItemInventoryPanelTransform.get() : nullptr),
                            kPlaceDecoration, kCloseGift);
}

eng::Task<> FixLightBulbPages(Page p) {
  TutorialManagerScript* m = p->manager.get();
  eng::Node* area = m ? m->farmSignBillboardButtonAreaOnWorldMap.get() : nullptr;
  // The hint goes under the area's grandparent. If the area or its parent is missing this stays
  // null, and the hint falls back to the area itself.
  eng::Node* signHolder = area && area->parent() ? area->parent()->parent() : nullptr;
  MainScript* h = p->hub();
  co_await PointAtMapObject(p, area, p->PanelOpen(h ? h->LightBulbCabinetHolderTransform.get() : nullptr),
                            kFixLightBulb, kOk, signHolder);
}

eng::Task<> DailyObjectivesPages(Page p) {
  TutorialManagerScript* m = p->manager.get();
  eng::Node* button = m ? m->topPanelDailyObjectivesButton.get() : nullptr;
  MainScript* h = p->hub();
  DailyObjectivesManagerScript* objectives = h ? h->dailyObjectivesManagerScript.get() : nullptr;
  // Made once for all pages. Page 2 captures it in a lambda to wait for the opposite.
  auto panelOpen = p->PanelOpen(objectives ? objectives->dailyObjectivesPanel.get() : nullptr);
  switch (p->page) {
    case 0:
      p->Text(kDailyObjectives, kOk);
      p->GoToNextOnButton();
      p->Highlight(button, kPanelButtonMask, kPanelButtonMask);
      p->Hint(button, 1);
      p->WaitThenHide(panelOpen, 2);
      break;
    case 1:
      p->Hint(button, 1);
      p->WaitThenReplace(panelOpen, 2);
      break;
    case 2:
      p->FreeClicks();
      p->Text(kDailyObjectivesPanel, kFinish);
      p->GoToNextOnButton();
      // The panel being closed counts like the button: either one leads to page 3, so the tutorial
      // cannot stay on a panel that is gone.
      p->WaitThenReplace([panelOpen] { return !panelOpen(); }, 3);
      break;
    case 3:
      p->EndClose();
      break;
    default:
      break;
  }
  // With no co_await in the body, this is what makes the function a coroutine.
  co_return;
}

// These six differ just in the page routine and the table they pass, so a change to either routine
// affects all three buildings.
eng::Task<> HotelUnlockedPages(Page p) { co_await UnlockedBuildingPages(p, kHotel); }
eng::Task<> TollBoothUnlockedPages(Page p) { co_await UnlockedBuildingPages(p, kTollBooth); }
eng::Task<> GemMineUnlockedPages(Page p) { co_await UnlockedBuildingPages(p, kGemMine); }
eng::Task<> HotelRevenuePages(Page p) { co_await RevenuePages(p, kHotel); }
eng::Task<> TollBoothRevenuePages(Page p) { co_await RevenuePages(p, kTollBooth); }
eng::Task<> GemMineRevenuePages(Page p) { co_await RevenuePages(p, kGemMine); }

}  // namespace sheep
