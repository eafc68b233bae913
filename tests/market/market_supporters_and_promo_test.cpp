// The latest supporters (rights, names, grid) and promo codes on the client.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/ui/canvas.h"
#include "engine/ui/controls.h"
#include "market/market_manager_script.h"
#include "market/market_test_scene.h"
#include "protocol/promo_codes.h"
#include "protocol/supporters.h"
#include "protocol/website.h"
#include "ui/easy_find_in_parent.h"

using sheep::MarketManagerScript;
using testing_support::FieldOf;
using testing_support::TextsUnder;
using Rights = MarketManagerScript::ShowRights;
using Review = MarketManagerScript::NameReview;
namespace supporters = protocol::supporters;
namespace promo = protocol::promo_codes;

namespace {

// Builds the address pattern given to the scripted transport: a star, then the path. A test then
// need not say which of the scene's servers, web1 or app1, gets the request.
std::string Url(const char* path) { return std::string("*") + path; }
std::string ErrorBody(const char* code) { return std::string(R"({"errors":{"code":")") + code + R"(","message":"no"}})"; }

TEST(SupporterRulesTest, RightsReviewStatesSlotTextsAndProfileAddresses) {
  // A fixed time, so the waiting cases don't depend on the real clock. With one of two showings
  // used, a last showing 47 hours ago must still wait and one 49 hours ago need not, which puts
  // the limit between the two. A last time of Min stands for no showing so far.
  const eng::DateTime now(2027, 6, 10, 12, 0, 0, eng::DateTime::Kind::Utc);
  struct RightsCase {
    int showable, shown;
    eng::DateTime last;
    Rights rights;
  } rights[] = {
      {0, 0, eng::DateTime::Min(), Rights::None},          {2, 2, eng::DateTime::Min(), Rights::UsedUp},
      {2, 1, now.AddSeconds(-47 * 3600.0), Rights::Waiting}, {2, 1, now.AddSeconds(-49 * 3600.0), Rights::Available},
      {1, 0, eng::DateTime::Min(), Rights::Available},
  };
  for (const auto& c : rights)
    EXPECT_EQ(MarketManagerScript::ShowMyNameRights(c.showable, c.shown, c.last, now), c.rights) << c.showable << c.shown;
  // The sign alone does not decide the review: -6 is negative and still counts as under review,
  // while -7 is a rejection. A check for "below zero" would get -6 wrong.
  const std::pair<int, Review> reviews[] = {
      {5, Review::UnderReview}, {6, Review::Approved}, {-6, Review::UnderReview}, {-7, Review::Rejected}};
  for (const auto& [state, review] : reviews) EXPECT_EQ(MarketManagerScript::ReviewOf(state), review) << state;

  // The fields are profile address, shown name, tag and the name as a user id. With the flag off,
  // the text is name, "#" and tag, markup left as it came; with it on, the user id name is used.
  // The anonymous entry has no user id name, so it falls back to the fixed anonymous name, not to
  // "Anon".
  const sheep::ReturnedLatestSupporterObject tagged{"u9", "<b>Wool</b>", "12", "User #u9"}, anonymous{"", "Anon", "", ""};
  EXPECT_EQ(MarketManagerScript::SupporterSlotText(tagged, false), "<b>Wool</b>#12");
  EXPECT_EQ(MarketManagerScript::SupporterSlotText(tagged, true), "User #u9");
  EXPECT_EQ(MarketManagerScript::SupporterSlotText(anonymous, true), supporters::kAnonymousName);

  // One path segment on the profile site, whatever the server sent.
  const std::pair<const char*, const char*> urls[] = {
      {"u9", "https://profiles.tolvern.com/u/u9"},
      {"a/../../evil?x#y", "https://profiles.tolvern.com/u/a%2F..%2F..%2Fevil%3Fx%23y"},
      {"..", "https://profiles.tolvern.com/u/%2E%2E"},
      {"@evil.example", "https://profiles.tolvern.com/u/%40evil.example"},
  };
  // Slashes, "?", "#" and "@" are percent-encoded so that they can't end the segment or start a
  // query. Dots inside a longer segment stay, but a segment that is just ".." has its dots encoded
  // too, since a plain ".." would climb one level when the address is resolved.
  for (const auto& [segment, url] : urls) EXPECT_EQ(MarketManagerScript::SupporterProfileUrl(segment), url) << segment;
  EXPECT_EQ(MarketManagerScript::SupporterProfileUrl(""), std::nullopt);
}

// Adds the supporters grid to the market scene, with one button and name label per slot, and wires
// it to the market script by hand.
class SupportersTest : public testing_support::MarketSceneTest {
 protected:
  // The base SetUp has to run first: it loads the scene in which Canvas is looked up and sets up
  // the account that the tests change.
  void SetUp() override {
    MarketSceneTest::SetUp();
    eng::Node& canvas = *engine->world().FindRoot("Canvas");
    eng::Node& area = eng::NewUiObject("Supporters", &canvas);
    eng::Node& grid = eng::NewUiObject("Grid", &area);
    auto& parts = grid.Add<sheep::EasyFindInParent>();
    for (int i = 0; i < MarketManagerScript::kSupporterSlots; ++i) {
      eng::Node& button = eng::NewUiObject("Slot" + std::to_string(i), &grid);
      button.Add<eng::ui::Button>();
      eng::Node& label = eng::NewUiObject("Name", &button);
      label.Add<eng::ui::Text>();
      // The label is stored, not the button, so part i is the name text of slot i. Slot() relies
      // on this and steps up to the parent to reach the button that is shown or hidden.
      parts.easyAccess.push_back(&label);
    }
    market().latestSupportersGird = &grid;
    market().show_my_name_latest_supporters_button_canvas_group = &area.Add<eng::ui::OpacityGroup>();
  }
  eng::Node* Slot(int i) { return market().latestSupportersGird->Get<sheep::EasyFindInParent>()->Part(i)->parent(); }
  std::string SlotText(int i) {
    return market().latestSupportersGird->Get<sheep::EasyFindInParent>()->Part(i)->Get<eng::ui::Text>()->text();
  }
  // Builds an answer with n supporters. List(2) names them "<i>S0</i>" and "<i>S1</i>" with
  // profiles u0 and u1. The tags are empty, so no "#" part is expected in the slot text.
  static std::string List(int n) {
    std::string body = R"({"latest_supporters_list":[)";
    for (int i = 0; i < n; ++i)
      body += std::string(i ? "," : "") + R"({"public_profile_url":"u)" + std::to_string(i) +
              R"(","show_name":"<i>S)" + std::to_string(i) + R"(</i>","show_user_name_tag":"","name_as_user_id":""})";
    return body + "]}";
  }
  // Asks for the list and lets the answer reach the slots. In a second call the count is already
  // above zero, so the wait may end before the new request goes out; the half second after it
  // gives that request time to be sent and answered.
  void Draw() {
    market().MakeLatestSupportersGrid();
    engine->RunUntil([&] { return Sent(supporters::kListPath) > 0 && engine->world().FindRoot("Hub"); }, 1);
    engine->RunFor(0.5);
  }
};

TEST_F(SupportersTest, TheGridShowsNineAtMostWithMarkupOffAndHidesTheRest) {
  // Nothing showable gives the None rights, and the button's alpha of 0.5 checked below goes with
  // that state.
  data().appUser->last_supporters_total_times_showable = 0;
  // The first rule serves one request and then gives way to the second. Twelve entries overfill
  // the nine slots; the three that follow must hide slots that were in use.
  net->On("POST", Url(supporters::kListPath)).Reply(200, List(12)).Times(1);
  net->On("POST", Url(supporters::kListPath)).Reply(200, List(3));
  Draw();
  for (int i = 0; i < 9; ++i) EXPECT_TRUE(Slot(i)->activeSelf()) << i;
  // Slot 8 is the ninth and last. The tags must appear as plain characters, which is why rich text
  // has to be off on the label.
  EXPECT_EQ(SlotText(8), "<i>S8</i>");
  EXPECT_FALSE(market().latestSupportersGird->Get<sheep::EasyFindInParent>()->Part(0)->Get<eng::ui::Text>()->richText);
  EXPECT_FLOAT_EQ(market().show_my_name_latest_supporters_button_canvas_group->alpha(), 0.5f);

  // A second request 3 s later is not sent; after 5 s it is.
  engine->RunFor(2.5);
  market().MakeLatestSupportersGrid();
  engine->RunFor(0.5);
  EXPECT_EQ(Sent(supporters::kListPath), 1u);
  // About 6 s have now passed since the request that was sent (0.5 + 2.5 + 0.5 + 2.5), but only
  // about 3 s since the call that was held back. A held-back call must therefore not restart the 5
  // s wait.
  engine->RunFor(2.5);
  Draw();
  EXPECT_EQ(Sent(supporters::kListPath), 2u);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(Slot(i)->activeSelf(), i < 3) << i;
}

TEST_F(SupportersTest, UnderTheParentalSettingTheGridShowsUserIdsAndAFailureEmptiesIt) {
  data().user->user_settings.front().parental_setting_no_other_users = true;
  // The second entry has an empty user id name and no tag field at all, so the reader has to cope
  // with a missing field. Its shown name "x" must not appear; the anonymous name takes its place.
  net->On("POST", Url(supporters::kListPath))
      .Reply(200, R"({"latest_supporters_list":[{"public_profile_url":"u1","show_name":"Wool","show_user_name_tag":"1",
                     "name_as_user_id":"User #u1"},{"public_profile_url":"","show_name":"x","name_as_user_id":""}]})")
      .Times(1);
  net->On("POST", Url(supporters::kListPath)).Reply(500, ErrorBody("server_error"));
  Draw();
  EXPECT_EQ(SlotText(0), "User #u1");
  EXPECT_EQ(SlotText(1), supporters::kAnonymousName);
  // Waits out the 5 s between requests. Without it the second call would not be sent, and the two
  // rows from the first answer would stay.
  engine->RunFor(5);
  Draw();
  for (int i = 0; i < 9; ++i) EXPECT_FALSE(Slot(i)->activeSelf()) << i;
}

TEST_F(SupportersTest, NameButtonsFollowTheRightsAndTheReviewStates) {
  sheep::GetUserResultObject& user = *data().user;
  user.user_name = "woolly";
  user.user_name_tag = "7";
  user.visible_name = "Vee";
  // The user name is approved (6) and the visible name rejected (-7), so the dialog has one name
  // that can go on and one under "Not accepted:".
  user.user_settings.front().username_profanity_state = 6;
  user.user_settings.front().visible_name_profanity_state = -7;
  market().InfoBoxAboutLatestSupportersListShowMyName();
  const std::string texts = TextsUnder(LastDialog());
  EXPECT_NE(texts.find("woolly#7"), std::string::npos);
  EXPECT_NE(texts.find("Not accepted:"), std::string::npos);
  EXPECT_EQ(texts.find("Still being checked:"), std::string::npos);  // no full name: no button at all
  // The name is approved, but the account still has no showings, so the tap ends in the message
  // about rights.
  ASSERT_TRUE(Tap("woolly#7"));
  EXPECT_NE(TextsUnder(LastDialog()).find("You have no showings yet."), std::string::npos);

  // One of three showings is used and no last time is set, so the rights are Available. The
  // refusal for "Vee" then comes from the name's review, not from the rights.
  data().appUser->last_supporters_total_times_showable = 3;
  data().appUser->last_supporters_total_times_shown = 1;
  market().InfoBoxAboutLatestSupportersListShowMyName();
  ASSERT_TRUE(Tap("Vee"));
  EXPECT_NE(TextsUnder(LastDialog()).find("Name not accepted"), std::string::npos);
  // The refusal is now the newest dialog and Tap looks only there, so the name list has to be
  // opened again.
  market().InfoBoxAboutLatestSupportersListShowMyName();
  ASSERT_TRUE(Tap(std::string(supporters::kAnonymousName)));
  // Both answers must be in place before "Show it" is tapped, because a successful showing is
  // followed by a new request for the list.
  net->On("POST", Url(supporters::kShowMyNamePath)).Reply(200, R"({"result":"success"})");
  net->On("POST", Url(supporters::kListPath)).Reply(200, List(1));
  ASSERT_TRUE(Tap("Show it"));
  engine->RunUntil([&] { return Sent(supporters::kListPath) > 0; }, 2);
  engine->RunFor(0.5);
  ASSERT_EQ(Sent(supporters::kShowMyNamePath), 1u);
  for (const auto& request : net->sent()) {
    if (request.url == Url(supporters::kShowMyNamePath)) {
      EXPECT_EQ(FieldOf(request.form, supporters::kFieldShowNameType), "0");
    }
  }
  // The count goes from 1 to 2 and the time is filled in although the scripted answer carries only
  // a result, so the client keeps both up to date itself.
  EXPECT_EQ(data().appUser->last_supporters_total_times_shown, 2);
  EXPECT_FALSE(data().appUser->last_supporters_last_show_time.empty());
  EXPECT_FALSE(hub().displaynotificationmanager->loadingBox->activeSelf());
}

class PromoCodeTest : public testing_support::MarketSceneTest {};

TEST_F(PromoCodeTest, OnlyTheEmptyCodeStaysLocalAndCodesNeverReachTheLog) {
  // Capture starts before the first redeem call, so it covers the log lines of the three calls
  // below.
  eng::LogCapture log;
  net->On("POST", Url(promo::kRedeemPath)).Reply(404, ErrorBody(promo::kCodeUnknown));
  market().StartRoutine(market().RedeemPromoCodeCall(""), "redeem");
  engine->RunFor(0.5);
  EXPECT_EQ(Sent(promo::kRedeemPath), 0u);
  EXPECT_NE(TextsUnder(LastDialog()).find("Type your promo code:"), std::string::npos);

  // Two spaces are not an empty code: they are sent untrimmed, and the server's unknown-code
  // answer decides the message.
  market().StartRoutine(market().RedeemPromoCodeCall("  "), "redeem");
  engine->RunUntil([&] { return Sent(promo::kRedeemPath) > 0; }, 2);
  engine->RunFor(0.5);
  ASSERT_EQ(Sent(promo::kRedeemPath), 1u);
  EXPECT_EQ(FieldOf(net->sent().back().form, promo::kFieldPromoCode), "  ");
  EXPECT_NE(TextsUnder(LastDialog()).find("Check the spelling, spaces included."), std::string::npos);
  EXPECT_FALSE(hub().displaynotificationmanager->loadingBox->activeSelf());

  market().StartRoutine(market().RedeemPromoCodeCall("SECRET-WOOL"), "redeem");
  engine->RunFor(1);
  // Finding the routine's start line shows that the capture works; without it, the missing code on
  // the next line would prove nothing.
  EXPECT_TRUE(log.Contains("redeem started"));
  EXPECT_FALSE(log.Contains("SECRET-WOOL"));
}

TEST_F(PromoCodeTest, ARedeemedCodeShowsWhatTheAnswerListsAndReadsTheAccountAgain) {
  // Links the product id to a currency. The answer names its third item only by "gems_100", and
  // this entry is what lets it be shown as 100 gem.
  market().inAppPurchaseTransformsList = {{.product_id = "gems_100", .currency_name = "gem", .currency_amount = 100}};
  net->On("POST", Url(promo::kRedeemPath))
      .Reply(200, R"({"gift_info_json":{"items_array":[{"name":"cash","count":"1500"},{"name":"gold","count":"3"},
                     {"product_id":"gems_100","count":"100"}]}})");
  market().OpenRedeemPromoCodeBox();
  eng::Node* dialog = LastDialog();
  eng::ui::InputField* field = nullptr;
  // Walks the dialog's tree depth first with a stack until a node has an input field, so the test
  // doesn't depend on where the dialog puts it.
  std::vector<eng::Node*> stack{dialog};
  while (!stack.empty() && !field) {
    eng::Node* at = stack.back();
    stack.pop_back();
    field = at->Get<eng::ui::InputField>();
    for (eng::Node* c : at->Children()) stack.push_back(c);
  }
  ASSERT_NE(field, nullptr);
  field->SetText("WOOL");
  ASSERT_TRUE(Tap("Redeem"));
  engine->RunUntil([&] { return Sent(promo::kRedeemPath) > 0; }, 2);
  engine->RunFor(0.5);
  ASSERT_EQ(Sent(promo::kRedeemPath), 1u);
  // The redeem call is the first request of this test; the account check follows it, so front() is
  // the one that holds the code.
  EXPECT_EQ(FieldOf(net->sent().front().form, promo::kFieldPromoCode), "WOOL");
  EXPECT_GE(Sent(protocol::website::kUserCheckPath), 1u);  // the account read again
  const std::string shown = TextsUnder(LastDialog());
  EXPECT_NE(shown.find("1.5K <sprite name=\"cash\">"), std::string::npos) << shown;
  EXPECT_NE(shown.find("100 <sprite name=\"gem\">"), std::string::npos) << shown;
  // Gold is in the answer, yet no line is expected for it, while 1500 cash is shortened to 1.5K
  // and the product becomes gems.
  EXPECT_EQ(shown.find("gold"), std::string::npos);
}

}  // namespace
