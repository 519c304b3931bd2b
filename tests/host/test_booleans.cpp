// Boolean objects made editable (command 230): union and subtraction of
// closed operands are computed for real; anything else joins the operands
// and is marked approximate. Then the same through the module's combine
// modes, end to end: a cube drawn with the combine qualifier over a closed
// target.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "host/events.h"
#include "host/modelling.h"
#include "host/scenequery.h"
#include "host/views.h"
#include "hostapi/ids.h"
#include "hostapi/values.h"
#include "core/mvids.h"
#include "geom/mesh.h"
#include "geom/meshboolean.h"
#include "geom/vecmath.h"
#include "scene/scene.h"
#include "session.h"
#include "support/host_fixture.h"
#include "support/mesh_checks.h"

namespace {

constexpr int32_t kBooleanType = 1000;
constexpr int32_t kUnion = 0, kSubtract = 1;

HMat At(HVec3 off) { return {off, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}; }

class Booleans : public mvtest::HostFixture {
 protected:
  /// A boolean of `type` at `where` over two cubes of the given sizes at the
  /// given world places (the operands in that order).
  HNode* Boolean(int32_t type, HVec3 sizeA, const HMat& worldA, HVec3 sizeB, const HMat& worldB,
                 const HMat& where = At({0, 0, 0})) {
    HNode* b = Obj_New(hostapi::HostObj_Boolean);
    Cfg_SetInt(Node_GetSettings(b), kBooleanType, type);
    Obj_SetGlobalMatrix(b, &where);
    for (const auto& [size, world] : {std::pair{sizeA, worldA}, std::pair{sizeB, worldB}}) {
      HNode* cube = Obj_New(hostapi::HostObj_Cube);
      Cfg_SetVector(Node_GetSettings(cube), 1100, size);
      Node_InsertUnderLast(cube, b);
      Obj_SetGlobalMatrix(cube, &world);
    }
    owned_.push_back(b);
    return b;
  }
  /// Command 230 on `o`; the result, owned by the test.
  HNode* MakeEditable(HNode* o) {
    HCommandRecord rec{};
    rec.command = 230;
    rec.object = o;
    if (!Sys_RunObjectCommand(&rec)) return nullptr;
    HNode* r = Arr_At(rec.result, 0);
    Cmd_FreeResult(&rec.result);
    owned_.push_back(r);
    return r;
  }
  void TearDown() override {
    for (HNode*& o : owned_) Node_FreeAndClear(&o);
    HostFixture::TearDown();
  }
  /// The call log's lines about boolean evaluations (why one was joined).
  std::string BooleanLog() const {
    std::string out;
    for (const std::string& l : host_.callLog())
      if (l.rfind("boolean", 0) == 0) out += l + "\n";
    return out;
  }
  std::vector<HNode*> owned_;
};

using host::geo::operator*;
using host::geo::operator+;
using host::geo::operator-;

// Cube A: 200 on a side at the origin; cube B: 200 on a side at (100, 100,
// 100); they share a 100 x 100 x 100 block.
constexpr HVec3 kSide{200, 200, 200};

TEST_F(Booleans, OverlappingBoxesGiveTheExactUnionAndDifferenceClosedAndOutward) {
  struct Case {
    const char* name;
    int32_t type;
    HMat placeB;
    double volume;
  };
  const Case cases[] = {
      {"union", kUnion, At({100, 100, 100}), 2 * 8e6 - 1e6},
      {"difference", kSubtract, At({100, 100, 100}), 8e6 - 1e6},
      {"union of apart boxes", kUnion, At({500, 0, 0}), 2 * 8e6},
      {"difference of apart boxes", kSubtract, At({500, 0, 0}), 8e6},
      {"difference of a box turned a quarter about y", kSubtract,
       HMat{{100, 0, 0}, {0, 0, -1}, {0, 1, 0}, {1, 0, 0}}, 8e6 - 100 * 200 * 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HNode* r = MakeEditable(Boolean(c.type, kSide, At({0, 0, 0}), kSide, c.placeB));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(Node_GetType(r), hostapi::HostObj_Polygon);
    EXPECT_FALSE(host::approximateBoolean(r).has_value()) << "closed operands are evaluated for real\n" << BooleanLog();
    const host::NodeBody& b = host::objectOf(r);
    EXPECT_NEAR(mvtest::SignedVolume(b.points, b.polygons), c.volume, c.volume * 1e-9);
    mvtest::ExpectClosedAndConsistent(b.polygons, c.name);
  }
}

TEST_F(Booleans, TheResultLiesInTheBooleansSpaceAndAMirroredOperandStillCounts) {
  // The boolean at (1000, 0, 0); cube B mirrored in x (its faces turn
  // inward) still takes away its block.
  const HMat where = At({1000, 0, 0});
  const HMat mirrored{{1100, 100, 100}, {-1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  HNode* r = MakeEditable(Boolean(kSubtract, kSide, At({1000, 0, 0}), kSide, mirrored, where));
  ASSERT_NE(r, nullptr);
  EXPECT_FALSE(host::approximateBoolean(r).has_value()) << BooleanLog();
  const host::NodeBody& b = host::objectOf(r);
  EXPECT_NEAR(mvtest::SignedVolume(b.points, b.polygons), 7e6, 1e-3);
  mvtest::ExpectClosedAndConsistent(b.polygons, "mirrored");
  EXPECT_DOUBLE_EQ(Obj_GetGlobalMatrix(r).off.x, 1000);
  double lo = 1e9, hi = -1e9;
  for (const HVec3& p : b.points) {
    lo = std::min(lo, p.x);
    hi = std::max(hi, p.x);
  }
  EXPECT_DOUBLE_EQ(lo, -100) << "points in the boolean's own space";
  EXPECT_DOUBLE_EQ(hi, 100);
}

TEST_F(Booleans, SubtractingEverythingLeavesAnEmptyExactResult) {
  HNode* r = MakeEditable(Boolean(kSubtract, {100, 100, 100}, At({0, 0, 0}), kSide, At({0, 0, 0})));
  ASSERT_NE(r, nullptr);
  EXPECT_FALSE(host::approximateBoolean(r).has_value()) << BooleanLog();
  EXPECT_EQ(Obj_ElementCount(r, 5604), 0);
}

TEST_F(Booleans, OpenOrUnevaluatedInputsAreJoinedAndMarkedApproximate) {
  struct Case {
    const char* name;
    int32_t type;
    bool openB;  ///< replace cube B by an open quad
  };
  for (const Case& c : {Case{"open operand, union", kUnion, true}, Case{"open operand, subtraction", kSubtract, true},
                        Case{"intersection is not evaluated", 2, false}}) {
    SCOPED_TRACE(c.name);
    HNode* b = Boolean(c.type, kSide, At({0, 0, 0}), kSide, At({100, 100, 100}));
    if (c.openB) {
      HNode* cubeB = Node_Next(Node_FirstChild(b));
      Node_Remove(cubeB);
      Node_FreeAndClear(&cubeB);
      HNode* quad = Obj_New(hostapi::HostObj_Polygon);
      host::objectOf(quad).points = {{0, 0, 0}, {50, 0, 0}, {50, 0, 50}, {0, 0, 50}};
      host::objectOf(quad).polygons = {{0, 3, 2, 1}};
      Node_InsertUnderLast(quad, b);
    }
    const int32_t inputs = Obj_ElementCount(Obj_GetCache(Node_FirstChild(b)), 5604) +
                           (c.openB ? 1 : Obj_ElementCount(Obj_GetCache(Node_Next(Node_FirstChild(b))), 5604));
    HNode* r = MakeEditable(b);
    ASSERT_NE(r, nullptr);
    ASSERT_TRUE(host::approximateBoolean(r).has_value());
    EXPECT_EQ(*host::approximateBoolean(r), c.type);
    EXPECT_EQ(Obj_ElementCount(r, 5604), inputs) << "the operands joined, not intersected";
  }
}

// ===== End to end: the combine modes ==========================================

class BooleanCombine : public mvtest::LoadedModule {
 protected:
  /// A closed target: a polygon box from (0, 0, 0) to (200, 200, 200),
  /// active.
  HNode* AddClosedTarget() {
    host::NodeBody* t = host::newObject(hostapi::HostObj_Polygon);
    t->name = "Block";
    host::Container p;
    p.set(1100, HVec3{200, 200, 200});
    host::Mesh m;
    EXPECT_TRUE(host::buildPrimitiveMesh(hostapi::HostObj_Cube, p, m));
    for (HVec3& q : m.points) q = {q.x + 100, q.y + 100, q.z + 100};
    t->points = m.points;
    t->polygons = m.polys;
    host::insertTopLevel(&host::docOf(doc_), t, nullptr);
    HNode* h = host::handleOf<HNode>(t);
    host::SceneQuery(host_).select(h);
    return h;
  }
  void Click(HVec3 world) {
    const HVec3 s = host::views::worldToScreen(host_.activeView(), world);
    events_.hover(s.x, s.y);
    events_.press(s.x, s.y);
  }
  host::Events events_{host_};
};

TEST_F(BooleanCombine, CombineModesUniteWithAndSubtractFromAClosedTarget) {
  struct Case {
    int32_t mode;  ///< 0: no combining, to measure the cube the clicks make
    bool unite;
  };
  HVec3 lo{}, hi{};  // the cube's world box, as it goes into the boolean
  for (const Case c : {Case{0, false}, Case{CombineModeBoolType0, true}, Case{CombineModeBoolType1, false}}) {
    SCOPED_TRACE(c.mode);
    host::resetSessionDocument();
    doc_ = host_.document();
    AddClosedTarget();
    ASSERT_TRUE(host_.selectTool(PluginId_Cube));
    HSettings* s = host_.toolSettings(PluginId_Cube);
    Cfg_SetInt(s, ToolDragMode, DragModeFree);
    Cfg_SetInt(s, ToolClickMode, ClickModeShort);
    Cfg_SetBool(s, ToolPresetSize, false);
    Cfg_SetInt(s, ToolCombineMode, c.mode == 0 ? CombineModeBoolType0 : c.mode);
    Click({-100, 0, -50});
    Click({200, 0, 150});
    if (c.mode != 0) events_.qualifiers(QualifierCombine);
    Click({200, 80, 150});
    events_.qualifiers(0);
    host_.deselectTool();
    host::SceneQuery q(host_);
    if (c.mode == 0) {
      // The cube goes into the boolean a hair (0.001) larger about its centre.
      HNode* cube = q.find("Cube#");
      ASSERT_NE(cube, nullptr);
      const HVec3 size = q.paramVector(cube, 1100) * 1.001 * 0.5;
      const HVec3 centre = q.globalMatrix(cube).off;
      lo = centre - size;
      hi = centre + size;
      ASSERT_GT(size.x * size.y * size.z, 0.0);
      continue;
    }
    const auto overlap = [](double a0, double a1) { return std::max(0.0, std::min(a1, 200.0) - std::max(a0, 0.0)); };
    const double cube = (hi.x - lo.x) * (hi.y - lo.y) * (hi.z - lo.z);
    const double common = overlap(lo.x, hi.x) * overlap(lo.y, hi.y) * overlap(lo.z, hi.z);
    ASSERT_GT(common, 0.0) << "the cube overlaps the target";
    const auto top = q.topLevel();
    ASSERT_EQ(top.size(), 1u);
    HNode* r = top[0];
    EXPECT_EQ(q.name(r), "Block");
    EXPECT_FALSE(host::approximateBoolean(r).has_value());
    const auto pts = q.points(r);
    const auto polys = q.polygons(r);
    EXPECT_NEAR(mvtest::SignedVolume(pts, polys), c.unite ? 8e6 + cube - common : 8e6 - common, 1e-3);
    mvtest::ExpectClosedAndConsistent(polys, "combined");
  }
}

}  // namespace

// ===== The evaluation's result: no points on one place, no flat faces ==========

namespace bool_result {

using host::meshbool::Operation;
using host::meshbool::Outcome;
using host::meshbool::TriangleMesh;
using host::geo::operator-;

/// A closed, outward box from lo to hi, turned by `turn` radians about the
/// vertical line through `pivot`.
TriangleMesh Box(HVec3 lo, HVec3 hi, double turn = 0, HVec3 pivot = {0, 0, 0}) {
  TriangleMesh m;
  for (int i = 0; i < 8; ++i) {
    const double x = (i & 1 ? hi.x : lo.x) - pivot.x, z = (i & 4 ? hi.z : lo.z) - pivot.z;
    m.points.push_back({pivot.x + x * std::cos(turn) - z * std::sin(turn), i & 2 ? hi.y : lo.y,
                        pivot.z + x * std::sin(turn) + z * std::cos(turn)});
  }
  const int q[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  for (const auto& f : q) {
    m.triangles.push_back({f[0], f[1], f[2]});
    m.triangles.push_back({f[0], f[2], f[3]});
  }
  return m;
}

double Volume(const TriangleMesh& m) {
  std::vector<HPolygon> polys;
  for (const auto& t : m.triangles) polys.push_back({t[0], t[1], t[2], t[2]});
  return mvtest::SignedVolume(m.points, polys);
}

/// A box of `size` about `centre`, grown by a thousandth as a combine grows
/// the new object it hands to its boolean: its faces lie a hair off the
/// round numbers, so that the cut points are rounded.
TriangleMesh NudgedBox(HVec3 centre, HVec3 size) {
  const HVec3 half = size * (0.5 * 1.001);
  return Box(centre - half, centre + half);
}

/// No two points on one place or a rounding apart, every point used, no
/// triangle of no area (or of an area only rounding gives), closed and
/// consistently oriented.
void ExpectClean(const TriangleMesh& m, const std::string& what) {
  ASSERT_FALSE(m.points.empty()) << what;
  HVec3 lo = m.points[0], hi = m.points[0];
  for (const HVec3& p : m.points) {
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
  }
  const HVec3 d = hi - lo;
  const double size = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  // Rounding moves a point by about 1e-16 of the surface's size; the
  // smallest true features here are more than 1e-5 of it.
  const double near = 1e-9 * size;
  for (size_t i = 0; i < m.points.size(); ++i)
    for (size_t j = i + 1; j < m.points.size(); ++j) {
      const HVec3 e = m.points[i] - m.points[j];
      EXPECT_GT(std::sqrt(e.x * e.x + e.y * e.y + e.z * e.z), near)
          << what << ": points " << i << " and " << j << " on one place, at " << m.points[i].x << ", "
          << m.points[i].y << ", " << m.points[i].z;
    }
  std::vector<bool> used(m.points.size(), false);
  std::vector<HPolygon> polys;
  for (const auto& t : m.triangles) {
    for (int32_t i : t) {
      ASSERT_TRUE(i >= 0 && size_t(i) < m.points.size()) << what;
      used[static_cast<size_t>(i)] = true;
    }
    const HVec3 a = m.points[size_t(t[0])], b = m.points[size_t(t[1])], c = m.points[size_t(t[2])];
    const HVec3 u = b - a, v = c - a;
    const HVec3 n{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
    EXPECT_GT(std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z), 1e-9 * size * size)
        << what << ": a triangle of no area, " << t[0] << " " << t[1] << " " << t[2];
    polys.push_back({t[0], t[1], t[2], t[2]});
  }
  EXPECT_TRUE(std::all_of(used.begin(), used.end(), [](bool u) { return u; })) << what << ": a point no face uses";
  mvtest::ExpectClosedAndConsistent(polys, what);
}

TEST(BooleanResult, NoPointsOnOnePlaceAndNoFlatFacesAndStillClosed) {
  // The turned block: 200 on a side, turned 30 degrees about its vertical
  // axis, so that the cut points of an upright box are rounded; before the
  // clean-up those unions and differences carried two points on one place
  // and flat faces. Two boxes touching at one corner give one point in two
  // sheets of the surface.
  const TriangleMesh turned = Box({0, 0, 0}, {200, 200, 200}, std::numbers::pi / 6, {100, 0, 100});
  const TriangleMesh block = Box({-50, 0, -50}, {50, 100, 50});
  struct Case {
    const char* name;
    TriangleMesh a, b;
    double volume;  ///< of a ∪ b; 0: check a ∪ b against (a - b) + b
  };
  const Case cases[] = {
      {"boxes sharing a face", Box({0, 0, 0}, {200, 200, 200}), Box({200, 0, 0}, {400, 200, 200}), 16e6},
      {"box on a box, touching coplanar faces", Box({0, 0, 0}, {200, 200, 200}), Box({100, 200, 100}, {300, 400, 300}),
       16e6},
      {"boxes touching at a corner", Box({0, 0, 0}, {200, 200, 200}), Box({200, 200, 200}, {400, 400, 400}), 16e6},
      {"turned block and an upright post", turned, Box({150, 100, -150}, {200, 250, 50}), 0},
      {"turned block and a low slab", turned, Box({-100, -100, -150}, {50, 100, 50}), 0},
      // A block 100 on a side standing on the ground, and cubes drawn
      // onto it and combined, grown a hair as a combine grows them: the
      // block's edges and corners pierce the cubes' faces on their
      // diagonals, and a rounding kernel puts such a point twice, a
      // rounding apart, or leaves a sliver of no area beside it.
      {"slab over an edge of the top", block, NudgedBox({100, 100, 50}, {200, 100, 200}), 0},
      {"cube on the top, its edge over the middle", block, NudgedBox({0, 150, 50}, {100, 100, 100}), 0},
      {"cube on the ground beside, over a corner", block, NudgedBox({100, 0, 0}, {100, 100, 100}), 0},
      {"cube over a corner of the top", block, NudgedBox({100, 100, 0}, {100, 100, 100}), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TriangleMesh unite, cut;
    std::string why;
    ASSERT_EQ(host::meshbool::evaluate(Operation::Union, c.a, c.b, unite, why), Outcome::Done) << why;
    ASSERT_EQ(host::meshbool::evaluate(Operation::Difference, c.a, c.b, cut, why), Outcome::Done) << why;
    ExpectClean(unite, std::string(c.name) + ", union");
    ExpectClean(cut, std::string(c.name) + ", difference");
    const double expected = c.volume > 0 ? c.volume : Volume(cut) + Volume(c.b);
    EXPECT_NEAR(Volume(unite), expected, expected * 1e-9);
  }
}

TEST(BooleanResult, TheCleanUpNeverChangesTheVolume) {
  // Two boxes a hair apart leave a slab of that thickness: true geometry,
  // if thin, which the clean-up must not fold into a wedge.
  const TriangleMesh box = Box({0, 0, 0}, {200, 200, 200});
  struct Case {
    const char* name;
    TriangleMesh a, b;
    double volume;  ///< of a - b
    HVec3 lo, hi;   ///< where every point of a - b lies
  };
  const Case cases[] = {
      {"a slab of 1e-9", box, Box({1e-9, 0, 0}, {200 + 1e-9, 200, 200}), 200 * 200 * 1e-9, {0, 0, 0}, {1e-9, 200, 200}},
      {"a slab of 1e-12", box, Box({1e-12, 0, 0}, {200 + 1e-12, 200, 200}), 200 * 200 * 1e-12, {0, 0, 0},
       {1e-12, 200, 200}},
      // The turned target less its upright self: four wedges, each with
      // cut points a rounding apart along its thin edge.
      {"a target turned by 1e-9 less its upright self", Box({0, 0, 0}, {200, 200, 200}, 1e-9, {100, 0, 100}), box,
       200 * 200 * 1e-9 / 2 * 200, {-1e-6, 0, -1e-6}, {200 + 1e-6, 200, 200 + 1e-6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TriangleMesh cut;
    std::string why;
    ASSERT_EQ(host::meshbool::evaluate(Operation::Difference, c.a, c.b, cut, why), Outcome::Done) << why;
    EXPECT_NEAR(Volume(cut), c.volume, c.volume * 1e-6);
    for (const HVec3& p : cut.points) {
      EXPECT_TRUE(p.x >= c.lo.x && p.x <= c.hi.x && p.y >= c.lo.y && p.y <= c.hi.y && p.z >= c.lo.z && p.z <= c.hi.z)
          << "a corner off the result's place: " << p.x << ", " << p.y << ", " << p.z;
    }
    std::vector<HPolygon> polys;
    for (const auto& t : cut.triangles) polys.push_back({t[0], t[1], t[2], t[2]});
    mvtest::ExpectClosedAndConsistent(polys, c.name);
  }
  // The clean-up on its own: a slab's thin sides are needles by their
  // shape, but true ones, and it stays as it is.
  const TriangleMesh slab = Box({0, 0, 0}, {1e-9, 200, 200});
  TriangleMesh out;
  ASSERT_TRUE(host::meshbool::cleanUp(slab, out));
  EXPECT_EQ(out.points.size(), slab.points.size());
  EXPECT_EQ(out.triangles.size(), slab.triangles.size());
  for (const HVec3& p : out.points) EXPECT_TRUE(p.x == 0 || p.x == 1e-9) << "a corner off the slab: " << p.x;
  EXPECT_NEAR(Volume(out), Volume(slab), Volume(slab) * 1e-12);
}

/// The tetrahedron with corners at the origin and 100 along each axis,
/// faces outward.
TriangleMesh Tetrahedron(double sign = 1) {
  return {{{0, 0, 0}, {sign * 100, 0, 0}, {0, sign * 100, 0}, {0, 0, sign * 100}},
          {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}}};
}

TEST(BooleanResult, TheCleanUpTakesOutWhatNoClosedSurfaceNeeds) {
  const double tetra = 1e6 / 6;
  // The tetrahedron's edge from corner 0 to corner 1 split at point 4 on
  // it, with the flat triangle 0-4-1 closing the split against face 0-1-3.
  const auto splitEdge = [](HVec3 at) {
    TriangleMesh m = Tetrahedron();
    m.points.push_back(at);
    m.triangles = {{0, 2, 4}, {4, 2, 1}, {0, 4, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}};
    return m;
  };
  TriangleMesh stray = Box({0, 0, 0}, {200, 200, 200});
  stray.points.insert(stray.points.begin(), HVec3{500, 500, 500});
  for (auto& t : stray.triangles)
    for (int32_t& i : t) ++i;
  TriangleMesh twoSheets = Tetrahedron();
  // The second, mirrored through the origin, turned outward again.
  for (const auto& t : Tetrahedron(-1).triangles)
    twoSheets.triangles.push_back({t[0] + 4, t[2] + 4, t[1] + 4});
  for (const HVec3& p : Tetrahedron(-1).points) twoSheets.points.push_back(p);
  struct Case {
    const char* name;
    TriangleMesh in;
    double volume;
    size_t points;  ///< 0: not fixed (the flat face may go either by a collapse or by a flip)
  };
  const Case cases[] = {
      {"a point no face uses", stray, 8e6, 8},
      {"a face of no area: a corner on the line of its other two", splitEdge({50, 0, 0}), tetra, 0},
      {"faces of no area: a corner on the place of another", splitEdge({0, 0, 0}), tetra, 4},
      {"two sheets touching at one place, a point for each", twoSheets, 2 * tetra, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TriangleMesh out;
    ASSERT_TRUE(host::meshbool::cleanUp(c.in, out));
    ExpectClean(out, c.name);
    EXPECT_NEAR(Volume(out), c.volume, c.volume * 1e-12);
    if (c.points != 0) {
      EXPECT_EQ(out.points.size(), c.points);
    }
  }

  TriangleMesh open = Tetrahedron();
  open.triangles.pop_back();
  TriangleMesh infinite = Tetrahedron();
  infinite.points[3].z = std::numeric_limits<double>::infinity();
  TriangleMesh outOfRange = Tetrahedron();
  outOfRange.triangles[3][2] = 4;
  TriangleMesh twice = Tetrahedron();
  twice.triangles.push_back(twice.triangles[0]);
  for (const auto& [name, in] : {std::pair{"an open edge", open}, std::pair{"a point not finite", infinite},
                                 std::pair{"an index out of range", outOfRange},
                                 std::pair{"a face twice", twice}}) {
    SCOPED_TRACE(name);
    TriangleMesh out{{{1, 2, 3}}, {}};
    EXPECT_FALSE(host::meshbool::cleanUp(in, out));
    EXPECT_TRUE(out.points.empty() && out.triangles.empty());
  }
}

}  // namespace bool_result
