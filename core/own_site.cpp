/*
 * Decides from a link's parsed parts whether it leads to the game's own sites. Both checks parse
 * the link anew, return false when that fails and compare hosts in lower case; they share no state
 * and differ in what else must match.
 */
#include "core/own_site.h"

#include <algorithm>
#include <cctype>

#include "engine/base/uri.h"

namespace sheep {

namespace {

std::string Lower(std::string_view text) {
  std::string out(text);
  // The parameter is unsigned char because std::tolower is undefined for negative values other
  // than EOF, and a plain char may be negative.
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

}  // namespace

bool IsOwnSite(std::string_view link, std::span<const std::string> ownDomains) {
  auto uri = eng::Uri::Parse(link);
  if (!uri || uri->scheme != "https") return false;
  std::string host = Lower(uri->host);
  // A trailing dot names the same host.
  if (!host.empty() && host.back() == '.') host.pop_back();
  // A host of "." is empty by this point.
  if (host.empty()) return false;
  for (const std::string& d : ownDomains) {
    std::string domain = Lower(d);
    if (domain.empty()) continue;
    if (host == domain) return true;
    // A subdomain ends with ".domain": the dot keeps "evil-own.com" out.
    if (host.size() > domain.size() && host.ends_with(domain) && host[host.size() - domain.size() - 1] == '.')
      return true;
  }
  return false;
}

bool IsOnConfiguredSite(std::string_view link, std::span<const std::string> siteAddresses) {
  auto uri = eng::Uri::Parse(link);
  if (!uri || uri->host.empty()) return false;
  for (const std::string& address : siteAddresses) {
    auto site = eng::Uri::Parse(address);
    if (site && !site->host.empty() && site->scheme == uri->scheme && Lower(site->host) == Lower(uri->host) &&
        site->port == uri->port)
      return true;
  }
  return false;
}

}  // namespace sheep
