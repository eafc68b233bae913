/*
 * Checks when the tutorial of a game type counts as done and what finishing one leaves in the
 * player data. The fixture loads a scene with a hub and a tutorial manager; the tests change the
 * hub's PlayerData and then ask the manager, whose answers follow from that record. The first test
 * sends a table of saved states through one loaded scene, so the fields a row depends on are set
 * anew before the question is put. The second finishes the same type twice and looks at the record
 * afterwards.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/add_manager.h"
#include "core/main_script.h"
#include "engine/scene/world.h"
#include "support/engine_fixture.h"
#include "tutorial/tutorial_manager_script.h"

using namespace sheep;
using testing_support::EngineTest;

namespace {

class TutorialManagerTest : public EngineTest {
 protected:
  void SetUp() override {
    eng::World::RegisterScene("TutorialManagerTest", [](eng::SceneBuilder& b) {
      auto& hub = b.Add<MainScript>(b.Object("Hub"));
      AddManager(b.Object("Tutorial"), hub, &MainScript::tutorialManagerScript);
    });
    engine->world().LoadSceneNow("TutorialManagerTest");
    engine->Step();
  }
  MainScript& hub() { return *engine->world().FindRoot("Hub")->Get<MainScript>(); }
  TutorialManagerScript& tutorial() { return *engine->world().FindRoot("Tutorial")->Get<TutorialManagerScript>(); }
};

TEST_F(TutorialManagerTest, AGameTypeTutorialIsDoneWhenSkippedPlayedHereOrPlayedOnTheServer) {
  const char* jumpPlayedTwice =
      R"({"user_game_scores_info":[{"game_type":1,"times_played":2,"best_score":40}]})";
  const struct {
    const char* name;
    bool skipAll;
    bool playedHere;
    const char* scores;  // null: no saved score info
    bool asText;         // the score info saved as the answer's text
    bool done;
  } cases[] = {
      {"nothing saved", false, false, nullptr, false, false},
      {"all tutorials skipped", true, false, nullptr, false, true},
      {"played here", false, true, nullptr, false, true},
      {"played on the server", false, false, jumpPlayedTwice, false, true},
      {"kept as the answer's text: not read", false, false, jumpPlayedTwice, true, false},
      {"numbers as texts", false, false, R"({"user_game_scores_info":[{"game_type":"1","times_played":"3"}]})",
       false, true},
      {"never played", false, false, R"({"user_game_scores_info":[{"game_type":1,"times_played":0}]})", false,
       false},
      {"another type played", false, false, R"({"user_game_scores_info":[{"game_type":2,"times_played":5}]})",
       false, false},
      {"entry without a count", false, false, R"({"user_game_scores_info":[{"game_type":1}]})", false, false},
      {"list of another shape", false, false, R"({"user_game_scores_info":{"game_type":1}})", false, false},
      {"text that is not JSON", false, false, "{not json", true, false},
  };
  for (const auto& c : cases) {
    PlayerData& data = hub().GetPlayerData();
    data.skipAllTutorials = c.skipAll;
    data.locallyPlayedGameTypeTutorials.clear();
    // Jump stands second in the list, so a lookup that stopped at the first entry would fail this
    // row.
    if (c.playedHere) data.locallyPlayedGameTypeTutorials = {GamePlayType::Count, GamePlayType::Jump};
    // Rows without scores rely on this reset; otherwise they would still see the record that an
    // earlier row read.
    data.user_game_type_scores_info_result.reset();
    if (c.scores) {
      // As the save reader does: a document that does not fit leaves no record.
      eng::json::Json doc = eng::json::Json::object();
      // As text, the scores become one JSON string value instead of an object. The malformed row
      // has to go this way, since it cannot be parsed into a document.
      doc["user_game_type_scores_info_result"] =
          c.asText ? eng::json::Json(std::string(c.scores)) : eng::json::Json::parse(c.scores);
      PlayerData read;
      eng::json::ReadLenient(doc, read, [](const std::string&) {});
      // Copies just the score record. Taking over all of `read` would wipe the skip flag and the
      // local list set above.
      data.user_game_type_scores_info_result = read.user_game_type_scores_info_result;
    }
    EXPECT_EQ(tutorial().IsGameTypeTutorialDone(GamePlayType::Jump), c.done) << c.name;
  }
}

TEST_F(TutorialManagerTest, FinishingWithoutAGameManagerStillRecordsTheType) {
  tutorial().FinishGameTypeTutorial(GamePlayType::HowMany);
  EXPECT_TRUE(tutorial().IsGameTypeTutorialDone(GamePlayType::HowMany));
  // Finishing HowMany must leave other types open, so the record is kept per type.
  EXPECT_FALSE(tutorial().IsGameTypeTutorialDone(GamePlayType::Count));
  EXPECT_TRUE(hub().GetPlayerData().floatingPointTutorialShown);
  // Finishing a type again must not add a second entry: the list still has size 1 below.
  tutorial().FinishGameTypeTutorial(GamePlayType::HowMany);
  EXPECT_EQ(hub().GetPlayerData().locallyPlayedGameTypeTutorials.size(), 1u);
}

}  // namespace
