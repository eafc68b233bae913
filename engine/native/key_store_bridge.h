#pragma once
// The bridge to the platform's key agent: the side of the app that keeps keys
// in the platform key store and wraps (encrypts) and unwraps short texts with
// them. Callers find the registered one through Natives::Get<KeyStoreBridge>().
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

// Answers of the agent that start with this text are failures, not results.
inline constexpr std::string_view kKeyAgentErrorPrefix = "KEY_AGENT_ERROR:";
// The platform key store the agent's keys live in.
inline constexpr std::string_view kPlatformKeyStoreType = "AndroidKeyStore";

class KeyStoreBridge {
 public:
  virtual ~KeyStoreBridge() = default;

  // Every call may throw when the platform side cannot be reached or refuses.
  // No call puts a key, a plain text or a wrapped text into an exception message.

  // The platform's API level.
  virtual int ApiLevel() = 0;
  // Opens the key store of that type and looks up the entry of the alias.
  virtual bool KeyExists(std::string_view storeType, std::string_view alias) = 0;
  // Creates (or replaces) the key under the alias; the answer is the agent's
  // status text, error-prefixed on failure.
  virtual std::string CreateKey(std::string_view alias) = 0;
  // Wraps the text with the alias's key: "part1:part2", or an error-prefixed text.
  virtual std::string Encrypt(std::string_view alias, std::string_view plainText) = 0;
  // Takes the two parts of Encrypt's answer in reverse order; answers the
  // Base64 of the wrapped text, or an error-prefixed text.
  virtual std::string Decrypt(std::string_view alias, std::string_view part2, std::string_view part1) = 0;
  // Diagnostics.
  virtual std::string AgentInfo() = 0;
  virtual std::string KeyInfo(std::string_view alias) = 0;
  virtual bool AgentFlag() = 0;
  // Echo test of the bridge: the agent answers a number derived from the argument.
  virtual int GetNumber(int number) = 0;
};

enum class KeyAgentCall { Any, ApiLevel, KeyExists, CreateKey, Encrypt, Decrypt, AgentInfo, KeyInfo, AgentFlag, GetNumber };

// Stand-in for the platform agent: keys are random AES-256 keys, one per
// alias, kept in a JSON file readable by the owner only, so wrapped texts
// survive restarts and a lost key really cannot unwrap.
class ScriptedKeyStoreBridge : public KeyStoreBridge {
 public:
  static constexpr const char* kFileName = "key_agent_keys.json";

  // An empty path means <persistent data folder>/kFileName, looked up at every call.
  explicit ScriptedKeyStoreBridge(std::filesystem::path file = {});

  enum class Refusal {
    None,
    Throw,        // every agent call throws (the API level still answers)
    ErrorAnswer,  // the agent answers with error texts and holds no key
  };

  // Switches.
  int apiLevel = 30;
  Refusal refusal = Refusal::None;
  // The next call of that kind (of any kind for Any) throws, once.
  void FailNext(KeyAgentCall call = KeyAgentCall::Any);
  // Drops the key under the alias, as after a device reset of the key store.
  void LoseKey(std::string_view alias);
  bool HasKey(std::string_view alias) const;

  // Every call in order, for tests that check what was tried.
  std::vector<KeyAgentCall> calls;

  int ApiLevel() override;
  bool KeyExists(std::string_view storeType, std::string_view alias) override;
  std::string CreateKey(std::string_view alias) override;
  std::string Encrypt(std::string_view alias, std::string_view plainText) override;
  std::string Decrypt(std::string_view alias, std::string_view part2, std::string_view part1) override;
  std::string AgentInfo() override;
  std::string KeyInfo(std::string_view alias) override;
  bool AgentFlag() override;
  int GetNumber(int number) override;

 private:
  std::filesystem::path File() const;
  // Throws on a key file that exists but cannot be read, so a broken file is
  // never overwritten by a fresh one.
  std::optional<std::string> LoadKey(std::string_view alias) const;
  void StoreKey(std::string_view alias, std::optional<std::string> key);
  // Records the call, then throws when it was told to fail.
  void Enter(KeyAgentCall call, bool agentCall = true);

  std::filesystem::path file_;
  std::optional<KeyAgentCall> failNext_;
};

}  // namespace eng
