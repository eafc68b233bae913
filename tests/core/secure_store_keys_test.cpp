/*
 * Starts the key store script against a scripted key agent and checks which passphrase source it
 * ends in and what it leaves in the preferences and on disk. KeyStoreTest runs one start at a time
 * and returns a snapshot, so that runs can be compared across a simulated process restart;
 * preferences, key file and registered natives carry the state between the steps. Secrets met
 * along the way are collected, and teardown searches the captured log for them. SaveAcrossRunsTest
 * puts the hub and its save files on top, to show what a failing agent or damaged preferences do
 * to a player's save. The plain tests at the end pin the encryption formats and the random strings
 * without that fixture.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <openssl/evp.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/add_manager.h"
#include "core/encryption_helper_script.h"
#include "core/main_script.h"
#include "core/player_data.h"
#include "core/save_system.h"
#include "core/secure_store_keys_script.h"
#include "engine/base/crypto.h"
#include "engine/core/log.h"
#include "engine/native/device_info.h"
#include "engine/native/key_store_bridge.h"
#include "engine/native/natives.h"
#include "engine/platform/files.h"
#include "engine/platform/prefs.h"
#include "engine/scene/world.h"
#include "support/engine_fixture.h"

using eng::KeyAgentCall;
using eng::Prefs;
using eng::ScriptedKeyStoreBridge;
using sheep::secureKeyStoreType;
using sheep::SecureStoreKeysScript;
namespace crypto = eng::crypto;

namespace {

// Goes into the key alias, so Run and the hub scene must use the same value to reach the same key.
constexpr const char* kAppId = "com.example.sheepgame";
// Has 24 characters, of which the fallback passphrase takes the first 15, "9f8e7d6c5b4a392".
constexpr const char* kDeviceId = "9f8e7d6c5b4a39281706f5e4";

// Padding counts as a failure, since '=' is not accepted. An empty string passes, so callers check
// the length separately. The cast is needed because isalnum is undefined for negative char values.
bool IsBase64Alphabet(const std::string& s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '/'; });
}

// Holds copies, so a first run can still be compared after the restart has replaced the store it
// came from.
struct Outcome {
  bool initialized;
  secureKeyStoreType type;
  std::string passphrase;
};

class KeyStoreTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    InstallAgent(30);
    SetDeviceId(kDeviceId);
  }
  // The natives are registered globally, so they are cleared here lest the next test start with
  // this one's agent or device id.
  void TearDown() override {
    eng::Natives::Set<eng::KeyStoreBridge>(nullptr);
    eng::Natives::Set<eng::DeviceInfoProvider>(nullptr);
    // Whatever a test logged, none of the store's secrets may be in it.
    const std::string all = log.All();
    for (const auto& secret : secrets) {
      // An empty string is found at position 0 of whatever text is searched, so without this skip
      // an unset preference would count as a leak.
      if (secret.empty()) continue;
      EXPECT_EQ(all.find(secret), std::string::npos) << "a secret reached the log";
    }
  }

  // A fresh agent starts with an empty call list, so counts taken later cover just what happened
  // since. The fixture keeps its own pointer so that a test can script failures after
  // registration.
  void InstallAgent(int apiLevel) {
    bridge = std::make_shared<ScriptedKeyStoreBridge>();
    bridge->apiLevel = apiLevel;
    eng::Natives::Set<eng::KeyStoreBridge>(bridge);
  }
  void SetDeviceId(const std::string& id) {
    eng::DeviceInfo info;
    info.uniqueId = id;
    eng::Natives::Set<eng::DeviceInfoProvider>(std::make_shared<eng::ScriptedDeviceInfo>(info));
    Secret(id);
    // The fallback passphrase contains just this prefix, which could be logged without the full
    // id. The guard leaves out the short ids, from which no passphrase is built.
    if (id.size() >= 15) Secret(id.substr(0, 15));
  }

  // One start of the store as the hub does it. Every passphrase, filler and
  // wrapped text it leaves behind joins the secrets checked against the log.
  Outcome Run() {
    // The app id has to be set before initialization, because the alias of the platform key is
    // built from it.
    auto& store = eng::NewObject("KeyStore").Add<SecureStoreKeysScript>();
    store.appid = kAppId;
    store.InitializeKeyStore();
    KeepSecretsOf(store);
    return {store.initialized, store.currentStoreType, store.saveDataCustomEncryptionKey};
  }

  void KeepSecretsOf(const SecureStoreKeysScript& store) {
    Secret(store.settings.keyStoreFillerPassphrase);
    Secret(store.settings.keyStoreFallbackSuffix);
    Secret(store.saveDataCustomEncryptionKey);
    Secret(Prefs::GetString(SecureStoreKeysScript::kWrappedKeyPref));
    Secret(Prefs::GetString(SecureStoreKeysScript::kFillerPref));
    // The fallback passphrase is 15 id characters, 5 filler characters and the suffix, so the
    // filler sits at positions 15 to 19. The type check matters: with an empty passphrase,
    // substr(15, 5) would throw.
    if (store.currentStoreType == secureKeyStoreType::deviceUniqueIdentifierUsed)
      Secret(store.saveDataCustomEncryptionKey.substr(15, 5));  // the filler
    // The key file is absent when no key was created, for instance at API level 25; then there is
    // nothing to collect. The raw keys in it count as secrets too.
    if (auto text = eng::files::ReadAll(dataFolder / ScriptedKeyStoreBridge::kFileName)) {
      const auto keys = nlohmann::json::parse(*text).value("keys", nlohmann::json::object());
      for (const auto& key : keys) Secret(key.get<std::string>());
    }
  }

  // A new process on the same device: prefs as last written to disk, a new
  // agent over the same key file.
  void RestartApp(int apiLevel = 30) {
    // The agent is installed after the restart, so its call list belongs to the new process alone.
    Restart();
    InstallAgent(apiLevel);
  }

  // Entries are compared as plain substrings at teardown, so a very short one can match harmless
  // log text; a test that plants such a value has to take it out again.
  void Secret(const std::string& s) { secrets.push_back(s); }
  // Must equal the alias the store derives from its app id, here
  // "sheepsave_com.example.sheepgame_savekey"; otherwise HasKey, LoseKey and CreateKey would act
  // on a different key.
  std::string Alias() const { return std::string("sheepsave_") + kAppId + "_savekey"; }
  // Reading the API level does not count, because that is how the store decides whether to use the
  // agent. At level 25 the list may hold that call and the result is still false.
  bool AgentWasCalled() const {
    return std::any_of(bridge->calls.begin(), bridge->calls.end(),
                       [](KeyAgentCall c) { return c != KeyAgentCall::ApiLevel; });
  }

  eng::LogCapture log;
  std::shared_ptr<ScriptedKeyStoreBridge> bridge;
  std::vector<std::string> secrets;
};

// Compares against kDeviceId, so it does not fit a test that set another id. The size is asserted
// first because the substr calls would throw on a shorter string; a failed assertion leaves this
// helper but not the calling test.
void ExpectFallbackPassphrase(const std::string& passphrase, const std::string& suffix) {
  ASSERT_EQ(passphrase.size(), 20 + suffix.size());
  EXPECT_EQ(passphrase.substr(0, 15), std::string(kDeviceId).substr(0, 15));
  EXPECT_TRUE(IsBase64Alphabet(passphrase.substr(15, 5)));
  EXPECT_EQ(passphrase.substr(20), suffix);
}

// The first run has to create everything; the second has to get the same passphrase by unwrapping
// alone, which the zero counts of Encrypt and CreateKey prove.
TEST_F(KeyStoreTest, PlatformKeyStoreCreatesWrapsAndStoresAPassphraseThatTheNextRunUnwraps) {
  const Outcome first = Run();
  EXPECT_TRUE(first.initialized);
  EXPECT_EQ(first.type, secureKeyStoreType::AndroidKeystore);
  ASSERT_EQ(first.passphrase.size(), 24u);
  EXPECT_TRUE(IsBase64Alphabet(first.passphrase));
  EXPECT_TRUE(bridge->HasKey(Alias()));

  const std::string wrapped = Prefs::GetString(SecureStoreKeysScript::kWrappedKeyPref);
  // One colon splits the stored text into two parts. Text with none or with two is refused by the
  // store, as the test with malformed text shows.
  EXPECT_EQ(std::count(wrapped.begin(), wrapped.end(), ':'), 1);
  EXPECT_EQ(wrapped.find(first.passphrase), std::string::npos);
  EXPECT_FALSE(Prefs::Has(SecureStoreKeysScript::kFallbackMarkerPref));

  // The agent's key file is for the owner only.
  struct stat st {};
  ASSERT_EQ(::stat((dataFolder / ScriptedKeyStoreBridge::kFileName).c_str(), &st), 0);
  // The mask drops the file type bits, leaving the permissions to compare.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  RestartApp();
  const Outcome second = Run();
  EXPECT_TRUE(second.initialized);
  EXPECT_EQ(second.type, secureKeyStoreType::AndroidKeystore);
  EXPECT_EQ(second.passphrase, first.passphrase);
  EXPECT_EQ(Prefs::GetString(SecureStoreKeysScript::kWrappedKeyPref), wrapped);
  EXPECT_EQ(std::count(bridge->calls.begin(), bridge->calls.end(), KeyAgentCall::Encrypt), 0);
  EXPECT_EQ(std::count(bridge->calls.begin(), bridge->calls.end(), KeyAgentCall::CreateKey), 0);
}

// The border lies between 25 and 26. Zero is taken as a real, too low level, while -1 means
// unknown and does not rule the key store out.
TEST_F(KeyStoreTest, ApiLevelDecidesWhetherThePlatformKeyStoreIsTried) {
  struct Case {
    int level;
    secureKeyStoreType expected;
  } cases[] = {
      {25, secureKeyStoreType::deviceUniqueIdentifierUsed},
      {0, secureKeyStoreType::deviceUniqueIdentifierUsed},
      {-1, secureKeyStoreType::AndroidKeystore},  // unknown: tried anyway
      {26, secureKeyStoreType::AndroidKeystore},
      {34, secureKeyStoreType::AndroidKeystore},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    // Without this the marker left by level 25 would force the later cases into the fallback. The
    // key file stays, so levels 26 and 34 start with a key from the -1 case but no wrapped text,
    // and must still end in the platform store.
    Prefs::DeleteAll();
    InstallAgent(c.level);
    const Outcome out = Run();
    EXPECT_TRUE(out.initialized);
    EXPECT_EQ(out.type, c.expected);
    EXPECT_FALSE(out.passphrase.empty());
    EXPECT_EQ(AgentWasCalled(), c.expected == secureKeyStoreType::AndroidKeystore);
    EXPECT_EQ(Prefs::Has(SecureStoreKeysScript::kFallbackMarkerPref),
              c.expected == secureKeyStoreType::deviceUniqueIdentifierUsed);
  }
}

// Level 25 sets the marker, and the run at level 34 must obey it. Switching back would change the
// passphrase and with it lock out saves written under the first one.
TEST_F(KeyStoreTest, FallbackIsForGoodAndRebuildsTheSamePassphraseAcrossRestarts) {
  InstallAgent(25);
  const Outcome first = Run();
  ASSERT_EQ(first.type, secureKeyStoreType::deviceUniqueIdentifierUsed);
  ExpectFallbackPassphrase(first.passphrase, sheep::SaveSettings{}.keyStoreFallbackSuffix);

  // After a system update the platform key store would work, but is not tried again.
  RestartApp(34);
  const Outcome second = Run();
  EXPECT_TRUE(second.initialized);
  EXPECT_EQ(second.type, secureKeyStoreType::deviceUniqueIdentifierUsed);
  EXPECT_EQ(second.passphrase, first.passphrase);
  // Not even the API level is asked for, so the marker has to be looked at before the agent is
  // touched.
  EXPECT_TRUE(bridge->calls.empty());
  EXPECT_FALSE(bridge->HasKey(Alias()));
}

// The first two cases make the agent refuse throughout, the others fail a single call. The unwrap
// case starts with no wrapped text, so it passes only if the store also unwraps a passphrase in
// the run that creates it, before relying on it.
TEST_F(KeyStoreTest, AnyFailureOfTheKeyAgentEndsInTheFallbackAndSetsTheMarker) {
  struct Case {
    const char* name;
    ScriptedKeyStoreBridge::Refusal refusal;
    KeyAgentCall failNext;  // Any = no single failure
  } cases[] = {
      {"agent throws", ScriptedKeyStoreBridge::Refusal::Throw, KeyAgentCall::Any},
      {"agent answers errors", ScriptedKeyStoreBridge::Refusal::ErrorAnswer, KeyAgentCall::Any},
      {"api level read fails", ScriptedKeyStoreBridge::Refusal::None, KeyAgentCall::ApiLevel},
      {"key lookup fails", ScriptedKeyStoreBridge::Refusal::None, KeyAgentCall::KeyExists},
      {"key creation fails", ScriptedKeyStoreBridge::Refusal::None, KeyAgentCall::CreateKey},
      {"wrap fails", ScriptedKeyStoreBridge::Refusal::None, KeyAgentCall::Encrypt},
      {"unwrap fails", ScriptedKeyStoreBridge::Refusal::None, KeyAgentCall::Decrypt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs a device without history. Save puts the cleared preferences on disk, where
    // the restart below reads them, and without the key file the lookup finds no key, so that
    // creation and wrapping are reached at all.
    Prefs::DeleteAll();
    Prefs::Save();
    eng::files::Remove(dataFolder / ScriptedKeyStoreBridge::kFileName);
    InstallAgent(30);
    bridge->refusal = c.refusal;
    if (c.failNext != KeyAgentCall::Any) bridge->FailNext(c.failNext);

    const Outcome out = Run();
    EXPECT_TRUE(out.initialized);
    EXPECT_EQ(out.type, secureKeyStoreType::deviceUniqueIdentifierUsed);
    ExpectFallbackPassphrase(out.passphrase, sheep::SaveSettings{}.keyStoreFallbackSuffix);
    // Nothing may be stored from a failed attempt, or a later run would find wrapped text whose
    // passphrase was not the one in use.
    EXPECT_TRUE(Prefs::GetString(SecureStoreKeysScript::kWrappedKeyPref).empty());

    // The marker reached the disk: a working agent next run is not asked.
    RestartApp(30);
    const Outcome again = Run();
    EXPECT_EQ(again.type, secureKeyStoreType::deviceUniqueIdentifierUsed);
    EXPECT_EQ(again.passphrase, out.passphrase);
    EXPECT_TRUE(bridge->calls.empty());
  }
}

TEST_F(KeyStoreTest, NoBridgeAtAllFallsBack) {
  eng::Natives::Set<eng::KeyStoreBridge>(nullptr);
  const Outcome out = Run();
  EXPECT_TRUE(out.initialized);
  EXPECT_EQ(out.type, secureKeyStoreType::deviceUniqueIdentifierUsed);
  EXPECT_FALSE(out.passphrase.empty());
}

// These calls merely describe the agent or the key. A failure in one of them must not cost the
// platform store, unlike the failures in the test above that lead to the fallback.
TEST_F(KeyStoreTest, FailingDiagnosticsDoNotMatter) {
  for (auto call : {KeyAgentCall::AgentInfo, KeyAgentCall::KeyInfo, KeyAgentCall::AgentFlag, KeyAgentCall::GetNumber}) {
    Prefs::DeleteAll();
    eng::files::Remove(dataFolder / ScriptedKeyStoreBridge::kFileName);
    InstallAgent(30);
    bridge->FailNext(call);
    EXPECT_EQ(Run().type, secureKeyStoreType::AndroidKeystore);
  }
}

// With the key gone the wrapped text is worthless, so the store makes a new key and passphrase and
// overwrites the text. This differs from a key that exists but does not fit, where the text is
// kept and the fallback takes over.
TEST_F(KeyStoreTest, LostKeyIsRecreatedWithANewPassphrase) {
  const Outcome first = Run();
  ASSERT_EQ(first.type, secureKeyStoreType::AndroidKeystore);
  const std::string oldWrapped = Prefs::GetString(SecureStoreKeysScript::kWrappedKeyPref);

  // The loss has to reach the key file, because the agent installed by the restart is a new object
  // that shares nothing else with this one.
  bridge->LoseKey(Alias());
  RestartApp();
  const Outcome second = Run();
  EXPECT_TRUE(second.initialized);
  EXPECT_EQ(second.type, secureKeyStoreType::AndroidKeystore);
  EXPECT_EQ(second.passphrase.size(), 24u);
  EXPECT_NE(second.passphrase, first.passphrase);
  EXPECT_NE(Prefs::GetString(SecureStoreKeysScript::kWrappedKeyPref), oldWrapped);
  EXPECT_TRUE(bridge->HasKey(Alias()));
}

// The stored text survives the switch unchanged, and the third run gets the same fallback
// passphrase from the marker and the stored filler instead of trying the key again.
TEST_F(KeyStoreTest, WrappedPassphraseThatNoLongerUnwrapsSwitchesToTheFallbackForGood) {
  ASSERT_EQ(Run().type, secureKeyStoreType::AndroidKeystore);
  const std::string wrapped = Prefs::GetString(SecureStoreKeysScript::kWrappedKeyPref);
  // The key under the alias was replaced: it exists, but cannot unwrap the stored text.
  bridge->LoseKey(Alias());
  bridge->CreateKey(Alias());

  RestartApp();
  const Outcome second = Run();
  EXPECT_TRUE(second.initialized);
  EXPECT_EQ(second.type, secureKeyStoreType::deviceUniqueIdentifierUsed);
  EXPECT_EQ(Prefs::GetString(SecureStoreKeysScript::kWrappedKeyPref), wrapped);

  RestartApp();
  const Outcome third = Run();
  EXPECT_EQ(third.type, secureKeyStoreType::deviceUniqueIdentifierUsed);
  EXPECT_EQ(third.passphrase, second.passphrase);
}

// A lookup that fails says nothing about whether the key exists. Taking it for a missing key would
// create a new one under the same alias and make the stored text unreadable.
TEST_F(KeyStoreTest, FailedKeyLookupNeitherReplacesTheKeyNorDropsTheWrappedPassphrase) {
  const Outcome first = Run();
  ASSERT_EQ(first.type, secureKeyStoreType::AndroidKeystore);
  const std::string wrapped = Prefs::GetString(SecureStoreKeysScript::kWrappedKeyPref);

  RestartApp();
  bridge->FailNext(KeyAgentCall::KeyExists);
  EXPECT_EQ(Run().type, secureKeyStoreType::deviceUniqueIdentifierUsed);
  EXPECT_EQ(std::count(bridge->calls.begin(), bridge->calls.end(), KeyAgentCall::CreateKey), 0);
  EXPECT_EQ(Prefs::GetString(SecureStoreKeysScript::kWrappedKeyPref), wrapped);
  // The old passphrase is still there to be had from the kept key.
  auto& probe = eng::NewObject("Probe").Add<SecureStoreKeysScript>();
  // The stored order is the reverse of the argument order: the part after the colon is passed
  // first, the part before it second. The scripted failure was used up by the run, so this call
  // goes through.
  const auto colon = wrapped.find(':');
  EXPECT_EQ(probe.UnwrapWithKeystore(Alias(), wrapped.substr(colon + 1), wrapped.substr(0, colon)), first.passphrase);
}

TEST_F(KeyStoreTest, MalformedStoredWrappedTextFallsBack) {
  // In turn: no separator, one too many, both parts empty, second part empty, and text of the
  // right shape that this key did not produce.
  for (const char* stored : {"nocolonatall", "a:b:c", ":", "abc:", "QUJD:REVG"}) {
    SCOPED_TRACE(stored);
    Prefs::DeleteAll();
    eng::files::Remove(dataFolder / ScriptedKeyStoreBridge::kFileName);
    InstallAgent(30);
    // The key has to exist beforehand, so that the stored text is what fails. Without a key the
    // store would treat this as a lost key and start over with a new one.
    bridge->CreateKey(Alias());
    bridge->calls.clear();
    Prefs::SetString(SecureStoreKeysScript::kWrappedKeyPref, stored);
    const Outcome out = Run();
    std::erase(secrets, std::string(stored));  // planted here, and as short as ":"
    EXPECT_TRUE(out.initialized);
    EXPECT_EQ(out.type, secureKeyStoreType::deviceUniqueIdentifierUsed);
    EXPECT_TRUE(Prefs::Has(SecureStoreKeysScript::kFallbackMarkerPref));
    // No new passphrase may be wrapped here, as that would overwrite the stored text.
    EXPECT_EQ(std::count(bridge->calls.begin(), bridge->calls.end(), KeyAgentCall::Encrypt), 0);
  }
}

// The filler is stored encrypted under a passphrase from the settings. A value that cannot be used
// is replaced by a new filler, which must then stay the same over a restart, or the passphrase
// would change from run to run.
TEST_F(KeyStoreTest, UnreadableFillerIsReplacedAndTheNewOneIsKept) {
  const std::string filler = sheep::SaveSettings{}.keyStoreFillerPassphrase;
  // One byte short of the 32 that salt and IV take up.
  const std::string shortRaw = crypto::Base64Encode(std::string(31, 'x'));
  const std::string otherPassphrase = SecureStoreKeysScript::EncryptWithPassphrase("abcde", "some other passphrase");
  // Decrypts without error but to nothing, so the store must check the result as well as the
  // decryption.
  const std::string emptyFiller = SecureStoreKeysScript::EncryptWithPassphrase("", filler);
  for (const std::string& bad : {std::string("not base64!"), shortRaw, otherPassphrase, emptyFiller}) {
    Prefs::DeleteAll();
    // Planting the marker sends the run straight to the fallback, where the filler is read.
    Prefs::SetString(SecureStoreKeysScript::kFallbackMarkerPref, SecureStoreKeysScript::kFallbackMarker);
    Prefs::SetString(SecureStoreKeysScript::kFillerPref, bad);
    const Outcome out = Run();
    EXPECT_TRUE(out.initialized);
    EXPECT_EQ(out.type, secureKeyStoreType::deviceUniqueIdentifierUsed);
    ExpectFallbackPassphrase(out.passphrase, sheep::SaveSettings{}.keyStoreFallbackSuffix);
    const std::string stored = Prefs::GetString(SecureStoreKeysScript::kFillerPref);
    // What was stored must decrypt to the very characters 15 to 19 of the passphrase in use;
    // otherwise the next run would build a different one.
    EXPECT_EQ(SecureStoreKeysScript::DecryptWithPassphrase(stored, filler), out.passphrase.substr(15, 5));

    RestartApp();
    EXPECT_EQ(Run().passphrase, out.passphrase);
  }
  // Four bad values, with at least one error logged for each on average, so a replaced filler does
  // not pass silently.
  EXPECT_GE(log.Count(eng::LogLevel::Error), 4);
}

// Level 25 rules out the platform store, and an id below 15 characters rules out the device
// fallback. The store still reports itself initialized, but with an empty passphrase and no filler
// written.
TEST_F(KeyStoreTest, DeviceIdentifierTooShortLeavesNoPassphrase) {
  InstallAgent(25);
  // The last id has 14 characters, one short of enough.
  for (const char* id : {"", "n/a", "12345678901234"}) {
    SCOPED_TRACE(id);
    Prefs::DeleteAll();
    SetDeviceId(id);
    const Outcome out = Run();
    EXPECT_TRUE(out.initialized);
    EXPECT_EQ(out.type, secureKeyStoreType::saveSystemFallback);
    EXPECT_TRUE(out.passphrase.empty());
    EXPECT_TRUE(Prefs::Has(SecureStoreKeysScript::kFallbackMarkerPref));
    EXPECT_FALSE(Prefs::Has(SecureStoreKeysScript::kFillerPref));
  }
  Prefs::DeleteAll();
  SetDeviceId("123456789012345");  // exactly 15 is enough
  EXPECT_EQ(Run().type, secureKeyStoreType::deviceUniqueIdentifierUsed);
}

// A key agent whose lookup answers "missing" while the key is there, as a
// refusing platform may; its other calls work, so a new key would replace
// the one that holds the saves.
class MissingLookupBridge : public ScriptedKeyStoreBridge {
 public:
  bool KeyExists(std::string_view storeType, std::string_view alias) override {
    // The base still handles the call, so its bookkeeping and scripted failures stay in effect;
    // its answer is dropped.
    ScriptedKeyStoreBridge::KeyExists(storeType, alias);
    return false;
  }
};

// The hub and the key store, run after run on one device.
class SaveAcrossRunsTest : public KeyStoreTest {
 protected:
  using Play = std::function<void(sheep::PlayerData&)>;

  void SetUp() override {
    KeyStoreTest::SetUp();
    sheep::SaveSystem::Configure(sheep::SaveSettings{});
  }

  // A new process with this agent; the data folder is the device's.
  void NextRun(std::shared_ptr<ScriptedKeyStoreBridge> agent = std::make_shared<ScriptedKeyStoreBridge>()) {
    // Scene, agent and device id are set up again after the restart and before RunHub loads the
    // scene. Unlike InstallAgent, this leaves the agent at its default API level.
    Restart();
    eng::World::RegisterScene("KeyStoreHub", [](eng::SceneBuilder& b) {
      // The hub is added first because AddManager stores the key script in one of the hub's
      // fields. The app id is set while the scene is still being built, ahead of the key lookup.
      auto& hub = b.Add<sheep::MainScript>(b.Object("Hub"));
      auto& keys = sheep::AddManager(b.Object("Keys"), hub, &sheep::MainScript::secureStoreKeysScript);
      keys.appid = kAppId;
    });
    bridge = std::move(agent);
    eng::Natives::Set<eng::KeyStoreBridge>(bridge);
    SetDeviceId(kDeviceId);
  }

  // The hub loads at creation; then the player plays and the app loses
  // focus, which saves. Gives what the hub loaded.
  sheep::PlayerData RunHub(const Play& play = [](sheep::PlayerData&) {}) {
    engine->world().LoadSceneNow("KeyStoreHub");
    auto& hub = *engine->world().FindRoot("Hub")->Get<sheep::MainScript>();
    KeepSecretsOf(*engine->world().FindRoot("Keys")->Get<SecureStoreKeysScript>());
    // This is a copy, taken before play changes the hub's live data, so callers see what was
    // loaded and not what was saved afterwards.
    sheep::PlayerData loaded = hub.GetPlayerData();
    play(hub.GetPlayerData());
    engine->SetFocus(false);
    return loaded;
  }

  // Save is needed because NextRun restarts from the preferences on disk. Removing a path that
  // does not exist is no error, so this also works before the first run.
  void NewDevice() {
    Prefs::DeleteAll();
    Prefs::Save();
    for (const char* folder : {"saves", "saves_backup", ScriptedKeyStoreBridge::kFileName})
      std::filesystem::remove_all(dataFolder / folder);
  }

  // Adds up the matches in both folders, so a file present under such a name in each of them
  // counts twice.
  int CopiesNamed(std::string_view part) const {
    int n = 0;
    for (const char* folder : {"saves", "saves_backup"})
      for (const auto& f : eng::files::List(dataFolder / folder)) n += f.filename().string().find(part) != std::string::npos;
    return n;
  }
};

// Run 1 saves a guest token, run 2 gets a troubled agent, and runs 3 and 4 a working one. Whatever
// run 2 could do, the token must be back in run 3, with the wrapped text and the key untouched in
// between.
TEST_F(SaveAcrossRunsTest, AKeyAgentThatFailsForOneRunCostsNoSave) {
  using Refusal = ScriptedKeyStoreBridge::Refusal;
  struct Case {
    const char* name;
    // A factory rather than an object, so the agent with its one-shot failure is made just before
    // run 2.
    std::function<std::shared_ptr<ScriptedKeyStoreBridge>()> agent;  // of run 2
    bool secondRunOpens;  // else it keeps run 1's save aside and starts over
  } cases[] = {
      {"key lookup throws once",
       [] {
         auto b = std::make_shared<ScriptedKeyStoreBridge>();
         b->FailNext(KeyAgentCall::KeyExists);
         return b;
       },
       true},
      {"unwrap fails once",
       [] {
         auto b = std::make_shared<ScriptedKeyStoreBridge>();
         b->FailNext(KeyAgentCall::Decrypt);
         return b;
       },
       true},
      {"key lookup answers missing", [] { return std::make_shared<MissingLookupBridge>(); }, true},
      {"agent answers errors",
       [] {
         auto b = std::make_shared<ScriptedKeyStoreBridge>();
         b->refusal = Refusal::ErrorAnswer;
         return b;
       },
       false},
      {"agent throws",
       [] {
         auto b = std::make_shared<ScriptedKeyStoreBridge>();
         b->refusal = Refusal::Throw;
         return b;
       },
       false},
  };
  const std::string guestToken = "guest-refresh-of-run-1";
  Secret(guestToken);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NewDevice();
    NextRun();
    RunHub([&](sheep::PlayerData& d) {
      d.guestRefreshToken = guestToken;
      d.was_signed_in_as_guest = true;
    });
    const std::string wrapped = Prefs::GetString(SecureStoreKeysScript::kWrappedKeyPref);
    // Were this text empty, the later comparison with it could succeed without proving that
    // anything was kept.
    ASSERT_FALSE(wrapped.empty());

    NextRun(c.agent());
    const sheep::PlayerData second = RunHub([](sheep::PlayerData& d) { d.lastyearhappynewyearshown = 2; });
    // Compares two truth values: both are true where run 2 opened the save, both false where it
    // started over.
    EXPECT_EQ(second.guestRefreshToken == guestToken, c.secondRunOpens);
    EXPECT_EQ(Prefs::GetString(SecureStoreKeysScript::kWrappedKeyPref), wrapped);
    EXPECT_TRUE(bridge->HasKey(Alias()));

    // Working again: run 1's account is back, with run 2's play when run 2
    // could read the save; else run 2's copy is kept beside it.
    NextRun();
    const sheep::PlayerData third = RunHub();
    EXPECT_EQ(third.guestRefreshToken, guestToken);
    EXPECT_TRUE(third.was_signed_in_as_guest);
    // Year 2 was written by run 2. It shows up if run 2 continued run 1's save, and stays 0 if run
    // 2 played on a save of its own.
    EXPECT_EQ(third.lastyearhappynewyearshown, c.secondRunOpens ? 2 : 0);
    // By now run 1's save is back in its place, so nothing is left aside. Where run 2 had started
    // over, its own copy made way and is the single replaced one.
    EXPECT_EQ(CopiesNamed(sheep::SaveSystem::kAsideSuffix), 0);
    EXPECT_EQ(CopiesNamed(sheep::SaveSystem::kReplacedSuffix), c.secondRunOpens ? 0 : 1);

    // What run 3 saved opens in the next run, and stays put.
    NextRun();
    // Loading once more shows that the recovery is finished: the token and year hold, and no
    // further replaced copies appear.
    const sheep::PlayerData fourth = RunHub();
    EXPECT_EQ(fourth.guestRefreshToken, guestToken);
    EXPECT_EQ(fourth.lastyearhappynewyearshown, third.lastyearhappynewyearshown);
    EXPECT_EQ(CopiesNamed(sheep::SaveSystem::kReplacedSuffix), c.secondRunOpens ? 0 : 1);
  }
}

TEST_F(SaveAcrossRunsTest, DamagedPreferencesAreKeptAndNoNewPassphraseIsWrappedOverTheSaves) {
  const std::string guestToken = "guest-refresh-before-damage";
  Secret(guestToken);
  NewDevice();
  NextRun();
  RunHub([&](sheep::PlayerData& d) { d.guestRefreshToken = guestToken; });
  // This is the wrapped text from the preferences, not the plain passphrase.
  const std::string passphrase = Prefs::GetString(SecureStoreKeysScript::kWrappedKeyPref);
  const std::filesystem::path prefsFile = dataFolder / "prefs.json";
  // One extra brace breaks the JSON, and cutting off that last character later restores the exact
  // bytes.
  const std::string damaged = *eng::files::ReadAll(prefsFile) + "}";  // no longer JSON
  eng::files::WriteAtomic(prefsFile, damaged);

  // Every run until the preferences are whole again: the saves that only
  // the lost passphrase opens are kept aside, and none replaces it.
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    NextRun();
    EXPECT_FALSE(RunHub().guestRefreshToken);
    const auto& keys = *engine->world().FindRoot("Keys")->Get<SecureStoreKeysScript>();
    EXPECT_EQ(keys.currentStoreType, secureKeyStoreType::saveSystemFallback);
    EXPECT_TRUE(keys.saveDataCustomEncryptionKey.empty());
    // Unlike after an agent failure, no marker is written, so the next run decides afresh. A new
    // wrapped text would be just as wrong, since the saves need the lost one.
    EXPECT_FALSE(Prefs::Has(SecureStoreKeysScript::kFallbackMarkerPref));
    EXPECT_FALSE(Prefs::Has(SecureStoreKeysScript::kWrappedKeyPref));
    EXPECT_EQ(std::count(bridge->calls.begin(), bridge->calls.end(), KeyAgentCall::Encrypt), 0);
    EXPECT_EQ(CopiesNamed(sheep::SaveSystem::kAsideSuffix), 1);  // run 1 saved once
  }
  std::vector<std::filesystem::path> keptPrefs;
  for (const auto& f : eng::files::List(dataFolder))
    if (f.filename().string().starts_with("prefs.json" + std::string(Prefs::kAsideSuffix))) keptPrefs.push_back(f);
  // Two runs over the damage leave a single kept copy, with its bytes unchanged.
  ASSERT_EQ(keptPrefs.size(), 1u);
  EXPECT_EQ(eng::files::ReadAll(keptPrefs[0]), damaged);

  // Mended from the kept file: the old passphrase opens the old save again.
  eng::files::WriteAtomic(prefsFile, damaged.substr(0, damaged.size() - 1));
  NextRun();
  EXPECT_EQ(RunHub().guestRefreshToken, guestToken);
  EXPECT_EQ(Prefs::GetString(SecureStoreKeysScript::kWrappedKeyPref), passphrase);
  EXPECT_EQ(CopiesNamed(sheep::SaveSystem::kAsideSuffix), 0);
}

TEST(KeyStoreCipher, PassphraseEncryptionRoundTripsAndFollowsItsFormat) {
  for (const std::string& text : {std::string(""), std::string("abcde"), std::string("Schäfchen 🐑 zählen"),
                                 std::string(100, 'w')}) {
    const std::string enc = SecureStoreKeysScript::EncryptWithPassphrase(text, "meadow");
    EXPECT_EQ(SecureStoreKeysScript::DecryptWithPassphrase(enc, "meadow"), text);
    EXPECT_NE(SecureStoreKeysScript::EncryptWithPassphrase(text, "meadow"), enc);  // new salt and IV

    // salt | IV | AES-256-CBC under PBKDF2-HMAC-SHA-256 with 9584 iterations.
    const std::string raw = crypto::Base64Decode(enc);
    // CBC padding adds 1 to 16 bytes, so even an empty text takes a full block. For the 100
    // letters that gives 32 + (6 + 1) * 16 = 144 bytes. The size counts bytes, which matters for
    // the text with umlaut and emoji.
    ASSERT_EQ(raw.size(), 32 + (text.size() / 16 + 1) * 16);
    // Deriving the key here from the first 16 bytes proves the layout itself; a round trip alone
    // would also pass if both directions shared the same mistake.
    const std::string key = crypto::Pbkdf2HmacSha256("meadow", raw.substr(0, 16), 9584, 32);
    EXPECT_EQ(crypto::AesCbcDecrypt(key, raw.substr(16, 16), raw.substr(32)), text);
  }
  const std::string enc = SecureStoreKeysScript::EncryptWithPassphrase("abcde", "meadow");
  EXPECT_THROW(SecureStoreKeysScript::DecryptWithPassphrase(enc, "pasture"), crypto::CryptoError);
}

TEST(KeyStoreCipher, PassphraseDecryptionRefusesShortOrDamagedInput) {
  const std::string good = crypto::Base64Decode(SecureStoreKeysScript::EncryptWithPassphrase("abcde", "meadow"));
  // The first input is too short for salt and IV, the second holds both but no ciphertext, and the
  // third is 47 bytes, which leaves 15 for the ciphertext, not a whole block.
  for (const std::string& raw : {std::string(31, 'a'), std::string(32, 'a'), good.substr(0, good.size() - 1)}) {
    SCOPED_TRACE(raw.size());
    EXPECT_THROW(SecureStoreKeysScript::DecryptWithPassphrase(crypto::Base64Encode(raw), "meadow"),
                 crypto::CryptoError);
  }
  // Text that is not Base64 must raise the same exception type, so callers need a single handler.
  EXPECT_THROW(SecureStoreKeysScript::DecryptWithPassphrase("%%%", "meadow"), crypto::CryptoError);
}

// Gives 0, 1, 2, ... 255, 0, ... so every byte value passes through the encoding.
class CountingRandom : public crypto::RandomSource {
 public:
  std::string Bytes(size_t n) override {
    std::string out(n, '\0');
    for (auto& b : out) b = static_cast<char>(next_++);
    return out;
  }

 private:
  // Unsigned, so the step past 255 wraps to 0 by definition. It carries over between calls, so
  // consecutive strings are built from different bytes.
  unsigned char next_ = 0;
};

TEST(KeyStoreCipher, RandomKeyStringHasTheLengthAskedAndOnlyBase64Letters) {
  // Installs the counting source, from which RandomKeyString then draws.
  eng::Engine engine(eng::EngineConfig{.secureRandom = std::make_shared<CountingRandom>()});
  for (int round = 0; round < 64; ++round)
    for (int n : {1, 5, 24, 33}) {
      // Lengths such as 1 and 5 do not fill whole Base64 groups, so padding would show up here if
      // it were not kept out.
      const std::string s = SecureStoreKeysScript::RandomKeyString(n);
      ASSERT_EQ(s.size(), static_cast<size_t>(n));
      ASSERT_TRUE(IsBase64Alphabet(s)) << s;
    }
  engine.SetSecureRandom(nullptr);
  EXPECT_EQ(SecureStoreKeysScript::RandomKeyString(0), "");
  EXPECT_NE(SecureStoreKeysScript::RandomKeyString(24), SecureStoreKeysScript::RandomKeyString(24));
}

// Uses OpenSSL directly, so the check does not depend on the engine's own decryption. A key of
// neither 16 nor 24 bytes is treated as AES-256, for which OpenSSL reads 32 bytes, so the caller
// must pass that many.
std::string DecryptAesCbc(const std::string& key, const std::string& iv, const std::string& cipher) {
  const EVP_CIPHER* kind = key.size() == 16 ? EVP_aes_128_cbc() : key.size() == 24 ? EVP_aes_192_cbc() : EVP_aes_256_cbc();
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  // Leaves a spare block, since a decrypt update may write up to one block more than it was given.
  std::string out(cipher.size() + 16, '\0');
  int len = 0, tail = 0;
  auto* o = reinterpret_cast<unsigned char*>(out.data());
  EXPECT_EQ(EVP_DecryptInit_ex(ctx.get(), kind, nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                               reinterpret_cast<const unsigned char*>(iv.data())), 1);
  EXPECT_EQ(EVP_DecryptUpdate(ctx.get(), o, &len, reinterpret_cast<const unsigned char*>(cipher.data()),
                              static_cast<int>(cipher.size())), 1);
  // The last block is held back until here, where its padding is checked and removed. For the
  // 21-byte payload below, the update gives 16 bytes and this call the remaining 5.
  EXPECT_EQ(EVP_DecryptFinal_ex(ctx.get(), o + len, &tail), 1);
  out.resize(static_cast<size_t>(len + tail));
  return out;
}

// The characters of the key text are the AES key as they stand, with no derivation and no hex
// decoding, so 16, 24 and 32 characters select the three key sizes.
TEST(EncryptionHelper, EncryptStringAesIsIvThenCiphertextUnderTheKeyTextBytes) {
  const std::string payload = R"({"a":"1","nonce":"7"})";
  for (const std::string& keyText : {std::string(16, 'k'), std::string(24, 'k'), std::string("0123456789abcdef0123456789ABCDEF")}) {
    SCOPED_TRACE(keyText.size());
    const std::string raw = crypto::Base64Decode(sheep::EncryptionHelperScript::EncryptStringAes(payload, keyText));
    // For 21 bytes of payload this is 16 for the IV plus two blocks, 48 in total.
    ASSERT_EQ(raw.size(), 16 + (payload.size() / 16 + 1) * 16);
    EXPECT_EQ(DecryptAesCbc(keyText, raw.substr(0, 16), raw.substr(16)), payload);
  }
  const std::string key(32, 'k');
  // The same input must give different output, which requires a fresh IV per call.
  EXPECT_NE(SecureStoreKeysScript::EncryptStringAes(payload, key), SecureStoreKeysScript::EncryptStringAes(payload, key));
  // An empty key and lengths just beside the accepted ones must be refused, not padded or cut to
  // fit.
  for (size_t bad : {0u, 15u, 31u, 33u})
    EXPECT_THROW(sheep::EncryptionHelperScript::EncryptStringAes(payload, std::string(bad, 'k')), crypto::CryptoError);
}

}  // namespace
