// The feature tutorials' finished states at the server: fetched at start
// unless all are finished, and set one at a time, the saved states changing
// first. A set's answer merges with the saved states, a finish winning, so an
// answer that left before a later finish cannot bring that tutorial back.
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

// This set and the one below differ in one option: auto_add_to_failed_requests is off for the
// fetch and on for a state change.
constexpr ModularApiCallOptions kFetchOptions{.auto_add_to_failed_requests = false,
                                              .show_internal_and_request_errors = false,
                                              .without_auth = false,
                                              .wait_if_no_user_data = true,
                                              .auto_reject_if_already_waiting_user_data = false};
constexpr ModularApiCallOptions kStateOptions{.auto_add_to_failed_requests = true,
                                              .show_internal_and_request_errors = false,
                                              .without_auth = false,
                                              .wait_if_no_user_data = true,
                                              .auto_reject_if_already_waiting_user_data = false};

}  // namespace

void TutorialManagerScript::CheckTutorialStatesAtStart() {
  MainScript* hub = mainscript.get();
  if (!hub) return;
  const auto& states = hub->GetPlayerData().user_tutorial_finished_states;
  // Absent states go the same way as unfinished ones, to the fetch.
  if (states && states->AllFinished())
    CheckToShowAnyTutorial(false);
  else
    FetchUserFinishedTutorialStatesFromServer();
}

void TutorialManagerScript::FetchUserFinishedTutorialStatesFromServer() {
  StartRoutine(FetchStatesRoutine(), "FetchUserFinishedTutorialStatesFromServer");
}

// If the call fails or the answer cannot be read, the saved states stay as they were. With none
// saved, the check at the end stops in Blocked().
eng::Task<> TutorialManagerScript::FetchStatesRoutine() {
  MainScript* hub = mainscript.get();
  UserBaseFunctionsScript* account = hub ? hub->userBaseScript.get() : nullptr;
  if (!account) co_return;
  AppCallResult r = co_await account->AppCall(UserBaseFunctionsScript::ServerTypeAppServer,
                                              wire::kFinishedStatesPath, {}, kFetchOptions);
  // Read again because the hub may have gone while the call was waiting; the pointer from before
  // the await must not be used.
  hub = mainscript.get();
  if (!hub) co_return;
  if (r.ok())
    if (auto parent = r.Read<UserTutorialFinishedStatesResult_Parent>())
      hub->GetPlayerData().user_tutorial_finished_states = parent->user_tutorial_finished_states;
  CheckToShowAnyTutorial(false);
}

void TutorialManagerScript::SetUserFinishedTutorialStateRequestToServer(const std::string& tutorial_name,
                                                                        bool set_state) {
  MainScript* hub = mainscript.get();
  if (!hub) return;
  // The saved flag changes before the repeat test below, so the selection sees a finish at once
  // even when no request is sent for it.
  if (auto& states = hub->GetPlayerData().user_tutorial_finished_states) {
    if (bool* field = states->FindBoolField(tutorial_name)) {
      *field = set_state;
      eng::Log::Info("tutorial: " + tutorial_name + (set_state ? " finished" : " not finished"));
    } else {
      // The server decides: the request goes out all the same.
      eng::Log::Error("tutorial: no tutorial state named " + tutorial_name);
    }
  }
  const float now = static_cast<float>(eng::Time::time());
  if (set_state) {
    // A finish sent at 100 s is dropped when repeated at 120 s (100 > 90) and sent again at 131 s
    // (100 > 101 is false). One name is remembered, so finishing another tutorial in between lets
    // the first go out again. Resets skip this test and leave the record alone.
    if (lastSentFinishedTutorialName == tutorial_name && lastSentFinishedTutorialTime != 0 &&
        lastSentFinishedTutorialTime > now - kRepeatSeconds)
      return;
    lastSentFinishedTutorialName = tutorial_name;
    lastSentFinishedTutorialTime = now;
  }
  StartRoutine(SetFinishedStateRoutine(tutorial_name, set_state), "SetUserFinishedTutorialStateRequestToServer");
}

// Takes the name by value because it is read again after the await, when the caller's string may
// no longer exist.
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
  } else if (auto parent = r.Read<UserTutorialFinishedStatesResult_Parent>()) {
    // Starts from the answer and adds the saved finishes: if the answer has build_road false and
    // the saved states have it true, the result is true. For a reset that could restore a flag set
    // again during the call, so the named field is taken from the answer alone. The second lookup
    // uses the same name on the same type, so it finds a field whenever the first does.
    UserTutorialFinishedStatesResult merged = parent->user_tutorial_finished_states;
    auto& saved = hub->GetPlayerData().user_tutorial_finished_states;
    if (saved) merged.MergeFinished(*saved);
    // A reset (false) is the server's to confirm.
    if (!set_state)
      if (bool* field = merged.FindBoolField(tutorial_name))
        *field = *parent->user_tutorial_finished_states.FindBoolField(tutorial_name);
    saved = merged;
  }
  // Runs after a failed call too, since the saved flag has already changed.
  CheckToShowAnyTutorial(false);
}

#ifndef NDEBUG
void TutorialManagerScript::DebugResetMenuTutorial() {
  SetUserFinishedTutorialStateRequestToServer(debugResetMenuTutorialType, false);
  // Lifts the running-tutorial block, so the check that follows the server's answer can choose
  // again. The view is not closed here.
  currentlyInMenuTutorial = false;
}

void TutorialManagerScript::DebugLogTutorialStates() {
  MainScript* hub = mainscript.get();
  if (!hub) return;
  const auto& states = hub->GetPlayerData().user_tutorial_finished_states;
  // Logs "null" when no states are saved, which tells that case apart from states that are all
  // false.
  eng::Log::Info("tutorial states: " + (states ? eng::json::Write(*states).dump() : std::string("null")));
}
#endif

}  // namespace sheep
