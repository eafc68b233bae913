#pragma once
// The farm's certificates as a whole: the total of the user's stars over the
// six certificates moves the player along the star map, and the awards on
// the map's points up to that total are earned. The certificate panel (list
// and single view) buys stars; the star map shows the points and their awards.
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/async/task.h"
#include "engine/audio/audio_source.h"
#include "engine/gfx/color.h"
#include "engine/scene/component.h"
#include "engine/scene/node.h"
#include "engine/ui/sprite.h"
#include "farm/cert_records.h"
#include "ui/easy_find_in_parent.h"

namespace sheep {

class MainScript;
class VerticalLayoutRefresh;
class AppCallResult;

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

  void Start() override;
  void VisitRefs(eng::RefVisitor& v) override;

  // ---- Certificate panels and star purchase (farm/cert_panels.cpp) ----
  eng::Ref<eng::Node> farmCertsPanel, farmCertsPanelAllListView, farmCertsPanelSingleCertView,
      certPanelCloseAllButton, certPanelCloseSingleButton;
  eng::Ref<eng::Node> singleCertView_certLogo, singleCertView_certName, singleCertView_userName,
      singleCertView_starCountText, singleCertView_ObjectivePrototype, singleCertView_completeTheObjectivesInfoText,
      singleCertView_purchaseButton, singleCertView_purchaseButtonText, singleCertView_certIsAtMaxLevelInfoText,
      singleCertViewScrollRect;
  eng::Ref<eng::Node> allListViewScrollRect;  // the list view's scroll view (the tutorials slide its content)
  std::vector<eng::Ref<eng::Node>> singleCertView_AdditionalStarsList;
  eng::Ref<VerticalLayoutRefresh> singleCertView_objectivesVerticalLayoutRefresh,
      singleCertView_certVerticalLayoutRefresh;
  std::shared_ptr<const eng::AudioClip> certDoneSoundEffect;
  eng::Ref<eng::Animator> certSingleView_levelUpgradeStarDanceAnimator;
  // One logo per certificate, in certificate order.
  std::shared_ptr<const eng::ui::Sprite> beautiful_farms_comitee_cert_icon_logo,
      global_sheeps_foundation_cert_icon_logo, worker_rights_foundation_cert_icon_logo, global_food_institute_cert_icon_logo,
      sheep_education_fund_certificate_icon_logo, unique_sheeps_contest_cert_icon_logo;

  std::string currentlyViewingSingleCertName;  // empty on the list view
  std::vector<eng::Ref<eng::Node>> singleCertViewObjectiveRows;

  static constexpr const char* kPanelOpenSound = "cert_panel_open";
  static constexpr const char* kStarDanceState = "star_dance";
  static constexpr const char* kPriceSeparator = "  ";
  static constexpr const char* kPricePlaceholder = "{price}";
  static constexpr const char* kUserNameFallback = "Farmer";
  static constexpr const char* kCertificatePurchaseTutorialState = "farm_certificate_purchase_available";
  static constexpr float kReopenAfterRefusalSeconds = 3;

  void OpenFarmCertsPanel();
  void OpenSingleCertView(const std::string& cert_name);
  // Pays and adds the star locally, then sends; the handle runs until the answer is taken in.
  eng::RoutineHandle BuyFarmCertNextLevelCall(const std::string& cert_name);
  eng::RoutineHandle OpenSingleCertViewAfterDelay(const std::string& cert_name, float seconds);
  // ---- end of certificate panels and star purchase ----

  // ---- Star map and certificate awards (farm/star_map.cpp) ----
  eng::Ref<eng::Node> starMapPointBoxPrototype, starMapParentContentTransform, starMapHorizontanLayoutGroup;
  std::shared_ptr<const eng::ui::Sprite> circleVector, emptyCircleVector;
  std::shared_ptr<const eng::ui::Sprite> decorationIconSprite, roadBatchIconSprite, gemMineCartIconSprite,
      tollBoothIconSprite, hotelIconSprite, drumRollerMachineSprite, decorationShippingBoxSprite;
  eng::Ref<eng::Node> mapCertSignStarCountText;
  // The six list-view counters and list rows, in certificate order; a row's
  // quick-access entry 2 is its "buy available" badge.
  std::vector<eng::Ref<eng::Node>> certListViewStarCountTexts, certAllViewListButtonEasyFinds;
  eng::Ref<eng::Node> farmCertSign_buttonIconsGrid;

  std::vector<eng::Ref<eng::Node>> starMapPointBoxes;
  bool starMapPositionedOnce = false;
  float starMapExtraWidth = 0, starMapExtraWidthReached = 0;
  bool anyCertificatePurchaseAvailable = false;

  static constexpr int kStarMapPoints = 30;
  // The received-items box header of a claimed skin (any header kind the market does not know).
  static constexpr const char* kReceivedSkinHeader = "cert_award_skin";

  struct AwardSprite {
    std::shared_ptr<const eng::ui::Sprite> sprite;
    eng::Color tint;
  };

  eng::RoutineHandle ReDrawCurrentStarsMap(bool force_rebuild, bool force_reposition, bool called_from_user_refresh);
  void ReDrawCurrentStarsMapCallFromUserRefresh();
  eng::Task<AwardSprite> GetAwardSpriteForCertAwardType(std::string award_type, int secondary_type);
  eng::RoutineHandle OpenPreRewardInfo(FarmCertStarAward award_info, bool award_reached);
  void CheckForUnclaimedDecorationSkinAwards();
  eng::RoutineHandle ClaimDecorationSkinAwardCall(int decoration_skin_id, std::string header_text,
                                                  std::string header_text_localization_key);
  void OpenFarmCertsPanelFromSign();
  // ---- end of star map and certificate awards ----

  // ---- Road batches (farm/road_batches.cpp) ----
  struct RoadBatchObject {
    std::vector<int> connectedRoadBatchIndexes;  // -1: the farm's own road
    eng::Ref<eng::Node> roadTransform;
    // Entry 0 the built road's picture (its children are the pieces), entry 1 the dot holder.
    eng::Ref<EasyFindInParent> easyFind;
  };
  std::vector<eng::Ref<eng::Node>> roadBatchTransformsList;  // the 32 batches in batch order
  eng::Ref<eng::Node> whiteRoadDotPrototype;  // its quick-access entry 0 is its button
  eng::Ref<eng::Node> drumRollerMachineTransform, buildSelectedRoadPanelBox, buildSelectedRoadButtonTransform,
      selectARoadToBuildText;
  std::map<int, RoadBatchObject> roadBatchesDictionary;
  int selectedRoadBatchIndex = 0;

  static constexpr const char* kRoadViewOpenSound = "road_view_open";
  static constexpr const char* kRoadBatchSelectSound = "road_batch_select";
  static constexpr float kRoadDotSpacing = 400;

  // What decides which batches may be built now.
  struct RoadBatchRules {
    std::vector<bool> built;  // the blob
    double roadStat = 0;
    bool farmHouseRecord = false;  // without one no stat row applies
    bool hotelEarned = false, gemMineEarned = false;
  };
  // The batches that get dots, in index order.
  static std::vector<int> BuildableRoadBatches(const RoadBatchRules& rules);
  // Dot positions from start to end, centred, spacing apart.
  static std::vector<eng::Vec3> RoadDotPositions(eng::Vec3 start, eng::Vec3 end, float spacing);
  // The first pair of children farthest apart by world position; none under two children.
  static std::optional<std::pair<eng::Node*, eng::Node*>> FindFarthestChildPair(const eng::Node& road);

  void BuildRoadBatchTable();
  void ShowOpenedRoadBatches();
  void RefreshRoadBatchState(bool open_view_if_available);
  void OpenRoadBuildView();
  void CloseRoadBuildView();
  void OpenRoadBuildViewFromMachine();
  void SelectRoadBatch(int batch_index);
  eng::RoutineHandle BuildRoadBatchCall();
  RoadBatchRules CurrentRoadBatchRules();
  void VisitRoadBatchRefs(eng::RefVisitor& v);

 private:
  void DrawBuildableRoadBatches();
  void ResetRoadDotColours();
  void ColourRoadDots(int batch_index, eng::Color colour);
  eng::Task<> BuildRoadBatchRoutine(int batch_index);

 public:
  // ---- end of road batches ----

 private:
  eng::Task<> BuyFarmCertNextLevelRoutine(std::string cert_name);
  eng::Task<> OpenSingleCertViewAfterDelayRoutine(std::string cert_name, float seconds);
  void ApplyStarPurchaseAnswer(const std::string& cert_name, const AppCallResult& r,
                               const std::vector<GameGeneralCertStarLevelsInfo_Cert_StarLevel_Currency>& price);
  void OpenMissingCurrenciesForStar(const std::string& cert_name,
                                    const std::vector<GameGeneralCertStarLevelsInfo_Cert_StarLevel_Currency>& price);
  void ShowObjectiveRows(const CertStarStatus& status);
  void ShowPurchaseButton(const std::string& cert_name, const CertStarStatus& status);
  eng::Task<> ReDrawCurrentStarsMapRoutine(bool force_rebuild, bool force_reposition, bool called_from_user_refresh);
  eng::Task<> DrawPointAwards(eng::Node& box, int index, bool reached);
  void RebuildStarMapPointBoxes();
  void UpdateStarMapContentWidth();
  void ShowStarCountersAndHints(const std::vector<CertStarStatus>& statuses, int total);
  eng::Task<> OpenPreRewardInfoRoutine(FarmCertStarAward award_info, bool award_reached);
  eng::Task<> ClaimDecorationSkinAwardRoutine(int decoration_skin_id, std::string header_text,
                                              std::string header_text_localization_key);
  // Skins whose claim is on the way: a draw while one waits sends no second claim.
  std::set<int> claimsInFlight_;
};

}  // namespace sheep
