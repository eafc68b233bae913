/*
 * Builds the market scene and gives each test a signed-in player inside it. The scene builder puts
 * the market's parts on top of the manual account scene, and SetUp loads the result on a scripted
 * transport before it fills in the account. The accessors start from the hub in the loaded world,
 * so they work only after that load. Tests then press buttons in the newest dialog, run the engine
 * and count what was sent.
 */
#pragma once
// A signed-in player's scene with what the market's dialogs use: the hub, an
// account on a scripted transport, the currencies, the dialog builder, the
// item preview template and the sound effects.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "barn_audio/audio_common_sound_effects_script.h"
#include "core/add_manager.h"
#include "core/currency_functions_script.h"
#include "core/main_script.h"
#include "core/player_data.h"
#include "core/user_base_functions_script.h"
#include "engine/scene/world.h"
#include "market/market_manager_script.h"
#include "support/account_test_support.h"
#include "support/engine_fixture.h"
#include "support/scripted_transport.h"
#include "ui/tolvern_warning_manager.h"

namespace testing_support {

// The scene on those servers; the market panel is hidden.
inline void BuildMarketScene(eng::SceneBuilder& b, std::vector<std::string> websites, std::vector<std::string> apps) {
  // This has to come first: the Hub and Canvas roots and the hub's user base script, used without
  // a null check below, come from it.
  BuildManualAccountScene(b, std::move(websites), std::move(apps));
  sheep::MainScript& hub = *b.world().FindRoot("Hub")->Get<sheep::MainScript>();
  eng::Node& canvas = *b.world().FindRoot("Canvas");
  sheep::AddManager(b.Object("Currencies"), hub, *hub.userBaseScript,
                    &sheep::UserBaseFunctionsScript::currencyFunctionsScript);
  auto& market = sheep::AddManager(b.Object("Market"), hub, &sheep::MainScript::marketManagerScript);
  sheep::BuildItemPreviewTemplate(canvas, market);
  auto& sounds = b.Add<sheep::AudioCommonSoundEffectsScript>(b.Object("Sounds"));
  sounds.soundEffectsList = {{"reward", "reward.wav", 1}};
  hub.audioCommonSoundEffectsScript = &sounds;
  hub.MarketPanelTransform = &b.Ui("MarketPanel", &canvas, false);
  market.marketPanel = hub.MarketPanelTransform;
}

class MarketSceneTest : public EngineTest {
 protected:
  static constexpr const char* kApp = "https://app1.test";

  void SetUp() override {
    eng::World::RegisterScene("MarketSceneTest",
                              [](eng::SceneBuilder& b) { BuildMarketScene(b, {"https://web1.test"}, {kApp}); });
    // The transport reads the engine's clock, so its answers follow the time that tests run
    // through. It is set before the scene loads, so a request made during loading already meets
    // it.
    net = std::make_shared<eng::ScriptedTransport>([this] { return clock->RealNow(); });
    engine->SetTransport(net);
    engine->world().LoadSceneNow("MarketSceneTest");
    engine->Step();
    // The account can be reached only now, through the loaded hub. The user and app user are
    // replaced whole, so tests start from default fields apart from the two ids.
    account().appserverurl = kApp;
    SignInGuestWithFreshToken(data(), account());
    sheep::GetUserResultObject user;
    user.uid = "w-u1";
    user.user_id = "u1";
    data().user = user;
    data().appUser = sheep::AppUserObject{};
  }

  sheep::MainScript& hub() { return *engine->world().FindRoot("Hub")->Get<sheep::MainScript>(); }
  sheep::UserBaseFunctionsScript& account() { return *hub().userBaseScript; }
  sheep::MarketManagerScript& market() { return *hub().marketManagerScript; }
  sheep::TolvernWarningManager& dialogs() { return *hub().tolvernWarningManager; }
  sheep::AudioCommonSoundEffectsScript& sounds() { return *hub().audioCommonSoundEffectsScript; }
  sheep::PlayerData& data() { return hub().GetPlayerData(); }
  eng::Decimal Amount(const char* key) { return account().currencyFunctionsScript->GetCurrencyAmount(key); }
  void SetAmounts(std::initializer_list<std::pair<const char*, int>> amounts) {
    for (const auto& [key, amount] : amounts) data().userCurrency[key] = eng::Decimal(amount);
  }
  // Counts live dialogs only. The list can hold handles whose dialog is gone, so its size may be
  // larger than this number.
  size_t OpenDialogs() {
    size_t n = 0;
    for (auto& d : dialogs().allCreatedCurrentWarnings) n += d.get() ? 1 : 0;
    return n;
  }
  // Looks at the last handle alone: the result is null for an empty list, and also when the newest
  // dialog is gone while an older one is still open.
  eng::Node* LastDialog() {
    auto& open = dialogs().allCreatedCurrentWarnings;
    return open.empty() ? nullptr : open.back().get();
  }
  // Presses the button labelled so in the newest dialog; false when there is none.
  bool Tap(const std::string& label) {
    eng::ui::Button* button = ButtonWithText(LastDialog(), label);
    if (!button) return false;
    button->onClick();
    // One frame lets the click's work begin; requests and their answers usually need a longer run
    // by the test.
    engine->Step();
    return true;
  }
  // Compares the end of the address, so requests to any server count together. An address with a
  // query after the path would not be counted.
  size_t Sent(const char* path) const {
    size_t n = 0;
    for (auto& r : net->sent()) n += r.url.ends_with(path) ? 1 : 0;
    return n;
  }

  std::shared_ptr<eng::ScriptedTransport> net;
};

}  // namespace testing_support
