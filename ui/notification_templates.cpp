/*
 * Builds the banner template, the warning paper and the loading box in code below one parent and
 * stores references to them in the manager. The root of each of the three starts inactive, while
 * the container for shown banners is active and created last. Small helpers make placed nodes,
 * images and texts, so the builders are mostly tables of anchors, offsets and sizes.
 */
#include "ui/notification_templates.h"

#include <string>

#include "engine/scene/node.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "ui/display_notification_manager.h"
#include "ui/localized_text.h"
#include "ui/notification_object_script.h"

namespace sheep {
namespace {

// Anchors are fractions of the parent and the pivot a fraction of the node itself. Where the
// anchors are stretched, size is added to the parent's extent, so -80 makes a node 80 smaller than
// its parent on that axis.
struct Place {
  eng::Vec2 anchorMin, anchorMax, pivot, position, size;
};

eng::Node& UiNode(const std::string& name, eng::Node& parent, const Place& p, bool active = true) {
  eng::Node& n = eng::World::Current().CreateUiObject(name, &parent, active);
  eng::RectTransform& r = *n.rect();
  r.SetAnchors(p.anchorMin, p.anchorMax);
  r.SetPivot(p.pivot);
  r.SetAnchoredPosition(p.position);
  r.SetSizeDelta(p.size);
  return n;
}

// Anchors from 0 to 1 with a zero size delta make the node fill its parent.
eng::Node& Stretched(const std::string& name, eng::Node& parent, bool active = true) {
  return UiNode(name, parent, {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}}, active);
}

eng::ui::Image& AddImage(eng::Node& n, eng::Color color, bool raycast) {
  auto& img = n.Add<eng::ui::Image>();
  img.color = color;
  img.raycastTarget = raycast;
  return img;
}

// A text with a LocalizedText that stays off until a key is given.
eng::Node& LocalizableText(const std::string& name, eng::Node& parent, const Place& p, float fontSize, bool bold,
                           eng::ui::Alignment alignment, eng::Color color) {
  eng::Node& n = UiNode(name, parent, p, false);
  auto& t = n.Add<eng::ui::Text>();
  t.fontSize = fontSize;
  t.bold = bold;
  t.alignment = alignment;
  t.color = color;
  t.raycastTarget = false;
  n.Add<LocalizedText>().SetEnabled(false);
  return n;
}

// Text area right of the icon: 150 px from the left edge, 20 px from the right.
constexpr float kTextLeft = 150, kTextRight = 20;
// Meant for anchors stretched across the width with a centred pivot: the shift is (150 - 20) / 2 =
// 65 and the width change -170. In the 1000 wide banner that leaves 830, running from 150 to 980.
constexpr float kTextX = (kTextLeft - kTextRight) / 2, kTextW = -(kTextLeft + kTextRight);

void BuildBanner(eng::Node& parent, DisplayNotificationManager& manager) {
  // Hidden template; clones are shown by the manager.
  eng::Node& root = UiNode("Notification", parent, {{0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, 0}, {1000, 150}}, false);
  eng::Node& body = Stretched(DisplayNotificationManager::kBodyName, root);
  // The background takes raycasts so that the button and the drag handler on the body get pointer
  // events; the icon and the texts have them off.
  AddImage(body, DisplayNotificationManager::BannerColor({}, {}), true);
  // FadeRoutine looks this group up on the body and lowers its alpha.
  body.Add<eng::ui::OpacityGroup>();
  auto& script = body.Add<NotificationObjectScript>();
  script.notificationManager = &manager;
  auto& button = body.Add<eng::ui::Button>();
  button.onClick.AddPersistent(script, [](NotificationObjectScript& s) { s.OnTap(); });

  eng::Node& icon = UiNode(DisplayNotificationManager::kIconName, body, {{0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {20, 0}, {110, 110}});
  AddImage(icon, eng::Color::White(), false);

  const eng::Color white = eng::Color::White();
  using eng::ui::Alignment;
  // The four texts form a two-line layout and two single ones, all inactive at first. The two
  // lines fill the 150 high banner exactly: margin 15, header 50, text 70, margin 15.
  LocalizableText(DisplayNotificationManager::kTwoLineHeaderName, body,
                  {{0, 1}, {1, 1}, {0.5f, 1}, {kTextX, -15}, {kTextW, 50}}, 40, true, Alignment::MiddleLeft, white);
  LocalizableText(DisplayNotificationManager::kTwoLineTextName, body,
                  {{0, 0}, {1, 0}, {0.5f, 0}, {kTextX, 15}, {kTextW, 70}}, 32, false, Alignment::UpperLeft, white);
  LocalizableText(DisplayNotificationManager::kSingleHeaderName, body,
                  {{0, 0}, {1, 1}, {0.5f, 0.5f}, {kTextX, 0}, {kTextW, -30}}, 40, true, Alignment::MiddleLeft, white);
  LocalizableText(DisplayNotificationManager::kSingleTextName, body,
                  {{0, 0}, {1, 1}, {0.5f, 0.5f}, {kTextX, 0}, {kTextW, -30}}, 34, false, Alignment::MiddleLeft, white);

  manager.notificationprototype = &root;
}

void BuildLoadingBox(eng::Node& parent, DisplayNotificationManager& manager) {
  // Covers the screen so nothing below takes a tap while a request runs.
  eng::Node& box = Stretched("LoadingBox", parent, false);
  AddImage(box, {0, 0, 0, 0.5f}, true);
  eng::Node& panel = UiNode("Box", box, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {260, 260}});
  AddImage(panel, {1, 1, 1, 0.9f}, false);
  eng::Node& spinner = UiNode("Spinner", panel, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {160, 160}});
  AddImage(spinner, {0.4528302f, 0.4528302f, 0.4528302f, 1}, false);
  manager.loadingBox = &box;
}

void BuildWarningPaper(eng::Node& parent, DisplayNotificationManager& manager) {
  eng::Node& root = Stretched("GeneralWarningPaper", parent, false);
  // Takes raycasts over the whole parent, so taps beside the paper don't reach what lies below.
  AddImage(root, {0, 0, 0, 0.6f}, true);
  eng::Node& paper = UiNode("Paper", root, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {900, 700}});
  AddImage(paper, eng::Color::White(), true);

  // In the 700 high paper this leaves 460 for the text, from 180 to 640 above the bottom edge,
  // clear of the code strip at 40 to 130.
  eng::Node& text = LocalizableText("Text", paper, {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 60}, {-80, -240}}, 38, false,
                                    eng::ui::Alignment::MiddleCenter, eng::Color::Black());
  // Only the node is switched on; its LocalizedText stays disabled.
  text.SetActive(true);

  eng::Node& codePart = UiNode("ExtraCodePart", paper, {{0, 0}, {1, 0}, {0.5f, 0}, {0, 40}, {-80, 90}});
  AddImage(codePart, {0.9f, 0.9f, 0.9f, 1}, false);
  eng::Node& codeText = Stretched("ExtraCodeText", codePart);
  auto& code = codeText.Add<eng::ui::Text>();
  code.fontSize = 30;
  code.alignment = eng::ui::Alignment::MiddleCenter;
  code.raycastTarget = false;

  // The paper stays until the player closes it.
  eng::Node& close = UiNode("CloseButton", paper, {{1, 1}, {1, 1}, {1, 1}, {-20, -20}, {80, 80}});
  AddImage(close, {0.7830189f, 0.09972411f, 0.1056293f, 1}, true);
  // The paper is hidden, not destroyed, so the references stored in the manager stay usable for
  // the next message.
  close.Add<eng::ui::Button>().onClick.AddPersistent(root, [](eng::Node& n) { n.SetActive(false); });

  manager.GeneralWarningPaper = &root;
  manager.GeneralWarningPaper_Text = &text;
  manager.GeneralWarningPaper_LocalizedText = text.Get<LocalizedText>();
  manager.GeneralWarningPaper_ExtraCodePart = &codePart;
  manager.GeneralWarningPaper_ExtraCodeText = &codeText;
}

}  // namespace

void BuildNotificationTemplates(eng::Node& parent, DisplayNotificationManager& manager) {
  BuildBanner(parent, manager);
  BuildWarningPaper(parent, manager);
  // Built after the paper, so the loading box draws above it.
  BuildLoadingBox(parent, manager);
  // Banners draw above the loading box and the paper.
  eng::Node& banners = UiNode("Notifications", parent, {{0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 0}});
  manager.notificationparent = &banners;
}

}  // namespace sheep
