/*
 * Finds the passphrase the saves are encrypted with and leaves it in saveDataCustomEncryptionKey,
 * with currentStoreType telling which source gave it. InitializeKeyStore drives this: the platform
 * path ends in a passphrase, in a request to hold back, or in nothing, and nothing leads to the
 * fallback. The platform path makes sure of a key under the alias, then unwraps the stored
 * passphrase or creates, wraps and stores a new one. Three preferences carry the state from run to
 * run: the wrapped passphrase, the encrypted filler and the fallback marker. Once the marker is
 * set, later runs skip the platform path. Last, a callback gives SaveSystem the device's other
 * passphrases, so that older saves still open.
 */
#include "core/secure_store_keys_script.h"

#include <memory>
#include <stdexcept>

#include "core/encryption_helper_script.h"
#include "core/save_system.h"
#include "engine/base/crypto.h"
#include "engine/core/log.h"
#include "engine/native/device_info.h"
#include "engine/native/key_store_bridge.h"
#include "engine/native/natives.h"
#include "engine/platform/prefs.h"
#include "engine/runtime/random_sources.h"
#include "engine/text/utf8.h"

// Nothing secret reaches the log here: no passphrase, filler, wrapped text,
// device id or agent answer. Bridge errors are logged by their message, which
// the bridge keeps free of secrets.

namespace sheep {
namespace {

using eng::Log;
using eng::Prefs;
namespace crypto = eng::crypto;

// Throws instead of returning null, so a missing bridge takes the same catch blocks as a failing
// bridge call.
std::shared_ptr<eng::KeyStoreBridge> Bridge() {
  auto bridge = eng::Natives::Get<eng::KeyStoreBridge>();
  if (!bridge) throw std::runtime_error("no key-store bridge registered");
  return bridge;
}

// The agent reports a refusal as ordinary text with this prefix, not as an exception, so wrapping,
// unwrapping and key creation need this test as well as their catch.
bool IsAgentError(std::string_view answer) { return answer.starts_with(eng::kKeyAgentErrorPrefix); }

bool IsValidUtf8(std::string_view text) {
  static constexpr std::string_view kEncodedReplacement = "\xEF\xBF\xBD";
  for (size_t pos = 0; pos < text.size();) {
    const auto step = eng::DecodeUtf8(text, pos);
    // A replacement character from the decoder can mean malformed bytes or a real U+FFFD in the
    // text. Only the real one is spelled EF BF BD in the input, so the raw bytes tell the two
    // apart.
    if (step.codePoint == eng::kReplacementChar && text.substr(pos, 3) != kEncodedReplacement) return false;
    pos += step.length;
  }
  return true;
}

// The first n characters, or nullopt when the text has fewer.
std::optional<std::string> Utf8Prefix(std::string_view text, int n) {
  // Counts characters but cuts by bytes, so a multi-byte character is not split. For "aéb" and n =
  // 2, pos goes 0, 1, 3 and the result is the first three bytes. A text of exactly n characters is
  // accepted.
  size_t pos = 0;
  for (int i = 0; i < n; ++i) {
    if (pos >= text.size()) return std::nullopt;
    pos += eng::DecodeUtf8(text, pos).length;
  }
  return std::string(text.substr(0, pos));
}

// "first:second", each part non-empty; anything else cannot have come from the agent.
std::optional<std::pair<std::string, std::string>> SplitWrapped(const std::string& wrapped) {
  const auto colon = wrapped.find(':');
  // Exactly one colon is allowed: "a:b" passes, while "ab" and "a:b:c" are refused here and "a:"
  // by the test for empty parts.
  if (colon == std::string::npos || wrapped.find(':', colon + 1) != std::string::npos) return std::nullopt;
  std::string first = wrapped.substr(0, colon), second = wrapped.substr(colon + 1);
  if (first.empty() || second.empty()) return std::nullopt;
  return std::make_pair(std::move(first), std::move(second));
}

void LogBridgeError(std::string_view call, const std::exception& e) {
  Log::Error("Key store: " + std::string(call) + " failed: " + e.what());
}

// The stored fallback filler; none when there is none, or (with the reason in
// why) when it cannot be read.
std::optional<std::string> StoredFiller(std::string_view fillerPassphrase, std::string* why = nullptr) {
  // A missing filler leaves why untouched, while an unreadable one fills it. UseFallback relies on
  // that difference to decide whether a stored value has to be deleted.
  if (!Prefs::Has(SecureStoreKeysScript::kFillerPref)) return std::nullopt;
  try {
    std::string filler = SecureStoreKeysScript::DecryptWithPassphrase(
        Prefs::GetString(SecureStoreKeysScript::kFillerPref), fillerPassphrase);
    // An empty filler is sent through the catch below, so it counts as unreadable and not as
    // absent.
    if (filler.empty()) throw crypto::CryptoError("the stored filler is empty");
    return filler;
  } catch (const std::exception& e) {
    if (why) *why = e.what();
    return std::nullopt;
  }
}

}  // namespace

std::string SecureStoreKeysScript::KeyAlias() const {
  // The stored passphrase is unwrapped under this alias, so the alias must come out the same on
  // every run; appid therefore has to be set before InitializeKeyStore and stay the same.
  return std::string(kAliasPrefix) + appid + std::string(kAliasSuffix);
}

void SecureStoreKeysScript::InitializeKeyStore() {
  KeystoreResult result;
  // An exception in this block ends in an empty result and so in the fallback. With the marker
  // present the result also stays empty, which keeps a device on the fallback once it has used it.
  try {
    if (appid.empty()) Log::Warn("Key store: no app id set; the key alias is built without it");
    const std::string alias = KeyAlias();
    Log::Info("Key store: operating system " + eng::Device().operatingSystem);
    if (Prefs::Has(kFallbackMarkerPref))
      Log::Info("Key store: this device uses the fallback passphrase");
    else
      result = PassphraseFromKeystore(alias);
  } catch (const std::exception& e) {
    Log::Error(std::string("Key store: platform key store failed: ") + e.what());
    result = {};
  } catch (...) {
    Log::Error("Key store: platform key store failed");
    result = {};
  }

  if (result.passphrase) {
    saveDataCustomEncryptionKey = std::move(*result.passphrase);
    currentStoreType = secureKeyStoreType::AndroidKeystore;
    Log::Info("Key store: save passphrase obtained from the platform key store");
  } else if (result.holdBack) {
    HoldBack();
  } else {
    UseFallback();
  }
  // A save written with the other passphrase of this device (before the
  // fallback, or by a run whose key agent failed) must still open.
  SaveSystem::SetOtherPassphrases([self = eng::Ref<SecureStoreKeysScript>(this)] {
    // The callback may be run after this component is gone, so it holds a Ref and gives no
    // passphrases once that is empty.
    return self ? self->OtherSavePassphrases() : std::vector<std::string>{};
  });
  initialized = true;
}

std::vector<std::string> SecureStoreKeysScript::OtherSavePassphrases() {
  std::vector<std::string> found;
  try {
    // Read only: a run that does not use the platform key store neither
    // creates a key nor changes the stored wrapped text.
    if (currentStoreType != secureKeyStoreType::AndroidKeystore && !Prefs::GetString(kWrappedKeyPref).empty()) {
      if (auto passphrase = UnwrapStoredPassphrase(KeyAlias())) found.push_back(std::move(*passphrase));
    }
    // The source this run already uses is skipped, since its passphrase is the one that has just
    // failed to open the save. After saveSystemFallback both sources are tried.
    if (currentStoreType != secureKeyStoreType::deviceUniqueIdentifierUsed) {
      if (auto fallback = StoredFallbackPassphrase()) found.push_back(std::move(*fallback));
    }
  } catch (const std::exception& e) {
    // Passphrases found before the exception stay in the list, so an error at the fallback still
    // offers the key store's one.
    Log::Error(std::string("Key store: earlier save passphrases not available: ") + e.what());
  }
  return found;
}

std::optional<std::string> SecureStoreKeysScript::StoredFallbackPassphrase() {
  const auto prefix = Utf8Prefix(eng::Device().uniqueId, kDeviceIdPrefixLength);
  const auto filler = StoredFiller(settings.keyStoreFillerPassphrase);
  if (!prefix || !filler) return std::nullopt;
  // Must join the same parts in the same order as UseFallback, or saves from fallback runs would
  // not open: 15 characters of device id, the filler (5 characters when created here), then the
  // suffix.
  return *prefix + *filler + settings.keyStoreFallbackSuffix;
}

bool SecureStoreKeysScript::SavesNeedALostPassphrase() {
  std::vector<std::string> known;
  // The wrapped passphrase is not among the known ones: callers ask when its text is absent or
  // when its key has just been replaced. The default passphrase needs no entry, as
  // HoldsCopyNoneOpens tries it itself.
  if (auto fallback = StoredFallbackPassphrase()) known.push_back(std::move(*fallback));
  return SaveSystem::HoldsCopyNoneOpens(known);
}

void SecureStoreKeysScript::HoldBack() {
  // An empty key makes SaveSystem use its default passphrase.
  saveDataCustomEncryptionKey.clear();
  currentStoreType = secureKeyStoreType::saveSystemFallback;
  Log::Warn("Key store: saves are here that no stored passphrase opens; none replaces theirs, and this run "
            "saves with the save system's own passphrase");
}

std::optional<std::string> SecureStoreKeysScript::UnwrapStoredPassphrase(const std::string& alias) {
  const auto parts = SplitWrapped(Prefs::GetString(kWrappedKeyPref));
  if (!parts) {
    Log::Error("Key store: the stored wrapped passphrase is not in two parts");
    return std::nullopt;
  }
  // The stored text is "first:second", but the second part is passed first, in the order
  // UnwrapWithKeystore hands them to the bridge.
  auto unwrapped = UnwrapWithKeystore(alias, parts->second, parts->first);
  // An empty text counts as a failure, because SaveSystem would take an empty key for its default
  // passphrase.
  if (!unwrapped || unwrapped->empty()) {
    Log::Error("Key store: the stored wrapped passphrase cannot be unwrapped");
    return std::nullopt;
  }
  return unwrapped;
}

SecureStoreKeysScript::KeystoreResult SecureStoreKeysScript::PassphraseFromKeystore(const std::string& alias) {
  const int level = GetAndroidApiLevel();
  // Must come before the level comparison, since -1 is also below 26 and would otherwise end in
  // the fallback. A known level of 25 does end there, and the marker then makes that permanent.
  if (level == -1) {
    Log::Warn("Key store: API level unknown (-1); trying the platform key store");
  } else if (level < kFirstKeystoreApiLevel) {
    Log::Error("Key store: API level " + std::to_string(level) + " has no usable platform key store");
    return {};
  }

  QueryKeyAgentInfo();
  switch (LookUpKey(alias)) {
    case KeyLookup::Found:
      break;
    case KeyLookup::Failed:
      // Creating a key now could replace one that exists, and deleting the
      // wrapped passphrase would lose it for good: leave both alone.
      Log::Error("Key store: key lookup failed; key and wrapped passphrase left untouched");
      return {};
    case KeyLookup::Missing: {
      // A lookup that misses a key which still unwraps the stored passphrase
      // was wrong; a new key would replace the one that holds the saves.
      if (!Prefs::GetString(kWrappedKeyPref).empty() && UnwrapStoredPassphrase(alias)) {
        Log::Warn("Key store: the key lookup missed an existing key; it is kept");
        break;
      }
      // If creation reports an error but the next lookup finds a key, that key may be the earlier
      // one, so created stays false and the wrapped text is kept.
      const bool created = !IsAgentError(CreateKeystoreKey(alias));
      // The lookup decides, not the creation answer; a failed lookup counts here as no key.
      if (LookUpKey(alias) != KeyLookup::Found) {
        // The wrapped passphrase stays: the key may answer again in a later run.
        Log::Error("Key store: the platform key could not be created");
        return {};
      }
      // A passphrase wrapped by an earlier key can no longer be unwrapped;
      // it goes only when no save still needs it.
      if (created) {
        if (SavesNeedALostPassphrase()) return {.holdBack = true};
        // With the text gone, the test for an empty preference further down chooses
        // CreateStoredPassphrase instead of unwrapping old text with the new key.
        Prefs::Delete(kWrappedKeyPref);
      }
      break;
    }
  }

  QueryKeyAgentInfo();
  QueryKeystoreKeyInfo(alias);
  QueryKeyAgentFlag();

  if (Prefs::GetString(kWrappedKeyPref).empty()) return CreateStoredPassphrase(alias);
  // When unwrapping fails, the passphrase is empty and holdBack false, so the caller uses the
  // fallback. The wrapped text stays stored, and OtherSavePassphrases can try it again later.
  return {.passphrase = UnwrapStoredPassphrase(alias)};
}

SecureStoreKeysScript::KeystoreResult SecureStoreKeysScript::CreateStoredPassphrase(const std::string& alias) {
  // Damaged preferences lose the wrapped text, not the saves it opens: a new
  // passphrase stored now would leave those saves unopenable for good.
  if (SavesNeedALostPassphrase()) return {.holdBack = true};
  Log::Info("Key store: bridge number test answered " + std::to_string(TestWithGetNumber(10)));
  const std::string candidate = RandomKeyString(kPassphraseLength);
  if (candidate.empty()) {
    Log::Error("Key store: no random passphrase");
    return {};
  }
  // The candidate is wrapped, split and unwrapped again before anything is stored, so a failure on
  // the way leaves the preferences as they were.
  const auto wrapped = WrapWithKeystore(alias, candidate);
  if (!wrapped || wrapped->empty()) return {};
  const auto parts = SplitWrapped(*wrapped);
  if (!parts) {
    Log::Error("Key store: the key agent's wrapped text is not in two parts");
    return {};
  }
  auto unwrapped = UnwrapWithKeystore(alias, parts->second, parts->first);
  if (!unwrapped || unwrapped->empty()) return {};
  // An agent that does not give back what it wrapped would lose the saves of a later run.
  if (*unwrapped != candidate) {
    Log::Error("Key store: the key agent did not unwrap what it wrapped");
    return {};
  }
  Prefs::SetString(kWrappedKeyPref, *wrapped);
  Prefs::Save();
  // Reading it back catches a text that was not kept. Saves written with its passphrase could not
  // be opened by the next run, so the fallback is used instead.
  if (Prefs::GetString(kWrappedKeyPref).empty()) {
    Log::Error("Key store: the wrapped passphrase could not be stored");
    return {};
  }
  Log::Info("Key store: new save passphrase created and stored wrapped");
  return {.passphrase = std::move(unwrapped)};
}

void SecureStoreKeysScript::UseFallback() {
  Log::Warn("Key store: using the device identifier fallback");
  saveDataCustomEncryptionKey.clear();
  try {
    const auto prefix = Utf8Prefix(eng::Device().uniqueId, kDeviceIdPrefixLength);
    if (!prefix) {
      // The marker is set without a device id too, so that later runs do not switch to a key store
      // passphrase after saves were made with the default one.
      Prefs::SetString(kFallbackMarkerPref, kFallbackMarker);
      Prefs::Save();
      currentStoreType = secureKeyStoreType::saveSystemFallback;
      Log::Warn("Key store: no usable device identifier; the save system's own passphrase applies");
      return;
    }

    std::string why;
    // Missing and unreadable fillers both become an empty string, which leads to a new filler
    // below; only the unreadable one also sets why.
    std::string filler = StoredFiller(settings.keyStoreFillerPassphrase, &why).value_or("");
    if (!why.empty()) {
      Log::Error("Key store: stored filler unreadable (" + why + "); a new one replaces it");
      Prefs::Delete(kFillerPref);
    }
    if (filler.empty()) {
      // The length is 20 - 15 = 5 characters, which brings prefix and filler together to 20.
      filler = RandomKeyString(kFallbackBodyLength - kDeviceIdPrefixLength);
      if (filler.empty()) throw crypto::CryptoError("no random filler");
      Prefs::SetString(kFillerPref, EncryptWithPassphrase(filler, settings.keyStoreFillerPassphrase));
    }

    saveDataCustomEncryptionKey = *prefix + filler + settings.keyStoreFallbackSuffix;
    Prefs::SetString(kFallbackMarkerPref, kFallbackMarker);
    currentStoreType = secureKeyStoreType::deviceUniqueIdentifierUsed;
    // Marker and filler must outlast this run, or the next one builds another passphrase.
    Prefs::Save();
    Log::Info("Key store: fallback passphrase ready");
  } catch (const std::exception& e) {
    Log::Error(std::string("Key store: fallback failed (") + e.what() + "); the save system's own passphrase applies");
    // The exception may come after the passphrase was built, so it is cleared: a run must not save
    // with a passphrase whose filler may not be stored.
    saveDataCustomEncryptionKey.clear();
    currentStoreType = secureKeyStoreType::saveSystemFallback;
    Prefs::SetString(kFallbackMarkerPref, kFallbackMarker);
    Prefs::Save();
  }
}

// Has no catch, so an error here leaves PassphraseFromKeystore and reaches InitializeKeyStore,
// which goes on to the fallback.
int SecureStoreKeysScript::GetAndroidApiLevel() { return Bridge()->ApiLevel(); }

SecureStoreKeysScript::KeyLookup SecureStoreKeysScript::LookUpKey(const std::string& alias) {
  try {
    return Bridge()->KeyExists(eng::kPlatformKeyStoreType, alias) ? KeyLookup::Found : KeyLookup::Missing;
  } catch (const std::exception& e) {
    LogBridgeError("key lookup", e);
    // Failed is kept apart from Missing because Missing leads to creating a key, which could
    // replace one that exists.
    return KeyLookup::Failed;
  }
}

bool SecureStoreKeysScript::KeyExistsInKeystore(const std::string& alias) {
  return LookUpKey(alias) == KeyLookup::Found;
}

std::string SecureStoreKeysScript::CreateKeystoreKey(const std::string& alias) {
  try {
    std::string answer = Bridge()->CreateKey(alias);
    if (IsAgentError(answer)) Log::Error("Key store: key creation refused by the key agent");
    return answer;
  } catch (const std::exception& e) {
    LogBridgeError("key creation", e);
    // Shaping the exception as an agent error lets the caller detect both kinds of failure with
    // IsAgentError alone.
    return std::string(eng::kKeyAgentErrorPrefix) + " key creation failed";
  }
}

std::optional<std::string> SecureStoreKeysScript::WrapWithKeystore(const std::string& alias, const std::string& text) {
  try {
    std::string answer = Bridge()->Encrypt(alias, text);
    if (IsAgentError(answer)) {
      Log::Error("Key store: wrapping refused by the key agent");
      return std::nullopt;
    }
    return answer;
  } catch (const std::exception& e) {
    LogBridgeError("wrapping", e);
    return std::nullopt;
  }
}

std::optional<std::string> SecureStoreKeysScript::UnwrapWithKeystore(const std::string& alias,
                                                                     const std::string& secondPart,
                                                                     const std::string& firstPart) {
  try {
    const std::string answer = Bridge()->Decrypt(alias, secondPart, firstPart);
    if (IsAgentError(answer)) {
      Log::Error("Key store: unwrapping refused by the key agent");
      return std::nullopt;
    }
    // The bridge takes plain text for wrapping but answers unwrapping in Base64, so the answer is
    // decoded before CreateStoredPassphrase compares it with its candidate.
    std::string text = crypto::Base64Decode(answer);
    if (!IsValidUtf8(text)) {
      Log::Error("Key store: unwrapped text is not UTF-8");
      return std::nullopt;
    }
    return text;
  } catch (const std::exception& e) {
    LogBridgeError("unwrapping", e);
    return std::nullopt;
  }
}

// This query and the next two log bridge errors and give an empty or false answer, so a failure in
// them does not push PassphraseFromKeystore into the fallback.
std::string SecureStoreKeysScript::QueryKeyAgentInfo() {
  try {
    return Bridge()->AgentInfo();
  } catch (const std::exception& e) {
    LogBridgeError("agent info", e);
    return {};
  }
}

std::string SecureStoreKeysScript::QueryKeystoreKeyInfo(const std::string& alias) {
  try {
    return Bridge()->KeyInfo(alias);
  } catch (const std::exception& e) {
    LogBridgeError("key info", e);
    return {};
  }
}

bool SecureStoreKeysScript::QueryKeyAgentFlag() {
  try {
    return Bridge()->AgentFlag();
  } catch (const std::exception& e) {
    LogBridgeError("agent flag", e);
    return false;
  }
}

int SecureStoreKeysScript::TestWithGetNumber(int number) {
  try {
    return Bridge()->GetNumber(number);
  } catch (const std::exception& e) {
    LogBridgeError("number test", e);
    return -1;
  }
}

std::string SecureStoreKeysScript::RandomKeyString(int n) {
  // Stops a negative n before the casts to size_t would turn it into a huge length. For n = 24, 24
  // bytes give 32 Base64 characters, of which the first 24 are kept.
  if (n <= 0) return {};
  // Base64 of n bytes is longer than n characters, so no padding survives the cut.
  return crypto::Base64Encode(RandomBytes(static_cast<size_t>(n))).substr(0, static_cast<size_t>(n));
}

std::string SecureStoreKeysScript::RandomBytes(size_t n) { return eng::SecureRandomBytes(n); }

std::string SecureStoreKeysScript::DeriveKeyPbkdf2(std::string_view passphrase, std::string_view salt, int length) {
  // The iteration count is not stored with the text, so changing it makes fillers already stored
  // undecryptable.
  return crypto::Pbkdf2HmacSha256(passphrase, salt, kPbkdf2Iterations, length);
}

std::string SecureStoreKeysScript::EncryptWithPassphrase(std::string_view text, std::string_view passphrase) {
  const std::string salt = RandomBytes(kSaltLength);
  const std::string iv = RandomBytes(kIvLength);
  // DecryptWithPassphrase cuts at fixed offsets, so a short salt or IV would shift everything
  // after it.
  if (salt.size() != static_cast<size_t>(kSaltLength) || iv.size() != static_cast<size_t>(kIvLength))
    throw crypto::CryptoError("random source gave too few bytes");
  const std::string key = DeriveKeyPbkdf2(passphrase, salt, kKeySize / 8);
  // Salt and IV travel in front of the ciphertext, so the passphrase alone is enough to decrypt. A
  // 5-character filler pads to one 16-byte block: 16 + 16 + 16 = 48 bytes, or 64 Base64
  // characters.
  return crypto::Base64Encode(salt + iv + crypto::AesCbcEncrypt(key, iv, text));
}

std::string SecureStoreKeysScript::DecryptWithPassphrase(std::string_view base64Text, std::string_view passphrase) {
  const std::string raw = crypto::Base64Decode(base64Text);
  // Guarantees the 32 bytes that the substr calls below cut off. Exactly 32 bytes pass with an
  // empty ciphertext, which is left to AesCbcDecrypt.
  if (raw.size() < static_cast<size_t>(kSaltLength + kIvLength))
    throw crypto::CryptoError("encrypted text is shorter than its salt and IV");
  const std::string_view all(raw);
  const std::string key = DeriveKeyPbkdf2(passphrase, all.substr(0, kSaltLength), kKeySize / 8);
  std::string text = crypto::AesCbcDecrypt(key, all.substr(kSaltLength, kIvLength), all.substr(kSaltLength + kIvLength));
  // A wrong passphrase can by chance give valid padding, so the UTF-8 test is a second check on
  // the result. StoredFiller catches this exception and treats the filler as unreadable.
  if (!IsValidUtf8(text)) throw crypto::CryptoError("decrypted text is not UTF-8 (wrong passphrase?)");
  return text;
}

std::string SecureStoreKeysScript::EncryptStringAes(std::string_view text, std::string_view keyText) {
  return EncryptionHelperScript::EncryptStringAes(text, keyText);
}

}  // namespace sheep
