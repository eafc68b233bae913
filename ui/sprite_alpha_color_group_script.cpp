/*
 * Writes one alpha into the colour of the renderers in all groups and leaves red, green and blue
 * alone. Update compares alpha with the value last applied, so a steady alpha costs one comparison
 * a frame. An alpha that other code sets on a renderer meanwhile therefore stays until the group
 * alpha changes or is applied by hand.
 */
#include "ui/sprite_alpha_color_group_script.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/signal.h"
#include "engine/scene/node.h"

namespace sheep {

void SpriteAlphaColorGroupScript::VisitRefs(eng::RefVisitor& v) {
  for (auto& group : spriteRendererGroups) v(group.spriteRenderers);
}

void SpriteAlphaColorGroupScript::ApplyGroupAlpha() {
  lastAppliedAlpha_ = alpha;
  for (auto& group : spriteRendererGroups)
    for (auto& renderer : group.spriteRenderers)
      if (renderer) renderer->color.a = alpha;
}

void SpriteAlphaColorGroupScript::Update() {
  // An animation may drive alpha; follow it.
  if (alpha != lastAppliedAlpha_) ApplyGroupAlpha();
}

void SpriteAlphaColorGroupScript::AddSpriteToGroup(const std::string& groupName, eng::SpriteRenderer* renderer) {
  if (!renderer) {
    eng::Log::Error("SpriteAlphaColorGroupScript: no sprite renderer given for group " + groupName);
    return;
  }
  auto it = std::find_if(spriteRendererGroups.begin(), spriteRendererGroups.end(),
                         [&](const SpriteAlphaColorGroup& g) { return g.groupName == groupName; });
  if (it == spriteRendererGroups.end()) {
    spriteRendererGroups.emplace_back(groupName, std::vector<eng::Ref<eng::SpriteRenderer>>{});
    // emplace_back may move the groups and invalidate the iterator, so it is taken afresh.
    it = spriteRendererGroups.end() - 1;
  }
  auto& list = it->spriteRenderers;
  if (std::none_of(list.begin(), list.end(), [&](const auto& r) { return r.get() == renderer; }))
    list.emplace_back(renderer);
}

void SpriteAlphaColorGroupScript::RemoveSpriteGroup(const std::string& groupName) {
  // Drops each group of that name, while adding uses only the first; the sprites keep the alpha
  // they last had.
  std::erase_if(spriteRendererGroups, [&](const SpriteAlphaColorGroup& g) { return g.groupName == groupName; });
}

}  // namespace sheep
