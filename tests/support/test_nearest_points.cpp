// The nearest-point walk the mesh comparisons rest on answers exactly what
// measuring every pair answers: a wrong walk would let a preview or an
// object far off its expected points pass every table that compares them.

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "support/frames.h"
#include "support/mesh_checks.h"

namespace {

using mvtest::frames::Farthest;
using mvtest::frames::NearestPoints;
using mvtest::frames::Norm;
using mvtest::frames::Sub;

double NearestByEveryPair(const HVec3& p, const std::vector<HVec3>& in) {
  double best = INFINITY;
  for (const HVec3& q : in) best = std::min(best, Norm(Sub(p, q)));
  return best;
}

std::vector<HVec3> Cloud(std::mt19937_64& rng, size_t n, double reach) {
  std::uniform_real_distribution<double> u(-reach, reach);
  std::vector<HVec3> out;
  for (size_t i = 0; i < n; ++i) out.push_back({u(rng), u(rng), u(rng)});
  return out;
}

TEST(NearestPoints, AnswersToTheBitWhatMeasuringEveryPointAnswers) {
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  std::mt19937_64 rng(20261217);
  struct Case {
    const char* name;
    std::vector<HVec3> set, probes;
  };
  std::vector<Case> cases;
  cases.push_back({"empty set", {}, {{0, 0, 0}, {1, 2, 3}}});
  cases.push_back({"one point", {{5, -1, 2}}, Cloud(rng, 20, 10)});
  cases.push_back({"a cloud", Cloud(rng, 400, 100), Cloud(rng, 400, 120)});
  // Many points sharing one x, and a column far from every probe: the walk
  // must pass over the whole run of equal x.
  std::vector<HVec3> column;
  for (int i = 0; i < 50; ++i) column.push_back({1.0, double(i), double(-i)});
  column.push_back({1e6, 0, 0});
  cases.push_back({"one x", column, {{1.0, 100, 0}, {0.5, 3.2, -3}, {2e6, 0, 0}, {-1e6, 5, 5}}});
  // The same points: every distance 0, in any order.
  std::vector<HVec3> same = Cloud(rng, 100, 1e-3);
  cases.push_back({"the same points", same, {same.rbegin(), same.rend()}});
  // Magnitudes whose squares leave the doubles.
  cases.push_back({"huge and tiny", {{1e300, 1e300, 0}, {-1e300, 0, 1e-300}, {1e-300, 1e-300, 1e-300}},
                   {{0, 0, 0}, {9e299, 1e300, 0}, {-1e300, 1e300, -1e300}}});
  // Values off the doubles in the set or the probe: measured as every pair.
  cases.push_back({"nan and infinity in y and z", {{0, nan, 0}, {1, 0, inf}, {2, 0, 0}},
                   {{0, 0, 0}, {1, nan, 0}, {3, 0, -inf}}});
  cases.push_back({"nan and infinity in x", {{nan, 0, 0}, {inf, 1, 1}, {2, 0, 0}, {-3, 1, 0}},
                   {{0, 0, 0}, {nan, 1, 0}, {-inf, 0, 0}, {2.5, 0, 0}}});
  cases.push_back({"an x off the doubles in the probe only", Cloud(rng, 30, 5), {{nan, 0, 0}, {inf, 0, 0}}});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const NearestPoints in(c.set);
    for (const HVec3& p : c.probes) {
      const double want = NearestByEveryPair(p, c.set), got = in.distance(p);
      EXPECT_TRUE(got == want || (std::isnan(got) && std::isnan(want)))
          << "probe (" << p.x << ", " << p.y << ", " << p.z << "): " << got << " against " << want;
    }
    double worst = 0;
    for (const HVec3& p : c.probes) worst = std::max(worst, NearestByEveryPair(p, c.set));
    EXPECT_EQ(Farthest(c.probes, c.set), worst);
  }
}

TEST(NearestPoints, TheMeshComparisonReportsAPointOffTheOtherSet) {
  const std::vector<HVec3> made = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
  std::vector<HVec3> preview = made;
  mvtest::ExpectSamePlaces(preview, made, 1e-9);
  preview.push_back({10, 10, 0.5});
  EXPECT_NONFATAL_FAILURE(mvtest::ExpectSamePlaces(preview, made, 1e-3), "is 0.5 from the object made");
}

}  // namespace
