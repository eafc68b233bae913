#pragma once
// The ads client's manager. The account layer runs its start step again after
// every full user check, so consent and the ads client follow the signed-in
// player.
#include "engine/scene/component.h"

namespace sheep {

class MainScript;

class AdmobManagerScript : public eng::Component {
 public:
  eng::Ref<MainScript> mainscript;  // set in the scene
  // Currencies whose next reward is a free gift, and those whose next is an ad; the market icon reads them.
  int current_available_gift_count = 0;
  int current_available_ad_count = 0;

  void VisitRefs(eng::RefVisitor& v) override { v(mainscript); }
};

}  // namespace sheep
