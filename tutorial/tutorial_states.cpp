// The report of a feature tutorial's state to the server: the saved states
// change first, the server's answer replaces them.
#include <string>
#include <utility>

#include "core/app_call.h"
#include "core/main_script.h"
#include "core/player_data.h"
#include "core/user_base_functions_script.h"
#include "engine/core/log.h"
#include "engine/runtime/engine.h"
#include "protocol/tutorials.h"
#include "tutorial/tutorial_manager_script.h"

namespace sheep {
namespace {

namespace wire = protocol::tutorials;

// A tutorial finished twice in this long is reported once.
constexpr float kRepeatSeconds = 30;

constexpr ModularApiCallOptions kStateOptions{.auto_add_to_failed_requests = true,
                                              .show_internal_and_request_errors = false,
                                              .without_auth = false,
                                              .wait_if_no_user_data = true,
                                              .auto_reject_if_already_waiting_user_data = false};

bool IsTutorialName(const std::string& name) {
  for (const char* known : wire::kTutorialNames)
    if (name == known) return true;
  return false;
}

}  // namespace

void TutorialManagerScript::SetUserFinishedTutorialStateRequestToServer(const std::string& tutorial_name,
                                                                        bool set_state) {
  MainScript* hub = mainscript.get();
  if (!hub) return;
  auto& states = hub->GetPlayerData().user_tutorial_finished_states;
  if (states && states->is_object()) {
    if (IsTutorialName(tutorial_name)) {
      (*states)[tutorial_name] = set_state;
      eng::Log::Info("tutorial: " + tutorial_name + (set_state ? " finished" : " not finished"));
    } else {
      // The server decides: the request goes out all the same.
      eng::Log::Error("tutorial: no tutorial state named " + tutorial_name);
    }
  }
  const float now = eng::Time::time();
  if (set_state) {
    if (lastSentFinishedTutorialName == tutorial_name && lastSentFinishedTutorialTime != 0 &&
        lastSentFinishedTutorialTime > now - kRepeatSeconds)
      return;
    lastSentFinishedTutorialName = tutorial_name;
    lastSentFinishedTutorialTime = now;
  }
  StartRoutine(SetFinishedStateRoutine(tutorial_name, set_state), "SetUserFinishedTutorialStateRequestToServer");
}

eng::Task<> TutorialManagerScript::SetFinishedStateRoutine(std::string tutorial_name, bool set_state) {
  MainScript* hub = mainscript.get();
  UserBaseFunctionsScript* account = hub ? hub->userBaseScript.get() : nullptr;
  if (!account) co_return;
  FormFields form{{wire::kFieldTutorialName, tutorial_name},
                  {wire::kFieldState, set_state ? wire::kStateTrue : wire::kStateFalse}};
  AppCallResult r = co_await account->AppCall(UserBaseFunctionsScript::ServerTypeAppServer,
                                              wire::kSetFinishedStatePath, std::move(form), kStateOptions);
  hub = mainscript.get();
  if (!hub) co_return;
  if (!r.ok()) {
    // Not reported: the next report of the same tutorial goes out at once.
    lastSentFinishedTutorialName.reset();
  } else if (const eng::json::Json* doc = r.Doc()) {
    // The server's states replace the saved ones whole.
    auto it = doc->find(wire::kFinishedStatesKey);
    if (it != doc->end() && it->is_object()) hub->GetPlayerData().user_tutorial_finished_states = *it;
  }
  CheckToShowAnyTutorial(false);
}

}  // namespace sheep
