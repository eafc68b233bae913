#include "engine/native/key_store_bridge.h"

#include <nlohmann/json.hpp>
#include <openssl/crypto.h>

#include <stdexcept>

#include "engine/base/crypto.h"
#include "engine/platform/files.h"

namespace eng {
namespace {

constexpr size_t kKeyBytes = 32;
constexpr size_t kIvBytes = 16;
constexpr size_t kTagBytes = 32;

// Like the platform's authenticated modes, a wrong key or a changed text is
// refused instead of unwrapping to noise.
std::string Tag(const std::string& key, std::string_view iv, std::string_view cipher) {
  return crypto::HmacSha256(crypto::Sha256(key), std::string(iv) + std::string(cipher));
}

std::string ErrorAnswer(std::string_view what) { return std::string(kKeyAgentErrorPrefix) + " " + std::string(what); }

nlohmann::json ReadKeyFile(const std::filesystem::path& file) {
  if (!files::Exists(file)) return nlohmann::json::object();
  auto text = files::ReadAll(file);
  if (!text) throw std::runtime_error("key agent file cannot be read");
  auto doc = nlohmann::json::parse(*text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object() || (doc.contains("keys") && !doc["keys"].is_object()))
    throw std::runtime_error("key agent file is damaged");
  return doc;
}

}  // namespace

ScriptedKeyStoreBridge::ScriptedKeyStoreBridge(std::filesystem::path file) : file_(std::move(file)) {}

std::filesystem::path ScriptedKeyStoreBridge::File() const {
  return file_.empty() ? files::PersistentData() / kFileName : file_;
}

void ScriptedKeyStoreBridge::FailNext(KeyAgentCall call) { failNext_ = call; }

void ScriptedKeyStoreBridge::Enter(KeyAgentCall call, bool agentCall) {
  calls.push_back(call);
  if (failNext_ && (*failNext_ == KeyAgentCall::Any || *failNext_ == call)) {
    failNext_.reset();
    throw std::runtime_error("key agent call failed");
  }
  if (agentCall && refusal == Refusal::Throw) throw std::runtime_error("key agent refused the call");
}

std::optional<std::string> ScriptedKeyStoreBridge::LoadKey(std::string_view alias) const {
  auto doc = ReadKeyFile(File());
  if (!doc.contains("keys")) return std::nullopt;
  const auto& keys = doc["keys"];
  auto it = keys.find(std::string(alias));
  if (it == keys.end() || !it->is_string()) return std::nullopt;
  std::string key = crypto::Base64Decode(it->get<std::string>());
  if (key.size() != kKeyBytes) throw std::runtime_error("key agent file holds a damaged key");
  return key;
}

void ScriptedKeyStoreBridge::StoreKey(std::string_view alias, std::optional<std::string> key) {
  auto doc = ReadKeyFile(File());
  auto& keys = doc["keys"];
  if (!keys.is_object()) keys = nlohmann::json::object();
  if (key)
    keys[std::string(alias)] = crypto::Base64Encode(*key);
  else
    keys.erase(std::string(alias));
  files::WriteAtomic(File(), doc.dump(1));
}

void ScriptedKeyStoreBridge::LoseKey(std::string_view alias) { StoreKey(alias, std::nullopt); }

bool ScriptedKeyStoreBridge::HasKey(std::string_view alias) const { return LoadKey(alias).has_value(); }

int ScriptedKeyStoreBridge::ApiLevel() {
  // Read from the platform's build information, not from the agent.
  Enter(KeyAgentCall::ApiLevel, false);
  return apiLevel;
}

bool ScriptedKeyStoreBridge::KeyExists(std::string_view storeType, std::string_view alias) {
  Enter(KeyAgentCall::KeyExists);
  if (storeType != kPlatformKeyStoreType) throw std::runtime_error("no key store of that type");
  if (refusal == Refusal::ErrorAnswer) return false;
  return LoadKey(alias).has_value();
}

std::string ScriptedKeyStoreBridge::CreateKey(std::string_view alias) {
  Enter(KeyAgentCall::CreateKey);
  if (refusal == Refusal::ErrorAnswer) return ErrorAnswer("key generation is not available");
  try {
    StoreKey(alias, crypto::RandomBytes(kKeyBytes));
  } catch (const std::exception& e) {
    return ErrorAnswer(e.what());
  }
  return "key created";
}

std::string ScriptedKeyStoreBridge::Encrypt(std::string_view alias, std::string_view plainText) {
  Enter(KeyAgentCall::Encrypt);
  if (refusal == Refusal::ErrorAnswer) return ErrorAnswer("encryption is not available");
  try {
    auto key = LoadKey(alias);
    if (!key) return ErrorAnswer("no key under the alias");
    std::string iv = crypto::RandomBytes(kIvBytes);
    std::string cipher = crypto::AesCbcEncrypt(*key, iv, plainText);
    return crypto::Base64Encode(iv) + ":" + crypto::Base64Encode(cipher + Tag(*key, iv, cipher));
  } catch (const std::exception& e) {
    return ErrorAnswer(e.what());
  }
}

std::string ScriptedKeyStoreBridge::Decrypt(std::string_view alias, std::string_view part2, std::string_view part1) {
  Enter(KeyAgentCall::Decrypt);
  if (refusal == Refusal::ErrorAnswer) return ErrorAnswer("decryption is not available");
  try {
    auto key = LoadKey(alias);
    if (!key) return ErrorAnswer("no key under the alias");
    std::string iv = crypto::Base64Decode(part1);
    std::string sealed = crypto::Base64Decode(part2);
    if (sealed.size() < kTagBytes) return ErrorAnswer("wrapped text too short");
    std::string cipher = sealed.substr(0, sealed.size() - kTagBytes);
    std::string tag = Tag(*key, iv, cipher);
    if (CRYPTO_memcmp(tag.data(), sealed.data() + cipher.size(), kTagBytes) != 0)
      return ErrorAnswer("wrapped text does not belong to this key");
    return crypto::Base64Encode(crypto::AesCbcDecrypt(*key, iv, cipher));
  } catch (const std::exception& e) {
    return ErrorAnswer(e.what());
  }
}

std::string ScriptedKeyStoreBridge::AgentInfo() {
  Enter(KeyAgentCall::AgentInfo);
  if (refusal == Refusal::ErrorAnswer) return ErrorAnswer("no agent");
  return "scripted key agent";
}

std::string ScriptedKeyStoreBridge::KeyInfo(std::string_view alias) {
  Enter(KeyAgentCall::KeyInfo);
  if (refusal == Refusal::ErrorAnswer) return ErrorAnswer("no agent");
  return LoadKey(alias) ? "AES-256, software" : ErrorAnswer("no key under the alias");
}

bool ScriptedKeyStoreBridge::AgentFlag() {
  Enter(KeyAgentCall::AgentFlag);
  return refusal == Refusal::None;
}

int ScriptedKeyStoreBridge::GetNumber(int number) {
  Enter(KeyAgentCall::GetNumber);
  if (refusal == Refusal::ErrorAnswer) return -1;
  return number * 2;
}

}  // namespace eng
