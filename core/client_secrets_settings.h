#pragma once
// The shared secret and time step of the general-info poll's one-time code,
// read from the client's settings file instead of being fixed in the code. The
// defaults are the protocol's.
//
// File: the same client_settings.json as SaveSettings, with any of
//   {"generalInfoCodeSecret": "...", "generalInfoCodeStepSeconds": 30}
#include <cstdint>
#include <filesystem>
#include <string>

#include "engine/base/json_fields.h"
#include "protocol/common.h"

namespace sheep {

using protocol::kDefaultGeneralInfoCodeSecret;
using protocol::kDefaultGeneralInfoCodeStepSeconds;
using protocol::kGeneralInfoCodeDigits;

struct ClientSecretsSettings {
  std::string generalInfoCodeSecret = kDefaultGeneralInfoCodeSecret;
  int64_t generalInfoCodeStepSeconds = kDefaultGeneralInfoCodeStepSeconds;

  // <persistent data folder>/client_settings.json
  static std::filesystem::path DefaultPath();
  // Missing file: defaults, silently. Unreadable or broken file, or a member of
  // the wrong type, empty or out of range: that part keeps its default and a
  // warning names the file or the key (never a value).
  static ClientSecretsSettings Load(const std::filesystem::path& file);
  static ClientSecretsSettings Load() { return Load(DefaultPath()); }
};
ENG_JSON_FIELDS(ClientSecretsSettings, generalInfoCodeSecret, generalInfoCodeStepSeconds)

// RFC 6238 with HMAC-SHA-256, 10 digits, counted from the Unix epoch. Holds the
// secret: never log it or a code.
class OneTimeCodeGenerator {
 public:
  OneTimeCodeGenerator(std::string secret, int64_t stepSeconds);
  explicit OneTimeCodeGenerator(const ClientSecretsSettings& settings)
      : OneTimeCodeGenerator(settings.generalInfoCodeSecret, settings.generalInfoCodeStepSeconds) {}

  // Empty for a time before 1970.
  std::string CodeAt(int64_t unixSeconds) const;
  int64_t stepSeconds() const { return step_; }

 private:
  std::string secret_;
  int64_t step_;
};

}  // namespace sheep
