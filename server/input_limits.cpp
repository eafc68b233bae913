#include "server/input_limits.h"

#include "protocol/account_info.h"
#include "protocol/application.h"
#include "protocol/common.h"
#include "protocol/identity.h"
#include "protocol/translations.h"
#include "protocol/web_pages.h"
#include "server/maintenance_routes.h"

namespace sheep::server {

namespace {

constexpr size_t kKiB = 1024;

// The longest field name on the wire is under 50 bytes.
constexpr size_t kNameBytes = 128;
// Ids, names, codes, our own tokens and the player's short texts (a
// translation suggestion, a user name) all fit with room.
constexpr size_t kDefaultBytes = 4 * kKiB;

const std::pair<const char*, size_t> kTable[] = {
    // Kept with every account and app record: short names and codes
    // ("com.tolvern.sheepflock", "public", "1.0.0", "ChineseSimplified").
    {protocol::kFieldAppId, 128},
    {protocol::kFieldAppVisibility, 64},
    {protocol::kFieldAppVersion, 64},
    {protocol::kFieldLanguage, 64},
    {protocol::web_pages::kFieldCookieConsent, 64},
    // Made by identity providers and push services, whose sizes are theirs:
    // a JWT with many claims passes 4 KiB. The push-token route keeps its own
    // tighter bound.
    {protocol::identity::kFieldIdpIdToken, 8 * kKiB},
    {protocol::identity::kFieldIdpAccessToken, 8 * kKiB},
    {protocol::account_info::kFieldPushToken, 8 * kKiB},
    // A whole game form, sealed and in base64: 4/3 of the form and then some.
    {protocol::application::kFieldGameClientPayload, 16 * kKiB},
    // Every text key the client lacks, as one JSON list: all the keys it
    // ships with make 14 KB.
    {protocol::translations::kFieldKeys, 64 * kKiB},
    // The control path's (tests only): a scripted answer body, and the
    // maintenance entries as a JSON list.
    {"body", 64 * kKiB},
    {kFieldMaintenanceEntries, 64 * kKiB},
};

FieldLimits MakeStandard() {
  FieldLimits limits{.nameBytes = kNameBytes, .defaultBytes = kDefaultBytes, .byName = {}};
  for (const auto& [name, bytes] : kTable) limits.byName.emplace(name, bytes);
  return limits;
}

}  // namespace

size_t FieldLimits::ValueLimit(std::string_view name) const {
  auto it = byName.find(name);
  return it != byName.end() ? it->second : defaultBytes;
}

const FieldLimits& StandardFieldLimits() {
  static const FieldLimits limits = MakeStandard();
  return limits;
}

std::optional<FieldPastLimit> FirstFieldPastLimit(const FieldLimits& limits,
                                                  const std::vector<std::pair<std::string, std::string>>& form) {
  for (const auto& [name, value] : form) {
    if (name.size() > limits.nameBytes)
      return FieldPastLimit{.nameTooLong = true, .name = {}, .limit = limits.nameBytes};
    const size_t limit = limits.ValueLimit(name);
    if (value.size() > limit) return FieldPastLimit{.nameTooLong = false, .name = name, .limit = limit};
  }
  return std::nullopt;
}

}  // namespace sheep::server
