#pragma once
// The one rule for "is this link one of our own sites": an https link whose
// host is an own domain or a subdomain of one. The hub's link opener and the
// web view both ask it, so a page from elsewhere never gets the signed-in view.
#include <span>
#include <string>
#include <string_view>

namespace sheep {

// Host names compare without case; "own.com" owns "a.own.com" but not
// "evil-own.com" or "own.com.evil.net". Anything that does not parse is not own.
bool IsOwnSite(std::string_view link, std::span<const std::string> ownDomains);

// Whether the link has the scheme, host and port of one of the configured
// website addresses. The website the game is set up to talk to is ours
// whatever its name: a local run points the game at its own server, over
// plain http too, and that server already sees the player's tokens.
bool IsOnConfiguredSite(std::string_view link, std::span<const std::string> siteAddresses);

}  // namespace sheep
