// The tutorials' finished states: read whole, one set at a time, answered
// whole, and only names the game knows.
#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>
#include <string>

#include "protocol/tutorials.h"
#include "support/signed_in_routes_test.h"

namespace {

using nlohmann::json;
namespace wire = protocol::tutorials;

class TutorialRoutesTest : public SignedInRoutesTest {
 protected:
  // Takes the state as text, not bool, so that values such as "yes" can be sent.
  Answer Set(const std::string& name, const std::string& state) {
    return Post(wire::kSetFinishedStatePath, {{wire::kFieldTutorialName, name}, {wire::kFieldState, state}});
  }
};

TEST_F(TutorialRoutesTest, AStateIsSetAndEveryStateIsAnswered) {
  Answer first = Set("farm_certificate_purchase_available", "true");
  ASSERT_EQ(first.status, 200) << first.body.dump();
  const json states = first.body[wire::kFinishedStatesKey];
  ASSERT_EQ(states.size(), std::size(wire::kTutorialNames));
  // A missing name reads as true through the default, and so fails for every tutorial but the one
  // that was set.
  for (const char* name : wire::kTutorialNames)
    EXPECT_EQ(states.value(name, true), std::string(name) == "farm_certificate_purchase_available") << name;

  ASSERT_EQ(Set("build_road", "true").status, 200);
  Answer undone = Set("farm_certificate_purchase_available", "false");
  ASSERT_EQ(undone.status, 200);
  // The default is the wrong answer in both checks, true where false is expected and false where
  // true is, so a missing name cannot pass.
  EXPECT_FALSE(undone.body[wire::kFinishedStatesKey].value("farm_certificate_purchase_available", true));
  EXPECT_TRUE(undone.body[wire::kFinishedStatesKey].value("build_road", false)) << "the others stay";

  // Taken after the accepted calls, so any difference at the end comes from the refused ones.
  const json before = fixture_->state().Snapshot();
  // The first two rows pair a bad name with a valid state, the last two a known name with a bad
  // state, so each code has one cause.
  const struct {
    const char* name;
    const char* state;
    const char* code;
  } refused[] = {
      {"no_such_tutorial", "true", wire::kCodeUnknownTutorial},
      {"", "true", wire::kCodeUnknownTutorial},
      {"build_road", "yes", wire::kCodeInvalidTutorialState},
      {"build_road", "", wire::kCodeInvalidTutorialState},
  };
  for (const auto& r : refused) {
    Answer a = Set(r.name, r.state);
    EXPECT_EQ(a.status, 400) << r.name << " " << r.state;
    EXPECT_EQ(a.code, r.code);
  }
  EXPECT_EQ(fixture_->state().Snapshot(), before) << "a refused name does not grow the record";
}

TEST_F(TutorialRoutesTest, TheStatesAreReadWholeBeforeAndAfterASet) {
  Answer fresh = Post(wire::kFinishedStatesPath, {});
  ASSERT_EQ(fresh.status, 200) << fresh.body.dump();
  ASSERT_EQ(fresh.body[wire::kFinishedStatesKey].size(), std::size(wire::kTutorialNames));
  // Asked before any state was set: names never stored must still be answered, as false.
  for (const auto& [name, finished] : fresh.body[wire::kFinishedStatesKey].items()) EXPECT_FALSE(finished) << name;
  ASSERT_EQ(Set("show_collect_trash", "true").status, 200);
  // A separate read, so the state must have been kept and not just echoed in the answer to the
  // set.
  EXPECT_TRUE(Post(wire::kFinishedStatesPath, {}).body[wire::kFinishedStatesKey].value("show_collect_trash", false));
}

}  // namespace
