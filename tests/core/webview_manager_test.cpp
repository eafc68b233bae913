/*
 * Drives the web view manager against a scripted transport, so page loads, page calls and website
 * answers are set by the test and can be delayed or made to fail. A test adds its special answers,
 * lets the fixture add the general ones, loads the scene, puts a signed-in guest into the player
 * data and then steps the engine until a flag or a request appears. An app call reaches the
 * manager, which loads a page or runs a page function; the function becomes a POST, and its answer
 * moves the manager's flags. Checks read those flags, the view, the dialogs, the log and the
 * transport's record of requests. Since the first matching rule wins, the order in which rules are
 * added matters throughout.
 */
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/add_manager.h"
#include "core/main_script.h"
#include "core/player_data.h"
#include "core/user_base_functions_script.h"
#include "core/webview_manager_script.h"
#include "engine/core/log.h"
#include "engine/input/input_script.h"
#include "engine/native/browser.h"
#include "engine/native/device_info.h"
#include "engine/native/natives.h"
#include "engine/native/web_view.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas.h"
#include "protocol/web_pages.h"
#include "protocol/website.h"
#include "support/account_test_support.h"
#include "support/engine_fixture.h"
#include "support/scripted_transport.h"
#include "ui/dialog_templates.h"
#include "ui/localized_text_paragraph.h"
#include "ui/display_notification_manager.h"
#include "ui/tolvern_warning_manager.h"

using namespace sheep;
using testing_support::EngineTest;
using testing_support::FieldOf;
using testing_support::TextsUnder;

namespace {

namespace pages = protocol::web_pages;

// Has no slash at the end, because page paths are appended as they are.
constexpr const char* kSite = "https://www.tolvern.com";

// A page of our website as the web view's page model reads it.
std::string PageHtml(const std::string& title) {
  // Maps a page function to the path it posts to and the form fields its arguments fill, in order.
  // The order under the sign-in function must match the arguments of BuildSignInScript: the second
  // one is the identity token, the third the guest token. Empty lists are written as json::array()
  // because bare braces would give null.
  nlohmann::json calls = {
      {pages::kFunctionSignedIn, {{"path", pages::kSignedInCallPath}, {"params", nlohmann::json::array()}}},
      {pages::kFunctionUserId, {{"path", pages::kUserIdCallPath}, {"params", nlohmann::json::array()}}},
      {pages::kFunctionSignOut, {{"path", pages::kSignOutCallPath}, {"params", nlohmann::json::array()}}},
      {pages::kFunctionSignIn,
       {{"path", pages::kSignInCallPath},
        {"params",
         {pages::kFieldUserId, pages::kFieldIdentityToken, pages::kFieldGuestToken, pages::kFieldWebviewSecretKey,
          pages::kFieldCookieConsent}}}}};
  // The title goes in unescaped, so pass plain text.
  return "<html><head><title>" + title + "</title><script type=\"application/x-page-calls\">" + calls.dump() +
         "</script></head><body>" + title + "</body></html>";
}

// The query must already be percent-encoded: "hello%20there" reaches the log as "hello there".
std::string Message(const std::string& query) { return std::string(pages::kMessagePrefix) + query; }

// Gives a test the scene, the scripted natives and short ways to the scripts. The scripts are
// looked up anew on each call, so the accessors still work after the scene was loaded again.
class WebviewManagerTest : public EngineTest {
 protected:
  void SetUp() override {
    eng::Natives::Clear();
    eng::DeviceInfo device;
    device.safeArea = {0, 100, 1080, 1700};  // origin bottom left
    eng::Natives::Set<eng::DeviceInfoProvider>(std::make_shared<eng::ScriptedDeviceInfo>(device));
    eng::Natives::Set<eng::BrowserOpener>(browser);
    eng::Natives::Set<eng::WebViewKit>(kit);
    // The app's own requests and the web view's go through the same transport, so one record shows
    // their order.
    engine->SetTransport(net);
    // Captures nothing of the fixture, and the data reset test has the scene loaded a second time.
    eng::World::RegisterScene("WebviewManagerTest", [](eng::SceneBuilder& b) {
      testing_support::BuildManualAccountScene(b, {kSite, "https://web2.tolvern.com"}, {"https://app1.tolvern.com"});
      auto& hub = *b.world().FindRoot("Hub")->Get<MainScript>();
      eng::Node& canvas = *b.world().FindRoot("Canvas");
      auto& webview = AddManager(b.Object("Webview"), hub, &MainScript::webviewManagerScript);
      webview.foreground_image = &b.Ui("Foreground", &canvas, true);
    });
  }
  void TearDown() override { eng::Natives::Clear(); }

  // The website's answers; rules added before these win.
  void ServePages() {
    // Catches whatever page of the first site a test did not answer itself.
    net->On("GET", std::string(kSite) + "/*").Reply(200, PageHtml("Sheep Flock"));
    net->On("GET", "https://web2.tolvern.com/*").Reply(200, PageHtml("Second"));
    // Together these describe a website where nobody is signed in: the state is "false", the user
    // is "null", and a sign-in succeeds. The manager therefore goes the whole way to the sign-in
    // call unless a test says otherwise.
    net->On("POST", std::string("*") + pages::kSignedInCallPath).Reply(200, "false");
    net->On("POST", std::string("*") + pages::kUserIdCallPath).Reply(200, "null");
    net->On("POST", std::string("*") + pages::kSignInCallPath).Reply(200, "true");
    net->On("POST", std::string("*") + pages::kSignOutCallPath).Reply(200, pages::kSignedOutAnswer);
    net->On("POST", std::string("*") + protocol::website::kSnapPassPath).Reply(200, R"({"snap_pass":"ssp-1"})");
  }
  // A guest with a fresh token, a user record and the web-view key.
  void SignInPlayer() {
    // Writes the state directly instead of going through a sign-in. The scene must be loaded by
    // now, as data() and account() find their scripts in it.
    testing_support::SignInGuestWithFreshToken(data(), account());
    data().user = eng::json::Read<GetUserResultObject>(
        nlohmann::ordered_json::parse(R"({"user_id":"u7","cookie_consent":"1"})"));
    data().appUser.emplace();
    data().webview_secret_key = "wvk-secret-1";
  }
  // The player is signed in between the load and the first step, so the scripts find the guest,
  // the user and the key from their first step on.
  void StartScene(bool signedIn = true) {
    engine->world().LoadSceneNow("WebviewManagerTest");
    if (signedIn) SignInPlayer();
    engine->Step();
  }
  // A rule that should beat the general answers has to be added before this call, because it runs
  // ServePages itself.
  void StartSignedInPage() {
    ServePages();
    StartScene();
    ASSERT_TRUE(engine->RunUntil([&] { return webview().webview_signed_in; }, 10));
  }

  MainScript& hub() { return *engine->world().FindRoot("Hub")->Get<MainScript>(); }
  UserBaseFunctionsScript& account() { return *engine->world().FindRoot("Account")->Get<UserBaseFunctionsScript>(); }
  WebviewManagerScript& webview() { return *engine->world().FindRoot("Webview")->Get<WebviewManagerScript>(); }
  TolvernWarningManager& dialogs() { return *engine->world().FindRoot("Dialogs")->Get<TolvernWarningManager>(); }
  PlayerData& data() { return hub().GetPlayerData(); }
  // Valid once the scene has made a view; it follows the newest one.
  eng::ScriptedWebView& view() { return *kit->last(); }
  bool LoadingBoxOpen() { return engine->world().FindPath("Canvas/LoadingBox")->activeSelf(); }
  bool ForegroundShown() { return engine->world().FindPath("Canvas/Foreground")->activeSelf(); }
  // Compares the end of the address, so the same path is found on either website, but an address
  // with a query after the path is not. The requests are copies in the order of sending and stay
  // usable while more are sent.
  std::vector<eng::ScriptedTransport::SentRequest> SentTo(const std::string& path) const {
    std::vector<eng::ScriptedTransport::SentRequest> out;
    for (auto& s : net->sent())
      if (s.url.ends_with(path)) out.push_back(s);
    return out;
  }
  // Reads the newest dialog. With none open the text is empty, so a search in it fails instead of
  // touching a missing node.
  std::string OpenDialogTexts() {
    return dialogs().allCreatedCurrentWarnings.empty() ? std::string()
                                                       : TextsUnder(dialogs().allCreatedCurrentWarnings.back().get());
  }

  std::shared_ptr<eng::ScriptedBrowser> browser = std::make_shared<eng::ScriptedBrowser>();
  // The lambda reads the clock when it is called, so a delay such as After(5) runs on the clock
  // that RunFor moves.
  std::shared_ptr<eng::ScriptedTransport> net =
      std::make_shared<eng::ScriptedTransport>([this] { return clock->RealNow(); });
  // Made from net and therefore declared after it, since members are initialised in the order of
  // declaration.
  std::shared_ptr<eng::ScriptedWebViewKit> kit = std::make_shared<eng::ScriptedWebViewKit>(net);
};

TEST_F(WebviewManagerTest, ItIsMadeHiddenOnTheSafeAreaAndSignsAGuestInWithoutLeakingTheTokens) {
  ServePages();
  // Made before the scene so that the log of the sign-in is captured from its first line.
  eng::LogCapture log;
  StartScene();
  ASSERT_NE(kit->last(), nullptr);
  // The device counts from the bottom: 100 below the area and 1700 of height reach 1800, and on a
  // 1920 high screen 120 are left above it, which is y from the top.
  EXPECT_EQ(view().Frame(), (eng::Rect{0, 120, 1080, 1700})) << "top-left origin";
  EXPECT_EQ(view().Style(), eng::WebViewStyle::Browser);
  // Off, because the start page is loaded before anybody asks for the web view and must not pop
  // up.
  EXPECT_FALSE(view().ShowOnLoadFinished());
  EXPECT_TRUE(view().FitToPage());
  EXPECT_TRUE(view().JavaScriptEnabled());
  EXPECT_EQ(view().Schemes(), std::vector<std::string>{pages::kAppScheme});
  EXPECT_FALSE(ForegroundShown());

  ASSERT_TRUE(engine->RunUntil([&] { return webview().webview_signed_in; }, 10));
  EXPECT_EQ(view().CurrentUrl(), std::string(kSite) + pages::kStartPagePath);
  EXPECT_FALSE(view().Visible()) << "the start page loads unseen";
  // The page answered "null" for its user, which counts as empty, so no sign-out is needed first.
  EXPECT_TRUE(webview().webviewUserIsSameOrEmpty);
  auto signIns = SentTo(pages::kSignInCallPath);
  ASSERT_EQ(signIns.size(), 1u);
  // A guest only: no identity token field, the guest token, the key and the consent.
  EXPECT_EQ(FieldOf(signIns[0].form, pages::kFieldUserId), "u7");
  EXPECT_EQ(FieldOf(signIns[0].form, pages::kFieldIdentityToken), "<absent>");
  EXPECT_EQ(FieldOf(signIns[0].form, pages::kFieldGuestToken), "guest-token-secret-1");
  EXPECT_EQ(FieldOf(signIns[0].form, pages::kFieldWebviewSecretKey), "wvk-secret-1");
  EXPECT_EQ(FieldOf(signIns[0].form, pages::kFieldCookieConsent), "1");
  // The missing identity token is passed as a bare marker. In quotes it would be an ordinary
  // string and would reach the form as a token.
  EXPECT_NE(webview().BuildSignInScript().find(std::string(", ") + pages::kNullMarker + ", \"guest-token-secret-1\""),
            std::string::npos);
  for (const char* secret : {"guest-token-secret-1", "wvk-secret-1", "refresh-secret-1"})
    EXPECT_FALSE(log.Contains(secret)) << secret;
}

TEST_F(WebviewManagerTest, EveryValueStaysInsideItsStringLiteral) {
  // In turn: a quote that closes the literal, a backslash that would swallow the escape of a
  // quote, two kinds of line break, a tag that would end the script block, and bytes that are not
  // valid UTF-8.
  const std::string nasty[] = {"u7\", alert(1), \"", "a\\\"); x(\"", "line\nbreak\u2028sep", "</script><b>", "\xff\xfe"};
  for (const std::string& v : nasty) {
    std::string literal = WebviewManagerScript::ScriptLiteral(v);
    ASSERT_GE(literal.size(), 2u);
    EXPECT_EQ(literal.front(), '"');
    EXPECT_EQ(literal.back(), '"');
    // Bytes from 0x80 up fail whether char is signed or not: a signed one is negative, an unsigned
    // one is above 0x7f.
    for (char c : literal) EXPECT_TRUE(c >= 0x20 && c < 0x7f) << "plain ASCII only: " << v;
    // Parsing without exceptions gives a discarded value on bad input, which the string check then
    // reports.
    auto parsed = nlohmann::json::parse(literal, nullptr, false);
    ASSERT_TRUE(parsed.is_string()) << literal;
    // Invalid bytes cannot come back unchanged from valid JSON, so for them the shape of the
    // literal is all that is checked.
    if (v != "\xff\xfe") {
      EXPECT_EQ(parsed.get<std::string>(), v);
    }
  }
  // Through the page: a user id that tries to close its quotes arrives as it is.
  ServePages();
  // Does the work of StartScene by hand, because the user id must be changed after the sign-in and
  // before the first step.
  engine->world().LoadSceneNow("WebviewManagerTest");
  SignInPlayer();
  data().user->user_id = nasty[0];
  engine->Step();
  ASSERT_TRUE(engine->RunUntil([&] { return !SentTo(pages::kSignInCallPath).empty(); }, 10));
  EXPECT_EQ(FieldOf(SentTo(pages::kSignInCallPath)[0].form, pages::kFieldUserId), nasty[0]);
}

TEST_F(WebviewManagerTest, APageShowingAnotherUserIsSignedOutBeforeTheSignInGoesOn) {
  // Answers once, then the general "null" takes over. The run is therefore: "someone-else" is not
  // "u7", sign out, ask again, get "null", sign in.
  net->On("POST", std::string("*") + pages::kUserIdCallPath).Reply(200, "someone-else").Times(1);
  ServePages();
  StartScene();
  ASSERT_TRUE(engine->RunUntil([&] { return webview().webview_signed_in; }, 15));
  auto sent = net->sent();
  // Gives the position of the first request to a path, or -1 if there was none.
  auto at = [&](const char* path) {
    for (size_t i = 0; i < sent.size(); ++i)
      if (sent[i].url.ends_with(path)) return static_cast<int>(i);
    return -1;
  };
  // Needed before the comparison: a missing sign-out would give -1, which is below any position
  // and would pass.
  ASSERT_GE(at(pages::kSignOutCallPath), 0);
  EXPECT_LT(at(pages::kSignOutCallPath), at(pages::kSignInCallPath));
  EXPECT_EQ(SentTo(pages::kUserIdCallPath).size(), 2u) << "the user check runs again after the sign-out";
  EXPECT_FALSE(webview().webviewSignOutInProgress);
  EXPECT_TRUE(webview().signOutCompleted);
}

TEST_F(WebviewManagerTest, AMatchingPageUserNeedsNoSignInScript) {
  // The same id as in SignInPlayer, so the page already shows the right user.
  net->On("POST", std::string("*") + pages::kUserIdCallPath).Reply(200, "u7");
  ServePages();
  StartScene();
  ASSERT_TRUE(engine->RunUntil([&] { return webview().webview_signed_in; }, 10));
  // Leaves time for a sign-in call that might follow the flag.
  engine->RunFor(1);
  EXPECT_TRUE(SentTo(pages::kSignInCallPath).empty());
}

TEST_F(WebviewManagerTest, ScriptErrorsAreRetriedAQuarterSecondApartAndThenGivenUp) {
  // A 500 on the page call comes back as a script error, not as a user id.
  net->On("POST", std::string("*") + pages::kUserIdCallPath).Reply(500, "");
  ServePages();
  StartScene();
  // Running well on and then comparing the exact count shows both that the call is repeated and
  // that the repeating ends.
  engine->RunFor(12);
  EXPECT_EQ(SentTo(pages::kUserIdCallPath).size(), size_t(WebviewManagerScript::kScriptAttempts));
  EXPECT_FALSE(webview().webviewUserIsSameOrEmpty);
  EXPECT_TRUE(SentTo(pages::kSignInCallPath).empty()) << "the page sign-in waits for the user check";
}

TEST_F(WebviewManagerTest, OpeningPagesWhenSignedIn) {
  StartSignedInPage();
  std::string news = std::string(kSite) + pages::kNewsPagePath;
  // Not the page that is loaded, so the loading box covers the time until it is there.
  webview().WebviewGoToURLAndOpen(news);
  EXPECT_TRUE(LoadingBoxOpen());
  EXPECT_FALSE(view().Visible());
  ASSERT_TRUE(engine->RunUntil([&] { return view().Visible(); }, 2));
  EXPECT_EQ(view().CurrentUrl(), news);
  // The manager's own flag, the foreground and the box follow the view one step later.
  engine->Step();
  EXPECT_TRUE(webview().isVisible);
  EXPECT_TRUE(ForegroundShown());
  EXPECT_FALSE(LoadingBoxOpen());

  // The page already shown: loaded again and shown at once.
  webview().WebviewOpen(false);
  engine->Step();
  // The address stays the same, so only the number of loads can show that the page was fetched
  // again.
  size_t loads = view().Visited().size();
  webview().WebviewGoToURLAndOpen(news);
  // Checked without a step in between, unlike the first opening.
  EXPECT_TRUE(view().Visible());
  engine->RunFor(0.5);
  EXPECT_GT(view().Visited().size(), loads);

  // The back key closes it; held while hidden it does nothing.
  eng::InputScript input;
  input.Key("escape");
  engine->Step(2);
  EXPECT_FALSE(view().Visible());
  EXPECT_FALSE(ForegroundShown());
  input.Key("escape");
  engine->Step(2);
  EXPECT_FALSE(view().Visible());
}

TEST_F(WebviewManagerTest, AnotherPageIsShownAfterOneSecondIfItsLoadTakesLonger) {
  // Five seconds is longer than the manager waits, so it is the one-second limit that shows the
  // view: still hidden at 0.9 s, visible at 1.1 s.
  net->On("GET", std::string(kSite) + pages::kNewsPagePath).Reply(200, PageHtml("News")).After(5);
  StartSignedInPage();
  webview().WebviewGoToURLAndOpen(std::string(kSite) + pages::kNewsPagePath);
  engine->RunFor(0.9);
  EXPECT_FALSE(view().Visible());
  engine->RunFor(0.2);
  EXPECT_TRUE(view().Visible());
}

TEST_F(WebviewManagerTest, APageWaitingForTheSignInOpensOnlyWithinItsWindow) {
  // The page sign-in answers after 3 s: in time.
  net->On("POST", std::string("*") + pages::kSignInCallPath).Reply(200, "true").After(3).Times(1);
  ServePages();
  StartScene();
  std::string news = std::string(kSite) + pages::kNewsPagePath;
  // Far enough for the sign-in to be under way, but well before its answer at 3 s.
  engine->RunFor(0.2);
  ASSERT_FALSE(webview().webview_signed_in);
  webview().WebviewGoToURLAndOpen(news);
  // The address is kept until the sign-in succeeds. The request comes at 0.2 s and the answer
  // about 3 s later, inside the 5 s window.
  EXPECT_EQ(webview().pendingUrl, news);
  ASSERT_TRUE(engine->RunUntil([&] { return view().Visible(); }, 6));
  EXPECT_EQ(view().CurrentUrl(), news);
  EXPECT_TRUE(webview().pendingUrl.empty());
}

TEST_F(WebviewManagerTest, APageWhoseSignInComesTooLateIsDroppedAndTheBoxCloses) {
  // Two slow answers, so a repeated sign-in does not fall through to the quick one of ServePages.
  net->On("POST", std::string("*") + pages::kSignInCallPath).Reply(200, "true").After(9.5).Times(2);
  ServePages();
  StartScene();
  engine->RunFor(0.2);
  webview().WebviewGoToURLAndOpen(std::string(kSite) + pages::kNewsPagePath);
  // The number before the second request. One more is allowed, two would mean that every request
  // starts its own sign-in.
  size_t signInRoutines = SentTo(pages::kSignInCallPath).size();
  // A second request soon after starts no second sign-in.
  engine->RunFor(1);
  webview().WebviewGoToURLAndOpen(std::string(kSite) + pages::kPrivacyPagePath);
  engine->RunFor(0.5);
  EXPECT_LE(SentTo(pages::kSignInCallPath).size(), signInRoutines + 1);
  EXPECT_TRUE(LoadingBoxOpen());
  // The box has to close although no answer opened the page, otherwise the player would be stuck
  // behind it.
  ASSERT_TRUE(engine->RunUntil([&] { return !LoadingBoxOpen(); }, 12));
  EXPECT_TRUE(webview().pendingUrl.empty());
  // Lets the late answer arrive: the sign-in itself still counts, while the dropped address stays
  // dropped.
  engine->RunFor(3);
  EXPECT_TRUE(webview().webview_signed_in);
  EXPECT_FALSE(view().Visible()) << "a success after the window does not open the page";
}

TEST_F(WebviewManagerTest, ADeviceWithoutAUsableWebViewOpensNothingAndLinksGoToTheBrowser) {
  ServePages();
  StartScene();
  // The view is made normally and then switched to unsupported; the load after it is what lets the
  // manager find out.
  view().SetNotSupported(true);
  view().Load(webview().StartPageAddress());
  engine->RunFor(1);
  ASSERT_TRUE(webview().deviceNotSupported);
  webview().WebviewGoToURLAndOpen(std::string(kSite) + pages::kNewsPagePath);
  EXPECT_FALSE(LoadingBoxOpen());
  // The same address that the web view refused now takes the other way out.
  hub().ButtonOpenURL(std::string(kSite) + pages::kNewsPagePath);
  EXPECT_EQ(browser->opened(), std::vector<std::string>{std::string(kSite) + pages::kNewsPagePath});
}

TEST_F(WebviewManagerTest, TheHubOpensOwnLinksInTheWebViewAndOthersInTheBrowser) {
  StartSignedInPage();
  // The placeholder stands for the site address, so this becomes kSite followed by the news path.
  hub().ButtonOpenURL("{website}/app/news");
  EXPECT_TRUE(LoadingBoxOpen());
  ASSERT_TRUE(engine->RunUntil([&] { return view().Visible(); }, 2));
  EXPECT_EQ(view().CurrentUrl(), std::string(kSite) + pages::kNewsPagePath);
  hub().ButtonOpenURL("https://example.org/page");
  // The second argument sends even one of our own links to the browser.
  hub().ButtonOpenURL("{website}/app/news", true);
  EXPECT_EQ(browser->opened(),
            (std::vector<std::string>{"https://example.org/page", std::string(kSite) + pages::kNewsPagePath}));
}

// One page the player ends up on. A null dialogText means that the text is not checked, not that
// no dialog opens: the barred path opens one as well.
struct WatchCase {
  const char* name;
  std::string address;
  // Copied into the user's setting that bars web pages, before the page is entered.
  bool parental;
  // If false, the view must close and exactly one dialog must be added.
  bool stays;
  const char* dialogText;  // in the dialog that opens, if any
};

TEST_F(WebviewManagerTest, TheWatcherTakesThePlayerOutOfForeignAndBarredPages) {
  net->On("GET", "https://evil.example/*").Reply(200, PageHtml("Elsewhere"));
  StartSignedInPage();
  // The host and the scheme both count: a subdomain of our host stays, the same host over plain
  // http does not. The barred path is tried with the setting on and off to show that the setting
  // decides.
  const WatchCase cases[] = {
      {"a subdomain of ours", "https://news.www.tolvern.com/app/x", false, true, nullptr},
      {"a foreign page", "https://evil.example/x", false, false, "https://evil.example/x"},
      {"plain http on our domain", "http://www.tolvern.com/app", false, false, "http://www.tolvern.com/app"},
      {"a barred path with the setting on", std::string(kSite) + "/support/chat", true, false, nullptr},
      {"the same path with the setting off", std::string(kSite) + "/support/chat", false, true, nullptr},
      {"an allowed path with the setting on", std::string(kSite) + "/privacy", true, true, nullptr},
  };
  // Added last, so it answers only what no earlier rule matches, such as the subdomain.
  net->On("GET", "*").Reply(200, PageHtml("Any"));
  for (const WatchCase& c : cases) {
    // Makes sure there is a settings entry to write to. It is written in every round, so the value
    // of the case before does not carry over.
    data().user->user_settings.resize(1);
    data().user->user_settings[0].parental_setting_no_web_pages = c.parental;
    // Dialogs of earlier cases stay in the list, so the check compares with the count before this
    // case.
    size_t dialogsBefore = dialogs().allCreatedCurrentWarnings.size();
    // An earlier case may have closed the view, so it is opened again before the page moves on.
    webview().WebviewOpen(true);
    view().NavigateFromPage(c.address);
    engine->RunFor(0.5);
    EXPECT_EQ(view().Visible(), c.stays) << c.name;
    EXPECT_EQ(dialogs().allCreatedCurrentWarnings.size(), dialogsBefore + (c.stays ? 0 : 1)) << c.name;
    if (c.dialogText) {
      EXPECT_NE(OpenDialogTexts().find(c.dialogText), std::string::npos) << c.name;
    }
  }
}

// Each button of a dialog: its label and the label's key.
std::vector<std::pair<std::string, std::string>> ButtonsOf(const eng::Node* node) {
  // Walks the tree depth first, so the result follows the order of the children and two dialogs
  // compare equal only with their buttons in the same order.
  std::vector<std::pair<std::string, std::string>> found;
  if (!node) return found;
  // The walk stops at a button and takes its label from below it. A button without a localized
  // label is left out, and a label without keys gives an empty key.
  if (node->Get<eng::ui::Button>()) {
    if (const auto* label = node->GetInChildren<LocalizedTextParagraph>(true))
      found.emplace_back(label->node().Get<eng::ui::Text>()->text(),
                         label->LocalizationKeys.empty() ? std::string() : label->LocalizationKeys.front());
    return found;
  }
  for (const eng::Node* child : node->Children())
    for (auto& button : ButtonsOf(child)) found.push_back(std::move(button));
  return found;
}

TEST_F(WebviewManagerTest, TheExternalPageDialogSendsTheAddressToTheBrowserWithTheSignedInPagesButtons) {
  net->On("GET", "https://evil.example/*").Reply(200, PageHtml("Elsewhere"));
  // Added before ServePages runs, so the pass is refused here instead of granted.
  net->On("POST", std::string("*") + protocol::website::kSnapPassPath).Reply(403, R"({"errors":{"code":"x"}})");
  StartSignedInPage();
  view().NavigateFromPage("https://evil.example/x");
  engine->RunFor(0.5);
  ASSERT_FALSE(dialogs().allCreatedCurrentWarnings.empty());
  eng::Node* external = dialogs().allCreatedCurrentWarnings.back().get();
  EXPECT_NE(TextsUnder(external).find("https://evil.example/x"), std::string::npos) << "the address, verbatim";
  const auto buttons = ButtonsOf(external);

  // A signed-in page whose pass is refused offers the same two buttons.
  account().OpenURLOnBrowserWithAutoSignIn("{website}/app/news");
  engine->RunFor(1);
  // Both dialogs are open, so the first one can still be used below.
  ASSERT_EQ(dialogs().allCreatedCurrentWarnings.size(), 2u);
  EXPECT_EQ(ButtonsOf(dialogs().allCreatedCurrentWarnings.back().get()), buttons);
  EXPECT_EQ(buttons, (std::vector<std::pair<std::string, std::string>>{{"Open the page", "external_page_open"},
                                                                         {"Close", "external_page_close"}}));

  eng::ui::Button* open = testing_support::ButtonWithText(external, "Open the page");
  ASSERT_NE(open, nullptr);
  // Presses the button of the older dialog. The browser then holds the foreign address alone,
  // which also shows that the refused pass opened nothing by itself.
  open->onClick.Invoke();
  engine->Step();
  EXPECT_EQ(browser->opened(), std::vector<std::string>{"https://evil.example/x"});
}

TEST_F(WebviewManagerTest, PageMessagesAreObeyedOnlyFromOurOwnPages) {
  StartSignedInPage();
  eng::LogCapture log;
  webview().HandleWebviewMessage(Message("action=log&message=hello%20there"));
  EXPECT_TRUE(log.Contains("page says: hello there"));
  webview().HandleWebviewMessage(Message("action=refresh_settings"));
  // The request is accepted from our page, but the log shows that it passes through the throttle.
  EXPECT_TRUE(log.Contains("asked by a page, throttled"));

  // Broken messages, each with a part of the warning it must leave in the log.
  struct Malformed {
    std::string address;
    const char* warning;
  } malformed[] = {{std::string(pages::kAppScheme) + "://message", "without a query"},
                   {Message("action="), "without an action"},
                   {Message("other=1"), "without an action"},
                   {"not a uri at all", "cannot be parsed"}};
  for (const auto& m : malformed) {
    webview().HandleWebviewMessage(m.address);
    EXPECT_TRUE(log.Contains(m.warning)) << m.address;
  }

  net->On("GET", "https://evil.example/*").Reply(200, PageHtml("Elsewhere"));
  // The same kind of message as above, but now a foreign address is current. It would clear the
  // sign-in flag if it were obeyed.
  view().NavigateFromPage("https://evil.example/x");
  engine->Step();
  webview().HandleWebviewMessage(Message("action=signin_state&state=false"));
  EXPECT_TRUE(log.Contains("not ours is ignored"));
  EXPECT_TRUE(webview().webview_signed_in);
}

TEST_F(WebviewManagerTest, SignInMessagesAndTheTripToTheBrowser) {
  StartSignedInPage();
  webview().HandleWebviewMessage(Message("action=signin_state&state=false"));
  EXPECT_FALSE(webview().webview_signed_in);
  std::string news = std::string(kSite) + pages::kNewsPagePath;
  webview().WebviewGoToURLAndOpen(news);
  // Four seconds is still inside the time a waiting page is kept.
  engine->RunFor(4);
  webview().HandleWebviewMessage(Message("action=signin_state&state=true"));
  EXPECT_TRUE(webview().webview_signed_in);
  ASSERT_TRUE(engine->RunUntil([&] { return view().Visible(); }, 2)) << "within 5 s of the request";

  // Taken before the refusal, so the same number serves both answers: "no" must leave it
  // unchanged, "yes" must raise it.
  size_t signIns = SentTo(pages::kSignInCallPath).size();
  webview().HandleWebviewMessage(Message("action=signin_request&confirm=no"));
  engine->RunFor(1);
  EXPECT_EQ(SentTo(pages::kSignInCallPath).size(), signIns);
  webview().HandleWebviewMessage(Message("action=signin_request&confirm=yes"));
  ASSERT_TRUE(engine->RunUntil([&] { return SentTo(pages::kSignInCallPath).size() > signIns; }, 5));

  // Begins here so that the line searched for below comes from the trip to the browser.
  eng::LogCapture log;
  webview().HandleWebviewMessage(Message("action=open_in_browser"));
  EXPECT_FALSE(view().Visible());
  // Remembers that the player left for the website; coming back must use it up.
  EXPECT_TRUE(webview().refreshSettingsOnFocus);
  ASSERT_TRUE(engine->RunUntil([&] { return !browser->opened().empty(); }, 5));
  EXPECT_NE(browser->opened().back().find(protocol::website::kSnapSignInPath), std::string::npos);
  // Losing and regaining the focus stands for leaving the app and returning to it.
  engine->SetFocus(false);
  engine->SetFocus(true);
  engine->Step();
  EXPECT_FALSE(webview().refreshSettingsOnFocus);
  EXPECT_TRUE(log.Contains("back from a website page"));
}

TEST_F(WebviewManagerTest, TheDataResetWaitsForThePageSignOutAtMostFiveSeconds) {
  for (bool signOutWorks : {true, false}) {
    SCOPED_TRACE(signOutWorks ? "sign-out answers" : "sign-out fails");
    // Each round gets a new transport and kit. With the old ones the general sign-out answer would
    // come before the failing rule, and SentTo would still find the first round's requests.
    net = std::make_shared<eng::ScriptedTransport>([this] { return clock->RealNow(); });
    kit = std::make_shared<eng::ScriptedWebViewKit>(net);
    // SetUp handed out the old objects, so the new ones have to be registered again before the
    // scene is loaded.
    eng::Natives::Set<eng::WebViewKit>(kit);
    engine->SetTransport(net);
    if (!signOutWorks) net->On("POST", std::string("*") + pages::kSignOutCallPath).Reply(500, "");
    StartSignedInPage();
    double start = clock->RealNow();
    hub().DataUserReset();
    ASSERT_TRUE(engine->RunUntil([&] { return !SentTo(pages::kSignOutCallPath).empty(); }, 3));
    // The scene is loaded again when the reset ends.
    eng::Node* before = engine->world().FindRoot("Webview");
    ASSERT_TRUE(engine->RunUntil([&] { return engine->world().FindRoot("Webview") != before; }, 15));
    double took = clock->RealNow() - start;
    // With an answer the 1 s and 2 s around the save remain, about 3 s and under the limit of 5.5.
    // Without one the full wait comes on top: 5 + 1 + 2 = 8.
    if (signOutWorks)
      EXPECT_LT(took, 5.5);
    else
      EXPECT_GE(took, 8.0);  // 5 s of waiting, then 1 s and 2 s around the save
  }
}

}  // namespace
