/*
 * Runs the account deletion dialogs of the client against a local server with the real routes,
 * from the choice of what to delete to the result. The client first fetches a nonce, then opens a
 * confirmation with a checkbox, and sends the request only once it is ticked. The tests press the
 * dialogs' own buttons and then compare three places: the requests that went out, the server's
 * state and the player's local data. Opening the loading box and closing it again marks the start
 * and end of a request, so the helpers wait on it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/main_script.h"
#include "core/player_data.h"
#include "core/user_base_functions_script.h"
#include "engine/base/uri.h"
#include "engine/core/log.h"
#include "engine/native/browser.h"
#include "engine/native/natives.h"
#include "engine/net/curl_transport.h"
#include "engine/runtime/random_sources.h"
#include "engine/scene/world.h"
#include "protocol/common.h"
#include "protocol/website.h"
#include "server/account_deletion_routes.h"
#include "server/all_routes.h"
#include "server/app_routes.h"
#include "server/road_routes.h"
#include "support/account_test_support.h"
#include "support/engine_fixture.h"
#include "support/local_server_fixture.h"
#include "ui/easy_find_in_parent.h"
#include "ui/tolvern_warning_manager.h"

using namespace sheep;
using testing_support::CheckboxRow;
using testing_support::ButtonWithText;
using testing_support::EngineTest;
using testing_support::FieldOf;
using testing_support::TextsUnder;

namespace {

namespace website = protocol::website;

// Characters that mean something in an address or to the link opener.
const std::string kUser = "u9 &x={website}";

// The real transport, keeping what the client sent.
class SentLog : public eng::Transport {
 public:
  void Start(const eng::HttpRequest& request, Done done) override {
    {
      // The lock covers only the note of the request and is released before the real transport
      // starts, so a callback that reads the log cannot block on it.
      std::lock_guard lk(m_);
      sent_.push_back(request);
    }
    inner_->Start(request, std::move(done));
  }
  void Cancel(uint64_t id) override { inner_->Cancel(id); }
  void ClearCookies() override { inner_->ClearCookies(); }
  void Poll() override { inner_->Poll(); }
  // Returns copies, so a test can look at them without the lock while other requests are still
  // being sent. Only the end of the address is compared, which makes the server's base irrelevant.
  std::vector<eng::HttpRequest> To(const char* path) const {
    std::lock_guard lk(m_);
    std::vector<eng::HttpRequest> out;
    for (const auto& r : sent_)
      if (r.url.ends_with(path)) out.push_back(r);
    return out;
  }

 private:
  std::shared_ptr<eng::CurlTransport> inner_ = std::make_shared<eng::CurlTransport>();
  mutable std::mutex m_;
  std::vector<eng::HttpRequest> sent_;
};

// Signs a guest in through the real user check before a test begins, so the deletion dialogs work
// with a user the server knows.
class AccountDeletionTest : public EngineTest {
 protected:
  void SetUp() override {
    server::RegisterAllRoutes(server.server());
    ASSERT_TRUE(server::AddGuest(server->state(), "refresh-secret-9", kUser));
    // The server answers in real time, so the engine has to run on the system clock. The restart
    // comes before SetTransport because the transport is set on the new engine.
    Restart(eng::EngineConfig{std::make_shared<eng::SystemClock>()});
    engine->SetTransport(net);
    eng::Natives::Clear();
    eng::Natives::Set<eng::BrowserOpener>(browser);
    std::vector<std::string> websites{server->WebsiteBase(0), server->WebsiteBase(1)};
    std::vector<std::string> apps{server->AppBase(0), server->AppBase(1)};
    // The address lists are captured by value because the scene is registered under a name and may
    // be built after these locals are gone.
    eng::World::RegisterScene("AccountDeletionTest", [websites, apps](eng::SceneBuilder& b) {
      testing_support::BuildManualAccountScene(b, websites, apps);
    });
    engine->world().LoadSceneNow("AccountDeletionTest");
    engine->Step();
    data().was_signed_in_as_guest = true;
    // This must be the token registered with AddGuest above; the user check signs in with it.
    data().guestRefreshToken = "refresh-secret-9";
    eng::RoutineHandle check = account().StartRoutine(account().StartUserCheck(true), "check");
    // Waits for the routine to end and for both records to be there, since the tests read them
    // without checking.
    ASSERT_TRUE(engine->RunUntil([&] { return !check.Running() && data().user && data().appUser; }, 30));
    // LastDialog() returns the newest open dialog, so one left over from the sign-in could be
    // mistaken for a deletion dialog.
    CloseEveryDialog();
  }
  // The natives are shared by the whole process, so the scripted browser must not stay behind for
  // the next test.
  void TearDown() override { eng::Natives::Clear(); }

  MainScript& hub() { return *engine->world().FindRoot("Hub")->Get<MainScript>(); }
  UserBaseFunctionsScript& account() { return *engine->world().FindRoot("Account")->Get<UserBaseFunctionsScript>(); }
  TolvernWarningManager& dialogs() { return *engine->world().FindRoot("Dialogs")->Get<TolvernWarningManager>(); }
  PlayerData& data() { return hub().GetPlayerData(); }
  bool LoadingBoxOpen() { return engine->world().FindPath("Canvas/LoadingBox")->activeSelf(); }
  eng::Node* LastDialog() {
    auto& open = dialogs().allCreatedCurrentWarnings;
    return open.empty() ? nullptr : open.back().get();
  }
  void CloseEveryDialog() {
    // The list can hold references to dialogs that are already gone, hence the check. The step
    // afterwards lets the destruction take effect.
    for (auto& d : dialogs().allCreatedCurrentWarnings)
      if (d.get()) eng::Destroy(*d);
    engine->Step();
  }
  // A failed ASSERT leaves only this helper and not the test that called it. The dialog's texts go
  // into the message so the failure can be understood.
  void Tap(eng::Node* dialog, const std::string& label) {
    eng::ui::Button* button = ButtonWithText(dialog, label);
    ASSERT_NE(button, nullptr) << label << " in\n" << TextsUnder(dialog);
    button->onClick();
    engine->Step();
  }
  // The choice dialog's button, then the confirmation dialog once the nonce came.
  eng::Node* OpenConfirmation(bool complete) {
    account().OpenAccountDeletionSettings();
    const std::string label = complete ? "Delete my whole account" : "Delete my game data";
    eng::ui::Button* button = ButtonWithText(LastDialog(), label);
    // gtest's fatal assertions need a function that returns void, so this one uses EXPECT and
    // returns null itself.
    EXPECT_NE(button, nullptr) << label;
    if (!button) return nullptr;
    button->onClick();
    // Before any frame: the loopback answer may come within the next one.
    EXPECT_TRUE(LoadingBoxOpen());
    // The loading box closes on a refused nonce too, so the dialog returned may be the failure
    // dialog and not a confirmation.
    EXPECT_TRUE(engine->RunUntil([&] { return !LoadingBoxOpen(); }, 20));
    return LastDialog();
  }
  // Part 1 of the row is its button and part 2 the tick mark, which has to be hidden until the
  // button is pressed.
  void Tick(eng::Node* dialog, bool complete) {
    EasyFindInParent* row = CheckboxRow(dialog, complete ? "I understand that my whole account will be deleted."
                                                          : "I understand that my game data will be deleted.");
    ASSERT_NE(row, nullptr) << TextsUnder(dialog);
    EXPECT_FALSE(row->Part(2)->activeSelf()) << "not ticked at first";
    row->Part(1)->Get<eng::ui::Button>()->onClick();
    engine->Step();
    EXPECT_TRUE(account().accountDeletionConfirmed);
  }
  void AwaitResult() { ASSERT_TRUE(engine->RunUntil([&] { return !LoadingBoxOpen(); }, 20)); }

  LocalServerFixture server;
  std::shared_ptr<SentLog> net = std::make_shared<SentLog>();
  std::shared_ptr<eng::ScriptedBrowser> browser = std::make_shared<eng::ScriptedBrowser>();
};

TEST_F(AccountDeletionTest, DeleteDoesNothingUntilTickedThenSendsOnceWithTheFieldsOfItsKind) {
  struct Case {
    bool complete;
    const char* deleteLabel;
    const char* path;
  } cases[] = {{true, "Delete my whole account", website::kCompleteDeletionPath},
               {false, "Delete my game data now", website::kAppDeletionPath}};
  // The whole account goes first, so the game data request that follows comes from an account
  // already on hold and must still be accepted.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    eng::Node* confirmation = OpenConfirmation(c.complete);
    ASSERT_NE(confirmation, nullptr);
    ASSERT_EQ(account().accountDeletionDialog.get(), confirmation);
    Tap(confirmation, c.deleteLabel);
    // Half a second gives a request sent by mistake the time to show up in the log.
    engine->RunFor(0.5);
    EXPECT_TRUE(net->To(c.path).empty()) << "not ticked: nothing sent";
    EXPECT_EQ(LastDialog(), confirmation) << "and the dialog stays";

    Tick(confirmation, c.complete);
    Tap(confirmation, c.deleteLabel);
    EXPECT_EQ(account().accountDeletionDialog.get(), nullptr) << "the dialog closed";
    // The first request is still on its way and its dialog is closed, so this call has nothing
    // left to confirm. The single entry in the log below proves it.
    account().ConfirmAccountDeletion(c.complete);  // a second tap sends nothing more
    AwaitResult();
    auto sent = net->To(c.path);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(FieldOf(sent[0].form, website::kFieldDeletionConfirmation), website::kDeletionConfirmationValue);
    EXPECT_FALSE(FieldOf(sent[0].form, website::kFieldDeletionNonce).empty());
    std::string number = FieldOf(sent[0].form, website::kFieldDeletionRandomNumber);
    std::string appId = FieldOf(sent[0].form, website::kFieldDeletionAppId);
    if (c.complete) {
      // FieldOf gives "<absent>" for a field that was not sent, and std::stoi would throw on that,
      // so this has to stop the test first.
      ASSERT_NE(number, "<absent>");
      EXPECT_GE(std::stoi(number), 1000);
      EXPECT_LE(std::stoi(number), 9999);
      // std::stoi stops at the first character that is no digit, so "1234.0" would pass the range
      // check as 1234. Turning the number back into text catches that.
      EXPECT_EQ(number, std::to_string(std::stoi(number))) << "plain decimal";
      EXPECT_EQ(appId, "<absent>");
      EXPECT_TRUE(TextsUnder(LastDialog()).find("whole account") != std::string::npos) << TextsUnder(LastDialog());
    } else {
      EXPECT_EQ(number, "<absent>");
      // The game data request names the app it is for and carries no random number; the
      // whole-account request does the opposite.
      EXPECT_EQ(appId, hub().appid);
      EXPECT_EQ(server::AppAccountState(server->state(), kUser, hub().appid), protocol::SetForDeletionAccountState);
    }
    EXPECT_TRUE(account().accountDeletionNonce.empty()) << "a spent nonce is not kept";
    EXPECT_TRUE(data().was_signed_in) << "nothing local changes before the log-out button";
    // Closes the result dialog, so the next round begins with none open.
    CloseEveryDialog();
  }
}

TEST_F(AccountDeletionTest, TheStatusButtonOpensTheEscapedAddressInTheBrowserAndTheUserCheckSeesTheHold) {
  eng::Node* confirmation = OpenConfirmation(true);
  Tick(confirmation, true);
  Tap(confirmation, "Delete my whole account");
  AwaitResult();
  eng::Node* result = LastDialog();
  std::string texts = TextsUnder(result);
  ASSERT_NE(texts.find("Request received"), std::string::npos) << texts;

  const std::string labelStart = "See the status of request ";
  size_t at = texts.find(labelStart);
  ASSERT_NE(at, std::string::npos) << texts;
  // The request's display text is not known beforehand, so it is read from the dialog up to the
  // end of its line. Without a line break, npos - at is still longer than the rest and substr
  // takes what there is.
  std::string label = texts.substr(at, texts.find('\n', at) - at);
  Tap(result, label);
  ASSERT_EQ(browser->opened().size(), 1u) << "outside the app, even for an own page";
  std::string opened = browser->opened()[0];
  std::string prefix = server->WebsiteBase(0) + website::kDeletionStatusPath + "?request=";
  // Unescaped, the "&x=" in the user id would start a parameter of its own and cut the id off
  // after "u9 ".
  std::string suffix = "&user_id=" + eng::UrlEncodeComponent(kUser);
  ASSERT_TRUE(opened.starts_with(prefix) && opened.ends_with(suffix)) << opened;
  // What lies between the known start and end of the address is the reference, which the server
  // must be able to find again.
  std::string reference = opened.substr(prefix.size(), opened.size() - prefix.size() - suffix.size());
  auto kept = server::FindDeletionRequest(server->state(), reference);
  ASSERT_TRUE(kept) << reference;
  // The label and the address have to lead to the same request, though one shows the display text
  // and the other carries the reference.
  EXPECT_EQ(labelStart + kept->display, label);
  EXPECT_EQ(kept->user_id, kUser);
  EXPECT_EQ(LastDialog(), result) << "the result dialog stays open";

  // The page the browser would show.
  auto page = server.Client().Get(opened.substr(server->Origin().size()));
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_NE(page->body.find(kept->display + ": " + website::kDeletionStatePending), std::string::npos) << page->body;

  // The user data was fetched before the request. Only a new check brings the held state to the
  // client, and it must not sign the player out.
  eng::RoutineHandle check = account().StartRoutine(account().StartUserCheck(false), "check");
  ASSERT_TRUE(engine->RunUntil([&] { return !check.Running(); }, 30));
  EXPECT_EQ(data().user->state, protocol::SetForDeletionAccountState);
  EXPECT_TRUE(data().was_signed_in) << "the player stays signed in until the log-out button";
  Tap(result, UserBaseFunctionsScript::kLogOutLabel);
  EXPECT_FALSE(data().was_signed_in);
}

TEST_F(AccountDeletionTest, AlreadyHeldAccountsGetTheirOwnDialogsAndOtherFailuresTheGeneralOne) {
  // The holds are set directly on the server, so the client does not know of them and still offers
  // both deletions.
  server::SetAppAccountState(server->state(), kUser, hub().appid, protocol::SetForDeletionAccountState);
  server::SetWebsiteUser(server->state(), kUser, {.state = protocol::SetForDeletionAccountState});
  struct Case {
    bool complete;
    const char* deleteLabel;
    const char* expected;
  } cases[] = {
      {true, "Delete my whole account", "Your account is already set for deletion."},
      {false, "Delete my game data now", "Your game data is already set for deletion."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    eng::Node* confirmation = OpenConfirmation(c.complete);
    Tick(confirmation, c.complete);
    Tap(confirmation, c.deleteLabel);
    AwaitResult();
    EXPECT_NE(TextsUnder(LastDialog()).find(c.expected), std::string::npos) << TextsUnder(LastDialog());
    // The dialogs for an account already on hold offer a page to open; the general failure dialog
    // at the end of this test must not.
    EXPECT_NE(ButtonWithText(LastDialog(), "Open the page"), nullptr);
    CloseEveryDialog();
  }

  // A nonce spent elsewhere: the server refuses, the general dialog follows.
  eng::Node* confirmation = OpenConfirmation(true);
  Tick(confirmation, true);
  // Replaced after the tick, so the client sees nothing unusual and sends it. The account is still
  // on hold, yet the general dialog follows, so the refused nonce counts before the hold.
  account().accountDeletionNonce = "adn_spent";
  Tap(confirmation, "Delete my whole account");
  AwaitResult();
  std::string texts = TextsUnder(LastDialog());
  EXPECT_NE(texts.find("We could not send your deletion request."), std::string::npos) << texts;
  EXPECT_EQ(ButtonWithText(LastDialog(), "Open the page"), nullptr);
}

TEST_F(AccountDeletionTest, WithoutANonceTheFailureDialogOpensAndNoRequestIsSent) {
  // A nonce left from an earlier attempt must not be reused.
  account().accountDeletionNonce = "adn_stale";
  // Takes the place of the nonce route registered in SetUp, so the flow fails at its very first
  // request.
  server.server().AddWebsiteRoute(website::kDeletionNoncePath, [](const server::Request&) {
    return server::ErrorAnswer(403, "not_now", "refused");
  });
  // The returned dialog is the failure dialog here, so it is not kept. The helper's own checks
  // still prove that the loading box opened and closed again.
  OpenConfirmation(true);
  EXPECT_TRUE(account().accountDeletionNonce.empty());
  EXPECT_EQ(account().accountDeletionDialog.get(), nullptr);
  std::string texts = TextsUnder(LastDialog());
  EXPECT_NE(texts.find("We could not send your deletion request."), std::string::npos) << texts;
  // Called directly, as there is no confirmation dialog to tap. Without a dialog, a tick and a
  // nonce it must not send anything.
  account().ConfirmAccountDeletion(true);
  engine->RunFor(0.5);
  EXPECT_TRUE(net->To(website::kCompleteDeletionPath).empty());
}

}  // namespace
