/*
 * Tests a scripted web view that loads pages over a fake transport, follows redirects, keeps
 * cookies, reads titles, text and links from HTML, and runs the calls a page declares. The view
 * and the engine share one transport, so stepping the engine moves the requests along. Loads and
 * scripts report later, from a frame, not inside the call that started them; the fixture turns the
 * view's events into lines of text so a test can compare their order and wording. Most tests
 * therefore queue an action, run the engine for a moment, take the events and then look at the
 * state of the page. The last tests cover visibility, frames and how the view appears in a
 * screenshot.
 */
#include "engine/native/web_view.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/gfx/screen_capture.h"
#include "engine/native/device_info.h"
#include "support/engine_fixture.h"
#include "support/scripted_transport.h"

using namespace eng;
using testing_support::EngineTest;

namespace {

// Returns the first header whose name matches exactly, case included. An absent header and an
// empty one look the same to the caller.
std::string HeaderOf(const ScriptedTransport::SentRequest& request, const std::string& name) {
  for (const auto& [key, value] : request.headers)
    if (key == name) return value;
  return "";
}

class WebViewTest : public EngineTest {
 protected:
  WebViewTest() {
    // The view sends on this same transport; making it the engine's own is what gets it polled in
    // each frame.
    engine->SetTransport(net);
    Listen(*view);
  }

  // Every event of the view as one line, in the order raised.
  void Listen(ScriptedWebView& v) {
    v.loadStarted.Add([this](const std::string& url) { events.push_back("started " + url); });
    v.loadFinished.Add([this](const WebViewLoad& load) {
      // A finished load ends in "ok" or in the error text, so one string comparison covers both
      // the address and the outcome.
      events.push_back("finished " + load.url + (load.ok ? " ok" : " " + load.errorDescription));
    });
    v.schemeMatched.Add([this](const std::string& url) { events.push_back("scheme " + url); });
    v.shown.Add([this] { events.push_back("shown"); });
    v.hidden.Add([this] { events.push_back("hidden"); });
  }

  // Empties the log as it returns it, so each check sees only what happened since the one before.
  std::vector<std::string> TakeEvents() { return std::exchange(events, {}); }

  // Runs a script to its answer; nullopt when `done` never came.
  std::optional<WebViewScriptResult> Run(const std::string& script) {
    std::optional<WebViewScriptResult> got;
    view->RunJavaScript(script, [&got](WebViewScriptResult r) { got = std::move(r); });
    // An answer must not arrive inside the call, since callers may not have finished their own
    // setup by then.
    EXPECT_FALSE(got.has_value()) << "answered inside the call";
    engine->RunFor(0.5);
    return got;
  }

  std::shared_ptr<ScriptedTransport> net =
      std::make_shared<ScriptedTransport>([this] { return clock->RealNow(); });
  // Built from the transport above it, so the order of these two members matters.
  std::shared_ptr<ScriptedWebView> view = std::make_shared<ScriptedWebView>(net);
  std::vector<std::string> events;
};

// Declares two callable functions as JSON. The parameter names become the form fields, matched to
// the arguments by position. The type attribute marks the block as data for the view, not as
// script to run.
constexpr const char* kCallsPage = R"(<html><head><title>Calls</title>
<script type="application/x-page-calls">
{"sheepWeb.signIn": {"path": "/webview/sign_in", "params": ["user_id", "token", "guest", "n", "flag"]},
 "f": {"path": "/f", "params": ["a"]}}
</script></head><body>page</body></html>)";

TEST_F(WebViewTest, RedirectChainKeepsEveryHopAndItsCookies) {
  // The first answer sets three cookies: one for secure connections only, one plain, and one
  // already expired under a lower-case header name. The relative address must be resolved against
  // the current one.
  net->On("GET", "https://site.test/start")
      .Reply(302, "", {{"Location", "/next"}, {"Set-Cookie", "sid=s1; Path=/; Secure; HttpOnly"},
                       {"Set-Cookie", "old=1"}, {"set-cookie", "gone=x; Expires=Wed, 21 Oct 2015 07:28:00 GMT"}});
  net->On("GET", "https://site.test/next")
      .Reply(301, "", {{"Location", "http://site.test/plain?x=1"}, {"Set-Cookie", "old=; Max-Age=0"},
                       {"Set-Cookie", "pref=a"}});
  net->On("GET", "http://site.test/plain?x=1").Reply(200, "<title>Plain</title>");

  view->Load("https://site.test/start");
  EXPECT_TRUE(events.empty()) << "raised inside the call";
  engine->RunFor(0.5);

  // The chain counts as a single load: one start with the address asked for and one finish with
  // the address reached. The hops in between show up only in the visited list.
  EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"started https://site.test/start",
                                                    "finished http://site.test/plain?x=1 ok"}));
  EXPECT_EQ(view->Visited(), (std::vector<std::string>{"https://site.test/start", "https://site.test/next",
                                                       "http://site.test/plain?x=1"}));
  EXPECT_EQ(view->CurrentUrl(), "http://site.test/plain?x=1");
  EXPECT_EQ(view->page().title, "Plain");
  EXPECT_EQ(view->page().text, "");  // the title is not page text
  EXPECT_FALSE(view->Loading());
  auto sent = net->sent();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(HeaderOf(sent[0], "Cookie"), "");
  // The expired cookie never went in; the secure one stays off plain http.
  EXPECT_EQ(HeaderOf(sent[1], "Cookie"), "old=1; sid=s1");
  // The second answer removed old with a zero age and added pref, and sid is held back because
  // this hop is not https.
  EXPECT_EQ(HeaderOf(sent[2], "Cookie"), "pref=a");
}

TEST_F(WebViewTest, RedirectsEndAtARegisteredSchemeOrAfterTenHops) {
  // Registered in mixed case and matched below in lower and upper case; the listener gets the
  // address with its case unchanged.
  view->RegisterScheme("Sheep-App");
  // An address of the scheme itself goes to the listener, without a request or a load.
  view->Load("sheep-app://message?action=x");
  engine->RunFor(0.2);
  EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"scheme sheep-app://message?action=x"}));
  EXPECT_TRUE(net->sent().empty());
  EXPECT_TRUE(view->Visited().empty());
  EXPECT_EQ(view->CurrentUrl(), "");

  net->On("GET", "https://site.test/go").Reply(302, "", {{"Location", "SHEEP-APP://message?action=done"}});
  view->Load("https://site.test/go");
  engine->RunFor(0.2);
  // A redirect to the scheme ends the load as cancelled, because no page came of it. The finish
  // names the page that redirected, which also remains the current address.
  EXPECT_EQ(TakeEvents(),
            (std::vector<std::string>{"started https://site.test/go", "scheme SHEEP-APP://message?action=done",
                                      std::string("finished https://site.test/go ") + kWebViewCancelledError}));
  EXPECT_EQ(view->CurrentUrl(), "https://site.test/go");

  // The pattern matches both the start, loop0, and the address it redirects to, so the chain would
  // never end by itself.
  net->On("GET", "https://site.test/loop*").Reply(302, "", {{"Location", "/loop"}});
  view->Load("https://site.test/loop0");
  engine->RunFor(1);
  EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"started https://site.test/loop0",
                                                    "finished https://site.test/loop too many redirects"}));
  EXPECT_EQ(view->Visited().size(), 2u + 1u + 10u);  // the two before, the start and ten hops
  // One request for the first page, then eleven for the loop: the start and its ten hops. The
  // redirect in the last answer is not followed.
  EXPECT_EQ(net->sent().size(), 1u + 11u);
}

TEST_F(WebViewTest, FailedLoadsSayWhyWithoutTheBody) {
  net->On("GET", "*/missing").Reply(404, "secret page body");
  net->On("GET", "*/down").Fail("connection refused");
  struct Case {
    const char* url;
    std::string error;
    // Whether a request should reach the transport. An address with another scheme or without a
    // host is refused before that, but still raises a start and a finish.
    bool requested;
  } cases[] = {
      {"https://site.test/missing", "HTTP 404", true},
      {"https://site.test/down", "connection refused", true},
      {"ftp://site.test/file", "unsupported address", false},
      {"https://", "unsupported address", false},
  };
  for (const auto& c : cases) {
    size_t before = net->sent().size();
    view->Load(c.url);
    engine->RunFor(0.2);
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{std::string("started ") + c.url,
                                                      std::string("finished ") + c.url + " " + c.error}))
        << c.url;
    // Compares with the count taken before the load, as the requests of earlier rows stay in the
    // list.
    EXPECT_EQ(net->sent().size() > before, c.requested) << c.url;
  }

  // From here both kinds of load are refused, including HTML given directly, which needs no
  // network. The start event is still raised, so listeners see a complete pair.
  view->SetNotSupported(true);
  view->Load("https://site.test/page");
  view->LoadHtml("<title>x</title>", "https://site.test/");
  engine->RunFor(0.2);
  std::string refused = std::string(" ") + kWebViewNotSupportedError;
  EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"started https://site.test/page",
                                                    "finished https://site.test/page" + refused,
                                                    "started https://site.test/", "finished https://site.test/" + refused}));
  // Still the two requests from the table.
  EXPECT_EQ(net->sent().size(), 2u);
  EXPECT_EQ(view->page().title, "");
}

TEST_F(WebViewTest, ANewerLoadOrAStopDropsTheRunningOne) {
  net->On("GET", "*/a").Reply(200, "<title>A</title>").After(0.5);
  net->On("GET", "*/b").Reply(200, "<title>B</title>");
  net->On("GET", "*/slow").Hang();

  view->Load("https://site.test/a");
  engine->Step();
  view->Load("https://site.test/b");
  // Long enough for the first page's answer at half a second, so a late result would overwrite the
  // title or add an event if the load had not been dropped.
  engine->RunFor(1);
  // A load that is replaced gets no finish event of its own, unlike one that is stopped, which
  // finishes as cancelled.
  EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"started https://site.test/a", "started https://site.test/b",
                                                    "finished https://site.test/b ok"}));
  EXPECT_EQ(view->page().title, "B");
  EXPECT_EQ(net->PendingCount(), 0u);

  view->Load("https://site.test/slow");
  EXPECT_TRUE(view->Loading());
  view->StopLoading();
  view->StopLoading();  // idle now: nothing more
  engine->RunFor(0.2);
  EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"started https://site.test/slow",
                                                    std::string("finished https://site.test/slow ") +
                                                        kWebViewCancelledError}));
  EXPECT_FALSE(view->Loading());
  EXPECT_EQ(net->PendingCount(), 0u);
  // A cancelled load leaves the previous page in place.
  EXPECT_EQ(view->page().title, "B");
}

TEST_F(WebViewTest, ADestroyedViewRaisesNothingAndItsScriptsEnd) {
  net->On("GET", "*/slow").Hang();
  net->On("POST", "*/f").Reply(200, "x").After(0.2);
  view->LoadHtml(kCallsPage, "https://site.test/page");
  engine->Step();
  // Clears the events of the page load, so that anything found later comes from after this point.
  TakeEvents();
  std::optional<WebViewScriptResult> got;
  view->RunJavaScript(R"(f("1"))", [&got](WebViewScriptResult r) { got = std::move(r); });
  view->Load("https://site.test/slow");
  // Drops the last reference while both a script's request and a page load are under way. Even the
  // start event of that load was still waiting and must not be raised.
  view.reset();
  engine->RunFor(1);
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(net->PendingCount(), 0u);  // the page request was cancelled
  // Event listeners go quiet, but a script's callback is still answered, with a failure, so that a
  // caller waiting for it is not left hanging.
  ASSERT_TRUE(got.has_value());
  EXPECT_FALSE(got->ok);
}

TEST_F(WebViewTest, PagesGiveTitleTextLinksAndCalls) {
  // Packs the awkward cases into one page: entities, text broken over lines, a comment, markup
  // inside a script, a lone <, upper-case tags, and attributes with single quotes or none.
  view->LoadHtml(R"(<!DOCTYPE html><html><head><title>  Sheep &amp;
  Flock </title><style>p { color: red }</style>
<script type="APPLICATION/X-PAGE-CALLS">{"b.two": {"path": "/two", "params": ["x", "y"]}, "a": {"path": "/one"}}</script>
<script>var hidden = "<p>no</p>";</script></head>
<body><!-- <p>comment</p> --><p>Signed in as <b>u1</b></p><p>Second&nbsp;line &lt;3 < 4</p>
<A class=x HREF='/news?a=1&amp;b=2'>The <i>news</i></A> <a href="sheep-app://message?action=x">Back</a> <a name="n">no href</a>
</body></html>)",
                 "https://site.test/app/");
  engine->Step();
  EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"started https://site.test/app/", "finished https://site.test/app/ ok"}));
  const ScriptedPage& page = view->page();
  EXPECT_EQ(page.url, "https://site.test/app/");
  EXPECT_EQ(page.title, "Sheep & Flock");
  // Style, script and comment contents are left out and runs of white space shrink to one space.
  // The anchor without an address is no link, but its words still count as text.
  EXPECT_EQ(page.text, "Signed in as u1 Second line <3 < 4 The news Back no href");
  ASSERT_EQ(page.links.size(), 2u);
  EXPECT_EQ(page.links[0].text, "The news");
  EXPECT_EQ(page.links[0].href, "/news?a=1&b=2");
  EXPECT_EQ(page.links[1].href, "sheep-app://message?action=x");
  ASSERT_EQ(page.calls.size(), 2u);
  // Calls keep the order of the page, not of their names, and one without a parameter list takes
  // no arguments.
  EXPECT_EQ(page.calls[0].first, "b.two");
  EXPECT_EQ(page.calls[0].second.path, "/two");
  EXPECT_EQ(page.calls[0].second.params, (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(page.calls[1].first, "a");
  EXPECT_TRUE(page.calls[1].second.params.empty());

  // A link goes against the current address.
  net->On("GET", "https://site.test/news*").Reply(200, "<title>News</title>");
  // A link is found by its whole text; a part of it does not match.
  EXPECT_FALSE(view->FollowLink("news"));
  EXPECT_TRUE(view->FollowLink("The news"));
  engine->RunFor(0.2);
  EXPECT_EQ(view->Visited().back(), "https://site.test/news?a=1&b=2");
  EXPECT_EQ(view->page().title, "News");

  const char* malformed[] = {
      R"({"f": {"path": "/f", "params": ["a"]},)",
      R"({"f": {"path": 3}})",
      R"({"f": {"path": "/f", "params": "a"}})",
      R"(["f"])",
  };
  for (const char* calls : malformed) {
    // The malformed blocks are, in turn: JSON cut short, a path that is not a string, parameters
    // that are not a list, and a top level that is not an object. Each leaves the page with no
    // calls. The page is parsed inside the call, so no step is needed before looking.
    view->LoadHtml(std::string("<script type=\"application/x-page-calls\">") + calls + "</script>", "https://site.test/");
    EXPECT_TRUE(view->page().calls.empty()) << calls;
  }
}

TEST_F(WebViewTest, ADeclaredCallPostsItsFieldsWithTheCookiesAndGivesTheQuotedBody) {
  net->On("GET", "https://site.test/page").Reply(200, kCallsPage, {{"Set-Cookie", "session=abc; Secure"}});
  // This answer serves one request; after that the next line's refusal takes over for the same
  // address.
  net->On("POST", "https://site.test/webview/sign_in").Reply(200, "true", {{"Set-Cookie", "seen=1"}}).Times(1);
  net->On("POST", "https://site.test/webview/sign_in").Reply(403, "refused: secret");
  view->Load("https://site.test/page");
  engine->RunFor(0.2);

  // The first argument holds an escaped quote, a comma and a closing bracket, so splitting the
  // text at commas or brackets would go wrong. Spaces around the call and one closing semicolon
  // are allowed.
  const std::string script = R"js( sheepWeb.signIn("u\"1, 2)", null, "g", 12.5, true) ; )js";
  auto result = Run(script);
  ASSERT_TRUE(result.has_value());
  EXPECT_TRUE(result->ok) << result->error;
  // The body comes back as a quoted string, so a page that answers true gives the text "true" with
  // its quotes.
  EXPECT_EQ(result->result, "\"true\"");
  auto sent = net->sent();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].method, "POST");
  EXPECT_EQ(sent[1].url, "https://site.test/webview/sign_in");
  // The null argument leaves its field, token, out of the form altogether; the number and the
  // boolean are sent as text.
  EXPECT_EQ(sent[1].form, (NameValues{{"user_id", "u\"1, 2)"}, {"guest", "g"}, {"n", "12.5"}, {"flag", "true"}}));
  EXPECT_EQ(HeaderOf(sent[1], "Cookie"), "session=abc");

  // The answer's cookie goes into the jar; an error status gives no body.
  result = Run(R"(sheepWeb.signIn("u", "t", null, 1, false))");
  ASSERT_TRUE(result.has_value());
  EXPECT_FALSE(result->ok);
  // Only the status is reported, so the refusal text in the body does not reach the caller.
  EXPECT_EQ(result->error, "HTTP 403");
  EXPECT_EQ(HeaderOf(net->sent().back(), "Cookie"), "seen=1; session=abc");
  // Scripts are recorded exactly as given, outer spaces included.
  EXPECT_EQ(view->ScriptsRun().front(), script);
}

TEST_F(WebViewTest, BadScriptsFailWithoutARequest) {
  view->LoadHtml(kCallsPage, "https://site.test/page");
  engine->Step();
  // A script must be one call with plain literal arguments. A second statement, a nested call, an
  // object or a trailing comma is a syntax error. A well-formed call to an undeclared name is a
  // reference error, and a wrong number of arguments is a type error: f takes exactly one.
  const std::pair<const char*, const char*> cases[] = {
      {R"(f("a"); alert("x"))", "SyntaxError"},
      {R"(f("a"), alert("x"))", "SyntaxError"},
      {R"(f('a'))", "SyntaxError"},
      {R"(f(g()))", "SyntaxError"},
      {R"(f({"a": 1}))", "SyntaxError"},
      {R"(f("a",))", "SyntaxError"},
      {R"js(f("a))js", "SyntaxError"},
      {R"(f"a")", "SyntaxError"},
      {R"(alert("x"))", "ReferenceError"},
      {R"(sheepWeb.signOut())", "ReferenceError"},
      {R"(f())", "TypeError"},
      {R"(f("a", "b"))", "TypeError"},
  };
  for (const auto& [script, error] : cases) {
    auto result = Run(script);
    ASSERT_TRUE(result.has_value()) << script;
    EXPECT_FALSE(result->ok) << script;
    // Only the start of the message is fixed; the rest may explain further, as long as it does not
    // repeat the script.
    EXPECT_TRUE(result->error.starts_with(error)) << script << ": " << result->error;
    EXPECT_EQ(result->error.find(script), std::string::npos) << "the error quotes the script";
  }
  view->SetJavaScriptEnabled(false);
  auto off = Run(R"(f("a"))");
  ASSERT_TRUE(off.has_value());
  EXPECT_EQ(off->error, "JavaScript is disabled");
  EXPECT_TRUE(net->sent().empty());
  // Failed scripts are recorded too: the twelve rows and the one refused while JavaScript was off.
  EXPECT_EQ(view->ScriptsRun().size(), std::size(cases) + 1);
}

TEST_F(WebViewTest, ShowAndHideRaiseOnlyOnAChange) {
  view->Show();
  EXPECT_TRUE(view->Visible());
  view->Show();
  engine->Step();
  view->Hide();
  view->Hide();
  engine->Step();
  EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"shown", "hidden"}));

  view->SetShowHideFails(true);
  // A failing show throws to the caller and leaves the view hidden; the failing hide further down
  // leaves it visible in the same way.
  EXPECT_THROW(view->Show(), std::runtime_error);
  EXPECT_FALSE(view->Visible());
  view->SetShowHideFails(false);

  // Shown by its own load when asked to.
  view->SetShowOnLoadFinished(true);
  view->LoadHtml("<title>t</title>", "");
  engine->Step();
  EXPECT_TRUE(view->Visible());
  // The view appears before the finish is reported, so a listener to the finish already finds it
  // on screen.
  EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"started ", "shown", "finished  ok"}));
  view->SetShowHideFails(true);
  EXPECT_THROW(view->Hide(), std::runtime_error);
  EXPECT_TRUE(view->Visible());
}

TEST_F(WebViewTest, FramesResolveAgainstTheScreen) {
  testing_support::UseScreenSize(1000, 2000);
  EXPECT_EQ(view->Frame(), (Rect{0, 0, 1000, 2000}));
  // Fractions of the screen: 0.1 * 1000 = 100, 0.2 * 2000 = 400, 0.5 * 1000 = 500 and 0.6 * 2000 =
  // 1200. The plain setter below takes pixels as they are.
  view->SetNormalizedFrame({0.1f, 0.2f, 0.5f, 0.6f});
  EXPECT_EQ(view->Frame(), (Rect{100, 400, 500, 1200}));
  view->SetFrame({5, 6, 7, 8});
  EXPECT_EQ(view->Frame(), (Rect{5, 6, 7, 8}));
  view->SetFullScreenFrame();
  EXPECT_EQ(view->Frame(), (Rect{0, 0, 1000, 2000}));
}

// Pixels inside `r` (painter coordinates) brighter than mid grey.
int LightPixels(const Painter& p, const Rect& r) {
  int light = 0;
  // The right and bottom edges are not included, so rects that touch do not count a pixel twice.
  for (int y = static_cast<int>(r.y); y < static_cast<int>(r.yMax()); ++y)
    for (int x = static_cast<int>(r.x); x < static_cast<int>(r.xMax()); ++x) {
      Rgba8 c = p.PixelAt(x, y);
      // The comparison is applied to the sum of the three channels and adds 0 or 1. A pixel of
      // 200, 200, 200 sums to 600 and is not counted; 201, 200, 200 is.
      light += c.r + c.g + c.b > 600;
    }
  return light;
}

TEST_F(WebViewTest, AVisibleViewReachesTheScreenshot) {
  auto kit = std::make_shared<ScriptedWebViewKit>(net);
  // Installs the kit as the platform's web view provider, and the view is then made through the
  // kit, not constructed directly.
  Natives::Set<WebViewKit>(kit);
  auto made = std::dynamic_pointer_cast<ScriptedWebView>(kit->Create());
  ASSERT_TRUE(made);
  EXPECT_EQ(kit->last(), made);
  const Rect frame{100, 200, 600, 800};
  const Rect titleBar{frame.x, frame.y, frame.width, 120};
  made->SetFrame(frame);
  made->SetStyle(WebViewStyle::Browser);

  made->LoadHtml("<title></title><body>Some page text</body>", "https://site.test/");
  made->Show();
  engine->Step();
  // A first picture with an empty title gives the baseline: with no light pixels in the bar here,
  // those found later must come from the title.
  auto untitled = CaptureScreen();
  made->LoadHtml("<title>Hello Sheep</title><body>Some page text</body>", "https://site.test/");
  engine->Step();
  auto picture = CaptureScreen();
  // Setting this variable to a folder keeps the picture there for a look by eye; the checks do not
  // depend on it.
  if (const char* keep = std::getenv("SHEEP_KEEP_SCREENSHOTS"))
    picture->WritePng(std::filesystem::path(keep) / "web_view.png");

  // The page is white inside the frame; outside it the screen stays as it was.
  EXPECT_EQ(picture->PixelAt(static_cast<int>(frame.x) + 4, 500), (Rgba8{255, 255, 255, 255}));
  EXPECT_NE(picture->PixelAt(static_cast<int>(frame.x) - 4, 500), (Rgba8{255, 255, 255, 255}));
  // The title bar is dark, with the title's light pixels on it.
  Rgba8 bar = picture->PixelAt(static_cast<int>(frame.xMax()) - 4, static_cast<int>(frame.y) + 4);
  EXPECT_LT(bar.r + bar.g + bar.b, 300);
  EXPECT_EQ(LightPixels(*untitled, titleBar), 0);
  EXPECT_GT(LightPixels(*picture, titleBar), 100);

  made->Hide();
  // Hiding takes effect in the next capture without a step in between.
  EXPECT_NE(CaptureScreen()->PixelAt(static_cast<int>(frame.x) + 4, 500), (Rgba8{255, 255, 255, 255}));
}

}  // namespace
