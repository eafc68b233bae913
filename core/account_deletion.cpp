// Account deletion: the player picks the whole account or only the game's
// data, a fresh one-time nonce comes from the main website, a ticked
// confirmation spends it on the deletion request, and a result dialog follows.
// Nothing local changes until the player logs out from that dialog.
#include <string>
#include <utility>

#include "core/main_script.h"
#include "core/player_data.h"
#include "core/user_base_functions_script.h"
#include "engine/base/uri.h"
#include "engine/runtime/random_sources.h"
#include "engine/scene/world.h"
#include "protocol/website.h"
#include "ui/dialog_labels.h"
#include "ui/preset_dialogs.h"
#include "ui/text_pair.h"
#include "ui/tolvern_warning_manager.h"

namespace sheep {

namespace {

namespace website = protocol::website;
using Row = TolvernWarningManager_TextObject;

constexpr TextPair kChoiceHeader{"Delete account", "account_deletion_header"};
constexpr TextPair kDeleteGameData{"Delete my game data", "account_deletion_app_only_button"};
constexpr TextPair kDeleteWholeAccount{"Delete my whole account", "account_deletion_complete_button"};
using dialog_labels::kCancel;
using dialog_labels::kClose;
constexpr TextPair kCommonSecond{
    "The deletion is carried out after a waiting period. Until then you can cancel it on our website.",
    "account_deletion_common_text"};
constexpr TextPair kMoreInformation{"More about deleting", "account_deletion_more_info"};
constexpr TextPair kReceivedHeader{"Request received", "account_deletion_received_header"};
constexpr TextPair kStatusPageLabel{"See the status of request {request}", "account_deletion_status_button"};
// Must be spelled exactly as in kStatusPageLabel: ShowDeletionSuccess hands it to the row as the
// token to replace with the request's display value.
constexpr const char* kStatusPagePlaceholder = "{request}";
constexpr TextPair kClosingText{"You can keep playing until the deletion is done. Log out if you want to stop now.",
                                "account_deletion_closing_text"};
constexpr TextPair kPageButton{"Open the page", "account_deletion_page_button"};
constexpr TextPair kErrorHeader{"Could not delete", "account_deletion_error_header"};
constexpr TextPair kCouldNotDelete{"We could not send your deletion request. Please try again later.",
                                   "account_deletion_error_text"};

// What differs between the two kinds of deletion.
struct DeletionKind {
  // The confirmation dialog uses the first four, the success dialog resultText and the failure
  // dialog alreadyHeldText. All six have one type, so two swapped in an initialiser still compile
  // and only show up as wrong text.
  TextPair confirmHeader, explanation, confirmSentence, deleteButton, resultText, alreadyHeldText;
  const char* page;  // the same pages as the preset notices
  const char* path;
  const char* alreadyHeldCode;
};

const DeletionKind kComplete{
    {"Delete your whole account?", "account_deletion_complete_header"},
    {"Your Tolvern account and everything in it will be deleted in every app and game.",
     "account_deletion_complete_text"},
    {"I understand that my whole account will be deleted.", "account_deletion_complete_confirm"},
    kDeleteWholeAccount,
    {"We received your request to delete your whole account.", "account_deletion_complete_result"},
    {"Your account is already set for deletion. You can see the details on your account page.",
     "account_deletion_error_account_held"},
    preset_warning::kAccountPage,
    website::kCompleteDeletionPath,
    website::kCodeAccountAlreadySetForDeletion};

const DeletionKind kAppOnly{
    {"Delete your game data?", "account_deletion_app_header"},
    {"Your progress in this game will be deleted. Your Tolvern account and your other apps and games stay.",
     "account_deletion_app_text"},
    {"I understand that my game data will be deleted.", "account_deletion_app_confirm"},
    {"Delete my game data now", "account_deletion_app_now_button"},
    {"We received your request to delete your game data.", "account_deletion_app_result"},
    {"Your game data is already set for deletion. You can see the details on your account page.",
     "account_deletion_error_app_held"},
    preset_warning::kAppAccountPage,
    website::kAppDeletionPath,
    website::kCodeAppAccountAlreadySetForDeletion};

// Hands out a reference to a constant that lives as long as the program, so a routine may keep it
// across a co_await.
const DeletionKind& KindOf(bool complete_deletion) { return complete_deletion ? kComplete : kAppOnly; }

Row Plain(TextType type, const TextPair& text) { return Row(type, text.english, text.key); }
// The last argument makes the click close the dialog; with no action given, closing is all the
// button does.
Row Closing(TextType type, const TextPair& text) { return Row(type, text.english, text.key, {}, {}, true); }
Row Link(TextType type, const TextPair& text, const char* page) { return Row(type, text.english, text.key, page); }

// The same options for the nonce and the deletion request.
constexpr ModularApiCallOptions kDeletionCallOptions{.show_internal_and_request_errors = true,
                                                     .wait_if_no_user_data = true};

// The status page of a deletion request; both values are escaped, so neither
// can add a parameter or a placeholder of the link opener.
std::string StatusPageAddress(const std::string& requestRef, const std::string& userId) {
  // The address begins with the website placeholder, not a host, and goes to ButtonOpenURL in that
  // form. With the reference "a&b" the query carries "a%26b"; unescaped, the "&" would end the
  // value after "a" and start another parameter.
  return std::string(MainScript::kWebsitePlaceholder) + website::kDeletionStatusPath + "?" +
         website::kParamDeletionRequest + "=" + eng::UrlEncodeComponent(requestRef) + "&" + website::kParamUserId +
         "=" + eng::UrlEncodeComponent(userId);
}

}  // namespace

// First step of the flow: offers the two kinds and sends nothing itself. Each red button starts
// the nonce routine with its own value, false for the game data and true for the whole account.
// Without a hub or a dialog builder it only leaves a note.
void UserBaseFunctionsScript::OpenAccountDeletionSettings() {
  MainScript* hub = mainscript.get();
  TolvernWarningManager* dialogs = hub ? hub->tolvernWarningManager.get() : nullptr;
  if (!dialogs) return Note("account deletion: no dialog builder in the scene");
  eng::Ref<UserBaseFunctionsScript> self = this;
  // Builds the click handler for one kind. It runs after this method has returned, so it holds
  // copies of the choice and of the Ref, and does nothing when the Ref no longer yields the
  // component.
  auto start = [self](bool complete) {
    return [self, complete] {
      if (UserBaseFunctionsScript* s = self.get())
        s->StartRoutine(s->OpenAccountDeletionSettings_DeleteMyAccountCompletely(complete),
                        "OpenAccountDeletionSettings_DeleteMyAccountCompletely");
    };
  };
  WarningRows rows;
  rows.emplace_back(Plain(TextType::HeaderText, kChoiceHeader));
  rows.emplace_back(Row(TextType::LightRedButton, kDeleteGameData.english, kDeleteGameData.key, {}, start(false), true));
  rows.emplace_back(
      Row(TextType::LightRedButton, kDeleteWholeAccount.english, kDeleteWholeAccount.key, {}, start(true), true));
  rows.emplace_back(Closing(TextType::GrayButton, kCancel));
  dialogs->OpenCustomWarning(std::move(rows), TolvernWarningManager::kStylePlain, false, {});
}

// Fetches the nonce behind the loading box, then opens either the confirmation or the failure
// dialog. The nonce travels through the member accountDeletionNonce, not a return value, and an
// empty one is the sign of failure.
eng::Task<> UserBaseFunctionsScript::OpenAccountDeletionSettings_DeleteMyAccountCompletely(bool complete_deletion) {
  SetLoadingBox(true);
  co_await GetUserAccountDeletionNonceCall();
  SetLoadingBox(false);
  // A tick left from an earlier confirmation must not count for this one, so the flag is cleared
  // before the new dialog can open.
  accountDeletionConfirmed = false;
  if (accountDeletionNonce.empty()) {
    Note("account deletion: no nonce; nothing is sent");
    ShowDeletionFailure(complete_deletion, {});
    co_return;
  }
  OpenDeletionConfirmation(complete_deletion);
}

eng::Task<> UserBaseFunctionsScript::GetUserAccountDeletionNonceCall() {
  // A nonce from an earlier attempt is never spent on this one.
  accountDeletionNonce.clear();
  FormFields form;
  AppCallResult r =
      co_await AppCall(ServerTypeWebsiteDefault1, website::kDeletionNoncePath, std::move(form), kDeletionCallOptions);
  // The member is still empty from the clear above, which the caller takes as failure; an ok
  // answer that lacks the field ends the same way through value_or.
  if (!r.ok()) co_return;
  accountDeletionNonce = r.Value(website::kFieldDeletionNonce).value_or(std::string());
}

// Builds the confirmation for a nonce already in hand. The checkbox and the delete button work
// together only through accountDeletionConfirmed: the toggle writes it, and ConfirmAccountDeletion
// reads it on the click.
void UserBaseFunctionsScript::OpenDeletionConfirmation(bool complete_deletion) {
  MainScript* hub = mainscript.get();
  TolvernWarningManager* dialogs = hub ? hub->tolvernWarningManager.get() : nullptr;
  if (!dialogs) return Note("account deletion: no dialog builder in the scene");
  const DeletionKind& kind = KindOf(complete_deletion);
  eng::Ref<UserBaseFunctionsScript> self = this;
  auto toggle = [self](bool ticked) {
    if (UserBaseFunctionsScript* s = self.get()) s->accountDeletionConfirmed = ticked;
  };
  auto confirm = [self, complete_deletion] {
    if (UserBaseFunctionsScript* s = self.get()) s->ConfirmAccountDeletion(complete_deletion);
  };
  WarningRows rows;
  rows.emplace_back(Plain(TextType::HeaderText, kind.confirmHeader));
  rows.emplace_back(Plain(TextType::NormalText, kind.explanation));
  rows.emplace_back(Plain(TextType::NormalText, kCommonSecond));
  rows.emplace_back(Link(TextType::URL_Button, kMoreInformation, kind.page));
  rows.emplace_back(Row(TextType::CheckboxRightNormal, kind.confirmSentence.english, kind.confirmSentence.key, {}, {},
                        false, {}, {}, false, toggle));
  // Has no closing flag, unlike Cancel: ConfirmAccountDeletion removes the dialog itself once its
  // checks pass. A click before the box is ticked thus leaves the dialog open for another try.
  rows.emplace_back(Row(TextType::LightRedButton, kind.deleteButton.english, kind.deleteButton.key, {}, confirm));
  rows.emplace_back(Closing(TextType::GrayButton, kCancel));
  WarningRows made = dialogs->OpenCustomWarning(std::move(rows), TolvernWarningManager::kStylePlain, false, {});
  // The dialog is reached through the first row that was made. With no rows, or a null first one,
  // the reference is null and ConfirmAccountDeletion will not go on.
  accountDeletionDialog = made.empty() || !made.front() ? nullptr : made.front()->dialogObject.get();
}

void UserBaseFunctionsScript::ConfirmAccountDeletion(bool complete_deletion) {
  eng::Node* dialog = accountDeletionDialog.get();
  if (!dialog || !accountDeletionConfirmed || accountDeletionNonce.empty()) return;
  // Cleared before anything is sent, so a second click finds no dialog and returns at the check
  // above instead of starting a second request.
  accountDeletionDialog = nullptr;
  eng::Destroy(*dialog);
  SetLoadingBox(true);
  eng::RoutineHandle run = StartRoutine(DeleteTolvernAppsAccountCompletelyWithNonceDeletionRequest(complete_deletion),
                                        "DeleteTolvernAppsAccountCompletelyWithNonceDeletionRequest");
  // The routine lowers the box at its end; one that did not start never will, so it is lowered
  // here.
  if (!run) SetLoadingBox(false);
}

// Sends the deletion request and opens the dialog for its outcome. The caller has already raised
// the loading box, which stays up through the request and comes down here on success and failure
// alike.
eng::Task<> UserBaseFunctionsScript::DeleteTolvernAppsAccountCompletelyWithNonceDeletionRequest(
    bool complete_deletion) {
  const DeletionKind& kind = KindOf(complete_deletion);
  // The form takes the nonce before the member is cleared below; with the two steps the other way
  // round, an empty nonce would be sent.
  FormFields form{{website::kFieldDeletionNonce, accountDeletionNonce},
                  {website::kFieldDeletionConfirmation, website::kDeletionConfirmationValue}};
  if (complete_deletion) {
    // The + 1 counts on Range leaving out its upper bound, so that kDeletionRandomMax can be drawn
    // too.
    int number = eng::GameRandom().Range(website::kDeletionRandomMin, website::kDeletionRandomMax + 1);
    form[website::kFieldDeletionRandomNumber] = std::to_string(number);
  } else if (MainScript* hub = mainscript.get()) {
    form[website::kFieldDeletionAppId] = hub->appid;
  }
  // Spent or refused, a nonce is good for one request at most.
  accountDeletionNonce.clear();
  AppCallResult r = co_await AppCall(ServerTypeWebsiteDefault1, kind.path, std::move(form), kDeletionCallOptions);
  if (r.ok())
    ShowDeletionSuccess(complete_deletion, r);
  else
    ShowDeletionFailure(complete_deletion, r.code());
  SetLoadingBox(false);
}

// For the whole account the dialog links to the status page of this one request, built from the
// answer; for the game data it links to the kind's fixed page. A missing builder costs only the
// dialog: the request has already been accepted, as the note says.
void UserBaseFunctionsScript::ShowDeletionSuccess(bool complete_deletion, const AppCallResult& answer) {
  MainScript* hub = mainscript.get();
  TolvernWarningManager* dialogs = hub ? hub->tolvernWarningManager.get() : nullptr;
  if (!dialogs) return Note("account deletion: request received; no dialog builder in the scene");
  Note(complete_deletion ? "account deletion: the whole account is set for deletion"
                         : "account deletion: the game data is set for deletion");
  const DeletionKind& kind = KindOf(complete_deletion);
  eng::Ref<MainScript> hubRef = hub;
  WarningRows rows;
  rows.emplace_back(Plain(TextType::HeaderText, kReceivedHeader));
  rows.emplace_back(Plain(TextType::NormalText, kind.resultText));
  if (complete_deletion) {
    // Two values with two uses: ref goes into the link's address and shown into its label. One
    // missing from the answer becomes an empty string, and the dialog still opens.
    std::string ref = answer.Value(website::kDeletionRequestRefKey).value_or(std::string());
    std::string shown = answer.Value(website::kDeletionRequestDisplayKey).value_or(std::string());
    PlayerData* data = Data();
    std::string address = StatusPageAddress(ref, data && data->user ? data->user->user_id : std::string());
    auto open = [hubRef, address] {
      if (MainScript* h = hubRef.get()) h->ButtonOpenURL(address, true);
    };
    // Fills the label's placeholder: with "12" as the shown value, the English label reads "See
    // the status of request 12".
    std::vector<ParagraphInlineVariableObject> shownValue{{0, {{kStatusPagePlaceholder, shown}}}};
    rows.emplace_back(Row(TextType::URL_Button, kStatusPageLabel.english, kStatusPageLabel.key, {}, open, false,
                          std::move(shownValue)));
  } else {
    rows.emplace_back(Link(TextType::WhiteButton, kPageButton, kind.page));
  }
  rows.emplace_back(Plain(TextType::NormalText, kClosingText));
  auto logOut = [hubRef] {
    if (MainScript* h = hubRef.get()) h->DataUserReset();
  };
  rows.emplace_back(Row(TextType::LightRedButton, kLogOutLabel, kLogOutLabelKey, {}, logOut, true));
  rows.emplace_back(Closing(TextType::GrayButton, kClose));
  dialogs->OpenCustomWarning(std::move(rows), TolvernWarningManager::kStylePlain, false, {});
}

// Serves both failures of the flow: no nonce, with an empty code, and a failed request, with the
// code of its answer. Only the second can end in the "already set" text, and only if the code is
// that of the requested kind.
void UserBaseFunctionsScript::ShowDeletionFailure(bool complete_deletion, const std::string& server_error_code) {
  MainScript* hub = mainscript.get();
  TolvernWarningManager* dialogs = hub ? hub->tolvernWarningManager.get() : nullptr;
  if (!dialogs) return Note("account deletion: failed; no dialog builder in the scene");
  const DeletionKind& kind = KindOf(complete_deletion);
  bool alreadyHeld = !server_error_code.empty() && server_error_code == kind.alreadyHeldCode;
  Note(alreadyHeld ? "account deletion: already set for deletion" : "account deletion: failed");
  WarningRows rows;
  rows.emplace_back(Plain(TextType::HeaderText, kErrorHeader));
  if (alreadyHeld) {
    rows.emplace_back(Plain(TextType::NormalText, kind.alreadyHeldText));
    rows.emplace_back(Link(TextType::WhiteButton, kPageButton, kind.page));
  } else {
    rows.emplace_back(Plain(TextType::NormalText, kCouldNotDelete));
  }
  rows.emplace_back(Closing(TextType::GrayButton, kClose));
  dialogs->OpenCustomWarning(std::move(rows), TolvernWarningManager::kStylePlain, false, {});
}

}  // namespace sheep
