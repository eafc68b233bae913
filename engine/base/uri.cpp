/*
 * Splits absolute URIs with libcurl and converts text to and from percent-encoding. Parse leaves
 * the parts encoded; a caller hands the query to QueryParams, which splits it first and decodes
 * the pieces with UrlDecode. The two encoders share one loop and differ only in how they write a
 * space.
 */
#include "engine/base/uri.h"

#include <curl/curl.h>

#include <charconv>
#include <memory>

namespace eng {
namespace {

using UrlHandle = std::unique_ptr<CURLU, decltype(&curl_url_cleanup)>;

// Owns a string allocated by libcurl, which has to be released with curl_free; the destructor does
// so on each return path of Part.
struct CurlText {
  char* text = nullptr;
  ~CurlText() { curl_free(text); }
};

// The part as stored (not decoded), or "" when the URI has none.
std::string Part(CURLU* url, CURLUPart part, unsigned flags = 0) {
  CurlText out;
  if (curl_url_get(url, part, &out.text, flags) != CURLUE_OK || !out.text) return {};
  return out.text;
}

// Compares against ASCII ranges instead of calling isalnum, so the locale cannot change what gets
// encoded.
bool IsUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

std::string Encode(std::string_view text, bool spaceAsPlus) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  // Works byte by byte, so a UTF-8 "é" becomes "%C3%A9". The unsigned type keeps c >> 4 within
  // 0..15 as an index into kHex.
  for (unsigned char c : text) {
    if (IsUnreserved(c)) {
      out.push_back(static_cast<char>(c));
    } else if (c == ' ' && spaceAsPlus) {
      out.push_back('+');
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0x0f]);
    }
  }
  return out;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<Uri> Uri::Parse(std::string_view text) {
  // An embedded NUL would cut the text short at c_str() below and let only its beginning be
  // parsed.
  if (text.empty() || text.find('\0') != std::string_view::npos) return std::nullopt;
  UrlHandle url(curl_url(), &curl_url_cleanup);
  if (!url) return std::nullopt;
  // Own schemes (page-to-app messages) are allowed, and so is an empty host for them.
  const unsigned flags = CURLU_NON_SUPPORT_SCHEME | CURLU_NO_AUTHORITY;
  if (curl_url_set(url.get(), CURLUPART_URL, std::string(text).c_str(), flags) != CURLUE_OK) return std::nullopt;

  Uri uri;
  uri.scheme = Part(url.get(), CURLUPART_SCHEME);
  uri.host = Part(url.get(), CURLUPART_HOST);
  uri.path = Part(url.get(), CURLUPART_PATH);
  uri.query = Part(url.get(), CURLUPART_QUERY);
  uri.fragment = Part(url.get(), CURLUPART_FRAGMENT);
  // The flag makes libcurl fill in the default port of a scheme it knows, such as 443 for https.
  // For an unknown scheme without a port the part is empty and uri.port stays -1.
  std::string port = Part(url.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
  if (!port.empty()) {
    int value = -1;
    auto res = std::from_chars(port.data(), port.data() + port.size(), value);
    // The whole text must be a number above zero; port 0 is treated as no port.
    if (res.ec == std::errc() && res.ptr == port.data() + port.size() && value > 0) uri.port = value;
  }
  if (uri.scheme.empty()) return std::nullopt;
  return uri;
}

std::vector<QueryParam> QueryParams(std::string_view query) {
  if (!query.empty() && query.front() == '?') query.remove_prefix(1);
  std::vector<QueryParam> params;
  while (!query.empty()) {
    size_t amp = query.find('&');
    std::string_view piece = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    if (piece.empty()) continue;
    // Only the first '=' separates, so "a=b=c" gives (a, "b=c"). Splitting before decoding keeps
    // an encoded "%26" or "%3D" inside its name or value.
    size_t eq = piece.find('=');
    std::string_view name = piece.substr(0, eq);
    std::string_view value = eq == std::string_view::npos ? std::string_view() : piece.substr(eq + 1);
    params.emplace_back(UrlDecode(name, true), UrlDecode(value, true));
  }
  return params;
}

std::string UrlEncodeComponent(std::string_view text) { return Encode(text, false); }

std::string FormEncode(std::string_view text) { return Encode(text, true); }

std::string UrlDecode(std::string_view text, bool plusIsSpace) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // Decoded bytes are not looked at again: "%2541" becomes "%41", and "%2B" stays a plus even
    // with plusIsSpace.
    if (c == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2])));
      i += 2;
    } else if (c == '+' && plusIsSpace) {
      out.push_back(' ');
    } else {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace eng
