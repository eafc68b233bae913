// The light-bulb cabinet: its logo on the main panel, the control that opens
// the view, and the hands-on repair view in the hub's cabinet holder.
#include <string>
#include <vector>

#include "app/scene_parts.h"
#include "app/scene_parts_list.h"
#include "core/add_manager.h"
#include "core/currency_functions_script.h"
#include "core/main_script.h"
#include "core/user_base_functions_script.h"
#include "engine/anim/animator.h"
#include "engine/anim/sprite_renderer.h"
#include "engine/ui/canvas.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "farm/light_bulb_cabinet_parts.h"
#include "farm/light_bulb_cabinet_script.h"
#include "ui/localized_text.h"

namespace sheep::app {

namespace {

using Cabinet = LightBulbCabinetScript;

const eng::Color kCabinetColor{0.45f, 0.38f, 0.3f, 1};
const eng::Color kScrewColor{0.7f, 0.7f, 0.72f, 1};
const eng::Color kBulbColor{1, 0.92f, 0.55f, 1};
const eng::Color kViewBackground{0.86f, 0.82f, 0.74f, 1};
constexpr eng::Vec2 kWorldSignSize{360, 360};
constexpr int kWorldSignOrder = 5;  // above the ground and roads, beside the decorations

// Localization keys, each handed over beside an English text where its label is built. kSleepKey
// serves two labels, the view's sleep text and the main panel's logo, so changing it changes both.
constexpr const char* kOkKey = "light_bulb_cabinet_ok";
constexpr const char* kCloseKey = "light_bulb_cabinet_close";
constexpr const char* kSleepKey = "light_bulb_cabinet_sleep";


// Gives the node an Animator that knows exactly the listed states, passing the same string for
// both arguments of AddState. The states come from the cabinet script's own constants, so a state
// the script is to play on this node has to be in the list.
eng::Animator& Animated(eng::SceneBuilder& b, eng::Node& node, std::initializer_list<const char*> states) {
  auto& a = b.Add<eng::Animator>(node);
  for (const char* s : states) a.AddState(s, s);
  return a;
}

// Builds a coloured box and puts a Part on it. Part can be any component with a cabinet and a
// picture field; both are filled here, so callers set only what is special to their part.
template <class Part>
Part& AddPart(eng::SceneBuilder& b, eng::Node& parent, Cabinet& cabinet, const char* name, eng::Vec2 at,
              eng::Vec2 size, eng::Color color) {
  eng::Node& node = Box(b, parent, name, at, size, color);
  auto& part = b.Add<Part>(node);
  part.cabinet = &cabinet;
  // Box has to have put an Image on the node: AddScrews writes through this pointer straight after
  // the call.
  part.picture = node.Get<eng::ui::Image>();
  return part;
}

// An empty node that only marks a place. Holes and the socket are siblings of the parts that start
// on them, so moving a part leaves its spot where it was.
eng::Node& Spot(eng::SceneBuilder& b, eng::Node& parent, const std::string& name, eng::Vec2 at) {
  eng::Node& n = b.Ui(name, &parent);
  n.transform().SetLocalPosition({at.x, at.y, 0});
  return n;
}

// Places in the view, which is 1530 high: the screen between the currency
// bar and the main menu's strip. The cabinet's middle stands a little above
// the view's, over the inventories and the OK button.
constexpr float kCabinetY = 60;
constexpr eng::Vec2 kBulbInventoryAt{-400, -560}, kScrewInventoryAt{400, -560};

// Fills cabinet.screws and cabinet.screwInfoFades, four entries each. AddViewParts reads the holes
// back from cabinet.screws, so this has to run before the placeable screw is set up.
void AddScrews(eng::SceneBuilder& b, eng::Node& view, Cabinet& cabinet, eng::Node& screwInventory) {
  // Top left, top right, bottom left, bottom right. With kCabinetY at 60 the rows lie at y 450 and
  // y -330.
  const eng::Vec2 holes[] = {{-220, kCabinetY + 390}, {220, kCabinetY + 390}, {-220, kCabinetY - 390},
                             {220, kCabinetY - 390}};
  auto inSprite = FlatSprite("cabinet_screw_in", FlatShape::Disc, kScrewColor);
  auto outSprite = FlatSprite("cabinet_screw_out", FlatShape::Ring, kScrewColor);
  // Names and screwIndex count from 1 while the arrays count from 0: Screw3 has screwIndex 3, sits
  // at holes[2], which is (-220, -330), and goes into screws[2].
  for (int n = 1; n <= 4; ++n) {
    const std::string index = std::to_string(n);
    eng::Node& hole = Spot(b, view, "ScrewHole" + index, holes[n - 1]);
    // The box is white since both screw sprites already carry kScrewColor.
    auto& screw = AddPart<SimpleScrewMoveScript>(b, view, cabinet, ("Screw" + index).c_str(), holes[n - 1],
                                                 SimpleScrewMoveScript::kInSize, eng::Color::White());
    screw.screwIndex = n;
    screw.inSprite = inSprite;
    screw.outSprite = outSprite;
    // Every screw starts out showing the screwed-in picture, matching its start position on the
    // hole.
    screw.picture->sprite = inSprite;
    screw.holeSpot = &hole;
    screw.inventorySpot = &screwInventory;
    cabinet.screws[n - 1] = &screw;
    cabinet.screwInfoFades[n - 1] =
        &Box(b, view, ("screw" + index + "infoFade").c_str(), holes[n - 1], {120, 120}, {1, 1, 1, 0.4f}, false);
  }
}

// An inventory spot with the count of what it holds, which the repair changes while the view is open.
eng::Node& Inventory(eng::SceneBuilder& b, eng::Node& view, const char* name, eng::Vec2 at, eng::Color color,
                     std::vector<eng::Ref<eng::ui::Text>>& counts) {
  eng::Node& box = Box(b, view, name, at, {160, 160}, color);
  eng::ui::Text& count = Label(b, box, "Count", "0", 48, {0, -120}, {200, 70});
  count.bold = true;
  // Appended to the list the caller passes in, so labels that are already there stay.
  counts.push_back(&count);
  return box;
}

// Builds everything inside the view and wires it to the cabinet script. The order matters: the
// inventories come first because the screws, the bulb and the placeable screw keep pointers to
// them, and the screws come before the placeable screw, which borrows their holes.
void AddViewParts(eng::SceneBuilder& b, eng::Node& view, Cabinet& cabinet, CurrencyFunctionsScript& currency) {
  eng::Node& cabinetBox = Box(b, view, "Cabinet", {0, kCabinetY}, {700, 1000}, kCabinetColor);
  cabinet.backPanelAnimator = &Animated(b, cabinetBox, {Cabinet::kBackClosedOldBulb, Cabinet::kBackOldBulb,
                                                        Cabinet::kBackNewBulb, Cabinet::kBackBulbLifted});
  eng::Node& sleep = Label(b, view, "SleepText", "Zzz", 60, {0, 660}, {400, 100}).node();
  b.Add<LocalizedText>(sleep).LocalizationKey = kSleepKey;
  cabinet.sleepTextAnimator = &Animated(b, sleep, {Cabinet::kSleepBroken, Cabinet::kSleepFixed, Cabinet::kSleepPanelOpen});

  eng::Node& screwInventory =
      Inventory(b, view, "ScrewInventory", kScrewInventoryAt, kScrewColor, currency.simpleScrewCountTexts);
  eng::Node& bulbInventory =
      Inventory(b, view, "BulbInventory", kBulbInventoryAt, kBulbColor, currency.lightBulbCountTexts);
  // The same boxes serve as the inventories' spots and as the amount backgrounds the cabinet
  // script holds.
  cabinet.simpleScrewAmountMarketBackground = screwInventory.Get<eng::ui::Image>();
  cabinet.lightBulbAmountMarketBackground = bulbInventory.Get<eng::ui::Image>();
  AddScrews(b, view, cabinet, screwInventory);

  auto& panel = AddPart<LightBulbCabinetFrontPanelMove>(b, view, cabinet, "FrontPanel", {0, kCabinetY}, {640, 700},
                                                         {0.6f, 0.52f, 0.42f, 1});
  cabinet.frontPanel = &panel;
  // The front panel's animator knows a single state, closed; playing another one on it needs that
  // state added here.
  cabinet.frontPanelAnimator = &Animated(b, panel.node(), {Cabinet::kFrontClosed});

  // The socket and the bulb share one position, so the bulb starts out in its socket.
  eng::Node& socket = Spot(b, view, "BulbSocket", {0, kCabinetY});
  auto& bulb = AddPart<LightBulbMoveScript>(b, view, cabinet, "Bulb", {0, kCabinetY}, {180, 240}, kBulbColor);
  // Both sprites are only stored here; unlike with the screws, neither is put on the picture.
  bulb.badSprite = FlatSprite("cabinet_bulb_old", FlatShape::Ring, kBulbColor);
  bulb.goodSprite = FlatSprite("cabinet_bulb_new", FlatShape::Disc, kBulbColor);
  bulb.socketSpot = &socket;
  bulb.inventorySpot = &bulbInventory;
  cabinet.movableBulb = &bulb;

  // Starts on the screw inventory and gets the four holes as its possible targets.
  auto& placeable = AddPart<PlaceableSimpleScrewScript>(b, view, cabinet, "PlaceableScrew", kScrewInventoryAt,
                                                       SimpleScrewMoveScript::kInSize, kScrewColor);
  placeable.inventorySpot = &screwInventory;
  // Anchors 1 to 4 are the holes of screws[0] to screws[3], the nodes AddScrews made.
  placeable.screw1Anchor = cabinet.screws[0]->holeSpot;
  placeable.screw2Anchor = cabinet.screws[1]->holeSpot;
  placeable.screw3Anchor = cabinet.screws[2]->holeSpot;
  placeable.screw4Anchor = cabinet.screws[3]->holeSpot;
  cabinet.placeableScrew = &placeable;
  // A node of its own at the inventory's position, so it stays put when the placeable screw moves.
  cabinet.placeableScrewAnchor = &Spot(b, view, "PlaceableScrewAnchor", kScrewInventoryAt);

  eng::ui::Button& ok = TextButton(b, view, "OkButton", "OK", {0, -680}, {300, 120});
  LocalizeLabel(b, ok, kOkKey);
  // OK and X end in the same method and differ only in the flag: true here, false for the close
  // button.
  ok.onClick.AddPersistent(cabinet, [](Cabinet& c) { c.CloseLighBulbCabinetPanelHolder(true); });
  cabinet.okButton = &ok.node();
  cabinet.okButtonImage = ok.node().Get<eng::ui::Image>();
  eng::ui::Button& close = TextButton(b, view, "CloseButton", "X", {440, 680}, {120, 120});
  LocalizeLabel(b, close, kCloseKey);
  close.onClick.AddPersistent(cabinet, [](Cabinet& c) { c.CloseLighBulbCabinetPanelHolder(false); });
}

}  // namespace

// Needs the hub's cabinet holder, main panel and user base script, and that script's currency
// functions, so the parts that set these have to be built earlier.
void BuildLightBulbCabinet(SceneContext& ctx) {
  eng::SceneBuilder& b = ctx.b;
  eng::Node& holder = ctx.Need(ctx.hub.LightBulbCabinetHolderTransform, "LightBulbCabinetHolderTransform");
  auto& cabinet = AddManager(holder, ctx.hub, &MainScript::lightBulbCabinetScript);
  cabinet.cabinetViewHolder = &holder;
  cabinet.canvas = ctx.At(Anchor::Canvas).Get<eng::ui::Canvas>();
  // The view fills the screen between the currency bar and the main menu's
  // strip, on a background of its own that takes the taps meant for it.
  eng::Node& view = b.Ui("CabinetView", &holder);
  view.rect()->Stretch();
  // Stretched to its parent, the view loses the height of both bars and then shifts by half their
  // difference. With a top bar of 200 and a menu of 100 it would be 300 shorter and 50 lower,
  // leaving exactly 200 free above and 100 below.
  view.rect()->SetSizeDelta({0, -(kTopBarHeight + kMainMenuBarHeight)});
  view.rect()->SetAnchoredPosition({0, (kMainMenuBarHeight - kTopBarHeight) / 2});
  b.Add<eng::ui::Image>(view).color = kViewBackground;
  auto& account = ctx.Need(ctx.hub.userBaseScript, "userBaseScript");
  AddViewParts(b, view, cabinet, ctx.Need(account.currencyFunctionsScript, "currencyFunctionsScript"));

  eng::Node& mainPanel = ctx.Need(ctx.hub.MainPanelTransform, "MainPanelTransform");
  eng::ui::Button& logo = TextButton(b, mainPanel, "CabinetLogo", "Zzz", {-400, 700}, {200, 200});
  LocalizeLabel(b, logo, kSleepKey);
  // The logo and the map sign get the same two states, so the script can play one state on both.
  cabinet.mainPanelLogoAnimator = &Animated(b, logo.node(), {Cabinet::kLogoWorking, Cabinet::kLogoBroken});
  logo.onClick.AddPersistent(cabinet, [](Cabinet& c) { c.OpenLighBulbCabinetPanelHolder(); });
  // The cabinet's sign on the farm map shows the same state as the main panel's logo.
  eng::Node& sign = b.Object("LightBulbCabinetWorldLogo", &ctx.At(Anchor::World));
  sign.transform().SetLocalPosition({-1500, 900, 0});
  auto& picture = b.Add<eng::SpriteRenderer>(sign);
  picture.sprite = FlatSprite("cabinet_world_sign", FlatShape::Disc, kBulbColor);
  picture.size = kWorldSignSize;
  picture.sortingOrder = kWorldSignOrder;
  cabinet.worldLogoAnimator = &Animated(b, sign, {Cabinet::kLogoWorking, Cabinet::kLogoBroken});
}

}  // namespace sheep::app
