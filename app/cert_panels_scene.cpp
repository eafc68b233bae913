// The certificate panel: the list of the six certificates with the star map
// over it, and the view of one certificate with its needs and purchase.
#include <array>
#include <memory>
#include <string>

#include "app/scene_parts.h"
#include "app/scene_parts_list.h"
#include "core/main_script.h"
#include "engine/anim/animator.h"
#include "engine/ui/canvas.h"
#include "engine/ui/layout.h"
#include "farm/cert_records.h"
#include "farm/farm_cert_stars_script.h"
#include "farm/farm_manager_script.h"
#include "ui/easy_find_in_parent.h"
#include "ui/localized_text.h"
#include "ui/localized_text_paragraph.h"
#include "ui/vertical_layout_refresh.h"

namespace sheep::app {

namespace {

const eng::Color kPanelColor{0.93f, 0.95f, 0.88f, 1};
const eng::Color kRowColor{0.82f, 0.88f, 0.74f, 1};
const eng::Color kStarColor{0.98f, 0.78f, 0.2f, 1};
// CloseAll and CloseSingle both stand at this spot with this size, so only one of them should be
// active at a time. CloseSingle starts inactive because the panel begins on its list.
constexpr eng::Vec2 kCloseAt{370, 830}, kCloseSize{240, 100};
// The scrolled content of each view runs this far below the view, so that it can
// slide up to bring its lower rows (and the purchase button) into reach.
constexpr float kScrollRoom = 1000;
// Paired by index with kCertificates, so both must keep the same order and length. The row loop
// runs to the size of kCertificates and indexes this array without a bounds check.
constexpr std::array<const char*, 6> kCertLabels = {"Beautiful Farms Comitee", "Global Sheeps Foundation",
                                                    "Worker Rights Foundation", "Global Food Institute",
                                                    "Sheep Education Fund", "Unique Sheeps Contest"};

// A view that scrolls its content vertically; the content's local y is 0 at
// the top and grows as it slides up. The returned holder of its parts lies
// over the view at rest, so the parts are placed as in the view itself.
eng::Node& ScrolledContent(eng::SceneBuilder& b, eng::Node& view, const std::string& name) {
  // A child's local position is measured from its parent's pivot, so the view needs its pivot at
  // the top just as the content does. With a centred pivot on an 1800 high view, the content would
  // rest at y 900 instead of 0.
  view.rect()->SetPivot({0.5f, 1});
  eng::Node& content = b.Ui(name, &view);
  content.rect()->Stretch();
  content.rect()->SetPivot({0.5f, 1});
  // With both ends anchored to the view, the size is an addition to the view's: an 1800 high view
  // gets a 2800 high content. As the pivot is at the top, the extra 1000 hangs below.
  content.rect()->SetSizeDelta({0, kScrollRoom});
  auto& scroll = b.Add<eng::ui::ScrollView>(view);
  scroll.horizontal = false;
  scroll.content = &content;
  eng::Node& parts = b.Ui(name + "Parts", &content);
  parts.rect()->Stretch();
  parts.rect()->SetSizeDelta({0, -kScrollRoom});
  // Taking the scroll room off again makes the holder as high as the view, but centred in the
  // taller content it would sit 500 too low, so it is raised by half the room. For an 1800 high
  // view the content's middle is 1400 below the top, and 1400 - 500 = 900 is the middle of the
  // view.
  parts.rect()->SetAnchoredPosition({0, kScrollRoom / 2});
  return parts;
}

// The list of the six certificates; returns the holder of its scrolled parts.
eng::Node& BuildListView(eng::SceneBuilder& b, eng::Node& panel, FarmCertStarsScript& certs) {
  eng::Node& view = b.Ui("CertListView", &panel);
  view.rect()->Stretch();
  // The list view and its scroll rect are the same node, because ScrolledContent puts the
  // ScrollView on the view it is given.
  certs.farmCertsPanelAllListView = &view;
  certs.allListViewScrollRect = &view;
  eng::Node& list = ScrolledContent(b, view, "CertListContent");
  for (size_t i = 0; i < kCertificates.size(); ++i) {
    // Rows 130 high every 150 leave gaps of 20. The first lies at y 150 and the sixth at 150 - 5 *
    // 150 = -600, which keeps them all below the star map, whose lower edge is at 600 - 180 = 420.
    const float y = 150 - static_cast<float>(i) * 150;
    eng::ui::Button& row = TextButton(b, list, kCertificates[i].name, kCertLabels[i], {0, y}, {900, 130}, kRowColor);
    // The handler captures its own copy of the name, so it depends neither on the loop variable
    // nor on the row, and the certificate is opened by name, not by position.
    const std::string name = kCertificates[i].name;
    row.onClick.AddPersistent(certs, [name](FarmCertStarsScript& c) { c.OpenSingleCertView(name); });
    eng::Node& count = Label(b, row.node(), "StarCount", "0", 44, {380, 0}, {100, 100}).node();
    eng::Node& badge = Box(b, row.node(), "BuyAvailable", {-420, 40}, {40, 40}, kStarColor, false);
    // Index 0 is the row itself, 1 the star count and 2 the badge, which stays hidden until a
    // purchase is possible.
    row.node().Add<EasyFindInParent>().easyAccess = {&row.node(), &count, &badge};
    // Both lists grow once per pass, so entry i of each belongs to kCertificates[i]. Skipping a
    // certificate in this loop would shift all entries after it.
    certs.certListViewStarCountTexts.emplace_back(&count);
    certs.certAllViewListButtonEasyFinds.emplace_back(&row.node());
  }
  return list;
}

// The strip of 30 points; the template's parts in the order the map reads them.
void BuildStarMap(eng::SceneBuilder& b, eng::Node& list, FarmCertStarsScript& certs) {
  // The map hangs under the list's scrolled holder and not under the panel, so it slides up
  // together with the rows. It scrolls sideways only, which leaves the vertical movement to the
  // list around it.
  eng::Node& view = b.Ui("StarMapView", &list);
  view.rect()->SetAnchoredPosition({0, 600});
  view.rect()->SetSizeDelta({1000, 360});
  b.Add<eng::ui::Mask>(view);
  auto& scroll = b.Add<eng::ui::ScrollView>(view);
  scroll.vertical = false;
  // The strip's view is the grandparent of its points' content, which the tutorial points at.
  eng::Node& viewport = b.Ui("StarMapViewport", &view);
  viewport.rect()->Stretch();
  scroll.viewport = &viewport;
  eng::Node& content = b.Ui("StarMapContent", &viewport);
  // Anchored to the viewport's left edge over its full height, with the pivot on the left, the
  // strip grows to the right when it is widened. Its width starts at 0; 30 points of 230 take
  // 6900, plus 20 of padding at each end.
  content.rect()->SetAnchors({0, 0}, {0, 1});
  content.rect()->SetPivot({0, 0.5f});
  content.rect()->SetSizeDelta({0, 0});
  scroll.content = &content;
  auto& layout = b.Add<eng::ui::LinearLayout>(content);
  layout.vertical = false;
  layout.padding.left = layout.padding.right = 20;
  certs.starMapParentContentTransform = &content;
  certs.starMapHorizontanLayoutGroup = &content;
  eng::Node& box = b.Ui("StarMapPoint", &content, false);
  box.rect()->SetSizeDelta({230, 340});
  eng::Node& circle = Box(b, box, "Circle", {-65, 100}, {80, 80}, eng::Color::White());
  eng::Node& connector = Box(b, box, "Connector", {0, 100}, {0, 12}, eng::Color::White());
  // Stretched across the box with a width addition of 0, the bar is as wide as the box, 230, so
  // the bars of points lying side by side join into one line at the height of the circles.
  connector.rect()->SetAnchors({0, 0.5f}, {1, 0.5f});
  eng::Node& number = Label(b, circle, "Number", "", 36, {0, 0}, {80, 80}).node();
  eng::Node& ring = Box(b, circle, "Ring", {0, 0}, {90, 90}, eng::Color::White());
  eng::Node& grid = b.Ui("Awards", &box);
  grid.rect()->SetAnchoredPosition({0, -60});
  grid.rect()->SetSizeDelta({210, 200});
  b.Add<eng::ui::OpacityGroup>(grid);
  // A template inside a template: each clone of the point box brings its own hidden award, from
  // which that point's awards can be made.
  eng::Node& award = Box(b, grid, "Award", {0, 0}, {100, 100}, eng::Color::White(), false);
  b.Add<eng::ui::Button>(award);
  eng::Node& count = Label(b, award, "Count", "", 30, {30, -30}, {40, 40}).node();
  eng::Node& icon = Box(b, award, "Icon", {-10, 0}, {-40, -20}, eng::Color::White());
  // These anchors turn the negative size given above into an inset: the icon is 100 - 40 = 60 wide
  // and 100 - 20 = 80 high, moved 10 to the left to leave room for the count. Without them the
  // size would really be negative.
  icon.rect()->SetAnchors({0, 0}, {1, 1});
  award.Add<EasyFindInParent>().easyAccess = {&count, &icon, &award};
  // The award's own list has the count at 0, the icon at 1 and the award at 2, while the box has
  // the award at 5. A reader goes through the box's list first and then through the award's.
  box.Add<EasyFindInParent>().easyAccess = {&circle, &connector, &number, &ring, &grid, &award};
  certs.starMapPointBoxPrototype = &box;
  certs.circleVector = FlatSprite("StarMapCircle", FlatShape::Disc, eng::Color::White());
  certs.emptyCircleVector = FlatSprite("StarMapEmptyCircle", FlatShape::Ring, eng::Color::White());
  certs.decorationIconSprite = FlatSprite("CertAwardDecoration", FlatShape::Diamond, eng::Color::White());
  certs.roadBatchIconSprite = FlatSprite("CertAwardRoadBatch", FlatShape::Square, eng::Color::White());
  certs.gemMineCartIconSprite = FlatSprite("CertAwardGemMine", FlatShape::DiamondOutline, eng::Color::White());
  certs.tollBoothIconSprite = FlatSprite("CertAwardTollBooth", FlatShape::Square, eng::Color::White());
  certs.hotelIconSprite = FlatSprite("CertAwardHotel", FlatShape::Disc, eng::Color::White());
  certs.drumRollerMachineSprite = FlatSprite("DrumRollerMachine", FlatShape::Square, kRowColor);
  certs.decorationShippingBoxSprite = FlatSprite("DecorationShippingBox", FlatShape::Square, kStarColor);
}

// The needs of the next star: one row template, its parts by index.
void BuildObjectiveRows(eng::SceneBuilder& b, eng::Node& view, FarmCertStarsScript& certs) {
  eng::Node& rows = b.Ui("Objectives", &view);
  rows.rect()->SetAnchoredPosition({0, -100});
  // The height starts at 0 and is left to the fitter below, which takes it from the rows, so it
  // follows the number of objectives shown.
  rows.rect()->SetSizeDelta({900, 0});
  b.Add<eng::ui::LinearLayout>(rows).spacing = 10;
  b.Add<eng::ui::ContentSizeFitter>(rows).verticalFit = eng::ui::ContentSizeFitter::Fit::Preferred;
  certs.singleCertView_objectivesVerticalLayoutRefresh = &b.Add<VerticalLayoutRefresh>(rows);
  eng::Node& row = Box(b, rows, "Objective", {0, 0}, {900, 110}, kRowColor, false);
  eng::Node& label = Label(b, row, "Label", "", 36, {-180, 0}, {500, 100}).node();
  b.Add<LocalizedTextParagraph>(label);
  eng::Node& needed = Label(b, row, "Needed", "", 36, {220, 0}, {140, 100}).node();
  eng::Node& current = Label(b, row, "Current", "", 36, {370, 0}, {140, 100}).node();
  eng::Node& tint = Box(b, row, "Tint", {-440, 0}, {20, 110}, kRowColor);
  eng::Node& mark = Box(b, row, "Met", {-400, 0}, {40, 40}, kStarColor, false);
  // The row itself sits at index 3, between the texts and the two marks, so the indexes do not
  // simply follow the order in which the parts are made.
  row.Add<EasyFindInParent>().easyAccess = {&label, &needed, &current, &row, &tint, &mark};
  certs.singleCertView_ObjectivePrototype = &row;
}

void BuildSingleView(eng::SceneBuilder& b, eng::Node& panel, FarmCertStarsScript& certs) {
  eng::Node& single = b.Ui("CertSingleView", &panel, false);
  single.rect()->Stretch();
  certs.farmCertsPanelSingleCertView = &single;
  certs.singleCertViewScrollRect = &single;
  eng::Node& view = ScrolledContent(b, single, "CertSingleContent");
  // The refresh sits on the outer view, not on the scrolled holder in which the logo, texts and
  // button are placed.
  certs.singleCertView_certVerticalLayoutRefresh = &b.Add<VerticalLayoutRefresh>(single);
  certs.singleCertView_certLogo = &Box(b, view, "Logo", {0, 650}, {200, 200}, eng::Color::White());
  eng::Node& name = Label(b, view, "CertName", "", 56, {0, 500}, {900, 90}).node();
  b.Add<LocalizedText>(name);
  certs.singleCertView_certName = &name;
  certs.singleCertView_userName = &Label(b, view, "UserName", "", 40, {0, 420}, {900, 70}).node();
  certs.singleCertView_starCountText = &Label(b, view, "StarCount", "0", 48, {0, 340}, {200, 80}).node();
  // Five hidden stars, 100 apart and centred on the view: x runs -200, -100, 0, 100, 200.
  for (int i = 0; i < 5; ++i)
    certs.singleCertView_AdditionalStarsList.emplace_back(
        &Box(b, view, "Star", {-200 + 100 * static_cast<float>(i), 250}, {70, 70}, kStarColor, false));
  BuildObjectiveRows(b, view, certs);
  // This text, the one for the highest level and the purchase button share the position {0, -600}.
  // All three are created active, and the certificate script holds a pointer to each, so it can
  // show the one that fits the certificate's state.
  certs.singleCertView_completeTheObjectivesInfoText =
      &Label(b, view, "CompleteTheObjectives", "Complete the objectives to earn the next star.", 36, {0, -600},
             {900, 80}).node();
  certs.singleCertView_certIsAtMaxLevelInfoText =
      &Label(b, view, "MaxLevel", "This certificate is complete.", 36, {0, -600}, {900, 80}).node();
  eng::ui::Button& buy = TextButton(b, view, "Purchase", "", {0, -600}, {600, 130});
  // The price text is the label TextButton made, found as the button's last child. Nothing may be
  // added to the button before this line, or the paragraph would land on the wrong node.
  eng::Node& price = *buy.node().Children().back();
  auto& paragraph = b.Add<LocalizedTextParagraph>(price);
  // The text carries a placeholder, not a price, so it has to be replaced before it is shown.
  // Translations under the key below need the same placeholder.
  paragraph.OriginalEnglishTexts = {std::string("Buy the star: ") + FarmCertStarsScript::kPricePlaceholder};
  paragraph.LocalizationKeys = {"cert_buy_next_star"};
  certs.singleCertView_purchaseButton = &buy.node();
  certs.singleCertView_purchaseButtonText = &price;
  certs.certSingleView_levelUpgradeStarDanceAnimator = &b.Add<eng::Animator>(view);
}

}  // namespace

// Runs after the farm manager, its certificate script, the panel and the farm's sign with its
// button exist, since it looks all of them up and creates none. The script's pointers are valid
// only once this has finished.
void BuildCertificatePanels(SceneContext& ctx) {
  eng::SceneBuilder& b = ctx.b;
  FarmManagerScript& farm = ctx.Need(ctx.hub.farmManagerScript, "farmManagerScript");
  FarmCertStarsScript& certs = ctx.Need(farm.farmCertStarsScript, "farmCertStarsScript");
  eng::Node& panel = ctx.Need(ctx.hub.FarmCertStarsPanelTransform, "FarmCertStarsPanelTransform");
  certs.farmCertsPanel = &panel;
  // Copied once, at build time: the farm's own field must be set before this, and a later change
  // to it does not reach the certificate script.
  certs.farmCertSign_buttonIconsGrid = farm.farmCertSign_buttonIconsGrid;
  // The sign on the farm opens the panel on its list, with the star map.
  eng::Node& sign = ctx.Need(ctx.At(Anchor::FarmObjects).Find("FarmCertSign"), "FarmCertSign");
  ctx.Need(sign.Get<eng::ui::Button>(), "the FarmCertSign's button")
      .onClick.AddPersistent(certs, [](FarmCertStarsScript& c) { c.OpenFarmCertsPanel(); });
  // The sign shows the farm's stars; a tap on them is a tap on the sign.
  eng::ui::Text& signStars = Label(b, sign, "SignStarCount", "0", 80, {0, -40}, {200, 100});
  signStars.raycastTarget = false;
  certs.mapCertSignStarCountText = &signStars.node();
  // Made before the views and buttons so that it is drawn behind them; as a later sibling it would
  // cover them.
  Box(b, panel, "Background", {0, 0}, {1000, 1800}, kPanelColor);
  // The inner call runs first and returns the scrolled holder that the star map is then placed in.
  BuildStarMap(b, BuildListView(b, panel, certs), certs);
  BuildSingleView(b, panel, certs);
  // The ways out stand at the top: the farm view's menu button lies along the foot.
  eng::ui::Button& closeAll = TextButton(b, panel, "CloseAll", "Close", kCloseAt, kCloseSize);
  // This only hides the panel and leaves the views as they are; the sign's handler goes through
  // OpenFarmCertsPanel to start on the list again.
  closeAll.onClick.AddPersistent(certs, [](FarmCertStarsScript& c) {
    if (c.farmCertsPanel) c.farmCertsPanel->SetActive(false);
  });
  certs.certPanelCloseAllButton = &closeAll.node();
  eng::ui::Button& closeSingle = TextButton(b, panel, "CloseSingle", "Back", kCloseAt, kCloseSize);
  // Going back is the same call as opening from the sign, so both lead to the list in one way.
  closeSingle.onClick.AddPersistent(certs, [](FarmCertStarsScript& c) { c.OpenFarmCertsPanel(); });
  closeSingle.node().SetActive(false);
  certs.certPanelCloseSingleButton = &closeSingle.node();
  auto done = std::make_shared<eng::AudioClip>();
  done->name = "cert_done.wav";
  // The length is entered by hand, not read from the sound, so it has to be kept in step with the
  // clip.
  done->length = 1.5;
  certs.certDoneSoundEffect = std::move(done);
}

}  // namespace sheep::app
