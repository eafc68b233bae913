#pragma once
// The in-app web view: a native page view laid over the game's screens. The
// game makes one through the registered WebViewKit and drives it; its events
// and script results arrive on the main thread, in a later frame.
//
// ScriptedWebView is the stand-in: it loads pages over the engine's
// transports (its own, so its cookies stay apart from the app's requests),
// keeps the current address, follows redirects, reports load errors, hands
// addresses of registered schemes to `schemeMatched` instead of loading them,
// and runs scripts against a small page model: a script is one call,
// `name(literal, ...)`, of a function the page declares in
//   <script type="application/x-page-calls">
//     {"name": {"path": "/below/the/origin", "params": ["field", ...]}}
//   </script>
// The call posts its arguments as those form fields (a null argument leaves
// its field out) to the page's origin with the page's cookies; the result is
// the answer body as a JSON string literal, as a native view reports it.
// Arguments must be JSON literals (strings, numbers, true, false, null);
// anything else is a syntax error, so a value that breaks out of its quotes
// fails instead of running.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/signal.h"

namespace eng {

class Painter;
class Transport;

// The load error a device without a usable web view reports.
inline constexpr const char* kWebViewNotSupportedError = "web view is not supported on this device";
inline constexpr const char* kWebViewCancelledError = "cancelled";

enum class WebViewStyle { Default, Popup, Browser };  // Browser adds a navigation toolbar

struct WebViewLoad {
  std::string url;
  bool ok = false;
  std::string errorDescription;  // when not ok
};

struct WebViewScriptResult {
  bool ok = false;
  std::string result;  // when ok
  std::string error;   // otherwise; never the script
};

class WebView {
 public:
  virtual ~WebView() = default;

  // Frames: pixels with a top-left origin, a share of the screen (0..1), or full screen.
  virtual void SetFrame(const Rect& pixels) = 0;
  virtual void SetNormalizedFrame(const Rect& share) = 0;
  virtual void SetFullScreenFrame() = 0;
  virtual void SetShowOnLoadFinished(bool on) = 0;
  virtual void SetStyle(WebViewStyle style) = 0;
  virtual void SetBounces(bool on) = 0;
  virtual void SetFitToPage(bool on) = 0;
  virtual void SetJavaScriptEnabled(bool on) = 0;
  virtual void RegisterScheme(const std::string& scheme) = 0;

  virtual void Load(const std::string& url) = 0;
  // A page from text; its address is `baseUrl` (empty: none).
  virtual void LoadHtml(const std::string& html, const std::string& baseUrl) = 0;
  virtual void StopLoading() = 0;
  virtual void ClearCache() = 0;
  virtual void RunJavaScript(const std::string& script, std::function<void(WebViewScriptResult)> done) = 0;

  // May throw when the platform refuses.
  virtual void Show() = 0;
  virtual void Hide() = 0;

  virtual std::string CurrentUrl() const = 0;
  virtual bool Visible() const = 0;

  Signal<> shown;
  Signal<> hidden;
  Signal<std::string> loadStarted;   // the address
  Signal<WebViewLoad> loadFinished;
  Signal<std::string> schemeMatched;  // an address of a registered scheme
};

// The native kit that makes web views.
class WebViewKit {
 public:
  virtual ~WebViewKit() = default;
  virtual std::shared_ptr<WebView> Create() = 0;
  // Draws the visible web views over a screenshot.
  virtual void PaintOverlays(Painter& painter) const = 0;
};

// A page of the stand-in's model, as last loaded.
struct ScriptedPage {
  std::string url;
  std::string title;
  std::string text;  // the body without tags
  struct Link {
    std::string text, href;  // href as written
  };
  std::vector<Link> links;
  struct Call {
    std::string path;
    std::vector<std::string> params;
  };
  std::vector<std::pair<std::string, Call>> calls;
};

class ScriptedWebView : public WebView, public std::enable_shared_from_this<ScriptedWebView> {
 public:
  // `transport` null: the engine's transport (cookies shared with the app).
  // Only the engine's transport is polled by the frame loop: a scripted one
  // given here must be that one too, or be polled by the test.
  explicit ScriptedWebView(std::shared_ptr<Transport> transport = nullptr);
  ~ScriptedWebView() override;

  void SetFrame(const Rect& pixels) override;
  void SetNormalizedFrame(const Rect& share) override;
  void SetFullScreenFrame() override;
  void SetShowOnLoadFinished(bool on) override;
  void SetStyle(WebViewStyle style) override;
  void SetBounces(bool on) override;
  void SetFitToPage(bool on) override;
  void SetJavaScriptEnabled(bool on) override;
  void RegisterScheme(const std::string& scheme) override;
  // A redirect to a registered scheme raises `schemeMatched` with that
  // address and ends the load as not ok with kWebViewCancelledError; the
  // current address stays at the last http(s) one.
  void Load(const std::string& url) override;
  void LoadHtml(const std::string& html, const std::string& baseUrl) override;
  void StopLoading() override;
  void ClearCache() override;
  void RunJavaScript(const std::string& script, std::function<void(WebViewScriptResult)> done) override;
  void Show() override;
  void Hide() override;
  std::string CurrentUrl() const override;
  bool Visible() const override;

  // What the player or the page does.
  // Follows the current page's first link with this text; false when there is none.
  bool FollowLink(const std::string& text);
  // The page navigates by itself (a script, a form answer): as Load, from the page.
  void NavigateFromPage(const std::string& url);

  // What a test sets up.
  void SetNotSupported(bool on);      // every load ends with kWebViewNotSupportedError
  void SetShowHideFails(bool on);     // Show and Hide throw

  // What a test reads.
  const ScriptedPage& page() const;
  bool Loading() const;
  // The frame as last set, in pixels with a top-left origin (normalized
  // frames resolved against the device's screen).
  Rect Frame() const;
  WebViewStyle Style() const;
  bool ShowOnLoadFinished() const;
  bool Bounces() const;
  bool FitToPage() const;
  bool JavaScriptEnabled() const;
  std::vector<std::string> Schemes() const;
  int CacheClears() const;
  // Every address given to Load or NavigateFromPage (but those of registered
  // schemes, which only raise schemeMatched), and every redirect hop.
  const std::vector<std::string>& Visited() const;
  // Every script run, in order (tests look at how values were encoded).
  const std::vector<std::string>& ScriptsRun() const;

  // Draws the view into a screenshot when visible: its frame, a title bar
  // with the page title, the toolbar of the browser style and the page text.
  void Paint(Painter& painter) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Makes ScriptedWebViews on one transport and lets tests reach them. A view
// lives as long as its owner holds it, as a native one does.
class ScriptedWebViewKit : public WebViewKit {
 public:
  explicit ScriptedWebViewKit(std::shared_ptr<Transport> transport = nullptr) : transport_(std::move(transport)) {}
  std::shared_ptr<WebView> Create() override;
  void PaintOverlays(Painter& painter) const override;
  // The views made so far that still live, oldest first.
  std::vector<std::shared_ptr<ScriptedWebView>> made() const;
  // The newest view made, while it lives.
  std::shared_ptr<ScriptedWebView> last() const { return made_.empty() ? nullptr : made_.back().lock(); }

 private:
  std::shared_ptr<Transport> transport_;
  std::vector<std::weak_ptr<ScriptedWebView>> made_;
};

}  // namespace eng
