// The three dialogs that explain why a game did not count: a session error, a
// play time the server does not agree with, and a score too high for the game.
#include <string>
#include <vector>

#include "core/main_script.h"
#include "gameplay/game_play_manager_script.h"
#include "ui/text_pair.h"
#include "ui/tolvern_warning_manager.h"

namespace sheep {

namespace {

using Row = TolvernWarningManager_TextObject;

// Each pair holds the English text and the localization key that MakeRow hands on together. A
// changed text needs a look at its key as well.
constexpr TextPair kHeader{"Something went wrong with this game", "game_error_header"};
constexpr TextPair kSessionError{
    "Your game could not be matched with a game session on our servers. Its score was not counted.",
    "game_error_session"};
constexpr TextPair kPlayTimeMismatch{
    "The play time of your game does not match the time our servers measured. Its score was not counted.",
    "game_error_play_time"};
constexpr TextPair kScoreTooHigh{"The score of your game is higher than the game allows. It was not counted.",
                                   "game_error_score_too_high"};
constexpr TextPair kGeneral1{"This can happen when the connection drops or the app is paused during a game.",
                               "game_error_general_1"};
constexpr TextPair kGeneral2{"A device clock that was changed during the game can also cause it.",
                               "game_error_general_2"};
constexpr TextPair kGeneral3{"Your other scores and league points are safe.", "game_error_general_3"};
constexpr TextPair kSessionMore{"Starting a new game opens a new session; it usually works again at once.",
                                  "game_error_session_more"};
constexpr TextPair kModifiedApp{"Scores are checked on our servers so that leagues stay fair for everyone.",
                                  "game_error_checked"};
constexpr TextPair kClosing1{"Should this keep happening please contact our support.", "game_error_closing_1"};
constexpr TextPair kClosing2{"Thank you for playing!", "game_error_closing_2"};
constexpr TextPair kSupportLink{"Contact support", "game_error_support_link"};
// Not usable as an address until OpenErrorDialog has passed it through ReplaceUrlPlaceholders.
constexpr const char* kSupportAddress = "{website}/support";
constexpr TextPair kUserIdPrefix{"Your user id: ", "game_error_user_id_prefix"};
// Takes the place of the id, so the row reads "Your user id: not signed in" when there is no user
// record.
constexpr const char* kNoUserText = "not signed in";
constexpr TextPair kOk{"OK", "game_error_ok"};

// Names the rows a dialog can be put together from. The order here has no effect; the rows appear
// in the order of the list given to OpenErrorDialog. A new value also needs a case in MakeRow.
enum class Part { Header, Session, PlayTime, TooHigh, G1, G2, G3, SessionMore, Checked, Link, UserId, C1, C2, Ok };

// Builds one row without access to the hub. The user id text is therefore prepared by the caller,
// and only the UserId part uses it.
Row MakeRow(Part part, const std::string& userIdText) {
  auto text = [](TextType type, const TextPair& t) { return Row(type, t.english, t.key); };
  switch (part) {
    case Part::Header: return text(TextType::HeaderText, kHeader);
    case Part::Session: return text(TextType::NormalText, kSessionError);
    case Part::PlayTime: return text(TextType::NormalText, kPlayTimeMismatch);
    case Part::TooHigh: return text(TextType::NormalText, kScoreTooHigh);
    case Part::G1: return text(TextType::NormalText, kGeneral1);
    case Part::G2: return text(TextType::NormalText, kGeneral2);
    case Part::G3: return text(TextType::NormalText, kGeneral3);
    case Part::SessionMore: return text(TextType::NormalText, kSessionMore);
    case Part::Checked: return text(TextType::NormalText, kModifiedApp);
    // The address still contains its placeholder at this point, and the caller replaces it.
    case Part::Link: return Row(TextType::URL_Button, kSupportLink.english, kSupportLink.key, kSupportAddress);
    case Part::UserId: return Row(TextType::LowerText, userIdText);  // holds the user's id: not localized
    case Part::C1: return text(TextType::NormalText, kClosing1);
    case Part::C2: return text(TextType::NormalText, kClosing2);
    case Part::Ok: return Row(TextType::GrayButton, kOk.english, kOk.key, {}, {}, true);
  }
  // Every enumerator returns above. This line gives the function a result for a value outside the
  // enum.
  return text(TextType::NormalText, kGeneral3);
}

// Does nothing when the hub or the warning manager is absent. The list is read only during the
// call, which matters because its elements live no longer than the caller's expression.
void OpenErrorDialog(MainScript* hub, std::initializer_list<Part> parts) {
  TolvernWarningManager* dialogs = hub ? hub->tolvernWarningManager.get() : nullptr;
  if (!dialogs) return;
  const PlayerData& data = hub->GetPlayerData();
  // Composed once before the loop, since MakeRow expects it for every part, whether the part uses
  // it or not.
  const std::string userIdText =
      std::string(kUserIdPrefix.english) + (data.user ? data.user->user_id : std::string(kNoUserText));
  WarningRows rows;
  for (Part part : parts) {
    Row row = MakeRow(part, userIdText);
    // Of the rows MakeRow builds, only the link is given an address, so the others skip this step.
    if (!row.url.empty()) row.url = hub->ReplaceUrlPlaceholders(row.url);
    rows.emplace_back(std::move(row));
  }
  dialogs->OpenCustomWarning(std::move(rows), TolvernWarningManager::kStylePlain, true, {});
}

}  // namespace

// Explains the general causes and then advises starting a new game. This is the one dialog with
// SessionMore, and it ends without the closing lines.
void GamePlayManagerScript::OpenMoreInfoAboutSessionError() {
  OpenErrorDialog(mainscript.get(), {Part::Header, Part::Session, Part::G1, Part::G2, Part::G3, Part::SessionMore,
                                     Part::Link, Part::UserId, Part::Ok});
}

// Has the same general causes as the session error, but the note about checked scores replaces the
// advice to start again, and both closing lines are added.
void GamePlayManagerScript::OpenGamePlayTimeDoesNotMatchServerTimeError() {
  OpenErrorDialog(mainscript.get(), {Part::Header, Part::PlayTime, Part::G1, Part::G2, Part::G3, Part::Checked,
                                     Part::Link, Part::UserId, Part::C1, Part::C2, Part::Ok});
}

// Leaves out G1 to G3, which speak of dropped connections and device clocks, and goes from the
// error to the note about checked scores.
void GamePlayManagerScript::OpenGameTooHighScoreError() {
  OpenErrorDialog(mainscript.get(),
                  {Part::Header, Part::TooHigh, Part::Checked, Part::Link, Part::UserId, Part::C1, Part::C2, Part::Ok});
}

}  // namespace sheep
