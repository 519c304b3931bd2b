// Checks on polygon meshes shared by host tests: volume, closure and
// orientation of a surface given as points and polygons (a triangle has
// c == d).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "hostapi/abi.h"
#include "support/frames.h"

namespace mvtest {

/// The signed volume a closed surface bounds (positive when its faces
/// point outward), by the divergence theorem over its triangles.
inline double SignedVolume(const std::vector<HVec3>& p, const std::vector<HPolygon>& polys) {
  const auto tri = [&](int32_t a, int32_t b, int32_t c) {
    const HVec3 &A = p[size_t(a)], &B = p[size_t(b)], &C = p[size_t(c)];
    return (A.x * (B.y * C.z - B.z * C.y) - A.y * (B.x * C.z - B.z * C.x) + A.z * (B.x * C.y - B.y * C.x)) / 6.0;
  };
  double v = 0.0;
  for (const HPolygon& q : polys) {
    v += tri(q.a, q.b, q.c);
    if (q.c != q.d) v += tri(q.a, q.c, q.d);
  }
  return v;
}

/// Every edge of the surface belongs to exactly two faces, once in each
/// direction: the surface is closed and its faces agree in orientation.
inline void ExpectClosedAndConsistent(const std::vector<HPolygon>& polys, const std::string& what) {
  std::map<std::pair<int32_t, int32_t>, int> directed;
  for (const HPolygon& q : polys) {
    const int32_t c[4] = {q.a, q.b, q.c, q.d};
    const int n = q.c == q.d ? 3 : 4;
    for (int s = 0; s < n; ++s) ++directed[{c[s], c[(s + 1) % n]}];
  }
  ASSERT_FALSE(directed.empty()) << what << ": no faces";
  for (const auto& [e, count] : directed) {
    ASSERT_EQ(count, 1) << what << ": edge " << e.first << "-" << e.second << " repeated in one direction";
    ASSERT_EQ(directed.count({e.second, e.first}), 1u) << what << ": open edge " << e.first << "-" << e.second;
  }
}

/// Every point of the preview on a point of the object made and the other
/// way round, to `tol`; the first misses of each side are reported.
inline void ExpectSamePlaces(const std::vector<HVec3>& preview, const std::vector<HVec3>& made, double tol) {
  ASSERT_FALSE(preview.empty()) << "no preview drawn";
  ASSERT_FALSE(made.empty()) << "nothing made";
  const frames::NearestPoints inMade(made), inPreview(preview);
  int misses = 0;
  for (const HVec3& p : preview) {
    const double d = inMade.distance(p);
    if (d > tol && misses++ < 3)
      ADD_FAILURE() << "preview point (" << p.x << ", " << p.y << ", " << p.z << ") is " << d << " from the object made";
  }
  for (const HVec3& p : made) {
    const double d = inPreview.distance(p);
    if (d > tol && misses++ < 6)
      ADD_FAILURE() << "made point (" << p.x << ", " << p.y << ", " << p.z << ") is " << d << " from the preview";
  }
}

/// The same places, and as many points in the preview as in the object made:
/// a mesh with points the other lacks (a doubled seam, a missing cap) is
/// not the same mesh.
inline void ExpectSamePoints(const std::vector<HVec3>& preview, const std::vector<HVec3>& made, double tol) {
  EXPECT_EQ(preview.size(), made.size()) << "points in the preview and in the object made";
  ExpectSamePlaces(preview, made, tol);
}

}  // namespace mvtest
