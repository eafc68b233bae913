#pragma once
// Shows or hides screen objects for the two languages that need their own:
// Turkish shows the objects English hides and the other way round; any other
// language shows both lists.
#include <vector>

#include "engine/core/object.h"
#include "engine/scene/component.h"
#include "engine/scene/node.h"
#include "ui/localization_manager.h"

namespace sheep {

class DisableOnLanguage : public eng::Component {
 public:
  std::vector<eng::Ref<eng::Node>> disableOnEnglishList;
  std::vector<eng::Ref<eng::Node>> disableOnTurkishList;

  void Start() override;
  void OnDestroy() override;
  void VisitRefs(eng::RefVisitor& v) override;

  void Apply();
  bool applied() const { return applied_; }

 private:
  InstanceFlag applied_;
  LanguageChangedSubscription subscription_;
};

}  // namespace sheep
