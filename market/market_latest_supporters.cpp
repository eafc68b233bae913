// The latest supporters at the bottom of the market: the grid, the rules'
// dialog with one button per name the player may show, and the showing.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core/main_script.h"
#include "core/player_data.h"
#include "core/user_base_functions_script.h"
#include "engine/base/uri.h"
#include "engine/core/log.h"
#include "engine/runtime/engine.h"
#include "market/market_manager_script.h"
#include "protocol/supporters.h"
#include "ui/dialog_labels.h"
#include "ui/display_notification_manager.h"
#include "ui/easy_find_in_parent.h"
#include "ui/grid_layout_change_height.h"
#include "ui/text_pair.h"
#include "ui/vertical_layout_refresh.h"

namespace sheep {

namespace {

using Row = TolvernWarningManager_TextObject;
namespace wire = protocol::supporters;

// In each TextPair the English text comes first and its localization key second; TextRow and
// Button pass them on to the dialog row in that order.
constexpr TextPair kTitle{"Latest supporters", "supporters_info_title"};
constexpr TextPair kRulesText{"Players who support the game may put their name on the list of latest supporters.",
                              "supporters_info_text"};
constexpr TextPair kHeadingAvailable{"Show my name", "supporters_heading_available"};
constexpr TextPair kHeadingNoRights{"No showings left", "supporters_heading_no_rights"};
constexpr TextPair kShowingsLeft{"Showings left: {count}", "supporters_showings_left"};
// Must be spelled exactly as in kShowingsLeft, and in any translation of it, because the dialog
// row finds the place for the number by this text.
constexpr const char* kCountPlaceholder = "{count}";
// The 2 days are only words here. The wait itself comes from wire::kShowWaitHours in
// ShowMyNameRights, so a change there must be repeated in this text and in kCooldownText.
constexpr TextPair kHowToEarn{"Every purchase earns a showing; a name can be shown once every 2 days.",
                              "supporters_how_to_earn"};
constexpr TextPair kMoreInfo{"More about supporters", "supporters_more_info"};
constexpr TextPair kReviewText{"Names are checked before they can be shown.", "supporters_review_text"};
constexpr TextPair kChooseName{"Choose the name to show:", "supporters_choose_name"};
constexpr TextPair kUnderReviewHeading{"Still being checked:", "supporters_under_review_heading"};
constexpr TextPair kRejectedHeading{"Not accepted:", "supporters_rejected_heading"};
constexpr TextPair kLower{"The list shows the newest supporters first.", "supporters_info_lower"};
using dialog_labels::kClose;
constexpr TextPair kConfirmText{"This name will be shown on the list:", "supporters_confirm_text"};
constexpr TextPair kConfirmNote{"A showing is used at once.", "supporters_confirm_note"};
constexpr TextPair kConfirmButton{"Show it", "supporters_confirm_button"};
using dialog_labels::kBack;
constexpr TextPair kUnderReviewTitle{"Name under review", "supporters_under_review_title"};
constexpr TextPair kUnderReviewNote{"Please try again later.", "supporters_under_review_note"};
constexpr TextPair kRejectedTitle{"Name not accepted", "supporters_rejected_title"};
constexpr TextPair kRejectedText{"This name cannot be shown. You may change it on the website.",
                                 "supporters_rejected_text"};
using dialog_labels::kOk;
constexpr TextPair kChangeName{"Change my name", "supporters_change_name"};
constexpr TextPair kCooldownTitle{"Please wait", "supporters_cooldown_title"};
constexpr TextPair kCooldownText{"A name can be shown once every 2 days.", "supporters_cooldown_text"};
constexpr TextPair kNoRightsText{"You have no showings yet.", "supporters_no_rights_text"};
constexpr TextPair kRightsUsedText{"You have used all your showings.", "supporters_rights_used_text"};
constexpr TextPair kEarnMore{"Supporting the game earns new showings.", "supporters_earn_more"};
// Both the player's own anonymous choice and a slot without a name for parental mode show this
// text. It is the protocol's constant and has no localization key, so it reads the same in every
// language.
constexpr const char* kAnonymousText = wire::kAnonymousName;
// Where each name kind is changed; kinds 0 and 1 are no names of the player's.
constexpr const char* kChangeNameUrls[] = {MarketManagerScript::kSupportersUrl, MarketManagerScript::kSupportersUrl,
                                           "{website}/settings/user_name", "{website}/settings/full_name",
                                           "{website}/settings/visible_name"};

// The grid's request is a quiet one: a failure shows no error and is not queued to be sent again.
// A call turned away because one is already waiting for user data comes back as
// kAutoErrorAlreadyWaiting, which LatestSupportersGridRoutine checks for.
constexpr ModularApiCallOptions kGridOptions{.auto_add_to_failed_requests = false,
                                             .show_internal_and_request_errors = false,
                                             .without_auth = false,
                                             .wait_if_no_user_data = true,
                                             .auto_reject_if_already_waiting_user_data = true};
// The player asked for this call by a click, so errors are shown and the call is not turned away
// while user data is awaited. A failed showing is not queued for resending; the player has to
// choose again.
constexpr ModularApiCallOptions kShowOptions{.auto_add_to_failed_requests = false,
                                             .show_internal_and_request_errors = true,
                                             .without_auth = false,
                                             .wait_if_no_user_data = true,
                                             .auto_reject_if_already_waiting_user_data = false};

Row TextRow(TextType type, TextPair t) { return Row(type, t.english, t.key); }

// An empty onClick is allowed and is used for plain close buttons, which run no action of their
// own.
Row Button(TextType type, TextPair t, std::function<void()> onClick) {
  return Row(type, t.english, t.key, {}, std::move(onClick), true);
}

// A name as it is: no key, so no language changes it.
Row NameButton(TextType type, std::string name, std::function<void()> onClick) {
  return Row(type, std::move(name), {}, {}, std::move(onClick), true);
}

// Without a hub or a warning manager nothing opens and the rows are dropped, so callers need no
// check of their own before building a dialog.
void Open(MarketManagerScript& m, WarningRows rows, bool golden, bool closeButton) {
  MainScript* hub = m.mainscript.get();
  if (TolvernWarningManager* dialogs = hub ? hub->tolvernWarningManager.get() : nullptr)
    dialogs->OpenCustomWarning(std::move(rows), golden ? TolvernWarningManager::kStyleGold
                                                       : TolvernWarningManager::kStylePlain,
                               closeButton);
}

// The result points into the given user object, so it may be used only while that object lives and
// its settings list is unchanged. Null means that the user came without settings.
const GetUserResult_UserSettings* Settings(const GetUserResultObject& user) {
  return user.user_settings.empty() ? nullptr : &user.user_settings.front();
}

// A dot segment would climb out of the profile path; its dots are encoded too.
std::string PathSegment(const std::string& text) {
  std::string encoded = eng::UrlEncodeComponent(text);
  if (encoded == "." || encoded == "..") {
    std::string dots;
    for (size_t i = 0; i < encoded.size(); ++i) dots += "%2E";
    return dots;
  }
  return encoded;
}

}  // namespace

// The counts are checked before the time. With 3 showable and 3 shown the answer is UsedUp however
// long ago the last showing was; with 3 and 1 the time decides. Zero or a negative showable gives
// None even if shown is 0, which keeps "never had any" apart from "all used", as each has its own
// dialog.
MarketManagerScript::ShowRights MarketManagerScript::ShowMyNameRights(int showable, int shown,
                                                                      const eng::DateTime& last,
                                                                      const eng::DateTime& now) {
  if (showable <= 0) return ShowRights::None;
  if (shown >= showable) return ShowRights::UsedUp;
  // The comparison is strict: at the exact moment the wait ends the answer is still Waiting, and
  // it turns to Available just after.
  return last.AddSeconds(wire::kShowWaitHours * 3600.0) < now ? ShowRights::Available : ShowRights::Waiting;
}

// Both limits are exclusive. A state equal to kApprovedAbove or kRejectedBelow, or lying between
// them, counts as under review.
MarketManagerScript::NameReview MarketManagerScript::ReviewOf(int state) {
  if (state > wire::kApprovedAbove) return NameReview::Approved;
  if (state < wire::kRejectedBelow) return NameReview::Rejected;
  return NameReview::UnderReview;
}

// Empty text means the player has no such name, and the rules' dialog then leaves its button out.
// An unknown kind gives empty text too. User name "ann" with tag "7" gives "ann", the separator
// and "7"; a tag without a user name gives nothing.
std::string MarketManagerScript::ShowNameText(int show_name_type, const GetUserResultObject& user) {
  switch (show_name_type) {
    case wire::kAnonymous: return kAnonymousText;
    case wire::kUserId: return wire::kUserIdPrefix + user.user_id;
    case wire::kUserName:
      if (user.user_name.empty()) return {};
      return user.user_name_tag.empty() ? user.user_name : user.user_name + wire::kTagSeparator + user.user_name_tag;
    case wire::kFullName: return user.full_name;
    case wire::kVisibleName: return user.visible_name;
    default: return {};
  }
}

// With parental set, the name the supporter chose is never used: the slot shows the name made from
// the user id, or the anonymous text when that is empty. Otherwise the tag is added only when
// there is one, so no separator is left dangling.
std::string MarketManagerScript::SupporterSlotText(const ReturnedLatestSupporterObject& s, bool parental) {
  if (parental) return s.name_as_user_id.empty() ? kAnonymousText : s.name_as_user_id;
  return s.show_user_name_tag.empty() ? s.show_name : s.show_name + wire::kTagSeparator + s.show_user_name_tag;
}

// None means that the slot gets no link. The finished address is parsed again and must still have
// the https scheme and the expected host, since part of it comes from another player's profile
// data.
std::optional<std::string> MarketManagerScript::SupporterProfileUrl(const std::string& public_profile_url) {
  if (public_profile_url.empty()) return std::nullopt;
  std::string url = kSupporterProfilePrefix + PathSegment(public_profile_url);
  const std::optional<eng::Uri> uri = eng::Uri::Parse(url);
  if (!uri || uri->scheme != "https" || uri->host != kSupporterProfileHost) return std::nullopt;
  return url;
}

// Missing player data counts as None, so callers need no separate case for it. The wait is
// measured against the hub's server-corrected time rather than the plain device clock.
MarketManagerScript::ShowRights MarketManagerScript::CurrentShowMyNameRights() const {
  MainScript* hub = mainscript.get();
  if (!hub || !hub->GetPlayerData().appUser) return ShowRights::None;
  const AppUserObject& app = *hub->GetPlayerData().appUser;
  return ShowMyNameRights(app.last_supporters_total_times_showable, app.last_supporters_total_times_shown,
                          ParseServerDateTime(app.last_supporters_last_show_time), hub->GetServerCorrectedNow());
}

// ---- The grid ----

void MarketManagerScript::MakeLatestSupportersGrid() {
  // Returns without waiting for the server; the grid is drawn later by the routine.
  StartRoutine(LatestSupportersGridRoutine(), "MakeLatestSupportersGrid");
}

eng::Task<> MarketManagerScript::LatestSupportersGridRoutine() {
  const float now = eng::Time::time();
  // A call that comes sooner than kSupportersGridSeconds after the last accepted one ends here and
  // leaves both the grid and the button as they are.
  if (now - lastSupportersGridRequestTime < kSupportersGridSeconds) co_return;
  // Stored before the request goes out, so a second call during the wait is held back as well, and
  // a failed request uses up the interval just like a good one.
  lastSupportersGridRequestTime = now;
  // None, UsedUp and Waiting all give the same half-faded look. Only the opacity is set here, not
  // whether the button can be pressed.
  if (eng::ui::OpacityGroup* group = show_my_name_latest_supporters_button_canvas_group.get())
    group->SetAlpha(CurrentShowMyNameRights() == ShowRights::Available ? 1.f : 0.5f);
  MainScript* hub = mainscript.get();
  UserBaseFunctionsScript* account = hub ? hub->userBaseScript.get() : nullptr;
  if (!account) co_return;
  eng::Ref<MarketManagerScript> self = this;
  AppCallResult r = co_await account->AppCall(UserBaseFunctionsScript::ServerTypeAppServer, wire::kListPath,
                                              FormFields{}, kGridOptions);
  // The market may have been destroyed during the wait, so from here on it is reached through the
  // reference taken before the call and not through this.
  MarketManagerScript* market = self.get();
  // The turned-away call says nothing about the list, so the grid keeps what it shows instead of
  // being emptied.
  if (!market || r.road.auto_error == road::kAutoErrorAlreadyWaiting) co_return;
  std::optional<ReturnedLatestSupportersListCallObject> list;
  if (r.ok()) list = r.Read<ReturnedLatestSupportersListCallObject>();
  // A failed call, an unreadable answer and an empty list all pass null, which hides every slot.
  // The pointer leads into the local list, which is enough because the drawing finishes before the
  // routine ends.
  market->DrawLatestSupportersGrid(list && !list->latest_supporters_list.empty() ? &list->latest_supporters_list
                                                                                 : nullptr);
}

void MarketManagerScript::DrawLatestSupportersGrid(const std::vector<ReturnedLatestSupporterObject>* supporters) {
  eng::Node* grid = latestSupportersGird.get();
  EasyFindInParent* parts = grid ? grid->Get<EasyFindInParent>() : nullptr;
  if (!parts) return;
  MainScript* hub = mainscript.get();
  const GetUserResultObject* user = hub && hub->GetPlayerData().user ? &*hub->GetPlayerData().user : nullptr;
  const GetUserResult_UserSettings* settings = user ? Settings(*user) : nullptr;
  const bool parental = settings && settings->parental_setting_no_other_users;
  eng::Ref<MarketManagerScript> self = this;
  // Slots are matched to supporters by index. With 3 supporters, slots 0 to 2 are filled and the
  // rest are hidden; supporters beyond kSupporterSlots are not drawn.
  for (size_t i = 0; i < static_cast<size_t>(kSupporterSlots); ++i) {
    // The grid's parts are the labels, and the button to show or hide is each label's parent. A
    // slot that lacks either is skipped and the others are still drawn.
    eng::Node* label = parts->Part(i);
    eng::Node* buttonNode = label ? label->parent() : nullptr;
    if (!buttonNode) continue;
    const bool shown = supporters && i < supporters->size();
    buttonNode->SetActive(shown);
    if (!shown) continue;
    const ReturnedLatestSupporterObject& supporter = (*supporters)[i];
    if (eng::ui::Text* text = label->Get<eng::ui::Text>()) {
      text->richText = false;  // another player's name, never markup
      text->SetText(SupporterSlotText(supporter, parental));
    }
    if (eng::ui::Button* button = buttonNode->Get<eng::ui::Button>()) {
      // The same buttons are used again at each drawing. Without clearing, a click would also open
      // the links of supporters drawn there earlier, and a supporter without a link would keep the
      // previous one's.
      button->onClick.Clear();
      if (std::optional<std::string> url = SupporterProfileUrl(supporter.public_profile_url))
        button->onClick.Add([self, link = *url] {
          if (MarketManagerScript* m = self.get())
            if (MainScript* h = m->mainscript.get()) h->ButtonOpenURL(link);
        });
    }
  }
  // The grid's height depends on how many slots are active, so it is recalculated after the loop;
  // the layouts around it are then marked for a new pass.
  if (GridLayoutChangeHeight* height = grid->Get<GridLayoutChangeHeight>()) height->RecalculateGridHeight();
  if (eng::Node* parent = grid->parent())
    if (VerticalLayoutRefresh* refresh = parent->Get<VerticalLayoutRefresh>()) refresh->SetDirty();
  if (VerticalLayoutRefresh* panel = marketPanelVerticalLayoutRefresh.get()) panel->SetDirty();
}

// ---- The dialogs ----

void MarketManagerScript::InfoBoxAboutLatestSupportersListShowMyName() {
  MainScript* hub = mainscript.get();
  if (!hub || !hub->GetPlayerData().user) return;
  // A copy, so the settings pointer and the names read below belong to one state of the user while
  // the rows are built.
  const GetUserResultObject user = *hub->GetPlayerData().user;
  const GetUserResult_UserSettings* settings = Settings(user);
  const ShowRights rights = CurrentShowMyNameRights();
  int left = 0;
  // Held at 0, so a shown count above the showable one, such as 3 of 2, does not display a
  // negative number.
  if (const auto& app = hub->GetPlayerData().appUser)
    left = std::max(0, app->last_supporters_total_times_showable - app->last_supporters_total_times_shown);
  eng::Ref<MarketManagerScript> self = this;
  // What an accepted name does, by the rights.
  auto byRights = [self, rights](int kind) {
    return [self, rights, kind] {
      MarketManagerScript* m = self.get();
      if (!m) return;
      switch (rights) {
        case ShowRights::None: m->OpenNoShowMyNameRightsDialog(); break;
        case ShowRights::UsedUp: m->OpenShowMyNameRightsUsedDialog(); break;
        case ShowRights::Waiting: m->OpenShowMyNameCooldownDialog(); break;
        case ShowRights::Available: m->OpenShowMyNameConfirmDialog(kind); break;
      }
    };
  };
  WarningRows rows{TextRow(TextType::HeaderText, kTitle), TextRow(TextType::NormalText, kRulesText),
                   TextRow(TextType::HeaderText, rights == ShowRights::Available ? kHeadingAvailable : kHeadingNoRights)};
  Row count = TextRow(TextType::NormalText, kShowingsLeft);
  // The number travels as a variable beside the text, so translations can place it freely. With 5
  // showable and 3 shown, {count} stands for 2.
  count.inlineVariables = {ParagraphInlineVariableObject(0, {{kCountPlaceholder, std::to_string(left)}})};
  rows.push_back(count);
  rows.push_back(TextRow(TextType::NormalText, kHowToEarn));
  Row more(TextType::GrayButton, kMoreInfo.english, kMoreInfo.key, kSupportersUrl, {}, true);
  rows.push_back(more);
  rows.push_back(TextRow(TextType::NormalText, kReviewText));
  rows.push_back(TextRow(TextType::NormalText, kChooseName));
  struct Name {
    int kind;
    int state;
  };
  // Only these three names have a review state. Without settings each state is taken as 0 and goes
  // through ReviewOf like any other.
  const Name names[] = {{wire::kUserName, settings ? settings->username_profanity_state : 0},
                        {wire::kFullName, settings ? settings->full_name_profanity_state : 0},
                        {wire::kVisibleName, settings ? settings->visible_name_profanity_state : 0}};
  // Approved names go straight into the rows, while these two groups are gathered aside so that
  // they come after all the choices that can be shown.
  WarningRows underReview, rejected;
  for (const Name& n : names) {
    std::string text = ShowNameText(n.kind, user);
    if (text.empty()) continue;
    switch (ReviewOf(n.state)) {
      case NameReview::Approved: rows.push_back(NameButton(TextType::WhiteButton, text, byRights(n.kind))); break;
      case NameReview::UnderReview:
        underReview.push_back(NameButton(TextType::GrayButton, text, [self] {
          if (MarketManagerScript* m = self.get()) m->OpenNameUnderReviewDialog();
        }));
        break;
      case NameReview::Rejected:
        rejected.push_back(NameButton(TextType::LightRedButton, text, [self, kind = n.kind] {
          if (MarketManagerScript* m = self.get()) m->OpenNameRejectedDialog(kind);
        }));
        break;
    }
  }
  // The user id and the anonymous name have no review state, so they are offered to every player,
  // but a click on them still goes through the rights like an approved name.
  rows.push_back(NameButton(TextType::WhiteButton, ShowNameText(wire::kUserId, user), byRights(wire::kUserId)));
  rows.push_back(NameButton(TextType::WhiteButton, ShowNameText(wire::kAnonymous, user), byRights(wire::kAnonymous)));
  // Each heading is added only when its group has entries, so no heading stands over nothing.
  if (!underReview.empty()) rows.push_back(TextRow(TextType::NormalText, kUnderReviewHeading));
  rows.insert(rows.end(), underReview.begin(), underReview.end());
  if (!rejected.empty()) rows.push_back(TextRow(TextType::NormalText, kRejectedHeading));
  rows.insert(rows.end(), rejected.begin(), rejected.end());
  rows.push_back(TextRow(TextType::LowerText, kLower));
  rows.push_back(Button(TextType::GrayButton, kClose, {}));
  Open(*this, std::move(rows), true, true);
}

namespace {
// A button that closes its dialog and opens the rules' dialog again.
Row BackToInfo(MarketManagerScript& m, TextPair label) {
  eng::Ref<MarketManagerScript> self = &m;
  return Button(TextType::GrayButton, label, [self] {
    if (MarketManagerScript* market = self.get()) market->InfoBoxAboutLatestSupportersListShowMyName();
  });
}
}  // namespace

// Runs at a later click, so the user is checked again; the name is built from the current player
// data and may differ from the text on the button if the data changed in between.
void MarketManagerScript::OpenShowMyNameConfirmDialog(int show_name_type) {
  MainScript* hub = mainscript.get();
  if (!hub || !hub->GetPlayerData().user) return;
  eng::Ref<MarketManagerScript> self = this;
  WarningRows rows{TextRow(TextType::HeaderText, kHeadingAvailable), TextRow(TextType::NormalText, kConfirmText),
                   Row(TextType::HeaderText, ShowNameText(show_name_type, *hub->GetPlayerData().user)),
                   TextRow(TextType::NormalText, kConfirmNote),
                   Button(TextType::WhiteButton, kConfirmButton,
                          [self, show_name_type] {
                            if (MarketManagerScript* m = self.get())
                              m->StartRoutine(m->ShowNameOnLatestSupportersListCall(show_name_type),
                                              "ShowNameOnLatestSupportersListCall");
                          }),
                   BackToInfo(*this, kBack)};
  Open(*this, std::move(rows), true, true);
}

void MarketManagerScript::OpenNameUnderReviewDialog() {
  Open(*this,
       {TextRow(TextType::HeaderText, kUnderReviewTitle), TextRow(TextType::NormalText, kReviewText),
        TextRow(TextType::NormalText, kUnderReviewNote), BackToInfo(*this, kClose)},
       false, false);
}

void MarketManagerScript::OpenNameRejectedDialog(int show_name_type) {
  // The kind is used as an array index, so it is checked first. Kinds 0 to 4 have an entry; -1 or
  // 5 would read outside the array and gets the supporters' page instead.
  const bool known = show_name_type >= 0 && show_name_type < static_cast<int>(std::size(kChangeNameUrls));
  Row change(TextType::WhiteButton, kChangeName.english, kChangeName.key,
             known ? kChangeNameUrls[show_name_type] : kSupportersUrl, {}, true);
  Open(*this,
       {TextRow(TextType::HeaderText, kRejectedTitle), TextRow(TextType::NormalText, kRejectedText),
        Button(TextType::WhiteButton, kOk, {}), change, BackToInfo(*this, kClose)},
       false, false);
}

void MarketManagerScript::OpenShowMyNameCooldownDialog() {
  Open(*this,
       {TextRow(TextType::HeaderText, kCooldownTitle), TextRow(TextType::NormalText, kCooldownText),
        Button(TextType::GrayButton, kClose, {})},
       false, false);
}

namespace {
// The rules with why no showing is left, and how to earn more.
void OpenNoShowingLeft(MarketManagerScript& m, TextPair why) {
  // Shared by the None and UsedUp dialogs, which differ only in the sentence passed as why.
  Open(m,
       {TextRow(TextType::HeaderText, kHeadingNoRights), TextRow(TextType::NormalText, kRulesText),
        TextRow(TextType::NormalText, why), TextRow(TextType::NormalText, kEarnMore),
        Button(TextType::GrayButton, kClose, {})},
       false, false);
}
}  // namespace

void MarketManagerScript::OpenNoShowMyNameRightsDialog() { OpenNoShowingLeft(*this, kNoRightsText); }

void MarketManagerScript::OpenShowMyNameRightsUsedDialog() { OpenNoShowingLeft(*this, kRightsUsedText); }

// ---- The showing ----

eng::Task<> MarketManagerScript::ShowNameOnLatestSupportersListCall(int show_name_type) {
  MainScript* hub = mainscript.get();
  UserBaseFunctionsScript* account = hub ? hub->userBaseScript.get() : nullptr;
  if (!account) co_return;
  // The notification manager is held by its own reference, so the loading box can still be closed
  // after the wait even if the market is gone.
  eng::Ref<DisplayNotificationManager> notices = hub->displaynotificationmanager;
  if (DisplayNotificationManager* n = notices.get()) n->OpenLoadingBox(true);
  eng::Ref<MarketManagerScript> self = this;
  FormFields form{{wire::kFieldShowNameType, std::to_string(show_name_type)}};
  AppCallResult r = co_await account->AppCall(UserBaseFunctionsScript::ServerTypeAppServer, wire::kShowMyNamePath,
                                              std::move(form), kShowOptions);
  MarketManagerScript* market = self.get();
  // The hub is fetched again through the market, because the pointer read before the wait may no
  // longer be valid.
  hub = market ? market->mainscript.get() : nullptr;
  if (r.ok() && hub) {
    market->MakeLatestSupportersGrid();
    if (auto& app = hub->GetPlayerData().appUser) {
      // The local counts follow the server's success, so the rights change without fetching the
      // user again. With 3 showable, going from 1 to 2 shown gives Waiting; with 2 showable, the
      // same step gives UsedUp.
      app->last_supporters_total_times_shown += 1;
      app->last_supporters_last_show_time = hub->GetServerCorrectedNow().ToIso8601();
    }
  }
  // Reached after success and failure alike. An early return added between opening the box and
  // this line would leave the loading box on the screen.
  if (DisplayNotificationManager* n = notices.get()) n->OpenLoadingBox(false);
}

void MarketManagerScript::VisitGiftRefs(eng::RefVisitor& v) {
  v(latestSupportersGird);
  v(show_my_name_latest_supporters_button_canvas_group);
  v(specialDayGiftButtonParent);
  v(socialAccountVisitGiftsGemTexts);
  v(socialAccountVisitGiftBoxHeaderText);
}

}  // namespace sheep
