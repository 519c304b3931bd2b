// The points of the second range are put into a hash table keyed by their
// exact place (the welds compare exactly, so one place is one cell and no
// neighbouring cell can hold a match); the points of the first range are
// then looked up in their order. Each table entry chains the indices at one
// place in ascending order, so the pairs come out in the pairwise loop's
// order without sorting.
#include "core/mvpointmatch.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <unordered_map>

namespace mvpointmatch {

namespace {

using Place = std::array<uint64_t, 3>;

/// The place's key: the coordinates' bits, with -0 taken as 0 so that
/// keys are equal exactly when the points compare equal. Only for points
/// without a NaN coordinate.
Place KeyOf(const Vector3& p) {
  // Adding 0.0 turns -0.0 into 0.0 and leaves every other value alone.
  return {std::bit_cast<uint64_t>(p.x + 0.0), std::bit_cast<uint64_t>(p.y + 0.0),
          std::bit_cast<uint64_t>(p.z + 0.0)};
}

struct PlaceHash {
  size_t operator()(const Place& k) const noexcept {
    uint64_t h = 0x9e3779b97f4a7c15ULL;
    for (uint64_t v : k) {
      h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
      h *= 0xff51afd7ed558ccdULL;
      h ^= h >> 33;
    }
    return static_cast<size_t>(h);
  }
};

bool HasNaN(const Vector3& p) { return std::isnan(p.x) || std::isnan(p.y) || std::isnan(p.z); }

}  // namespace

std::vector<std::pair<int32_t, int32_t>> CoincidentPairs(const std::vector<Vector3>& pts, int32_t firstA,
                                                         int32_t endA, int32_t firstB, int32_t endB) {
  std::vector<std::pair<int32_t, int32_t>> out;
  const auto count = static_cast<int32_t>(std::min<size_t>(pts.size(), INT32_MAX));
  firstA = std::max(firstA, 0);
  firstB = std::max(firstB, 0);
  endA = std::min(endA, count);
  endB = std::min(endB, count);
  if (firstA >= endA || firstB >= endB) return out;

  // The first index at each place of the second range, and for each index
  // the next one at the same place (-1: none), ascending. With them, the
  // range's box: a point of the first range outside it has no match and is
  // passed by without hashing. The first range is usually the far larger
  // one (a whole target against one new object).
  std::unordered_map<Place, int32_t, PlaceHash> first;
  first.reserve(static_cast<size_t>(endB - firstB));
  std::vector<int32_t> next(static_cast<size_t>(endB - firstB), -1);
  Vector3 lo{INFINITY, INFINITY, INFINITY};
  Vector3 hi{-INFINITY, -INFINITY, -INFINITY};
  for (int32_t j = endB - 1; j >= firstB; --j) {
    const Vector3& p = pts[static_cast<size_t>(j)];
    if (HasNaN(p)) continue;
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    auto [it, fresh] = first.try_emplace(KeyOf(p), j);
    if (!fresh) {
      next[static_cast<size_t>(j - firstB)] = it->second;
      it->second = j;
    }
  }
  for (int32_t i = firstA; i < endA; ++i) {
    const Vector3& p = pts[static_cast<size_t>(i)];
    // Written so that a NaN coordinate, which matches nothing, is outside.
    if (!(p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z)) continue;
    const auto it = first.find(KeyOf(p));
    if (it == first.end()) continue;
    for (int32_t j = it->second; j >= 0; j = next[static_cast<size_t>(j - firstB)]) out.emplace_back(j, i);
  }
  return out;
}

}  // namespace mvpointmatch
