#pragma once
// The road batch build (application server, signed in) and the batch rules
// both sides read: which batch joins which, and which map areas stay closed
// until the farm house's road stat or a building award opens them.
#include <array>
#include <initializer_list>

#include "protocol/common.h"
#include "protocol/farm.h"

namespace protocol::road_batches {

// ---- the build ----------------------------------------------------------------------
// Builds one batch with one unused RoadBatch award. Form: kFieldRoadBatchIndex
// (decimal). Answer: kOpenedRoadBatchesBlobPath, the caller's built batches after it.
inline constexpr const char* kBuildRoadBatchPath = "/farm/road_batches/build";
inline constexpr const char* kFieldRoadBatchIndex = "road_batch_index";
inline constexpr const char* kOpenedRoadBatchesBlobPath = "opened_road_batches_blob";
// Refusals: the index names no batch, the batch is built already, or not
// reachable now (closed or joining nothing built), or no award is left.
inline constexpr const char* kCodeUnknownRoadBatch = "unknown_road_batch";
inline constexpr const char* kCodeRoadBatchBuilt = "road_batch_already_built";
inline constexpr const char* kCodeRoadBatchNotOpen = "road_batch_not_open";
inline constexpr const char* kCodeNoRoadBatchAward = "no_road_batch_award";
// ---- end of the build ---------------------------------------------------------------

inline constexpr int kRoadBatchCount = 32;
// Stands for the farm's own road in the connection lists.
inline constexpr int kFarmRoad = -1;
// The farm house's stat that opens the closed areas (building kind 1).
inline constexpr const char* kStatFarmHouseRoadStat = "FarmHouseRoadStat";

// The batches each batch joins, in batch order.
inline const std::array<std::initializer_list<int>, kRoadBatchCount> kRoadBatchConnections{{
    {3, 17, 16, 7, 27, 15, 31},
    {17, 22, 19, 20, 2, -1, 29},
    {1, 19, 20, 18, 21, -1, 28},
    {17, 0, 22, 19, 4, 23, 16, 31},
    {19, 22, 3, 16, 23, 20, 18, 5, 24, 13},
    {18, 20, 4, 13, 24, 21, 12, 30},
    {13, 23, 7, 14, 26, 24, 12, 25, 11},
    {16, 0, 15, 27, 23, 13, 6, 26, 14},
    {15, 27, 14, 9},
    {14, 27, 8, 26, 11, 10},
    {11, 26, 9, 25},
    {10, 26, 9, 25, 12, 24, 6},
    {21, 5, 24, 6, 11, 25, 30},
    {23, 7, 14, 26, 6, 24, 5, 18, 20, 4},
    {27, 8, 9, 7, 23, 13, 6, 26},
    {8, 27, 7, 16, 0},
    {0, 15, 27, 7, 23, 4, 19, 22, 3},
    {1, 22, 3, 0, 29, 31},
    {2, 21, 5, 24, 13, 4, 20, 28},
    {1, 2, 20, 4, 23, 16, 3, 22, -1},
    {1, 19, 2, 18, 5, 24, 13, 4, -1},
    {2, 18, 5, 12, 28, 30},
    {1, 17, 3, 16, 23, 4, 19, 29},
    {4, 19, 22, 3, 16, 7, 14, 26, 6, 13},
    {5, 18, 20, 4, 13, 6, 11, 25, 12},
    {10, 11, 6, 24, 12},
    {11, 10, 9, 6, 13, 23, 7, 14},
    {8, 9, 14, 15, 7, 0, 16},
    {2, 18, 21, 30},
    {1, 22, 17, 31},
    {28, 21, 5, 12},
    {29, 17, 3, 0},
}};

// Row i stays closed while the road stat is below i + 1.
inline const std::array<std::initializer_list<int>, 9> kClosedBelowRoadStat{{
    {22, 19, 4, 23, 16, 3},
    {20, 18, 5, 24, 13, 4},
    {0, 16, 7, 27, 15},
    {23, 13, 6, 26, 14, 7},
    {24, 12, 25, 11, 6},
    {15, 8},
    {27, 14, 9, 8},
    {26, 11, 10, 9},
    {25, 10},
}};
// Closed while no award of that kind is earned.
inline constexpr std::array<int, 2> kClosedWithoutHotel{28, 30};
inline constexpr std::array<int, 2> kClosedWithoutGemMine{29, 31};

}  // namespace protocol::road_batches
