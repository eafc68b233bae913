/*
 * Keeps a table of named dialogs and opens one on request. The name selects a row builder, which
 * receives the hub reference and returns fresh rows that go on to the general dialog opener. The
 * builders share small helpers for texts, links, the user id line and buttons. Texts and the user
 * id are fixed when the rows are built, but button actions look up the hub again when clicked, so
 * an open dialog copes with a hub that has since gone.
 */
#include "ui/dialog_labels.h"
#include "ui/preset_dialogs.h"

#include <functional>
#include <optional>
#include <string>

#include "core/player_data.h"
#include "engine/core/log.h"
#include "ui/text_pair.h"
#include "ui/tolvern_warning_manager.h"

namespace sheep {
namespace {

using namespace preset_warning;
using Row = TolvernWarningManager_TextObject;

// Texts shared by several presets.
constexpr TextPair kSupportLink{"Contact support", "preset_support_link"};
// Refers to the user ID below it, so a dialog that shows this text must also add UserIdentityRow
// further down.
constexpr TextPair kContactSupportText{
    "If you think this is a mistake, please contact our support and give them the user ID below.",
    "preset_text_contact_support"};
constexpr TextPair kAccountPageText{
    "You can see the details and cancel the deletion on your account page on our website.",
    "preset_text_account_page"};
// This label goes with ResetAndSignOut; a button that keeps the user signed in needs another one.
constexpr TextPair kResetButton{"Reset and sign out", "preset_button_reset_sign_out"};
constexpr TextPair kAccountPageButton{"Open account page", "preset_button_open_account_page"};
using dialog_labels::kClose;
constexpr TextPair kNotNowButton{"Not now", "dialog_button_not_now"};
constexpr TextPair kLaterButton{"Later", "dialog_button_later"};
// Opens two notices with different keys, so each can be translated on its own.
constexpr const char* kAttentionText = "Your account needs your attention.";

Row Paragraph(TextType kind, TextPair t) { return Row(kind, t.english, t.key); }
Row Header(TextPair t) { return Paragraph(TextType::HeaderText, t); }
Row Normal(TextPair t) { return Paragraph(TextType::NormalText, t); }
Row SupportLinkRow() { return Row(TextType::URL_Button, kSupportLink.english, kSupportLink.key, kSupportPage); }
// Takes the link last, although Row expects it before the action, so that a button with only an
// action can leave it out. The button closes the dialog on click unless the caller passes false.
Row Button(TextType kind, TextPair t, std::function<void()> onClick, bool closeOnClick = true, std::string url = {}) {
  return Row(kind, t.english, t.key, std::move(url), std::move(onClick), closeOnClick);
}
// The empty action means that the click does nothing except close the dialog.
Row CloseOnly(TextType kind, TextPair t) { return Button(kind, t, {}); }

// Composed now: the label with the user id of the current user record.
Row UserIdentityRow(MainScript* hub) {
  // Stays empty without a hub, without a user record or when the record's id is itself empty, and
  // each of these shows the placeholder. Only the missing hub is logged. An id of 42 gives the
  // text "User ID: 42".
  std::string id;
  if (hub) {
    const auto& user = hub->GetPlayerData().user;
    if (user) id = user->user_id;
  } else {
    eng::Log::Warn("preset dialog: no hub; the user id is not shown");
  }
  return Row(TextType::LowerText, std::string(kUserIdLabel) + (id.empty() ? std::string(kUserIdUnknown) : id));
}

// A button action on the hub, looked up at click time: the dialog may outlive
// the hub it was opened with (a scene reload).
std::function<void()> OnHub(eng::Ref<MainScript> hub, const char* what, void (MainScript::*action)()) {
  // The description is captured as a bare pointer, so it must live as long as the dialog can be
  // clicked. The callers pass string literals, which satisfy this; the buffer of a temporary
  // string would not.
  return [hub, what, action] {
    MainScript* h = hub.get();
    if (!h) {
      eng::Log::Error(std::string("preset dialog: no hub; ") + what + " not started");
      return;
    }
    (h->*action)();
  };
}

// Goes one step further than OnHub and fetches the account layer from the hub at click time. A
// missing hub and a missing layer both end in the same log line, and the action runs only with a
// valid account reference. The description has the same lifetime rule as in OnHub.
std::function<void()> OnAccount(eng::Ref<MainScript> hub, const char* what,
                                std::function<void(UserBaseFunctionsScript&)> action) {
  return [hub, what, action = std::move(action)] {
    MainScript* h = hub.get();
    UserBaseFunctionsScript* account = h ? h->userBaseScript.get() : nullptr;
    if (!account) {
      eng::Log::Error(std::string("preset dialog: no account layer; ") + what + " not started");
      return;
    }
    action(*account);
  };
}

// Runs the plain reset. The variant that keeps the sign-in is a separate hub method, used directly
// in ResetAccountDataChoiceRows.
std::function<void()> ResetAndSignOut(eng::Ref<MainScript> hub) {
  return OnHub(hub, "data reset", &MainScript::DataUserReset);
}

// The one preset without a user id row. Its white button starts the guest sign-in through the
// account layer; the gray one closes the dialog and starts nothing.
WarningRows GuestSignInOfferRows(eng::Ref<MainScript> hub) {
  return {Header({"Play as a guest", "preset_guest_offer_header"}),
          Normal({"You can start playing right away without creating an account.", "preset_guest_offer_text_1"}),
          Normal({"Your flock and your progress are kept on our servers under a guest account.",
                  "preset_guest_offer_text_2"}),
          Normal({"A guest account cannot be moved to another device. Link it to an account later to keep your "
                  "progress safe.",
                  "preset_guest_offer_text_3"}),
          Button(TextType::WhiteButton, {"Play as guest", "preset_guest_offer_button"},
                 OnAccount(hub, "guest sign-in", [](UserBaseFunctionsScript& a) { a.StartGuestSignIn(); })),
          CloseOnly(TextType::GrayButton, kNotNowButton)};
}

// Both buttons run a reset and differ in whether the user stays signed in; no button here merely
// closes the dialog.
WarningRows ResetAccountDataChoiceRows(eng::Ref<MainScript> hub) {
  return {Header({"Your account data was reset", "preset_reset_choice_header"}),
          Normal({"The data on this device no longer matches your account on our servers. It needs to be reset "
                  "before you can go on.",
                  "preset_reset_choice_text"}),
          Normal(kContactSupportText),
          SupportLinkRow(),
          UserIdentityRow(hub.get()),
          Button(TextType::WhiteButton, {"Reset and stay signed in", "preset_reset_choice_keep_sign_in"},
                 OnHub(hub, "data reset", &MainScript::DataUserResetKeepSignIn)),
          Button(TextType::GrayButton, kResetButton, ResetAndSignOut(hub))};
}

// The two choices take different routes: bringing the account back needs the account layer, while
// starting over needs only the hub. If just the account layer is missing, the reset button still
// works.
WarningRows AppAccountReactivationOfferRows(eng::Ref<MainScript> hub) {
  return {Header({"Your game account was deleted", "preset_reactivation_header"}),
          Normal({"The game account of this user was deleted. You can bring it back with its progress or start "
                  "over with new data.",
                  "preset_reactivation_text"}),
          Normal(kContactSupportText),
          SupportLinkRow(),
          Paragraph(TextType::LowerText, {"Starting over deletes the data on this device and signs you out.",
                                          "preset_reactivation_note"}),
          UserIdentityRow(hub.get()),
          Button(TextType::WhiteButton, {"Bring my game account back", "preset_reactivation_button"},
                 OnAccount(hub, "app account reactivation",
                           [](UserBaseFunctionsScript& a) { a.ManuallyReactivateAppIfDeleted(); })),
          Button(TextType::GrayButton, kResetButton, ResetAndSignOut(hub))};
}

// The reset is optional here: the gray button closes the dialog and leaves the data as it is.
WarningRows AccountProblemResetOfferRows(eng::Ref<MainScript> hub) {
  return {Header({"There is a problem with your account", "preset_problem_offer_header"}),
          Normal({kAttentionText, "preset_problem_offer_text_1"}),
          Normal({"We could not match the data on this device with your account. Resetting the data on this "
                  "device and signing in again usually solves this.",
                  "preset_problem_offer_text_2"}),
          Normal(kContactSupportText),
          SupportLinkRow(),
          UserIdentityRow(hub.get()),
          Button(TextType::WhiteButton, kResetButton, ResetAndSignOut(hub)),
          CloseOnly(TextType::GrayButton, kLaterButton)};
}

// Starts the same reset as AccountProblemResetOfferRows but offers no button to put it off. It
// also has no support text or link, though the user id is still shown.
WarningRows AccountProblemResetOnlyRows(eng::Ref<MainScript> hub) {
  return {Header({"Your account data must be reset", "preset_problem_reset_only_header"}),
          Normal({"The data on this device can no longer be used with your account.",
                  "preset_problem_reset_only_text_1"}),
          Normal({"Reset it and sign in again to go on playing.", "preset_problem_reset_only_text_2"}),
          UserIdentityRow(hub.get()),
          Button(TextType::WhiteButton, {"Reset data", "preset_problem_reset_only_button"}, ResetAndSignOut(hub))};
}

// Only informs: the single button closes the dialog, and the hub is used just to read the user id.
WarningRows WebPagesBlockedNoticeRows(eng::Ref<MainScript> hub) {
  return {Header({"Web pages are turned off", "preset_web_pages_blocked_header"}),
          Normal({"Your parental settings do not allow opening web pages from the game.",
                  "preset_web_pages_blocked_text_1"}),
          Normal({"Ask a parent if you need this page.", "preset_web_pages_blocked_text_2"}),
          UserIdentityRow(hub.get()),
          CloseOnly(TextType::GrayButton, kClose)};
}

WarningRows PurchasesBlockedNoticeRows(eng::Ref<MainScript> hub) {
  return {Header({"Purchases are turned off", ""}),
          Normal({"Your parental settings do not allow purchases in the game.", ""}),
          Normal({"Ask a parent if you want to buy something.", ""}),
          UserIdentityRow(hub.get()),
          CloseOnly(TextType::GrayButton, kClose)};
}

// The account page button has a link but no action, and it passes false for closing, so the dialog
// and its user id stay on screen after the click. The link carries the app id placeholder as well
// as the website one.
WarningRows AppAccountWebPageNoticeRows(eng::Ref<MainScript> hub) {
  return {Header({"Your game account is set for deletion", "preset_app_account_page_header"}),
          Normal({"The game account of this user will soon be deleted together with its progress.",
                  "preset_app_account_page_text"}),
          Normal(kAccountPageText),
          SupportLinkRow(),
          UserIdentityRow(hub.get()),
          Button(TextType::WhiteButton, kAccountPageButton, {}, false, kAppAccountPage),
          CloseOnly(TextType::GrayButton, kClose)};
}

// Built like AppAccountWebPageNoticeRows, but for the whole account: the link goes to the general
// account page and needs no app id.
WarningRows AccountWebPageNoticeRows(eng::Ref<MainScript> hub) {
  return {Header({"Your account is set for deletion", "preset_account_page_header"}),
          Normal({kAttentionText, "preset_account_page_text"}),
          Normal(kAccountPageText),
          SupportLinkRow(),
          UserIdentityRow(hub.get()),
          Button(TextType::WhiteButton, kAccountPageButton, {}, false, kAccountPage),
          CloseOnly(TextType::GrayButton, kClose)};
}

// Holds a function rather than finished rows, so the user id is read when a dialog opens and the
// table itself can be a compile-time constant.
struct Preset {
  const char* name;
  WarningRows (*rows)(eng::Ref<MainScript>);
};

// A new preset needs a name constant, a row builder and an entry here; without the entry its name
// only produces the warning in OpenPresetWarning. Names must be unique, because the search stops
// at the first match.
constexpr Preset kPresets[] = {
    {GuestSignInOffer, GuestSignInOfferRows},
    {ResetAccountDataChoice, ResetAccountDataChoiceRows},
    {AppAccountReactivationOffer, AppAccountReactivationOfferRows},
    {AccountProblemResetOffer, AccountProblemResetOfferRows},
    {AccountProblemResetOnly, AccountProblemResetOnlyRows},
    {WebPagesBlockedNotice, WebPagesBlockedNoticeRows},
    {PurchasesBlockedNotice, PurchasesBlockedNoticeRows},
    {AppAccountWebPageNotice, AppAccountWebPageNoticeRows},
    {AccountWebPageNotice, AccountWebPageNoticeRows},
};

}  // namespace

// The name must match exactly, including case. An unknown name is logged and opens nothing, and
// the caller gets no result to tell the two outcomes apart.
void TolvernWarningManager::OpenPresetWarning(const std::string& preset_name) {
  for (const Preset& p : kPresets) {
    if (preset_name != p.name) continue;
    // An empty hub reference does not stop the dialog: the id row then shows its placeholder, and
    // buttons that need the hub log an error when clicked.
    OpenCustomWarning(p.rows(mainscript), kStylePlain, false, {});
    return;
  }
  eng::Log::Warn("dialog builder: no preset dialog named '" + preset_name + "'; nothing opened");
}

}  // namespace sheep
