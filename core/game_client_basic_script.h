#pragma once
// Game-client credentials: the app server issues each user a client id and a
// secret, and the game-play calls send their fields wrapped under a key built
// from them (AddGameClientFields) instead of in the clear. This component picks
// the current user's saved credentials at start, asks for new ones when there
// are none, and wraps forms on demand.
//
// The player data includes this header for the record, so it stays light.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "engine/async/task.h"
#include "engine/base/json_fields.h"
#include "engine/scene/component.h"

namespace sheep {

class MainScript;

// The credentials answer's record, also kept in the player data's saved list.
struct UserGameClientBasic {
  std::string user_id;  // set by the client on receipt
  std::string client_id;
  std::string client_secret_key;
  int64_t request_nonce = 0;  // the last counter used
  int month = 0;
};
ENG_JSON_FIELDS(UserGameClientBasic, user_id, client_id, client_secret_key, request_nonce, month)

class GameClientBasicScript : public eng::Component {
 public:
  using Form = std::map<std::string, std::string>;  // the request road's form type

  // Set in the scene.
  eng::Ref<MainScript> mainscript;

  // The current user's credentials; none until chosen or fetched. A copy: every
  // counter change here is written back to the saved entry of the same client.
  std::optional<UserGameClientBasic> userGameClientBasicInUse;
  // Set by callers once they have repeated a refused request with a new counter.
  bool retriedWithAnotherRequestNonce = false;

  void Start() override;
  void VisitRefs(eng::RefVisitor& v) override;

  // Takes the current user's saved entry; waits for the user and app-user
  // records when one is missing; asks for new credentials when none fit.
  void SelectGameClient();
  // Asks the app server for new credentials once the records exist. A second
  // ask while one is on its way gives the running one's handle.
  eng::RoutineHandle GetNewGameClientBasicCall();

  // The form to post instead of `form`: the outer client id and the payload.
  // None when there are no credentials in use or the form cannot be wrapped;
  // the caller then sends nothing. The counter advances only when a form is made.
  std::optional<Form> AddGameClientFields(Form form);
  // The callers' rule after a wrapped request that got no answer: the next
  // wrapped request carries the same counter again.
  void StepRequestNonceBack();

  // The last `length` characters of a longer text; a shorter one padded on the
  // left with the pad character. Characters are UTF-8 code points.
  static std::string FitTextRight(std::string_view text, size_t length);
  // The key text of credentials for an app and a user (none: no user record).
  // Also what the server rebuilds; never logged.
  static std::string BuildKeyText(std::string_view secret, std::string_view appid,
                                  const std::optional<std::string>& userId, int month);
  static int64_t NextRequestNonce(int64_t nonce);
  static int64_t PreviousRequestNonce(int64_t nonce);

 private:
  eng::Task<> SelectWhenRecordsExist();
  eng::Task<> FetchCredentials();
  void KeepInUseSaved();
  void Note(const std::string& text) const;

  eng::RoutineHandle waitForRecords_;
  eng::RoutineHandle fetch_;
};

}  // namespace sheep
