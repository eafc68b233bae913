/*
 * Checks how maintenance entries steer the client: which servers stay usable, which one is
 * current, and what the settings notice shows. Most tests put entries straight into the account
 * script and call ApplyMaintenanceInfo, then read back the server lists, the notice text and the
 * icons. Times are offsets from one fixed server time, so each case can sit exactly on a boundary.
 * The last test goes the whole way instead: a local server holds the entries, a poll fetches them,
 * and real calls must then keep off the excluded servers.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "core/add_manager.h"
#include "core/main_script.h"
#include "core/player_data.h"
#include "core/user_base_functions_script.h"
#include "engine/core/log.h"
#include "engine/gfx/screen_capture.h"
#include "engine/native/natives.h"
#include "engine/net/curl_transport.h"
#include "engine/runtime/clock.h"
#include "engine/runtime/engine.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "protocol/maintenance.h"
#include "server/all_routes.h"
#include "server/maintenance_routes.h"
#include "server/road_routes.h"
#include "support/account_test_support.h"
#include "support/engine_fixture.h"
#include "support/local_server_fixture.h"
#include "ui/easy_find_in_parent.h"
#include "ui/localized_text_paragraph.h"

using namespace sheep;
using testing_support::EngineTest;
using testing_support::ManualAccount;
using Entry = GeneralInfo_MaintenanceInfo;
namespace kinds = protocol::maintenance;

namespace {

constexpr const char* Web1 = "https://web1.test";
constexpr const char* Web2 = "https://web2.test";
constexpr const char* App1 = "https://app1.test";
constexpr const char* App2 = "https://app2.test";
// The server clock is set to this instant in the fixture, and At() counts from it, so both must
// use the same value.
constexpr int64_t kServerNowMs = 1'800'000'000'000;  // 2027-01-15 08:00 UTC
constexpr const char* kBannerShown = "servers-unavailable banner shown";

// Negative values lie in the past and fractions are allowed: At(1.5) is 90,000 ms after the fixed
// time, 08:01:30 UTC.
std::string At(double minutesFromNow) {
  return eng::DateTime::FromUnixMs(kServerNowMs + static_cast<int64_t>(minutesFromNow * 60'000)).ToIso8601();
}

// A maintenance that discourages clients, shown from an hour ago for four hours.
Entry Maintenance(std::string id, std::string domain, double startMinutes, double endMinutes) {
  Entry e;
  e.maintenance_id = std::move(id);
  e.server_domain = std::move(domain);
  // Reads the id back from the entry because the parameter was moved from above. The same holds
  // for the type text below.
  e.server_name_text = "Meadow " + e.maintenance_id;
  e.maintenance_type = kinds::kTypePlanned;
  e.maintenance_type_text = "Maintenance " + e.maintenance_id;
  e.maintenance_start_time = At(startMinutes);
  e.maintenance_end_time = At(endMinutes);
  e.warning_start_time = At(-60);
  e.warning_end_time = At(240);
  e.warning_visible = true;
  e.discourage_clients = true;
  return e;
}

// Starts from a maintenance and blanks what a warning lacks: the server domain and the maintenance
// period. The warning time from an hour ago to four hours ahead stays, so the entry is shown by
// default.
Entry Warning(std::string id, std::string type) {
  Entry e = Maintenance(std::move(id), "", 0, 0);
  e.maintenance_type = std::move(type);
  e.maintenance_type_text = "Warning " + e.maintenance_id;
  e.maintenance_start_time = e.maintenance_end_time = "";
  e.title = "Title " + e.maintenance_id;
  return e;
}

// Counts matching lines, not just whether one exists, so a test can tell one application or banner
// from a repeated one.
int LinesWith(const eng::LogCapture& log, const std::string& text) {
  auto lines = log.Lines();
  return static_cast<int>(std::count_if(lines.begin(), lines.end(),
                                        [&](const eng::LogLine& l) { return l.text.find(text) != std::string::npos; }));
}

// The notice block as the settings panel holds it: a button whose first part
// is the paragraph's text, and the two icons of the settings button.
void BuildNotice(eng::SceneBuilder& b, eng::Node& canvas, UserBaseFunctionsScript& account) {
  eng::Node& block = b.Ui("Notice", &canvas, false);
  // A real size and a light background matter to the picture test, which looks for dark text
  // pixels inside this rect.
  block.rect()->SetSizeDelta({900, 1100});
  block.Add<eng::ui::Image>().color = eng::Color{0.96f, 0.93f, 0.85f, 1};
  block.Add<eng::ui::Button>();
  eng::Node& text = b.Ui("NoticeText", &block);
  text.rect()->Stretch();
  text.rect()->SetSizeDelta({-40, -40});
  text.Add<eng::ui::Text>().fontSize = 30;
  text.Add<LocalizedTextParagraph>();
  // The text becomes part 0 of the block, the index under which the fixture's helpers fetch the
  // paragraph and its text.
  block.Add<EasyFindInParent>().easyAccess.push_back(&text);
  account.maintenance_info_panel_in_settings = &block;
  account.maintenance_icon_on_setting_button = &b.Ui("AlertIcon", &canvas, false);
  account.maintenance_icon_idle_on_setting_button = &b.Ui("IdleIcon", &canvas, false);
}

// Loads a scene with two website and two app servers, the least that lets one be excluded while
// another remains. The helpers read the results through the same fields the account script uses.
class MaintenanceTest : public EngineTest {
 protected:
  void SetUp() override {
    eng::World::RegisterScene("MaintenanceTest", [](eng::SceneBuilder& b) {
      auto& hub = b.Add<MainScript>(b.Object("Hub"));
      auto& account = AddManager<ManualAccount>(b.Object("Account"), hub, &MainScript::userBaseScript);
      auto& banners = AddManager(b.Object("Banners"), hub, &MainScript::displaynotificationmanager);
      eng::Node& canvas = b.Ui("Canvas");
      canvas.Add<eng::ui::Canvas>();
      banners.loadingBox = &b.Ui("LoadingBox", &canvas, false);
      hub.websiteserverurl_array_predifined_live = {Web1, Web2};
      hub.appserverurl_array_predifined_live = {App1, App2};
      BuildNotice(b, canvas, account);
    });
    engine->world().LoadSceneNow("MaintenanceTest");
    engine->Step();
    // Done after the first step, on the running scene. The current servers are set to the first of
    // each list, so a test can tell a server that was kept from one that was drawn.
    account().SetServerClock(kServerNowMs);
    account().websiteurl = Web1;
    account().appserverurl = App1;
  }

  MainScript& hub() { return *engine->world().FindRoot("Hub")->Get<MainScript>(); }
  UserBaseFunctionsScript& account() { return *engine->world().FindRoot("Account")->Get<UserBaseFunctionsScript>(); }
  PlayerData& data() { return hub().GetPlayerData(); }
  eng::Node& block() { return *account().maintenance_info_panel_in_settings.get(); }
  LocalizedTextParagraph& paragraph() {
    return *block().Get<EasyFindInParent>()->Part(0)->Get<LocalizedTextParagraph>();
  }
  std::string NoticeText() { return block().Get<EasyFindInParent>()->Part(0)->Get<eng::ui::Text>()->text(); }
  bool AlertShown() { return account().maintenance_icon_on_setting_button->activeSelf(); }
  bool IdleShown() { return account().maintenance_icon_idle_on_setting_button->activeSelf(); }
  // Calls the button's action directly, without pointer input, so it works on whatever action the
  // last fill installed.
  void Tap() { block().Get<eng::ui::Button>()->onClick(); }

  // Replaces the whole set of entries, as if a poll had just brought them; entries from an earlier
  // call do not carry over.
  void Apply(std::vector<Entry> entries) {
    account().current_maintenance_info = std::move(entries);
    account().ApplyMaintenanceInfo();
  }
  // Marks the entries now held by the account as seen, so those must be assigned first. Ids have
  // to be numeric here, since std::stoi throws on text such as "x4".
  void SeeAll() {
    for (const Entry& e : account().current_maintenance_info) data().seenMaintenanceInfoIds.push_back(std::stoi(e.maintenance_id));
  }
  using Lists = std::vector<std::string>;
  Lists Websites() { return account().websiteurl_array; }
  Lists Apps() { return account().appserverurl_array; }
};

// ---- server exclusion ---------------------------------------------------------

TEST_F(MaintenanceTest, AMaintenanceCloseAheadOrRunningExcludesItsServerFromBothLists) {
  struct Case {
    const char* what;
    std::function<void(Entry&)> change;
    bool excluded;
  } cases[] = {
      {"starts in 30 minutes", [](Entry& e) { e.maintenance_start_time = At(30); }, false},
      {"starts in 25 minutes", [](Entry& e) { e.maintenance_start_time = At(25); }, true},
      {"running", [](Entry&) {}, true},
      {"urgent kind", [](Entry& e) { e.maintenance_type = kinds::kTypeUrgent; }, true},
      {"ends now", [](Entry& e) { e.maintenance_end_time = At(0); }, false},
      {"ended", [](Entry& e) { e.maintenance_end_time = At(-1); }, false},
      {"resolved", [](Entry& e) { e.resolved = true; }, false},
      {"clients not discouraged", [](Entry& e) { e.discourage_clients = false; }, false},
      {"a warning kind", [](Entry& e) { e.maintenance_type = kinds::kTypeCriticalWarning; }, false},
      {"start unset", [](Entry& e) { e.maintenance_start_time = ""; }, false},
      {"start unreadable", [](Entry& e) { e.maintenance_start_time = "soon"; }, false},
      {"end unset", [](Entry& e) { e.maintenance_end_time = ""; }, false},
      {"end as Unix ms", [](Entry& e) { e.maintenance_end_time = std::to_string(kServerNowMs + 60'000); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // One entry per list: the address is taken out wherever it stands.
    std::vector<Entry> entries{Maintenance("1", "web1.test", -10, 60), Maintenance("2", "app2.test", -10, 60)};
    // The same change goes to both entries, one naming the first website and the other the second
    // app server, so removal is tested at the front and at the back of a list.
    for (Entry& e : entries) c.change(e);
    Apply(entries);
    EXPECT_EQ(Websites(), (c.excluded ? Lists{Web2} : Lists{Web1, Web2}));
    EXPECT_EQ(Apps(), (c.excluded ? Lists{App1} : Lists{App1, App2}));
    // The default list must stay complete, as it is what the usable list can be rebuilt from when
    // a maintenance ends.
    EXPECT_EQ(account().websiteurl_array_default, (Lists{Web1, Web2}));
  }
}

// Three rules in turn: excluding another server leaves the current one alone, excluding the
// current one moves to a usable one, and lifting the exclusion does not move back.
TEST_F(MaintenanceTest, TheCurrentServerStaysWhileUsableAndIsOtherwiseDrawnFromTheUsableOnes) {
  Apply({Maintenance("1", "app2.test", -10, 60)});
  EXPECT_EQ(account().appserverurl, App1);
  EXPECT_EQ(account().websiteurl, Web1);

  Apply({Maintenance("1", "app1.test", -10, 60)});
  EXPECT_EQ(account().appserverurl, App2);
  Apply({});
  EXPECT_EQ(account().appserverurl, App2) << "a server that is usable again does not take the current one's place";

  // A current server that is not in the list is drawn anew, from every usable one.
  std::set<std::string> drawn;
  // The draw is random, so it is repeated. With an even choice between two servers, 200 draws that
  // miss one of them are practically impossible.
  for (int i = 0; i < 200; ++i) {
    account().websiteurl = "https://gone.test";
    Apply({});
    drawn.insert(account().websiteurl);
  }
  EXPECT_EQ(drawn, (std::set<std::string>{Web1, Web2}));
}

TEST_F(MaintenanceTest, NoWebsiteLeftEmptiesTheCurrentOneAndTellsItOnceUntilServersReturn) {
  eng::LogCapture log;
  // Covers both websites but no app server, so the app list and its current server must come
  // through unchanged.
  std::vector<Entry> both{Maintenance("1", "web1.test", -10, 60), Maintenance("2", "web2.test", -10, 60)};
  Apply(both);
  EXPECT_TRUE(Websites().empty());
  EXPECT_EQ(account().websiteurl, "");
  EXPECT_EQ(account().appserverurl, App1);
  EXPECT_TRUE(account().maintenanceErrorShown);
  EXPECT_TRUE(account().connectionErrorShown);
  // The same situation applied again must not repeat the banner; the count stays at one.
  Apply(both);
  EXPECT_EQ(LinesWith(log, kBannerShown), 1);

  // Dropping the second entry frees one website. That ends the state and clears both flags, which
  // is what allows the banner to be logged a second time below.
  Apply({both[0]});
  EXPECT_EQ(account().websiteurl, Web2);
  EXPECT_FALSE(account().maintenanceErrorShown);
  EXPECT_FALSE(account().connectionErrorShown);
  Apply(both);
  EXPECT_EQ(LinesWith(log, kBannerShown), 2) << "told again after the servers came back";

  // A connection problem the road reported is not this notice's to clear.
  Apply({});
  // The empty application above has already ended any maintenance state, so this flag stands for a
  // problem from elsewhere and has to survive the next application.
  account().connectionErrorShown = true;
  Apply({});
  EXPECT_TRUE(account().connectionErrorShown);
}

// Each application logs one line with the usable servers, so the line count is the number of
// applications. Two direct calls give two lines, and the minute mark adds one. Had each call
// started its own routine, it would have added two.
TEST_F(MaintenanceTest, TheEntriesAreAppliedAgainEveryMinuteByOneRoutine) {
  eng::LogCapture log;
  EXPECT_FALSE(account().maintenanceReapplyRoutine);
  Apply({Maintenance("1", "web1.test", -10, 1.5)});  // ends 90 s from now
  account().ApplyMaintenanceInfo();                   // as a second poll would
  EXPECT_EQ(LinesWith(log, "usable website servers"), 2);
  engine->RunFor(59);
  EXPECT_EQ(LinesWith(log, "usable website servers"), 2);
  // Now 61 s in: the entries were applied at 60 s, but the maintenance runs until 90 s, so its
  // server is still out. Only the application at 120 s puts it back.
  engine->RunFor(2);
  EXPECT_EQ(LinesWith(log, "usable website servers"), 3) << "one routine, not one per application";
  EXPECT_EQ(Websites(), Lists{Web2});
  engine->RunFor(60);
  EXPECT_EQ(LinesWith(log, "usable website servers"), 4);
  EXPECT_EQ(Websites(), (Lists{Web1, Web2})) << "back once its end has passed";
}

// ---- the notice ---------------------------------------------------------------

TEST_F(MaintenanceTest, OnlyVisibleUnresolvedEntriesInTheirWarningTimeAreShown) {
  struct Case {
    const char* what;
    std::function<void(Entry&)> change;
    bool shown;
  } cases[] = {
      {"in its warning time", [](Entry&) {}, true},
      {"warning ends now", [](Entry& e) { e.warning_end_time = At(0); }, true},
      {"warning starts now", [](Entry& e) { e.warning_start_time = At(0); }, true},
      {"not visible", [](Entry& e) { e.warning_visible = false; }, false},
      {"resolved", [](Entry& e) { e.resolved = true; }, false},
      {"warning not started", [](Entry& e) { e.warning_start_time = At(1); }, false},
      {"warning over", [](Entry& e) { e.warning_end_time = At(-1); }, false},
      {"warning start unset", [](Entry& e) { e.warning_start_time = ""; }, false},
      {"warning end unreadable", [](Entry& e) { e.warning_end_time = "2027-13-45"; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The domain matches no configured server and the maintenance is two hours off, so only the
    // warning fields decide the outcome.
    Entry e = Maintenance("5", "elsewhere.test", 120, 180);
    c.change(e);
    Apply({e});
    EXPECT_EQ(account().current_maintenance_info_with_warnings.size(), c.shown ? 1u : 0u);
    EXPECT_EQ(block().activeSelf(), c.shown);
    // Either icon will do here; which of the two appears depends on whether the entry has been
    // seen, which another test covers.
    EXPECT_EQ(AlertShown() || IdleShown(), c.shown);
  }
}

TEST_F(MaintenanceTest, TheShortViewListsTwoEntriesAndCountsTheRest) {
  std::vector<Entry> three{Maintenance("1", "a.test", 120, 180), Maintenance("2", "b.test", -10, 60),
                           Warning("3", "notice")};
  account().current_maintenance_info = three;
  // Without this the entries would count as unseen and open the full view, number 2, instead of
  // the short view tested here.
  SeeAll();
  account().ApplyMaintenanceInfo();
  ASSERT_EQ(account().maintenanceNoticeView, 1);
  std::string text = NoticeText();
  // The time shown depends on the state: an entry 120 minutes ahead gives the time to its start,
  // while a running one with 60 minutes left gives the time to its end.
  EXPECT_NE(text.find("Maintenance 1</b> (starts in 2 h 0 min)"), std::string::npos) << text;
  EXPECT_NE(text.find("Maintenance 2</b> (ends in 1 h 0 min)"), std::string::npos) << text;
  EXPECT_EQ(text.find("Warning 3"), std::string::npos) << text;
  EXPECT_NE(text.find("...and 1 more"), std::string::npos) << text;
  ASSERT_EQ(paragraph().inline_variables.size(), 1u);
  const ParagraphInlineVariableObject& more = paragraph().inline_variables[0];
  // The remainder line is a localized key with the count as an inline variable, not finished text.
  // keyIndex has to point at that key in the paragraph's list, or the count would be filled into
  // another line.
  EXPECT_EQ(paragraph().LocalizationKeys[more.keyIndex], "maintenance_notice_more_entries");
  ASSERT_EQ(more.inline_variable_list.size(), 1u);
  EXPECT_EQ(more.inline_variable_list[0].text, "1");

  // Two entries: both, and nothing more to count. A warning shows its kind and title.
  Apply({three[2], three[0]});
  text = NoticeText();
  EXPECT_NE(text.find("Warning 3</b>: Title 3"), std::string::npos) << text;
  EXPECT_NE(text.find("Maintenance 1"), std::string::npos) << text;
  EXPECT_EQ(text.find("more"), std::string::npos) << text;
  EXPECT_TRUE(paragraph().inline_variables.empty());
  // Heading, two kinds, the warning's title and the hint: one tag pair each, nothing left over.
  EXPECT_EQ(paragraph().LocalizationKeys.size(), 5u);
  EXPECT_EQ(paragraph().add_rich_text_tags.size(), 5u);
}

// Goes through one entry of each form in a single text: planned, running, ended, without an end,
// critical warning and plain warning. Urgent maintenance and critical warnings share one colour,
// and plain warnings have another.
TEST_F(MaintenanceTest, TheFullViewGivesEachEntryItsPeriodOrTimeLeftAndItsServer) {
  // Times are shown in the player's zone. The planned start is 120 minutes after 08:00 UTC, so
  // 10:00 UTC, and must read 11:00. The running one began at 07:30 UTC and reads 08:30.
  clock->SetTimeZone("Europe/Berlin");  // UTC+1 in January
  Entry planned = Maintenance("11", "a.test", 120, 180);
  planned.title = "Shearing the servers";
  planned.explanation = "New wool for everyone.";
  Entry running = Maintenance("12", "b.test", -30, 60);
  running.maintenance_type = kinds::kTypeUrgent;
  Entry ended = Maintenance("13", "c.test", -50, -20);
  Entry undated = Maintenance("14", "d.test", 0, 0);
  // With no end there is no period to print, so the server line must follow the heading directly.
  undated.maintenance_end_time = "";
  Entry critical = Warning("15", kinds::kTypeCriticalWarning);
  Entry plain = Warning("16", "notice");
  // An empty title must leave no blank or empty bold line; the expected text goes from the heading
  // straight to the server line.
  plain.title = "";
  Apply({planned, running, ended, undated, critical, plain});  // none seen: the full view
  ASSERT_EQ(account().maintenanceNoticeView, 2);
  std::string text = NoticeText();
  // Each part includes its line breaks and tags, so a stray blank line or a missing optional line
  // fails the match. Warnings show the time left of their warning period: 240 minutes become 4 h 0
  // min.
  for (const char* part : {
           "Maintenance 11</b></color> (planned from 2027-01-15 11:00 to 2027-01-15 12:00)\n"
           "<b>Shearing the servers</b>\nNew wool for everyone.\n<size=85%>Server: Meadow 11 (no. 11)</size>\n\n",
           "<color=#C8323C><b>Maintenance 12</b></color> (from 2027-01-15 08:30 until 2027-01-15 10:00)\n",
           "Maintenance 13</b></color> (from 2027-01-15 08:10 to 2027-01-15 08:40, ended)\n",
           "Maintenance 14</b></color>\n<size=85%>",
           "<color=#C8323C><b>Warning 15</b></color> (for another 4 h 0 min)\n<b>Title 15</b>\n",
           "<color=#2F78C4><b>Warning 16</b></color> (for another 4 h 0 min)\n<size=85%>Server: Meadow 16 (no. 16)",
       })
    EXPECT_NE(text.find(part), std::string::npos) << part << "\n---\n" << text;
  EXPECT_EQ(text.find("Warning 3"), std::string::npos);
  EXPECT_TRUE(text.ends_with("Tap to show less.</i></size>")) << text;
}

// The view is 1 for short and 2 for full. It starts short because everything was marked as seen,
// taps switch it, and a new application keeps it unless an unseen entry forces the full view.
TEST_F(MaintenanceTest, TapsSwitchViewsAndAnUnseenEntryOpensTheFullView) {
  std::vector<Entry> entries{Maintenance("1", "a.test", 120, 180), Maintenance("2", "b.test", 120, 180)};
  account().current_maintenance_info = entries;
  SeeAll();
  account().ApplyMaintenanceInfo();
  EXPECT_EQ(account().maintenanceNoticeView, 1);
  EXPECT_FALSE(AlertShown());
  EXPECT_TRUE(IdleShown());
  Tap();
  EXPECT_EQ(account().maintenanceNoticeView, 2);
  EXPECT_NE(NoticeText().find("Tap to show less."), std::string::npos);
  account().ApplyMaintenanceInfo();
  EXPECT_EQ(account().maintenanceNoticeView, 2) << "the player's last view is kept";
  Tap();
  EXPECT_EQ(account().maintenanceNoticeView, 1);
  EXPECT_NE(NoticeText().find("Tap to see all details."), std::string::npos);
  // The notice has been filled several times by now. If the actions piled up, a single tap would
  // run more than one of them and could switch the view there and back.
  EXPECT_EQ(block().Get<eng::ui::Button>()->onClick.Count(), 1u) << "each fill replaces the tap action";

  // A new entry the player has not seen: the full view, with the alert icon.
  entries.push_back(Warning("3", "notice"));
  // Entry 3 is not in the seen list, so it alone brings the alert icon and the full view, although
  // the player had last chosen the short one.
  Apply(entries);
  EXPECT_EQ(account().maintenanceNoticeView, 2);
  EXPECT_TRUE(AlertShown());
  EXPECT_FALSE(IdleShown());
  // An id that is no whole number is never unseen.
  data().seenMaintenanceInfoIds.push_back(3);
  entries.push_back(Warning("x4", "notice"));
  Apply(entries);
  EXPECT_FALSE(AlertShown());
  EXPECT_TRUE(IdleShown());

  // With no entries left the block and both icons go, not just the text.
  Apply({});
  EXPECT_FALSE(block().activeSelf());
  EXPECT_FALSE(AlertShown());
  EXPECT_FALSE(IdleShown());
}

// Checks the drawn result, which the text checks cannot: a notice with the right string could
// still be hidden, clipped away or drawn without contrast.
TEST_F(MaintenanceTest, TheNoticeReachesThePicture) {
  Entry planned = Maintenance("21", "a.test", 120, 180);
  planned.title = "Shearing the servers";
  planned.explanation = "New wool for everyone; the meadow opens again soon.";
  Apply({planned, Maintenance("22", "b.test", -30, 60), Warning("23", kinds::kTypeCriticalWarning)});
  engine->RunFor(0.5);
  ASSERT_TRUE(block().activeSelf());

  auto picture = eng::CaptureScreen();
  // The picture is written to disk only when this variable names a folder; a normal run leaves no
  // file.
  if (const char* keep = std::getenv("SHEEP_KEEP_SCREENSHOTS"))
    picture->WritePng(std::filesystem::path(keep) / "maintenance_notice.png");
  // The block's rect holds dark text pixels on its light panel.
  auto corners = block().rect()->WorldCorners();
  int dark = 0;
  // World coordinates grow upwards and picture rows downwards, so the top corner, corners[2],
  // gives the first row and corners[0] the last. Steps of two look at about a quarter of the
  // pixels, which the threshold below counts on.
  for (int y = static_cast<int>(picture->height() - corners[2].y); y < picture->height() - corners[0].y; y += 2)
    for (int x = static_cast<int>(corners[0].x); x < corners[2].x; x += 2) {
      // The rect may reach past the screen edge, and such positions have no pixel to read.
      if (x < 0 || y < 0 || x >= picture->width() || y >= picture->height()) continue;
      eng::Rgba8 c = picture->PixelAt(x, y);
      // A pixel is dark when its three channels sum to less than 200. The panel colour sums to
      // roughly 700, so the background does not count.
      dark += c.r + c.g + c.b < 200;
    }
  EXPECT_GT(dark, 300);
}

// ---- against the local server over loopback ----------------------------------

class MaintenanceLoopbackTest : public EngineTest {};

// Puts one website and the other app server under maintenance, starts the client on exactly those
// two, and expects the poll to move it off them. The calls afterwards must stay on the remaining
// servers even when an attempt fails.
TEST_F(MaintenanceLoopbackTest, TheRoadAvoidsTheServersThePollSaysAreUnderMaintenance) {
  eng::LogCapture log;
  // Real network traffic needs real time to pass, so the engine gets the system clock here.
  Restart(eng::EngineConfig{std::make_shared<eng::SystemClock>()});
  engine->SetTransport(std::make_shared<eng::CurlTransport>());
  eng::Natives::Clear();

  LocalServerFixture server;
  auto gate = server::RegisterAllRoutes(server.server(), {.control = true});
  // The handlers run outside the test's own thread, so both they and the check at the end take
  // this lock before touching the list.
  std::mutex askedMutex;
  std::vector<std::string> asked;  // kind and index of each server a call reached
  for (auto kind : {server::LocalServer::Kind::Website, server::LocalServer::Kind::App}) {
    auto handler = gate->Guard(kind, [&, kind](const server::Request& r) {
      std::lock_guard lock(askedMutex);
      // serverIndex counts from 0 while the paths count from 1, so index 0 is recorded as "/web1".
      asked.push_back((kind == server::LocalServer::Kind::Website ? "/web" : "/app") + std::to_string(r.serverIndex + 1));
      return server::JsonReply({{"ok", true}});
    });
    kind == server::LocalServer::Kind::Website ? server->AddWebsiteRoute("/flock", handler)
                                               : server->AddAppRoute("/flock", handler);
  }
  // Origin without its scheme: the stand-in's domains carry port and base path.
  std::string host = server->Origin().substr(std::string("http://").size());
  auto entry = [](const std::string& id, const std::string& domain) {
    // The period runs from the year 2000 to 9000 because this test uses the real clock; the
    // maintenance is running whenever the test is.
    return nlohmann::json{{"maintenance_id", id}, {"server_domain", domain},
                          {"maintenance_type", kinds::kTypePlanned}, {"discourage_clients", true},
                          {"maintenance_start_time", "2000-01-01T00:00:00Z"},
                          {"maintenance_end_time", "9000-01-01T00:00:00Z"}};
  };
  ASSERT_TRUE(server::SetMaintenanceEntries(server->state(),
                                            {entry("1", host + "/web1"), entry("2", host + "/app2")}));

  eng::World::RegisterScene("MaintenanceLoopback", [&server](eng::SceneBuilder& b) {
    testing_support::BuildManualAccountScene(b, {server->WebsiteBase(0), server->WebsiteBase(1)},
                                             {server->AppBase(0), server->AppBase(1)});
  });
  engine->world().LoadSceneNow("MaintenanceLoopback");
  engine->Frame();
  auto& account = *engine->world().FindRoot("Account")->Get<UserBaseFunctionsScript>();
  // Both current servers are the ones under maintenance, so neither can be kept.
  account.websiteurl = server->WebsiteBase(0);
  account.appserverurl = server->AppBase(1);

  // Runs the poll as a routine and waits for its end; the lists below are only meaningful once it
  // has finished. The limit keeps a hanging request from blocking the run.
  eng::RoutineHandle poll = account.StartRoutine(account.GeneralInfoRoutine(), "poll");
  ASSERT_TRUE(engine->RunUntil([&] { return !poll.Running(); }, 30)) << log.All();
  EXPECT_EQ(account.websiteurl_array, std::vector<std::string>{server->WebsiteBase(1)});
  EXPECT_EQ(account.appserverurl_array, std::vector<std::string>{server->AppBase(0)});

  // Each call's first attempt is lost, so the road rotates, and stays on the usable servers.
  for (auto kind : {server::LocalServer::Kind::Website, server::LocalServer::Kind::App})
    gate->SetScript(kind, "/flock", {.drop = true, .times = 1});
  for (const char* type : {UserBaseFunctionsScript::ServerTypeWebsite, UserBaseFunctionsScript::ServerTypeAppServer}) {
    bool done = false;
    ModularApiCallResult result;
    // Takes everything as parameters and captures nothing: a coroutine keeps copies of its
    // parameters, but captures would stay in the lambda object. The pointers refer to this loop
    // pass's variables, which live until the wait below has ended.
    auto call = [](UserBaseFunctionsScript* a, const char* t, ModularApiCallResult* out, bool* finished) -> eng::Task<> {
      *out = co_await a->ModularApiCall(t, "/flock", {}, {.without_auth = true});
      *finished = true;
    };
    account.StartRoutine(call(&account, type, &result, &done), "call");
    ASSERT_TRUE(engine->RunUntil([&] { return done; }, 30)) << log.All();
    EXPECT_EQ(result.apiCallErrorType, ApiCallErrorType::Null) << type << " " << result.result_str;
  }
  {
    std::lock_guard lock(askedMutex);
    // One entry per call although each needed a second attempt, since the dropped attempt does not
    // reach the handler. The order follows the loop, website first.
    EXPECT_EQ(asked, (std::vector<std::string>{"/web2", "/app1"}));
  }
  // The list above only knows calls that reached a handler, so the server's log is searched as
  // well for any request to an excluded server.
  for (const std::string& line : server.LogLines()) {
    EXPECT_EQ(line.find("/web1/flock"), std::string::npos) << line;
    EXPECT_EQ(line.find("/app2/flock"), std::string::npos) << line;
  }
}

}  // namespace
