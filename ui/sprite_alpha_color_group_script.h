#pragma once
// Fades named groups of sprites together: one alpha, animatable, applied to
// every sprite of every group whenever it changes.
#include <string>
#include <vector>

#include "engine/anim/sprite_renderer.h"
#include "engine/scene/component.h"

namespace sheep {

struct SpriteAlphaColorGroup {
  SpriteAlphaColorGroup(std::string groupName, std::vector<eng::Ref<eng::SpriteRenderer>> spriteRenderers)
      : groupName(std::move(groupName)), spriteRenderers(std::move(spriteRenderers)) {}
  std::string groupName;
  std::vector<eng::Ref<eng::SpriteRenderer>> spriteRenderers;
};

class SpriteAlphaColorGroupScript : public eng::Component {
 public:
  float alpha = 1;
  std::vector<SpriteAlphaColorGroup> spriteRendererGroups;

  void ApplyGroupAlpha();
  // A renderer joins the first group of that name (made when missing) once;
  // its alpha changes at the next application.
  void AddSpriteToGroup(const std::string& groupName, eng::SpriteRenderer* renderer);
  void RemoveSpriteGroup(const std::string& groupName);

  void Start() override { ApplyGroupAlpha(); }
  void Update() override;
  void VisitRefs(eng::RefVisitor& v) override;

 private:
  float lastAppliedAlpha_ = 1;
};

}  // namespace sheep
