#include "server/picture_routes.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/base/crypto.h"
#include "engine/base/date_time.h"
#include "protocol/common.h"
#include "protocol/pictures.h"
#include "server/road_routes.h"
#include "server/tokens.h"

namespace sheep::server {

namespace {

using nlohmann::json;
namespace pictures = protocol::pictures;

constexpr const char* kRoot = "pictures";
constexpr const char* kItems = "items";

constexpr std::array<const char*, 7> kDays{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::array<const char*, 12> kMonths{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The value of the cookie piece with this prefix ("name="); "" when absent.
std::string CookiePiece(std::string_view cookies, std::string_view prefix) {
  while (!cookies.empty()) {
    size_t end = cookies.find(';');
    std::string_view piece = Trimmed(cookies.substr(0, end));
    if (piece.starts_with(prefix)) return std::string(piece.substr(prefix.size()));
    if (end == std::string_view::npos) break;
    cookies.remove_prefix(end + 1);
  }
  return {};
}

std::string ContentTypeFor(std::string_view path) {
  auto endsWith = [&](std::string_view ext) {
    if (path.size() < ext.size()) return false;
    std::string_view tail = path.substr(path.size() - ext.size());
    for (size_t i = 0; i < ext.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(tail[i])) != ext[i]) return false;
    return true;
  };
  if (endsWith(".png")) return "image/png";
  if (endsWith(".jpg") || endsWith(".jpeg")) return "image/jpeg";
  if (endsWith(".webp")) return "image/webp";
  return "application/octet-stream";
}

// Whether any tag in an If-None-Match list is this one (weak tags compare too).
bool TagListNames(std::string_view list, std::string_view tag) {
  while (!list.empty()) {
    size_t end = list.find(',');
    std::string_view one = Trimmed(list.substr(0, end));
    if (one.starts_with("W/")) one.remove_prefix(2);
    if (one == "*" || one == tag) return true;
    if (end == std::string_view::npos) break;
    list.remove_prefix(end + 1);
  }
  return false;
}

// Nothing when the caller may have the picture; the refusal otherwise.
std::optional<Reply> Refusal(const State& state, const Request& request, const json& item) {
  if (!item.value("private", false)) return std::nullopt;
  std::string cookies = request.Header("cookie");
  Request asForm;
  asForm.form = {{protocol::kFieldIdentityToken, CookiePiece(cookies, pictures::kIdentityTokenCookie)},
                 {protocol::kFieldGuestToken, CookiePiece(cookies, pictures::kGuestTokenCookie)}};
  std::optional<RoadCaller> caller = VerifyCaller(state, asForm);
  if (!caller) return ErrorAnswer(401, pictures::kCodePictureNeedsSignIn, "this picture needs a signed-in player");
  std::string named = CookiePiece(cookies, pictures::kUserIdCookie);
  if (!named.empty() && named != caller->user_id)
    return ErrorAnswer(403, protocol::kCodeUserMismatch, "the user id is not the token's");
  std::string owner = item.value("owner", "");
  if (!owner.empty() && owner != caller->user_id)
    return ErrorAnswer(403, pictures::kCodePictureNotYours, "this picture is another player's");
  return std::nullopt;
}

bool NotModified(const Request& request, const std::string& etag, int64_t modifiedSeconds) {
  std::string tags = request.Header("if-none-match");
  // A tag list decides alone when there is one.
  if (!tags.empty()) return TagListNames(tags, etag);
  std::optional<int64_t> since = ParseHttpDate(request.Header("if-modified-since"));
  return since && modifiedSeconds <= *since;
}

Reply ServePicture(const State& state, const std::string& path, const Request& request) {
  if (request.method != "GET" && request.method != "HEAD") {
    Reply refused = ErrorAnswer(405, protocol::kCodeMethodNotAllowed, "use GET");
    refused.headers.emplace_back("Allow", "GET");
    return refused;
  }
  json item;
  state.Read([&](const Records& doc) {
    if (const json* found = doc.Find(kRoot, kItems, path)) item = *found;
  });
  if (!item.is_object()) return ErrorAnswer(404, protocol::kCodeNotFound, "no such picture");
  if (std::optional<Reply> refusal = Refusal(state, request, item)) return *refusal;

  std::string etag = item.value("etag", "");
  int64_t modified = item.value("modified_s", int64_t{0});
  Fields validators = {{"ETag", etag},
                       {"Last-Modified", HttpDate(modified)},
                       {"Cache-Control", item.value("private", false) ? "private, no-cache" : "no-cache"}};
  if (NotModified(request, etag, modified)) return Reply{304, "", "text/plain", std::move(validators)};
  std::string bytes = eng::crypto::Base64Decode(item.value("bytes", ""));
  return Reply{200, std::move(bytes), ContentTypeFor(path), std::move(validators)};
}

void AddPictureRoute(LocalServer& server, const std::string& path) {
  State& state = server.state();
  server.AddWebsiteRoute(path, [&state, path](const Request& request) { return ServePicture(state, path, request); });
}

}  // namespace

std::string HttpDate(int64_t unixSeconds) {
  eng::DateTime t = eng::DateTime::FromUnixMs(unixSeconds * 1000);
  char text[40];
  std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[t.DayOfWeek()], t.Day(),
                kMonths[t.Month() - 1], t.Year(), t.Hour(), t.Minute(), t.Second());
  return text;
}

std::optional<int64_t> ParseHttpDate(const std::string& text) {
  char day[4] = {}, month[4] = {};
  int dd = 0, yyyy = 0, hh = 0, mm = 0, ss = 0, used = 0;
  if (std::sscanf(text.c_str(), "%3[A-Za-z], %2d %3[A-Za-z] %4d %2d:%2d:%2d GMT%n", day, &dd, month, &yyyy, &hh,
                  &mm, &ss, &used) != 7 ||
      used != static_cast<int>(text.size()))
    return std::nullopt;
  for (size_t m = 0; m < kMonths.size(); ++m) {
    if (std::string_view(month) != kMonths[m]) continue;
    try {
      eng::DateTime t(yyyy, static_cast<int>(m) + 1, dd, hh, mm, ss, eng::DateTime::Kind::Utc);
      return t.ToUnixMs() / 1000;
    } catch (const std::out_of_range&) {
      return std::nullopt;
    }
  }
  return std::nullopt;
}

void RegisterPictureRoutes(LocalServer& server) {
  std::vector<std::string> paths;
  server.state().Read([&](const Records& doc) {
    doc.Each(kRoot, kItems, [&](const std::string& path, const json&) { paths.push_back(path); });
  });
  for (const std::string& path : paths) AddPictureRoute(server, path);
}

bool SetPicture(LocalServer& server, const std::string& path, const HostedPicture& picture, int64_t nowMs) {
  std::string etag = "\"" + Digest(picture.bytes).substr(0, 32) + "\"";
  std::string encoded = eng::crypto::Base64Encode(picture.bytes);
  bool kept = server.state().Update([&](Records& doc) {
    json& item = doc.At(kRoot, kItems, path);
    int64_t modified = nowMs / 1000;
    if (item.is_object() && item.value("etag", "") == etag) modified = item.value("modified_s", modified);
    item = {{"bytes", encoded},
            {"private", picture.isPrivate},
            {"owner", picture.owner_user_id},
            {"etag", etag},
            {"modified_s", modified}};
  });
  if (kept) AddPictureRoute(server, path);
  return kept;
}

bool RemovePicture(LocalServer& server, const std::string& path) {
  return server.state().Update([&](Records& doc) { doc.Erase(kRoot, kItems, path); });
}

}  // namespace sheep::server
