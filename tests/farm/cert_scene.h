/*
 * Builds the certificate panel for tests out of plain nodes and points the certificate component's
 * fields at them. BuildCertScene is the entry: it lays down the economy farm first, because it
 * then looks up that scene's hub and canvas, adds the component and hands the panel to
 * BuildCertSingleView and BuildStarMap. Those two share only the panel, and each fills its own
 * fields. Rows, points and awards are built once as prototypes whose parts are reached by position
 * in an easyAccess list, so the order of those lists matters.
 */
#pragma once
// The certificate component on the building-economy farm: the certificate
// panel's single view and a star map whose point template has its parts.
#include <string>
#include <utility>
#include <vector>

#include "core/add_manager.h"
#include "engine/base/json_fields.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout.h"
#include "farm/building_economy_scene.h"
#include "farm/farm_cert_stars_script.h"
#include "ui/easy_find_in_parent.h"
#include "ui/localized_text.h"
#include "ui/localized_text_paragraph.h"

namespace testing_support {

// Returns the node, not the Text, so that a caller can store its address in a field or add a
// localizing component beside the text.
inline eng::Node& CertText(eng::SceneBuilder& b, const char* name, eng::Node* parent, bool active = true) {
  eng::Node& n = b.Ui(name, parent, active);
  n.Add<eng::ui::Text>();
  return n;
}

inline void BuildCertSingleView(eng::SceneBuilder& b, eng::Node& panel, sheep::FarmCertStarsScript& certs) {
  certs.farmCertsPanelAllListView = &b.Ui("List", &panel);
  eng::Node& view = b.Ui("Single", &panel, false);
  certs.farmCertsPanelSingleCertView = &view;
  certs.certPanelCloseAllButton = &b.Ui("CloseAll", &panel);
  certs.certPanelCloseSingleButton = &b.Ui("CloseSingle", &panel);
  certs.singleCertView_certLogo = &b.Ui("Logo", &view);
  certs.singleCertView_certLogo->Add<eng::ui::Image>();
  certs.singleCertView_certName = &CertText(b, "Name", &view);
  certs.singleCertView_certName->Add<sheep::LocalizedText>();
  certs.singleCertView_userName = &CertText(b, "User", &view);
  certs.singleCertView_starCountText = &CertText(b, "Stars", &view);
  for (int i = 0; i < 5; ++i) certs.singleCertView_AdditionalStarsList.emplace_back(&b.Ui("Star", &view));
  eng::Node& rows = b.Ui("Rows", &view);
  eng::Node& row = b.Ui("Row", &rows);
  eng::Node& label = CertText(b, "Label", &row);
  label.Add<sheep::LocalizedTextParagraph>();
  eng::Node& needed = CertText(b, "Needed", &row);
  eng::Node& current = CertText(b, "Current", &row);
  eng::Node& back = b.Ui("Back", &row);
  back.Add<eng::ui::Image>();
  eng::Node& tint = b.Ui("Tint", &row);
  tint.Add<eng::ui::Image>();
  eng::Node& mark = b.Ui("Mark", &row);
  // The indexes follow this order: 0 label, 1 needed value, 2 current value, 3 back, 4 tint, 5
  // mark. A part inserted in the middle would shift those after it.
  row.Add<sheep::EasyFindInParent>().easyAccess = {&label, &needed, &current, &back, &tint, &mark};
  certs.singleCertView_ObjectivePrototype = &row;
  certs.singleCertView_completeTheObjectivesInfoText = &b.Ui("Complete", &view);
  certs.singleCertView_purchaseButton = &b.Ui("Buy", &view);
  certs.singleCertView_purchaseButton->Add<eng::ui::Button>();
  // The price text is a child of the button, so the button field has to be set before this line.
  eng::Node& price = CertText(b, "Price", certs.singleCertView_purchaseButton.get());
  auto& paragraph = price.Add<sheep::LocalizedTextParagraph>();
  // One text and one key, so index 0 of both lists belongs together; the placeholder marks where a
  // price goes in.
  paragraph.OriginalEnglishTexts = {std::string("Buy for ") + sheep::FarmCertStarsScript::kPricePlaceholder};
  paragraph.LocalizationKeys = {"cert_buy_star"};
  certs.singleCertView_purchaseButtonText = &price;
  certs.singleCertView_certIsAtMaxLevelInfoText = &b.Ui("Max", &view);
}

// A point 230 wide: 0 circle, 1 connector (stretched across), 2 number,
// 3 second image, 4 award grid (faded by an opacity group), 5 award template.
inline void BuildStarMap(eng::SceneBuilder& b, eng::Node& panel, sheep::FarmCertStarsScript& certs) {
  eng::Node& content = b.Ui("StarMapContent", &panel);
  auto& layout = content.Add<eng::ui::LinearLayout>();
  layout.vertical = false;
  layout.padding.left = 20;
  layout.padding.right = 30;
  certs.starMapParentContentTransform = &content;
  certs.starMapHorizontanLayoutGroup = &content;
  eng::Node& box = b.Ui("Point", &content);
  box.rect()->SetSizeDelta({230, 300});
  eng::Node& circle = b.Ui("Circle", &box);
  circle.Add<eng::ui::Image>();
  eng::Node& connector = b.Ui("Connector", &box);
  // The anchors span the box's full width and the size adds 0 to it, so the connector is 230 wide
  // and follows a change of the box. Both vertical anchors are 0.5, which leaves the height at a
  // fixed 10.
  connector.rect()->SetAnchors({0, 0.5f}, {1, 0.5f});
  connector.rect()->SetSizeDelta({0, 10});
  connector.Add<eng::ui::Image>();
  eng::Node& number = CertText(b, "Number", &box);
  eng::Node& second = b.Ui("Second", &box);
  second.Add<eng::ui::Image>();
  eng::Node& grid = b.Ui("Awards", &box);
  grid.Add<eng::ui::OpacityGroup>();
  eng::Node& award = b.Ui("Award", &grid, false);
  award.Add<eng::ui::Button>();
  eng::Node& count = CertText(b, "Count", &award);
  eng::Node& icon = b.Ui("Icon", &award);
  icon.rect()->SetAnchors({0, 0}, {1, 1});
  // Stretched over the award, the icon is 40 narrower, 20 on each side; moving it 10 to the left
  // turns that into 10 and 30.
  icon.rect()->SetSizeDelta({-40, 0});  // 10 in from the left, 30 from the right
  icon.rect()->SetAnchoredPosition({-10, 0});
  icon.Add<eng::ui::Image>();
  eng::Node& awardTint = b.Ui("Tint", &award);
  awardTint.Add<eng::ui::Image>();
  award.Add<sheep::EasyFindInParent>().easyAccess = {&count, &icon, &awardTint};
  // The award template is listed although it sits inside the grid, so code holding a point reaches
  // it directly at index 5.
  box.Add<sheep::EasyFindInParent>().easyAccess = {&circle, &connector, &number, &second, &grid, &award};
  certs.starMapPointBoxPrototype = &box;
  certs.mapCertSignStarCountText = &CertText(b, "SignStars", &panel);
}

// The economy farm with the certificate component, its panel and star map.
inline void BuildCertScene(eng::SceneBuilder& b, std::vector<std::string> apps,
                           std::vector<std::string> websites = {"https://web1.test"}) {
  BuildBuildingEconomyScene(b, std::move(apps), std::move(websites));
  auto& hub = *b.world().FindRoot("Hub")->Get<sheep::MainScript>();
  auto& certs = sheep::AddManager(b.Object("CertStars"), hub, *hub.farmManagerScript,
                                  &sheep::FarmManagerScript::farmCertStarsScript);
  // The panel is inactive from the start and is filled in that state; a test that needs it showing
  // has to activate it.
  eng::Node& panel = b.Ui("CertPanel", b.world().FindRoot("Canvas"), false);
  certs.farmCertsPanel = &panel;
  BuildCertSingleView(b, panel, certs);
  BuildStarMap(b, panel, certs);
}

}  // namespace testing_support
