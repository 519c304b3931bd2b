// Coincident points between two index ranges of one point list, found
// through a hash of the points' places instead of comparing every pair.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "core/mvtool.h"

namespace mvpointmatch {

/// Every pair (j, i) with i in [firstA, endA), j in [firstB, endB) and
/// `pts[j] == pts[i]` (x, y and z exactly equal), in the order a loop over i
/// with a loop over j inside finds them: i ascending, and for one i, j
/// ascending. Equality is that of doubles: 0 and -0 are one place, an
/// infinity equals the same infinity, and a point with a NaN coordinate
/// equals no point, itself included. Ranges are clipped to the list.
/// Takes time in proportion to the two ranges' lengths and the pairs found.
std::vector<std::pair<int32_t, int32_t>> CoincidentPairs(const std::vector<Vector3>& pts, int32_t firstA,
                                                         int32_t endA, int32_t firstB, int32_t endB);

}  // namespace mvpointmatch
