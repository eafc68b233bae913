/*
 * Looks up, tests and merges the tutorial flags by walking the struct's field table, so a state
 * added to the macro is covered without an edit here.
 */
#include "tutorial/tutorial_records.h"

namespace sheep {
namespace {

template <class States, class Out>
Out* Find(States& states, std::string_view name) {
  // The walk visits every field and cannot stop early, so the null test keeps the first match.
  // Fields that are not bool are dropped at compile time, as their address would not fit Out.
  Out* found = nullptr;
  eng::json::ForEachField<UserTutorialFinishedStatesResult>([&](const auto& field) {
    using Member = std::remove_cvref_t<decltype(states.*(field.member))>;
    if constexpr (std::is_same_v<Member, bool>)
      if (!found && name == field.name) found = &(states.*(field.member));
  });
  return found;
}

}  // namespace

bool UserTutorialFinishedStatesResult::AllFinished() const {
  bool all = true;
  ForEachTutorialState(*this, [&](std::string_view, bool finished) { all = all && finished; });
  return all;
}

bool* UserTutorialFinishedStatesResult::FindBoolField(std::string_view name) {
  return Find<UserTutorialFinishedStatesResult, bool>(*this, name);
}

const bool* UserTutorialFinishedStatesResult::FindBoolField(std::string_view name) const {
  return Find<const UserTutorialFinishedStatesResult, const bool>(*this, name);
}

void UserTutorialFinishedStatesResult::MergeFinished(const UserTutorialFinishedStatesResult& other) {
  // A flag saved as true stays true when the other side says false.
  eng::json::ForEachField<UserTutorialFinishedStatesResult>(
      [&](const auto& field) { this->*(field.member) = this->*(field.member) || other.*(field.member); });
}

}  // namespace sheep
