// Pictures from the web: shown on picture elements, kept in a memory table for
// the run and in two disk folders (private and public) across runs, and
// revalidated with conditional requests. The player's tokens travel in a
// cookie only to our own sites over https, and only bytes that decoded are
// ever written to the cache.
#include "core/web_pictures.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>
#include <utility>

#include "core/main_script.h"
#include "core/own_site.h"
#include "core/player_data.h"
#include "core/user_base_functions_script.h"
#include "engine/base/uri.h"
#include "engine/core/log.h"
#include "engine/gfx/image_decode.h"
#include "engine/net/web_request.h"
#include "engine/platform/files.h"
#include "engine/runtime/engine.h"
#include "engine/ui/graphic.h"

namespace sheep {

namespace fs = std::filesystem;

namespace web_pictures {

namespace {

// The cleaning pattern: everything but these goes.
bool Allowed(char c) {
  // Plain range tests on ASCII keep the result independent of the locale, so accented letters and
  // other multi-byte characters are dropped.
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

// Dots and slashes do not pass, so a name cannot be ".." or lead to another folder. It also means
// cache files carry no extension, which is why the picture's format has to be remembered in
// isWebp.
bool IsCacheFileName(std::string_view name) {
  return !name.empty() && name.size() <= kMaxFileNameLength && std::all_of(name.begin(), name.end(), Allowed);
}

// The last segment of the address's path, decoded; "" when there is none.
std::string LastPathSegment(std::string_view image_url) {
  // An address that does not parse is cut at its query or fragment by hand. Decoding comes after
  // the split at the last slash, so an encoded slash inside the segment does not move the split. A
  // path ending in a slash gives an empty segment.
  std::string path;
  if (std::optional<eng::Uri> uri = eng::Uri::Parse(image_url)) {
    path = uri->path;
  } else {
    path = std::string(image_url.substr(0, image_url.find_first_of("?#")));
  }
  size_t slash = path.rfind('/');
  return eng::UrlDecode(slash == std::string::npos ? path : path.substr(slash + 1));
}

// The segment "My-cat%20pic.v2.jpg" decodes to "My-cat pic.v2.jpg", is cut at the first dot to
// "My-cat pic" and becomes the stem "My_cat_pic"; the time and the draw follow it. Time and draw
// keep pictures with equal stems apart.
std::string MakeCacheFileName(std::string_view image_url, int64_t unix_ms, int draw) {
  std::string segment = LastPathSegment(image_url);
  segment = segment.substr(0, segment.find('.'));
  std::string stem;
  for (char c : segment) {
    if (c == '-' || c == ' ') c = '_';
    if (Allowed(c)) stem += c;
    if (stem.size() == kMaxFileNameStem) break;
  }
  // Reached when the path has no last segment, when the segment starts with a dot, or when none of
  // its characters are allowed.
  if (stem.empty()) stem = kEmptyStemName;
  // Keeps the draw between 0 and kFileNameDrawEnd - 1, which bounds the number of digits it can
  // add to the name.
  draw = std::clamp(draw, 0, kFileNameDrawEnd - 1);
  return stem + kFileNameSeparator + std::to_string(unix_ms) + kFileNameSeparator + std::to_string(draw);
}

}  // namespace web_pictures

namespace {

using namespace web_pictures;
using Targets = std::vector<eng::Ref<eng::ui::RawImage>>;

// Device local time: the cache keeps its times for itself.
eng::DateTime LocalNow() {
  eng::DateTime utc = eng::Time::DeviceUtcNow();
  return eng::ToZone(utc, eng::Time::TimeZone()).value_or(utc.WithKind(eng::DateTime::Kind::Local));
}

const char* FolderFor(const GetImageFromURLResult& record) {
  return record.isPublic ? kPublicFolder : kPrivateFolder;
}

// Works on its own copy, so the caller's segment keeps its case. The unsigned char parameter
// matters because std::tolower is undefined for negative values other than EOF.
bool EndsWithWebp(std::string segment) {
  std::transform(segment.begin(), segment.end(), segment.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return segment.ends_with(kWebpExtension);
}

std::optional<eng::Image> Decode(std::string_view bytes, bool webp) {
  return webp ? eng::DecodeWebP(bytes) : eng::DecodeImage(bytes);
}

// Elements may be destroyed while a download is awaited; their references then yield null and are
// skipped. The elements share one decoded image instead of holding copies.
void Paste(const Targets& targets, const std::shared_ptr<const eng::Image>& texture) {
  for (const auto& target : targets)
    if (eng::ui::RawImage* image = target.get()) image->texture = texture;
}

// Cookie values must not end the piece or the header early.
bool CookieSafe(std::string_view value) {
  // Spaces, control characters such as line breaks, and bytes from 0x7f upwards are refused as
  // well as the listed separators. An empty value passes, so callers test for that themselves.
  return std::all_of(value.begin(), value.end(), [](unsigned char c) {
    return c > 0x20 && c < 0x7f && c != ';' && c != ',' && c != '"' && c != '\\';
  });
}

// Reading, writing and deleting by name go through this check, so a damaged index entry cannot
// direct them outside the cache folders. The folder name is held to the same rule as the file
// name.
std::optional<fs::path> CacheFile(std::string_view folder, std::string_view file_name) {
  if (!IsCacheFileName(folder) || !IsCacheFileName(file_name)) {
    eng::Log::Error("picture cache: refused a folder or file name it could not have made");
    return std::nullopt;
  }
  return eng::files::PersistentData() / std::string(folder) / std::string(file_name);
}

// Returns the first header whose name matches exactly, including case, or an empty string if there
// is none. The request code later reads an empty validator as nothing to send.
std::string HeaderOf(const eng::HttpResponse& response, std::string_view name) {
  for (const auto& [key, value] : response.headers)
    if (key == name) return value;
  return {};
}

// An entry the clean-up drops with its file.
bool Stale(const GetImageFromURLResult& entry, bool inPrivateFolder, const std::optional<std::string>& userId,
           eng::DateTime now) {
  using Ticks = eng::DateTime::Ticks;
  // Turns a possibly fractional number of days into ticks, dropping any part of a tick: 0.5 gives
  // half of kTicksPerDay.
  const auto days = [](double n) { return Ticks(static_cast<int64_t>(n * eng::DateTime::kTicksPerDay)); };
  if (!entry.isPublic && userId && entry.privateForUserID != userId) return true;
  // With no user loaded there is nobody the private folder can be matched to, so its entries go.
  // Public entries are still judged by the tests below.
  if (inPrivateFolder && !userId) return true;
  if (!entry.cache_in_disk) return true;
  // Either limit is enough. A 304 answer renews the check time but not the store time, so a
  // picture that does not change still expires by its store age and is downloaded again.
  return now - entry.lastCheckTime > days(kMaxDaysSinceCheck) || now - entry.storeTime > days(kMaxDaysSinceStore);
}

}  // namespace

// One call's state, from the cache look-up to the stored entry.
struct UserBaseFunctionsScript::PictureFetch {
  GetImageFromURLResult record;
  Targets targets;
  bool needs_auth = false;
  eng::NameValues headers;
  std::shared_ptr<const eng::Image> texture;  // at hand: the cached one or the new one
  bool cached = false;                        // a cached picture was shown
  bool notModified = false;
  std::string decodedBytes;                   // the download, only when it decoded
};

// A cached picture is pasted first, then the site is asked whether it is still current, and a new
// one replaces it. The arguments are taken by value because the coroutine outlives the call
// expression. A record with no success and no error flag means nothing was requested or the
// download did not decode.
eng::Task<GetImageFromURLResult> UserBaseFunctionsScript::GetImageFromURL(std::string image_url, bool needs_auth,
                                                                          Targets paste_to_image_obj,
                                                                          bool cache_in_memory, bool cache_in_disk) {
  if (image_url.starts_with(kRelativeAddressMarker)) {
    if (websiteurl_array.empty()) {
      // No address can be built: the record says so as a failure without an answer.
      eng::Log::Warn("picture: a relative address with no usable website; not requested");
      GetImageFromURLResult unbuilt;
      unbuilt.image_url = std::move(image_url);
      unbuilt.isPublic = !needs_auth;
      unbuilt.other_error = true;
      co_return unbuilt;
    }
    image_url = websiteurl_array.front() + image_url;
  }
  PlayerData* data = Data();
  std::optional<std::string> userId;
  if (data && data->user) userId = data->user->user_id;
  PictureFetch fetch{.record = GetImageFromURLResult(image_url, {}, {}, {}, {}, false, false, false, !needs_auth,
                                                     userId, std::nullopt, false, cache_in_memory, cache_in_disk),
                     .targets = std::move(paste_to_image_obj),
                     .needs_auth = needs_auth};
  if (image_url.empty()) {
    eng::Log::Warn("picture: empty address; nothing requested");
    co_return fetch.record;
  }
  if (cache_in_memory || cache_in_disk) LookUpCachedPicture(fetch);
  GetImageFromURLResult& record = fetch.record;
  // The look-up may have replaced the record with an index entry that holds an earlier call's
  // outcome and caching choices. Without this reset an old error flag would survive a good answer
  // and keep lastCheckTime from being renewed.
  record.image_url = image_url;
  record.protocol_error = record.other_error = record.successful = false;
  record.cache_in_memory = cache_in_memory;
  record.cache_in_disk = cache_in_disk;

  // Taken before the first await, since this object may be destroyed during a wait. Once the token
  // has expired, no member may be touched; only the fetch in this frame is still used.
  std::weak_ptr<void> alive = LifeToken();
  bool send = co_await PreparePictureRequest(fetch);
  if (alive.expired() || !send) co_return fetch.record;
  eng::HttpResponse response = co_await eng::Web::Get(image_url, fetch.headers, kRequestTimeoutSeconds);
  if (alive.expired()) co_return fetch.record;
  ApplyPictureAnswer(fetch, response);
  KeepPicture(fetch);
  co_return fetch.record;
}

// Looks in the index first, then the memory table, then the disk. A picture read from disk is
// added to the memory table, so the next look-up does not decode it again. The cached flag is set
// only once a picture has been pasted.
void UserBaseFunctionsScript::LookUpCachedPicture(PictureFetch& fetch) {
  PlayerData* data = Data();
  if (!data) return;
  const std::string url = fetch.record.image_url;
  auto found = data->imageCacheInfo.find(url);
  if (found == data->imageCacheInfo.end()) return;
  const GetImageFromURLResult& entry = found->second;
  // Another player's private picture is not this player's cache.
  if (!entry.isPublic && entry.privateForUserID != fetch.record.privateForUserID) return;
  fetch.record = entry;

  auto inMemory = imageMemoryCache.find(url);
  if ((entry.cache_in_memory || entry.cache_in_disk) && inMemory != imageMemoryCache.end()) {
    fetch.texture = inMemory->second;
  } else if (entry.cache_in_disk && entry.cache_file_name) {
    std::optional<std::string> bytes = ReadImageCacheFile(FolderFor(entry), *entry.cache_file_name);
    std::optional<eng::Image> image;
    if (bytes && !bytes->empty()) image = Decode(*bytes, entry.isWebp);
    // Covers a missing, an empty and an undecodable file alike. The record keeps its validators,
    // but cached stays false, so they are not sent and the site answers with the full picture
    // instead of a 304.
    if (!image) {
      Note("a cached picture file does not decode; deleted");
      DeleteImageCacheFile(FolderFor(entry), *entry.cache_file_name);
      return;
    }
    fetch.texture = std::make_shared<const eng::Image>(std::move(*image));
    imageMemoryCache[url] = fetch.texture;
  } else {
    return;
  }
  Paste(fetch.targets, fetch.texture);
  fetch.cached = true;
}

// Returns an empty string unless a player or guest sign-in holds without a token error. A value
// that is empty or contains a character not allowed in a cookie is left out, and the other pieces
// are still sent.
std::string UserBaseFunctionsScript::PictureCookie() const {
  bool usable = (user_signed_in && !idToken_error) || (guest_signed_in && !guestAccessToken_error);
  if (!usable) return {};
  std::string cookie;
  auto piece = [&cookie](const char* prefix, const std::string& value) {
    if (!value.empty() && CookieSafe(value)) cookie += prefix + value + kCookieSeparator;
  };
  if (idToken_ready) piece(kIdentityTokenCookie, firebase_idToken);
  if (guestAccessToken_ready) piece(kGuestTokenCookie, guestAccessToken);
  PlayerData* data = Data();
  if (data && data->user) piece(kUserIdCookie, data->user->user_id);
  return cookie;
}

// Adds the request headers and answers whether to send at all. A picture that needs sign-in is not
// requested without a cookie; any other is requested even when no cookie can be built.
eng::Task<bool> UserBaseFunctionsScript::PreparePictureRequest(PictureFetch& fetch) {
  const GetImageFromURLResult& record = fetch.record;
  // Conditional headers are sent only when a cached picture is at hand. Otherwise a 304 answer
  // would leave nothing to show.
  if (fetch.cached) {
    if (!record.etag_cookie.empty()) fetch.headers.emplace_back(kIfNoneMatchHeader, record.etag_cookie);
    if (!record.last_modified_cookie.empty())
      fetch.headers.emplace_back(kIfModifiedSinceHeader, record.last_modified_cookie);
  }
  // Tokens go to our own sites over https only; other players' picture
  // addresses may point anywhere.
  if (!IsOwnSite(record.image_url, MainScript::OwnDomains())) {
    if (fetch.needs_auth) Note("a picture that needs the player's sign-in is not on our site; not requested");
    co_return !fetch.needs_auth;
  }
  PlayerData* data = Data();
  if (!fetch.needs_auth && !(data && data->user)) co_return true;
  std::weak_ptr<void> alive = LifeToken();
  // The token may have to be fetched, which can suspend this coroutine, so the cookie is built
  // afterwards from the state found then.
  co_await GetUserIDTokenForFirebaseAsTask(false);
  if (alive.expired()) co_return false;
  std::string cookie = PictureCookie();
  if (cookie.empty()) {
    if (fetch.needs_auth) Note("no usable token for a picture that needs one; not requested");
    co_return !fetch.needs_auth;
  }
  fetch.headers.emplace_back(kCookieHeader, std::move(cookie));
  co_return true;
}

// Sorts the answer into no answer, unchanged, new picture, undecodable picture or refused status.
// It changes only the fetch; showing and storing are left to KeepPicture, which must run after it.
void UserBaseFunctionsScript::ApplyPictureAnswer(PictureFetch& fetch, const eng::HttpResponse& response) {
  GetImageFromURLResult& record = fetch.record;
  bool answered = response.outcome == eng::HttpOutcome::Success || response.outcome == eng::HttpOutcome::ProtocolError;
  if (!answered || response.status == 0) {
    record.other_error = true;
  } else if (response.status == 304) {
    fetch.notModified = true;
    record.successful = true;
  } else if (response.status == 200) {
    record.isWebp = EndsWithWebp(LastPathSegment(record.image_url));
    if (std::optional<eng::Image> image = Decode(response.body, record.isWebp)) {
      fetch.texture = std::make_shared<const eng::Image>(std::move(*image));
      fetch.decodedBytes = response.body;
      record.successful = true;
      // Both validators are overwritten, with an empty string if the header is absent, so an old
      // validator is not kept beside the new picture's bytes.
      record.etag_cookie = HeaderOf(response, kETagHeader);
      record.last_modified_cookie = HeaderOf(response, kLastModifiedHeader);
    } else {
      Note("a downloaded picture does not decode; the cache keeps what it had");
    }
  } else {
    record.protocol_error = true;
  }
  // An undecodable 200 also counts as a check, though successful stays false. Failed requests
  // leave the old check time, so they do not prolong an entry's life.
  if (!record.protocol_error && !record.other_error) record.lastCheckTime = LocalNow();
}

void UserBaseFunctionsScript::KeepPicture(PictureFetch& fetch) {
  GetImageFromURLResult& record = fetch.record;
  bool caching = record.cache_in_memory || record.cache_in_disk;
  if (!fetch.notModified && fetch.texture) {
    Paste(fetch.targets, fetch.texture);
    // Filled for disk caching too, so the look-up finds the picture here before it opens a file.
    if (caching) imageMemoryCache[record.image_url] = fetch.texture;
    // Only a download that decoded replaces the file, so a bad answer never
    // spoils a good copy.
    if (record.cache_in_disk && !fetch.decodedBytes.empty()) {
      // An entry that already has a valid name keeps it, so a new download replaces its file in
      // place. A new name is made only for a first store or an unusable name.
      if (!record.cache_file_name || !IsCacheFileName(*record.cache_file_name)) {
        int draw = eng::Engine::Current() ? eng::Engine::Current()->random().Range(0, kFileNameDrawEnd) : 0;
        record.cache_file_name = MakeCacheFileName(record.image_url, eng::Time::DeviceUtcMs(), draw);
      }
      // storeTime moves only after a successful write; on failure the entry keeps its earlier age.
      if (WriteImageCacheFile(fetch.decodedBytes, FolderFor(record), *record.cache_file_name))
        record.storeTime = LocalNow();
    }
  }
  PlayerData* data = Data();
  // The entry is stored after failures too, with its error flags and unchanged times. A disk entry
  // left without a file is removed by the next clean-up.
  if (caching && data) data->imageCacheInfo[record.image_url] = record;
}

bool UserBaseFunctionsScript::WriteImageCacheFile(std::string_view bytes, std::string_view folder,
                                                  std::string_view file_name) {
  std::optional<fs::path> file = CacheFile(folder, file_name);
  if (!file) return false;
  try {
    eng::files::WriteAtomic(*file, bytes);
    return true;
  } catch (const std::exception& e) {
    eng::Log::Error(std::string("picture cache: cannot write a file: ") + e.what());
    return false;
  }
}

std::optional<std::string> UserBaseFunctionsScript::ReadImageCacheFile(std::string_view folder,
                                                                       std::string_view file_name) {
  std::optional<fs::path> file = CacheFile(folder, file_name);
  if (!file) return std::nullopt;
  std::error_code ec;
  // symlink_status does not follow links, so a link in the cache folder is not read. A failed
  // status query is not a regular file either and ends here.
  if (!fs::is_regular_file(fs::symlink_status(*file, ec))) {
    eng::Log::Error("picture cache: a file of the index is missing");
    return std::nullopt;
  }
  return eng::files::ReadAll(*file);
}

void UserBaseFunctionsScript::DeleteImageCacheFile(std::string_view folder, std::string_view file_name) {
  if (std::optional<fs::path> file = CacheFile(folder, file_name)) eng::files::Remove(*file);
}

// Works in two passes: first over the files, deleting those without a current entry, then over the
// index, removing disk entries whose file was not kept. It contains no await, so the reference to
// the index and its iterators are not left open across a suspension.
eng::Task<> UserBaseFunctionsScript::CleanImageCacheRoutine() {
  PlayerData* data = Data();
  if (!data) co_return;
  auto& index = data->imageCacheInfo;
  std::optional<std::string> userId;
  if (data->user) userId = data->user->user_id;
  const eng::DateTime now = LocalNow();
  std::set<std::string> keptNames;
  int deletedFiles = 0, removedEntries = 0;
  for (const char* folder : {kPrivateFolder, kPublicFolder}) {
    const bool privateFolder = folder == std::string_view(kPrivateFolder);
    for (const fs::path& file : eng::files::List(eng::files::PersistentData() / folder)) {
      std::error_code ec;
      // Directories are left alone, as is anything whose status cannot be read.
      if (fs::is_directory(fs::symlink_status(file, ec)) || ec) continue;
      const std::string name = file.filename().string();
      auto entry = std::find_if(index.begin(), index.end(),
                                [&](const auto& item) { return item.second.cache_file_name == name; });
      // A file in the other kind's folder is not the entry's file.
      bool foreign = entry == index.end() || (entry->second.isPublic == privateFolder);
      if (!foreign && !Stale(entry->second, privateFolder, userId, now)) {
        keptNames.insert(name);
        continue;
      }
      if (eng::files::Remove(file)) ++deletedFiles;
      if (!foreign) {
        index.erase(entry);
        ++removedEntries;
      }
    }
  }
  for (auto it = index.begin(); it != index.end();) {
    const GetImageFromURLResult& entry = it->second;
    // Entries kept in memory alone have no file to lose and are passed over.
    if (entry.cache_in_disk && !(entry.cache_file_name && keptNames.count(*entry.cache_file_name))) {
      it = index.erase(it);
      ++removedEntries;
    } else {
      ++it;
    }
  }
  Note("picture cache clean-up: " + std::to_string(deletedFiles) + " files deleted, " +
       std::to_string(removedEntries) + " entries removed, " + std::to_string(keptNames.size()) + " files kept");
}

eng::RoutineHandle UserBaseFunctionsScript::ShowCurrentUserProfilePicture() {
  // One wait for the user record is enough; later calls while it waits add nothing.
  if (profilePictureWaiting_ && profilePictureRun_.Running()) return {};
  // Set before the start, so that if the routine gets past its wait at once, its own reset is not
  // overwritten. If no routine could be started, the flag is taken back, or later calls would be
  // turned away by a stale flag.
  profilePictureWaiting_ = true;
  profilePictureRun_ = StartRoutine(ProfilePictureRoutine(), "ShowCurrentUserProfilePicture");
  if (!profilePictureRun_) profilePictureWaiting_ = false;
  return profilePictureRun_;
}

eng::Task<> UserBaseFunctionsScript::ProfilePictureRoutine() {
  eng::Until hasPicture{[this] {
    PlayerData* data = Data();
    return data && data->user && !data->user->photo_url.empty();
  }};
  co_await hasPicture;
  // Cleared when the wait ends, not when the download does, so a call made during the download
  // starts a new fetch with the address current then.
  profilePictureWaiting_ = false;
  // The condition just awaited guarantees the data and the user here; an await placed before this
  // line would call for new checks.
  std::string url = Data()->user->photo_url;
  if (url.starts_with(kProfileRelativeAddressMarker)) {
    if (websiteurl_array_default.empty()) {
      eng::Log::Warn("picture: no configured website to complete the profile picture's address");
      co_return;
    }
    url = websiteurl_array_default.front() + url;
  }
  co_await GetImageFromURL(std::move(url), true, currentUserProfileRawImageObjects, true, true);
}

}  // namespace sheep
