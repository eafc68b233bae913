#include "engine/native/web_view.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "engine/async/main_thread.h"
#include "engine/async/scheduler.h"
#include "engine/base/uri.h"
#include "engine/core/log.h"
#include "engine/gfx/painter.h"
#include "engine/native/device_info.h"
#include "engine/net/web_request.h"
#include "engine/runtime/engine.h"
#include "engine/text/utf8.h"

namespace eng {
namespace {

constexpr int kMaxRedirects = 10;
constexpr const char* kPageCallsType = "application/x-page-calls";

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return text;
}

// ---- addresses -------------------------------------------------------------

// The scheme as written before ':', lower-cased; empty when the text has none.
std::string SchemeOf(std::string_view url) {
  size_t colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(url[0]))) return "";
  for (size_t i = 1; i < colon; ++i) {
    char c = url[i];
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return "";
  }
  return Lower(url.substr(0, colon));
}

bool IsWebScheme(const std::string& scheme) { return scheme == "http" || scheme == "https"; }

// An http(s) address with a host: something a load can fetch.
bool IsWebAddress(const std::string& url) {
  if (!IsWebScheme(SchemeOf(url))) return false;
  auto uri = Uri::Parse(url);
  return uri && !uri->host.empty();
}

// `ref` read against `base`: absolute addresses stay as written (they may be
// of the app's own schemes); nullopt when a relative one has nothing to go on.
std::optional<std::string> ResolveUrl(const std::string& base, const std::string& ref) {
  if (!SchemeOf(ref).empty()) return ref;
  if (base.empty()) return std::nullopt;
  CURLU* handle = curl_url();
  if (handle == nullptr) return std::nullopt;
  std::optional<std::string> out;
  char* text = nullptr;
  if (curl_url_set(handle, CURLUPART_URL, base.c_str(), 0) == CURLUE_OK &&
      curl_url_set(handle, CURLUPART_URL, ref.c_str(), 0) == CURLUE_OK &&
      curl_url_get(handle, CURLUPART_URL, &text, 0) == CURLUE_OK) {
    out = text;
  }
  curl_free(text);
  curl_url_cleanup(handle);
  return out;
}

std::string HostOf(const std::string& url) {
  auto uri = Uri::Parse(url);
  return uri ? Lower(uri->host) : std::string();
}

std::string HeaderValue(const NameValues& headers, std::string_view name) {
  for (const auto& [key, value] : headers)
    if (Lower(key) == name) return value;
  return "";
}

// ---- cookies ---------------------------------------------------------------

struct StoredCookie {
  std::string value;
  bool secure = false;
};
// host -> name -> cookie; one jar per view, apart from the app's.
using CookieJar = std::map<std::string, std::map<std::string, StoredCookie>>;

// One Set-Cookie line: name=value per host; Max-Age=0 or a past expiry
// deletes; of the other attributes only Secure counts.
void StoreCookie(CookieJar& jar, const std::string& host, std::string_view line) {
  size_t semi = line.find(';');
  std::string_view pair = Trim(line.substr(0, semi));
  size_t eq = pair.find('=');
  if (eq == std::string_view::npos || Trim(pair.substr(0, eq)).empty()) return;
  std::string name(Trim(pair.substr(0, eq)));
  StoredCookie cookie{std::string(Trim(pair.substr(eq + 1))), false};
  bool expired = false;
  std::optional<bool> maxAgeExpired;
  while (semi != std::string_view::npos) {
    line.remove_prefix(semi + 1);
    semi = line.find(';');
    std::string_view attribute = Trim(line.substr(0, semi));
    size_t aeq = attribute.find('=');
    std::string key = Lower(Trim(attribute.substr(0, aeq)));
    std::string value = aeq == std::string_view::npos ? "" : std::string(Trim(attribute.substr(aeq + 1)));
    if (key == "secure") {
      cookie.secure = true;
    } else if (key == "max-age") {
      maxAgeExpired = value.empty() || value[0] == '-' || value.find_first_not_of('0') == std::string::npos;
    } else if (key == "expires") {
      time_t when = curl_getdate(value.c_str(), nullptr);
      expired = when != -1 && static_cast<int64_t>(when) * 1000 <= Time::DeviceUtcMs();
    }
  }
  // Max-Age wins over Expires when both are given.
  if (maxAgeExpired.value_or(expired)) {
    jar[host].erase(name);
    return;
  }
  jar[host][name] = std::move(cookie);
}

void StoreCookies(CookieJar& jar, const std::string& url, const NameValues& headers) {
  std::string host = HostOf(url);
  if (host.empty()) return;
  for (const auto& [key, value] : headers)
    if (Lower(key) == "set-cookie") StoreCookie(jar, host, value);
}

std::string CookieHeader(const CookieJar& jar, const std::string& url) {
  auto it = jar.find(HostOf(url));
  if (it == jar.end()) return "";
  bool https = SchemeOf(url) == "https";
  std::string header;
  for (const auto& [name, cookie] : it->second) {
    if (cookie.secure && !https) continue;
    if (!header.empty()) header += "; ";
    header += name + "=" + cookie.value;
  }
  return header;
}

// ---- pages -----------------------------------------------------------------

size_t FindNoCase(std::string_view hay, std::string_view needle, size_t from) {
  if (needle.empty() || hay.size() < needle.size()) return std::string_view::npos;
  for (size_t i = from; i + needle.size() <= hay.size(); ++i) {
    bool same = true;
    for (size_t k = 0; k < needle.size() && same; ++k)
      same = std::tolower(static_cast<unsigned char>(hay[i + k])) == needle[k];
    if (same) return i;
  }
  return std::string_view::npos;
}

// The start of the next `<name` tag (lower-case name) at or after `from`.
size_t FindTag(std::string_view html, std::string_view name, size_t from) {
  std::string open = "<" + std::string(name);
  for (size_t at = FindNoCase(html, open, from); at != std::string_view::npos;
       at = FindNoCase(html, open, at + 1)) {
    size_t after = at + open.size();
    if (after >= html.size() || IsSpace(html[after]) || html[after] == '>' || html[after] == '/') return at;
  }
  return std::string_view::npos;
}

// Just past the '>' closing the tag that starts at `at` (quotes respected).
size_t TagEnd(std::string_view html, size_t at) {
  char quote = 0;
  for (size_t i = at; i < html.size(); ++i) {
    char c = html[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      return i + 1;
    }
  }
  return html.size();
}

// The common named entities and numeric ones; anything else stays as written.
std::string DecodeEntities(std::string_view text) {
  static const std::pair<std::string_view, std::string_view> kNamed[] = {
      {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}, {"nbsp", " "}};
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    size_t semi = text[i] == '&' ? text.find(';', i) : std::string_view::npos;
    if (semi == std::string_view::npos || semi - i > 10) {
      out += text[i];
      continue;
    }
    std::string_view name = text.substr(i + 1, semi - i - 1);
    bool done = false;
    if (name.size() > 1 && name[0] == '#') {
      bool hex = name[1] == 'x' || name[1] == 'X';
      std::string digits(name.substr(hex ? 2 : 1));
      char* end = nullptr;
      unsigned long code = digits.empty() ? 0 : std::strtoul(digits.c_str(), &end, hex ? 16 : 10);
      if (!digits.empty() && end != nullptr && *end == '\0') {
        // A NUL reference reads as the replacement character, as in a browser.
        AppendUtf8(out, code == 0 || code > 0x10FFFF ? kReplacementChar : static_cast<char32_t>(code));
        done = true;
      }
    }
    for (const auto& [key, value] : kNamed) {
      if (done || name != key) continue;
      out += value;
      done = true;
    }
    if (!done) {
      out += text[i];
      continue;
    }
    i = semi;
  }
  return out;
}

std::string CollapseWhitespace(std::string_view text) {
  std::string out;
  bool space = false;
  for (char c : text) {
    if (IsSpace(c)) {
      space = !out.empty();
      continue;
    }
    if (space) out += ' ';
    space = false;
    out += c;
  }
  return out;
}

std::string TagName(std::string_view html, size_t at) {
  size_t i = at + 1;
  if (i < html.size() && html[i] == '/') ++i;
  size_t start = i;
  while (i < html.size() && std::isalnum(static_cast<unsigned char>(html[i]))) ++i;
  return Lower(html.substr(start, i - start));
}

// Text without tags, comments, scripts, styles or the title; block tags part words.
std::string VisibleText(std::string_view html) {
  static const std::string_view kBlocks[] = {"p", "br", "div", "li", "tr", "td", "h1", "h2", "h3", "h4",
                                             "h5", "h6", "ul", "ol", "table", "hr", "section", "header", "footer"};
  std::string raw;
  for (size_t i = 0; i < html.size();) {
    // A '<' that opens no tag ("a < b") is text.
    char next = i + 1 < html.size() ? html[i + 1] : ' ';
    if (html[i] != '<' || !(std::isalpha(static_cast<unsigned char>(next)) || next == '/' || next == '!')) {
      raw += html[i++];
      continue;
    }
    if (html.substr(i, 4) == "<!--") {
      size_t end = html.find("-->", i + 4);
      i = end == std::string_view::npos ? html.size() : end + 3;
      continue;
    }
    std::string name = TagName(html, i);
    size_t end = TagEnd(html, i);
    if ((name == "script" || name == "style" || name == "title") && html[i + 1] != '/') {
      size_t close = FindNoCase(html, "</" + name, end);
      end = close == std::string_view::npos ? html.size() : TagEnd(html, close);
    }
    if (std::find(std::begin(kBlocks), std::end(kBlocks), name) != std::end(kBlocks)) raw += ' ';
    i = end;
  }
  return CollapseWhitespace(DecodeEntities(raw));
}

// The value of an attribute inside one tag's text, entity-decoded.
std::optional<std::string> Attribute(std::string_view tag, std::string_view wanted) {
  size_t i = 1;
  while (i < tag.size() && !IsSpace(tag[i]) && tag[i] != '>') ++i;  // the tag name
  while (i < tag.size()) {
    while (i < tag.size() && (IsSpace(tag[i]) || tag[i] == '/')) ++i;
    size_t start = i;
    while (i < tag.size() && !IsSpace(tag[i]) && tag[i] != '=' && tag[i] != '>' && tag[i] != '/') ++i;
    if (i == start) break;
    std::string name = Lower(tag.substr(start, i - start));
    while (i < tag.size() && IsSpace(tag[i])) ++i;
    std::string value;
    if (i < tag.size() && tag[i] == '=') {
      ++i;
      while (i < tag.size() && IsSpace(tag[i])) ++i;
      char quote = i < tag.size() && (tag[i] == '"' || tag[i] == '\'') ? tag[i] : 0;
      size_t vStart = quote != 0 ? ++i : i;
      while (i < tag.size() && (quote != 0 ? tag[i] != quote : !IsSpace(tag[i]) && tag[i] != '>')) ++i;
      value = std::string(tag.substr(vStart, i - vStart));
      if (quote != 0 && i < tag.size()) ++i;
    }
    if (name == wanted) return DecodeEntities(value);
  }
  return std::nullopt;
}

// The text between the tag at `at` and its closing tag.
std::string_view Inner(std::string_view html, size_t at, std::string_view name) {
  size_t start = TagEnd(html, at);
  size_t close = FindNoCase(html, "</" + std::string(name), start);
  if (close == std::string_view::npos) close = html.size();
  return html.substr(start, close - start);
}

// Malformed declarations mean no calls at all.
std::vector<std::pair<std::string, ScriptedPage::Call>> ParseCalls(std::string_view json) {
  auto doc = nlohmann::ordered_json::parse(json, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return {};
  std::vector<std::pair<std::string, ScriptedPage::Call>> calls;
  for (const auto& [name, entry] : doc.items()) {
    if (!entry.is_object() || !entry.contains("path") || !entry["path"].is_string()) return {};
    ScriptedPage::Call call{entry["path"].get<std::string>(), {}};
    if (entry.contains("params")) {
      if (!entry["params"].is_array()) return {};
      for (const auto& param : entry["params"]) {
        if (!param.is_string()) return {};
        call.params.push_back(param.get<std::string>());
      }
    }
    calls.emplace_back(name, std::move(call));
  }
  return calls;
}

ScriptedPage ParsePage(std::string_view html, const std::string& url) {
  ScriptedPage page;
  page.url = url;
  if (size_t at = FindTag(html, "title", 0); at != std::string_view::npos)
    page.title = CollapseWhitespace(DecodeEntities(Inner(html, at, "title")));
  for (size_t at = FindTag(html, "script", 0); at != std::string_view::npos; at = FindTag(html, "script", at + 1)) {
    std::string_view tag = html.substr(at, TagEnd(html, at) - at);
    if (Lower(Attribute(tag, "type").value_or("")) != kPageCallsType) continue;
    page.calls = ParseCalls(Inner(html, at, "script"));
    break;
  }
  for (size_t at = FindTag(html, "a", 0); at != std::string_view::npos; at = FindTag(html, "a", at + 1)) {
    auto href = Attribute(html.substr(at, TagEnd(html, at) - at), "href");
    if (href) page.links.push_back({VisibleText(Inner(html, at, "a")), *href});
  }
  std::string_view body = html;
  if (size_t at = FindTag(html, "body", 0); at != std::string_view::npos) {
    body = Inner(html, at, "body");
  } else if (size_t head = FindNoCase(html, "</head", 0); head != std::string_view::npos) {
    body = html.substr(TagEnd(html, head));
  }
  page.text = VisibleText(body);
  return page;
}

// ---- scripts ---------------------------------------------------------------

struct ParsedScript {
  std::string name;
  std::vector<nlohmann::json> args;
  std::string error;  // empty when it parsed
};

bool IsNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '$'; }
bool IsNameChar(char c) { return IsNameStart(c) || std::isdigit(static_cast<unsigned char>(c)); }

// The argument texts between '(' at `open` and its ')', split at top-level
// commas (string literals and their escapes respected); sets `after` past ')'.
std::optional<std::vector<std::string_view>> SplitArguments(std::string_view s, size_t open, size_t& after) {
  std::vector<std::string_view> pieces;
  bool inString = false;
  size_t start = open + 1;
  for (size_t i = start; i < s.size(); ++i) {
    char c = s[i];
    if (inString) {
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == ',' || c == ')') {
      pieces.push_back(Trim(s.substr(start, i - start)));
      start = i + 1;
      if (c == ')') {
        after = i + 1;
        if (pieces.size() == 1 && pieces[0].empty()) pieces.clear();  // "f()"
        return pieces;
      }
    }
  }
  return std::nullopt;
}

// One call, `dotted.name(literal, ...)` with an optional ';'. The error never
// quotes the script: it carries tokens.
ParsedScript ParseScript(std::string_view s) {
  ParsedScript out;
  size_t i = 0;
  while (i < s.size() && IsSpace(s[i])) ++i;
  size_t nameStart = i;
  while (i < s.size() && IsNameStart(s[i])) {
    while (i < s.size() && IsNameChar(s[i])) ++i;
    if (i + 1 < s.size() && s[i] == '.' && IsNameStart(s[i + 1])) ++i;
  }
  out.name = std::string(s.substr(nameStart, i - nameStart));
  while (i < s.size() && IsSpace(s[i])) ++i;
  if (out.name.empty() || i >= s.size() || s[i] != '(') {
    out.error = "SyntaxError: expected a function call";
    return out;
  }
  size_t after = 0;
  auto pieces = SplitArguments(s, i, after);
  if (!pieces) {
    out.error = "SyntaxError: unterminated argument list";
    return out;
  }
  std::string_view rest = Trim(s.substr(after));
  if (!rest.empty() && rest.front() == ';') rest = Trim(rest.substr(1));
  if (!rest.empty()) {
    out.error = "SyntaxError: unexpected text after the call";
    return out;
  }
  for (std::string_view piece : *pieces) {
    auto value = nlohmann::json::parse(piece, nullptr, false);
    if (piece.empty() || value.is_discarded() || !value.is_primitive()) {
      out.error = "SyntaxError: arguments must be JSON literals";
      return out;
    }
    out.args.push_back(std::move(value));
  }
  return out;
}

NameValues CallForm(const ScriptedPage::Call& call, const std::vector<nlohmann::json>& args) {
  NameValues form;
  for (size_t k = 0; k < call.params.size(); ++k) {
    const nlohmann::json& arg = args[k];
    if (arg.is_null()) continue;
    form.emplace_back(call.params[k], arg.is_string() ? arg.get<std::string>() : arg.dump());
  }
  return form;
}

std::string FailureText(const HttpResponse& response) {
  if (response.status > 0) return "HTTP " + std::to_string(response.status);
  return response.error.empty() ? std::string("no answer") : response.error;
}

// Posted to the main thread; runs only while the view lives.
void PostTo(const std::weak_ptr<ScriptedWebView>& weak, std::function<void(ScriptedWebView&)> fn) {
  MainThread::Post([weak, fn = std::move(fn)] {
    if (auto view = weak.lock()) fn(*view);
  });
}

void PostResult(std::function<void(WebViewScriptResult)> done, WebViewScriptResult result) {
  if (!done) return;
  MainThread::Post([done = std::move(done), result = std::move(result)] { done(result); });
}

WebViewScriptResult ScriptError(std::string error) {
  WebViewScriptResult r;
  r.error = std::move(error);
  return r;
}

}  // namespace

// ---- the view --------------------------------------------------------------

struct ScriptedWebView::Impl {
  enum class FrameKind { FullScreen, Pixels, Share };

  std::shared_ptr<Transport> transport;
  FrameKind frameKind = FrameKind::FullScreen;
  Rect frame;
  WebViewStyle style = WebViewStyle::Default;
  bool showOnLoadFinished = false, bounces = true, fitToPage = false, javaScript = true;
  bool notSupported = false, showHideFails = false, visible = false;
  std::vector<std::string> schemes;
  int cacheClears = 0;
  std::vector<std::string> visited, scriptsRun;
  ScriptedPage page;
  std::string currentUrl;
  CookieJar jar;
  // The running load; a newer load or a stop bumps the serial so a late step finds itself stale.
  bool loading = false;
  uint64_t loadSerial = 0;
  RoutineHandle loadRoutine;

  struct Outgoing {
    std::shared_ptr<Transport> transport;
    HttpRequest request;
  };

  std::shared_ptr<Transport> TransportToUse() const {
    if (transport) return transport;
    Engine* engine = Engine::Current();
    return engine ? engine->transport() : nullptr;
  }

  bool SchemeRegistered(const std::string& scheme) const {
    return !scheme.empty() &&
           std::any_of(schemes.begin(), schemes.end(), [&](const std::string& s) { return Lower(s) == scheme; });
  }

  HttpRequest Request(std::string method, const std::string& url) const {
    HttpRequest request;
    request.method = std::move(method);
    request.url = url;
    if (std::string cookies = CookieHeader(jar, url); !cookies.empty()) request.headers.emplace_back("Cookie", cookies);
    return request;
  }

  // Drops the running load without a word: its answer is never looked at.
  void Supersede() {
    ++loadSerial;
    if (loading && Engine::Current()) Scheduler::Current().Stop(loadRoutine);
    loadRoutine.Reset();
    loading = false;
  }

  static void Finish(ScriptedWebView& view, bool ok, std::string error) {
    Impl& self = *view.impl_;
    self.loading = false;
    self.loadRoutine.Reset();
    WebViewLoad load{self.currentUrl, ok, std::move(error)};
    if (ok && self.showOnLoadFinished) {
      try {
        view.Show();
      } catch (const std::exception& e) {
        Log::Warn(std::string("web view not shown after its load: ") + e.what());
      }
    }
    PostTo(view.weak_from_this(), [load](ScriptedWebView& v) { v.loadFinished.Invoke(load); });
  }

  static std::optional<Outgoing> Prepare(const std::weak_ptr<ScriptedWebView>& weak, uint64_t serial,
                                         const std::string& url) {
    auto view = weak.lock();
    if (!view || view->impl_->loadSerial != serial) return std::nullopt;
    return Outgoing{view->impl_->TransportToUse(), view->impl_->Request("GET", url)};
  }

  // What one answer means for the load: the next address to fetch, or
  // nothing when the load ended (or is no longer wanted).
  static std::optional<std::string> Classify(const std::weak_ptr<ScriptedWebView>& weak, uint64_t serial,
                                             const std::string& url, const HttpResponse& response, int hops) {
    auto view = weak.lock();
    if (!view || view->impl_->loadSerial != serial) return std::nullopt;
    Impl& self = *view->impl_;
    StoreCookies(self.jar, url, response.headers);
    std::string location = HeaderValue(response.headers, "location");
    if (response.status >= 300 && response.status < 400 && !location.empty()) {
      std::optional<std::string> target = ResolveUrl(url, location);
      std::string scheme = target ? SchemeOf(*target) : "";
      if (self.SchemeRegistered(scheme)) {
        self.visited.push_back(*target);
        PostTo(weak, [address = *target](ScriptedWebView& v) { v.schemeMatched.Invoke(address); });
        Finish(*view, false, kWebViewCancelledError);
      } else if (!target || !IsWebAddress(*target)) {
        Finish(*view, false, "unsupported redirect address");
      } else if (hops >= kMaxRedirects) {
        Finish(*view, false, "too many redirects");
      } else {
        self.visited.push_back(*target);
        self.currentUrl = *target;
        return target;
      }
      return std::nullopt;
    }
    if (response.status >= 200 && response.status < 300 && response.outcome == HttpOutcome::Success) {
      self.page = ParsePage(response.body, url);
      Finish(*view, true, "");
    } else {
      Finish(*view, false, FailureText(response));
    }
    return std::nullopt;
  }

  static Task<> RunLoad(std::weak_ptr<ScriptedWebView> weak, uint64_t serial, std::string url) {
    for (int hops = 0;; ++hops) {
      std::optional<Outgoing> out = Prepare(weak, serial, url);
      if (!out) co_return;
      Task<HttpResponse> sending = Web::Send(std::move(out->transport), std::move(out->request));
      HttpResponse response = co_await sending;
      std::optional<std::string> next = Classify(weak, serial, url, response, hops);
      if (!next) co_return;
      url = std::move(*next);
    }
  }

  static Task<> RunScript(std::weak_ptr<ScriptedWebView> weak, std::shared_ptr<Transport> transport,
                          HttpRequest request, std::function<void(WebViewScriptResult)> done) {
    std::string url = request.url;
    Task<HttpResponse> sending = Web::Send(std::move(transport), std::move(request));
    HttpResponse response = co_await sending;
    auto view = weak.lock();
    if (!view) {
      PostResult(std::move(done), ScriptError("web view closed"));
      co_return;
    }
    StoreCookies(view->impl_->jar, url, response.headers);
    WebViewScriptResult result;
    if (response.status >= 200 && response.status < 300 && response.outcome == HttpOutcome::Success) {
      result.ok = true;
      result.result = nlohmann::json(response.body).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    } else {
      result.error = FailureText(response);
    }
    PostResult(std::move(done), std::move(result));
  }

  void StartLoad(ScriptedWebView& view, const std::string& url);
  std::optional<HttpRequest> ScriptRequest(const std::string& script, std::string& error) const;
};

void ScriptedWebView::Impl::StartLoad(ScriptedWebView& view, const std::string& url) {
  std::weak_ptr<ScriptedWebView> weak = view.weak_from_this();
  std::string scheme = SchemeOf(url);
  if (SchemeRegistered(scheme)) {
    PostTo(weak, [url](ScriptedWebView& v) { v.schemeMatched.Invoke(url); });
    return;
  }
  Supersede();
  visited.push_back(url);
  PostTo(weak, [url](ScriptedWebView& v) { v.loadStarted.Invoke(url); });
  if (!IsWebAddress(url)) {
    WebViewLoad load{url, false, "unsupported address"};
    PostTo(weak, [load](ScriptedWebView& v) { v.loadFinished.Invoke(load); });
    return;
  }
  currentUrl = url;
  loading = true;
  if (notSupported) {
    Finish(view, false, kWebViewNotSupportedError);
    return;
  }
  if (!Engine::Current()) {
    Finish(view, false, "no engine running");
    return;
  }
  loadRoutine = Scheduler::Current().Start(RunLoad(weak, loadSerial, url), "web view load", nullptr, Lifetime::Process);
}

// The form post behind a script, or the error it gives.
std::optional<HttpRequest> ScriptedWebView::Impl::ScriptRequest(const std::string& script, std::string& error) const {
  if (!javaScript) {
    error = "JavaScript is disabled";
    return std::nullopt;
  }
  ParsedScript parsed = ParseScript(script);
  if (!parsed.error.empty()) {
    error = parsed.error;
    return std::nullopt;
  }
  auto it = std::find_if(page.calls.begin(), page.calls.end(), [&](const auto& c) { return c.first == parsed.name; });
  if (it == page.calls.end()) {
    error = "ReferenceError: " + parsed.name + " is not defined";
    return std::nullopt;
  }
  const ScriptedPage::Call& call = it->second;
  if (parsed.args.size() != call.params.size()) {
    error = "TypeError: " + parsed.name + " takes " + std::to_string(call.params.size()) + " arguments";
    return std::nullopt;
  }
  // Only a path on the page's own origin: "//elsewhere" would leave it.
  std::optional<std::string> target;
  if (call.path.starts_with("/") && !call.path.starts_with("//")) target = ResolveUrl(page.url, call.path);
  if (!target || !IsWebAddress(*target)) {
    error = "SecurityError: the call has no address on the page's origin";
    return std::nullopt;
  }
  HttpRequest request = Request("POST", *target);
  request.form = CallForm(call, parsed.args);
  return request;
}

ScriptedWebView::ScriptedWebView(std::shared_ptr<Transport> transport) : impl_(std::make_unique<Impl>()) {
  impl_->transport = std::move(transport);
}

ScriptedWebView::~ScriptedWebView() {
  // Stopping the load cancels its request; nothing it posted finds the view.
  if (impl_->loading && Engine::Current()) Scheduler::Current().Stop(impl_->loadRoutine);
}

void ScriptedWebView::SetFrame(const Rect& pixels) {
  impl_->frameKind = Impl::FrameKind::Pixels;
  impl_->frame = pixels;
}
void ScriptedWebView::SetNormalizedFrame(const Rect& share) {
  impl_->frameKind = Impl::FrameKind::Share;
  impl_->frame = share;
}
void ScriptedWebView::SetFullScreenFrame() { impl_->frameKind = Impl::FrameKind::FullScreen; }
void ScriptedWebView::SetShowOnLoadFinished(bool on) { impl_->showOnLoadFinished = on; }
void ScriptedWebView::SetStyle(WebViewStyle style) { impl_->style = style; }
void ScriptedWebView::SetBounces(bool on) { impl_->bounces = on; }
void ScriptedWebView::SetFitToPage(bool on) { impl_->fitToPage = on; }
void ScriptedWebView::SetJavaScriptEnabled(bool on) { impl_->javaScript = on; }
void ScriptedWebView::RegisterScheme(const std::string& scheme) {
  if (!impl_->SchemeRegistered(Lower(scheme))) impl_->schemes.push_back(scheme);
}

void ScriptedWebView::Load(const std::string& url) { impl_->StartLoad(*this, url); }
void ScriptedWebView::NavigateFromPage(const std::string& url) { impl_->StartLoad(*this, url); }

bool ScriptedWebView::FollowLink(const std::string& text) {
  const auto& links = impl_->page.links;
  auto it = std::find_if(links.begin(), links.end(), [&](const ScriptedPage::Link& l) { return l.text == text; });
  if (it == links.end()) return false;
  std::optional<std::string> target = ResolveUrl(impl_->currentUrl, it->href);
  NavigateFromPage(target.value_or(it->href));
  return true;
}

void ScriptedWebView::LoadHtml(const std::string& html, const std::string& baseUrl) {
  impl_->Supersede();
  std::weak_ptr<ScriptedWebView> weak = weak_from_this();
  PostTo(weak, [baseUrl](ScriptedWebView& v) { v.loadStarted.Invoke(baseUrl); });
  impl_->currentUrl = baseUrl;
  if (impl_->notSupported) {
    Impl::Finish(*this, false, kWebViewNotSupportedError);
    return;
  }
  impl_->page = ParsePage(html, baseUrl);
  Impl::Finish(*this, true, "");
}

void ScriptedWebView::StopLoading() {
  if (!impl_->loading) return;
  impl_->Supersede();
  WebViewLoad load{impl_->currentUrl, false, kWebViewCancelledError};
  PostTo(weak_from_this(), [load](ScriptedWebView& v) { v.loadFinished.Invoke(load); });
}

void ScriptedWebView::ClearCache() { ++impl_->cacheClears; }

void ScriptedWebView::RunJavaScript(const std::string& script, std::function<void(WebViewScriptResult)> done) {
  impl_->scriptsRun.push_back(script);
  std::string error;
  std::optional<HttpRequest> request = impl_->ScriptRequest(script, error);
  if (!request) {
    PostResult(std::move(done), ScriptError(std::move(error)));
    return;
  }
  if (!Engine::Current()) {
    PostResult(std::move(done), ScriptError("no engine running"));
    return;
  }
  Scheduler::Current().Start(Impl::RunScript(weak_from_this(), impl_->TransportToUse(), std::move(*request),
                                             std::move(done)),
                             "web view script", nullptr, Lifetime::Process);
}

void ScriptedWebView::Show() {
  if (impl_->showHideFails) throw std::runtime_error("the web view cannot be shown");
  if (impl_->visible) return;
  impl_->visible = true;
  PostTo(weak_from_this(), [](ScriptedWebView& v) { v.shown.Invoke(); });
}

void ScriptedWebView::Hide() {
  if (impl_->showHideFails) throw std::runtime_error("the web view cannot be hidden");
  if (!impl_->visible) return;
  impl_->visible = false;
  PostTo(weak_from_this(), [](ScriptedWebView& v) { v.hidden.Invoke(); });
}

std::string ScriptedWebView::CurrentUrl() const { return impl_->currentUrl; }
bool ScriptedWebView::Visible() const { return impl_->visible; }
void ScriptedWebView::SetNotSupported(bool on) { impl_->notSupported = on; }
void ScriptedWebView::SetShowHideFails(bool on) { impl_->showHideFails = on; }
const ScriptedPage& ScriptedWebView::page() const { return impl_->page; }
bool ScriptedWebView::Loading() const { return impl_->loading; }

Rect ScriptedWebView::Frame() const {
  if (impl_->frameKind == Impl::FrameKind::Pixels) return impl_->frame;
  DeviceInfo device = Device();
  auto w = static_cast<float>(device.screenWidth), h = static_cast<float>(device.screenHeight);
  if (impl_->frameKind == Impl::FrameKind::FullScreen) return {0, 0, w, h};
  const Rect& s = impl_->frame;
  return {s.x * w, s.y * h, s.width * w, s.height * h};
}

WebViewStyle ScriptedWebView::Style() const { return impl_->style; }
bool ScriptedWebView::ShowOnLoadFinished() const { return impl_->showOnLoadFinished; }
bool ScriptedWebView::Bounces() const { return impl_->bounces; }
bool ScriptedWebView::FitToPage() const { return impl_->fitToPage; }
bool ScriptedWebView::JavaScriptEnabled() const { return impl_->javaScript; }
std::vector<std::string> ScriptedWebView::Schemes() const { return impl_->schemes; }
int ScriptedWebView::CacheClears() const { return impl_->cacheClears; }
const std::vector<std::string>& ScriptedWebView::Visited() const { return impl_->visited; }
const std::vector<std::string>& ScriptedWebView::ScriptsRun() const { return impl_->scriptsRun; }

// ---- drawing ---------------------------------------------------------------

void ScriptedWebView::Paint(Painter& painter) const {
  if (!impl_->visible) return;
  constexpr float kTitleBar = 120, kToolbar = 110, kMargin = 24;
  constexpr Color kTitleColor{0.16f, 0.27f, 0.45f, 1}, kToolbarColor{0.88f, 0.89f, 0.91f, 1},
      kInk{0.12f, 0.12f, 0.14f, 1};
  Rect f = Frame();
  if (f.width <= 0 || f.height <= 0) return;
  painter.PushClip(f);
  painter.FillRect(f, Color::White());
  float title = std::min(kTitleBar, f.height);
  painter.FillRect({f.x, f.y, f.width, title}, kTitleColor);
  TextStyle titleStyle{.fontSize = 48, .bold = true, .richText = false, .wrap = false, .vAlign = VAlign::Middle};
  painter.DrawText({f.x + kMargin, f.y, f.width - 2 * kMargin, title}, impl_->page.title, titleStyle,
                   Color::White());
  float bottom = f.yMax();
  if (impl_->style == WebViewStyle::Browser) {
    float bar = std::min(kToolbar, std::max(0.0f, f.height - title));
    bottom -= bar;
    painter.FillRect({f.x, bottom, f.width, bar}, kToolbarColor);
    TextStyle marks{.fontSize = 56, .richText = false, .wrap = false, .hAlign = HAlign::Center,
                    .vAlign = VAlign::Middle};
    const char* kMarks[] = {"<", ">", "X"};  // back, forward, close
    float slot = f.width / 3;
    for (int k = 0; k < 3; ++k) painter.DrawText({f.x + slot * k, bottom, slot, bar}, kMarks[k], marks, kInk);
  }
  Rect textArea{f.x + kMargin, f.y + title + kMargin, f.width - 2 * kMargin, bottom - f.y - title - 2 * kMargin};
  if (textArea.width > 0 && textArea.height > 0) {
    painter.PushClip(textArea);
    TextStyle body{.fontSize = 36, .richText = false, .wrap = true};
    painter.DrawText(textArea, impl_->page.text, body, kInk);
    painter.PopClip();
  }
  painter.PopClip();
}

std::shared_ptr<WebView> ScriptedWebViewKit::Create() {
  auto view = std::make_shared<ScriptedWebView>(transport_);
  std::erase_if(made_, [](const auto& weak) { return weak.expired(); });
  made_.push_back(view);
  return view;
}

std::vector<std::shared_ptr<ScriptedWebView>> ScriptedWebViewKit::made() const {
  std::vector<std::shared_ptr<ScriptedWebView>> living;
  for (const auto& weak : made_)
    if (auto view = weak.lock()) living.push_back(std::move(view));
  return living;
}

void ScriptedWebViewKit::PaintOverlays(Painter& painter) const {
  for (const auto& view : made()) view->Paint(painter);  // newer views lie on top
}

}  // namespace eng
