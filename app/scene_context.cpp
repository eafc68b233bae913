/*
 * Runs the builder of a scene part and turns an anchor or piece it lacks into an exception. The
 * part's name is stored before its builder runs, so the error can tell which part was asking.
 */
#include "app/scene_context.h"

namespace sheep::app {
namespace {

// In the order of Anchor.
constexpr const char* kAnchorNames[] = {
    "the canvas",       "the safe area",   "the panel holder", "the camera",          "the world",
    "the farm objects", "the drum roller", "the shipping box", "the game view point", "the wide view point",
};
// An anchor added without a name stops the compile; the order of the names is not checked.
static_assert(std::size(kAnchorNames) == static_cast<size_t>(Anchor::kCount), "one name for each anchor");

}  // namespace

void SceneContext::Build(const ScenePart& part) {
  part_ = part.name;
  part.build(*this);
}

eng::Node& SceneContext::At(Anchor anchor) const {
  return Need(anchors_[static_cast<size_t>(anchor)], kAnchorNames[static_cast<size_t>(anchor)]);
}

void SceneContext::Missing(std::string_view what) const {
  throw MissingScenePiece("scene part '" + std::string(part_) + "' needs " + std::string(what) +
                          ", which no part before it made");
}

}  // namespace sheep::app
