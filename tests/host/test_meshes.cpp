// Primitive meshes: bounds against the parameter box, closed and outward
// surfaces, orientation, bad parameters, and the host operations built on
// them.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>

#include "geom/mesh.h"
#include "hostapi/ids.h"
#include "support/host_fixture.h"
#include "support/mesh_checks.h"

namespace {

using namespace host;

// These are the element kinds passed to Obj_ElementCount: 5600 counts points and 5604 counts
// polygons.
constexpr int32_t kElementPoints = 5600;
constexpr int32_t kElementPolygons = 5604;
using host::geo::Box;

// One primitive with its parameter overrides and the box both its mesh and primitiveBox must span.
struct BoxCase {
  const char* name;
  int32_t type;
  std::vector<std::pair<int32_t, Value>> params;
  HVec3 lo, hi;
};

// The first two solids' ±57.735 is 100/√3. The cases with 1300 set check the same shapes laid
// along another axis, as their names say.
std::vector<BoxCase> boxCases() {
  return {
      {"cube", hostapi::HostObj_Cube, {{1100, HVec3{200, 100, 50}}}, {-100, -50, -25}, {100, 50, 25}},
      {"cube segmented", hostapi::HostObj_Cube, {{1100, HVec3{200, 200, 200}}, {1102, 3}, {1103, 2}},
       {-100, -100, -100}, {100, 100, 100}},
      {"sphere", hostapi::HostObj_Sphere, {}, {-100, -100, -100}, {100, 100, 100}},
      {"half sphere", hostapi::HostObj_Sphere, {{1110, 50.0}, {1112, 5}}, {-50, 0, -50}, {50, 50, 50}},
      {"tetrahedron", hostapi::HostObj_Platonic, {{1122, 0}}, {-57.735, -57.735, -57.735}, {57.735, 57.735, 57.735}},
      {"hexahedron", hostapi::HostObj_Platonic, {{1122, 1}}, {-57.735, -57.735, -57.735}, {57.735, 57.735, 57.735}},
      {"octahedron", hostapi::HostObj_Platonic, {{1122, 2}}, {-100, -100, -100}, {100, 100, 100}},
      {"cone", hostapi::HostObj_Cone, {}, {-100, -100, -100}, {100, 100, 100}},
      {"cone frustum", hostapi::HostObj_Cone, {{1130, 120.0}, {1131, 40.0}, {1132, 80.0}}, {-120, -40, -120},
       {120, 40, 120}},
      // The pipe's 18 segments put no point on its top or bottom: the
      // highest is 80 degrees round, 50 sin 80 = 49.2404 above the ring.
      {"torus", hostapi::HostObj_Torus, {}, {-250, -49.2404, -250}, {250, 49.2404, 250}},
      {"disc", hostapi::HostObj_Disc, {{1160, 50.0}}, {-200, 0, -200}, {200, 0, 200}},
      {"tube", hostapi::HostObj_Tube, {}, {-200, -100, -200}, {200, 100, 200}},
      {"figure", hostapi::HostObj_Figure, {}, {-305.1, -300, -52.5}, {305.1, 300, 52.5}},
      {"pyramid", hostapi::HostObj_Pyramid, {{1220, HVec3{100, 300, 60}}}, {-50, -150, -30}, {50, 150, 30}},
      {"plane", hostapi::HostObj_Plane, {{1232, 4}, {1233, 2}}, {-200, 0, -200}, {200, 0, 200}},
      {"cylinder", hostapi::HostObj_Cylinder, {}, {-50, -100, -50}, {50, 100, 50}},
      {"capsule", hostapi::HostObj_Capsule, {}, {-50, -100, -50}, {50, 100, 50}},
      {"oil tank", hostapi::HostObj_OilTank, {}, {-100, -100, -100}, {100, 100, 100}},
      {"single polygon", hostapi::HostObj_SinglePolygon, {{1270, 300.0}, {1271, 100.0}}, {-150, 0, -50},
       {150, 0, 50}},
      {"cone along +X", hostapi::HostObj_Cone, {{1300, 0}}, {-100, -100, -100}, {100, 100, 100}},
      {"cylinder along -Z", hostapi::HostObj_Cylinder, {{5005, 300.0}, {1300, 5}}, {-50, -50, -150},
       {50, 50, 150}},
      {"half sphere along -Y", hostapi::HostObj_Sphere, {{1110, 50.0}, {1112, 5}, {1300, 3}}, {-50, -50, -50},
       {50, 0, 50}},
      {"plane along +X", hostapi::HostObj_Plane, {{1300, 0}}, {0, -200, -200}, {0, 200, 200}},
  };
}

Container paramsOf(const BoxCase& c) {
  Container p;
  for (const auto& [k, v] : c.params) p.set(k, v);
  return p;
}

// A tolerance of 1e-3 absorbs expected values written to a few decimals, such as 57.735 and
// 49.2404.
void expectNear(HVec3 a, HVec3 b, const std::string& what) {
  EXPECT_NEAR(a.x, b.x, 1e-3) << what;
  EXPECT_NEAR(a.y, b.y, 1e-3) << what;
  EXPECT_NEAR(a.z, b.z, 1e-3) << what;
}

// Each case needs a host: the run's state backs the registry that meshes
// never touch, but objects and containers do.
class Meshes : public mvtest::HostFixture {};

// Both the built mesh's bounds and primitiveBox are compared against the same expected box, so the
// two are also held to agree with each other.
TEST_F(Meshes, MeshBoundsEqualTheParameterBox) {
  for (const BoxCase& c : boxCases()) {
    const Container p = paramsOf(c);
    Mesh m;
    ASSERT_TRUE(buildPrimitiveMesh(c.type, p, m)) << c.name;
    ASSERT_FALSE(m.points.empty()) << c.name;
    Box box;
    ASSERT_TRUE(primitiveBox(c.type, p, box)) << c.name;
    const Box mb = meshBounds(m);
    expectNear(mb.min, c.lo, std::string(c.name) + " mesh min");
    expectNear(mb.max, c.hi, std::string(c.name) + " mesh max");
    expectNear(box.min, c.lo, std::string(c.name) + " box min");
    expectNear(box.max, c.hi, std::string(c.name) + " box max");
  }
}

// Every round generator puts each ring point on its radius, whatever the
// segment count, and answers the box of its points. With a count that is
// not a multiple of 4 no ring point lies on the axes across, so the mesh is
// narrower there than its diameter, not stretched to fill it.
TEST_F(Meshes, RingPointsLieOnTheirRadiiAndTheBoxIsThatOfThePoints) {
  struct RoundCase {
    const char* name;
    int32_t type;
    // Every key listed here gets the same count, so the torus and capsule have both their segment
    // parameters varied together.
    std::vector<int32_t> counts;  ///< the segment counts set to each count tried
    std::vector<std::pair<int32_t, Value>> params;
    /// How far a point lies from where the parameters put it, over its radius.
    std::function<double(HVec3)> miss;
  };
  // The distance from the Y axis, which every round primitive here is built about.
  const auto radial = [](HVec3 p) { return std::hypot(p.x, p.z); };
  // Returns the smallest gap between v and any listed radius. An empty list would give INFINITY,
  // so any point would fail.
  const auto nearest = [](double v, std::initializer_list<double> radii) {
    double best = INFINITY;
    for (double r : radii) best = std::min(best, std::fabs(v - r));
    return best;
  };
  // Each miss is normalised by a radius, so the single 1e-9 bound suits every shape. For the disc,
  // 2 rings between radii 50 and 100 put a middle circle at 75, and |y| penalises any point off
  // the plane.
  const RoundCase cases[] = {
      {"disc of two rings", hostapi::HostObj_Disc, {1163}, {{1160, 50.0}, {1161, 100.0}, {1162, 2}},
       [&](HVec3 p) { return nearest(radial(p), {50, 75, 100}) / 100 + std::fabs(p.y); }},
      {"cone frustum", hostapi::HostObj_Cone, {1135}, {{1130, 30.0}, {1131, 100.0}, {1132, 200.0}, {1133, 2}},
       [&](HVec3 p) {
         // The side radius narrows linearly from 100 at y=-100 to 30 at y=100, so at y=0 it is 100
         // - 70·0.5 = 65. Cap points at |y|=100 may sit at the centre or on the rim.
         const double side = 100 + (30 - 100) * (p.y + 100) / 200;
         return std::fabs(p.y) == 100 ? nearest(radial(p), {0, side}) / 100 : std::fabs(radial(p) - side) / 100;
       }},
      {"cylinder", hostapi::HostObj_Cylinder, {5008}, {{5000, 50.0}, {5005, 200.0}, {5006, 2}, {5007, 2}},
       [&](HVec3 p) { return nearest(radial(p), {0, 25, 50}) / 50; }},
      {"tube", hostapi::HostObj_Tube, {1176}, {{1170, 200.0}, {1171, 100.0}, {1172, 200.0}},
       [&](HVec3 p) { return nearest(radial(p), {100, 200}) / 200; }},
      {"sphere", hostapi::HostObj_Sphere, {1111}, {{1110, 100.0}},
       [&](HVec3 p) { return std::fabs(std::hypot(p.x, p.y, p.z) - 100) / 100; }},
      {"half sphere", hostapi::HostObj_Sphere, {1111}, {{1110, 100.0}, {1112, 5}},
       [&](HVec3 p) { return nearest(std::hypot(p.x, p.y, p.z), {0, 100}) / 100; }},
      {"torus", hostapi::HostObj_Torus, {1152, 1153}, {{1150, 200.0}, {1151, 50.0}},
       [&](HVec3 p) { return std::fabs(std::hypot(radial(p) - 200, p.y) - 50) / 50; }},
      {"capsule", hostapi::HostObj_Capsule, {5204, 5203}, {{5200, 50.0}, {5201, 300.0}},
       [&](HVec3 p) {
         // Height 300 and radius 50 leave the straight part to |y|=100. A point at y=130 is 30
         // into the cap, so hypot(r, 30) must be 50, giving r=40.
         const double above = std::fabs(p.y) - 100;  // past the straight part, into a half sphere
         return above <= 0 ? std::fabs(radial(p) - 50) / 50 : std::fabs(std::hypot(radial(p), above) - 50) / 50;
       }},
      {"oil tank", hostapi::HostObj_OilTank, {5105, 5104}, {{5100, 100.0}, {5101, 25.0}, {5102, 200.0}},
       [&](HVec3 p) {
         // Height 200 with 25-high caps leaves the straight part to |y|=75. Cap points must lie on
         // the ellipse with semi-axes 100 and 25, i.e. a normalised distance of 1.
         const double above = std::fabs(p.y) - 75;  // into a cap: half an ellipse 100 wide, 25 high
         return above <= 0 ? std::fabs(radial(p) - 100) / 100 : std::fabs(std::hypot(radial(p) / 100, above / 25) - 1);
       }},
  };
  for (const RoundCase& c : cases)
    for (const int32_t count : {5, 7, 24}) {
      SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(count) + " segments");
      Container p;
      for (const auto& [k, v] : c.params) p.set(k, v);
      for (const int32_t key : c.counts) p.set(key, count);
      Mesh m;
      ASSERT_TRUE(buildPrimitiveMesh(c.type, p, m));
      ASSERT_FALSE(m.points.empty());
      for (const HVec3& q : m.points) EXPECT_LE(c.miss(q), 1e-9) << q.x << " " << q.y << " " << q.z;
      // Along +Y, +X and -Z: the box is that of the points, to the bit.
      for (const int32_t orientation : {2, 0, 5}) {
        p.set(1300, orientation);
        ASSERT_TRUE(buildPrimitiveMesh(c.type, p, m));
        Box box;
        ASSERT_TRUE(primitiveBox(c.type, p, box));
        const Box points = meshBounds(m);
        // Exact equality, not a tolerance: the box must be computed from the very points the mesh
        // holds.
        EXPECT_EQ(box.min.x, points.min.x) << "orientation " << orientation;
        EXPECT_EQ(box.min.y, points.min.y) << "orientation " << orientation;
        EXPECT_EQ(box.min.z, points.min.z) << "orientation " << orientation;
        EXPECT_EQ(box.max.x, points.max.x) << "orientation " << orientation;
        EXPECT_EQ(box.max.y, points.max.y) << "orientation " << orientation;
        EXPECT_EQ(box.max.z, points.max.z) << "orientation " << orientation;
      }
    }
}

void expectClosedAndConsistent(const Mesh& m, const std::string& what) {
  mvtest::ExpectClosedAndConsistent(m.polys, what);
}

TEST_F(Meshes, ClosedSolidsAreWatertightAndConsistentlyOriented) {
  struct Solid {
    const char* name;
    int32_t type;
    std::vector<std::pair<int32_t, Value>> params;
  };
  // Segmented and cut variants are included because extra rings and seams are where holes or
  // flipped faces would appear.
  const Solid solids[] = {
      {"cube", hostapi::HostObj_Cube, {{1102, 2}, {1103, 3}, {1104, 1}}},
      {"sphere", hostapi::HostObj_Sphere, {}},
      {"half sphere", hostapi::HostObj_Sphere, {{1112, 5}}},
      {"cone", hostapi::HostObj_Cone, {}},
      {"frustum", hostapi::HostObj_Cone, {{1130, 30.0}}},
      {"torus", hostapi::HostObj_Torus, {}},
      {"tube", hostapi::HostObj_Tube, {{1174, 3}}},
      {"cylinder", hostapi::HostObj_Cylinder, {{5006, 4}, {5007, 2}}},
      {"capsule", hostapi::HostObj_Capsule, {}},
      {"oil tank", hostapi::HostObj_OilTank, {}},
      {"pyramid", hostapi::HostObj_Pyramid, {}},
      {"tetrahedron", hostapi::HostObj_Platonic, {{1122, 0}}},
      {"hexahedron", hostapi::HostObj_Platonic, {{1122, 1}}},
      {"octahedron", hostapi::HostObj_Platonic, {{1122, 2}}},
      {"dodecahedron", hostapi::HostObj_Platonic, {{1122, 3}}},
      {"icosahedron", hostapi::HostObj_Platonic, {{1122, 4}}},
  };
  for (const Solid& s : solids) {
    Container p;
    for (const auto& [k, v] : s.params) p.set(k, v);
    Mesh m;
    ASSERT_TRUE(buildPrimitiveMesh(s.type, p, m)) << s.name;
    expectClosedAndConsistent(m, s.name);
  }
}

TEST_F(Meshes, ConvexSolidsFaceOutward) {
  for (int32_t type : {hostapi::HostObj_Cube, hostapi::HostObj_Sphere, hostapi::HostObj_Cone,
                       hostapi::HostObj_Cylinder, hostapi::HostObj_Capsule, hostapi::HostObj_Platonic}) {
    Mesh m;
    ASSERT_TRUE(buildPrimitiveMesh(type, Container{}, m));
    for (const HPolygon& q : m.polys) {
      const auto& P = m.points;
      const HVec3 a = P[size_t(q.a)], b = P[size_t(q.b)], c = P[size_t(q.c)], d = P[size_t(q.d)];
      using namespace host::geo;
      // For a triangle (c equals d) the normal is the cross product of two edges. For a quad it is
      // the cross product of the diagonals, (c-a)×(d-b), which keeps the same winding sense.
      const HVec3 n = q.c == q.d ? cross(b - a, c - a) : cross(c - a, d - b);
      const HVec3 centre = (a + b + c + d) * 0.25;
      // These solids are convex and centred on the origin, so an outward face has a normal
      // pointing the same way as its centre's position vector.
      EXPECT_GT(dot(n, centre), 0.0) << "type " << type;
    }
  }
}

TEST_F(Meshes, FlatShapesFaceUp) {
  for (int32_t type : {hostapi::HostObj_Plane, hostapi::HostObj_SinglePolygon, hostapi::HostObj_Disc}) {
    Mesh m;
    ASSERT_TRUE(buildPrimitiveMesh(type, Container{}, m));
    for (const HPolygon& q : m.polys) {
      using namespace host::geo;
      const auto& P = m.points;
      const HVec3 n = q.c == q.d ? cross(P[size_t(q.b)] - P[size_t(q.a)], P[size_t(q.c)] - P[size_t(q.a)])
                                 : cross(P[size_t(q.c)] - P[size_t(q.a)], P[size_t(q.d)] - P[size_t(q.b)]);
      // Every flat shape lies in y=0, so facing up means a positive Y normal.
      EXPECT_GT(n.y, 0.0) << "type " << type;
    }
  }
}

// The disc's 1162 counts the rings between its radii and 1163 the segments
// around its axis: the disc tool's factory values (1162 := 1, 1163 := 24),
// which are also a new disc's own, give a round disc, not a triangle of
// 24 rings.
TEST_F(Meshes, TheFactoryDiscIsRoundWithItsSegmentsAroundTheAxis) {
  struct Case {
    const char* name;
    std::vector<std::pair<int32_t, Value>> params;
    double inner;
    size_t rings, around;
  };
  const Case cases[] = {
      {"the tool's factory values", {{1160, 0.0}, {1161, 200.0}, {1162, 1}, {1163, 24}}, 0, 1, 24},
      {"a new disc's own values", {}, 0, 1, 24},
      {"three rings of 12 about a hole", {{1160, 50.0}, {1161, 200.0}, {1162, 3}, {1163, 12}}, 50, 3, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Container p;
    for (const auto& [k, v] : c.params) p.set(k, v);
    Mesh m;
    ASSERT_TRUE(buildPrimitiveMesh(hostapi::HostObj_Disc, p, m));
    // Radii are rounded to 1e-6 so floating-point noise does not split one circle into several map
    // keys.
    std::map<double, size_t> onCircle;  // radius -> points on that circle
    for (const HVec3& q : m.points) {
      EXPECT_EQ(q.y, 0.0);
      ++onCircle[std::round(std::hypot(q.x, q.z) * 1e6) / 1e6];
    }
    // Every rim point at the outer radius, the segments around it.
    EXPECT_EQ(onCircle[200.0], c.around);
    // With no hole, the centre point counts as a circle of radius 0. One ring gives circles at 0
    // and 200, two keys; three rings from 50 give 50, 100, 150 and 200, four keys.
    EXPECT_EQ(onCircle.size(), c.rings + 1) << "one circle between each two rings";
    EXPECT_EQ(onCircle.begin()->first, c.inner);
    // Each ring holds one polygon per segment: 1·24 = 24 and 3·12 = 36.
    EXPECT_EQ(m.polys.size(), c.rings * c.around);
  }
  // The same through a disc the host makes with no parameter written.
  HNode* disc = Obj_New(hostapi::HostObj_Disc);
  HNode* cache = Obj_GetCache(disc);
  ASSERT_NE(cache, nullptr);
  // A disc with default parameters has 24 polygons around it and 25 points: the 24 rim points plus
  // the centre.
  EXPECT_EQ(Obj_ElementCount(cache, kElementPolygons), 24);
  EXPECT_EQ(Obj_ElementCount(cache, kElementPoints), 25);
  Node_FreeAndClear(&disc);
}

// A NaN radius, an infinite size and the Null type all make the build fail, and a failed sphere
// build leaves m.points empty.
TEST_F(Meshes, BadParametersGiveNoMeshAndHugeCountsAreBounded) {
  Container nan;
  nan.set(1110, NAN);
  Mesh m;
  EXPECT_FALSE(buildPrimitiveMesh(hostapi::HostObj_Sphere, nan, m));
  EXPECT_TRUE(m.points.empty());
  Container inf;
  inf.set(1100, HVec3{INFINITY, 1, 1});
  EXPECT_FALSE(buildPrimitiveMesh(hostapi::HostObj_Cube, inf, m));
  EXPECT_FALSE(buildPrimitiveMesh(hostapi::HostObj_Null, Container{}, m));

  Container huge;
  // Two-billion segment and ring counts must still build, but the result stays under 2,000,000
  // points, so the counts are capped rather than honoured.
  huge.set(5008, int32_t{2000000000});
  huge.set(5006, int32_t{2000000000});
  ASSERT_TRUE(buildPrimitiveMesh(hostapi::HostObj_Cylinder, huge, m));
  EXPECT_LT(m.points.size(), 2000000u);

  Container negative;  // a negative size is taken by its length
  negative.set(1100, HVec3{-200, 100, 100});
  Box box;
  ASSERT_TRUE(primitiveBox(hostapi::HostObj_Cube, negative, box));
  EXPECT_DOUBLE_EQ(box.max.x, 100.0);
}

TEST_F(Meshes, HostBuildsPrimitiveMeshesAndCaches) {
  HSettings s{};
  Cfg_InitEmpty(&s);
  Cfg_SetFloat(&s, 5000, 25.0);
  Cfg_SetFloat(&s, 5005, 80.0);
  // A cylinder of radius 25 and height 80 comes back as a polygon object with 108 = 36·3 polygons.
  // Its bounds radius is 25 across and 40, half the height, along Y.
  HNode* mesh = Obj_BuildPrimitiveMesh(nullptr, hostapi::HostObj_Cylinder, &s, 1.0, 0, nullptr);
  Cfg_Destroy(&s);
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(Node_GetType(mesh), hostapi::HostObj_Polygon);
  EXPECT_EQ(Obj_ElementCount(mesh, kElementPolygons), 36 * 3);
  const HVec3 r = Obj_BoundsRadius(mesh);
  EXPECT_NEAR(r.x, 25.0, 1e-9);
  EXPECT_NEAR(r.y, 40.0, 1e-9);
  Node_FreeAndClear(&mesh);

  HNode* cube = Obj_New(hostapi::HostObj_Cube);
  HNode* cache = Obj_GetCache(cube);
  ASSERT_NE(cache, nullptr);
  // The default unsegmented cube's cache holds 8 points and 6 polygons.
  EXPECT_EQ(Obj_ElementCount(cache, kElementPoints), 8);
  EXPECT_EQ(Obj_ElementCount(cache, kElementPolygons), 6);
  Node_FreeAndClear(&cube);
}

}  // namespace
