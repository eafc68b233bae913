/*
 * Adds up the user's stars over the certificates and works out how many awards of one kind that
 * total has earned. The total is kept in a member between calls, so a caller can recount it once
 * and then ask about several award types without recounting. The reference visiting for the whole
 * class, road batches included, also starts here.
 */
#include "farm/farm_cert_stars_script.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "core/main_script.h"
#include "core/player_data.h"
#include "farm/farm_manager_script.h"

namespace sheep {
namespace {

// Sums are built in 64 bits and limited only at the end, so 3,000,000,000 becomes INT_MAX instead
// of wrapping to a negative number.
int ClampToInt(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); }

}  // namespace

void FarmCertStarsScript::VisitRefs(eng::RefVisitor& v) {
  v(mainscript);
  v(farmCertsPanel);
  v(farmCertsPanelAllListView);
  v(farmCertsPanelSingleCertView);
  v(certPanelCloseAllButton);
  v(certPanelCloseSingleButton);
  v(singleCertView_certLogo);
  v(singleCertView_certName);
  v(singleCertView_userName);
  v(singleCertView_starCountText);
  v(singleCertView_ObjectivePrototype);
  v(singleCertView_completeTheObjectivesInfoText);
  v(singleCertView_purchaseButton);
  v(singleCertView_purchaseButtonText);
  v(singleCertView_certIsAtMaxLevelInfoText);
  v(singleCertViewScrollRect);
  v(allListViewScrollRect);
  v(singleCertView_AdditionalStarsList);
  v(singleCertView_objectivesVerticalLayoutRefresh);
  v(singleCertView_certVerticalLayoutRefresh);
  v(certSingleView_levelUpgradeStarDanceAnimator);
  v(singleCertViewObjectiveRows);
  v(starMapPointBoxPrototype);
  v(starMapParentContentTransform);
  v(starMapHorizontanLayoutGroup);
  v(mapCertSignStarCountText);
  v(certListViewStarCountTexts);
  v(certAllViewListButtonEasyFinds);
  v(farmCertSign_buttonIconsGrid);
  v(starMapPointBoxes);
  VisitRoadBatchRefs(v);
}

int FarmCertStarsScript::CountEarnedCertAwards(const std::string& award_type, int secondary_type,
                                               bool recompute_total) {
  MainScript* hub = mainscript.get();
  // Without a hub or farm manager the recount stores 0, replacing the earlier total.
  if (recompute_total) {
    int64_t total = 0;
    if (FarmManagerScript* farm = hub ? hub->farmManagerScript.get() : nullptr)
      for (const CertificateEntry& cert : kCertificates) total += farm->GetCertStarNeeds(cert.name).stars;
    lastCalculatedFarmCertStarCount = ClampToInt(total);
  }
  if (!hub || !hub->GetPlayerData().farm_cert_stars_info) return 0;
  int64_t sum = 0;
  for (const FarmCertStarAward& award : hub->GetPlayerData().farm_cert_stars_info->cert_rewards_for_levels) {
    // An award at exactly the total is earned: with 7 stars, levels 3 and 7 count and 9 does not.
    // Levels below 1 never count.
    const bool earned = award.for_level >= 1 && award.for_level <= lastCalculatedFarmCertStarCount;
    if (earned && award.award_type == award_type && award.secondary_type == secondary_type) sum += award.award_count;
  }
  return ClampToInt(sum);
}

}  // namespace sheep
