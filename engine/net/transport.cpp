/*
 * Maps an HTTP status to an outcome and encodes form fields for a POST body.
 */
#include "engine/net/transport.h"

namespace eng {

HttpOutcome OutcomeForStatus(long status) {
  if (status <= 0) return HttpOutcome::ConnectionError;  // nothing came back
  // A redirect such as 302 is below 400 and so counts as Success.
  return status >= 400 ? HttpOutcome::ProtocolError : HttpOutcome::Success;
}

namespace {

// Unreserved characters stay as they are; space becomes '+', the rest %XX.
void AppendEncoded(std::string& out, const std::string& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  // unsigned char keeps bytes above 127 positive: 0xC3 gives the indexes 12 and 3, hence %C3.
  for (unsigned char c : text) {
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                 c == '-' || c == '.' || c == '_' || c == '~';
    if (plain) {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
}

}  // namespace

std::string UrlEncodeForm(const NameValues& form) {
  std::string out;
  for (const auto& [name, value] : form) {
    // Each pair adds at least '=', so `out` is empty only before the first: a = "1 2" and an empty
    // b give a=1+2&b=.
    if (!out.empty()) out += '&';
    AppendEncoded(out, name);
    out += '=';
    AppendEncoded(out, value);
  }
  return out;
}

}  // namespace eng
