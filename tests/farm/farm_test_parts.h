#pragma once
// Pieces the farm tests' scenes share: a farm manager that leaves its start
// steps to the test, and the skin chooser panel the choosers fill.
#include <memory>

#include "core/main_script.h"
#include "core/player_data.h"
#include "core/user_base_functions_script.h"
#include "engine/scene/world.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "farm/farm_manager_script.h"
#include "ui/easy_find_in_parent.h"
#include "ui/localized_text.h"
#include "ui/localized_text_paragraph.h"
#include "ui/vertical_layout_refresh.h"
#include "support/engine_fixture.h"
#include "support/scripted_transport.h"

namespace testing_support {

// A farm test on a scene with a "Hub" and an "Account", whose calls go to a
// scripted transport.
class ScriptedFarmSceneTest : public EngineTest {
 protected:
  void UseScriptedTransport() {
    net = std::make_shared<eng::ScriptedTransport>([this] { return clock->RealNow(); });
    engine->SetTransport(net);
  }
  sheep::MainScript& hub() { return *engine->world().FindRoot("Hub")->Get<sheep::MainScript>(); }
  sheep::UserBaseFunctionsScript& account() {
    return *engine->world().FindRoot("Account")->Get<sheep::UserBaseFunctionsScript>();
  }
  sheep::PlayerData& data() { return hub().GetPlayerData(); }
  std::shared_ptr<eng::ScriptedTransport> net;
};

// The farm's own start steps fetch and draw; these tests drive each step themselves.
class ManualFarm : public sheep::FarmManagerScript {
 public:
  void Start() override {}
};

// The panel hidden under the canvas; its item template's parts: 0 the name, 1 the picture.
inline void BuildChooserPanel(eng::SceneBuilder& b, eng::Node& canvas, sheep::FarmManagerScript& farm) {
  eng::Node& panel = b.Ui("ChooserPanel", &canvas, false);
  farm.buildingSkinChooserPanel = &panel;
  farm.buildingSkinChooserPanelVerticalLayoutRefresh = &panel.Add<sheep::VerticalLayoutRefresh>();
  eng::Node& header = b.Ui("Header", &panel);
  header.Add<eng::ui::Text>();
  farm.buildingSkinChooserPanelHeaderText = &header.Add<sheep::LocalizedTextParagraph>();
  eng::Node& grid = b.Ui("Grid", &panel);
  farm.buildingSkinChooserPanelSkinsGrid = &grid;
  eng::Node& item = b.Ui("Item", &grid);
  item.Add<eng::ui::Button>();
  eng::Node& label = b.Ui("Label", &item);
  label.Add<eng::ui::Text>();
  label.Add<sheep::LocalizedText>();
  eng::Node& picture = b.Ui("Picture", &item);
  picture.Add<eng::ui::Image>();
  item.Add<sheep::EasyFindInParent>().easyAccess = {&label, &picture};
  farm.buildingSkinChooserPanelSkinItemPrototype = &item;
  farm.buildingSkinChooserPanel_NoItemWarning = &b.Ui("NoItems", &panel, false);
}

}  // namespace testing_support
