/*
 * Checks how the game client script gets its credentials, derives a key from them and wraps form
 * fields into an encrypted payload with a rising counter. The first fixture scripts the server's
 * answers and restarts the scene on the saved player data; the second hands the wrapped forms to
 * the real server code. The counter lives in the credentials in use and in the matching saved
 * entry, and the server remembers which values it has seen. Each wrap therefore changes what later
 * steps see, and the order of calls within a test matters.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/add_manager.h"
#include "core/game_client_basic_script.h"
#include "core/main_script.h"
#include "core/player_data.h"
#include "core/user_base_functions_script.h"
#include "engine/base/crypto.h"
#include "engine/base/json_fields.h"
#include "engine/core/log.h"
#include "engine/native/natives.h"
#include "engine/runtime/clock.h"
#include "engine/scene/world.h"
#include "protocol/application.h"
#include "server/all_routes.h"
#include "server/clock.h"
#include "server/game_client_routes.h"
#include "server/road_routes.h"
#include "support/account_test_support.h"
#include "support/engine_fixture.h"
#include "support/local_server_fixture.h"
#include "support/loopback_scene.h"
#include "support/scripted_transport.h"

using namespace sheep;
using testing_support::EngineTest;
using testing_support::FieldOf;
using Form = GameClientBasicScript::Form;
namespace wire = protocol::application;

namespace {

constexpr const char* App1 = "https://app1.test";
constexpr const char* kAppId = "com.tolvern.sheepflock";
// The highest counter value a form carries; the one after it is 1, not 0.
constexpr int64_t kTop = 2147483647;

// The nonce is the last counter value used, so credentials made with 41 send 42 in their next
// form. The month is one of the pieces of the key.
UserGameClientBasic Credentials(std::string user, std::string client, std::string secret, int64_t nonce = 0,
                                int month = 5) {
  return UserGameClientBasic{std::move(user), std::move(client), std::move(secret), nonce, month};
}

// The two ids differ on purpose: it is user_id, without the "w-", that picks the saved entry and
// enters the key.
GetUserResultObject User(const std::string& id) {
  GetUserResultObject user;
  user.uid = "w-" + id;
  user.user_id = id;
  return user;
}

// The payload's JSON under `key`; none when it does not open.
std::optional<eng::json::Json> OpenWith(const std::string& payload, const std::string& key) {
  // The decoded bytes are a 16-byte initialisation vector followed by the ciphertext. A wrong key
  // shows up as a decryption error or as text that does not parse, and both end in the catch as an
  // empty result.
  try {
    std::string bytes = eng::crypto::Base64Decode(payload);
    // The shortest possible payload is the vector plus one 16-byte AES block; this check also
    // keeps substr(16) within range.
    if (bytes.size() < 32) return std::nullopt;
    std::string plain = eng::crypto::AesCbcDecrypt(key, bytes.substr(0, 16), bytes.substr(16));
    return eng::json::Json::parse(plain);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Shared by both fixtures, which differ only in the addresses they pass. The app id set here also
// enters the key, through its last six characters, "pflock".
void BuildScene(eng::SceneBuilder& b, std::vector<std::string> websites, std::vector<std::string> apps) {
  auto& hub = b.Add<MainScript>(b.Object("Hub"));
  AddManager<testing_support::ManualAccount>(b.Object("Account"), hub, &MainScript::userBaseScript);
  AddManager(b.Object("GameClient"), hub, &MainScript::gameClientBasicScript);
  hub.appid = kAppId;
  hub.websiteserverurl_array_predifined_live = std::move(websites);
  hub.appserverurl_array_predifined_live = std::move(apps);
}

class GameClientBasicTest : public EngineTest {
 protected:
  void SetUp() override {
    eng::Natives::Clear();
    eng::World::RegisterScene("GameClientTest", [](eng::SceneBuilder& b) { BuildScene(b, {"https://web1.test"}, {App1}); });
    // Made once per test and kept across Load, so CredentialCalls adds up over restarts of the
    // scene.
    net = std::make_shared<eng::ScriptedTransport>([this] { return clock->RealNow(); });
    engine->SetTransport(net);
    Load();
  }
  void TearDown() override { eng::Natives::Clear(); }

  // The scene as the app starts it: the hub loads the save, then every start step runs.
  void Load() {
    engine->world().LoadSceneNow("GameClientTest");
    engine->Step();
    account().appserverurl = App1;
    // Comes after the step, so it signs in on the data the hub has just loaded; before the load it
    // would work on the old scene's objects.
    testing_support::SignInGuestWithFreshToken(data(), account());
  }
  // Saves the player data and starts the scene again on it.
  void StartAgainOnTheSave() {
    // The save has to be written before the reload, or the new scene would start without the
    // changes the test made.
    hub().SavePlayerDataNow();
    Load();
  }

  // Looked up on every call, since a restart replaces the scene; references taken before
  // StartAgainOnTheSave must not be used after it.
  MainScript& hub() { return *engine->world().FindRoot("Hub")->Get<MainScript>(); }
  UserBaseFunctionsScript& account() { return *engine->world().FindRoot("Account")->Get<UserBaseFunctionsScript>(); }
  GameClientBasicScript& client() { return *engine->world().FindRoot("GameClient")->Get<GameClientBasicScript>(); }
  PlayerData& data() { return hub().GetPlayerData(); }
  size_t CredentialCalls() const {
    size_t n = 0;
    for (auto& r : net->sent()) n += r.url.ends_with(wire::kGameClientBasicPath) ? 1 : 0;
    return n;
  }
  // Sets both places that hold the counter. The saved list is replaced as a whole, so entries of
  // other users have to be added afterwards.
  void Use(UserGameClientBasic credentials) {
    data().savedUserGameClientBasicList = {credentials};
    client().userGameClientBasicInUse = credentials;
  }

  std::shared_ptr<eng::ScriptedTransport> net;
};

// The length counts characters, not bytes: the last two characters of the sixth case take four
// bytes and must come out whole. Short text is filled with "~" on the left, so "ab12" at length 6
// becomes "~~ab12", and length 0 gives an empty text.
TEST_F(GameClientBasicTest, FitTextRightCutsFromTheLeftOrPadsOnTheLeft) {
  struct Case {
    const char* text;
    size_t length;
    const char* fitted;
  } cases[] = {
      {"abcdef", 6, "abcdef"},     {"ab12", 6, "~~ab12"}, {"0123456789", 6, "456789"},
      {"", 3, "~~~"},              {"abc", 0, ""},        {"x\xc3\xa4\xc3\xb6", 2, "\xc3\xa4\xc3\xb6"},
      {"\xc3\xa4" "b", 3, "~\xc3\xa4" "b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(GameClientBasicScript::FitTextRight(c.text, c.length), c.fitted);
  }
}

// The payload opens under the key the pieces give, and carries the caller's
// fields with the time, the counter and the client id.
TEST_F(GameClientBasicTest, TheFormIsWrappedUnderTheLastThirtyTwoCharactersOfTheJoinedKey) {
  // The expected keys are made of 18 characters from the secret, 6 from the app id, 6 from the
  // user id and 2 from the month. For the first case that is "WXYZabcdefghijklmn", "pflock",
  // "~~ab12" and "32". "short" needs 13 fill characters to reach 18. Months 1, 5 and 12 give "20",
  // "32" and "53".
  const std::string longSecret = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn";  // 40
  struct Case {
    const char* name;
    std::string secret;
    std::optional<std::string> userId;  // none: no user record
    int month;
    std::string key;
  } cases[] = {
      {"a user id of 4 characters is padded", longSecret, "ab12", 5, "WXYZabcdefghijklmnpflock~~ab1232"},
      {"a user id of 10 characters gives its last 6", longSecret, "0123456789", 12,
       "WXYZabcdefghijklmnpflock45678953"},
      {"without a user record the default text stands in", longSecret, std::nullopt, 1,
       "WXYZabcdefghijklmnpflocknouser20"},
      {"a short secret is padded to the length", "short", "u1", 5, "~~~~~~~~~~~~~shortpflock~~~~u132"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared first so that the case without a user record does not inherit the previous case's
    // user.
    data().user.reset();
    if (c.userId) data().user = User(*c.userId);
    // Without a record the credentials still name "u1", yet the expected key holds "nouser": the
    // user part comes from the user record, not from the credentials.
    Use(Credentials(c.userId.value_or("u1"), "gc_1", c.secret, 41, c.month));
    std::optional<Form> wrapped = client().AddGameClientFields({{"score", "12"}, {"game_type", "3"}});
    ASSERT_TRUE(wrapped);
    // Only the client id and the payload travel outside the encryption; the caller's own fields
    // must not appear next to them.
    ASSERT_EQ(wrapped->size(), 2u);
    EXPECT_EQ(wrapped->at(wire::kFieldGameClientOuterId), "gc_1");
    std::optional<eng::json::Json> plain = OpenWith(wrapped->at(wire::kFieldGameClientPayload), c.key);
    ASSERT_TRUE(plain) << "does not open under the expected key";
    EXPECT_EQ(plain->at("score"), "12");
    EXPECT_EQ(plain->at("game_type"), "3");
    EXPECT_EQ(plain->at(wire::kFieldGameClientNonce), "42");
    EXPECT_EQ(plain->at(wire::kFieldGameClientInnerId), "gc_1");
    // An exact match, which holds only while the clock stands still between the wrap and this
    // line.
    EXPECT_EQ(plain->at(wire::kFieldGameClientTime), std::to_string(hub().GetServerCorrectedUnixMs()));
    // The caller's two fields plus counter, client id and time; an empty form would give three.
    EXPECT_EQ(plain->size(), 5u);
  }
}

TEST_F(GameClientBasicTest, TheCounterWrapsAfterItsTopStepsBackAndIsKeptInTheSave) {
  struct Case {
    int64_t before, sent;
  } cases[] = {{0, 1}, {5, 6}, {kTop - 1, kTop}, {kTop, 1}};
  // Opens a payload under the key for "secret-1", "u1" and month 5, so the credentials used below
  // must keep these values. A payload that does not open gives -1, which no case expects.
  auto sentNonce = [&](const Form& wrapped) {
    auto plain = OpenWith(wrapped.at(wire::kFieldGameClientPayload),
                          GameClientBasicScript::BuildKeyText("secret-1", kAppId, "u1", 5));
    return plain ? std::stoll(plain->at(wire::kFieldGameClientNonce).get<std::string>()) : -1;
  };
  data().user = User("u1");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    Use(Credentials("u1", "gc_1", "secret-1", c.before));
    // Puts another user's entry in front, so that this user's sits at index 1. Code that updated
    // the first entry instead of the matching one would change the 77.
    data().savedUserGameClientBasicList.insert(data().savedUserGameClientBasicList.begin(),
                                               Credentials("u0", "gc_0", "other", 77));
    std::optional<Form> wrapped = client().AddGameClientFields({});
    ASSERT_TRUE(wrapped);
    EXPECT_EQ(sentNonce(*wrapped), c.sent);
    EXPECT_EQ(client().userGameClientBasicInUse->request_nonce, c.sent);
    EXPECT_EQ(data().savedUserGameClientBasicList[1].request_nonce, c.sent) << "the save keeps the counter";
    EXPECT_EQ(data().savedUserGameClientBasicList[0].request_nonce, 77) << "another user's entry stays";

    // No answer: the next wrapped request carries the same counter again.
    client().StepRequestNonceBack();
    // Only agreement between the two copies is required here, not a particular value. For a start
    // at kTop the first form carries 1, and after the step back the next form must carry 1 again.
    EXPECT_EQ(data().savedUserGameClientBasicList[1].request_nonce, client().userGameClientBasicInUse->request_nonce);
    std::optional<Form> again = client().AddGameClientFields({});
    ASSERT_TRUE(again);
    EXPECT_EQ(sentNonce(*again), c.sent);
  }
}

// No wrapped form is a value the caller sees; the counter does not move.
TEST_F(GameClientBasicTest, WithoutUsableCredentialsNoFormIsMadeAndTheCounterStays) {
  // The secret with the accented letter is built to the limit: 17 characters follow that letter,
  // which makes it the first of the 18 that reach the key. In the user id case the record and the
  // credentials both hold the non-ASCII id. The last case has usable credentials and fails on the
  // form, because JSON text must be valid UTF-8.
  struct Case {
    const char* name;
    std::optional<UserGameClientBasic> credentials;
    std::string userId;
    Form form;
  } cases[] = {
      {"no credentials in use", std::nullopt, "u1", {}},
      {"no client id", Credentials("u1", "", "secret-1", 3), "u1", {}},
      {"no secret", Credentials("u1", "gc_1", "", 3), "u1", {}},
      {"a secret whose key part is not ASCII", Credentials("u1", "gc_1", "secret-\xc3\xa9-tail-tail-tail-t", 3), "u1",
       {}},
      {"a user id that is not ASCII", Credentials("us\xc3\xa9r1", "gc_1", "secret-1", 3), "us\xc3\xa9r1", {}},
      {"a field that is not UTF-8 text", Credentials("u1", "gc_1", "secret-1", 3), "u1", {{"name", "\xff\xfe"}}},
  };
  // One capture spans all cases, so the check at the end covers every refusal.
  eng::LogCapture log;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    data().user = User(c.userId);
    client().userGameClientBasicInUse = c.credentials;
    data().savedUserGameClientBasicList.clear();
    if (c.credentials) data().savedUserGameClientBasicList.push_back(*c.credentials);
    EXPECT_FALSE(client().AddGameClientFields(c.form));
    // The first case has no credentials, so there is no counter to compare.
    if (c.credentials) {
      EXPECT_EQ(client().userGameClientBasicInUse->request_nonce, 3);
      EXPECT_EQ(data().savedUserGameClientBasicList[0].request_nonce, 3);
    }
  }
  // Failing to wrap must not trigger a request for new credentials either.
  EXPECT_TRUE(net->sent().empty());
  // Every non-empty secret in the table begins with "secret-", so this one search finds any of
  // them.
  EXPECT_FALSE(log.Contains("secret-")) << log.All();
}

TEST_F(GameClientBasicTest, AtStartTheUsersSavedEntryIsTakenOrNewCredentialsAreAskedForOnceTheRecordsExist) {
  // The answer carries no user id; the script has to add it from the user record, which the "u3"
  // check below confirms.
  net->On("POST", std::string("*") + wire::kGameClientBasicPath)
      .Reply(200, R"({"client_id":"gc_new","client_secret_key":"fresh-secret","request_nonce":0,"month":7})");
  data().savedUserGameClientBasicList = {Credentials("u1", "gc_u1", "s1", 9), Credentials("u2", "gc_u2", "s2", 4)};

  // The second user signs in: the scene starts again on the saved data.
  data().user = User("u2");
  data().appUser = AppUserObject{};
  StartAgainOnTheSave();
  engine->RunFor(2);
  ASSERT_TRUE(client().userGameClientBasicInUse);
  // The entry is chosen by user id: "u2" is second in the list, and its stored counter of 4 comes
  // along.
  EXPECT_EQ(client().userGameClientBasicInUse->client_id, "gc_u2");
  EXPECT_EQ(client().userGameClientBasicInUse->request_nonce, 4);
  EXPECT_EQ(CredentialCalls(), 0u);

  // A third user without an entry: nothing is asked until both records exist.
  data().user = User("u3");
  // Removed before the restart so that the save has no app user either; otherwise the new scene
  // would find both records at once and ask straight away.
  data().appUser.reset();
  StartAgainOnTheSave();
  engine->RunFor(2);
  EXPECT_FALSE(client().userGameClientBasicInUse);
  EXPECT_EQ(CredentialCalls(), 0u);
  data().appUser = AppUserObject{};
  ASSERT_TRUE(engine->RunUntil([&] { return client().userGameClientBasicInUse.has_value(); }, 30));
  // Time for a second request to appear, so that the count of 1 means the script asked once and
  // then stopped.
  engine->RunFor(2);
  EXPECT_EQ(CredentialCalls(), 1u);
  EXPECT_EQ(FieldOf(net->sent().back().form, road::kFieldAppId), kAppId);
  EXPECT_EQ(client().userGameClientBasicInUse->client_id, "gc_new");
  EXPECT_EQ(client().userGameClientBasicInUse->user_id, "u3");
  // The new entry goes to the end, and those of the other two users stay.
  ASSERT_EQ(data().savedUserGameClientBasicList.size(), 3u);
  EXPECT_EQ(data().savedUserGameClientBasicList.back().client_id, "gc_new");
  EXPECT_EQ(data().savedUserGameClientBasicList.back().month, 7);

  // The new entry survives the save.
  StartAgainOnTheSave();
  engine->RunFor(1);
  ASSERT_TRUE(client().userGameClientBasicInUse);
  EXPECT_EQ(client().userGameClientBasicInUse->client_secret_key, "fresh-secret");
  // Still the single call from before the restart: the saved entry was found, so nothing new was
  // asked for.
  EXPECT_EQ(CredentialCalls(), 1u);
}

TEST_F(GameClientBasicTest, OnlyAnAnswerWithIdAndSecretReplacesTheUsersCredentials) {
  struct Case {
    const char* name;
    long status;
    const char* body;
    bool replaced;
  } cases[] = {
      {"a refusal", 400, R"({"errors":{"code":"nope","message":"no"}})", false},
      {"no secret", 200, R"({"client_id":"gc_new","client_secret_key":""})", false},
      {"no client id", 200, R"({"client_secret_key":"fresh"})", false},
      {"not a record", 200, "[1,2]", false},
      {"credentials", 200, R"({"client_id":"gc_new","client_secret_key":"fresh","month":2})", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new transport per case starts CredentialCalls at zero and drops the previous case's
    // answer.
    net = std::make_shared<eng::ScriptedTransport>([this] { return clock->RealNow(); });
    engine->SetTransport(net);
    net->On("POST", std::string("*") + wire::kGameClientBasicPath).Reply(c.status, c.body);
    data().user = User("u1");
    data().appUser = AppUserObject{};
    // The user has two entries around one of another user. Success must remove both and append the
    // new one, giving gc_b, gc_new; a failure must leave all three in their order.
    data().savedUserGameClientBasicList = {Credentials("u1", "gc_a", "a"), Credentials("u2", "gc_b", "b"),
                                           Credentials("u1", "gc_c", "c")};
    client().userGameClientBasicInUse = data().savedUserGameClientBasicList[0];
    eng::RoutineHandle fetch = client().GetNewGameClientBasicCall();
    ASSERT_TRUE(engine->RunUntil([&] { return !fetch.Running(); }, 60));
    // A refused or unusable answer is not followed by another attempt within the same routine.
    EXPECT_EQ(CredentialCalls(), 1u);
    std::vector<std::string> ids;
    for (const auto& saved : data().savedUserGameClientBasicList) ids.push_back(saved.client_id);
    if (c.replaced) {
      EXPECT_EQ(ids, (std::vector<std::string>{"gc_b", "gc_new"}));
      EXPECT_EQ(client().userGameClientBasicInUse->client_id, "gc_new");
      EXPECT_EQ(client().userGameClientBasicInUse->user_id, "u1");
    } else {
      EXPECT_EQ(ids, (std::vector<std::string>{"gc_a", "gc_b", "gc_c"}));
      EXPECT_EQ(client().userGameClientBasicInUse->client_id, "gc_a");
    }
  }
}

// ---- against the local server over loopback ----------------------------------

class GameClientLoopbackTest : public testing_support::LoopbackSceneTest {
 protected:
  void SetUp() override {
    // The routes have to exist before the scene loads, since the script asks for credentials by
    // itself once the scene runs.
    sheep::server::RegisterAllRoutes(server.server());
    LoadLoopbackScene("GameClientLoopback", {"refresh-secret-7", "w-u7", "u7"}, [this](eng::SceneBuilder& b) {
      BuildScene(b, {server->WebsiteBase(0), server->WebsiteBase(1)}, {server->AppBase(0), server->AppBase(1)});
    });
    engine->Frame();
  }

  GameClientBasicScript& client() { return *engine->world().FindRoot("GameClient")->Get<GameClientBasicScript>(); }
  // Calls the server's opening function directly instead of sending the form, but on the running
  // server's state, so a counter value accepted here is used up for later calls. offMs moves the
  // server's time relative to the one in the form.
  sheep::server::OpenedGameClientForm Open(const Form& wrapped, const std::string& caller = "u7",
                                           int64_t offMs = 0) {
    sheep::server::Request request;
    request.form.assign(wrapped.begin(), wrapped.end());
    return sheep::server::OpenGameClientForm(server->state(), request, sheep::server::RoadCaller{caller, true},
                                             sheep::server::UnixMsNow() + offMs);
  }
  // Each call advances the client's counter, even if the server later refuses the form. When
  // wrapping fails, the test is marked failed and goes on with an empty form.
  Form Wrap(Form form) {
    std::optional<Form> wrapped = client().AddGameClientFields(std::move(form));
    EXPECT_TRUE(wrapped);
    return wrapped.value_or(Form{});
  }
  static std::string CodeOf(const sheep::server::OpenedGameClientForm& opened) {
    if (opened.form) return "opened";
    // Parsing with exceptions off turns a malformed body into a value that is not an object, which
    // gives an empty code instead of ending the test.
    auto doc = eng::json::Json::parse(opened.refusal.body, nullptr, false);
    return doc.is_object() ? doc["errors"].value("code", "") : "";
  }
};

TEST_F(GameClientLoopbackTest, IssuedCredentialsWrapFormsThatOpenOnceForTheirOwnerAndNoSecretIsLogged) {
  eng::LogCapture log;
  ASSERT_TRUE(engine->RunUntil([&] { return client().userGameClientBasicInUse.has_value(); }, 30)) << log.All();
  // A copy, so the original month and secret can be put back after the changes made below.
  const UserGameClientBasic issued = *client().userGameClientBasicInUse;
  EXPECT_EQ(issued.user_id, "u7");
  EXPECT_FALSE(issued.client_id.empty());
  const int month = eng::DateTime::FromUnixMs(sheep::server::UnixMsNow()).Month();
  EXPECT_EQ(issued.month, month);

  // Changing any of the secret's last 16 characters changes the key, for
  // every month the server issues: they all reach the key.
  ASSERT_GE(issued.client_secret_key.size(), 16u);
  for (int m = 1; m <= 12; ++m) {
    const std::string key = GameClientBasicScript::BuildKeyText(issued.client_secret_key, kAppId, "u7", m);
    for (size_t i = 1; i <= 16; ++i) {
      std::string changed = issued.client_secret_key;
      char& c = changed[changed.size() - i];
      // Picks a replacement that is sure to differ, also when the character is already 'x'.
      c = c == 'x' ? 'y' : 'x';
      EXPECT_NE(GameClientBasicScript::BuildKeyText(changed, kAppId, "u7", m), key) << "month " << m << ", " << i;
    }
  }

  // Round trip: the server gives back the caller's fields.
  Form first = Wrap({{"score", "12"}, {"game_type", "3"}});
  sheep::server::OpenedGameClientForm opened = Open(first);
  ASSERT_TRUE(opened.form) << opened.refusal.body;
  EXPECT_EQ(opened.form->Field("score"), "12");
  EXPECT_EQ(opened.form->Field("game_type"), "3");
  // The counter, client id and time added by the wrap are taken out again before the caller sees
  // the fields.
  EXPECT_EQ(opened.form->fields.size(), 2u);
  EXPECT_EQ(opened.form->request_nonce, 1);

  // The very same form a second time: its counter value of 1 has been used.
  EXPECT_EQ(CodeOf(Open(first)), wire::kCodeGameClientNonceUsed);
  // Another caller is refused, and the refusal uses up nothing: the owner's form opens afterwards.
  Form second = Wrap({});
  EXPECT_EQ(CodeOf(Open(second, "u8")), wire::kCodeGameClientInvalid);
  EXPECT_EQ(CodeOf(Open(second)), "opened");
  Form unknown = Wrap({});
  // Only the outer id changes; the encrypted part stays as the client made it.
  unknown[wire::kFieldGameClientOuterId] = "gc_unknown";
  EXPECT_EQ(CodeOf(Open(unknown)), wire::kCodeGameClientInvalid);
  // A wrong key: another month enters it.
  client().userGameClientBasicInUse->month = issued.month % 12 + 1;
  // The month expression gives another valid month: 5 becomes 6 and 12 becomes 1. Both changes to
  // the credentials are undone after use, since the later forms must open again.
  EXPECT_EQ(CodeOf(Open(Wrap({}))), wire::kCodeGameClientPayloadInvalid);
  client().userGameClientBasicInUse->month = issued.month;
  // Or another secret.
  client().userGameClientBasicInUse->client_secret_key.back() ^= 1;
  // Flipping the lowest bit of the last character is enough, as that character is among those that
  // reach the key.
  EXPECT_EQ(CodeOf(Open(Wrap({}))), wire::kCodeGameClientPayloadInvalid);
  client().userGameClientBasicInUse->client_secret_key = issued.client_secret_key;
  // A time far from the server's.
  EXPECT_EQ(CodeOf(Open(Wrap({}), "u7", 10 * 60 * 1000)), wire::kCodeGameClientPayloadInvalid);

  // The counter past its top: 2147483647, then 1 are both new; the old top is
  // not. Skips of up to half the counter's range count as later.
  for (int64_t to : {int64_t{1073741800}, int64_t{2147483600}}) {
    // Set one below the target because the wrap adds one. Both jumps stay just under half of
    // 2147483647, which is about 1073741823: the first starts from a small value, the second
    // covers exactly 1073741800.
    client().userGameClientBasicInUse->request_nonce = to - 1;
    EXPECT_EQ(CodeOf(Open(Wrap({}))), "opened") << to;
  }
  client().userGameClientBasicInUse->request_nonce = kTop - 1;
  // Kept so it can be offered again after the counter has wrapped.
  Form top = Wrap({});
  EXPECT_EQ(CodeOf(Open(top)), "opened");
  EXPECT_EQ(CodeOf(Open(Wrap({}))), "opened");
  EXPECT_EQ(client().userGameClientBasicInUse->request_nonce, 1);
  // Compared as plain numbers the old top is far larger than 1, so this refusal shows that the
  // server's order follows the wrap.
  EXPECT_EQ(CodeOf(Open(top)), wire::kCodeGameClientNonceUsed);

  // Uses the issued values, which match the credentials in use since those were restored, to get
  // the key that wrapped the first form.
  const std::string key =
      GameClientBasicScript::BuildKeyText(issued.client_secret_key, kAppId, std::string("u7"), issued.month);
  std::string serverLog;
  for (const std::string& line : server.LogLines()) serverLog += line + "\n";
  const std::string stateText = server->state().Snapshot().dump();
  // Neither log may hold the secret, the derived key or the encrypted payload. The searches come
  // last so that they also cover the messages from the refusals above.
  for (const std::string& secret : {issued.client_secret_key, key, first.at(wire::kFieldGameClientPayload)}) {
    EXPECT_FALSE(log.Contains(secret));
    EXPECT_EQ(serverLog.find(secret), std::string::npos);
  }
  EXPECT_EQ(stateText.find(issued.client_secret_key), std::string::npos) << "the state keeps no client secret";
  EXPECT_EQ(stateText.find(key), std::string::npos);
}

}  // namespace
