#pragma once
// Pictures the website hosts (both website bases, GET): each with an entity
// tag (a digest of its bytes) and a last-modified time (when those bytes were
// set), answering 304 to a request whose If-None-Match names the tag or,
// without one, whose If-Modified-Since is not older than the picture. A
// private picture needs the player's tokens in the Cookie header
// (protocol/pictures.h): 401 without a verified caller, 403 for a user-id
// piece naming someone else or a picture kept for another user.
// Pictures live in the state (bytes in Base64), so a prepared state keeps them.
#include <cstdint>
#include <optional>
#include <string>

#include "server/clock.h"
#include "server/local_server.h"

namespace sheep::server {

// Serves every picture the state already holds.
void RegisterPictureRoutes(LocalServer& server);

struct HostedPicture {
  std::string bytes;
  bool isPrivate = false;
  std::string owner_user_id;  // private: only this user may have it; empty: any signed-in player
};

// Keeps the picture at `path` below the website bases and serves it from now
// on. The same bytes again keep their validators; other bytes get new ones.
// False when the state could not keep it.
bool SetPicture(LocalServer& server, const std::string& path, const HostedPicture& picture,
                int64_t nowMs = UnixMsNow());
// The path answers 404 from now on.
bool RemovePicture(LocalServer& server, const std::string& path);

// "Sun, 06 Nov 1994 08:49:37 GMT", and back (nullopt for any other text).
std::string HttpDate(int64_t unixSeconds);
std::optional<int64_t> ParseHttpDate(const std::string& text);

}  // namespace sheep::server
