// The ray collider's bounding volume hierarchy: over randomised meshes and
// rays it gives the answer of the test of every polygon in index order (the
// same polygon, distance, point and normal, to the bit), ties between
// polygons that share an edge or a corner included, rays just past a
// mesh's border and meshes whose axes lie far apart; it keeps at most 24
// bytes a polygon beyond the mesh; it never reads past the mesh, whatever
// was written into it after it was made; and through the host's operations
// it is made once for each shape of the mesh (a move keeps it, of a
// polygon object and of a generator alike) and made again when the mesh
// changes, through a writable pointer too, however long ago that was
// handed out.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "geom/raymesh.h"
#include "host/events.h"
#include "scene/scene.h"
#include "session.h"
#include "support/host_fixture.h"
#include "support/testplug.h"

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

TEST(RayMesh, OnAxesFarApartTheReachAndTheNormalAreInTheMeshsOwnUnits) {
  // A quad 1e100 along x and 1e-100 along y at z = 0: the mesh is met in
  // coordinates scaled per axis, and the ray's length is still a length in
  // the mesh's own units.
  const Mesh flat{{{0, 0, 0}, {1e100, 0, 0}, {1e100, 1e-100, 0}, {0, 1e-100, 0}}, {{0, 1, 2, 3}}};
  const RayMesh quad(flat.points, flat.polygons);
  ASSERT_TRUE(quad.balanced());
  const HVec3 above{5e99, 5e-101, 10}, down{0, 0, -1};
  struct Row {
    double length;
    bool hits;
  };
  for (const Row& row : {Row{10.5, true}, Row{9.5, false}, Row{10.0, true}}) {
    RayMeshHit fast, every;
    EXPECT_EQ(quad.shoot(above, down, row.length, fast), row.hits) << "length " << row.length;
    EXPECT_EQ(quad.shootEveryPolygon(above, down, row.length, every), row.hits) << "length " << row.length;
    if (!row.hits) continue;
    EXPECT_EQ(fast.distance, 10.0);
    EXPECT_EQ(every.distance, 10.0);
    EXPECT_EQ(fast.point.z, 0.0);
    EXPECT_EQ(std::fabs(fast.normal.z), 1.0);
  }

  // A face slanted across the two short axes, 1e-100 along y and 1e-90
  // along z while 1e100 along x: its normal in the mesh's own coordinates
  // is (0, -1e-90, 1e-100) normalised, (0, -1, 1e-10) to 1e-16; in the
  // scaled coordinates it would lean 45 degrees.
  const Mesh slant{{{0, 0, 0}, {1e100, 0, 0}, {1e100, 1e-100, 1e-90}, {0, 1e-100, 1e-90}}, {{0, 1, 2, 3}}};
  const RayMesh slanted(slant.points, slant.polygons);
  ASSERT_TRUE(slanted.balanced());
  RayMeshHit hit;
  ASSERT_TRUE(slanted.shoot({5e99, 5e-101, 1}, down, 2, hit));
  EXPECT_NEAR(hit.distance, 1.0, 1e-15);
  const double sign = hit.normal.y < 0 ? 1.0 : -1.0;
  EXPECT_EQ(hit.normal.x, 0.0);
  EXPECT_NEAR(sign * hit.normal.y, -1.0, 1e-15);
  EXPECT_NEAR(sign * hit.normal.z / 1e-10, 1.0, 1e-12);
  RayMeshHit every;
  ASSERT_TRUE(slanted.shootEveryPolygon({5e99, 5e-101, 1}, down, 2, every));
  EXPECT_TRUE(SameBits(hit.normal, every.normal));
}

TEST(RayMesh, RaysJustPastTheBorderOfAFlatGridMeetWhatTheTestOfEveryPolygonMeets) {
  // The triangle test answers a hit up to 1e-9 of a triangle outside it:
  // a ray 1e-12 past the grid's border hits its outer quads, and the boxes
  // of the hierarchy must be wide enough to let it reach them.
  const Mesh grid = Grid(41, 1, [](int, int) { return 0.0; });
  const RayMesh mesh(grid.points, grid.polygons);
  constexpr double kPast = 1e-12, kSide = 40;
  std::vector<Ray> rays;
  for (int k = 0; k <= 400; ++k) {
    const double along = kSide * k / 400;
    // Straight down and leaning, past each of the four sides.
    for (const HVec3 dir : {HVec3{0, -1, 0}, HVec3{0.001, -1, 0.002}}) {
      const auto at = [&](double x, double z) {
        // The ray meets y = 0 at (x, z).
        rays.push_back({{x - dir.x * 10 / -dir.y, 10, z - dir.z * 10 / -dir.y}, dir, 20});
      };
      at(-kPast, along);
      at(kSide + kPast, along);
      at(along, -kPast);
      at(along, kSide + kPast);
    }
  }
  for (const double x : {-kPast, kSide + kPast})
    for (const double z : {-kPast, kSide + kPast}) rays.push_back({{x, 10, z}, {0, -1, 0}, 20});
  int hits = 0;
  for (size_t k = 0; k < rays.size(); ++k) {
    const Ray& r = rays[k];
    RayMeshHit fast, every;
    const bool a = mesh.shoot(r.start, r.dir, r.length, fast);
    const bool b = mesh.shootEveryPolygon(r.start, r.dir, r.length, every);
    ASSERT_EQ(a, b) << "ray " << k << " from " << r.start.x << ", " << r.start.z;
    if (!a) continue;
    ++hits;
    EXPECT_EQ(fast.polygon, every.polygon) << "ray " << k;
    EXPECT_TRUE(SameBits(fast.distance, every.distance)) << "ray " << k;
  }
  // The straight rays all hit: the widening is what they test.
  EXPECT_GE(hits, 4 * 401);
}

TEST(RayMesh, KeepsAtMost24BytesAPolygonBeyondTheMeshItReads) {
  struct Row {
    const char* name;
    std::function<Mesh(std::mt19937_64&)> make;
  };
  const std::vector<Row> rows = {
      {"grid of 100 x 100", [](std::mt19937_64&) { return Grid(101, 1, [](int, int) { return 0.0; }); }},
      {"overlapping soup", [](std::mt19937_64& rng) { return Soup(rng, 5000); }},
      {"closed subdivided box", [](std::mt19937_64&) { return SubdividedBox(30); }},
      {"terrain", [](std::mt19937_64& rng) {
         std::uniform_real_distribution<double> h(-20, 20);
         std::vector<double> heights(120 * 120);
         for (double& v : heights) v = h(rng);
         return Grid(120, 3, [heights](int i, int j) { return heights[size_t(i * 120 + j)]; });
       }},
      {"soup on axes far apart", [](std::mt19937_64& rng) { return Scaled(Soup(rng, 3000), {0x1p-500, 0x1p500, 1}); }},
  };
  for (const Row& row : rows) {
    std::mt19937_64 rng(7);
    const Mesh m = row.make(rng);
    const RayMesh mesh(m.points, m.polygons);
    EXPECT_LE(mesh.keptBytes(), 24 * m.polygons.size()) << row.name;
    EXPECT_GT(mesh.nodeCount(), 1u) << row.name;
  }
}

/// Corner indices a mesh of `count` points lacks, near and far past either end.
std::vector<std::pair<const char*, int32_t>> IndicesOutOfRange(int32_t count) {
  return {{"the point count", count},          {"one past it", count + 1},
          {"a million past it", count + 1000000}, {"the largest index", INT32_MAX},
          {"-1", -1},                           {"the smallest index", INT32_MIN}};
}

int32_t& Corner(HPolygon& q, int k) { return k == 0 ? q.a : k == 1 ? q.b : k == 2 ? q.c : q.d; }

TEST(RayMesh, ACornerWrittenOutOfRangeAfterTheHierarchyWasMadeIsABrokenPolygonAndMissed) {
  // Four quads: polygon 0 spans x and z in [0, 10], polygon 3 [10, 20]. The
  // hierarchy reads the polygons where they lie, so a corner written after
  // it was made is met at the next shot: every corner of every polygon it
  // tests is checked before its point is read.
  Mesh m = Grid(3, 10, [](int, int) { return 0.0; });
  const RayMesh mesh(m.points, m.polygons);
  const HPolygon whole = m.polygons[0];
  for (const auto& [name, index] : IndicesOutOfRange(static_cast<int32_t>(m.points.size())))
    for (int corner = 0; corner < 4; ++corner) {
      m.polygons[0] = whole;
      Corner(m.polygons[0], corner) = index;
      const std::string what = std::string(name) + " as corner " + std::to_string(corner);
      RayMeshHit hit;
      EXPECT_FALSE(mesh.shoot({5, 50, 5}, {0, -1, 0}, 100, hit)) << what;
      EXPECT_FALSE(mesh.shootEveryPolygon({5, 50, 5}, {0, -1, 0}, 100, hit)) << what;
      ASSERT_TRUE(mesh.shoot({15, 50, 15}, {0, -1, 0}, 100, hit)) << what;
      EXPECT_EQ(hit.polygon, 3) << what;
      EXPECT_EQ(hit.distance, 50.0) << what;
      EXPECT_FALSE(mesh.fitsTheData()) << what;
    }
  m.polygons[0] = whole;
  EXPECT_TRUE(mesh.fitsTheData());
  RayMeshHit hit;
  ASSERT_TRUE(mesh.shoot({5, 50, 5}, {0, -1, 0}, 100, hit));
  EXPECT_EQ(hit.polygon, 0);
}

TEST(RayMesh, AHierarchyFoundToFitWrittenDataGivesTheHitOfTheTestOfEveryPolygon) {
  // One write at a time into a soup the hierarchy was made over: a point
  // nudged or moved far, made NaN or infinite, a corner set to another
  // point or out of range. Where the hierarchy is found to fit the data as
  // written, every shot through it must be that of the test of every
  // polygon, to the bit; where not, a new one is made (in the host).
  std::mt19937_64 rng(99);
  const Mesh original = Soup(rng, 300);
  Mesh m = original;
  const RayMesh mesh(m.points, m.polygons);
  ASSERT_TRUE(mesh.fitsTheData());
  std::uniform_int_distribution<size_t> point(0, m.points.size() - 1), polygon(0, m.polygons.size() - 1);
  std::uniform_real_distribution<double> far(-20, 20);
  int fitting = 0, notFitting = 0;
  for (int round = 0; round < 250; ++round) {
    std::copy(original.points.begin(), original.points.end(), m.points.begin());
    std::copy(original.polygons.begin(), original.polygons.end(), m.polygons.begin());
    HVec3& p = m.points[point(rng)];
    HPolygon& q = m.polygons[polygon(rng)];
    switch (round % 6) {
      case 0: p.x += 1e-9; break;
      case 1: p = {p.x + far(rng), p.y + far(rng), p.z + far(rng)}; break;
      case 2: Corner(q, round % 4) = static_cast<int32_t>(point(rng)); break;
      case 3: Corner(q, round % 4) = static_cast<int32_t>(m.points.size()) + round; break;
      case 4: (round % 4 == 0 ? p.x : p.y) = NAN; break;
      default: p.z = round % 2 ? INFINITY : -INFINITY; break;
    }
    if (!mesh.fitsTheData()) {
      ++notFitting;
      continue;
    }
    ++fitting;
    const std::vector<Ray> rays = RaysAt(original, {1, 1, 1}, rng, 60);
    for (size_t k = 0; k < rays.size(); ++k) {
      const Ray& r = rays[k];
      RayMeshHit fast, every;
      const std::string what = "round " + std::to_string(round) + ", ray " + std::to_string(k);
      const bool a = mesh.shoot(r.start, r.dir, r.length, fast);
      ASSERT_EQ(a, mesh.shootEveryPolygon(r.start, r.dir, r.length, every)) << what;
      if (!a) continue;
      EXPECT_EQ(fast.polygon, every.polygon) << what;
      EXPECT_TRUE(SameBits(fast.distance, every.distance)) << what;
      EXPECT_TRUE(SameBits(fast.point, every.point)) << what;
    }
  }
  // Both answers come up: the nudges fit, the far moves and broken corners do not.
  EXPECT_GT(fitting, 40);
  EXPECT_GT(notFitting, 100);
}

class RayColliderMeshes : public mvtest::HostFixture {
 protected:
  /// The distance of the hit of a ray from `start` along `dir` (in the
  /// object's own space), or -1 for a miss; `polygon` takes its polygon.
  static double Shot(HRayCollider* r, HVec3 start, HVec3 dir, int32_t* polygon = nullptr) {
    HRayHit hit{};
    if (polygon != nullptr) *polygon = -1;
    if (!Ray_Shoot(r, start, dir, 1e6, 0)) {
      EXPECT_FALSE(Ray_NearestHit(r, &hit));
      return -1.0;
    }
    EXPECT_TRUE(Ray_NearestHit(r, &hit));
    if (polygon != nullptr) *polygon = hit.polygon;
    return hit.distance;
  }
  /// The same straight down from 100 above (x, 0, z).
  static double Down(HRayCollider* r, double x, double z, int32_t* polygon = nullptr) {
    return Shot(r, {x, 100, z}, {0, -1, 0}, polygon);
  }
  /// A polygon object holding the mesh, in no document.
  static HNode* PolygonObject(const Mesh& m) {
    HNode* o = Obj_New(hostapi::HostObj_Polygon);
    host::views::setPolygonObject(o, m.points, m.polygons);
    return o;
  }
};

TEST_F(RayColliderMeshes, OneHierarchyPerShapeOfTheMeshAndANewOneWhenItChanges) {
  HNode* o = Obj_New(hostapi::HostObj_Polygon);
  const Mesh grid = Grid(5, 10, [](int, int) { return 0.0; });
  host::views::setPolygonObject(o, grid.points, grid.polygons);
  host::NodeBody& body = host::objectOf(o);
  HRayCollider* r = Ray_New();
  ASSERT_NE(r, nullptr);
  HRayHit hit{};
  const auto distance = [&](HRayCollider* c) {
    hit = HRayHit{};
    if (!Ray_Shoot(c, {15, 100, 15}, {0, -1, 0}, 1000, 0) || !Ray_NearestHit(c, &hit)) return -1.0;
    return hit.distance;
  };

  ASSERT_TRUE(Ray_Init(r, o, 1));
  // Held here, so that no later hierarchy can be made at its address.
  const std::shared_ptr<const RayMesh> first = body.rayMesh;
  ASSERT_NE(first, nullptr);
  const uint64_t firstShape = body.rayMeshRevision;
  EXPECT_EQ(firstShape, body.shapeRevision);
  EXPECT_EQ(distance(r), 100.0);
  // Every later hover over the same mesh reuses it.
  ASSERT_TRUE(Ray_Init(r, o, 1));
  EXPECT_EQ(body.rayMesh, first);

  // Moved, scaled and given a new matrix: the hierarchy is the mesh's own
  // and stays; the ray is in the object's own space.
  HMat m = Obj_GetGlobalMatrix(o);
  m.off = {1e6, -300, 42};
  Obj_SetGlobalMatrix(o, &m);
  ASSERT_TRUE(Ray_Init(r, o, 1));
  Obj_SetScale(o, {2, 3, 4});
  ASSERT_TRUE(Ray_Init(r, o, 1));
  m = Obj_GetLocalMatrix(o);
  m.off = {-5, 6, 7};
  Obj_SetLocalMatrix(o, &m);
  ASSERT_TRUE(Ray_Init(r, o, 1));
  EXPECT_EQ(body.rayMesh, first) << "made again by a move";
  EXPECT_EQ(body.rayMeshRevision, firstShape);
  EXPECT_EQ(distance(r), 100.0);

  // Points written through the host's writable pointer: the next Ray_Init
  // sees them, even when it comes before any other change.
  auto* points = static_cast<HVec3*>(Obj_ElementData(o, 5600));
  ASSERT_NE(points, nullptr);
  ASSERT_TRUE(Ray_Init(r, o, 1));
  for (size_t i = 0; i < grid.points.size(); ++i) points[i].y = 30;
  ASSERT_TRUE(Ray_Init(r, o, 1));
  EXPECT_EQ(distance(r), 70.0) << "the raised mesh";
  EXPECT_NE(body.rayMeshRevision, firstShape);
  // Written, then moved before the next Ray_Init: the written points are
  // the mesh's shape.
  points = static_cast<HVec3*>(Obj_ElementData(o, 5600));
  for (size_t i = 0; i < grid.points.size(); ++i) points[i].y = 40;
  m.off = {0, 0, 0};
  Obj_SetLocalMatrix(o, &m);
  ASSERT_TRUE(Ray_Init(r, o, 1));
  EXPECT_EQ(distance(r), 60.0) << "written, then moved";
  // After that move, the next one keeps the hierarchy: with the pointer
  // still out, the hierarchy is found to fit the data as it is.
  const uint64_t written = body.rayMeshRevision;
  const std::shared_ptr<const RayMesh> afterWriting = body.rayMesh;
  m.off = {1, 2, 3};
  Obj_SetLocalMatrix(o, &m);
  ASSERT_TRUE(Ray_Init(r, o, 1));
  EXPECT_EQ(body.rayMesh, afterWriting);
  EXPECT_EQ(body.rayMeshRevision, written);

  // A new mesh set by the host: the hierarchy is made again for the new
  // shape, and a collider made before the change meets the mesh as it is
  // at its shot (the hierarchy reads the holder's data, never the data
  // the holder had).
  HRayCollider* before = Ray_New();
  ASSERT_TRUE(Ray_Init(before, o, 1));
  host::views::setPolygonObject(o, Grid(5, 10, [](int, int) { return -20.0; }).points, grid.polygons);
  EXPECT_EQ(distance(before), 120.0) << "the collider made before the change";
  EXPECT_EQ(body.rayMeshRevision, body.shapeRevision);
  EXPECT_NE(body.rayMeshRevision, written);
  ASSERT_TRUE(Ray_Init(r, o, 1));
  EXPECT_NE(body.rayMesh, afterWriting);
  EXPECT_EQ(distance(r), 120.0) << "the lowered mesh";

  // The object freed: the collider made on it meets nothing.
  Node_FreeAndClear(&o);
  EXPECT_EQ(distance(r), -1.0);
  EXPECT_FALSE(Ray_NearestHit(r, &hit));

  Ray_Free(&before);
  Ray_Free(&r);
}

/// When the points are written through the writable pointer: what comes
/// between taking the pointer and writing through it, and after.
struct WriteOrder {
  const char* name;
  bool rayInitBefore;  ///< a Ray_Init between taking the pointer and writing
  bool movedBefore;    ///< a move between taking the pointer and writing
  bool movedAfter;     ///< a move after writing
};

/// Every point of a grid moved 100 along x through the writable pointer:
/// the grid leaves the column x = 15 and comes to stand under x = 115. A
/// hierarchy kept from before the write bounds the old place, so a shot
/// down at (115, 100, 15) misses there; meeting the mesh as it now is, it
/// hits the grid 100 below, and the shot at (15, 100, 15) meets nothing.
void ExpectARayInitMeetsThePointsWritten(const WriteOrder& when) {
  const Mesh grid = Grid(5, 10, [](int, int) { return 0.0; });
  HNode* o = Obj_New(hostapi::HostObj_Polygon);
  host::views::setPolygonObject(o, grid.points, grid.polygons);
  HRayCollider* r = Ray_New();
  ASSERT_NE(r, nullptr);
  const auto distance = [&](const HVec3& at) {
    HRayHit hit{};
    if (!Ray_Shoot(r, at, {0, -1, 0}, 1000, 0) || !Ray_NearestHit(r, &hit)) return -1.0;
    return hit.distance;
  };
  const auto move = [&](const HVec3& to) {
    HMat m = Obj_GetLocalMatrix(o);
    m.off = to;
    Obj_SetLocalMatrix(o, &m);
  };
  // The hierarchy of the grid where it stands first.
  ASSERT_TRUE(Ray_Init(r, o, 1));
  EXPECT_EQ(distance({15, 100, 15}), 100.0);
  EXPECT_EQ(distance({115, 100, 15}), -1.0);
  auto* points = static_cast<HVec3*>(Obj_ElementData(o, 5600));
  ASSERT_NE(points, nullptr);
  if (when.rayInitBefore) {
    EXPECT_TRUE(Ray_Init(r, o, 1));
  }
  if (when.movedBefore) move({-7, 3, 11});
  for (size_t i = 0; i < grid.points.size(); ++i) points[i].x += 100;
  if (when.movedAfter) move({5, -2, 9});
  EXPECT_TRUE(Ray_Init(r, o, 1));
  // The ray is in the object's own space: a move leaves the answers.
  EXPECT_EQ(distance({115, 100, 15}), 100.0) << "the grid where its points now stand";
  EXPECT_EQ(distance({15, 100, 15}), -1.0) << "nothing where the grid stood";
  Ray_Free(&r);
  Node_FreeAndClear(&o);
}

TEST_F(RayColliderMeshes, ARayInitAfterPointsWrittenThroughTheWritablePointerMeetsThemWhereTheyNowStand) {
  const WriteOrder rows[] = {
      {"written, no move", false, false, false},
      {"written, then moved", false, false, true},
      {"the pointer taken before a move, written after it", false, true, false},
      {"the pointer taken before a Ray_Init, written after it, no move", true, false, false},
      {"the pointer taken before a Ray_Init, written after it, then moved", true, false, true},
  };
  for (const WriteOrder& row : rows) {
    SCOPED_TRACE(row.name);
    ExpectARayInitMeetsThePointsWritten(row);
  }
}

TEST_F(RayColliderMeshes, AColliderOnAGeneratorMeetsItsMeshAfterTheGeneratorChanged) {
  // The generator's mesh holder is its cache, made again when the
  // generator changes: the collider made before meets the new one.
  HNode* cube = Obj_New(hostapi::HostObj_Cube);
  ASSERT_NE(cube, nullptr);
  HRayCollider* r = Ray_New();
  HRayCollider* fresh = Ray_New();
  ASSERT_TRUE(Ray_Init(r, cube, 1));
  HRayHit a{}, b{};
  ASSERT_TRUE(Ray_Shoot(r, {0, 1000, 0}, {0, -1, 0}, 2000, 0));
  ASSERT_TRUE(Ray_NearestHit(r, &a));
  for (int step = 0; step < 3; ++step) {
    HMat m = Obj_GetLocalMatrix(cube);
    m.off.x += 10;
    Obj_SetLocalMatrix(cube, &m);
    ASSERT_TRUE(Ray_Init(fresh, cube, 1));
    ASSERT_TRUE(Ray_Shoot(fresh, {0, 1000, 0}, {0, -1, 0}, 2000, 0));
    ASSERT_TRUE(Ray_NearestHit(fresh, &b));
    ASSERT_TRUE(Ray_Shoot(r, {0, 1000, 0}, {0, -1, 0}, 2000, 0));
    ASSERT_TRUE(Ray_NearestHit(r, &a));
    EXPECT_EQ(a.distance, b.distance) << step;
    EXPECT_EQ(a.polygon, b.polygon) << step;
  }
  Ray_Free(&fresh);
  Ray_Free(&r);
  Node_FreeAndClear(&cube);
}

TEST_F(RayColliderMeshes, AShotNeverReadsPastAMeshWrittenAfterItsRayInit) {
  // A writable pointer to the polygons taken before Ray_Init, a corner
  // written out of range through it after: the shot with no new Ray_Init
  // and the one after a new Ray_Init both miss that polygon and still hit
  // the others, on a polygon object and through a generator's cache.
  struct Row {
    const char* name;
    bool generator;
  };
  for (const Row& row : {Row{"polygon object", false}, Row{"a cube's cache", true}}) {
    for (int32_t k = 0; k < 6; ++k) {
      HNode* o = row.generator ? Obj_New(hostapi::HostObj_Cube) : PolygonObject(Grid(5, 10, [](int, int) { return 0.0; }));
      HNode* holder = row.generator ? Obj_GetCache(o) : o;
      ASSERT_NE(holder, nullptr) << row.name;
      const int32_t pointCount = Obj_ElementCount(holder, 5600);
      const auto [name, index] = IndicesOutOfRange(pointCount)[static_cast<size_t>(k)];
      const std::string what = std::string(row.name) + ", " + name;
      // The cube's top face lies `top` above its centre, its bottom as far below.
      const double top = row.generator ? Obj_BoundsRadius(o).y : 0.0;
      const HVec3 above = row.generator ? HVec3{0, 1000, 0} : HVec3{5, 100, 5};
      const HVec3 aside = row.generator ? HVec3{1000, 0, 0} : HVec3{15, 100, 15};
      const HVec3 down{0, -1, 0}, inward = row.generator ? HVec3{-1, 0, 0} : down;
      auto* polygons = static_cast<HPolygon*>(Obj_ElementData(holder, 5604));
      ASSERT_NE(polygons, nullptr) << what;
      HRayCollider* r = Ray_New();
      ASSERT_TRUE(Ray_Init(r, o, 1)) << what;
      int32_t hitPolygon = -1, asidePolygon = -1;
      ASSERT_EQ(Shot(r, above, down, &hitPolygon), above.y - top) << what;
      const double asideDistance = Shot(r, aside, inward, &asidePolygon);
      ASSERT_GT(asideDistance, 0.0) << what;

      Corner(polygons[hitPolygon], k % 4) = index;
      // Behind the broken face: nothing on the grid, the cube's bottom.
      const double behind = row.generator ? above.y + top : -1.0;
      for (const bool newInit : {false, true}) {
        const std::string when = what + (newInit ? ", after a new Ray_Init" : ", with no new Ray_Init");
        if (newInit) {
          ASSERT_TRUE(Ray_Init(r, o, 1)) << when;
        }
        int32_t p = -1;
        EXPECT_EQ(Shot(r, above, down, &p), behind) << when;
        EXPECT_NE(p, hitPolygon) << when;
        EXPECT_EQ(Shot(r, aside, inward, &p), asideDistance) << when;
        EXPECT_EQ(p, asidePolygon) << when;
      }
      Ray_Free(&r);
      Node_FreeAndClear(&o);
    }
  }
}

TEST_F(RayColliderMeshes, APolygonBrokenAtTheBuildAndWrittenWholeAgainIsMet) {
  // A corner written out of range through the writable pointer before the
  // Ray_Init that makes the hierarchy (the polygon is left out of it), then
  // the polygon written whole again through the same pointer: the next
  // Ray_Init meets it, whether or not the event that handed the pointer
  // out has ended before it; on a polygon object and through a cube's cache.
  for (const bool generator : {false, true})
    for (const bool eventEnded : {false, true}) {
      const std::string what =
          std::string(generator ? "a cube's cache" : "polygon object") + (eventEnded ? ", the event ended" : "");
      HNode* o = generator ? Obj_New(hostapi::HostObj_Cube) : PolygonObject(Grid(5, 10, [](int, int) { return 0.0; }));
      HNode* holder = generator ? Obj_GetCache(o) : o;
      ASSERT_NE(holder, nullptr) << what;
      const double top = generator ? Obj_BoundsRadius(o).y : 0.0;
      const HVec3 above = generator ? HVec3{0, 1000, 0} : HVec3{15, 100, 15};
      const double behind = generator ? above.y + top : -1.0;
      HRayCollider* r = Ray_New();
      ASSERT_TRUE(Ray_Init(r, o, 1)) << what;
      int32_t hit = -1;
      ASSERT_EQ(Shot(r, above, {0, -1, 0}, &hit), above.y - top) << what;
      auto* polygons = static_cast<HPolygon*>(Obj_ElementData(holder, 5604));
      ASSERT_NE(polygons, nullptr) << what;
      const HPolygon whole = polygons[hit];
      Corner(polygons[hit], 2) = Obj_ElementCount(holder, 5600) + 7;
      ASSERT_TRUE(Ray_Init(r, o, 1)) << what;
      int32_t p = -1;
      EXPECT_EQ(Shot(r, above, {0, -1, 0}, &p), behind) << what << ": the broken polygon is missed";
      polygons[hit] = whole;
      if (eventEnded) host::Events(host_).cycle();
      ASSERT_TRUE(Ray_Init(r, o, 1)) << what;
      EXPECT_EQ(Shot(r, above, {0, -1, 0}, &p), above.y - top) << what << ": the polygon whole again";
      EXPECT_EQ(p, hit) << what;
      Ray_Free(&r);
      Node_FreeAndClear(&o);
    }
}

// Writes through a writable pointer count as done when the event that
// handed it out has ended: until then every Ray_Init checks the kept
// hierarchy against the data; the first one after checks once more, and
// from then on it is trusted (no check) until a new pointer is handed out,
// so a pointer a plug-in keeps long after (a combined object's points)
// costs a later Ray_Init no whole check.
TEST_F(RayColliderMeshes, AWritablePointersWritesCountAsDoneWhenItsEventEnds) {
  HNode* o = PolygonObject(Grid(5, 10, [](int, int) { return 0.0; }));
  HRayCollider* r = Ray_New();
  host::Events events(host_);
  const auto checks = [] { return host::state().rayMeshChecks; };
  const auto builds = [] { return host::state().rayMeshBuilds; };
  auto* points = static_cast<HVec3*>(Obj_ElementData(o, 5600));
  ASSERT_NE(points, nullptr);
  ASSERT_TRUE(Ray_Init(r, o, 1));  // made for the data as the pointer found it
  uint64_t c = checks(), b = builds();
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(Ray_Init(r, o, 1));
  EXPECT_EQ(checks() - c, 3u) << "the event runs on: checked at every Ray_Init";
  // Written in the event, which then ends: one check finds the new data and
  // the hierarchy is made again; then it is trusted.
  for (int i = 0; i < 25; ++i) points[i].y = 30;
  events.cycle();
  c = checks();
  ASSERT_TRUE(Ray_Init(r, o, 1));
  EXPECT_EQ(checks() - c, 1u);
  EXPECT_EQ(builds() - b, 1u) << "the written data did not fit: made again";
  EXPECT_EQ(Shot(r, {15, 100, 15}, {0, -1, 0}), 70.0);
  c = checks();
  b = builds();
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(Ray_Init(r, o, 1));
  events.cycle();
  ASSERT_TRUE(Ray_Init(r, o, 1));
  EXPECT_EQ(checks() - c, 0u) << "trusted after the event";
  EXPECT_EQ(builds() - b, 0u);
  // A new pointer: checked again while its event runs, once after it.
  points = static_cast<HVec3*>(Obj_ElementData(o, 5600));
  ASSERT_TRUE(Ray_Init(r, o, 1));  // the pointer's touch: made again
  c = checks();
  ASSERT_TRUE(Ray_Init(r, o, 1));
  EXPECT_EQ(checks() - c, 1u);
  events.cycle();
  ASSERT_TRUE(Ray_Init(r, o, 1));
  ASSERT_TRUE(Ray_Init(r, o, 1));
  EXPECT_EQ(checks() - c, 2u) << "one check after the event, then none";
  Ray_Free(&r);
  Node_FreeAndClear(&o);
}

// A press runs one event however many polls its drag loop makes: a poll
// runs the scheduling (the draw inside the loop) but ends no event, so a
// pointer handed out in the press is still being written through, and
// every Ray_Init in the loop checks the hierarchy against the data. The
// mesh is moved 100 along x at the first step; at the second the collider
// is made ready, the mesh moved 100 further, and made ready again: the
// second write is met. On a grid of quads (x and z in [0, 40]) and on a
// cube's cache (x, y and z in [-100, 100]).
class RayInAPressDrag : public RayColliderMeshes {
 protected:
  RayInAPressDrag() {
    tool_ = testplug::install();
    EXPECT_TRUE(host_.selectTool(testplug::kToolId));
  }
  void TearDown() override {
    host::resetSessionDocument();
    testplug::uninstall();
    RayColliderMeshes::TearDown();
  }
  testplug::DragTool* tool_ = nullptr;
};

TEST_F(RayInAPressDrag, ASecondWriteAfterAPollInsideTheLoopIsMet) {
  for (const bool generator : {false, true}) {
    SCOPED_TRACE(generator ? "a cube's cache" : "a polygon object");
    HNode* o = generator ? Obj_New(hostapi::HostObj_Cube) : PolygonObject(Grid(5, 10, [](int, int) { return 0.0; }));
    HNode* holder = generator ? Obj_GetCache(o) : o;
    EXPECT_NE(holder, nullptr);
    if (holder == nullptr) {
      Node_FreeAndClear(&o);
      continue;
    }
    // Straight down onto the mesh's top at x = 115 (met once it moved 100)
    // and x = 215 (met once it moved 200).
    const double top = generator ? 100 : 0, z = generator ? 0 : 15;
    const HVec3 once{115, 1000, z}, twice{215, 1000, z};
    const double hit = 1000 - top;
    HRayCollider* r = Ray_New();
    HVec3* points = nullptr;
    const auto moveAll = [&] {
      for (int32_t i = 0; points != nullptr && i < Obj_ElementCount(holder, 5600); ++i) points[i].x += 100;
    };
    tool_->atStep = [&](int step) {
      if (step == 1) {
        points = static_cast<HVec3*>(Obj_ElementData(holder, 5600));
        EXPECT_NE(points, nullptr);
        moveAll();
        return;
      }
      if (step != 2) return;
      EXPECT_TRUE(Ray_Init(r, o, 1));
      EXPECT_EQ(Shot(r, once, {0, -1, 0}), hit) << "the first write";
      moveAll();
      EXPECT_TRUE(Ray_Init(r, o, 1));
      EXPECT_EQ(Shot(r, twice, {0, -1, 0}), hit) << "the second write";
      EXPECT_EQ(Shot(r, once, {0, -1, 0}), generator ? hit : -1.0) << "where the first write put it";
    };
    host::Events(host_).press(0, 0, host::Gesture::line(0, 0, 10, 10, 3));
    tool_->atStep = nullptr;
    EXPECT_EQ(tool_->path.size(), 3u);
    Ray_Free(&r);
    Node_FreeAndClear(&o);
    tool_->path.clear();
  }
}

TEST_F(RayColliderMeshes, ARayInitAfterAWriteThroughAnyWritablePointerMeetsTheMeshAsItIs) {
  // The steps before the write hand out the pointer, init the collider,
  // move the object or tell the host its mesh changed; then the mesh is
  // written through the pointer, and a new Ray_Init must meet it as it now
  // is. Written: every point of a 4 x 4 grid of quads (x and z in
  // [0, 40]) moved 100 along x; the grid's polygon 0 written onto its far
  // corner's quad; every point of a cube's cache (x, y and z in
  // [-100, 100]) moved 100 along x.
  enum class Step { Pointer, Init, Move, Update };
  struct Row {
    const char* name;
    std::vector<Step> steps;
  };
  using S = Step;
  const std::vector<Row> rows = {
      {"pointer, then the write", {S::Init, S::Pointer}},
      {"pointer, a move, then the write", {S::Init, S::Pointer, S::Move}},
      {"pointer, Ray_Init, then the write in the same revision", {S::Init, S::Pointer, S::Init}},
      {"pointer kept across a move and a Ray_Init", {S::Init, S::Pointer, S::Move, S::Init}},
      {"pointer taken before Ray_Init, kept across two moves", {S::Pointer, S::Init, S::Move, S::Init, S::Move, S::Init}},
      {"pointer kept across an update and a Ray_Init", {S::Pointer, S::Update, S::Init}},
      {"pointer kept across two moves, then Ray_Init", {S::Pointer, S::Init, S::Move, S::Move, S::Init}},
  };
  enum class Written { GridPoints, GridPolygons, CachePoints };
  const Mesh grid = Grid(5, 10, [](int, int) { return 0.0; });
  const HVec3 down{0, -1, 0};
  for (const Written written : {Written::GridPoints, Written::GridPolygons, Written::CachePoints})
    for (const Row& row : rows) {
      const bool cube = written == Written::CachePoints;
      const std::string what = std::string(row.name) + (written == Written::GridPoints     ? " (the grid's points)"
                                                        : written == Written::GridPolygons ? " (the grid's polygons)"
                                                                                            : " (the cache's points)");
      HNode* o = cube ? Obj_New(hostapi::HostObj_Cube) : PolygonObject(grid);
      const double top = Obj_BoundsRadius(o).y;
      HRayCollider* r = Ray_New();
      void* data = nullptr;
      size_t count = 0;
      HNode* holder = nullptr;
      int moves = 0;
      for (const Step step : row.steps) {
        if (step == S::Pointer) {
          holder = cube ? Obj_GetCache(o) : o;
          ASSERT_NE(holder, nullptr) << what;
          const int32_t kind = written == Written::GridPolygons ? 5604 : 5600;
          data = Obj_ElementData(holder, kind);
          count = static_cast<size_t>(Obj_ElementCount(holder, kind));
        }
        if (step == S::Init) {
          ASSERT_TRUE(Ray_Init(r, o, 1)) << what;
        }
        if (step == S::Update) Node_Message(holder, 5, nullptr);
        if (step == S::Move) {
          ++moves;
          HMat m = Obj_GetLocalMatrix(o);
          m.off = {7.0 * moves, -3, 2};
          Obj_SetLocalMatrix(o, &m);
          Obj_SetScale(o, {1, 1.0 + moves, 1});
        }
      }
      ASSERT_NE(data, nullptr) << what;
      if (written == Written::GridPolygons) {
        static_cast<HPolygon*>(data)[0] = grid.polygons[15];
      } else {
        auto* points = static_cast<HVec3*>(data);
        for (size_t i = 0; i < count; ++i) points[i].x += 100;
      }
      // Where the mesh was and is no more; where it now is.
      const HVec3 was = cube ? HVec3{-50, 1000, 0} : written == Written::GridPolygons ? HVec3{5, 100, 5} : HVec3{15, 100, 15};
      const HVec3 is = cube ? HVec3{150, 1000, 0} : written == Written::GridPolygons ? HVec3{35, 100, 35} : HVec3{115, 100, 15};
      // With no new Ray_Init the shot never meets the mesh as it was.
      EXPECT_EQ(Shot(r, was, down), -1.0) << what << ", no new Ray_Init";

      ASSERT_TRUE(Ray_Init(r, o, 1)) << what;
      int32_t p = -1;
      EXPECT_EQ(Shot(r, is, down, &p), is.y - top) << what;
      // On the grid: polygon 5 moved; two copies of the far quad, of which
      // the lower index is the hit.
      if (!cube) {
        EXPECT_EQ(p, written == Written::GridPolygons ? 0 : 5) << what;
      }
      EXPECT_EQ(Shot(r, was, down), -1.0) << what;
      Ray_Free(&r);
      Node_FreeAndClear(&o);
    }
}

TEST_F(RayColliderMeshes, EmptyNonFiniteAndDegenerateMeshesGiveAClearAnswer) {
  // Two quads side by side (x in [0, 10] and [10, 20], z in [0, 10]) and
  // meshes made from them; each shot straight down at (x, z) names the
  // polygon it must hit, or -1, and the test of every polygon agrees.
  const std::vector<HVec3> two = {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {0, 0, 10}, {10, 0, 10}, {20, 0, 10}};
  const std::vector<HPolygon> quads = {{0, 1, 4, 3}, {1, 2, 5, 4}};
  const auto with = [&](size_t i, HVec3 p) {
    std::vector<HVec3> out = two;
    out[i] = p;
    return out;
  };
  struct Aim {
    double x, z;
    int32_t polygon;
  };
  struct Row {
    const char* name;
    std::vector<HVec3> points;
    std::vector<HPolygon> polygons;
    std::vector<Aim> shots;
  };
  const std::vector<Row> rows = {
      {"the two quads", two, quads, {{5, 5, 0}, {15, 5, 1}, {25, 5, -1}}},
      {"no points and no polygons", {}, {}, {{5, 5, -1}}},
      {"points and no polygons", two, {}, {{5, 5, -1}}},
      {"polygons and no points", {}, quads, {{5, 5, -1}, {15, 5, -1}}},
      {"a NaN corner", with(0, {NAN, NAN, NAN}), quads, {{5, 5, -1}, {15, 5, 1}}},
      {"an infinite corner", with(0, {INFINITY, 0, 0}), quads, {{5, 5, -1}, {15, 5, 1}}},
      // Point 3 is in polygon 0's triangle 0-4-3 (z > x), not in 0-1-4.
      {"a corner at -infinity along z", with(3, {0, 0, -INFINITY}), quads, {{2, 8, -1}, {8, 2, 0}, {15, 5, 1}}},
      // Polygon 1's triangle 1-2-5 has the NaN; its triangle 1-5-4 is whole.
      {"one coordinate NaN", with(2, {20, NAN, 0}), quads, {{19, 1, -1}, {11, 9, 1}, {5, 5, 0}}},
      {"every point NaN", std::vector<HVec3>(6, HVec3{NAN, NAN, NAN}), quads, {{5, 5, -1}, {0, 0, -1}}},
      {"every point at one place", std::vector<HVec3>(6, HVec3{5, 0, 5}), quads, {{5, 5, -1}}},
      {"corners on one line", {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}}, {{0, 1, 2, 2}, {0, 2, 1, 1}}, {{10, 0, -1}, {5, 0, -1}}},
      {"a triangle that repeats a corner", two, {{0, 0, 4, 4}, {1, 2, 5, 4}}, {{5, 5, -1}, {15, 5, 1}}},
      {"a quad that is a triangle twice", two, {{0, 1, 4, 1}, {1, 2, 5, 4}}, {{8, 2, 0}, {15, 5, 1}}},
      {"corners 1e300 apart", {{-1e300, 0, -1e300}, {1e300, 0, -1e300}, {1e300, 0, 1e300}, {-1e300, 0, 1e300}},
       {{0, 1, 2, 3}}, {{5, 5, 0}, {1e299, -1e299, 0}}},
  };
  for (const Row& row : rows) {
    HNode* o = Obj_New(hostapi::HostObj_Polygon);
    host::views::setPolygonObject(o, row.points, row.polygons);
    const RayMesh reference(host::objectOf(o).points, host::objectOf(o).polygons);
    HRayCollider* r = Ray_New();
    ASSERT_TRUE(Ray_Init(r, o, 1)) << row.name;
    for (const Aim& shot : row.shots) {
      const std::string what = std::string(row.name) + " at " + std::to_string(shot.x) + ", " + std::to_string(shot.z);
      int32_t p = -1;
      const double d = Down(r, shot.x, shot.z, &p);
      EXPECT_EQ(p, shot.polygon) << what;
      RayMeshHit every;
      const bool hit = reference.shootEveryPolygon({shot.x, 100, shot.z}, {0, -1, 0}, 1e6, every);
      EXPECT_EQ(hit ? every.polygon : -1, shot.polygon) << what;
      if (shot.polygon < 0) {
        EXPECT_EQ(d, -1.0) << what;
      } else {
        EXPECT_NEAR(d, 100.0, 1e-9) << what;
        EXPECT_TRUE(SameBits(d, every.distance)) << what;
      }
    }
    Ray_Free(&r);
    Node_FreeAndClear(&o);
  }
}

TEST_F(RayColliderMeshes, AGeneratorKeepsItsMeshAndHierarchyWhenItOrItsParentMoves) {
  // A move changes only the matrix: the generator's cache and its ray
  // hierarchy stay (made in the mesh's own coordinates), and the cache's
  // matrix follows the generator's, a parent's move included. A change of
  // the generator makes both again.
  HDoc* doc = host_.document();
  HNode* parent = Obj_New(hostapi::HostObj_Null);
  HNode* cube = Obj_New(hostapi::HostObj_Cube);
  Doc_AddObject(doc, parent, nullptr, nullptr, 0);
  Node_InsertUnderLast(cube, parent);
  HRayCollider* r = Ray_New();
  ASSERT_TRUE(Ray_Init(r, cube, 1));
  const HNode* cache = Obj_GetCache(cube);
  ASSERT_NE(cache, nullptr);
  const double top = Obj_BoundsRadius(cube).y;
  const uint64_t rayBuilds = host::state().rayMeshBuilds, meshBuilds = host::state().generatorMeshBuilds;
  const auto sameMatrix = [](HMat a, HMat b) { return std::memcmp(&a, &b, sizeof(HMat)) == 0; };

  struct Move {
    const char* name;
    std::function<void()> apply;
  };
  const std::vector<Move> moves = {
      {"the cube moved", [&] {
         HMat m = Obj_GetLocalMatrix(cube);
         m.off = {30, -20, 10};
         Obj_SetLocalMatrix(cube, &m);
       }},
      {"the cube scaled", [&] { Obj_SetScale(cube, {2, 0.5, 3}); }},
      {"the parent moved", [&] {
         HMat m = Obj_GetLocalMatrix(parent);
         m.off = {-500, 40, 7};
         Obj_SetLocalMatrix(parent, &m);
       }},
      {"the cube placed in the world", [&] {
         HMat m = Obj_GetGlobalMatrix(cube);
         m.off = {1e6, 0, 0};
         Obj_SetGlobalMatrix(cube, &m);
       }},
  };
  for (const Move& move : moves) {
    move.apply();
    ASSERT_TRUE(Ray_Init(r, cube, 1)) << move.name;
    EXPECT_EQ(Shot(r, {0, 1000, 0}, {0, -1, 0}), 1000 - top) << move.name;
    EXPECT_EQ(Obj_GetCache(cube), cache) << move.name;
    EXPECT_TRUE(sameMatrix(Obj_GetGlobalMatrix(Obj_GetCache(cube)), Obj_GetGlobalMatrix(cube))) << move.name;
    // The kept cache's own matrix follows its generator too.
    EXPECT_TRUE(sameMatrix(Obj_GetLocalMatrix(Obj_GetCache(cube)), Obj_GetGlobalMatrix(cube))) << move.name;
    EXPECT_EQ(host::state().rayMeshBuilds, rayBuilds) << move.name << ": the hierarchy made again";
    EXPECT_EQ(host::state().generatorMeshBuilds, meshBuilds) << move.name << ": the mesh made again";
  }

  Node_Message(cube, 5, nullptr);
  ASSERT_TRUE(Ray_Init(r, cube, 1));
  EXPECT_EQ(Shot(r, {0, 1000, 0}, {0, -1, 0}), 1000 - top);
  EXPECT_EQ(host::state().rayMeshBuilds, rayBuilds + 1);
  EXPECT_EQ(host::state().generatorMeshBuilds, meshBuilds + 1);
  EXPECT_TRUE(sameMatrix(Obj_GetGlobalMatrix(Obj_GetCache(cube)), Obj_GetGlobalMatrix(cube)));
  Ray_Free(&r);
}

}  // namespace
