// The ray collider's bounding volume hierarchy: over randomised meshes and
// rays it gives the answer of the test of every polygon in index order (the
// same polygon, distance, point and normal, to the bit), ties between
// polygons that share an edge or a corner included; and through the host's
// operations it is made once for each revision of the mesh and made again
// when the mesh changes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "geom/raymesh.h"
#include "scene/scene.h"
#include "support/host_fixture.h"

namespace {

using host::geo::RayMesh;
using host::geo::RayMeshHit;

struct Mesh {
  std::vector<HVec3> points;
  std::vector<HPolygon> polygons;
};

/// A side x side grid of quads in the x-z plane, heights from `height`.
Mesh Grid(int side, double step, const std::function<double(int, int)>& height) {
  Mesh m;
  for (int i = 0; i < side; ++i)
    for (int j = 0; j < side; ++j) m.points.push_back({i * step, height(i, j), j * step});
  for (int i = 0; i + 1 < side; ++i)
    for (int j = 0; j + 1 < side; ++j) {
      const int32_t a = i * side + j;
      m.polygons.push_back({a, a + 1, a + side + 1, a + side});
    }
  return m;
}

/// Triangles and quads scattered in a 100-unit cube, overlapping.
Mesh Soup(std::mt19937_64& rng, int count) {
  std::uniform_real_distribution<double> u(-50, 50);
  std::uniform_real_distribution<double> small(-8, 8);
  Mesh m;
  for (int k = 0; k < count; ++k) {
    const HVec3 c{u(rng), u(rng), u(rng)};
    const int32_t base = static_cast<int32_t>(m.points.size());
    for (int v = 0; v < 4; ++v) m.points.push_back({c.x + small(rng), c.y + small(rng), c.z + small(rng)});
    m.polygons.push_back(k % 3 == 0 ? HPolygon{base, base + 1, base + 2, base + 2}
                                    : HPolygon{base, base + 1, base + 2, base + 3});
  }
  return m;
}

/// A closed box of 20 x 20 x 20 subdivided n times along each edge,
/// its faces' quads sharing edges and corners.
Mesh SubdividedBox(int n) {
  Mesh m;
  const auto face = [&](HVec3 origin, HVec3 u, HVec3 v) {
    const int32_t base = static_cast<int32_t>(m.points.size());
    for (int i = 0; i <= n; ++i)
      for (int j = 0; j <= n; ++j) {
        const double s = 20.0 * i / n, t = 20.0 * j / n;
        m.points.push_back({origin.x + u.x * s + v.x * t, origin.y + u.y * s + v.y * t, origin.z + u.z * s + v.z * t});
      }
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        const int32_t a = base + i * (n + 1) + j;
        m.polygons.push_back({a, a + n + 1, a + n + 2, a + 1});
      }
  };
  face({-10, -10, -10}, {1, 0, 0}, {0, 1, 0});
  face({-10, -10, 10}, {0, 1, 0}, {1, 0, 0});
  face({-10, -10, -10}, {0, 1, 0}, {0, 0, 1});
  face({10, -10, -10}, {0, 0, 1}, {0, 1, 0});
  face({-10, -10, -10}, {0, 0, 1}, {1, 0, 0});
  face({-10, 10, -10}, {1, 0, 0}, {0, 0, 1});
  return m;
}

/// The mesh with each axis scaled (by powers of two: the same mesh, with
/// every point exact).
Mesh Scaled(Mesh m, HVec3 by) {
  for (HVec3& p : m.points) p = {p.x * by.x, p.y * by.y, p.z * by.z};
  return m;
}

struct Ray {
  HVec3 start, dir;
  double length;
};

HVec3 Mul(HVec3 a, HVec3 by) { return {a.x * by.x, a.y * by.y, a.z * by.z}; }

/// Rays at the mesh: from random starts around it toward random points of
/// it, toward its corners (where polygons tie) and along its axes, with
/// lengths that reach or fall short; all in the mesh's unscaled units and
/// then scaled as the mesh is.
std::vector<Ray> RaysAt(const Mesh& unscaled, HVec3 by, std::mt19937_64& rng, int count) {
  std::uniform_real_distribution<double> u(-150, 150);
  std::uniform_int_distribution<size_t> pick(0, unscaled.points.size() - 1);
  std::uniform_real_distribution<double> unit(0, 1);
  std::vector<Ray> rays;
  for (int k = 0; k < count; ++k) {
    const HVec3 start{u(rng), u(rng), u(rng)};
    HVec3 target = unscaled.points[pick(rng)];
    if (k % 3 == 1) {  // inside a polygon, between two of its corners and a third
      const HPolygon& q = unscaled.polygons[pick(rng) % unscaled.polygons.size()];
      const HVec3 a = unscaled.points[size_t(q.a)], b = unscaled.points[size_t(q.b)],
                  c = unscaled.points[size_t(q.c)];
      const double s = unit(rng), t = unit(rng) * (1 - s);
      target = {a.x + (b.x - a.x) * s + (c.x - a.x) * t, a.y + (b.y - a.y) * s + (c.y - a.y) * t,
                a.z + (b.z - a.z) * s + (c.z - a.z) * t};
    }
    HVec3 dir{target.x - start.x, target.y - start.y, target.z - start.z};
    if (k % 7 == 3) dir = {0, 0, 0};  // set below along one axis
    if (k % 7 == 3) {
      const int axis = k % 3;
      (axis == 0 ? dir.x : axis == 1 ? dir.y : dir.z) = k % 2 ? 1.0 : -1.0;
    }
    const double length = k % 5 == 4 ? unit(rng) * 200.0 : 2e7;
    // The length is a distance in the mesh's own units along the unit
    // direction: scaled per axis its value follows the direction.
    const HVec3 scaledDir = Mul(dir, by);
    const double plain = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
    const double scaled = std::hypot(scaledDir.x, scaledDir.y, scaledDir.z);
    rays.push_back({Mul(start, by), scaledDir, length == 2e7 ? length : length * (scaled / plain)});
  }
  return rays;
}

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool SameBits(HVec3 a, HVec3 b) { return SameBits(a.x, b.x) && SameBits(a.y, b.y) && SameBits(a.z, b.z); }

struct MeshRow {
  const char* name;
  std::function<Mesh(std::mt19937_64&)> make;
  HVec3 scale = {1, 1, 1};
};

TEST(RayMesh, TheHierarchyGivesTheHitOfTheTestOfEveryPolygon) {
  const std::vector<MeshRow> rows = {
      {"flat grid", [](std::mt19937_64&) { return Grid(40, 5, [](int, int) { return 0.0; }); }},
      {"terrain", [](std::mt19937_64& rng) {
         std::uniform_real_distribution<double> h(-20, 20);
         std::vector<double> heights(60 * 60);
         for (double& v : heights) v = h(rng);
         return Grid(60, 3, [heights](int i, int j) { return heights[size_t(i * 60 + j)]; });
       }},
      {"overlapping triangles and quads", [](std::mt19937_64& rng) { return Soup(rng, 400); }},
      {"closed subdivided box", [](std::mt19937_64&) { return SubdividedBox(12); }},
      {"one quad", [](std::mt19937_64&) { return Grid(2, 40, [](int, int) { return 0.0; }); }},
      {"terrain on axes of 2^-700", [](std::mt19937_64& rng) {
         std::uniform_real_distribution<double> h(-20, 20);
         std::vector<double> heights(30 * 30);
         for (double& v : heights) v = h(rng);
         return Grid(30, 3, [heights](int i, int j) { return heights[size_t(i * 30 + j)]; });
       }, {0x1p-700, 0x1p-700, 0x1p-700}},
      {"overlapping soup at 2^600", [](std::mt19937_64& rng) { return Soup(rng, 200); },
       {0x1p600, 0x1p600, 0x1p600}},
      {"soup scaled 2^-500, 2^500 and 1 along its axes", [](std::mt19937_64& rng) { return Soup(rng, 200); },
       {0x1p-500, 0x1p500, 1}},
      {"closed box scaled 2^900, 1 and 2^-900", [](std::mt19937_64&) { return SubdividedBox(6); },
       {0x1p900, 1, 0x1p-900}},
  };
  int compared = 0, hits = 0;
  for (const MeshRow& row : rows) {
    std::mt19937_64 rng(12345);
    const Mesh unscaled = row.make(rng);
    const Mesh m = Scaled(unscaled, row.scale);
    const RayMesh mesh(m.points, m.polygons);
    ASSERT_GT(mesh.nodeCount(), 0u) << row.name;
    const std::vector<Ray> rays = RaysAt(unscaled, row.scale, rng, 600);
    for (size_t k = 0; k < rays.size(); ++k) {
      const Ray& r = rays[k];
      RayMeshHit fast, every;
      const bool a = mesh.shoot(r.start, r.dir, r.length, fast);
      const bool b = mesh.shootEveryPolygon(r.start, r.dir, r.length, every);
      const std::string what = std::string(row.name) + ", ray " + std::to_string(k);
      ++compared;
      ASSERT_EQ(a, b) << what;
      if (!a) continue;
      ++hits;
      EXPECT_EQ(fast.polygon, every.polygon) << what;
      EXPECT_TRUE(SameBits(fast.distance, every.distance)) << what << ": " << fast.distance << " / " << every.distance;
      EXPECT_TRUE(SameBits(fast.point, every.point)) << what;
      EXPECT_TRUE(SameBits(fast.normal, every.normal)) << what;
    }
  }
  // The rays are aimed at the meshes: most of them hit something.
  EXPECT_GT(hits, compared / 2);
}

TEST(RayMesh, PolygonsWithMissingCornersAreSkippedAndATieGoesToTheLowerIndex) {
  // Two copies of one quad, then a polygon naming a point the mesh lacks,
  // in front of them: the ray through the quads meets both at one distance.
  Mesh m = Grid(2, 10, [](int, int) { return 0.0; });
  const HPolygon quad = m.polygons[0];
  m.polygons = {{0, 1, 9, 3}, quad, quad};
  const RayMesh mesh(m.points, m.polygons);
  RayMeshHit hit;
  ASSERT_TRUE(mesh.shoot({4, 50, 6}, {0, -1, 0}, 100, hit));
  EXPECT_EQ(hit.polygon, 1);
  EXPECT_EQ(hit.distance, 50.0);
  ASSERT_TRUE(mesh.shootEveryPolygon({4, 50, 6}, {0, -1, 0}, 100, hit));
  EXPECT_EQ(hit.polygon, 1);
  EXPECT_FALSE(mesh.shoot({4, 50, 6}, {0, -1, 0}, 49.5, hit)) << "too short";
  EXPECT_FALSE(mesh.shoot({4, 50, 6}, {0, 1, 0}, 100, hit)) << "away from it";
  EXPECT_FALSE(mesh.shoot({4, 50, 6}, {0, 0, 0}, 100, hit)) << "no direction";
  EXPECT_FALSE(mesh.shoot({4, NAN, 6}, {0, -1, 0}, 100, hit)) << "no start";
  EXPECT_FALSE(mesh.shoot({4, 50, 6}, {0, -1, 0}, -1, hit)) << "negative length";
}

TEST(RayMesh, AFaceAcrossAShortAxisIsMetAsOnAxesOfOne) {
  // A box 1e-248 across x, 1e252 along y and 60 along z, as the mesh of a
  // box of ordinary size on axes of 1e250, 1e-250 and 1: a ray from above,
  // leaning along x, meets its top face as on the box of axes of 1.
  const Mesh unit = SubdividedBox(1);
  const HVec3 by{1e-250, 1e250, 1};
  const Mesh m = Scaled(unit, by);
  const RayMesh plain(unit.points, unit.polygons), apart(m.points, m.polygons);
  EXPECT_FALSE(plain.balanced());
  EXPECT_TRUE(apart.balanced());
  const HVec3 start{3, 40, 2}, dir{-0.3, -1, 0.2};
  RayMeshHit a, b;
  ASSERT_TRUE(plain.shoot(start, dir, 2e7, a));
  // Its length is in the mesh's own units, where the face lies some 3e251 away.
  ASSERT_TRUE(apart.shoot(Mul(start, by), Mul(dir, by), 1e300, b));
  EXPECT_EQ(a.polygon, b.polygon);
  EXPECT_NEAR(b.point.x / by.x, a.point.x, 1e-9);
  EXPECT_NEAR(b.point.y / by.y, a.point.y, 1e-9);
  EXPECT_NEAR(b.point.z / by.z, a.point.z, 1e-9);
  EXPECT_EQ(b.normal.x, 0.0);
  EXPECT_EQ(std::fabs(b.normal.y), 1.0);
  EXPECT_EQ(b.normal.y, a.normal.y);
  EXPECT_EQ(b.normal.z, 0.0);
}

class RayColliderMeshes : public mvtest::HostFixture {};

TEST_F(RayColliderMeshes, OneHierarchyPerRevisionAndANewOneWhenTheMeshChanges) {
  HNode* o = Obj_New(hostapi::HostObj_Polygon);
  const Mesh grid = Grid(5, 10, [](int, int) { return 0.0; });
  host::views::setPolygonObject(o, grid.points, grid.polygons);
  host::NodeBody& body = host::objectOf(o);
  HRayCollider* r = Ray_New();
  ASSERT_NE(r, nullptr);
  HRayHit hit{};

  ASSERT_TRUE(Ray_Init(r, o, 1));
  const host::geo::RayMesh* first = body.rayMesh.get();
  ASSERT_NE(first, nullptr);
  ASSERT_TRUE(Ray_Shoot(r, {15, 100, 15}, {0, -1, 0}, 1000, 0));
  ASSERT_TRUE(Ray_NearestHit(r, &hit));
  EXPECT_EQ(hit.distance, 100.0);
  // Every later hover over the same mesh reuses it.
  ASSERT_TRUE(Ray_Init(r, o, 1));
  EXPECT_EQ(body.rayMesh.get(), first);

  // Points written through the host's writable pointer: the next Ray_Init
  // sees them, even when it comes before any other change.
  auto* points = static_cast<HVec3*>(Obj_ElementData(o, 5600));
  ASSERT_NE(points, nullptr);
  ASSERT_TRUE(Ray_Init(r, o, 1));
  for (size_t i = 0; i < grid.points.size(); ++i) points[i].y = 30;
  ASSERT_TRUE(Ray_Init(r, o, 1));
  ASSERT_TRUE(Ray_Shoot(r, {15, 100, 15}, {0, -1, 0}, 1000, 0));
  ASSERT_TRUE(Ray_NearestHit(r, &hit));
  EXPECT_EQ(hit.distance, 70.0) << "the raised mesh";

  // A new mesh set by the host: a collider made before keeps the mesh it
  // was made on, the next one meets the new mesh.
  HRayCollider* before = Ray_New();
  ASSERT_TRUE(Ray_Init(before, o, 1));
  host::views::setPolygonObject(o, Grid(5, 10, [](int, int) { return -20.0; }).points, grid.polygons);
  ASSERT_TRUE(Ray_Shoot(before, {15, 100, 15}, {0, -1, 0}, 1000, 0));
  ASSERT_TRUE(Ray_NearestHit(before, &hit));
  EXPECT_EQ(hit.distance, 70.0) << "the collider made before the change";
  ASSERT_TRUE(Ray_Init(r, o, 1));
  EXPECT_NE(body.rayMesh.get(), first);
  ASSERT_TRUE(Ray_Shoot(r, {15, 100, 15}, {0, -1, 0}, 1000, 0));
  ASSERT_TRUE(Ray_NearestHit(r, &hit));
  EXPECT_EQ(hit.distance, 120.0) << "the lowered mesh";

  Ray_Free(&before);
  Ray_Free(&r);
  Node_FreeAndClear(&o);
}

}  // namespace
