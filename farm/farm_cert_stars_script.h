#pragma once
// The farm's certificates as a whole: the total of the user's stars over the
// six certificates moves the player along the star map, and the awards on
// the map's points up to that total are earned.
#include <string>

#include "engine/scene/component.h"

namespace sheep {

class MainScript;

class FarmCertStarsScript : public eng::Component {
 public:
  eng::Ref<MainScript> mainscript;
  bool logging = false;

  // The total stars of the last count (0 before the first).
  int lastCalculatedFarmCertStarCount = 0;

  // The sum of award_count over the earned awards of that type and secondary
  // type. With recompute_total the star total is counted again first;
  // otherwise the last count is used.
  int CountEarnedCertAwards(const std::string& award_type, int secondary_type, bool recompute_total);

  void VisitRefs(eng::RefVisitor& v) override;
};

}  // namespace sheep
