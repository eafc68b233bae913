#pragma once
// The order of the skin choosers: the newest purchase first.
#include <algorithm>
#include <utility>
#include <vector>

#include "core/server_answers.h"
#include "engine/base/date_time.h"

namespace sheep {

// Sorts by `purchase_time`, newest first; equal times keep their order, and an
// unreadable time counts as the oldest. Each time is read once.
template <class T>
void SortNewestPurchaseFirst(std::vector<T>& items) {
  std::vector<std::pair<eng::DateTime, T>> timed;
  timed.reserve(items.size());
  for (T& item : items) timed.emplace_back(ParseServerDateTime(item.purchase_time), std::move(item));
  std::stable_sort(timed.begin(), timed.end(), [](const auto& a, const auto& b) { return b.first < a.first; });
  items.clear();
  for (auto& [time, item] : timed) items.push_back(std::move(item));
}

}  // namespace sheep
