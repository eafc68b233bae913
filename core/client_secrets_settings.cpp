/*
 * Reads the one-time code's secret and time step from the settings file and turns a moment into a
 * code with them. Load hands back usable settings whatever the file holds, and
 * OneTimeCodeGenerator keeps its own copy of both values, so a later change to the settings does
 * not reach it.
 */
#include "core/client_secrets_settings.h"

#include <stdexcept>

#include "core/save_settings.h"
#include "engine/base/totp.h"
#include "engine/core/log.h"
#include "engine/platform/files.h"

namespace sheep {

namespace {

// A day is far longer than any poll's round trip; longer steps would let a code live too long.
constexpr int64_t kMaxStepSeconds = 24 * 60 * 60;

}  // namespace

std::filesystem::path ClientSecretsSettings::DefaultPath() {
  return eng::files::PersistentData() / SaveSettings::kFileName;
}

ClientSecretsSettings ClientSecretsSettings::Load(const std::filesystem::path& file) {
  ClientSecretsSettings settings;
  if (!eng::files::Exists(file)) return settings;
  const std::string where = "Settings file " + file.filename().string();
  const auto text = eng::files::ReadAll(file);
  if (!text) {
    eng::Log::Warn(where + " could not be read; using the built-in one-time code settings");
    return settings;
  }
  auto doc = eng::json::Json::parse(*text, nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded() || !doc.is_object()) {
    eng::Log::Warn(where + " is not a JSON object; using the built-in one-time code settings");
    return settings;
  }
  // Starts from the defaults, so an absent member passes the tests below unchanged. The separate
  // copy lets each value be judged alone: a step of 0 is refused while a good secret beside it
  // still counts.
  ClientSecretsSettings read = settings;
  if (!eng::json::ReadLenient(doc, read, [&](const std::string& message) {
        eng::Log::Warn(where + ": skipped " + message);
      }))
    return settings;
  if (read.generalInfoCodeSecret.empty())
    eng::Log::Warn(where + ": generalInfoCodeSecret is empty; keeping the default");
  else
    settings.generalInfoCodeSecret = read.generalInfoCodeSecret;
  if (read.generalInfoCodeStepSeconds < 1 || read.generalInfoCodeStepSeconds > kMaxStepSeconds)
    eng::Log::Warn(where + ": generalInfoCodeStepSeconds is out of range; keeping the default");
  else
    settings.generalInfoCodeStepSeconds = read.generalInfoCodeStepSeconds;
  return settings;
}

// Checks the step again for callers that do not come through Load: the time is divided by it, so
// it must be at least 1.
OneTimeCodeGenerator::OneTimeCodeGenerator(std::string secret, int64_t stepSeconds)
    : secret_(std::move(secret)), step_(stepSeconds < 1 ? kDefaultGeneralInfoCodeStepSeconds : stepSeconds) {}

std::string OneTimeCodeGenerator::CodeAt(int64_t unixSeconds) const {
  if (unixSeconds < 0) return {};
  return eng::Totp::Generate(secret_, unixSeconds, kGeneralInfoCodeDigits, step_, eng::TotpAlgorithm::Sha256);
}

}  // namespace sheep
