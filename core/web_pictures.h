#pragma once
// One cached web picture (the result of a download and the entry of the saved
// index), and the fixed texts of the picture cache.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <string_view>

#include "engine/base/date_time.h"
#include "engine/base/json_fields.h"
#include "protocol/pictures.h"

namespace sheep {

struct GetImageFromURLResult {
  std::string image_url;
  std::string etag_cookie;           // entity tag of the last full download
  std::string last_modified_cookie;  // last-modified value of the last full download
  std::optional<std::string> cache_file_name;   // none until first written
  std::optional<std::string> privateForUserID;  // whose private picture this is
  eng::DateTime storeTime;      // device local; when the file was last written
  eng::DateTime lastCheckTime;  // device local; when the server last answered without error
  bool protocol_error = false;  // an answer other than 200 or 304
  bool other_error = false;     // no answer at all
  bool successful = false;      // decoded, or confirmed unchanged
  bool isPublic = false;
  bool isWebp = false;
  bool cache_in_memory = false;
  bool cache_in_disk = false;

  GetImageFromURLResult() = default;
  GetImageFromURLResult(std::string image_url, eng::DateTime storeTime, eng::DateTime lastCheckTime,
                        std::string etag_cookie, std::string last_modified_cookie, bool protocol_error,
                        bool other_error, bool successful, bool isPublic, std::optional<std::string> privateForUserID,
                        std::optional<std::string> cache_file_name, bool isWebp, bool cache_in_memory,
                        bool cache_in_disk)
      : image_url(std::move(image_url)),
        etag_cookie(std::move(etag_cookie)),
        last_modified_cookie(std::move(last_modified_cookie)),
        cache_file_name(std::move(cache_file_name)),
        privateForUserID(std::move(privateForUserID)),
        storeTime(storeTime),
        lastCheckTime(lastCheckTime),
        protocol_error(protocol_error),
        other_error(other_error),
        successful(successful),
        isPublic(isPublic),
        isWebp(isWebp),
        cache_in_memory(cache_in_memory),
        cache_in_disk(cache_in_disk) {}

  bool operator==(const GetImageFromURLResult&) const = default;
};
ENG_JSON_FIELDS(GetImageFromURLResult, image_url, etag_cookie, last_modified_cookie, cache_file_name,
                privateForUserID, storeTime, lastCheckTime, protocol_error, other_error, successful, isPublic, isWebp,
                cache_in_memory, cache_in_disk)

namespace web_pictures {

// An address starting with this is relative to the first usable website.
inline constexpr const char* kRelativeAddressMarker = "/";
// The same for the player's own picture, completed with the first configured website.
inline constexpr const char* kProfileRelativeAddressMarker = "/";
inline constexpr const char* kWebpExtension = ".webp";
inline constexpr double kRequestTimeoutSeconds = 10;

// Folders under the persistent data folder.
inline constexpr const char* kPrivateFolder = "image_cache_private";
inline constexpr const char* kPublicFolder = "image_cache_public";

// Cache file names: the address's stem kept to these characters and this
// length, then the separator, the time in Unix ms, the separator and a draw.
inline constexpr const char* kFileNameSeparator = "__";
inline constexpr size_t kMaxFileNameStem = 48;
inline constexpr size_t kMaxFileNameLength = 96;
inline constexpr const char* kEmptyStemName = "picture";
inline constexpr int kFileNameDrawEnd = 10000;  // draws 0..9999

// The clean-up at start: entries older than these go with their files.
inline constexpr double kMaxDaysSinceCheck = 30;
inline constexpr double kMaxDaysSinceStore = 60;

// The cookie pieces, each its prefix, the value and the separator.
using protocol::pictures::kCookieHeader;
using protocol::pictures::kCookieSeparator;
using protocol::pictures::kGuestTokenCookie;
using protocol::pictures::kIdentityTokenCookie;
using protocol::pictures::kUserIdCookie;
// Conditional requests and the answer's validators.
using protocol::pictures::kETagHeader;
using protocol::pictures::kIfModifiedSinceHeader;
using protocol::pictures::kIfNoneMatchHeader;
using protocol::pictures::kLastModifiedHeader;

// True for a name this cache could have made: the allowed characters only,
// not empty, within the length cap; so it can never leave its folder.
bool IsCacheFileName(std::string_view name);
// The last segment of the address's path, percent-decoded; "" when none.
std::string LastPathSegment(std::string_view image_url);
// A new cache file name for a picture address (see above).
std::string MakeCacheFileName(std::string_view image_url, int64_t unix_ms, int draw);

}  // namespace web_pictures

}  // namespace sheep
