// The sheep barn on scripted servers: which slots are open, locked or
// premium, what an open slot shows, the skin chooser's order, the skin
// change with its counter reconciliation, and the sheep models that arrive
// late (after the panel closed, or while a newer draw runs).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "barn_audio/sheeps_inventory_manager_script.h"
#include "core/add_manager.h"
#include "core/main_script.h"
#include "core/player_data.h"
#include "engine/anim/sprite_renderer.h"
#include "engine/base/random.h"
#include "engine/platform/assets.h"
#include "engine/runtime/random_sources.h"
#include "engine/scene/world.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "farm/buildings_database_script.h"
#include "farm/farm_test_parts.h"
#include "market/market_manager_script.h"
#include "protocol/barn.h"
#include "support/account_test_support.h"
#include "ui/easy_find_in_parent.h"
#include "ui/localized_text.h"
#include "ui/sprite_alpha_color_group_script.h"
#include "ui/tolvern_warning_manager.h"

using namespace sheep;
using testing_support::FieldOf;
namespace wire = protocol::barn;

namespace {

// The scene's app server list and the account's appserverurl both use this address, so they agree
// on one server.
constexpr const char* App1 = "https://app1.test";
using Barn = SheepsInventoryManagerScript;

// The barn's own start steps fetch and draw; these tests drive each step themselves.
class ManualBarn : public SheepsInventoryManagerScript {
 public:
  void Start() override {}
};

// Builds by hand the panel, grids and prototypes that the barn copies its buttons and figures
// from. The prototypes are created inactive and stay children of their grids, so code that counts
// a grid's children has to allow for one extra.
void BuildBarnTemplates(eng::SceneBuilder& b, eng::Node& canvas, Barn& barn) {
  barn.barnSheepsPanel = &b.Ui("BarnPanel", &canvas, false);
  eng::Node& grid = b.Ui("Grid", barn.barnSheepsPanel.get());
  barn.barnSheepsPanelSheepButtonsGrid = &grid;
  eng::Node& button = b.Ui("SheepButton", &grid, false);
  button.Add<eng::ui::Button>();
  std::vector<eng::Ref<eng::Node>> parts;
  for (const char* name : {"Name", "Icon", "Background", "Shade", "Decoration"}) {
    eng::Node& part = b.Ui(name, &button);
    // The label needs both a Text and a LocalizedText, because the tests read the shown words and
    // the localization key. Decoration gets no component: only its active state matters.
    if (std::string(name) == "Name") {
      part.Add<eng::ui::Text>();
      part.Add<LocalizedText>();
    } else if (std::string(name) != "Decoration") {
      part.Add<eng::ui::Image>();
    }
    parts.emplace_back(&part);
  }
  // The order of this list is the contract with the barn: Name is part 0, then Icon, Background,
  // Shade and Decoration. The barn's part constants index into it, so a reordered loop above would
  // make the tests read the wrong node.
  button.Add<EasyFindInParent>().easyAccess = parts;
  barn.barnSheepsPanelSheepButtonPrototype = &button;

  eng::Node& menu = b.Ui("MainMenu", &canvas);
  barn.mainMenuPanelSpriteAlphaColorGroupScript = &menu.Add<SpriteAlphaColorGroupScript>();
  eng::Node& sheepGrid = b.Ui("SheepGrid", &menu);
  barn.mainMenuSheepButtonSheepGrid = &sheepGrid;
  eng::Node& box = b.Ui("Box", &sheepGrid, false);
  eng::Node& holder = b.Ui("Holder", &box);
  holder.Add<eng::ui::Image>();
  box.Add<EasyFindInParent>().easyAccess = {&holder};
  barn.mainMenuSheepButtonSheepBoxPrototype = &box;

  // The two backgrounds have color lists of different lengths, 3 open and 2 closed against 2 open
  // and 1 closed, so an index has to be worked out from the list it is used on.
  BarnSheepButtonAlternativeBackgroundInfo a(nullptr, 1, 4), c(nullptr, 2, 8);
  a.openColors = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
  a.closedColors = {{0.1f, 0.1f, 0.1f, 1}, {0.2f, 0.2f, 0.2f, 1}};
  c.openColors = {{1, 1, 0, 1}, {0, 1, 1, 1}};
  c.closedColors = {{0.3f, 0.3f, 0.3f, 1}};
  barn.barnSheepButtonAlternativeBackgroundInfos = {a, c};
  // Two separate sprite objects, because Slots() tells a locked slot from a premium one by
  // comparing the pointers.
  barn.lock_icon_sprite = std::make_shared<eng::ui::Sprite>();
  barn.premium_icon_sprite = std::make_shared<eng::ui::Sprite>();
}

// The account scene comes first because it makes the Hub and Canvas that the rest looks up. The
// farm must exist before its chooser panel is built, and the market before its preview template.
void BuildScene(eng::SceneBuilder& b) {
  testing_support::BuildManualAccountScene(b, {"https://web1.test"}, {App1});
  auto& hub = *b.world().FindRoot("Hub")->Get<MainScript>();
  eng::Node& canvas = *b.world().FindRoot("Canvas");
  auto& farm = AddManager<testing_support::ManualFarm>(b.Object("Farm"), hub, &MainScript::farmManagerScript);
  farm.buildingDatabaseScript = &b.Object("Catalogue").Add<BuildingsDatabaseScript>();
  testing_support::BuildChooserPanel(b, canvas, farm);
  auto& market = AddManager(b.Object("Market"), hub, &MainScript::marketManagerScript);
  BuildItemPreviewTemplate(canvas, market);
  auto& barn = AddManager<ManualBarn>(b.Object("Barn"), hub, &MainScript::sheepsInventoryManagerScript);
  BuildBarnTemplates(b, canvas, barn);
}

// A sheep model: its body is the first listed part.
void RegisterSheepModels() {
  // Ids 1 to 9 become skin_01 to skin_09. The fixed zero in the name only suits one-digit ids, and
  // a test that uses another skin needs its model registered here too.
  for (int id = 1; id <= 9; ++id)
    eng::assets::RegisterTemplate("farm/sheep/skin_0" + std::to_string(id), [id](eng::SceneBuilder& b, eng::Node& parent) -> eng::Node& {
      eng::Node& skin = b.Object("Sheep_" + std::to_string(id), &parent, false);
      eng::Node& body = b.Object("Body", &skin);
      b.Add<eng::SpriteRenderer>(body);
      b.Add<EasyFindInParent>(skin).easyAccess = {&body};
      return skin;
    });
}

class SheepsInventoryTest : public testing_support::ScriptedFarmSceneTest {
 protected:
  // The scripted transport is set before the scene loads, so nothing in the scene can reach a real
  // server. The user and appUser records are created before SetBarn, which writes the premium tier
  // into appUser.
  void SetUp() override {
    RegisterSheepModels();
    eng::World::RegisterScene("SheepsInventoryTest", BuildScene);
    UseScriptedTransport();
    engine->world().LoadSceneNow("SheepsInventoryTest");
    engine->Step();
    account().appserverurl = App1;
    testing_support::SignInGuestWithFreshToken(data(), account());
    data().user.emplace().user_id = "u1";
    data().appUser.emplace();
    SetBarn(3, false);
    engine->RunFor(10);  // clear of the fetch throttle
  }
  Barn& barn() { return *hub().sheepsInventoryManagerScript; }
  // A barn of that capacity at level 1.
  void SetBarn(double capacity, bool premium) {
    // emplace throws away the previous table, so a test may call this again with another capacity
    // and still have a single stats row. The row runs to level 20 and so covers the level 1 barn.
    auto& table = data().general_building_level_info.emplace().building_level_info.barn;
    auto& stats = table.building_stats.emplace_back();
    stats.to_level = 20;
    stats.base_stats = {{wire::kStatBarnSheepCapacity, capacity}};
    data().saved_user_buildings_info.emplace().user_buildings_info = {{wire::kBarnBuildingType, 0, 1, 1}};
    // Premium is expressed through the VIP tier alone: 1 turns it on and 0 turns it off again.
    data().appUser->top_vip_tier = premium ? 1 : 0;
  }
  // Writes the same counter into the barn list and into the user's profile, so the two agree and
  // the list counts as current until a test changes one of them. Without a skins argument the
  // inventory is loaded but empty.
  void SetLists(std::vector<UserBarnSheepsInfoResult_Sheep> sheeps, int counter,
                std::vector<UserSheepSkinsInventoryResult_SheepSkin> skins = {}) {
    data().user_barn_sheeps_info_result.emplace();
    data().user_barn_sheeps_info_result->user_barn_sheeps_info = std::move(sheeps);
    data().user_barn_sheeps_info_result->sheeps_state_save_counter = counter;
    data().appUser->pellowvarne_user.sheeps_state_save_counter = counter;
    data().user_sheep_skins_inventory_result.emplace().user_sheep_skins_inventory_info = std::move(skins);
  }
  // at() throws if the buttons have not been drawn yet, so a test has to draw or open the panel
  // before it asks for one.
  eng::Node& Button(int i) { return *barn().createdBarnPanelSheepButtons.at(static_cast<size_t>(i)); }
  std::string Name(eng::Node& item) { return PartOf(&item, 0)->Get<eng::ui::Text>()->text(); }
  // 'o' open, 'l' locked, 'p' premium, by the icon and the label.
  std::string Slots() {
    // A slot gets its letter only when its signs agree: icon hidden and decoration shown for open,
    // sprite and label together for the other two. A half-updated button gives '?', which matches
    // no expected string.
    std::string out;
    for (int i = 0; i < Barn::kSheepSlots; ++i) {
      const auto* icon = PartOf(&Button(i), Barn::kIcon)->Get<eng::ui::Image>();
      const std::string name = Name(Button(i));
      const bool decorated = PartOf(&Button(i), Barn::kOpenDecoration)->activeSelf();
      if (!icon->enabled() && decorated) out += 'o';
      else if (icon->sprite.get() == barn().premium_icon_sprite && name == "Premium") out += 'p';
      else if (icon->sprite.get() == barn().lock_icon_sprite && name == "Locked") out += 'l';
      else out += '?';
    }
    return out;
  }
  // Preview cells (models) under a button's icon.
  static size_t ModelsUnder(eng::Node& button) {
    size_t n = 0;
    // A destroyed node remains among the children until the engine removes it, so nodes already
    // marked for destruction are left out of the count.
    for (eng::Node* child : PartOf(&button, Barn::kIcon)->Children())
      if (!child->destroyPending()) ++n;
    return n;
  }
  // Counts the figures in the main menu grid, without the prototype box that lives in the same
  // grid and without boxes already marked for destruction.
  size_t LiveBoxes() {
    size_t n = 0;
    for (eng::Node* child : barn().mainMenuSheepButtonSheepGrid->Children())
      if (child != barn().mainMenuSheepButtonSheepBoxPrototype.get() && !child->destroyPending()) ++n;
    return n;
  }
  std::vector<eng::ScriptedTransport::SentRequest> SentTo(const char* path) const {
    std::vector<eng::ScriptedTransport::SentRequest> out;
    for (const auto& s : net->sent())
      if (s.url.ends_with(path)) out.push_back(s);
    return out;
  }
};

TEST_F(SheepsInventoryTest, SlotsOpenByBarnCapacityAndPremiumOpensOnlyTheTopFive) {
  // With capacity 3, slots 0 to 2 are open, 3 to 9 locked and 10 to 14 premium. Capacity 12 also
  // opens slots 10 and 11 without premium, so only the last three still ask for it.
  struct Case {
    double capacity;
    bool premium;
    const char* slots;
  } cases[] = {
      {3, false, "ooolllllllppppp"},
      {3, true, "ooolllllllooooo"},
      {12, false, "ooooooooooooppp"},
      {12, true, "ooooooooooooooo"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.capacity) + (c.premium ? " premium" : ""));
    SetBarn(c.capacity, c.premium);
    barn().DrawBarnSheepButtons();
    ASSERT_EQ(barn().createdBarnPanelSheepButtons.size(), 15u);
    EXPECT_EQ(Slots(), c.slots);
  }
  // Four draws have run by now. 15 buttons and the prototype make 16 children; a draw that built
  // new buttons would leave more.
  EXPECT_EQ(barn().barnSheepsPanelSheepButtonsGrid->Children().size(), 16u) << "the 15 buttons are made once";
}

TEST_F(SheepsInventoryTest, OpenSlotsShowTheirSkinsNameOrTheDefaultsAndTheLockedOneExplainsItself) {
  barn().DrawBarnSheepButtons();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Name(Button(i)), "Classic sheep") << "no barn list: skin 1 everywhere";

  // Sheep 0 wears an owned skin and sheep 1 wears skin 9, which the inventory lacks, so the second
  // has to fall back to the default name.
  SetLists({{0, 4}, {1, 9}}, 2, {{4, "2026-01-01T00:00:00Z", "Cloud sheep", "skin_cloud"}});
  barn().DrawBarnSheepButtons();
  EXPECT_EQ(Name(Button(0)), "Cloud sheep");
  EXPECT_EQ(Name(Button(1)), "Classic sheep") << "skin 9 is not in the inventory";
  EXPECT_EQ(PartOf(&Button(0), 0)->Get<LocalizedText>()->LocalizationKey, "skin_cloud");

  // Slot 5 is locked at capacity 3, so the click must open a warning about the barn's level
  // instead of the skin chooser.
  Button(5).Get<eng::ui::Button>()->onClick();
  engine->Step();
  auto& open = hub().tolvernWarningManager->allCreatedCurrentWarnings;
  ASSERT_FALSE(open.empty());
  EXPECT_NE(testing_support::TextsUnder(open.back().get()).find("Upgrade the barn"), std::string::npos);
}

TEST_F(SheepsInventoryTest, ASkinAlwaysGetsTheSameBackgroundAndDrawingLeavesTheGamesRandomAsItWas) {
  SetLists({{0, 4}, {1, 4}, {2, 2}}, 1);
  barn().DrawBarnSheepButtons();
  auto background = [&](int i) { return PartOf(&Button(i), Barn::kBackground)->Get<eng::ui::Image>()->color.get(); };
  const eng::Color first = background(0);
  EXPECT_EQ(background(1), first);
  // This is a copy of the game's generator. Both draw one value after the barn has drawn, and the
  // values match only if the draw left the original where it was.
  eng::Random before = eng::GameRandom();
  barn().DrawBarnSheepButtons();
  EXPECT_EQ(background(0), first);
  EXPECT_EQ(eng::GameRandom().Value01(), before.Value01()) << "the draw's picks use generators of their own";

  // Skin 2's seed is 10039, not 2.
  eng::Random seeded(10039);
  const auto& infos = barn().barnSheepButtonAlternativeBackgroundInfos;
  // The first value picks the background and the second its color, so the order of the two draws
  // matters. With 2 backgrounds a value of 0.5 gives index 1, and a value of 1 would give 2, which
  // min brings back to 1.
  const auto& info = infos[std::min(infos.size() - 1, static_cast<size_t>(seeded.Value01() * infos.size()))];
  const auto& colors = info.openColors;
  EXPECT_EQ(background(2), colors[std::min(colors.size() - 1, static_cast<size_t>(seeded.Value01() * colors.size()))]);
}

TEST_F(SheepsInventoryTest, TheChooserListsOwnedSkinsNewestFirstThenTheDefaultAndAChoiceIsMadeAtOnce) {
  net->On("POST", std::string("*") + wire::kChangeSheepSkinPath).Reply(200, R"({"sheeps_state_save_counter":8})").After(0.2);
  // Other requests stay unanswered, so what changes in the data comes from the choice itself or
  // from the one scripted answer.
  net->On("*", "*").Hang();
  SetLists({{1, 4}}, 7,
           {{4, "2026-01-01T00:00:00Z", "Cloud sheep", "skin_cloud"},
            {6, "2026-03-01T00:00:00Z", "Night sheep", "skin_night"},
            {5, "2025-12-01T00:00:00Z", "Old sheep", "skin_old"}});
  data().user_decoration_skins_inventory_result.emplace();
  data().user_placed_decorations_info_result.emplace();
  data().user_sheep_skins_inventory_result->sheeps_inventory_save_counter = 0;
  barn().DrawBarnSheepButtons();
  Button(1).Get<eng::ui::Button>()->onClick();
  engine->Step();
  FarmManagerScript& farm = *hub().farmManagerScript;
  std::vector<eng::Node*> items;
  // Inactive children are skipped, which leaves out a template kept in the grid.
  for (eng::Node* item : farm.buildingSkinChooserPanelSkinsGrid->Children())
    if (item->activeSelf()) items.push_back(item);
  std::vector<std::string> names;
  for (eng::Node* item : items) names.push_back(Name(*item));
  // The inventory was given as Cloud, Night, Old with ids 4, 6, 5, so neither its own order nor
  // the id order passes. The dates decide, and the default, which has no inventory entry here,
  // comes last.
  EXPECT_EQ(names, (std::vector<std::string>{"Night sheep", "Cloud sheep", "Old sheep", "Classic sheep"}));
  EXPECT_TRUE(farm.buildingSkinChooserPanel->activeSelf());

  items[0]->Get<eng::ui::Button>()->onClick();
  // No frame has run since the click and the answer takes 0.2 s, so this 8 is the local 7 plus
  // one. The server later answers 8 as well, so the two agree.
  EXPECT_EQ(data().user_barn_sheeps_info_result->sheeps_state_save_counter, 8) << "the local counter moves at once";
  // Entry 0 of the list belongs to sheep 1. The entry is found by the sheep's index, not by its
  // position in the list.
  EXPECT_EQ(data().user_barn_sheeps_info_result->user_barn_sheeps_info[0].sheep_skin_id, 6);
  EXPECT_FALSE(farm.buildingSkinChooserPanel->activeSelf());
  engine->RunFor(1);
  const auto sent = SentTo(wire::kChangeSheepSkinPath);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(FieldOf(sent[0].form, wire::kFieldSheepIndex), "1");
  EXPECT_EQ(FieldOf(sent[0].form, wire::kFieldSheepSkinId), "6");
  EXPECT_EQ(Name(Button(1)), "Night sheep");
}

TEST_F(SheepsInventoryTest, TheServersCounterDecidesWhetherTheListIsFetchedAgainAtMostOncePerFiveSeconds) {
  struct Case {
    const char* answer;
    size_t fetches;
  } cases[] = {{R"({"sheeps_state_save_counter":4})", 0}, {R"({"sheeps_state_save_counter":9})", 1}};
  // The list starts at counter 3 and the change raises it to 4. An answer of 4 agrees and needs no
  // fetch; an answer of 9 means the list changed elsewhere and needs one.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    // Loads the scene and signs in again for this case. The ten seconds at its end also carry the
    // second case beyond the fetch throttle.
    SetUp();
    net->On("POST", std::string("*") + wire::kChangeSheepSkinPath).Reply(200, c.answer).After(0.2);
    // The list fetch is left hanging, so the counters stay different for the rest of the case and
    // a repeated fetch would show.
    net->On("*", "*").Hang();
    SetLists({{0, 1}}, 3);
    data().user_sheep_skins_inventory_result->sheeps_inventory_save_counter = 0;
    barn().ChangeSheepSkinCall(0, 1);
    engine->RunFor(1);
    // Two more occasions to fetch, both within about a second of the answer. The count below must
    // stay at one even though the mismatch is still there.
    barn().CheckIfUserBarnSheepsInfoSameAsServer();
    barn().OpenBarnSheepPanel(true);
    engine->RunFor(1);
    EXPECT_EQ(SentTo(wire::kUserBarnSheepsInfoPath).size(), c.fetches);
  }
}

TEST_F(SheepsInventoryTest, ModelsThatArriveAfterThePanelClosedOrAfterANewerDrawAreDestroyed) {
  SetLists({{0, 3}, {1, 5}, {2, 7}}, 1);
  barn().OpenBarnSheepPanel(true);
  barn().OpenBarnSheepPanel(false);  // before any model has loaded
  engine->RunFor(1);
  // Closing has to cancel the loads or destroy what they bring; otherwise hidden buttons would
  // keep models and the next opening would add more.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(ModelsUnder(Button(i)), 0u) << i;

  // These skins differ from the three above, so this test has not drawn them before and their
  // models still have to load.
  SetLists({{0, 8}, {1, 6}, {2, 9}}, 2);
  barn().OpenBarnSheepPanel(true);
  barn().DrawBarnSheepButtons();  // again while the first models load
  engine->RunFor(1);
  for (int i = 0; i < 3; ++i) {
    // Zero would mean that the newer draw lost its model too, and two that the older draw's model
    // was kept beside it.
    EXPECT_EQ(ModelsUnder(Button(i)), 1u) << i;
    EXPECT_TRUE(Button(i).Get<EasyFindInParent>()->emptyReservedAccess.at(0)) << i;
  }
}

TEST_F(SheepsInventoryTest, TheMainMenuDrawsOneFigurePerOpenSlotOnceAListIsLoadedEvenWhenRedrawsOverlap) {
  barn().ReDrawMainMenuSheepButton();
  engine->RunFor(1);
  EXPECT_EQ(LiveBoxes(), 0u) << "nothing before a barn list is loaded";

  // Only sheep 0 and 2 are listed while the barn has three open slots. Slot 1 still gets a figure,
  // so the count follows the slots and not the list.
  SetLists({{0, 3}, {2, 5}}, 1);
  barn().ReDrawMainMenuSheepButton();
  engine->Step();  // the first figure's model is loading
  // A new counter between the two redraws stands for a list that changed while the first redraw
  // was waiting for a model.
  data().user_barn_sheeps_info_result->sheeps_state_save_counter = 2;
  barn().ReDrawMainMenuSheepButton();
  engine->RunFor(1);
  // The older redraw has to give way: if both ran to their end, more than three boxes would be
  // left.
  EXPECT_EQ(LiveBoxes(), 3u);
  // The list and its counter stay as they are here, so the redraw has to notice the change in open
  // slots by itself. 3 by capacity and 5 by premium make 8.
  SetBarn(3, true);
  barn().ReDrawMainMenuSheepButton();
  engine->RunFor(1);
  EXPECT_EQ(LiveBoxes(), 8u) << "premium adds the top five";
  auto& groups = barn().mainMenuPanelSpriteAlphaColorGroupScript->spriteRendererGroups;
  // The redraw replaces the renderer group instead of adding another one, so the menu's fade does
  // not hold on to renderers of destroyed figures.
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].spriteRenderers.size(), 8u);
}

}  // namespace
