// The star map: 30 points for the user's stars summed over the certificates,
// the awards hung on them, the counters and purchase hints the same draw
// keeps, and the claims of the decoration skins the awards give.
#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/app_call.h"
#include "core/main_script.h"
#include "core/player_data.h"
#include "core/server_answers.h"
#include "core/user_base_functions_script.h"
#include "engine/gfx/color.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout.h"
#include "farm/buildings_database_script.h"
#include "farm/decorations_manager_script.h"
#include "farm/farm_cert_stars_script.h"
#include "farm/farm_manager_script.h"
#include "market/market_manager_script.h"
#include "protocol/certificates.h"
#include "protocol/farm.h"
#include "ui/easy_find_in_parent.h"
#include "ui/text_pair.h"
#include "ui/tolvern_warning_manager.h"

namespace sheep {
namespace {

namespace wire = protocol::certificates;
namespace award = protocol::farm;
using Row = TolvernWarningManager_TextObject;

// How a point looks, reached or ahead.
struct PointLook {
  // The circle colour is also given to part 3 of the box; the number colour goes only to the text
  // in part 2.
  eng::Color circle, number;
  // connectorLeft is the connector's inset from its parent's left edge, so 50 starts the line
  // nearer that edge than 89 does.
  float gridAlpha, connectorLeft;
};
constexpr PointLook kReached{eng::Color::FromBytes(200, 222, 164), eng::Color::FromBytes(51, 51, 51), 1.f, 50};
constexpr PointLook kAhead{eng::Color::FromBytes(165, 188, 128), eng::Color::FromBytes(150, 176, 127), 0.65f, 89};
// Right insets of the connector. The negative one lets the line run 9 units past its parent's
// right edge.
constexpr float kConnectorRightToNext = 18, kConnectorRightEnd = -9;
// A box with 5 or 6 awards becomes 330 wide, one with 7 or 8 becomes 430.
constexpr float kPointBaseWidth = 230, kExtraWidthPerTwoAwards = 100;
constexpr int kAwardsWithoutWidening = 4;

// A failed claim is not kept: the next draw claims again.
constexpr ModularApiCallOptions kClaimOptions{.auto_add_to_failed_requests = false,
                                              .show_internal_and_request_errors = false,
                                              .without_auth = false,
                                              .wait_if_no_user_data = true,
                                              .auto_reject_if_already_waiting_user_data = false};
constexpr eng::Color kPlainTint = eng::Color::FromBytes(46, 55, 63, 255);
constexpr eng::Color kBuildingTint = eng::Color::FromBytes(73, 62, 44, 255);
constexpr eng::Color kSkinTint = eng::Color::FromBytes(92, 29, 73, 255);

// The three helpers below accept a null node, and the two setters also a node without the
// component, so a box that lacks a part is drawn without it.
void SetText(eng::Node* node, const std::string& text) {
  if (auto* t = node ? node->Get<eng::ui::Text>() : nullptr) t->SetText(text);
}
void SetColor(eng::Node* node, eng::Color c) {
  if (auto* g = node ? node->Get<eng::ui::Graphic>() : nullptr) g->color = c;
}
eng::RectTransform* RectOf(eng::Node* node) { return node ? node->rect() : nullptr; }

// The edge offsets of a rect stretched along x: left from the parent's left
// edge inwards, right from its right edge inwards.
void SetHorizontalOffsets(eng::RectTransform& rt, std::optional<float> left, std::optional<float> right) {
  // On a stretched axis sizeDelta is the width minus the parent's, so it is usually negative. With
  // pivot 0.5, position 0 and sizeDelta -20, minX is 10 and maxX is -10: an inset of 10 on both
  // sides.
  const float width = rt.sizeDelta().x, pivot = rt.pivot().x;
  float minX = rt.anchoredPosition().x - width * pivot;
  float maxX = minX + width;
  if (left) minX = *left;
  // The right inset counts inwards while maxX counts to the right, hence the sign change: 18
  // becomes -18.
  if (right) maxX = -*right;
  // Size and position have to change together, because the pivot lies between the two edges.
  // Continuing the example with left = 50: the size becomes -60 and the position 50 - 30 = 20,
  // which leaves the right edge at -10.
  rt.SetSizeDelta({maxX - minX, rt.sizeDelta().y});
  rt.SetAnchoredPosition({minX + (maxX - minX) * pivot, rt.anchoredPosition().y});
}
float RightOffset(const eng::RectTransform& rt) {
  // The same right edge as maxX above, with its sign turned: position 0, size -20 and pivot 0.5
  // give an inset of 10.
  return -(rt.anchoredPosition().x + rt.sizeDelta().x * (1 - rt.pivot().x));
}

void ColourPoint(FarmCertStarsScript& certs, eng::Node& box, int index, int total) {
  // The index starts at 0 and total is a count, so 3 stars reach indexes 0 to 2, which show the
  // numbers 1 to 3.
  const bool reached = index < total;
  const PointLook& look = reached ? kReached : kAhead;
  // The part numbers are a contract with the prototype: 0 circle, 1 connector, 2 number, 3 a
  // second graphic in the circle's colour, 4 award grid, 5 award template. Reordering the parts
  // there breaks this function and DrawPointAwards.
  eng::Node* circle = PartOf(&box, 0);
  SetColor(circle, look.circle);
  if (auto* image = circle ? circle->Get<eng::ui::Image>() : nullptr)
    image->sprite = reached ? certs.circleVector : certs.emptyCircleVector;
  SetColor(PartOf(&box, 3), look.circle);
  SetText(PartOf(&box, 2), std::to_string(index + 1));
  SetColor(PartOf(&box, 2), look.number);
  if (eng::Node* grid = PartOf(&box, 4))
    if (auto* group = grid->Get<eng::ui::OpacityGroup>()) group->SetAlpha(look.gridAlpha);
  eng::Node* connector = PartOf(&box, 1);
  if (!connector) return;
  const bool last = index == FarmCertStarsScript::kStarMapPoints - 1;
  // The inset of 18 is for a reached point whose successor is reached too. With 3 stars, indexes 0
  // and 1 get it; index 2 and the points ahead get -9.
  const float right = reached && index < total - 1 ? kConnectorRightToNext : kConnectorRightEnd;
  if (auto* rt = RectOf(connector)) SetHorizontalOffsets(*rt, look.connectorLeft, right);
  // The last point has no successor on the map, so its connector is hidden, unless the total
  // exceeds the number of points: with 30 points, from 31 stars on.
  connector->SetActive(!(last && !(reached && index < total - 1)));
}

}  // namespace

// The road batch table is built before the draw, which ends with RefreshRoadBatchState. The draw
// is a routine and may still be waiting for award pictures when ShowOpenedRoadBatches runs.
void FarmCertStarsScript::Start() {
  lastCalculatedFarmCertStarCount = 0;
  BuildRoadBatchTable();
  ReDrawCurrentStarsMap(false, false, false);
  ShowOpenedRoadBatches();
}

eng::RoutineHandle FarmCertStarsScript::ReDrawCurrentStarsMap(bool force_rebuild, bool force_reposition,
                                                              bool called_from_user_refresh) {
  return StartRoutine(ReDrawCurrentStarsMapRoutine(force_rebuild, force_reposition, called_from_user_refresh),
                      "ReDrawCurrentStarsMap");
}

// With only the third flag set, the map scrolls to the user's place if the star total has changed,
// and otherwise stays where the user left it.
void FarmCertStarsScript::ReDrawCurrentStarsMapCallFromUserRefresh() { ReDrawCurrentStarsMap(false, false, true); }

void FarmCertStarsScript::RebuildStarMapPointBoxes() {
  eng::Node* templ = starMapPointBoxPrototype.get();
  // Destroyed at the end of the phase: hidden now so this draw does not see them.
  for (eng::Ref<eng::Node>& box : starMapPointBoxes)
    if (box) {
      box->SetActive(false);
      eng::Destroy(*box);
    }
  starMapPointBoxes.clear();
  // Without a prototype the list stays empty, so the draw has no boxes to visit and the next draw
  // tries to build them again.
  if (!templ) return;
  // The prototype itself must not show as an extra point; each clone is switched on after it is
  // made.
  templ->SetActive(false);
  for (int i = 0; i < kStarMapPoints; ++i) {
    eng::Node& box = eng::Instantiate(*templ, templ->parent());
    box.SetActive(true);
    starMapPointBoxes.emplace_back(&box);
  }
  UpdateStarMapContentWidth();
}

// The content is as wide as all the points, their widening and the layout's padding. With a
// prototype 230 wide, 30 points, no padding and one point with 5 awards, that is 100 + 6900 =
// 7000.
void FarmCertStarsScript::UpdateStarMapContentWidth() {
  eng::RectTransform* content = RectOf(starMapParentContentTransform.get());
  // The prototype gives the plain width because DrawPointAwards widens only its clones.
  eng::RectTransform* point = RectOf(starMapPointBoxPrototype.get());
  if (!content || !point) return;
  float margins = 0;
  if (auto* layout = starMapHorizontanLayoutGroup ? starMapHorizontanLayoutGroup->Get<eng::ui::LayoutGroup>() : nullptr)
    margins = layout->padding.left + layout->padding.right;
  content->SetSizeWithCurrentAnchors(eng::Axis::Horizontal,
                                     starMapExtraWidth + kStarMapPoints * point->size().x + margins);
}

eng::Task<> FarmCertStarsScript::ReDrawCurrentStarsMapRoutine(bool force_rebuild, bool force_reposition,
                                                              bool called_from_user_refresh) {
  MainScript* hub = mainscript.get();
  FarmManagerScript* farm = hub ? hub->farmManagerScript.get() : nullptr;
  // Star counts come from the farm manager, so without it nothing is drawn, counted or claimed.
  if (!farm) co_return;
  // DrawPointAwards adds to both sums point by point, so they must start from zero in each draw or
  // the content would grow with every redraw.
  starMapExtraWidth = starMapExtraWidthReached = 0;
  // The list is empty on the first draw, so the size test builds the boxes then without the flag.
  if (force_rebuild || starMapPointBoxes.size() != static_cast<size_t>(kStarMapPoints)) RebuildStarMapPointBoxes();
  std::vector<CertStarStatus> statuses;
  int total = 0;
  // The statuses keep the order of kCertificates; ShowStarCountersAndHints matches them by
  // position with its lists of texts and buttons.
  for (const CertificateEntry& cert : kCertificates) {
    statuses.push_back(farm->GetCertStarNeeds(cert.name));
    total += statuses.back().stars;
  }
  // This comparison needs the previous total, so it must stay ahead of the assignment below. A
  // refresh from 4 to 5 stars scrolls the map; one that finds 4 again does not.
  if (called_from_user_refresh && total != lastCalculatedFarmCertStarCount) force_reposition = true;
  lastCalculatedFarmCertStarCount = total;
  // A copy, because the loop can suspend and another draw may clear and refill the member list
  // meanwhile. The references of boxes destroyed by then read as null and are skipped.
  const std::vector<eng::Ref<eng::Node>> boxes = starMapPointBoxes;
  for (int i = 0; i < static_cast<int>(boxes.size()); ++i) {
    eng::Node* box = boxes[static_cast<size_t>(i)].get();
    if (!box) continue;
    ColourPoint(*this, *box, i, total);
    // Points are awaited one after another, so both width sums are complete when the loop ends.
    eng::Task<> awards = DrawPointAwards(*box, i, i < total);
    co_await awards;
  }
  // A rebuild has already set a width, but before the extra widths were known.
  UpdateStarMapContentWidth();
  eng::RectTransform* content = RectOf(starMapParentContentTransform.get());
  eng::RectTransform* point = RectOf(starMapPointBoxPrototype.get());
  // The first draw positions the map without being asked. The flag is set only once both rects
  // exist, so a draw that lacks one leaves the job to the next.
  if ((force_reposition || !starMapPositionedOnce) && content && point) {
    // Moves the content left by the reached points before the newest one, plus their widening.
    // With 5 stars, points 230 wide and 100 of reached widening: -920 - 100 = -1020. With no stars
    // the product is +230, and the cap of 0 keeps the content from moving right.
    const float x = std::min(
        0.f, -point->size().x * static_cast<float>(lastCalculatedFarmCertStarCount - 1) - starMapExtraWidthReached);
    content->SetAnchoredPosition({x, content->anchoredPosition().y});
    starMapPositionedOnce = true;
  }
  ShowStarCountersAndHints(statuses, total);
  RefreshRoadBatchState(false);
  if (DecorationsManagerScript* decorations = mainscript ? mainscript->decorationsManagerScript.get() : nullptr)
    decorations->RefreshDecorationShippingBox();
  // Comes after the total is stored, because the check compares each award's level with
  // lastCalculatedFarmCertStarCount.
  CheckForUnclaimedDecorationSkinAwards();
}

eng::Task<> FarmCertStarsScript::DrawPointAwards(eng::Node& boxNode, int index, bool reached) {
  // The box may be destroyed by a rebuild while a picture is being looked up; this reference lets
  // the loop notice.
  eng::Ref<eng::Node> box = &boxNode;
  eng::Node* grid = PartOf(&boxNode, 4);
  eng::Ref<eng::Node> templ = PartOf(&boxNode, 5);
  if (!grid || !templ) co_return;
  // The template lives in the same grid as its clones and must survive, so the old awards are
  // cleared around it.
  for (eng::Node* child : grid->Children())
    if (child != templ.get()) {
      child->SetActive(false);  // gone at the end of the phase; out of the grid's fit now
      eng::Destroy(*child);
    }
  MainScript* hub = mainscript.get();
  if (!hub) co_return;
  const auto& table = hub->GetPlayerData().farm_cert_stars_info;
  if (!table || index >= static_cast<int>(table->cert_rewards_for_levels.size())) co_return;
  // Copied out of the player data, which may be replaced while the routine waits for a picture.
  std::vector<FarmCertStarAward> awards;
  for (const FarmCertStarAward& a : table->cert_rewards_for_levels)
    if (a.for_level == index + 1) awards.push_back(a);
  if (awards.size() > static_cast<size_t>(kAwardsWithoutWidening)) {
    // Each started pair beyond four adds one step: 5 awards give ceil(0.5) = 1 step, 7 give
    // ceil(1.5) = 2 steps, or 200.
    const float extra =
        std::ceil(static_cast<float>(awards.size() - kAwardsWithoutWidening) * 0.5f) * kExtraWidthPerTwoAwards;
    starMapExtraWidth += extra;
    // Kept apart because the scroll position counts only the widening of points already reached,
    // while the content width counts it all.
    if (reached) starMapExtraWidthReached += extra;
    if (auto* rt = RectOf(&boxNode)) rt->SetSizeWithCurrentAnchors(eng::Axis::Horizontal, kPointBaseWidth + extra);
  }
  eng::Ref<FarmCertStarsScript> self = this;
  for (const FarmCertStarAward& a : awards) {
    // Checked on each turn, since the lookup of the previous award may have suspended and the box
    // may be gone.
    if (!box || !templ) co_return;
    eng::Node& clone = eng::Instantiate(*templ, templ->parent());
    eng::Ref<eng::Node> item = &clone;
    eng::Node* count = PartOf(&clone, 0);
    eng::Node* icon = PartOf(&clone, 1);
    // Decorations and road batches show their count even when it is 1; other kinds show it only
    // from 2 upwards.
    if (a.award_type == award::kAwardDecoration || a.award_type == award::kAwardRoadBatch || a.award_count > 1) {
      SetText(count, std::to_string(a.award_count));
    } else {
      if (count) count->SetActive(false);
      if (auto* rt = RectOf(icon)) SetHorizontalOffsets(*rt, -RightOffset(*rt), std::nullopt);
    }
    eng::Task<AwardSprite> lookup = GetAwardSpriteForCertAwardType(a.award_type, a.secondary_type);
    AwardSprite picture = co_await lookup;
    // Another draw may have destroyed this clone during the lookup, or the component itself may be
    // gone. The raw pointers taken before the wait are therefore not used again; the icon is found
    // anew through item.
    if (!item || !self) co_return;
    eng::Node* shownIcon = PartOf(item.get(), 1);
    if (auto* image = shownIcon ? shownIcon->Get<eng::ui::Image>() : nullptr) image->sprite = picture.sprite;
    SetColor(PartOf(item.get(), 2), picture.tint);
    // Activated after the sprite and tint are set.
    item->SetActive(true);
    if (auto* button = item->Get<eng::ui::Button>()) {
      // Listeners that came along with the template are dropped, so a click opens one dialog.
      button->onClick.RemoveAll();
      // The award and its reached state are stored by value as of this draw. The component is held
      // through a reference that is tested on the click, as the button may outlive it.
      button->onClick.Add([self, a, reached] {
        if (FarmCertStarsScript* certs = self.get()) certs->OpenPreRewardInfo(a, reached);
      });
    }
  }
}

void FarmCertStarsScript::ShowStarCountersAndHints(const std::vector<CertStarStatus>& statuses, int total) {
  SetText(mapCertSignStarCountText.get(), std::to_string(total));
  bool any = false;
  for (size_t i = 0; i < statuses.size(); ++i) {
    // Affordability counts only while the certificate still has a star to gain.
    const bool canBuy = statuses[i].hasNextStar && statuses[i].canBuyNextStar;
    any = any || canBuy;
    // The interface lists may be shorter than the list of certificates; those beyond the end still
    // count towards `any`.
    if (i < certListViewStarCountTexts.size())
      SetText(certListViewStarCountTexts[i].get(), std::to_string(statuses[i].stars));
    if (i < certAllViewListButtonEasyFinds.size() && certAllViewListButtonEasyFinds[i])
      if (eng::Node* badge = PartOf(certAllViewListButtonEasyFinds[i].get(), 2)) badge->SetActive(canBuy);
  }
  anyCertificatePurchaseAvailable = any;
  FarmManagerScript* farm = mainscript ? mainscript->farmManagerScript.get() : nullptr;
  if (!farm) return;
  eng::Ref<FarmCertStarsScript> self = this;
  // Stays empty when no star can be bought; the icon call below is made in both cases, so each
  // draw updates the sign.
  std::function<void()> open;
  if (any)
    open = [self] {
      if (FarmCertStarsScript* certs = self.get()) certs->OpenFarmCertsPanelFromSign();
    };
  farm->ShowBuildingTopIcons(any, 7, FarmManagerScript::kCertificateIcon, std::move(open), 0);
}

void FarmCertStarsScript::OpenFarmCertsPanelFromSign() { OpenFarmCertsPanel(); }

// The type is taken by value because the coroutine can outlive the caller's string. Only a
// decoration skin asks the catalogue and may wait; the other kinds return a fixed sprite, and an
// unknown type returns no sprite with the plain tint.
eng::Task<FarmCertStarsScript::AwardSprite> FarmCertStarsScript::GetAwardSpriteForCertAwardType(std::string award_type,
                                                                                               int secondary_type) {
  if (award_type == award::kAwardDecoration) co_return AwardSprite{decorationIconSprite, kPlainTint};
  if (award_type == award::kAwardRoadBatch) co_return AwardSprite{roadBatchIconSprite, kPlainTint};
  if (award_type == award::kAwardGemMine) co_return AwardSprite{gemMineCartIconSprite, kBuildingTint};
  if (award_type == award::kAwardTollBooth) co_return AwardSprite{tollBoothIconSprite, kBuildingTint};
  if (award_type == award::kAwardHotel) co_return AwardSprite{hotelIconSprite, kBuildingTint};
  if (award_type != award::kAwardDecorationSkin) co_return AwardSprite{nullptr, kPlainTint};
  FarmManagerScript* farm = mainscript ? mainscript->farmManagerScript.get() : nullptr;
  BuildingsDatabaseScript* catalogue = farm ? farm->buildingDatabaseScript.get() : nullptr;
  // No picture can be found, but the award keeps the tint of its kind.
  if (!catalogue) co_return AwardSprite{nullptr, kSkinTint};
  eng::Task<SkinSpriteLookup> lookup = catalogue->GetSpriteForBuilding(GenericType::Decoration, 0, secondary_type);
  SkinSpriteLookup found = co_await lookup;
  co_return AwardSprite{found.sprite, kSkinTint};
}

namespace {

// One award kind's dialog: title, explanation, and what the image row shows.
struct AwardDialog {
  const char* type;
  // `second` is shown only by the DrumRoller and ShippingBox dialogs, so the other entries leave
  // it as kNone.
  TextPair header, text, second;
  enum class Picture { DrumRoller, ShippingBox, BuildingTemplate, BuildingPicture, SkinPicture } picture;
  // Passed to the catalogue for the two building pictures; the other entries set 0 and do not read
  // it.
  int buildingKind;
};
constexpr TextPair kNone{"", ""};
constexpr TextPair kSharedBuildingText{"Build it from the farm view once you have reached this point.",
                                       "cert_award_building_shared"};
// One entry per award kind. A new kind needs an entry here, or a click on it opens nothing, and a
// branch in GetAwardSpriteForCertAwardType, or it has no icon.
constexpr AwardDialog kAwardDialogs[] = {
    {award::kAwardRoadBatch,
     {"New roads", "cert_award_road_batch_header"},
     {"Each road batch opens more of your farm.", "cert_award_road_batch_text"},
     {"Build them with the drum roller.", "cert_award_road_batch_second"},
     AwardDialog::Picture::DrumRoller, 0},
    {award::kAwardDecoration,
     {"More decorations", "cert_award_decoration_header"},
     {"You may place more decorations on your farm.", "cert_award_decoration_text"},
     {"New decorations arrive in the shipping box.", "cert_award_decoration_second"},
     AwardDialog::Picture::ShippingBox, 0},
    {award::kAwardGemMine,
     {"Gem mine", "cert_award_gem_mine_header"},
     {"The gem mine digs gems for you every day.", "cert_award_gem_mine_text"},
     kNone, AwardDialog::Picture::BuildingTemplate, 8},
    {award::kAwardTollBooth,
     {"Toll booth", "cert_award_toll_booth_header"},
     {"The toll booth earns cash from every visitor.", "cert_award_toll_booth_text"},
     kNone, AwardDialog::Picture::BuildingPicture, 9},
    {award::kAwardHotel,
     {"Hotel", "cert_award_hotel_header"},
     {"The hotel earns cash from its guests.", "cert_award_hotel_text"},
     kNone, AwardDialog::Picture::BuildingPicture, 10},
    {award::kAwardDecorationSkin,
     {"Decoration skin", "cert_award_decoration_skin_header"},
     {"A special decoration for your farm.", "cert_award_decoration_skin_text"},
     kNone, AwardDialog::Picture::SkinPicture, 0},
};
constexpr TextPair kReachedText{"You have earned this award.", "cert_award_reached"};
constexpr TextPair kAheadText{"Collect more certificate stars to earn this award.", "cert_award_ahead"};
constexpr TextPair kOk{"OK", "cert_award_ok"};
constexpr float kDrumRollerHeight = 200, kShippingBoxHeight = 160, kBuildingHeight = 575;
// Building dialogs all show this one skin, whichever the user has.
constexpr int kShownBuildingSkin = 2;

const AwardDialog* FindAwardDialog(const std::string& type) {
  for (const AwardDialog& d : kAwardDialogs)
    if (type == d.type) return &d;
  return nullptr;
}

// Width over height, so a scale of 3 by 2 gives 1.5. A missing entry or a zero height gives 0 in
// place of a division by zero.
float AspectOf(const BuildingDatabaseObject* entry) {
  return entry && entry->scale.y != 0 ? entry->scale.x / entry->scale.y : 0;
}

}  // namespace

// The award is moved into the routine, which keeps its own copy while it waits for pictures.
eng::RoutineHandle FarmCertStarsScript::OpenPreRewardInfo(FarmCertStarAward award_info, bool award_reached) {
  return StartRoutine(OpenPreRewardInfoRoutine(std::move(award_info), award_reached), "OpenPreRewardInfo");
}

// Collects the rows from top to bottom and opens the warning at the very end, so the dialog
// appears only once its pictures are loaded.
eng::Task<> FarmCertStarsScript::OpenPreRewardInfoRoutine(FarmCertStarAward a, bool award_reached) {
  const AwardDialog* dialog = FindAwardDialog(a.award_type);
  if (!dialog) co_return;
  eng::Task<AwardSprite> lookup = GetAwardSpriteForCertAwardType(a.award_type, a.secondary_type);
  const AwardSprite picture = co_await lookup;
  // Fetched after the lookup, because pointers taken before a wait may be stale.
  FarmManagerScript* farm = mainscript ? mainscript->farmManagerScript.get() : nullptr;
  BuildingsDatabaseScript* catalogue = farm ? farm->buildingDatabaseScript.get() : nullptr;
  WarningRows rows;
  // Only skins can bring their own title; one without it falls back to the title in the table.
  const bool customTitle = dialog->picture == AwardDialog::Picture::SkinPicture && !a.custom_title.empty();
  rows.emplace_back(customTitle ? Row(TextType::HeaderText, a.custom_title, a.custom_title_localization_key)
                                : Row(TextType::HeaderText, dialog->header.english, dialog->header.key));
  rows.emplace_back(Row(TextType::NormalText, dialog->text.english, dialog->text.key));
  using Picture = AwardDialog::Picture;
  if (dialog->picture == Picture::DrumRoller || dialog->picture == Picture::ShippingBox) {
    // The grid row pairs the award's icon with its count; the larger picture of the machine or the
    // box follows below the second text.
    Row grid(TextType::GridItemImages, std::to_string(a.award_count));
    grid.sprite = picture.sprite;
    rows.emplace_back(std::move(grid));
    rows.emplace_back(Row(TextType::NormalText, dialog->second.english, dialog->second.key));
    Row image(TextType::NormalImage);
    const bool drum = dialog->picture == Picture::DrumRoller;
    image.sprite = drum ? drumRollerMachineSprite : decorationShippingBoxSprite;
    image.height = drum ? kDrumRollerHeight : kShippingBoxHeight;
    rows.emplace_back(std::move(image));
  } else if (dialog->picture == Picture::BuildingTemplate && catalogue) {
    // This kind shows the building object itself, not a sprite. Without a catalogue the picture
    // row is left out and the dialog still opens with its texts.
    eng::Task<SkinTemplateLookup> load =
        catalogue->GetTemplateForBuilding(GenericType::Building, dialog->buildingKind, kShownBuildingSkin);
    SkinTemplateLookup found = co_await load;
    Row object(TextType::ObjectAsNormalImage);
    object.sourceObject = found.loadedTemplate;
    object.height = kBuildingHeight;
    // Without an entry, or with a zero height to divide by, the object keeps the row's default
    // scale and position.
    if (const BuildingDatabaseObject* e = found.entry; e && e->squareLike_rectDimensions.y != 0) {
      // The factor that brings the building's rectangle to the row's height: a height of 5 gives
      // 575 / 5 = 115, and an entry scale of 1.2 then becomes 138.
      const float g = kBuildingHeight / e->squareLike_rectDimensions.y;
      object.objectScale = {e->scale.x * g, e->scale.y * g};
      // The square-like correction is in the building's units and grows with the factor;
      // position_correction is added as it stands.
      object.objectPosition = {e->position_correction.x + e->squareLike_PositionCorrection.x * g,
                               e->position_correction.y + e->squareLike_PositionCorrection.y * g};
    }
    rows.emplace_back(std::move(object));
    rows.emplace_back(Row(TextType::NormalText, kSharedBuildingText.english, kSharedBuildingText.key));
  } else if (catalogue) {
    const bool skin = dialog->picture == Picture::SkinPicture;
    eng::Task<SkinSpriteLookup> load =
        skin ? catalogue->GetSpriteForBuilding(GenericType::Decoration, 0, a.secondary_type)
             : catalogue->GetSpriteForBuilding(GenericType::Building, dialog->buildingKind, kShownBuildingSkin);
    SkinSpriteLookup found = co_await load;
    Row image(TextType::NormalImage);
    image.sprite = found.sprite;
    image.height = kBuildingHeight;
    // 0 when the catalogue has no entry for the picture.
    image.aspectRatio = AspectOf(found.entry);
    rows.emplace_back(std::move(image));
    if (!skin) rows.emplace_back(Row(TextType::NormalText, kSharedBuildingText.english, kSharedBuildingText.key));
  }
  const TextPair& lower = award_reached ? kReachedText : kAheadText;
  rows.emplace_back(Row(TextType::LowerText, lower.english, lower.key));
  rows.emplace_back(Row(TextType::WhiteButton, kOk.english, kOk.key, {}, {}, true));
  if (mainscript && mainscript->tolvernWarningManager)
    mainscript->tolvernWarningManager->OpenCustomWarning(std::move(rows), TolvernWarningManager::kStylePlain, true, {});
}

// Runs at the end of each draw and starts one claim for each skin award that is reached, not owned
// and not already being claimed.
void FarmCertStarsScript::CheckForUnclaimedDecorationSkinAwards() {
  MainScript* hub = mainscript.get();
  if (!hub) return;
  const PlayerData& data = hub->GetPlayerData();
  const auto& inventory = data.user_decoration_skins_inventory_result;
  // Without the inventory there is no telling what the user owns, so claims wait for a draw that
  // has it.
  if (!data.farm_cert_stars_info || !inventory) return;
  // Fences share the owned list and their ids: only a farm decoration's skin counts.
  auto owns = [&](int id) {
    return std::ranges::any_of(inventory->user_decoration_skins_inventory_info, [id](const auto& skin) {
      return skin.decoration_type == kFarmDecorationType && skin.decoration_skin_id == id;
    });
  };
  for (const FarmCertStarAward& a : data.farm_cert_stars_info->cert_rewards_for_levels)
    if (a.award_type == award::kAwardDecorationSkin && a.for_level <= lastCalculatedFarmCertStarCount &&
        !owns(a.secondary_type) && !claimsInFlight_.contains(a.secondary_type))
      ClaimDecorationSkinAwardCall(a.secondary_type, a.custom_title, a.custom_title_localization_key);
}

eng::RoutineHandle FarmCertStarsScript::ClaimDecorationSkinAwardCall(int decoration_skin_id, std::string header_text,
                                                                     std::string header_text_localization_key) {
  // Marked before the routine starts: if it runs at once and ends early, it removes the mark
  // itself, and a later insert would leave the id blocked. The mark also stops a second award with
  // the same skin in the same pass.
  claimsInFlight_.insert(decoration_skin_id);
  eng::RoutineHandle handle = StartRoutine(ClaimDecorationSkinAwardRoutine(decoration_skin_id, std::move(header_text),
                                                                           std::move(header_text_localization_key)),
                                           "ClaimDecorationSkinAwardCall");
  // A routine that did not start cannot remove its mark, so it is taken back here.
  if (!handle) claimsInFlight_.erase(decoration_skin_id);
  return handle;
}

eng::Task<> FarmCertStarsScript::ClaimDecorationSkinAwardRoutine(int decoration_skin_id, std::string header_text,
                                                                 std::string header_text_localization_key) {
  eng::Ref<FarmCertStarsScript> self = this;
  MainScript* hub = mainscript.get();
  UserBaseFunctionsScript* account = hub ? hub->userBaseScript.get() : nullptr;
  // Nothing was sent, so the mark is cleared and a later draw can try again.
  if (!account) {
    claimsInFlight_.erase(decoration_skin_id);
    co_return;
  }
  FormFields form{{wire::kFieldDecorationSkinId, std::to_string(decoration_skin_id)}};
  eng::Task<AppCallResult> call = account->AppCall(UserBaseFunctionsScript::ServerTypeAppServer,
                                                   wire::kClaimDecorationSkinAwardPath, form, kClaimOptions);
  AppCallResult r = co_await call;
  // The component may have been destroyed during the call; none of its members, claimsInFlight_
  // included, may be touched then.
  if (!self) co_return;
  // Cleared for success and failure alike, ahead of the returns below, or a failed claim could not
  // be repeated.
  claimsInFlight_.erase(decoration_skin_id);
  hub = mainscript.get();
  // A failure shows nothing and keeps nothing: the next draw claims again.
  if (!hub || !r.ok()) co_return;
  // A missing or unreadable counter gives no value, and the stored one then stays as it is.
  std::optional<int> counter = ParseWholeNumber(r.Value(wire::kDecorationsInventorySaveCounterPath).value_or(""));
  PlayerData& data = hub->GetPlayerData();
  // Done before the check of the grant, so the user's counter follows the server even when no skin
  // was added.
  if (counter && data.appUser) data.appUser->pellowvarne_user.decorations_inventory_save_counter = *counter;
  // The server grants a skin once; an answer for a skin already owned adds no second entry.
  if (r.Value(wire::kGrantedPath).value_or("") != "true") co_return;
  FarmManagerScript* farm = hub->farmManagerScript.get();
  BuildingsDatabaseScript* catalogue = farm ? farm->buildingDatabaseScript.get() : nullptr;
  // Stays empty without a catalogue; the skin is still recorded, only without a picture.
  SkinSpriteLookup found;
  if (catalogue) {
    eng::Task<SkinSpriteLookup> load = catalogue->GetSpriteForBuilding(GenericType::Decoration, 0, decoration_skin_id);
    found = co_await load;
  }
  // The picture lookup is a second wait, so the component and the hub are checked and fetched
  // again.
  if (!self || !mainscript) co_return;
  hub = mainscript.get();
  MarketItemViewObject item;
  item.item_name = header_text;
  item.item_name_localization_key = header_text_localization_key;
  item.item_sprite = found.sprite;
  item.image_aspect_ratio = AspectOf(found.entry);
  auto& inventory = hub->GetPlayerData().user_decoration_skins_inventory_result;
  // The inventory may be absent by now; it is created so that the granted skin is not dropped.
  if (!inventory) inventory.emplace();
  // Recording the skin locally, with the farm decoration type, is what makes the ownership test of
  // the next draw find it and not claim it again.
  inventory->user_decoration_skins_inventory_info.emplace_back(
      decoration_skin_id, FarmDateTimeText(hub->GetServerCorrectedNow()), header_text, header_text_localization_key,
      kFarmDecorationType);
  inventory->decorations_inventory_save_counter += 1;
  // The box is only the announcement: without a market manager the skin is in the inventory all
  // the same.
  if (auto* market = hub->marketManagerScript.get()) {
    WarningRows extra;
    extra.emplace_back(Row(TextType::NormalText, "Place it on your farm from the decorations.",
                           "cert_award_skin_received_text"));
    market->ShowReceivedItemsBox({item}, extra, kReceivedSkinHeader, "");
  }
}

}  // namespace sheep
