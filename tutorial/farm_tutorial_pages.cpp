// The pages of the farm-building, skin and trash tutorials. A page number
// that is not here shows nothing; a page reached after its tutorial ended
// only closes the view (the page driver does that).
#include <memory>

#include "barn_audio/sheeps_inventory_manager_script.h"
#include "core/main_script.h"
#include "farm/building_bottom_tile_grid_script.h"
#include "farm/farm_manager_script.h"
#include "farm/jumping_area_manager_script.h"
#include "tutorial/feature_tutorial_page.h"
#include "tutorial/tutorial_manager_script.h"

namespace sheep {
namespace {

using Page = std::shared_ptr<FeatureTutorialPageClosure>;
using tutorial_labels::kOk;
using tutorial_labels::kNext;
using tutorial_labels::kFinish;

// Labels.
constexpr TextPair kLabel1a{"Show me", "tutorial_first_farm_label_a"};
constexpr TextPair kLabel1b{"Where do I start?", "tutorial_first_farm_label_b"};

// Texts.
constexpr TextPair kOpenFarm{"Tap here to visit your farm!", "tutorial_open_farm"};
constexpr TextPair kFarmWelcome{"Welcome to your farm! It grows as you play.", "tutorial_first_farm_welcome"};
constexpr TextPair kFarmWide{"There is room for many new buildings.", "tutorial_first_farm_wide"};
constexpr TextPair kFarmHouseFirst{"Everything begins with the farm house.", "tutorial_first_farm_house"};
constexpr TextPair kTapFarmHouse{"Tap the farm house.", "tutorial_first_farm_tap_house"};
constexpr TextPair kUpgradeFarmHouse{"Upgrade the farm house to grow your farm.", "tutorial_first_farm_upgrade"};
constexpr TextPair kExtraSlot{"This is a free building place.", "tutorial_extra_slot"};
constexpr TextPair kExtraSlotBuild{"Tap it to build something here.", "tutorial_extra_slot_build"};
constexpr TextPair kBarn{"This is your barn.", "tutorial_barn"};
constexpr TextPair kBarnTap{"Tap the barn to look inside.", "tutorial_barn_tap"};
constexpr TextPair kBarnPanel{"Open the sheep panel.", "tutorial_barn_panel"};
constexpr TextPair kBarnSheep{"Here are all your sheep.", "tutorial_barn_sheep"};
constexpr TextPair kBarnSheepMore{"Play games to bring more sheep.", "tutorial_barn_sheep_more"};
constexpr TextPair kFarmHouseSkin{"A new look for the farm house! Tap the farm house.", "tutorial_farm_house_skin"};
constexpr TextPair kExtraSkin{"A new look for this building! Tap it.", "tutorial_extra_building_skin"};
constexpr TextPair kFenceSkin{"A new fence! Tap the jumping area.", "tutorial_fence_skin"};
constexpr TextPair kSheepSkin{"A new look for your sheep! Open your barn.", "tutorial_sheep_skin"};
constexpr TextPair kSheepSkinChoose{"Tap a sheep to give it its new look.", "tutorial_sheep_skin_choose"};
constexpr TextPair kTrash{"Trash on your farm! Tap it to clean up.", "tutorial_trash"};
constexpr TextPair kTrashPremium{"Trash on your farm! Supporters find more gifts in it. Tap it!", "tutorial_trash_premium"};
constexpr TextPair kTrashMore{"Well done! Keep your farm clean.", "tutorial_trash_more"};

// Mask scale for the main menu buttons, used for both width and height.
constexpr float kMenuButtonMask = 50;
constexpr float kTileHint = 3;
constexpr float kTrashHint = 2.5f;

eng::Node* NodeOf(const eng::Ref<BuildingBottomTileGridScript>& tile) { return tile ? &tile->node() : nullptr; }

eng::Node* FarmHouseTile(const Page& p) {
  FarmManagerScript* f = p->farm();
  return f ? NodeOf(f->farmHouseBottomTileScript) : nullptr;
}

// The slot index comes from a fixed 0 or from saved player data, so it is checked against the
// tiles the farm really has. A slot without a tile gives null.
eng::Node* ExtraTile(const Page& p, size_t index) {
  FarmManagerScript* f = p->farm();
  if (!f || index >= f->extraBuildingBottomTileScriptsList.size()) return nullptr;
  return NodeOf(f->extraBuildingBottomTileScriptsList[index]);
}

eng::Node* FarmViewButton(const Page& p) {
  TutorialManagerScript* m = p->manager.get();
  return m ? m->mainMenuPanel_farmViewButton.get() : nullptr;
}

eng::Node* BarnSheepsButton(const Page& p) {
  TutorialManagerScript* m = p->manager.get();
  return m ? m->mainMenuPanel_barnSheepsButton.get() : nullptr;
}

// The barn panel's first sheep button, once the panel has made them.
eng::Node* FirstSheepButton(const Page& p) {
  MainScript* h = p->hub();
  SheepsInventoryManagerScript* barn = h ? h->sheepsInventoryManagerScript.get() : nullptr;
  return barn && !barn->createdBarnPanelSheepButtons.empty() ? barn->createdBarnPanelSheepButtons.front().get()
                                                              : nullptr;
}

eng::Node* ItemInventoryPanel(const Page& p) {
  MainScript* h = p->hub();
  return h ? h->ItemInventoryPanelTransform.get() : nullptr;
}

// The main menu's farm button, pointed at until the farm view opens (pages 0 and 1).
void PointAtFarmViewButton(const Page& p, TextPair text) {
  if (p->page == 0) {
    p->Text(text, kOk);
    p->GoToNextOnButton();
    p->Highlight(FarmViewButton(p), kMenuButtonMask, kMenuButtonMask);
  }
  // Set on both pages: the button press on page 0 starts page 1, which must point at the same
  // place and wait for the same view.
  p->Hint(FarmViewButton(p), 1);
  if (p->page == 0)
    p->WaitThenHide(p->FarmViewOpen(), 2);
  else
    p->WaitThenReplace(p->FarmViewOpen(), 2);
}

// The returned check reads the saved buildings afresh at each poll, so it turns true when
// construction starts after the page was shown. The hub is held by Ref and tested each time, and
// missing player data counts as not in construction.
std::function<bool()> FarmHouseInConstruction(const Page& p) {
  eng::Ref<MainScript> hub(p->hub());
  return [hub] {
    if (!hub || !hub->GetPlayerData().saved_user_buildings_info) return false;
    for (const auto& b : hub->GetPlayerData().saved_user_buildings_info->user_buildings_info)
      if (b.building_type == 1 && b.in_construction) return true;
    return false;
  };
}

// A tile pointed at until its box opens: page `first` speaks, the page after it is silent.
void PointAtTile(const Page& p, int first, eng::Node* tile, int boxKind, float zoom, TextPair text) {
  p->UnlockMap();
  if (p->page == first) {
    p->FreeClicks();
    p->Text(text, kNext);
    p->GoToNextOnButton();
    p->Focus(tile, 1, zoom, true);
  }
  p->Hint(tile, kTileHint);
  if (p->page == first) {
    // Clears the last box kind before waiting. Without this, a box of the same kind opened earlier
    // would end the page at once. The silent page does not clear it, so a box opened around the
    // button press still counts.
    p->ForgetBox();
    p->WaitThenHide(p->BoxOpened(boxKind), first + 2);
  } else {
    p->WaitThenReplace(p->BoxOpened(boxKind), first + 2);
  }
}

// The box's skin button, then the skin chooser: the tutorial ends silently.
void PointAtSkinButton(const Page& p, const char* tag) {
  p->UnlockMap();
  // RowHint searches the rows of the box opened last, so this page must come after a BoxOpened
  // wait.
  p->RowHint(tag);
  // The next number, 3 for the building skins and 5 for the fence, has no page in those tutorials,
  // so opening the chooser brings up no further text.
  p->WaitThenReplace(p->PanelOpen(ItemInventoryPanel(p)), p->page + 1);
  p->EndSilent();
}

// The extra building that has a skin to change: the first built one, looked up at every page.
eng::Node* BuiltExtraBuildingTile(const Page& p) {
  MainScript* h = p->hub();
  if (!h || !h->GetPlayerData().saved_user_buildings_info) return nullptr;
  // The first extra building with a level above 0 decides. If its slot index is negative the
  // result is null, and later buildings are not tried.
  for (const auto& b : h->GetPlayerData().saved_user_buildings_info->user_buildings_info)
    if (b.building_type == 6 && b.level > 0)
      return b.building_slot_index >= 0 ? ExtraTile(p, static_cast<size_t>(b.building_slot_index)) : nullptr;
  return nullptr;
}

// What the trash pages compare against: taken at every page run.
struct TrashSnapshot {
  int trashCount = 0;
  size_t props = 0;
};

TrashSnapshot TakeTrashSnapshot(const Page& p) {
  TrashSnapshot snap;
  MainScript* h = p->hub();
  // Without a user the count stays 0, and the comparison then rests on the props.
  if (h && h->GetPlayerData().appUser) snap.trashCount = h->GetPlayerData().appUser->pellowvarne_user.current_trash_count;
  if (FarmManagerScript* f = p->farm()) {
    snap.props = f->createdTrashPropsList.size();
    // A side effect of taking the snapshot: each page run of the trash tutorial also sets the
    // farm's time of the last spawn point move to now. Calling this less often would change that
    // as well.
    f->last_time_trash_spawn_points_moved = p->Now();
  }
  return snap;
}

// True as soon as either count is below the snapshot. With 5 trash and 3 props at the start, a
// user count of 4 is enough, and so are 2 props. The snapshot is captured by value and stays fixed
// while the counts are read live.
std::function<bool()> TrashCollected(const Page& p, TrashSnapshot snap) {
  eng::Ref<MainScript> hub(p->hub());
  return [hub, snap] {
    if (!hub) return false;
    const auto& user = hub->GetPlayerData().appUser;
    if (user && user->pellowvarne_user.current_trash_count < snap.trashCount) return true;
    FarmManagerScript* f = hub->farmManagerScript.get();
    return f && f->createdTrashPropsList.size() < snap.props;
  };
}

eng::Node* FirstTrashProp(const Page& p) {
  FarmManagerScript* f = p->farm();
  return f && !f->createdTrashPropsList.empty() ? f->createdTrashPropsList.front().get() : nullptr;
}

bool PremiumPlayer(const Page& p) {
  MainScript* h = p->hub();
  return h && h->GetPlayerData().appUser && h->GetPlayerData().appUser->top_vip_tier > 0;
}

}  // namespace

// Pages run 0 or 1, then 2, 3, 4, 5, perhaps 6, then 7. Opening the farm view skips the rest of
// the first pair, and opening the farm house box skips the silent page 6.
eng::Task<> FirstFarmHouseUpgradePages(Page p) {
  FarmManagerScript* f = p->farm();
  switch (p->page) {
    case 0:
    case 1:
      PointAtFarmViewButton(p, kOpenFarm);
      break;
    case 2:
      p->Text(kFarmWelcome, kLabel1a);
      p->GoToNextOnButton();
      break;
    case 3:
      p->UnlockMap();
      // FocusFit gives the camera point as both target and area to fit, with zoom 0, instead of
      // using a zoom number as the tile pages do.
      p->FocusFit(f ? f->wideViewAutoCameraPoint.get() : nullptr, 1.5f);
      p->Text(kFarmWide, kLabel1b);
      p->GoToNextOnButton();
      break;
    case 4:
      p->FocusFit(f ? f->farmViewAutoCameraPoint.get() : nullptr, 1);
      p->Text(kFarmHouseFirst, kFinish);
      p->GoToNextOnButton();
      break;
    case 5:
      p->Highlight(FarmHouseTile(p), 50, 50);
      p->FocusFit(f ? f->farmViewAutoCameraPoint.get() : nullptr, 1);
      p->Text(kTapFarmHouse, kOk);
      p->GoToNextOnButton();
      p->Hint(FarmHouseTile(p), kTileHint);
      // Same rule as in PointAtTile: forget the last box before waiting for kind 1, or a farm
      // house box opened before this page would count as the answer.
      p->ForgetBox();
      p->WaitThenHide(p->BoxOpened(1), 7);
      break;
    case 6:
      p->UnlockMap();
      p->Hint(FarmHouseTile(p), kTileHint);
      p->WaitThenReplace(p->BoxOpened(1), 7);
      break;
    case 7:
      p->UnlockMap();
      p->FreeClicks();
      p->Text(kUpgradeFarmHouse, kOk);
      p->GoToNextOnButton();
      // Needs the rows of the farm house box, which is why this page follows the wait for that
      // box.
      p->RowHint(FarmManagerScript::UpgradeButtonTag);
      // The finish is recorded when this page is shown, not when the upgrade starts. The wait
      // below leads to 9 and the button to 8, and neither has a case here.
      p->EndKeepText();
      p->WaitThenHide(FarmHouseInConstruction(p), 9);
      break;
    default:
      break;
  }
  co_return;
}

eng::Task<> ExtraBuildingSlotPages(Page p) {
  // The first slot in the farm's list is the one shown. If it is missing, Focus and Hint do
  // nothing and the texts still appear.
  eng::Node* tile = ExtraTile(p, 0);
  if (p->page == 0) {
    p->Text(kExtraSlot, kNext);
    p->GoToNextOnButton();
    p->UnlockMap();
    p->Focus(tile, 1, 26, true);
  } else if (p->page == 1) {
    p->FreeClicks();
    p->Text(kExtraSlotBuild, kFinish);
    p->GoToNextOnButton();
    p->UnlockMap();
    p->Focus(tile, 1, 13, false);
    p->Hint(tile, kTileHint);
    // Sets the recorded end time 2 seconds ahead: shown at time 100, the tutorial counts as ended
    // at 102.
    p->EndKeepText(2);
  }
  co_return;
}

eng::Task<> BarnAndSheepsPanelPages(Page p) {
  FarmManagerScript* f = p->farm();
  eng::Node* barn = f ? NodeOf(f->barnBottomTileScript) : nullptr;
  MainScript* h = p->hub();
  auto barnPanelOpen = p->PanelOpen(h ? h->barnSheepsPanelTransform.get() : nullptr);
  switch (p->page) {
    case 0:
      p->Text(kBarn, kNext);
      p->GoToNextOnButton();
      p->UnlockMap();
      p->Focus(barn, 1, 20, true);
      break;
    case 1:
      p->FreeClicks();
      p->Text(kBarnTap, kFinish);
      p->GoToNextOnButton();
      p->Focus(barn, 1, 15, false);
      p->Hint(barn, kTileHint);
      // A barn box opened during page 0 must not count, so the memory is cleared just before the
      // wait for kind 2.
      p->ForgetBox();
      p->WaitThenHide(p->BoxOpened(2), 3);
      break;
    case 2:
      p->UnlockMap();
      p->Hint(barn, kTileHint);
      p->WaitThenReplace(p->BoxOpened(2), 3);
      break;
    case 3:
      p->UnlockMap();
      p->FreeClicks();
      p->Text(kBarnPanel, kOk);
      p->GoToNextOnButton();
      // The barn button is a row of the barn's box, so the box has to be opened by the pages
      // before. Page 4 looks the row up again for its own hint.
      p->RowHint(FarmManagerScript::BarnButtonTag);
      p->WaitThenHide(barnPanelOpen, 5);
      break;
    case 4:
      p->RowHint(FarmManagerScript::BarnButtonTag);
      p->WaitThenReplace(barnPanelOpen, 5);
      break;
    case 5:
      p->Text(kBarnSheep, kNext);
      p->GoToNextOnButton();
      break;
    case 6:
      p->Text(kBarnSheepMore, kFinish);
      p->GoToNextOnButton();
      break;
    // Pages 5 and 6 are left by their buttons, and the finish is sent here. A player who stops
    // earlier has not finished the tutorial.
    case 7:
      p->EndClose();
      break;
    default:
      break;
  }
  co_return;
}

eng::Task<> FarmHouseSkinPages(Page p) {
  if (p->page <= 1) PointAtTile(p, 0, FarmHouseTile(p), 1, 20, kFarmHouseSkin);
  if (p->page == 2) PointAtSkinButton(p, FarmManagerScript::SkinsButtonTag);
  co_return;
}

eng::Task<> ExtraBuildingSkinPages(Page p) {
  // The wait asks for box kind 6, which does not name a slot, so the box of another extra building
  // leads on to page 2 as well.
  if (p->page <= 1) PointAtTile(p, 0, BuiltExtraBuildingTile(p), 6, 20, kExtraSkin);
  if (p->page == 2) PointAtSkinButton(p, FarmManagerScript::SkinsButtonTag);
  co_return;
}

eng::Task<> SheepSkinPages(Page p) {
  MainScript* h = p->hub();
  auto barnOpen = p->PanelOpen(h ? h->barnSheepsPanelTransform.get() : nullptr);
  auto chooserOpen = p->PanelOpen(ItemInventoryPanel(p));
  switch (p->page) {
    case 0:
      p->Text(kSheepSkin, kOk);
      p->GoToNextOnButton();
      p->Highlight(BarnSheepsButton(p), kMenuButtonMask, kMenuButtonMask);
      p->Hint(BarnSheepsButton(p), 1);
      p->WaitThenHide(barnOpen, 2);
      break;
    case 1:
      p->Hint(BarnSheepsButton(p), 1);
      p->WaitThenReplace(barnOpen, 2);
      break;
    case 2:
      // The panel draws its sheep buttons in the frame it opens.
      co_await eng::EndOfFrame{};
      // The first sheep button is looked up after these waits, since the list could still be empty
      // when the page starts.
      co_await eng::NextFrame{};
      p->FreeClicks();
      p->Text(kSheepSkinChoose, kNext);
      p->GoToNextOnButton();
      // With no sheep button the hint is left out, but the text, the button and the wait for the
      // chooser remain.
      if (eng::Node* first = FirstSheepButton(p)) p->Hint(first, 1);
      p->WaitThenHide(chooserOpen, 4);
      break;
    case 3:
      if (eng::Node* first = FirstSheepButton(p)) p->Hint(first, 1);
      p->WaitThenReplace(chooserOpen, 4);
      // Once the player has pressed the button on page 2, the tutorial counts as finished here,
      // whether or not the chooser is opened.
      p->EndClose();
      break;
    // Reached straight from page 2 when a sheep is tapped before the button, so it needs its own
    // ending.
    case 4:
      p->EndClose();
      break;
    default:
      break;
  }
}

eng::Task<> FenceSkinPages(Page p) {
  FarmManagerScript* f = p->farm();
  JumpingAreaManagerScript* area = f ? f->jumpingAreaManagerScript.get() : nullptr;
  eng::Node* fence = area ? area->fenceHolderTransform.get() : nullptr;
  if (p->page <= 1) PointAtFarmViewButton(p, kOpenFarm);
  // The fence has no tile of its own here, so its holder node is passed instead, with box kind 11.
  // First is 2 because pages 0 and 1 are taken by the farm view button.
  if (p->page == 2 || p->page == 3) PointAtTile(p, 2, fence, 11, 22, kFenceSkin);
  if (p->page == 4) PointAtSkinButton(p, FarmManagerScript::FenceSkinsButtonTag);
  co_return;
}

eng::Task<> CollectTrashPages(Page p) {
  // Taken before anything is awaited, so on page 2 trash collected during the 5 second pause also
  // counts, and the wait set up afterwards is met at once.
  const TrashSnapshot snap = TakeTrashSnapshot(p);
  if (p->page == 0) {
    p->FreeClicks();
    p->Text(PremiumPlayer(p) ? kTrashPremium : kTrash, kFinish);
    p->GoToNextOnButton();
    p->UnlockMap();
    p->Focus(FirstTrashProp(p), 2, 12, true);
    p->Hint(FirstTrashProp(p), kTrashHint);
    // Ends the first pair of pages when one piece is gone. The page it leads to takes a new
    // snapshot, so the next wait needs another piece.
    p->WaitThenHide(TrashCollected(p, snap), 2);
    // Finished at the server from here on, so a restart does not repeat it.
    if (TutorialManagerScript* m = p->manager.get()) m->SetUserFinishedTutorialStateRequestToServer(p->name, true);
  } else if (p->page == 1) {
    p->UnlockMap();
    p->Hint(FirstTrashProp(p), kTrashHint);
    p->WaitThenReplace(TrashCollected(p, snap), 2);
  } else if (p->page == 2) {
    p->UnlockMap();
    co_await eng::Seconds{5};
    p->FreeClicks();
    p->Text(kTrashMore, kFinish);
    p->GoToNextOnButton();
    FarmManagerScript* f = p->farm();
    // Looked up after the pause, since the first prop may have been collected by then. With no
    // prop left the map moves to the wide view instead.
    if (eng::Node* prop = FirstTrashProp(p)) {
      p->Focus(prop, 2, 12, false);
      p->Hint(prop, kTrashHint);
    } else {
      p->FocusFit(f ? f->wideViewAutoCameraPoint.get() : nullptr, 2);
    }
    p->WaitThenReplace(TrashCollected(p, snap), 3);
    // Page 0 has already told the server, so this sets the local end state without sending again.
    p->MarkEnded(0, false);
  }
}

}  // namespace sheep
