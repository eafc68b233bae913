// The translation suggestion tool: its opening gesture, the list of texts on
// the screen, the form, the help's hand, and sending to the local server.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/add_manager.h"
#include "core/main_script.h"
#include "core/player_data.h"
#include "core/user_base_functions_script.h"
#include "engine/input/input_script.h"
#include "engine/net/curl_transport.h"
#include "engine/scene/world.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "protocol/translation_suggestions.h"
#include "server/all_routes.h"
#include "server/road_routes.h"
#include "server/translation_suggestion_routes.h"
#include "support/account_test_support.h"
#include "support/engine_fixture.h"
#include "support/local_server_fixture.h"
#include "ui/display_notification_manager.h"
#include "ui/easy_find_in_parent.h"
#include "ui/localization_manager.h"
#include "ui/localized_text.h"
#include "ui/localized_text_paragraph.h"
#include "ui/notification_templates.h"
#include "ui/set_parent_size_for_text.h"
#include "ui/tolvern_warning_manager.h"
#include "ui/translations_suggestion_manager.h"
#include "ui/vertical_layout_refresh.h"

using namespace sheep;
using testing_support::ButtonWithText;
using testing_support::TextsUnder;
using M = TranslationsSuggestionManager;

namespace {

// Screen pixels, y upward, on the default 1920-pixel-high screen.
constexpr eng::Vec2 kCorner{100, 1850};
// Lies 200 pixels under the corner point, in the second of the gesture's two zones.
constexpr eng::Vec2 kBelow{100, 1650};
// Lies outside both zones, so a touch here must neither count nor spoil the sequence.
constexpr eng::Vec2 kElsewhere{600, 1000};

void WriteFile(const std::filesystem::path& p, const std::string& text) {
  // An output stream does not create missing folders; without this, opening the file would fail
  // and nothing would be written.
  std::filesystem::create_directories(p.parent_path());
  // The temporary stream closes at the end of this statement, so the file is complete when the
  // function returns.
  std::ofstream(p) << text;
}

// A small sheet: one key lacks its English text, one its German text.
void WriteSheets(const std::filesystem::path& assets) {
  // The settings list the sheets, and the File entry has to match the name of the CSV written
  // next.
  WriteFile(assets / "localization" / LocalizationSettings::kFileName,
            R"({"Sheets": [{"Name": "Texts", "Id": 1, "File": "texts.csv"}]})");
  // A field left empty counts as a missing text, not as an empty one. The braces in the language
  // line are placeholders: with the label Sprache and the language German it reads "Sprache:
  // German".
  WriteFile(assets / "localization" / "texts.csv",
            "Key,English,German\n"
            "tst_title,Title,Titel\n"
            "tst_body,Body,\n"
            "tst_only_german,,Nur deutsch\n"
            "tst_language_line,{label}: {language},{label}: {language}\n"
            "translation_suggestion_language_label,Language,Sprache\n");
}

eng::Node& TextObject(eng::SceneBuilder& b, const std::string& name, eng::Node* parent, bool active = true) {
  eng::Node& n = b.Ui(name, parent, active);
  n.Add<eng::ui::Text>();
  return n;
}

// The tool with its panel, and a screen of localized texts to suggest for.
void BuildToolScene(eng::SceneBuilder& b) {
  // Hub, canvas and the hub's banner manager are dereferenced without a check, so the account
  // scene that creates them has to be built first.
  auto& hub = *b.world().FindRoot("Hub")->Get<MainScript>();
  auto& banners = *hub.displaynotificationmanager;
  eng::Node& canvas = *b.world().FindRoot("Canvas");
  BuildNotificationTemplates(canvas, banners);

  // Four entries should come out of this screen: two from the objects sharing tst_title and two
  // from the paragraph with its two keys. The excluded key, the text without a key and the
  // inactive object should give none.
  eng::Node& screen = b.Ui("Screen", &canvas);
  TextObject(b, "Title", &screen).Add<LocalizedText>().LocalizationKey = "tst_title";
  TextObject(b, "Twin", &screen).Add<LocalizedText>().LocalizationKey = "tst_title";
  TextObject(b, "HelpLabel", &screen).Add<LocalizedText>().LocalizationKey = M::kExcludedKey;
  TextObject(b, "Plain", &screen).Add<LocalizedText>();
  TextObject(b, "Info", &screen).Add<LocalizedTextParagraph>().LocalizationKeys = {"tst_only_german", "tst_body"};
  TextObject(b, "Hidden", &screen, false).Add<LocalizedText>().LocalizationKey = "tst_hidden";

  // The member pointer names the hub's slot for the tool, which is where tool() finds it later.
  auto& tool = AddManager(b.Object("Suggestions"), hub, &MainScript::translationsSuggestionManager);
  eng::Node& panel = b.Ui("SuggestionPanel", &canvas, false);
  tool.translationsSuggestionPanel = &panel;
  eng::Node& listView = b.Ui("ListView", &panel);
  tool.allListViewObject = &listView;
  eng::Node& list = b.Ui("List", &listView);
  // The prototype sits in the list it is copied into and stays inactive, which is how ListButtons
  // tells it from the real buttons.
  eng::Node& proto = b.Ui("ChooseButton", &list, false);
  proto.Add<eng::ui::Button>();
  eng::Node& container = b.Ui("Container", &proto);
  container.Add<VerticalLayoutRefresh>();
  TextObject(b, "KeyText", &container).Add<LocalizedTextParagraph>();
  eng::Node& english = TextObject(b, "EnglishText", &container);
  english.Add<SetParentSizeForText>().parentToSetSizeAfterChange = &container;
  // The order matters because the entries are told apart by position: container, key text, English
  // text. Child 0 is the key text just because it was created before the English one.
  proto.Add<EasyFindInParent>().easyAccess = {&container, container.child(0), &english};
  tool.textChooseButtonPrototype = &proto;

  // The form starts hidden while the list view starts active, so opening the panel shows the list
  // first.
  eng::Node& form = b.Ui("Form", &panel, false);
  tool.suggestionFormViewObject = &form;
  tool.singleSuggestionView_originalEnglishText = &TextObject(b, "English", &form);
  tool.singleSuggestionView_currentTranslationText = &TextObject(b, "Current", &form);
  eng::Node& line = TextObject(b, "LanguageLine", &form);
  line.Add<LocalizedTextParagraph>().LocalizationKeys = {"tst_language_line"};
  tool.singleSuggestionView_currentLanguageText = &line;
  eng::Node& suggestion = b.Ui("Suggestion", &form);
  suggestion.Add<eng::ui::InputField>();
  tool.singleSuggestionView_suggestionInput = &suggestion;
  eng::Node& comment = b.Ui("Comment", &form);
  comment.Add<eng::ui::InputField>();
  tool.singleSuggestionView_descriptionInput = &comment;
  // The hand and the zones hang on the canvas and not on the panel, so the help can show them
  // while the panel is closed.
  tool.demoTouchImage = &b.Ui("Hand", &canvas, false);
  tool.demoAreaTransform = &b.Ui("Zones", &canvas, false);
}

class SuggestionToolBase : public testing_support::EngineTest {
 protected:
  void LoadScene(std::vector<std::string> websites, std::vector<std::string> apps) {
    WriteSheets(dataFolder / "assets");
    // Folder, reading and language come before the scene is loaded, so that its texts find the
    // German sheet when they start.
    LocalizationManager::SetAssetsFolder(dataFolder / "assets");
    LocalizationManager::Read();
    LocalizationManager::SetLanguage("German");
    // The lists are captured by value because the registered function is kept by the world and may
    // run after the arguments are gone.
    eng::World::RegisterScene("SuggestionTool", [websites, apps](eng::SceneBuilder& b) {
      testing_support::BuildManualAccountScene(b, websites, apps);
      BuildToolScene(b);
    });
    engine->world().LoadSceneNow("SuggestionTool");
    engine->Step();
    // The player data belongs to the hub, which exists only once the scene is loaded.
    data().language = "German";
  }
  // Looks the hub up on each call, so no reference is kept across a scene load or an engine
  // restart.
  MainScript& hub() { return *engine->world().FindRoot("Hub")->Get<MainScript>(); }
  PlayerData& data() { return hub().GetPlayerData(); }
  TranslationsSuggestionManager& tool() { return *hub().translationsSuggestionManager; }
  TolvernWarningManager& dialogs() { return *hub().tolvernWarningManager; }
  DisplayNotificationManager& banners() { return *hub().displaynotificationmanager; }
  // The path has to exist, since the result is dereferenced at once. Inactive nodes are found too,
  // which PanelShown and FormShown rely on.
  eng::Node& Find(const std::string& path) { return *engine->world().FindPath("Canvas/" + path); }
  bool PanelShown() { return Find("SuggestionPanel").activeSelf(); }
  bool FormShown() { return Find("SuggestionPanel/Form").activeSelf(); }
  eng::ui::InputField& Input(const std::string& name) {
    return *Find("SuggestionPanel/Form/" + name).Get<eng::ui::InputField>();
  }
  std::string TextAt(const std::string& path) { return Find(path).Get<eng::ui::Text>()->text(); }
  // The list buttons shown, in order.
  std::vector<eng::Node*> ListButtons() {
    // Leaves out the inactive prototype and buttons already marked for destruction, which can
    // still be among the children after the list is rebuilt.
    std::vector<eng::Node*> out;
    for (eng::Node* c : Find("SuggestionPanel/ListView/List").Children())
      if (c->activeSelf() && !c->destroyPending()) out.push_back(c);
    return out;
  }
  size_t CandidateOf(const std::string& key) {
    const auto& all = tool().candidates();
    // Returns the first match, so for tst_title, which has two entries, it gives the earlier one.
    // When nothing matches it records a failure and returns 0 without ending the test.
    for (size_t i = 0; i < all.size(); ++i)
      if (all[i].localizationKey == key) return i;
    ADD_FAILURE() << "no candidate for " << key;
    return 0;
  }
  std::string BannerTexts() {
    // Joins the texts of all banners in the stack, so a search also finds a message that is not
    // the newest.
    std::string all;
    for (auto& b : banners().bannerStack) all += TextsUnder(b.get());
    return all;
  }
};

// ---- gesture, list, form and help on the manual clock ----------------------------

class SuggestionToolTest : public SuggestionToolBase {
 protected:
  void SetUp() override {
    LoadScene({"https://web1.test"}, {"https://app1.test"});
    // The gesture needs a signed-in user; an object with just an id is enough, and no server is
    // involved.
    data().user = eng::json::Read<GetUserResultObject>(nlohmann::ordered_json::parse(R"({"user_id":"u7"})"));
  }
  void Tap(eng::Vec2 at) {
    eng::InputScript in;
    in.Tap(at);
    engine->Step(in.framesPending());
  }
  // Taps the two zones in turn, `seconds` apart.
  void Taps(int count, double seconds, bool startInCorner = true) {
    for (int i = 0; i < count; ++i) {
      // Waits before each tap but the first, so n taps span n - 1 pauses: seven taps 0.75 s apart
      // take 4.5 s.
      if (i > 0) engine->RunFor(seconds);
      // Even taps go to the starting zone and odd ones to the other. With startInCorner false, tap
      // 0 compares true with false and goes below.
      Tap((i % 2 == 0) == startInCorner ? kCorner : kBelow);
    }
  }
};

TEST_F(SuggestionToolTest, EightAlternatingTapsWithinFiveSecondsOpenTheTool) {
  // Eight taps over 6 s: too slow. The ninth is within 5 s of the second.
  Tap(kCorner);
  // The taps fall at 0, 1.5, 2.25 and so on up to 6 s, so the first eight span 6 s. The ninth at
  // 6.25 s makes eight again with the second, 4.75 s apart. The window therefore slides, and a run
  // may begin in either zone.
  engine->RunFor(1.5);
  Taps(7, 0.75, false);  // the second at 1.5 s, the eighth at 6 s
  EXPECT_FALSE(PanelShown());
  engine->RunFor(0.25);
  Tap(kCorner);
  EXPECT_TRUE(PanelShown());
  EXPECT_TRUE(Find("SuggestionPanel/ListView").activeSelf());
  EXPECT_FALSE(FormShown());
}

TEST_F(SuggestionToolTest, AHeldFingerCountsOncePerZoneAndOtherTouchesDoNotCount) {
  auto holdCornerThenMoveBelow = [&] {
    eng::InputScript in;
    in.Press(kCorner);
    // The finger rests for ten frames in each zone; if each frame counted, the first hold alone
    // would pass eight.
    in.Wait(10);
    in.Move(kBelow);
    in.Wait(10);
    in.Release();
    engine->Step(in.framesPending());
  };
  // Each hold gives two steps, so three give six. The two taps after it add none and do not reset
  // the count, and the fourth hold brings steps seven and eight.
  for (int i = 0; i < 3; ++i) holdCornerThenMoveBelow();
  Tap(kElsewhere);
  Tap(kBelow);  // out of turn: the corner comes next
  EXPECT_FALSE(PanelShown()) << "six steps so far";
  holdCornerThenMoveBelow();
  EXPECT_TRUE(PanelShown());
}

TEST_F(SuggestionToolTest, WithoutSignInTheGestureDoesNothing) {
  data().user.reset();
  // Eight taps in 0.7 s would open the tool for a signed-in user, so the missing user is the only
  // difference.
  Taps(8, 0.1);
  EXPECT_FALSE(PanelShown());
  EXPECT_TRUE(tool().candidates().empty());
}

TEST_F(SuggestionToolTest, TheListHoldsEveryShownKeyOnceAPlaceWithItsTexts) {
  tool().OpenTranslationSuggestionTool();
  engine->Step(2);
  // A multiset ignores the order of the entries but still notices a missing or surplus duplicate.
  std::multiset<std::string> keys;
  for (const auto& c : tool().candidates()) keys.insert(c.localizationKey);
  EXPECT_EQ(keys, (std::multiset<std::string>{"tst_title", "tst_title", "tst_only_german", "tst_body"}))
      << "two objects with one key give two entries; hidden, empty and excluded keys none";
  const auto& title = tool().candidates()[CandidateOf("tst_title")];
  // The path starts at the object itself and goes outward to the root.
  EXPECT_EQ(title.objectPath, "Title < Screen < Canvas");
  EXPECT_EQ(title.englishText, "Title");
  EXPECT_EQ(title.currentTranslation, "Titel");
  EXPECT_EQ(title.language, "German");
  EXPECT_EQ(title.languageLabel, "Sprache");
  const auto& body = tool().candidates()[CandidateOf("tst_body")];
  // The sheet has no German text for this key, and the entry says so with an empty optional
  // instead of falling back to English.
  EXPECT_EQ(body.currentTranslation, std::nullopt);

  ASSERT_EQ(ListButtons().size(), 4u);
  const auto& onlyGerman = tool().candidates()[CandidateOf("tst_only_german")];
  eng::Node* button = onlyGerman.listButton.get();
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(onlyGerman.englishText, std::nullopt);
  EXPECT_EQ(TextsUnder(button), "Nur deutsch\n\n") << "the key in German, no English text";

  // Calls the handler directly, so the check does not depend on where layout puts the button.
  button->Get<eng::ui::Button>()->onClick();
  engine->Step();
  EXPECT_TRUE(FormShown());
  EXPECT_FALSE(Find("SuggestionPanel/ListView").activeSelf());
  // The form offers the current translation as the starting text for the suggestion.
  EXPECT_EQ(Input("Suggestion").text(), "Nur deutsch");
  EXPECT_EQ(TextAt("SuggestionPanel/Form/Current"), "Nur deutsch");
  EXPECT_EQ(TextAt("SuggestionPanel/Form/English"), "");
  EXPECT_EQ(TextAt("SuggestionPanel/Form/LanguageLine"), "Sprache: German");
  tool().ReturnToAllList();
  EXPECT_FALSE(FormShown());

  // While shown, a second opening keeps the list; once closed, the list is built afresh.
  tool().OpenTranslationSuggestionTool();
  engine->Step();
  EXPECT_EQ(ListButtons().size(), 4u);
  // The same node as before shows that the list was kept and not rebuilt with equal contents.
  EXPECT_EQ(tool().candidates()[CandidateOf("tst_only_german")].listButton.get(), button);
  // Hiding the panel directly is enough for the tool to count as closed, and the next opening
  // builds a new list.
  Find("SuggestionPanel").SetActive(false);
  tool().OpenTranslationSuggestionTool();
  engine->Step();
  EXPECT_EQ(ListButtons().size(), 4u) << "the old buttons are gone";
  EXPECT_EQ(tool().candidates().size(), 4u);
}

TEST_F(SuggestionToolTest, TheHelpsHandMovesBetweenTheZonesUntilTheDialogCloses) {
  tool().ShowOpeningGestureHelp();
  engine->Step();
  ASSERT_EQ(dialogs().allCreatedCurrentWarnings.size(), 1u);
  eng::Node& hand = Find("Hand");
  EXPECT_TRUE(hand.activeSelf());
  EXPECT_TRUE(Find("Zones").activeSelf());
  // Collects the distinct heights the hand takes. Both ends have to appear as exact values, so a
  // move must land on its target and not merely come near it; more than four values rule out plain
  // jumping between the ends.
  std::set<float> ys;
  for (int frame = 0; frame < 60; ++frame) {
    engine->Step();
    eng::Vec2 at = hand.rect()->anchoredPosition();
    EXPECT_EQ(at.x, M::kDemoPositionA.x);
    EXPECT_GE(at.y, M::kDemoPositionB.y);
    EXPECT_LE(at.y, M::kDemoPositionA.y);
    ys.insert(at.y);
  }
  EXPECT_TRUE(ys.contains(M::kDemoPositionA.y) && ys.contains(M::kDemoPositionB.y)) << "each move ends on its target";
  EXPECT_GT(ys.size(), 4u) << "and passes through the way between";

  eng::ui::Button* ok = ButtonWithText(dialogs().allCreatedCurrentWarnings[0].get(), M::kHelpButtonText);
  ASSERT_NE(ok, nullptr);
  ok->onClick();
  // Leaves time for the dialog to close and for the tool to notice it and hide the hand and the
  // zones.
  engine->RunFor(0.5);
  EXPECT_TRUE(dialogs().allCreatedCurrentWarnings.empty());
  EXPECT_FALSE(hand.activeSelf());
  EXPECT_FALSE(Find("Zones").activeSelf());
}

// ---- sending, against the local server ---------------------------------------------

class SuggestionSendTest : public SuggestionToolBase {
 protected:
  void SetUp() override {
    // The control option yields the gate through which a test can script the server's replies.
    gate = server::RegisterAllRoutes(server.server(), {.control = true});
    // The token and the user id are the pair the sign-in below relies on: the same token goes into
    // the player data, and the stored suggestions are looked up under u3.
    ASSERT_TRUE(server::AddGuest(server->state(), "refresh-secret-3", "u3"));
    // Replies from a real local server take real time, so the engine is restarted on the system
    // clock. Transport and scene are set up afterwards because they belong to the new engine.
    Restart(eng::EngineConfig{std::make_shared<eng::SystemClock>()});
    engine->SetTransport(std::make_shared<eng::CurlTransport>());
    LoadScene({server->WebsiteBase(0), server->WebsiteBase(1)}, {server->AppBase(0)});
    data().was_signed_in_as_guest = true;
    data().guestRefreshToken = "refresh-secret-3";
    UserBaseFunctionsScript& account = *hub().userBaseScript;
    eng::RoutineHandle check = account.StartRoutine(account.StartUserCheck(true), "check");
    // Waits for the routine to end and for both the website user and the app user to be there, for
    // up to 30 s.
    ASSERT_TRUE(engine->RunUntil([&] { return !check.Running() && data().user && data().appUser; }, 30));
    // Clears whatever the sign-in put on the screen, so that a later search through the banners
    // finds just what sending produced. Entries may refer to nodes that are already gone, hence
    // the checks.
    for (auto& d : dialogs().allCreatedCurrentWarnings)
      if (d.get()) eng::Destroy(*d);
    for (auto& b : banners().bannerStack)
      if (b.get()) eng::Destroy(*b);
    engine->Step();
    // Set again after the sign-in, so the entries built next are German whatever the account's
    // data brought along.
    data().language = "German";
    tool().OpenTranslationSuggestionTool();
    engine->Step();
    // Each test starts in the form for tst_title, whose current translation is Titel.
    tool().OpenSuggestionForm(CandidateOf("tst_title"));
  }
  bool LoadingBoxOpen() { return Find("LoadingBox").activeSelf(); }
  // Sends, then runs until `done` holds and the loading box is closed again.
  void Send(const std::function<bool()>& done) {
    tool().MakeTranslationSuggestionCall();
    // Waiting for the loading box as well keeps the checks from running in the middle of a call. A
    // failed assertion leaves just this helper; the test itself goes on.
    ASSERT_TRUE(engine->RunUntil([&] { return done() && !LoadingBoxOpen(); }, 30));
  }
  std::function<bool()> BannerShows(const char* text) {
    // Keeps the pointer and not a copy of the text, so the text has to outlive the returned
    // function, as the tool's constants and literals do.
    return [this, text] { return BannerTexts().find(text) != std::string::npos; };
  }

  LocalServerFixture server;
  std::shared_ptr<server::RoadGate> gate;
};

TEST_F(SuggestionSendTest, EmptyOrUnchangedIsRefusedOnTheDeviceAndAChangeReachesTheServer) {
  struct Case {
    const char* suggestion;
    const char* banner;
  } refused[] = {{"", M::kEmptyText}, {"Titel", M::kUnchangedText}};
  // Titel equals the current translation and so counts as unchanged. After either refusal the form
  // stays open, and the next input goes into the same form.
  for (const Case& c : refused) {
    SCOPED_TRACE(c.suggestion);
    Input("Suggestion").SetText(c.suggestion);
    Send(BannerShows(c.banner));
    EXPECT_TRUE(FormShown());
  }
  // The umlaut and the ampersand check that the encoding of the request brings both through
  // unchanged.
  Input("Suggestion").SetText("Überschrift");
  Input("Comment").SetText("sounds better & fits");
  Send(BannerShows(M::kThanksText));
  EXPECT_FALSE(FormShown()) << "back to the list";
  EXPECT_FALSE(LoadingBoxOpen());

  // Read from the server's own state, so the comparisons cover what arrived and not what the form
  // held.
  std::vector<server::TranslationSuggestion> kept = server::TranslationSuggestionsOf(server->state(), "u3");
  ASSERT_EQ(kept.size(), 1u) << "the refused ones were never sent";
  const server::TranslationSuggestion& s = kept[0];
  EXPECT_EQ(s.localization_key, "tst_title");
  EXPECT_EQ(s.english_text, "Title");
  EXPECT_EQ(s.current_translation, "Titel");
  EXPECT_EQ(s.language, "German");
  EXPECT_EQ(s.suggested_text, "Überschrift");
  EXPECT_EQ(s.description, "sounds better & fits");
  EXPECT_EQ(s.source, M::kSourceText);
  EXPECT_EQ(s.object_path, tool().candidates()[CandidateOf("tst_title")].objectPath);
}

TEST_F(SuggestionSendTest, AServerFailureKeepsTheFormAndStoresTheRequest) {
  // The sign-in may have stored requests already, so the test looks at the growth and not at the
  // total.
  const size_t storedBefore = data().failedServerRequests.size();
  // Makes the website answer this path with status 500, so the request does reach a server and
  // fails there.
  gate->SetScript(server::LocalServer::Kind::Website, protocol::translation_suggestions::kSuggestionPath,
                  {.status = 500, .body = R"({"errors":{"code":"internal_error","message":"down"}})"});
  Input("Suggestion").SetText("Kopf");
  // No thank-you banner is expected here, so the stored request serves as the sign that the call
  // has ended.
  Send([&] { return data().failedServerRequests.size() > storedBefore; });
  EXPECT_TRUE(FormShown());
  EXPECT_EQ(Input("Suggestion").text(), "Kopf");
  EXPECT_EQ(BannerTexts().find(M::kThanksText), std::string::npos);
  // Exactly one more: the failed call is stored once.
  EXPECT_EQ(data().failedServerRequests.size(), storedBefore + 1);
  EXPECT_TRUE(server::TranslationSuggestionsOf(server->state(), "u3").empty());
}

}  // namespace
