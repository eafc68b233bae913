#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "barn_audio/audio_common_sound_effects_script.h"
#include "core/add_manager.h"
#include "core/main_script.h"
#include "core/player_data.h"
#include "core/user_base_functions_script.h"
#include "engine/core/log.h"
#include "engine/input/input_script.h"
#include "engine/native/browser.h"
#include "engine/native/natives.h"
#include "support/scripted_transport.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "support/engine_fixture.h"
#include "ui/dialog_templates.h"
#include "ui/easy_find_in_parent.h"
#include "ui/localization_manager.h"
#include "ui/localized_text_paragraph.h"
#include "ui/preset_dialogs.h"
#include "ui/tolvern_warning_manager.h"

using eng::Node;
using sheep::EasyFindInParent;
using sheep::LocalizationManager;
using sheep::LocalizedTextParagraph;
using sheep::MainScript;
using sheep::PlayerData;
using sheep::TolvernWarningManager;
using sheep::UserBaseFunctionsScript;
using M = sheep::TolvernWarningManager;
namespace preset = sheep::preset_warning;

namespace {

constexpr const char* kWebsite = "https://www.tolvern.com";
constexpr const char* kUserId = "u-1234";

// The account layer without its start-up routines: only what the buttons call.
class QuietAccount : public UserBaseFunctionsScript {
 public:
  void Start() override {}
};

Node* Part(Node* n, size_t i) {
  auto* f = n ? n->Get<EasyFindInParent>() : nullptr;
  return f ? f->Part(i) : nullptr;
}

// What a built row shows: its template, and its text with key and English source.
struct ShownRow {
  Node* node = nullptr;
  std::string kind;
  std::string text, key, english;
};

class PresetDialogsTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    eng::Natives::Clear();
    if (const char* source = std::getenv("SHEEP_SOURCE_DIR"))
      shippedAssets = std::filesystem::path(source) / "assets";
    LocalizationManager::SetAssetsFolder(shippedAssets.empty() ? dataFolder / "assets" : shippedAssets);
    LocalizationManager::Read();
    browser = std::make_shared<eng::ScriptedBrowser>();
    eng::Natives::Set<eng::BrowserOpener>(browser);
    eng::World::RegisterScene("PresetDialogsTest", [](eng::SceneBuilder& b) {
      auto& hub = b.Add<MainScript>(b.Object("Hub"));
      sheep::AddManager<QuietAccount>(b.Object("Account"), hub, &MainScript::userBaseScript);
      hub.websiteserverurl_array_predifined_live = {kWebsite};
      hub.appserverurl_array_predifined_live = {"https://app1.test"};
      Node& services = b.Object("Services");
      auto& sounds = b.Add<sheep::AudioCommonSoundEffectsScript>(services);
      sounds.soundEffectsList = {{M::kClickSound, "click.wav", 1},
                                 {M::kDismissClickSound, "dismiss.wav", 1},
                                 {M::kUncheckSound, "uncheck.wav", 1}};
      hub.audioCommonSoundEffectsScript = &sounds;
      auto& dialogs = sheep::AddManager(services, hub, &MainScript::tolvernWarningManager);
      Node& canvas = b.Ui("Canvas");
      b.Add<eng::ui::Canvas>(canvas);
      sheep::BuildDialogTemplates(canvas, dialogs);
    });
    Fresh();
  }
  void TearDown() override { eng::Natives::Clear(); }

  // A new scene with a signed-in guest whose user record is known.
  void Fresh() {
    net = std::make_shared<eng::ScriptedTransport>([this] { return clock->RealNow(); });
    net->On("POST", std::string("*") + UserBaseFunctionsScript::kGuestSignInPath).Hang();
    net->On("POST", std::string("*") + sheep::account_calls::kReactivationPath).Hang();
    net->On("*", "*").Reply(404, "");
    engine->SetTransport(net);
    engine->world().LoadSceneNow("PresetDialogsTest");
    engine->Step();
    account().websiteurl = kWebsite;
    data().was_signed_in = true;
    data().was_signed_in_as_guest = true;
    data().guestRefreshToken = "guest-refresh";
    account().guest_signed_in = true;
    account().guestAccessToken = "guest-token";
    account().guestAccessToken_ready = true;
    account().last_time_guest_token_renewed = eng::Time::DeviceUtcNow();
    account().lastTokenChangeTime = account().last_time_guest_token_renewed;
    sheep::GetUserResultObject user;
    user.uid = "w-1";
    user.user_id = kUserId;
    data().user = user;
  }

  MainScript& hub() { return *engine->world().FindRoot("Hub")->Get<MainScript>(); }
  UserBaseFunctionsScript& account() { return *engine->world().FindRoot("Account")->Get<UserBaseFunctionsScript>(); }
  TolvernWarningManager& dialogs() { return *engine->world().FindRoot("Services")->Get<TolvernWarningManager>(); }
  PlayerData& data() { return hub().GetPlayerData(); }

  Node* Newest() {
    auto& open = dialogs().allCreatedCurrentWarnings;
    return open.empty() ? nullptr : open.back().get();
  }
  bool IsOpen(Node* dialog) {
    for (auto& r : dialogs().allCreatedCurrentWarnings)
      if (r.get() == dialog) return true;
    return false;
  }
  // Opens the preset and reads its rows back from the built dialog.
  std::vector<ShownRow> OpenAndRead(const std::string& name) {
    size_t before = dialogs().allCreatedCurrentWarnings.size();
    dialogs().OpenPresetWarning(name);
    EXPECT_EQ(dialogs().allCreatedCurrentWarnings.size(), before + 1) << name;
    return ReadRows(Newest());
  }
  static std::vector<ShownRow> ReadRows(Node* dialog) {
    std::vector<ShownRow> out;
    if (!dialog) return out;
    for (Node* c : Part(dialog, M::kContentPart)->Children()) {
      if (c->name == "HeaderStrip" || c->name == "Ornament" || c->name == "CloseButton") continue;
      ShownRow r{c, c->name, {}, {}, {}};
      if (Node* t = Part(c, 0)) {
        if (auto* text = t->Get<eng::ui::Text>()) r.text = text->text();
        if (auto* p = t->Get<LocalizedTextParagraph>()) {
          if (!p->LocalizationKeys.empty()) r.key = p->LocalizationKeys[0];
          if (!p->OriginalEnglishTexts.empty()) r.english = p->OriginalEnglishTexts[0];
        }
      }
      out.push_back(r);
    }
    return out;
  }
  static std::vector<std::string> Kinds(const std::vector<ShownRow>& rows) {
    std::vector<std::string> out;
    for (auto& r : rows) out.push_back(r.kind);
    return out;
  }
  static Node* RowOfKind(const std::vector<ShownRow>& rows, const std::string& kind) {
    for (auto& r : rows)
      if (r.kind == kind) return r.node;
    return nullptr;
  }
  void Click(Node* button) {
    eng::InputScript in;
    in.TapNode(*button);
    engine->Step(in.framesPending());
  }
  size_t SentTo(const std::string& path) const {
    size_t n = 0;
    for (auto& s : net->sent()) n += s.url.ends_with(path) ? 1 : 0;
    return n;
  }

  std::filesystem::path shippedAssets;
  std::shared_ptr<eng::ScriptedBrowser> browser;
  std::shared_ptr<eng::ScriptedTransport> net;
};

struct PresetCase {
  const char* name;
  std::vector<std::string> kinds;
};

std::vector<PresetCase> AllPresets() {
  return {
      {preset::GuestSignInOffer,
       {"HeaderText", "NormalText", "NormalText", "NormalText", "WhiteButton", "GrayButton"}},
      {preset::ResetAccountDataChoice,
       {"HeaderText", "NormalText", "NormalText", "LinkButton", "LowerText", "WhiteButton", "GrayButton"}},
      {preset::AppAccountReactivationOffer,
       {"HeaderText", "NormalText", "NormalText", "LinkButton", "LowerText", "LowerText", "WhiteButton",
        "GrayButton"}},
      {preset::AccountProblemResetOffer,
       {"HeaderText", "NormalText", "NormalText", "NormalText", "LinkButton", "LowerText", "WhiteButton",
        "GrayButton"}},
      {preset::AccountProblemResetOnly, {"HeaderText", "NormalText", "NormalText", "LowerText", "WhiteButton"}},
      {preset::WebPagesBlockedNotice, {"HeaderText", "NormalText", "NormalText", "LowerText", "GrayButton"}},
      {preset::AppAccountWebPageNotice,
       {"HeaderText", "NormalText", "NormalText", "LinkButton", "LowerText", "WhiteButton", "GrayButton"}},
      {preset::AccountWebPageNotice,
       {"HeaderText", "NormalText", "NormalText", "LinkButton", "LowerText", "WhiteButton", "GrayButton"}},
  };
}

TEST_F(PresetDialogsTest, EachPresetOpensByNameWithItsRowsInThePlainStyle) {
  Node* prototypePanel = Part(dialogs().warningPrototype.get(), M::kPanelImagePart);
  const eng::Color designedPanel = prototypePanel->Get<eng::ui::Image>()->color;
  const std::string identity = std::string(preset::kUserIdLabel) + kUserId;
  for (const PresetCase& c : AllPresets()) {
    SCOPED_TRACE(c.name);
    std::vector<ShownRow> rows = OpenAndRead(c.name);
    EXPECT_EQ(Kinds(rows), c.kinds);
    Node* dialog = Newest();
    EXPECT_TRUE(dialog->activeInHierarchy());
    EXPECT_FALSE(Part(dialog, M::kCloseButtonPart)->activeSelf());
    EXPECT_FALSE(Part(dialog, M::kOrnamentPart)->activeSelf());
    EXPECT_EQ(Part(dialog, M::kPanelImagePart)->Get<eng::ui::Image>()->color, designedPanel);
    // Every text is keyed but the user identity row, which shows the user id.
    std::vector<std::string> unkeyed;
    for (auto& r : rows) {
      EXPECT_FALSE(r.english.empty()) << r.kind;
      if (r.key.empty()) unkeyed.push_back(r.text);
    }
    std::vector<std::string> expectedUnkeyed;
    if (std::string(c.name) != preset::GuestSignInOffer) expectedUnkeyed = {identity};
    EXPECT_EQ(unkeyed, expectedUnkeyed);
  }
  // The same preset twice gives two dialogs.
  Node* first = Newest();
  dialogs().OpenPresetWarning(preset::AccountWebPageNotice);
  EXPECT_NE(Newest(), first);
  EXPECT_TRUE(IsOpen(first));
  EXPECT_EQ(dialogs().allCreatedCurrentWarnings.size(), AllPresets().size() + 1);
}

TEST_F(PresetDialogsTest, SharedTextsAreOnePairAndEveryOtherTextHasItsOwnKey) {
  std::map<std::string, std::vector<ShownRow>> shown;
  for (const PresetCase& c : AllPresets()) shown[c.name] = OpenAndRead(c.name);
  auto at = [&](const char* name, size_t i) -> const ShownRow& { return shown[name].at(i); };

  // Rows that share one text and key, by preset and row index (the row
  // orders are those of the test above).
  using Use = std::pair<const char*, size_t>;
  const std::vector<std::vector<Use>> groups = {
      // the text that points to the support
      {{preset::ResetAccountDataChoice, 2}, {preset::AppAccountReactivationOffer, 2},
       {preset::AccountProblemResetOffer, 3}},
      // the text that points to the account page
      {{preset::AppAccountWebPageNotice, 2}, {preset::AccountWebPageNotice, 2}},
      // the support link
      {{preset::ResetAccountDataChoice, 3}, {preset::AppAccountReactivationOffer, 3},
       {preset::AccountProblemResetOffer, 4}, {preset::AppAccountWebPageNotice, 3},
       {preset::AccountWebPageNotice, 3}},
      // the button that resets and signs out
      {{preset::ResetAccountDataChoice, 6}, {preset::AppAccountReactivationOffer, 7},
       {preset::AccountProblemResetOffer, 6}},
      // the close button
      {{preset::WebPagesBlockedNotice, 4}, {preset::AppAccountWebPageNotice, 6}, {preset::AccountWebPageNotice, 6}},
      // the account page button
      {{preset::AppAccountWebPageNotice, 5}, {preset::AccountWebPageNotice, 5}},
  };
  std::set<std::string> sharedKeys;
  for (const auto& group : groups) {
    const ShownRow& first = at(group[0].first, group[0].second);
    for (auto& [name, i] : group) {
      SCOPED_TRACE(std::string(name) + " row " + std::to_string(i));
      EXPECT_EQ(at(name, i).key, first.key);
      EXPECT_EQ(at(name, i).english, first.english);
    }
    EXPECT_TRUE(sharedKeys.insert(first.key).second) << first.key;
  }

  // Two openers share their English text under keys of their own.
  EXPECT_EQ(at(preset::AccountProblemResetOffer, 1).english, at(preset::AccountWebPageNotice, 1).english);
  EXPECT_NE(at(preset::AccountProblemResetOffer, 1).key, at(preset::AccountWebPageNotice, 1).key);

  // Any other key belongs to one row only.
  std::map<std::string, int> uses;
  for (auto& [name, rows] : shown)
    for (auto& r : rows)
      if (!r.key.empty()) ++uses[r.key];
  for (auto& [key, n] : uses)
    if (!sharedKeys.count(key)) {
      EXPECT_EQ(n, 1) << key;
    }

  // Buttons that only close play the dismiss click; the others do not.
  for (auto& [name, rows] : shown) {
    for (auto& r : rows) {
      if (r.kind != "WhiteButton" && r.kind != "GrayButton") continue;
      bool onlyCloses = r.kind == "GrayButton" && std::string(name) != preset::ResetAccountDataChoice &&
                        std::string(name) != preset::AppAccountReactivationOffer;
      EXPECT_EQ(M::IsDismissKey(r.key), onlyCloses) << name << " " << r.kind;
    }
  }
}

TEST_F(PresetDialogsTest, TheEnglishSheetHoldsEveryPresetTextAsTheDialogShowsIt) {
  if (shippedAssets.empty()) GTEST_SKIP() << "SHEEP_SOURCE_DIR not set";
  for (const PresetCase& c : AllPresets()) {
    for (const ShownRow& r : OpenAndRead(c.name)) {
      if (r.key.empty()) continue;
      SCOPED_TRACE(std::string(c.name) + " " + r.key);
      EXPECT_EQ(LocalizationManager::SheetText("English", r.key), r.english);
      EXPECT_EQ(r.text, r.english);
    }
  }
}

TEST_F(PresetDialogsTest, UnknownNamesLogAndOpenNothing) {
  for (const char* name : {"", "NoSuchPreset", "guestsigninoffer", "GuestSignInOffer "}) {
    SCOPED_TRACE(name);
    eng::LogCapture log;
    dialogs().OpenPresetWarning(name);
    engine->Step();
    EXPECT_TRUE(dialogs().allCreatedCurrentWarnings.empty());
    EXPECT_TRUE(log.Contains("no preset dialog named '" + std::string(name) + "'"));
  }
  EXPECT_EQ(dialogs().warningsHolder->childCount(), 0u);
  EXPECT_TRUE(data().user.has_value());
  EXPECT_TRUE(data().was_signed_in);
  EXPECT_TRUE(net->sent().empty());
  EXPECT_TRUE(browser->opened().empty());
}

TEST_F(PresetDialogsTest, TheUserIdentityRowIsComposedWhenThePresetOpens) {
  auto identityText = [](const std::vector<ShownRow>& rows) {
    for (const ShownRow& r : rows)
      if (r.kind == "LowerText" && r.key.empty()) return r.text;
    return std::string("<none>");
  };
  const std::string known = std::string(preset::kUserIdLabel) + kUserId;
  const std::string unknown = std::string(preset::kUserIdLabel) + preset::kUserIdUnknown;
  std::vector<ShownRow> first = OpenAndRead(preset::AccountProblemResetOnly);
  EXPECT_EQ(identityText(first), known);
  data().user.reset();
  EXPECT_EQ(identityText(OpenAndRead(preset::AccountProblemResetOnly)), unknown);
  // A record without a user id reads as unknown too.
  data().user = sheep::GetUserResultObject{};
  EXPECT_EQ(identityText(OpenAndRead(preset::WebPagesBlockedNotice)), unknown);
  // The dialog opened first keeps what it showed.
  engine->Step();
  for (const ShownRow& r : first)
    if (r.kind == "LowerText") {
      EXPECT_EQ(Part(r.node, 0)->Get<eng::ui::Text>()->text(), known);
    }
}

enum class Effect { None, GuestSignIn, Reactivation, ResetKeepSignIn, ResetSignOut, SupportPage, AppAccountPage, AccountPage };

TEST_F(PresetDialogsTest, ButtonsCallTheirActionsAndCloseAsMarked) {
  struct Case {
    const char* preset;
    const char* button;
    Effect effect;
    bool closes;
  } cases[] = {
      {preset::GuestSignInOffer, "WhiteButton", Effect::GuestSignIn, true},
      {preset::GuestSignInOffer, "GrayButton", Effect::None, true},
      {preset::ResetAccountDataChoice, "WhiteButton", Effect::ResetKeepSignIn, true},
      {preset::ResetAccountDataChoice, "GrayButton", Effect::ResetSignOut, true},
      {preset::ResetAccountDataChoice, "LinkButton", Effect::SupportPage, false},
      {preset::AppAccountReactivationOffer, "WhiteButton", Effect::Reactivation, true},
      {preset::AppAccountReactivationOffer, "GrayButton", Effect::ResetSignOut, true},
      {preset::AccountProblemResetOffer, "WhiteButton", Effect::ResetSignOut, true},
      {preset::AccountProblemResetOffer, "GrayButton", Effect::None, true},
      {preset::AccountProblemResetOnly, "WhiteButton", Effect::ResetSignOut, true},
      {preset::WebPagesBlockedNotice, "GrayButton", Effect::None, true},
      {preset::AppAccountWebPageNotice, "WhiteButton", Effect::AppAccountPage, false},
      {preset::AppAccountWebPageNotice, "GrayButton", Effect::None, true},
      {preset::AccountWebPageNotice, "WhiteButton", Effect::AccountPage, false},
      {preset::AccountWebPageNotice, "GrayButton", Effect::None, true},
      {preset::AccountWebPageNotice, "LinkButton", Effect::SupportPage, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.preset) + " " + c.button);
    Fresh();
    browser = std::make_shared<eng::ScriptedBrowser>();
    eng::Natives::Set<eng::BrowserOpener>(browser);
    std::vector<ShownRow> rows = OpenAndRead(c.preset);
    Node* dialog = Newest();
    Node* button = RowOfKind(rows, c.button);
    ASSERT_NE(button, nullptr);
    engine->Step();
    Click(button);
    engine->Step();
    EXPECT_EQ(IsOpen(dialog), !c.closes);
    // Long enough for a reset to reach the player data, short of its scene reload.
    engine->RunFor(2.5);

    EXPECT_EQ(SentTo(UserBaseFunctionsScript::kGuestSignInPath), c.effect == Effect::GuestSignIn ? 1u : 0u);
    EXPECT_EQ(SentTo(sheep::account_calls::kReactivationPath), c.effect == Effect::Reactivation ? 1u : 0u);
    bool reset = c.effect == Effect::ResetKeepSignIn || c.effect == Effect::ResetSignOut;
    EXPECT_EQ(data().user.has_value(), !reset);
    EXPECT_EQ(data().was_signed_in, c.effect != Effect::ResetSignOut);

    std::vector<std::string> opened;
    if (c.effect == Effect::SupportPage) opened = {std::string(kWebsite) + "/support"};
    if (c.effect == Effect::AppAccountPage) opened = {std::string(kWebsite) + "/account/apps/" + hub().appid};
    if (c.effect == Effect::AccountPage) opened = {std::string(kWebsite) + "/account"};
    EXPECT_EQ(browser->opened(), opened);
  }
}

TEST_F(PresetDialogsTest, TheHubShowsThePagesBlockedNoticeForAForbiddenLink) {
  sheep::GetUserResult_UserSettings settings;
  settings.parental_setting_no_web_pages = true;
  data().user->user_settings = {settings};

  hub().ButtonOpenURL(std::string(kWebsite) + "/shop");
  ASSERT_EQ(dialogs().allCreatedCurrentWarnings.size(), 1u);
  EXPECT_TRUE(browser->opened().empty());
  std::vector<ShownRow> fromHub = ReadRows(Newest());

  // A page the setting allows opens without a notice.
  hub().ButtonOpenURL(std::string(kWebsite) + "/privacy");
  EXPECT_EQ(dialogs().allCreatedCurrentWarnings.size(), 1u);
  EXPECT_EQ(browser->opened(), std::vector<std::string>{std::string(kWebsite) + "/privacy"});

  std::vector<ShownRow> byName = OpenAndRead(preset::WebPagesBlockedNotice);
  ASSERT_EQ(fromHub.size(), byName.size());
  for (size_t i = 0; i < byName.size(); ++i) {
    EXPECT_EQ(fromHub[i].kind, byName[i].kind) << i;
    EXPECT_EQ(fromHub[i].key, byName[i].key) << i;
  }
}

}  // namespace
