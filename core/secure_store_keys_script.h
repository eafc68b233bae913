#pragma once
// The save-key store: finds, once at the hub's creation, the passphrase the
// player data is saved with. On a platform key store (API level 26 and up) a
// random passphrase is kept wrapped by the platform key; when that cannot be
// used the device falls back for good to a passphrase made of the device id,
// a stored random filler and a suffix; when even that fails there is none and
// the save system's own passphrase applies.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/save_settings.h"
#include "engine/core/object.h"
#include "engine/scene/component.h"

namespace sheep {

class MainScript;

enum class secureKeyStoreType {
  Null = 0,  // not yet decided
  AndroidKeystore = 1,
  iOSKeychain = 2,  // not used on Android
  deviceUniqueIdentifierUsed = 3,
  saveSystemFallback = 4,
};

class SecureStoreKeysScript : public eng::Component {
 public:
  // Texts of the build. The preference keys and the alias are what stored
  // data relies on: changing one loses the passphrase of every device.
  static constexpr std::string_view kWrappedKeyPref = "securestore_wrapped_save_key";
  static constexpr std::string_view kFallbackMarkerPref = "securestore_fallback_marker";
  static constexpr std::string_view kFillerPref = "securestore_fallback_filler";
  static constexpr std::string_view kFallbackMarker = "device_identifier_fallback";
  static constexpr std::string_view kAliasPrefix = "sheepsave_";
  static constexpr std::string_view kAliasSuffix = "_savekey";

  static constexpr int kKeySize = 256;      // bits
  static constexpr int kBlockSize = 128;    // bits
  static constexpr int kSaltLength = 16;    // bytes
  static constexpr int kIvLength = kBlockSize / 8;
  static constexpr int kPbkdf2Iterations = 9584;
  static constexpr int kPassphraseLength = 24;
  static constexpr int kDeviceIdPrefixLength = 15;
  static constexpr int kFallbackBodyLength = 20;  // device id prefix + filler
  static constexpr int kFirstKeystoreApiLevel = 26;

  // Set in the scene.
  eng::Ref<MainScript> mainscript;
  std::string appid;     // the hub's appid; part of the key alias
  SaveSettings settings;  // filler passphrase and fallback suffix

  bool initialized = false;  // set at the end of InitializeKeyStore, on every path
  secureKeyStoreType currentStoreType = secureKeyStoreType::Null;
  std::string saveDataCustomEncryptionKey;  // empty when none was obtained

  // Never throws; the hub calls it once, at its creation. Also hands the
  // save system the other passphrases this device may have saved with.
  void InitializeKeyStore();

  std::string KeyAlias() const;

  // Bridge calls. GetAndroidApiLevel lets errors through; the others log
  // them and answer as their comment says.
  int GetAndroidApiLevel();
  bool KeyExistsInKeystore(const std::string& alias);  // errors: false
  std::string CreateKeystoreKey(const std::string& alias);  // errors: an error-prefixed text
  std::optional<std::string> WrapWithKeystore(const std::string& alias, const std::string& text);
  std::optional<std::string> UnwrapWithKeystore(const std::string& alias, const std::string& secondPart,
                                                const std::string& firstPart);
  std::string QueryKeyAgentInfo();
  std::string QueryKeystoreKeyInfo(const std::string& alias);
  bool QueryKeyAgentFlag();
  int TestWithGetNumber(int number);  // -1 when the call fails

  // n random bytes in Base64, cut to n characters: Base64 letters, digits,
  // "+" and "/" only, never ":".
  static std::string RandomKeyString(int n);

  // Base64(salt 16 | IV 16 | AES-256-CBC ciphertext of the UTF-8 text), the
  // key being PBKDF2-HMAC-SHA-256 of the passphrase and salt.
  static std::string EncryptWithPassphrase(std::string_view text, std::string_view passphrase);
  // Throws eng::crypto::CryptoError on text that is not Base64, shorter than
  // 32 bytes, of a wrong length or padding, or that does not decrypt to UTF-8.
  static std::string DecryptWithPassphrase(std::string_view base64Text, std::string_view passphrase);

  static std::string RandomBytes(size_t n);
  static std::string DeriveKeyPbkdf2(std::string_view passphrase, std::string_view salt, int length);
  static std::string EncryptStringAes(std::string_view text, std::string_view keyText);

 private:
  enum class KeyLookup { Found, Missing, Failed };
  KeyLookup LookUpKey(const std::string& alias);
  // What the platform path gave: a passphrase; else the fallback, or, with
  // holdBack, no passphrase at all for this run (see HoldBack).
  struct KeystoreResult {
    std::optional<std::string> passphrase;
    bool holdBack = false;
  };
  KeystoreResult PassphraseFromKeystore(const std::string& alias);
  // First use: a new passphrase, wrapped and stored, unless saves are here
  // that only a lost passphrase opens.
  KeystoreResult CreateStoredPassphrase(const std::string& alias);
  // Whether the saves hold a copy that none of the passphrases this device
  // still has opens (its wrapped text was lost with damaged preferences).
  bool SavesNeedALostPassphrase();
  // No passphrase, no fallback marker and nothing stored: the run saves with
  // the save system's own passphrase, and a later run whose preferences are
  // whole again still unwraps the passphrase those saves need.
  void HoldBack();
  // The stored wrapped passphrase, unwrapped; changes nothing stored.
  std::optional<std::string> UnwrapStoredPassphrase(const std::string& alias);
  void UseFallback();
  // The passphrases other than this run's that earlier runs may have saved
  // with: the key store's while its key and wrapped text exist, and the
  // fallback's while its filler is stored. Reads only; asked by the save
  // system when a save does not open with this run's passphrase.
  std::vector<std::string> OtherSavePassphrases();
  // The fallback passphrase while its filler is stored and the device id is long enough.
  std::optional<std::string> StoredFallbackPassphrase();
};

}  // namespace sheep
