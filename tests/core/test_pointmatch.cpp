// The coincident-point search behind the auto weld, against the pairwise
// comparison it stands for: the same pairs in the same order, on random
// points drawn from a small set of values so that many coincide, with the
// awkward doubles among them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/mvpointmatch.h"
#include "core/mvtool.h"

namespace {

using Pairs = std::vector<std::pair<int32_t, int32_t>>;

/// The pairwise loop the search replaces: i over the first range, j over
/// the second inside it, exact equality.
Pairs Reference(const std::vector<Vector3>& pts, int32_t a0, int32_t a1, int32_t b0, int32_t b1) {
  Pairs out;
  for (int32_t i = a0; i < a1; ++i)
    for (int32_t j = b0; j < b1; ++j)
      if (pts[static_cast<size_t>(j)] == pts[static_cast<size_t>(i)]) out.emplace_back(j, i);
  return out;
}

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kMax = std::numeric_limits<double>::max();

/// Coordinates that meet: duplicates, 0 and -0, neighbours one rounding
/// step apart, negative values, whole and half cells of a spacing of 1,
/// huge and non-finite values.
const std::vector<double> kValues = {
    0.0, -0.0, 1.0, -1.0, std::nextafter(1.0, 2.0), std::nextafter(1.0, 0.0), 0.5, -0.5, 100.0, -100.0, 1e-300,
    -1e-300, std::numeric_limits<double>::denorm_min(), 1e308, -1e308, kMax, -kMax, kInf, -kInf, kNaN, 2.0, 3.0,
};

std::vector<Vector3> RandomPoints(std::mt19937& rng, size_t count, size_t valueCount) {
  std::uniform_int_distribution<size_t> pick(0, valueCount - 1);
  std::vector<Vector3> pts(count);
  for (Vector3& p : pts) p = {kValues[pick(rng)], kValues[pick(rng)], kValues[pick(rng)]};
  return pts;
}

TEST(PointMatch, FindsThePairwiseLoopsPairsInItsOrder) {
  struct Case {
    const char* name;
    size_t count;       ///< points in the list
    size_t values;      ///< how many of kValues the coordinates come from
    int32_t a0, a1, b0, b1;
  };
  const Case cases[] = {
      {"target then new points, few values (many pairs)", 60, 3, 0, 40, 40, 60},
      {"target then new points, every value", 400, kValues.size(), 0, 300, 300, 400},
      {"new points then inserted points", 200, 6, 50, 120, 120, 200},
      {"a large first range, most of it outside the few new points' box", 400, kValues.size(), 0, 392, 392, 400},
      {"ranges that overlap", 100, 4, 0, 70, 30, 100},
      {"one range", 80, 5, 10, 60, 10, 60},
      {"an empty second range", 50, 3, 0, 50, 50, 50},
      {"an empty first range", 50, 3, 20, 20, 0, 50},
      {"ranges past the list's ends", 40, 4, -5, 25, 25, 90},
  };
  std::mt19937 rng(20261215);
  for (const Case& c : cases) {
    for (int round = 0; round < 20; ++round) {
      SCOPED_TRACE(std::string(c.name) + ", round " + std::to_string(round));
      const std::vector<Vector3> pts = RandomPoints(rng, c.count, c.values);
      const auto clip = [&](int32_t v) { return std::clamp(v, 0, static_cast<int32_t>(pts.size())); };
      const Pairs expected = Reference(pts, clip(c.a0), clip(c.a1), clip(c.b0), clip(c.b1));
      ASSERT_EQ(mvpointmatch::CoincidentPairs(pts, c.a0, c.a1, c.b0, c.b1), expected);
    }
  }
}

TEST(PointMatch, AwkwardPlacesMatchAsDoublesCompare) {
  const double up = std::nextafter(100.0, 200.0);
  struct Case {
    const char* name;
    Vector3 a, b;
    bool match;
  };
  const Case cases[] = {
      {"one place", {1, 2, 3}, {1, 2, 3}, true},
      {"0 and -0", {0, -0.0, 5}, {-0.0, 0, 5}, true},
      {"one rounding step apart", {100, -100, 100}, {up, -100, 100}, false},
      {"negative coordinates", {-1.5, -2.5, -1e-300}, {-1.5, -2.5, -1e-300}, true},
      {"huge coordinates", {kMax, -kMax, 1e308}, {kMax, -kMax, 1e308}, true},
      {"the same infinities", {kInf, 0, -kInf}, {kInf, 0, -kInf}, true},
      {"opposite infinities", {kInf, 0, 0}, {-kInf, 0, 0}, false},
      {"a NaN matches nothing, not even itself", {kNaN, 0, 0}, {kNaN, 0, 0}, false},
      {"a NaN beside equal coordinates", {1, kNaN, 1}, {1, kNaN, 1}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Vector3> pts = {c.a, c.b, c.b};
    const Pairs expected = c.match ? Pairs{{1, 0}, {2, 0}} : Pairs{};
    EXPECT_EQ(mvpointmatch::CoincidentPairs(pts, 0, 1, 1, 3), expected);
    EXPECT_EQ(Reference(pts, 0, 1, 1, 3), expected) << "the pairwise loop agrees";
  }
}

}  // namespace
