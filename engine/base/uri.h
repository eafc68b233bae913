#pragma once
// Absolute URI parsing (libcurl's URL API) and percent-encoding helpers.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace eng {

struct Uri {
  std::string scheme;    // lower case
  std::string host;      // may be empty for own schemes ("app:///?a=1")
  int port = -1;         // explicit port, else the scheme's default, else -1
  std::string path;      // still percent-encoded; "/" when absent
  std::string query;     // without '?', still encoded
  std::string fragment;  // without '#', still encoded

  // nullopt for text that is not an absolute "scheme://" URI (no scheme, spaces,
  // bad port...). User name and password, if any, are not kept.
  static std::optional<Uri> Parse(std::string_view text);
};

using QueryParam = std::pair<std::string, std::string>;

// "a=1&b=x+y&c" -> (a,1) (b,"x y") (c,""), in order, names and values decoded.
// A leading '?' is skipped; empty pieces between '&' are dropped.
std::vector<QueryParam> QueryParams(std::string_view query);

// Everything but letters, digits and "-._~" as %XX; a space is "%20".
std::string UrlEncodeComponent(std::string_view text);
// Form encoding: as above, but a space is '+'.
std::string FormEncode(std::string_view text);
// Decodes %XX; a '%' not followed by two hex digits stays as it is. With
// plusIsSpace (form text, query strings) '+' reads as a space.
std::string UrlDecode(std::string_view text, bool plusIsSpace = false);

}  // namespace eng
