#pragma once
// The asynchronous asset loader. An address names an asset: a picture file
// under the assets folder (its path there, '/'-separated), or a template, a
// scene object made by a builder function registered under that address.
//
// An asynchronous load never completes inside the call that asked for it:
// its completion runs on the main thread in a later frame, with the asset or
// with a failure.
// A load of an address that is already being loaded joins it, so the file is
// read once and every waiting completion gets the same asset. Loaded assets
// stay cached for the engine's run; a failure is not cached, so a later load
// tries again. The first failure of an address is logged once as a warning
// with its reason; what the failure means is the caller's to say.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/object.h"
#include "engine/ui/sprite.h"

namespace eng {

class Node;
class SceneBuilder;

namespace assets {

// Builds a template under `parent` (a hidden holder the loader keeps) and
// returns it. Callers clone it; the template itself stays hidden.
using TemplateBuilder = std::function<Node&(SceneBuilder& b, Node& parent)>;

struct SpriteLoadResult {
  std::shared_ptr<const ui::Sprite> sprite;  // none when the load failed
  std::string error;                         // why it failed
  bool ok() const { return sprite != nullptr; }
};

struct TemplateLoadResult {
  Ref<Node> loadedTemplate;  // none when the load failed
  std::string error;
  bool ok() const { return static_cast<bool>(loadedTemplate); }
};

// The running engine's assets folder; "assets" until one is set.
void SetFolder(std::filesystem::path folder);
std::filesystem::path Folder();

// A later registration under the same address replaces the builder; a
// template already built from the old one stays as it is.
void RegisterTemplate(std::string address, TemplateBuilder build);
bool HasTemplate(std::string_view address);

// Addresses are relative paths of plain names (letters, digits, '_', '-',
// '.'); anything else, such as ".." or a leading '/', fails the load.
bool IsValidAddress(std::string_view address);

void LoadSpriteAsync(std::string_view address, std::function<void(const SpriteLoadResult&)> done);
// The picture at once, for the pictures a scene holds from its build on, as a
// scene file's own references load with it. The same cache and the same
// one warning for a failure as the asynchronous loads.
SpriteLoadResult LoadSpriteNow(std::string_view address);
void LoadTemplateAsync(std::string_view address, std::function<void(const TemplateLoadResult&)> done);

}  // namespace assets
}  // namespace eng
