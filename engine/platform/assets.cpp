/*
 * Resolves addresses to sprites and templates, from a cache first and otherwise from a file or a
 * registered builder. An asynchronous request queues its callback under the address; the first one
 * also starts a routine that waits for the next frame, resolves the address and calls the whole
 * queue. The synchronous sprite load goes straight to the same resolver and cache. One state
 * object holds the caches, queues, builders and folder; it has no lock, so calls must not overlap
 * across threads.
 */
#include "engine/platform/assets.h"

#include <exception>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "engine/async/scheduler.h"
#include "engine/async/task.h"
#include "engine/core/log.h"
#include "engine/gfx/image_decode.h"
#include "engine/platform/files.h"
#include "engine/runtime/engine.h"
#include "engine/scene/world.h"

namespace eng::assets {
namespace {

constexpr size_t kMaxAddressLength = 256;
constexpr const char* kTemplateHolderName = "LoadedAssetTemplates";

// An entry stands for a load of its address that is still in flight.
template <class Result>
using Waiting = std::map<std::string, std::vector<std::function<void(const Result&)>>, std::less<>>;

struct AssetsState {
  std::filesystem::path folder = "assets";
  std::map<std::string, TemplateBuilder, std::less<>> builders;
  std::map<std::string, std::shared_ptr<const ui::Sprite>, std::less<>> sprites;
  std::map<std::string, Ref<Node>, std::less<>> templates;
  Waiting<SpriteLoadResult> waitingSprites;
  Waiting<TemplateLoadResult> waitingTemplates;
  std::set<std::string, std::less<>> reported;
  Ref<Node> holder;  // a scene load takes it; it is made again when needed

  // The argument is never read: its pointer type alone picks the map, so generic code can pass a
  // null pointer.
  Waiting<SpriteLoadResult>& WaitingFor(const SpriteLoadResult*) { return waitingSprites; }
  Waiting<TemplateLoadResult>& WaitingFor(const TemplateLoadResult*) { return waitingTemplates; }
};

AssetsState& S() { return RunState<AssetsState>(); }

SpriteLoadResult ResolveSprite(const std::string& address) {
  AssetsState& s = S();
  if (auto it = s.sprites.find(address); it != s.sprites.end()) return {it->second, {}};
  // Must come before the path is joined: with operator/ an absolute address would replace the
  // folder, and a .. part would climb out of it.
  if (!IsValidAddress(address)) return {nullptr, "not a valid address"};
  std::optional<std::string> bytes = files::ReadAll(s.folder / address);
  if (!bytes) return {nullptr, "no such file in " + s.folder.string()};
  std::optional<Image> image = DecodeImage(*bytes);
  if (!image) return {nullptr, "not a picture"};
  auto sprite = std::make_shared<ui::Sprite>();
  sprite->name = std::filesystem::path(address).stem().string();
  sprite->path = address;
  sprite->width = image->width;
  sprite->height = image->height;
  sprite->image = std::make_shared<const Image>(std::move(*image));
  s.sprites[address] = sprite;
  return {sprite, {}};
}

Node& TemplateHolder(AssetsState& s) {
  if (!s.holder) s.holder = &World::Current().CreateObject(kTemplateHolderName, nullptr, false);
  return *s.holder;
}

TemplateLoadResult ResolveTemplate(const std::string& address) {
  AssetsState& s = S();
  // An entry whose Ref has gone empty is a miss, so the builder runs again and replaces it.
  if (auto it = s.templates.find(address); it != s.templates.end() && it->second) return {it->second, {}};
  auto found = s.builders.find(address);
  if (found == s.builders.end()) return {{}, "no template registered"};
  const TemplateBuilder build = found->second;  // a copy: the builder may register more
  SceneBuilder builder(World::Current());
  try {
    Node& made = build(builder, TemplateHolder(s));
    s.templates[address] = &made;
    return {&made, {}};
  } catch (const std::exception& e) {
    return {{}, std::string("its builder failed: ") + e.what()};
  }
}

void ReportOnce(const std::string& address, const std::string& error) {
  // Sprites and templates share this set, so an address already reported as a sprite stays silent
  // as a template.
  if (!S().reported.insert(address).second) return;
  Log::Warn("assets: cannot load '" + address + "': " + error);
}

// In the frame after the first request: resolve once, then tell every caller
// that joined meanwhile.
template <class Result>
Task<> Complete(std::string address, Result (*resolve)(const std::string&)) {
  co_await NextFrame{};
  Result result = resolve(address);
  if (!result.ok()) ReportOnce(address, result.error);
  // Taken out of the map before any callback runs, so a callback that asks for the same address
  // again starts a new load and does not grow the list being walked.
  auto waiting = S().WaitingFor(static_cast<const Result*>(nullptr)).extract(address);
  if (waiting.empty()) co_return;
  for (auto& done : waiting.mapped())
    if (done) done(result);
}

template <class Result>
void Request(std::string_view address, std::function<void(const Result&)> done,
             Result (*resolve)(const std::string&)) {
  Waiting<Result>& waiting = S().WaitingFor(static_cast<const Result*>(nullptr));
  // Three requests for one address in a frame leave one entry with three callbacks; first is true
  // for the first of them only, so one routine is spawned.
  auto [it, first] = waiting.try_emplace(std::string(address));
  it->second.push_back(std::move(done));
  // Process lifetime: a scene load in between must not leave a caller waiting.
  if (first) Spawn(Complete<Result>(it->first, resolve), "asset load", Lifetime::Process);
}

}  // namespace

void SetFolder(std::filesystem::path folder) { S().folder = std::move(folder); }

std::filesystem::path Folder() { return S().folder; }

void RegisterTemplate(std::string address, TemplateBuilder build) {
  S().builders[std::move(address)] = std::move(build);
}

bool HasTemplate(std::string_view address) {
  const AssetsState& s = S();
  return s.builders.find(address) != s.builders.end();
}

bool IsValidAddress(std::string_view address) {
  if (address.empty() || address.size() > kMaxAddressLength) return false;
  size_t start = 0;
  // Also runs when start equals the size, which catches a trailing slash: a/ yields a, then an
  // empty part, and fails. For a/b the parts are a and b, then start is 4, past the size 3, and
  // the loop ends.
  while (start <= address.size()) {
    size_t end = address.find('/', start);
    if (end == std::string_view::npos) end = address.size();
    std::string_view part = address.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    for (char c : part) {
      const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                         c == '-' || c == '.';
      if (!plain) return false;
    }
    start = end + 1;
  }
  return true;
}

void LoadSpriteAsync(std::string_view address, std::function<void(const SpriteLoadResult&)> done) {
  Request<SpriteLoadResult>(address, std::move(done), &ResolveSprite);
}

// Reads the file inside the call. On success, an asynchronous load already waiting on this address
// finds the sprite in the cache.
SpriteLoadResult LoadSpriteNow(std::string_view address) {
  SpriteLoadResult result = ResolveSprite(std::string(address));
  if (!result.ok()) ReportOnce(std::string(address), result.error);
  return result;
}

void LoadTemplateAsync(std::string_view address, std::function<void(const TemplateLoadResult&)> done) {
  Request<TemplateLoadResult>(address, std::move(done), &ResolveTemplate);
}

}  // namespace eng::assets
