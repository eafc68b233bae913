// Web pictures and their cache against the local server: our site's name
// points at the loopback server over HTTPS, "localhost" is a host that is not
// ours. The manual clock stands still while a request is on the wire, so a
// loopback answer never races the request's time-out.
#include <gtest/gtest.h>
#include <png.h>
#include <webp/encode.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/main_script.h"
#include "core/player_data.h"
#include "core/user_base_functions_script.h"
#include "core/web_pictures.h"
#include "engine/net/curl_transport.h"
#include "engine/platform/files.h"
#include "engine/scene/world.h"
#include "engine/ui/graphic.h"
#include "protocol/website.h"
#include "server/all_routes.h"
#include "server/picture_routes.h"
#include "server/road_routes.h"
#include "support/account_test_support.h"
#include "support/engine_fixture.h"
#include "support/local_server_fixture.h"

using namespace sheep;
namespace fs = std::filesystem;
namespace wp = sheep::web_pictures;

namespace {

// Used for the certificate, the resolve entries and the site address alike; HTTPS to the local
// server works only while these agree.
constexpr const char* kHost = "www.tolvern.com";
using Targets = std::vector<eng::Ref<eng::ui::RawImage>>;

// A 2×2 PNG of one colour.
std::string Png(uint8_t r, uint8_t g, uint8_t b) {
  std::vector<uint8_t> rgba;
  // Four pixels of four bytes, 16 bytes in all. The same colour gives the same file bytes, which
  // lets tests compare a cached file with a newly made picture.
  for (int i = 0; i < 4; ++i) rgba.insert(rgba.end(), {r, g, b, 255});
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = image.height = 2;
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  // With no buffer, libpng only reports the size needed; the second call writes the picture. The
  // string is then cut to the size really written.
  png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr);
  std::string out(size, '\0');
  png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr);
  out.resize(size);
  return out;
}

std::string Webp(uint8_t r, uint8_t g, uint8_t b) {
  std::vector<uint8_t> rgba;
  for (int i = 0; i < 4; ++i) rgba.insert(rgba.end(), {r, g, b, 255});
  uint8_t* output = nullptr;
  // The stride is 8 bytes: two pixels of four bytes. Lossless encoding keeps the colour exact, so
  // a red of 60 is read back as 60.
  size_t size = WebPEncodeLosslessRGBA(rgba.data(), 2, 2, 8, &output);
  std::string out(reinterpret_cast<const char*>(output), size);
  // The buffer belongs to libwebp and must be released with its own function, after the bytes have
  // been copied.
  WebPFree(output);
  return out;
}

// The engine's transport: the real one, with a count of what is on the wire
// and a copy of every request.
class WireLog : public eng::Transport {
 public:
  explicit WireLog(std::shared_ptr<eng::Transport> inner) : inner_(std::move(inner)) {}
  void Start(const eng::HttpRequest& request, Done done) override {
    {
      // The lock covers the list alone and is released before the request is passed on, so an
      // answer that comes at once cannot meet a held lock.
      std::lock_guard lock(m_);
      sent_.push_back(request);
    }
    // Counted before the request starts; otherwise a quick answer could lower the count first and
    // make it negative.
    ++open_;
    inner_->Start(request, [this, done = std::move(done)](eng::HttpResponse response) {
      // The answer is handed over before the count drops. In the other order, Await() could see an
      // idle wire and move the clock while the answer was still being delivered.
      done(std::move(response));
      --open_;
    });
  }
  void Cancel(uint64_t id) override { inner_->Cancel(id); }
  void ClearCookies() override { inner_->ClearCookies(); }
  void Poll() override { inner_->Poll(); }
  int open() const { return open_; }
  // Returns a copy made under the lock, so the caller can walk through it while further requests
  // are being added.
  std::vector<eng::HttpRequest> sent() const {
    std::lock_guard lock(m_);
    return sent_;
  }
  // Takes the value sent().size() had before an action and returns the GETs made since. Picture
  // downloads are GETs, so token renewals, which are POSTs, do not disturb the counts.
  std::vector<eng::HttpRequest> GetsSince(size_t from) const {
    std::vector<eng::HttpRequest> gets;
    auto all = sent();
    for (size_t i = from; i < all.size(); ++i)
      if (all[i].method == "GET") gets.push_back(all[i]);
    return gets;
  }

 private:
  std::shared_ptr<eng::Transport> inner_;
  std::atomic<int> open_{0};
  mutable std::mutex m_;
  std::vector<eng::HttpRequest> sent_;
};

std::string HeaderOf(const eng::HttpRequest& request, const std::string& name) {
  for (const auto& [k, v] : request.headers)
    if (k == name) return v;
  // A marker instead of an empty string, so a missing header can be told from an empty one.
  return "<absent>";
}

using Outcome = std::shared_ptr<std::optional<GetImageFromURLResult>>;

// Takes its arguments by value because the routine goes on after the statement that started it.
// The result slot is shared, so writing to it stays valid even if the waiting test has given up.
eng::Task<> FetchInto(eng::Ref<UserBaseFunctionsScript> account, Outcome out, std::string url, bool needsAuth,
                      Targets targets, bool memory, bool disk) {
  GetImageFromURLResult result =
      co_await account->GetImageFromURL(std::move(url), needsAuth, std::move(targets), memory, disk);
  *out = std::move(result);
}

// The server lives as long as the test, while StartClient() replaces the engine, the scene and the
// wire log. Pictures on the server and files in the data folder therefore survive a restart of the
// client.
class WebPicturesTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    server::RegisterAllRoutes(server.server());
    // The secret is the one SignInAsGuest() puts in the player data; the two must match or the
    // guest cannot get a token.
    ASSERT_TRUE(server::AddGuest(server->state(), "refresh-secret-1", "u-1"));
    // Built at run time, because the port is known only once the server is up.
    site = "https://" + std::string(kHost) + ":" + std::to_string(server.httpsPort());
    StartClient();
  }
  void TearDown() override { eng::Natives::Clear(); }

  // A fresh run of the app on the same data folder.
  void StartClient() {
    Restart();
    // curl applies such an entry to one host and port, so the HTTPS and the HTTP port each need
    // their own.
    std::vector<std::string> resolve{std::string(kHost) + ":" + std::to_string(server.httpsPort()) + ":127.0.0.1",
                                     std::string(kHost) + ":" + std::to_string(server.port()) + ":127.0.0.1"};
    // A new log on each start, with an empty request list. A position taken with sent().size() is
    // therefore valid only until the next restart.
    wire = std::make_shared<WireLog>(std::make_shared<eng::CurlTransport>(
        eng::CurlTransport::Options{.caFile = server.caFile().string(), .resolve = resolve}));
    engine->SetTransport(wire);
    eng::Natives::Clear();
    eng::World::RegisterScene("WebPicturesTest", [this](eng::SceneBuilder& b) {
      testing_support::BuildManualAccountScene(b, {site + "/web1", site + "/web2"}, {site + "/app1", site + "/app2"});
      // The shared scene builder has to run first, as it makes the canvas that the two picture
      // elements hang on.
      eng::Node& canvas = *b.world().FindRoot("Canvas");
      for (const char* name : {"Picture", "ProfilePicture"}) b.Ui(name, &canvas).Add<eng::ui::RawImage>();
    });
    engine->world().LoadSceneNow("WebPicturesTest");
    engine->Step();
  }
  // Saves as the app does when it goes to the background, then starts again.
  void RestartClient() {
    // Losing focus makes the app save. Without it the cache index would be gone after the restart
    // and the files would have no entry.
    engine->SetFocus(false);
    StartClient();
  }

  UserBaseFunctionsScript& account() { return *engine->world().FindRoot("Account")->Get<UserBaseFunctionsScript>(); }
  PlayerData& data() { return engine->world().FindRoot("Hub")->Get<MainScript>()->GetPlayerData(); }
  eng::ui::RawImage& picture(const char* name = "Picture") {
    return *engine->world().FindPath(std::string("Canvas/") + name)->Get<eng::ui::RawImage>();
  }
  // The colour shown by a picture element; none when it shows nothing.
  std::optional<uint8_t> RedShown(const char* name = "Picture") {
    auto texture = picture(name).texture;
    if (!texture || !texture->Valid()) return std::nullopt;
    // The test pictures have a single colour, so one pixel will do, and the red value tells which
    // picture is shown.
    return texture->At(1, 1).r;
  }

  void SignInAsGuest() {
    data().was_signed_in = data().was_signed_in_as_guest = true;
    // Only the refresh token is set, so an access token must first be fetched from the server. The
    // record has no picture address either, which the profile picture test relies on.
    data().guestRefreshToken = "refresh-secret-1";
    GetUserResultObject user;
    user.user_id = "u-1";
    data().user = user;
  }

  bool Await(const std::function<bool()>& done) {
    // Measured in real time: the manual clock stands still during a request, so a limit measured
    // with it might never be reached.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      if (wire->open() > 0) {
        engine->Frame();  // the clock stands still while an answer is due
        std::this_thread::yield();
      } else {
        // With nothing on the wire the clock may move on, so waits inside the app come to an end.
        engine->Step();
      }
    }
    return true;
  }
  // Starts a download; `started` runs before any frame, so it sees what the caches gave at once.
  GetImageFromURLResult Fetch(const std::string& url, bool needsAuth = false,
                              const std::function<void()>& started = {}) {
    auto out = std::make_shared<std::optional<GetImageFromURLResult>>();
    account().StartRoutine(FetchInto(&account(), out, url, needsAuth, {&picture()}, true, true), "fetch");
    if (started) started();
    // A wait that runs out is reported here and an empty result is returned. ASSERT_TRUE is not
    // possible in a function that returns a value.
    EXPECT_TRUE(Await([&] { return out->has_value(); })) << url;
    return out->value_or(GetImageFromURLResult{});
  }
  // The folder follows from isPublic. An entry without a file name leads to a name that is not in
  // use, so checks for existence simply fail.
  static fs::path FileOf(const GetImageFromURLResult& entry) {
    return eng::files::PersistentData() / (entry.isPublic ? wp::kPublicFolder : wp::kPrivateFolder) /
           entry.cache_file_name.value_or("<none>");
  }
  static std::string FolderOf(const GetImageFromURLResult& entry) {
    return entry.isPublic ? wp::kPublicFolder : wp::kPrivateFolder;
  }
  static std::string Bytes(const fs::path& file) { return eng::files::ReadAll(file).value_or("<missing>"); }

  // The member has the same name as the namespace. That works because the lookup before "::" skips
  // variables: "server::" means the namespace, "server." and "server->" this object.
  LocalServerFixture server{LocalServerOptions{.https = true, .tlsNames = {kHost}}};
  std::string site;
  std::shared_ptr<WireLog> wire;
};

TEST_F(WebPicturesTest, AFirstDownloadIsCachedThenShownFromMemoryAndRevalidated) {
  const std::string red = Png(250, 0, 0);
  ASSERT_TRUE(server::SetPicture(server.server(), "/pictures/my-photo 1.final.png", {.bytes = red}));
  // The address has the space as %20, while the server knows the picture by its decoded path.
  const std::string url = site + "/web1/pictures/my-photo%201.final.png";

  GetImageFromURLResult first = Fetch(url);
  EXPECT_TRUE(first.successful);
  EXPECT_EQ(RedShown(), 250);
  ASSERT_TRUE(first.cache_file_name);
  EXPECT_TRUE(first.cache_file_name->starts_with("my_photo_1__")) << *first.cache_file_name;
  EXPECT_TRUE(first.isPublic);
  // The file holds the server's bytes as they came, not a picture encoded anew.
  EXPECT_EQ(Bytes(FileOf(first)), red);
  EXPECT_FALSE(first.etag_cookie.empty());
  EXPECT_FALSE(first.last_modified_cookie.empty());
  ASSERT_EQ(data().imageCacheInfo.count(url), 1u);
  EXPECT_EQ(data().imageCacheInfo.at(url), first);

  // Again in the same run: shown from memory before any answer, then
  // revalidated with the stored validators; the 304 keeps the file.
  picture().texture.reset();
  // An hour passes so that the second check gets a later time than the first and the two can be
  // told apart.
  clock->SetDeviceUtcMs(eng::Time::DeviceUtcMs() + 3'600'000);
  const size_t before = wire->sent().size();
  // The callback runs before any frame, so a picture seen there can only have come from the memory
  // cache.
  GetImageFromURLResult second = Fetch(url, false, [&] { EXPECT_EQ(RedShown(), 250); });
  auto gets = wire->GetsSince(before);
  ASSERT_EQ(gets.size(), 1u);
  EXPECT_EQ(HeaderOf(gets[0], wp::kIfNoneMatchHeader), first.etag_cookie);
  EXPECT_EQ(HeaderOf(gets[0], wp::kIfModifiedSinceHeader), first.last_modified_cookie);
  EXPECT_TRUE(second.successful);
  EXPECT_EQ(second.cache_file_name, first.cache_file_name);
  // A 304 brings no new content: the time of storing stays, and only the time of the last check
  // moves forward.
  EXPECT_EQ(second.storeTime, first.storeTime);
  EXPECT_GT(second.lastCheckTime, first.lastCheckTime);
  EXPECT_EQ(Bytes(FileOf(second)), red);
  EXPECT_EQ(RedShown(), 250);
}

TEST_F(WebPicturesTest, OnlyANewPictureReplacesTheFileAndFailuresKeepIt) {
  const std::string path = "/pictures/sheep.png", url = site + "/web1" + path;
  ASSERT_TRUE(server::SetPicture(server.server(), path, {.bytes = Png(10, 0, 0)}));
  GetImageFromURLResult kept = Fetch(url);
  ASSERT_TRUE(kept.successful);

  ASSERT_TRUE(server::SetPicture(server.server(), path, {.bytes = Png(20, 0, 0)}));
  GetImageFromURLResult replaced = Fetch(url);
  EXPECT_TRUE(replaced.successful);
  EXPECT_NE(replaced.etag_cookie, kept.etag_cookie);
  EXPECT_EQ(replaced.cache_file_name, kept.cache_file_name) << "an address keeps its file name";
  EXPECT_EQ(Bytes(FileOf(replaced)), Png(20, 0, 0));
  EXPECT_EQ(RedShown(), 20);

  // Each failure leaves the file, the validators and the shown picture alone.
  struct Case {
    const char* name;
    std::function<void()> serve;
    // A protocol error means that the server answered with an error status, the other error that
    // no answer came. A body that cannot be decoded sets neither, yet counts as a check and moves
    // the check time.
    bool protocolError, otherError, checked;
  } cases[] = {
      {"a body that is no picture", [&] { server::SetPicture(server.server(), path, {.bytes = "<html>oops</html>"}); },
       false, false, true},
      {"a picture cut short",
       [&] { server::SetPicture(server.server(), path, {.bytes = Png(30, 0, 0).substr(0, 40)}); }, false, false, true},
      {"no picture there", [&] { server::RemovePicture(server.server(), path); }, true, false, false},
      {"no server", [&] { server->Stop(); }, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Changes what the address gives. The cut picture keeps 40 bytes: 33 for the signature and
    // header chunk and 7 of the next chunk, so it begins as a PNG but has no pixels. Stopping the
    // server has to remain the last case, as nothing starts it again.
    c.serve();
    // A copy, because the fetch writes the entry anew and a reference would then show the new
    // time.
    const eng::DateTime lastCheck = data().imageCacheInfo.at(url).lastCheckTime;
    clock->SetDeviceUtcMs(eng::Time::DeviceUtcMs() + 60'000);
    GetImageFromURLResult failed = Fetch(url);
    EXPECT_FALSE(failed.successful);
    EXPECT_EQ(failed.protocol_error, c.protocolError);
    EXPECT_EQ(failed.other_error, c.otherError);
    EXPECT_EQ(failed.lastCheckTime > lastCheck, c.checked);
    EXPECT_EQ(failed.etag_cookie, replaced.etag_cookie);
    EXPECT_EQ(failed.cache_file_name, replaced.cache_file_name);
    EXPECT_EQ(Bytes(FileOf(failed)), Png(20, 0, 0));
    EXPECT_EQ(data().imageCacheInfo.at(url), failed) << "the entry is written either way";
    // The download failed, but the cached picture was already on show and must not be cleared.
    EXPECT_EQ(RedShown(), 20);
  }
}

TEST_F(WebPicturesTest, AfterARestartThePictureComesFromDiskAndAnUnreadableFileIsFetchedAgain) {
  // A WebP address: decoded as WebP, and the entry remembers it for the file.
  const std::string path = "/pictures/barn.WebP", url = site + "/web2" + path;
  ASSERT_TRUE(server::SetPicture(server.server(), path, {.bytes = Webp(60, 5, 5)}));
  GetImageFromURLResult first = Fetch(url);
  ASSERT_TRUE(first.successful);
  // The type is taken from the address without regard to case, so ".WebP" counts.
  EXPECT_TRUE(first.isWebp);
  EXPECT_EQ(RedShown(), 60);

  // The restart empties the memory cache, which leaves the file as the only source for showing the
  // picture at once.
  RestartClient();
  ASSERT_EQ(data().imageCacheInfo.count(url), 1u);
  const size_t before = wire->sent().size();
  GetImageFromURLResult fromDisk = Fetch(url, false, [&] { EXPECT_EQ(RedShown(), 60) << "shown from the file"; });
  auto gets = wire->GetsSince(before);
  ASSERT_EQ(gets.size(), 1u);
  EXPECT_EQ(HeaderOf(gets[0], wp::kIfNoneMatchHeader), first.etag_cookie);
  EXPECT_TRUE(fromDisk.successful);

  // A file that no longer decodes is deleted and the picture asked for whole.
  eng::files::WriteAtomic(FileOf(fromDisk), Png(1, 2, 3));  // a picture, but not the WebP the entry says
  // Restarted again, or the copy in memory would hide the changed file.
  RestartClient();
  const size_t again = wire->sent().size();
  GetImageFromURLResult refetched = Fetch(url, false, [&] {
    EXPECT_FALSE(RedShown());
    EXPECT_FALSE(fs::exists(FileOf(fromDisk)));
  });
  gets = wire->GetsSince(again);
  ASSERT_EQ(gets.size(), 1u);
  // No validator may be sent here: with the file deleted, a 304 would leave the client with
  // nothing to show.
  EXPECT_EQ(HeaderOf(gets[0], wp::kIfNoneMatchHeader), "<absent>");
  EXPECT_TRUE(refetched.successful);
  EXPECT_EQ(Bytes(FileOf(refetched)), Webp(60, 5, 5));
  EXPECT_EQ(RedShown(), 60);

  // PNG bytes behind a WebP address are not taken as WebP, and not written.
  ASSERT_TRUE(server::SetPicture(server.server(), path, {.bytes = Png(70, 0, 0)}));
  GetImageFromURLResult mislabelled = Fetch(url);
  EXPECT_FALSE(mislabelled.successful);
  EXPECT_EQ(Bytes(FileOf(mislabelled)), Webp(60, 5, 5));
}

TEST_F(WebPicturesTest, TheTokenCookieGoesOnlyToOurOwnSitesOverHttps) {
  ASSERT_TRUE(server::SetPicture(server.server(), "/pictures/open.png", {.bytes = Png(80, 0, 0)}));
  ASSERT_TRUE(server::SetPicture(server.server(), "/pictures/mine.png",
                                 {.bytes = Png(90, 0, 0), .isPrivate = true, .owner_user_id = "u-1"}));
  // Not signed in yet: a private picture is not asked for at all.
  size_t before = wire->sent().size();
  // The address is our own and uses HTTPS; the missing sign-in alone stops this request.
  GetImageFromURLResult refused = Fetch(site + "/web1/pictures/mine.png", true);
  EXPECT_FALSE(refused.successful);
  EXPECT_TRUE(wire->GetsSince(before).empty());

  SignInAsGuest();
  const std::string http = "http://" + std::string(kHost) + ":" + std::to_string(server.port());
  // Both of these addresses reach the same server with the same pictures, so differences in the
  // results come from the address alone.
  const std::string other = "https://localhost:" + std::to_string(server.httpsPort());
  struct Case {
    std::string url;
    bool needsAuth;
    // The cookie goes to our host over HTTPS once the player is signed in, even for a picture that
    // needs no sign-in. For another host or plain HTTP, an open picture is fetched without it, and
    // one that needs it is not requested at all.
    bool sent, cookie, successful;
  } cases[] = {
      {site + "/web1/pictures/mine.png", true, true, true, true},
      {site + "/web2/pictures/open.png", false, true, true, true},  // signed in: our site sees who asks
      {other + "/web1/pictures/open.png", false, true, false, true},
      {http + "/web1/pictures/open.png", false, true, false, true},
      {other + "/web1/pictures/mine.png", true, false, false, false},
      {http + "/web1/pictures/mine.png", true, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    before = wire->sent().size();
    GetImageFromURLResult result = Fetch(c.url, c.needsAuth);
    EXPECT_EQ(result.successful, c.successful);
    auto gets = wire->GetsSince(before);
    ASSERT_EQ(gets.size(), c.sent ? 1u : 0u);
    if (!c.sent) continue;
    const std::string cookie = HeaderOf(gets[0], wp::kCookieHeader);
    // The server took the token when the private picture came (renewals may have replaced it since).
    const std::string tokenPiece = std::string(wp::kGuestTokenCookie) + protocol::website::kGuestAccessTokenPrefix;
    if (c.cookie) {
      EXPECT_TRUE(cookie.starts_with(tokenPiece)) << cookie.substr(0, 30);
      // The cookie ends with the user id between two separators, after the token.
      const std::string userPiece = std::string(wp::kCookieSeparator) + wp::kUserIdCookie + "u-1" + wp::kCookieSeparator;
      EXPECT_TRUE(cookie.ends_with(userPiece));
    } else {
      EXPECT_EQ(cookie, "<absent>");
      // Every header is searched, so the token cannot slip out under another name.
      for (const auto& [name, value] : gets[0].headers)
        EXPECT_EQ(value.find(protocol::website::kGuestAccessTokenPrefix), std::string::npos) << name;
    }
  }
}

// The stem comes from the last part of the raw address, which is decoded afterwards and cut at its
// first dot. "a%2F..%2F..%2Fb.png" is one part; it decodes to "a/../../b.png", is cut to "a/" and,
// with the slash dropped, gives "a". Hyphens and spaces become underscores; a stem left empty gets
// a fixed name.
TEST_F(WebPicturesTest, CacheFileNamesStayInsideTheFolderWhateverTheAddress) {
  struct Case {
    const char* url;
    const char* stem;
  } cases[] = {
      {"https://h/p/my-photo 1.final.png", "my_photo_1"},
      {"https://h/p/my-photo%201.png?size=2#x", "my_photo_1"},
      {"https://h/p/..%2F..%2Fetc%2Fpasswd", wp::kEmptyStemName},
      {"https://h/p/a%2F..%2F..%2Fb.png", "a"},
      {"https://h/p/C:%5Cwin%5Cx.png", "Cwinx"},
      {"https://h/p/%00nul%0A.png", "nul"},
      {"https://h/p/f%C3%A5r.png", "fr"},
      {"https://h/", wp::kEmptyStemName},
      {"/etc/passwd", "passwd"},
      {"", wp::kEmptyStemName},
  };
  const fs::path folder = eng::files::PersistentData() / wp::kPublicFolder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    const std::string name = wp::MakeCacheFileName(c.url, 1767225600000, 42);
    EXPECT_EQ(name, std::string(c.stem) + "__1767225600000__42");
    EXPECT_TRUE(wp::IsCacheFileName(name));
    ASSERT_TRUE(UserBaseFunctionsScript::WriteImageCacheFile("x", wp::kPublicFolder, name));
    EXPECT_TRUE(fs::exists(folder / name));
  }
  const std::string longName = wp::MakeCacheFileName("https://h/" + std::string(500, 'a') + ".png", -1, 123456);
  // The stem is cut to its limit and the last number is capped, 123456 becoming 9999, while a
  // negative time is kept as it is.
  EXPECT_EQ(longName, std::string(wp::kMaxFileNameStem, 'a') + "__-1__9999");

  // Names and folders the cache could not have made are refused, whoever asks.
  const fs::path outside = eng::files::PersistentData() / "outside.txt";
  // Lies one level above the picture folder, so "../outside.txt" would hit it if a name were used
  // unchecked.
  eng::files::WriteAtomic(outside, "keep");
  for (const char* hostile : {"../outside.txt", "..", "/tmp/x", "a/b", "outside.txt", "", "a b"}) {
    SCOPED_TRACE(hostile);
    EXPECT_FALSE(UserBaseFunctionsScript::WriteImageCacheFile("bad", wp::kPublicFolder, hostile));
    // The same strings are tried as folders, since the folder argument must be one of the cache's
    // own as well.
    EXPECT_FALSE(UserBaseFunctionsScript::WriteImageCacheFile("bad", hostile, "name"));
    EXPECT_FALSE(UserBaseFunctionsScript::ReadImageCacheFile(wp::kPublicFolder, hostile));
    UserBaseFunctionsScript::DeleteImageCacheFile(hostile, "outside");
    UserBaseFunctionsScript::DeleteImageCacheFile(wp::kPublicFolder, hostile);
  }
  EXPECT_EQ(Bytes(outside), "keep");

  // An index entry with a name from elsewhere (an edited save) gets a name of our own.
  const std::string url = site + "/web1/pictures/edited.png";
  ASSERT_TRUE(server::SetPicture(server.server(), "/pictures/edited.png", {.bytes = Png(5, 5, 5)}));
  GetImageFromURLResult edited;
  edited.image_url = url;
  edited.isPublic = edited.cache_in_disk = true;
  // The fetch must drop this name and make one from the address, so the result starts with
  // "edited__" and the file outside stays as it was.
  edited.cache_file_name = "../outside.txt";
  data().imageCacheInfo[url] = edited;
  GetImageFromURLResult written = Fetch(url);
  EXPECT_TRUE(written.successful);
  ASSERT_TRUE(written.cache_file_name);
  EXPECT_TRUE(written.cache_file_name->starts_with("edited__"));
  EXPECT_EQ(Bytes(FileOf(written)), Png(5, 5, 5));
  EXPECT_EQ(Bytes(outside), "keep");
}

TEST_F(WebPicturesTest, TheCleanUpRemovesStaleForeignAndOtherPlayersFiles) {
  // In the device's time zone. value() throws if the zone cannot be resolved, so the test stops
  // before it works with wrong ages.
  const eng::DateTime now = eng::ToZone(eng::Time::DeviceUtcNow(), eng::Time::TimeZone()).value();
  struct Entry {
    const char* name;
    bool isPublic;
    const char* owner;
    // A row goes over one age limit at a time: 31 days since the last check, or 61 since storing,
    // is enough for removal even if the other age is one day.
    double checkedDaysAgo, storedDaysAgo;
    // The first flag is what the entry claims, the second whether a file is written. Where they
    // disagree, the entry goes: "notOnDisk" has a file it does not claim, "fileLost" claims one
    // that is gone. "memoryOnly" has neither and stays.
    bool onDisk, withFile;
    // The owner counts for private pictures only: "mine" stays while u-1 is signed in, and public
    // ones stay without a user.
    bool keptWithUser, keptWithoutUser;
  } entries[] = {
      {"fresh", true, "u-1", 1, 1, true, true, true, true},
      {"checked31", true, "u-1", 31, 1, true, true, false, false},
      {"stored61", true, "u-1", 1, 61, true, true, false, false},
      {"mine", false, "u-1", 1, 1, true, true, true, false},
      {"theirs", false, "u-2", 1, 1, true, true, false, false},
      {"notOnDisk", true, "u-1", 1, 1, false, true, false, false},
      {"memoryOnly", true, "u-1", 1, 1, false, false, true, true},
      {"fileLost", true, "u-1", 1, 1, true, false, false, false},
  };
  auto prepare = [&] {
    data().imageCacheInfo.clear();
    for (const Entry& e : entries) {
      GetImageFromURLResult r;
      r.image_url = std::string("https://h/") + e.name;
      r.isPublic = e.isPublic;
      r.privateForUserID = e.owner;
      r.lastCheckTime = now.AddDays(-e.checkedDaysAgo);
      r.storeTime = now.AddDays(-e.storedDaysAgo);
      r.cache_in_disk = e.onDisk;
      r.cache_in_memory = true;
      r.cache_file_name = std::string(e.name) + "__1__1";
      if (e.withFile) {
        ASSERT_TRUE(UserBaseFunctionsScript::WriteImageCacheFile("x", FolderOf(r), *r.cache_file_name));
      }
      data().imageCacheInfo[r.image_url] = r;
    }
    // Files no entry names, and one in the other kind's folder.
    eng::files::WriteAtomic(eng::files::PersistentData() / wp::kPublicFolder / "stray.tmp", "x");
    eng::files::WriteAtomic(eng::files::PersistentData() / wp::kPrivateFolder / "fresh__1__1", "x");
  };
  for (bool withUser : {true, false}) {
    SCOPED_TRACE(withUser ? "signed in as u-1" : "nobody signed in");
    // Set up anew for each round, because the clean-up of the first has removed entries and files.
    prepare();
    if (withUser)
      SignInAsGuest();
    else
      data().user.reset();
    account().StartRoutine(account().CleanImageCacheRoutine(), "clean");
    engine->Step();
    for (const Entry& e : entries) {
      SCOPED_TRACE(e.name);
      const std::string url = std::string("https://h/") + e.name;
      const bool kept = withUser ? e.keptWithUser : e.keptWithoutUser;
      EXPECT_EQ(data().imageCacheInfo.count(url), kept ? 1u : 0u);
      // Built from the table instead of read from the index, because the entry may be gone while
      // its file path still has to be checked.
      GetImageFromURLResult r;
      r.isPublic = e.isPublic;
      r.cache_file_name = std::string(e.name) + "__1__1";
      // A dropped entry must take its file with it, and an entry kept for memory alone must not
      // gain one.
      EXPECT_EQ(fs::exists(FileOf(r)), kept && e.withFile);
    }
    EXPECT_FALSE(fs::exists(eng::files::PersistentData() / wp::kPublicFolder / "stray.tmp"));
    // The name belongs to a public entry that is kept, so this file goes only if folder and name
    // are matched together.
    EXPECT_FALSE(fs::exists(eng::files::PersistentData() / wp::kPrivateFolder / "fresh__1__1"));
  }
}

TEST_F(WebPicturesTest, TheProfilePictureShowsOnceTheUserCheckGivesItsAddress) {
  ASSERT_TRUE(server::SetPicture(server.server(), "/pictures/u-1.png",
                                 {.bytes = Png(120, 0, 0), .isPrivate = true, .owner_user_id = "u-1"}));
  account().currentUserProfileRawImageObjects = {&picture("ProfilePicture")};
  // The first call starts a wait for the picture address and returns true; while that wait is
  // open, a second call returns false and starts nothing.
  EXPECT_TRUE(account().ShowCurrentUserProfilePicture());
  EXPECT_FALSE(account().ShowCurrentUserProfilePicture()) << "one wait at a time";
  SignInAsGuest();  // a user record, but without a picture address yet
  engine->RunFor(1);
  // Counts from the start of this client: a user record without a picture address must not lead to
  // a request.
  EXPECT_TRUE(wire->GetsSince(0).empty());

  // What the user check brings: the record with a relative picture address.
  data().user->photo_url = "/pictures/u-1.png";
  ASSERT_TRUE(Await([&] { return RedShown("ProfilePicture").has_value(); }));
  EXPECT_EQ(RedShown("ProfilePicture"), 120);
  // The relative address is joined to the first default website address, and the full address is
  // the key in the cache index.
  const std::string url = account().websiteurl_array_default.front() + "/pictures/u-1.png";
  ASSERT_EQ(data().imageCacheInfo.count(url), 1u);
  const GetImageFromURLResult& entry = data().imageCacheInfo.at(url);
  EXPECT_FALSE(entry.isPublic);
  // The entry carries its owner's id, which lets the clean-up remove the file once that player is
  // no longer signed in.
  EXPECT_EQ(entry.privateForUserID, "u-1");
  EXPECT_EQ(Bytes(FileOf(entry)), Png(120, 0, 0));
  EXPECT_TRUE(account().ShowCurrentUserProfilePicture()) << "a later check shows it again";
}

}  // namespace
