#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/main_script.h"
#include "core/own_site.h"
#include "core/player_data.h"
#include "core/user_base_functions_script.h"
#include "engine/base/uri.h"
#include "engine/core/log.h"
#include "engine/native/browser.h"
#include "engine/native/natives.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "protocol/website.h"
#include "support/account_test_support.h"
#include "support/engine_fixture.h"
#include "support/scripted_transport.h"
#include "ui/dialog_templates.h"
#include "ui/display_notification_manager.h"
#include "ui/tolvern_warning_manager.h"

using namespace sheep;
using testing_support::EngineTest;
using testing_support::TextsUnder;
using testing_support::ButtonWithText;
using testing_support::FieldOf;

namespace {

namespace website = protocol::website;

TEST(OwnSiteTest, OnlyHttpsOnAnOwnDomainOrItsSubdomainsIsOwn) {
  const std::vector<std::string> own{"tolvern.com", "sheepflock.app"};
  struct Case {
    const char* link;
    bool own;
  } cases[] = {
      {"https://tolvern.com/privacy", true},
      {"https://www.tolvern.com/", true},
      {"https://a.b.sheepflock.app/x?y=1", true},
      {"https://WWW.Tolvern.COM/", true},
      {"https://tolvern.com./", true},
      {"http://tolvern.com/", false},  // not https
      {"https://evil-tolvern.com/", false},
      {"https://tolvern.com.evil.net/", false},
      {"https://eviltolvern.com/", false},
      {"https://evil.net/?next=https://tolvern.com", false},
      {"https://tolvern.com@evil.net/", false},
      {"sheepflock://app", false},
      {"tolvern.com/privacy", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsOwnSite(c.link, own), c.own) << c.link;
}

TEST(OwnSiteTest, TheConfiguredWebsiteIsOursByItsSchemeHostAndPortAlone) {
  const std::vector<std::string> sites{"http://127.0.0.1:8080/web1", "https://site.test/web2"};
  struct Case {
    const char* link;
    bool ours;
  } cases[] = {
      {"http://127.0.0.1:8080/web1/app", true},
      {"http://127.0.0.1:8080/elsewhere?x=1", true},  // the whole server, not only its prefix
      {"https://SITE.test/", true},
      {"https://site.test:443/web2", true},  // the scheme's own port
      {"http://127.0.0.1:8081/web1/app", false},
      {"https://127.0.0.1:8080/web1/app", false},
      {"http://localhost:8080/web1/app", false},
      {"http://site.test/web2", false},
      {"http://127.0.0.1:8080@evil.net/", false},
      {"sheepflock-web://message?action=log", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsOnConfiguredSite(c.link, sites), c.ours) << c.link;
  EXPECT_FALSE(IsOnConfiguredSite("http://127.0.0.1:8080/", std::vector<std::string>{"not an address", ""}));
}

class SignedInPagesTest : public EngineTest {
 protected:
  void SetUp() override {
    eng::Natives::Clear();
    eng::Natives::Set<eng::BrowserOpener>(browser);
    eng::World::RegisterScene("SignedInPagesTest", [](eng::SceneBuilder& b) {
      testing_support::BuildManualAccountScene(b, {"https://web1.test", "https://web2.test"}, {"https://app1.test"});
    });
    engine->SetTransport(net);
    engine->world().LoadSceneNow("SignedInPagesTest");
    engine->Step();
    account().websiteurl = "https://web2.test";  // the current server is not the main website
    testing_support::SignInGuestWithFreshToken(data(), account());
    data().user = eng::json::Read<GetUserResultObject>(nlohmann::ordered_json::parse(R"({"user_id":"u7"})"));
    data().appUser.emplace();
  }
  void TearDown() override { eng::Natives::Clear(); }

  MainScript& hub() { return *engine->world().FindRoot("Hub")->Get<MainScript>(); }
  UserBaseFunctionsScript& account() { return *engine->world().FindRoot("Account")->Get<UserBaseFunctionsScript>(); }
  TolvernWarningManager& dialogs() { return *engine->world().FindRoot("Dialogs")->Get<TolvernWarningManager>(); }
  PlayerData& data() { return hub().GetPlayerData(); }
  bool LoadingBoxOpen() { return engine->world().FindPath("Canvas/LoadingBox")->activeSelf(); }
  void OpenAndWait(const std::string& page) {
    account().OpenURLOnBrowserWithAutoSignIn(page);
    EXPECT_TRUE(LoadingBoxOpen());
    ASSERT_TRUE(engine->RunUntil([&] { return !LoadingBoxOpen(); }, 60));
  }
  std::vector<eng::ScriptedTransport::SentRequest> PassRequests() const {
    std::vector<eng::ScriptedTransport::SentRequest> out;
    for (auto& s : net->sent())
      if (s.url.ends_with(website::kSnapPassPath)) out.push_back(s);
    return out;
  }

  std::shared_ptr<eng::ScriptedBrowser> browser = std::make_shared<eng::ScriptedBrowser>();
  std::shared_ptr<eng::ScriptedTransport> net =
      std::make_shared<eng::ScriptedTransport>([this] { return clock->RealNow(); });
};

TEST_F(SignedInPagesTest, ThePassComesFromTheMainWebsiteAndThePageTravelsAsOneEscapedValue) {
  data().webview_secret_key = "wvk-secret";
  net->On("POST", std::string("*") + website::kSnapPassPath).Reply(200, R"({"snap_pass":"ssp-secret"})");
  eng::LogCapture log;
  OpenAndWait("{website}/a?b=1&c=/d#{appid}-{applink}");
  auto sent = PassRequests();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_TRUE(sent[0].url.starts_with("https://web1.test")) << sent[0].url;
  EXPECT_EQ(FieldOf(sent[0].form, website::kFieldWebviewSecretKey), "wvk-secret");
  ASSERT_EQ(browser->opened().size(), 1u);
  std::string page = "https://web1.test/a?b=1&c=/d#" + hub().appid + "-" + hub().app_custom_link;
  EXPECT_EQ(browser->opened()[0], std::string("https://web1.test") + website::kSnapSignInPath + "?user_id=u7&redirect=" +
                                      eng::UrlEncodeComponent(page) + "&pass=ssp-secret");
  for (const char* secret : {"wvk-secret", "ssp-secret"}) EXPECT_FALSE(log.Contains(secret));
}

TEST_F(SignedInPagesTest, ARefusedOrMissingKeyOffersThePageWithoutThePassAndStoresNothing) {
  net->On("POST", std::string("*") + website::kSnapPassPath)
      .Reply(403, R"({"errors":{"code":"invalid_webview_secret_key","message":"no"}})");
  OpenAndWait("{website}/shop");
  ASSERT_EQ(PassRequests().size(), 1u);
  EXPECT_EQ(FieldOf(PassRequests()[0].form, website::kFieldWebviewSecretKey), "") << "no key: an empty value";
  EXPECT_TRUE(browser->opened().empty());
  EXPECT_TRUE(data().failedServerRequests.empty());
  eng::Node* dialog = nullptr;
  for (auto& d : dialogs().allCreatedCurrentWarnings)
    if (TextsUnder(d.get()).find("Could not sign you in") != std::string::npos) dialog = d.get();
  ASSERT_NE(dialog, nullptr);
  ASSERT_NE(ButtonWithText(dialog, "Open the page"), nullptr);
  ButtonWithText(dialog, "Open the page")->onClick();
  ASSERT_EQ(browser->opened().size(), 1u);
  EXPECT_EQ(browser->opened()[0], "https://web1.test/shop") << "the page itself, without a pass";
}

}  // namespace
