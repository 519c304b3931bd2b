// Modelling contexts, neighbour tables and object commands of the host:
// what the module's combining, weld and polygon building rely on.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "host/modelling.h"
#include "hostapi/ids.h"
#include "hostapi/values.h"
#include "core/mvids.h"
#include "scene/scene.h"
#include "support/host_fixture.h"

namespace {

// Test fixture on the host fixture that builds polygon objects straight from point and polygon
// lists and keeps every one made through Mesh in owned_, so tests never free those meshes
// themselves.
class Modelling : public mvtest::HostFixture {
 protected:
  // The options go to the host fixture unchanged; ModellingApplyFails below passes options that
  // make Mdl_Apply fail.
  explicit Modelling(host::HostOptions o = {}) : HostFixture(std::move(o)) {}
  // Writes the points and polygons into the object's body directly, with no context involved, so
  // each test starts from exactly the mesh it lists.
  HNode* Mesh(std::vector<HVec3> pts, std::vector<HPolygon> polys) {
    HNode* o = Obj_New(hostapi::HostObj_Polygon);
    host::objectOf(o).points = std::move(pts);
    host::objectOf(o).polygons = std::move(polys);
    owned_.push_back(o);
    return o;
  }
  // Frees every mesh from Mesh before the base fixture tears down; objects made with Obj_New
  // elsewhere in a test are freed by that test.
  void TearDown() override {
    for (HNode*& o : owned_) Node_FreeAndClear(&o);
    HostFixture::TearDown();
  }
  // Read access to the body, used to check what an apply wrote back.
  host::NodeBody& Body(HNode* o) { return host::objectOf(o); }
  std::vector<HNode*> owned_;
};

// A 4 by 4 square in the xz plane with its corners in order around it, so polygon {0, 1, 2, 3} is
// the whole square and its side s runs from corner s to corner s + 1.
const std::vector<HVec3> kQuad{{0, 0, 0}, {4, 0, 0}, {4, 0, 4}, {0, 0, 4}};

TEST_F(Modelling, AddedPointsHaveNegativeHandlesAndFacesOfAnySize) {
  HNode* o = Mesh(kQuad, {});
  HMdlContext* c = Mdl_New();
  ASSERT_TRUE(Mdl_Begin(c, o, 0));
  // The object has points 0 to 3, so added points take handles -1, -2 and so on in the order they
  // are added, and the apply writes them as points 4, 5 and so on.
  EXPECT_EQ(Mdl_Call64(c, o, {2, 0, 6}), -1);
  EXPECT_EQ(Mdl_Call64(c, o, {-2, 0, 2}), -2);
  const int32_t five[] = {0, 1, 2, -1, 3};
  const int32_t quad[] = {0, 3, -2, 0};
  // A face may mix existing indices and added handles; here -1 is the point added at (2, 0, 6).
  EXPECT_TRUE(Mdl_MakePolygonFromIndices(c, o, five, 5, 0));
  EXPECT_FALSE(Mdl_MakePolygonFromIndices(c, o, five, 2, 0)) << "fewer than 3 corners";
  const int32_t bad[] = {0, 1, -7};
  EXPECT_FALSE(Mdl_MakePolygonFromIndices(c, o, bad, 3, 0)) << "unknown handle";
  // Only the first 3 entries of quad are read, giving the triangle 0, 3, -2.
  EXPECT_TRUE(Mdl_MakePolygonFromIndices(c, o, quad, 3, 0));
  ASSERT_TRUE(Mdl_Apply(c, o, 1, 0));
  Mdl_FreeAndClear(&c);
  EXPECT_EQ(c, nullptr);
  const host::NodeBody& b = Body(o);
  ASSERT_EQ(b.points.size(), 6u);
  EXPECT_EQ(b.points[4].z, 6) << "added points follow the existing ones in order";
  EXPECT_EQ(b.points[5].x, -2);
  ASSERT_EQ(b.ngons.size(), 1u) << "the 5-corner face is one n-gon";
  // Handle -1 is written as point 4, so the loop 0, 1, 2, -1, 3 comes back as 0, 1, 2, 4, 3.
  EXPECT_EQ(b.ngons[0].loop, (std::vector<int32_t>{0, 1, 2, 4, 3}));
  EXPECT_EQ(b.ngons[0].polygons.size(), 3u);
  // Five corners fan into 5 - 2 = 3 triangles, plus the triangle 0, 3, -2, giving 4.
  EXPECT_EQ(b.polygons.size(), 4u);
  EXPECT_EQ(b.pointSelection, (std::set<int32_t>{4, 5}));
}

TEST_F(Modelling, EdgePointsGrowOneNgonInOrderAlongTheEdge) {
  HNode* o = Mesh(kQuad, {{0, 1, 2, 3}});
  HMdlContext* c = Mdl_New();
  ASSERT_TRUE(Mdl_Begin(c, o, 0));
  // Both on the original edge 0-1, the later one nearer to 0, and one
  // given the other way round (1 -> 0).
  EXPECT_EQ(Mdl_InsertEdgePoint(c, o, 0, 1, 0.75), -1);
  // Each call on edge 0-1 adds a point at the given fraction from its first point: 0.75 gives x =
  // 3, 0.25 gives x = 1, and 0.5 from 1 towards 0 gives x = 2.
  EXPECT_EQ(Mdl_InsertEdgePoint(c, o, 0, 1, 0.25), -2);
  EXPECT_EQ(Mdl_InsertEdgePoint(c, o, 1, 0, 0.5), -3);
  // An edge from a point to itself adds nothing and gives 0 instead of a handle.
  EXPECT_EQ(Mdl_InsertEdgePoint(c, o, 0, 0, 0.5), 0);
  ASSERT_TRUE(Mdl_Apply(c, o, 1, 0));
  Mdl_FreeAndClear(&c);
  const host::NodeBody& b = Body(o);
  ASSERT_EQ(b.ngons.size(), 1u);
  // The new points sit in the loop sorted along 0 to 1, not in the order they were added: x = 1
  // (handle -2, point 5), x = 2 (handle -3, point 6), x = 3 (handle -1, point 4).
  EXPECT_EQ(b.ngons[0].loop, (std::vector<int32_t>{0, 5, 6, 4, 1, 2, 3}));
  EXPECT_EQ(b.points[6].x, 2);
  // A 7-corner loop fans into 7 - 2 = 5 triangles, which replace the quad.
  EXPECT_EQ(b.polygons.size(), 5u);
}

TEST_F(Modelling, WeldMergesCoincidentPointsAndDropsDegenerateFaces) {
  // Two triangles side by side whose shared edge is doubled (points 3, 4
  // duplicate 1, 2), and a sliver that collapses.
  HNode* o = Mesh({{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {1, 0, 0}, {1, 0, 1}, {2, 0, 0}},
                  {{0, 1, 2, 2}, {3, 5, 4, 4}, {1, 3, 2, 2}});
  HMdlContext* c = Mdl_New();
  ASSERT_TRUE(Mdl_Begin(c, o, 0));
  // Mdl_Call496 welds its first handle onto its second; after this call, corners on 3 name 1.
  EXPECT_TRUE(Mdl_Call496(c, o, 3, 1));
  EXPECT_TRUE(Mdl_Call496(c, o, 4, 2));
  // After its weld, point 3 is no longer a valid handle, so a second weld that names it is
  // refused.
  EXPECT_FALSE(Mdl_Call496(c, o, 3, 0)) << "a welded point is gone";
  ASSERT_TRUE(Mdl_Apply(c, o, 1, 0));
  Mdl_FreeAndClear(&c);
  const host::NodeBody& b = Body(o);
  EXPECT_EQ(b.points.size(), 4u);
  // The sliver 1, 3, 2 becomes 1, 1, 2 after the first weld, collapses to the two corners 1, 2 and
  // is dropped.
  ASSERT_EQ(b.polygons.size(), 2u);
  // The triangle 3, 5, 4 becomes 1, 5, 2, and point 5 is written as 3 because points 3 and 4 are
  // removed ahead of it.
  EXPECT_EQ(b.polygons[1].a, 1);
  EXPECT_EQ(b.polygons[1].b, 3);
  EXPECT_EQ(b.polygons[1].c, 2);
}

TEST_F(Modelling, EdgeIndexPairsFollowTheSideConvention) {
  HNode* o = Mesh(kQuad, {{0, 1, 2, 3}, {0, 2, 3, 3}});
  HMdlContext* c = Mdl_New();
  ASSERT_TRUE(Mdl_Begin(c, o, 0));
  struct Case {
    int32_t edge;
    bool ok;
    int32_t a, b;
  };
  // Edge numbers are 4 * polygon + side. In the triangle 0, 2, 3, 3, side 2 joins the repeated
  // corner 3 to itself, so edge 6 is refused, while edge 7 closes the triangle from 3 back to 0.
  // Edge 8 is past both polygons.
  for (const Case k : {Case{0, true, 0, 1}, Case{2, true, 2, 3}, Case{3, true, 3, 0}, Case{5, true, 2, 3},
                       Case{6, false, 0, 0}, Case{7, true, 3, 0}, Case{8, false, 0, 0}, Case{-1, false, 0, 0}}) {
    SCOPED_TRACE(k.edge);
    int32_t a = -9, b = -9;
    EXPECT_EQ(Mdl_EdgeIndexPair(c, o, k.edge, &a, &b), k.ok);
    if (k.ok) {
      EXPECT_EQ(a, k.a);
      EXPECT_EQ(b, k.b);
    }
  }
  Mdl_FreeAndClear(&c);
  // An object that is not a polygon object is refused by Mdl_Begin.
  HNode* null = Obj_New(5140);
  HMdlContext* d = Mdl_New();
  EXPECT_FALSE(Mdl_Begin(d, null, 0)) << "polygon objects only";
  Mdl_FreeAndClear(&d);
  Node_FreeAndClear(&null);
}

// Fixture whose host options key Mdl_Apply by name, so that the apply in the test below fails.
class ModellingApplyFails : public Modelling {
 protected:
  static host::HostOptions Options() {
    host::HostOptions o;
    o.failCall["Mdl_Apply"] = 1;
    return o;
  }
  ModellingApplyFails() : Modelling(Options()) {}
};

TEST_F(ModellingApplyFails, AFailedApplyLeavesTheObjectUnchanged) {
  HNode* o = Mesh(kQuad, {{0, 1, 2, 3}});
  HMdlContext* c = Mdl_New();
  ASSERT_TRUE(Mdl_Begin(c, o, 0));
  Mdl_InsertEdgePoint(c, o, 0, 1, 0.5);
  // The inserted edge point was held only by the context, so the body checks below show nothing of
  // it was written.
  EXPECT_FALSE(Mdl_Apply(c, o, 1, 0));
  Mdl_FreeAndClear(&c);
  EXPECT_EQ(Body(o).points.size(), 4u);
  EXPECT_EQ(Body(o).polygons.size(), 1u);
  EXPECT_TRUE(Body(o).ngons.empty());
}

TEST_F(Modelling, NeighbourTableFindsTheOtherPolygonOnAnEdge) {
  const HPolygon polys[] = {{0, 1, 2, 3}, {1, 4, 5, 2}, {2, 5, 6, 6}};
  HNeighbor t{};
  Nbr_Construct(&t);
  // The point count is 7, so every corner must lie in 0 to 6.
  ASSERT_TRUE(Nbr_Init(&t, 7, polys, 3, 0));
  // Edge 1-2 lies on polygons 0 and 1. The call answers the polygon other than the one given, with
  // the edge taken either way round.
  EXPECT_EQ(Nbr_PolygonAcrossEdge(&t, 1, 2, 0), 1);
  EXPECT_EQ(Nbr_PolygonAcrossEdge(&t, 2, 1, 1), 0);
  EXPECT_EQ(Nbr_PolygonAcrossEdge(&t, 0, 1, 0), -1);
  EXPECT_EQ(Nbr_PolygonAcrossEdge(&t, 6, 2, 2), -1) << "a triangle's closing edge";
  const int32_t* list = nullptr;
  int32_t count = 0;
  // Point 2 is a corner of all three polygons.
  Nbr_PointPolygons(&t, 2, &list, &count);
  EXPECT_EQ(count, 3);
  const HPolygon bad[] = {{0, 1, 9, 9}};
  // Corner 9 is past the 7 points, so Init refuses the list.
  EXPECT_FALSE(Nbr_Init(&t, 7, bad, 1, 0));
  Nbr_Destroy(&t);
  EXPECT_EQ(t.impl, nullptr);
}

TEST_F(Modelling, NeighbourTableAnswersInPolygonOrderAndOnlyForRealEdges) {
  // Edge 1-2 is on three polygons; 2-6 closes the triangle; 3 is a corner
  // twice in the last quad.
  const HPolygon polys[] = {{0, 1, 2, 3}, {1, 4, 5, 2}, {2, 5, 6, 6}, {2, 1, 7, 8}, {3, 3, 0, 9}};
  HNeighbor t{};
  Nbr_Construct(&t);
  ASSERT_TRUE(Nbr_Init(&t, 11, polys, 5, 0));
  struct Case {
    int32_t a, b, poly, across;
  };
  // The answer is the first polygon in list order, other than poly, that has the edge. Poly -1
  // excludes none, and poly need not have the edge itself, as 2-6 beside 0 shows. A triangle's
  // repeated last corner (6-6) makes no edge, but the repeated first corners of the quad 3, 3, 0,
  // 9 do, so 3-3 finds polygon 4. Points 10, 11 and -1 find nothing.
  for (const Case k : {Case{1, 2, 0, 1}, Case{2, 1, 1, 0}, Case{1, 2, 3, 0}, Case{1, 2, -1, 0}, Case{2, 6, 0, 2},
                       Case{6, 2, 2, -1}, Case{6, 6, -1, -1}, Case{0, 2, -1, -1}, Case{3, 3, -1, 4},
                       Case{3, 0, 0, 4}, Case{10, 1, -1, -1}, Case{11, 1, -1, -1}, Case{-1, 1, -1, -1}}) {
    SCOPED_TRACE(std::to_string(k.a) + "-" + std::to_string(k.b) + " beside " + std::to_string(k.poly));
    EXPECT_EQ(Nbr_PolygonAcrossEdge(&t, k.a, k.b, k.poly), k.across);
  }
  // When the list comes back null, this returns count entries of -9, so a null list with a nonzero
  // count fails the comparison instead of reading through null.
  auto around = [&](int32_t point) {
    const int32_t* list = nullptr;
    int32_t count = -1;
    Nbr_PointPolygons(&t, point, &list, &count);
    return list == nullptr ? std::vector<int32_t>(static_cast<size_t>(count), -9)
                           : std::vector<int32_t>(list, list + count);
  };
  EXPECT_EQ(around(2), (std::vector<int32_t>{0, 1, 2, 3}));
  // Point 3 is a corner of polygon 4 twice but is listed only once.
  EXPECT_EQ(around(3), (std::vector<int32_t>{0, 4})) << "once per polygon";
  EXPECT_EQ(around(6), (std::vector<int32_t>{2}));
  EXPECT_EQ(around(10), std::vector<int32_t>{}) << "a point on no polygon";
  EXPECT_EQ(around(11), std::vector<int32_t>{}) << "past the points";
  EXPECT_EQ(around(-1), std::vector<int32_t>{});

  // Built again over other polygons, it forgets the first ones; a refused
  // list leaves it answering nothing.
  const HPolygon one[] = {{0, 1, 2, 2}};
  ASSERT_TRUE(Nbr_Init(&t, 3, one, 1, 0));
  EXPECT_EQ(Nbr_PolygonAcrossEdge(&t, 1, 2, -1), 0);
  EXPECT_EQ(around(2), (std::vector<int32_t>{0}));
  const HPolygon bad[] = {{0, 1, -1, -1}};
  EXPECT_FALSE(Nbr_Init(&t, 3, bad, 1, 0));
  // Corner -1 makes Init refuse, and the table then answers as if it held no polygons.
  EXPECT_EQ(Nbr_PolygonAcrossEdge(&t, 1, 2, -1), -1);
  EXPECT_EQ(around(2), std::vector<int32_t>{});
  Nbr_Destroy(&t);
}

TEST_F(Modelling, ContextsAndTablesAfterFreedOnesSeeOnlyTheirOwnObject) {
  // Freed contexts and tables leave their buffers to the next ones: a
  // larger object's points and polygons must not show through in a
  // context or table built over a smaller one, nor a smaller one's in a
  // larger one.
  std::vector<HVec3> gridPoints;
  std::vector<HPolygon> gridPolys;
  for (int32_t i = 0; i < 9; ++i)
    for (int32_t j = 0; j < 9; ++j) gridPoints.push_back({double(i), 0.0, double(j)});
  for (int32_t i = 0; i < 8; ++i)
    for (int32_t j = 0; j < 8; ++j) gridPolys.push_back({i * 9 + j, i * 9 + j + 1, i * 9 + j + 10, i * 9 + j + 9});
  HNode* grid = Mesh(gridPoints, gridPolys);
  HNode* quad = Mesh(kQuad, {{0, 1, 2, 3}});
  // Runs once with the grid first and the quad second, then the other way round, so both a larger
  // and a smaller object follow the freed one.
  for (HNode* first : {grid, quad}) {
    HNode* second = first == grid ? quad : grid;
    const size_t points = Body(second).points.size();
    const size_t polygons = Body(second).polygons.size();
    SCOPED_TRACE(points);
    HNeighbor big{};
    Nbr_Construct(&big);
    ASSERT_TRUE(Nbr_Init(&big, static_cast<int32_t>(Body(first).points.size()), Body(first).polygons.data(),
                         static_cast<int32_t>(Body(first).polygons.size()), 0));
    Nbr_Destroy(&big);
    HNeighbor t{};
    Nbr_Construct(&t);
    ASSERT_TRUE(Nbr_Init(&t, static_cast<int32_t>(Body(second).points.size()), Body(second).polygons.data(),
                         static_cast<int32_t>(Body(second).polygons.size()), 0));
    const int32_t* list = nullptr;
    int32_t count = -1;
    // Index points.size() is one past the last point, so it lies on no polygon.
    Nbr_PointPolygons(&t, static_cast<int32_t>(Body(second).points.size()), &list, &count);
    EXPECT_EQ(count, 0) << "past the points";
    // Point 0 is a corner in both meshes and lies on exactly one polygon in each.
    Nbr_PointPolygons(&t, 0, &list, &count);
    EXPECT_EQ(count, 1);
    Nbr_Destroy(&t);
    // Two rounds, each with two contexts begun on the first object at once, run before the context
    // over the second object.
    for (int round = 0; round < 2; ++round) {
      HMdlContext* a = Mdl_New();
      HMdlContext* b = Mdl_New();
      ASSERT_TRUE(Mdl_Begin(a, first, 0));
      ASSERT_TRUE(Mdl_Begin(b, first, 0));
      Mdl_FreeAndClear(&a);
      Mdl_FreeAndClear(&b);
    }
    HMdlContext* c = Mdl_New();
    ASSERT_TRUE(Mdl_Begin(c, second, 0));
    int32_t lo = -1;
    int32_t hi = -1;
    // 4 * (polygons - 1) + 2 is side 2 of the last polygon, and 4 * polygons is the first number
    // past all polygons. For the quad these are 2 and 4; for the 64-cell grid they are 254 and
    // 256.
    EXPECT_TRUE(Mdl_EdgeIndexPair(c, second, static_cast<int32_t>(4 * (polygons - 1) + 2), &lo, &hi));
    EXPECT_FALSE(Mdl_EdgeIndexPair(c, second, static_cast<int32_t>(4 * polygons), &lo, &hi));
    // Only checks that a handle (nonzero) is given; the midpoint of points 0 and 1 is checked
    // below.
    EXPECT_NE(Mdl_InsertEdgePoint(c, second, 0, 1, 0.5), 0);
    ASSERT_TRUE(Mdl_Apply(c, second, 1, 0));
    Mdl_FreeAndClear(&c);
    EXPECT_EQ(Body(second).points.size(), points + 1);
    EXPECT_EQ(Body(second).points.back().x, (Body(second).points[0].x + Body(second).points[1].x) / 2);
    EXPECT_EQ(Body(second).points.back().z, (Body(second).points[0].z + Body(second).points[1].z) / 2);

  }
}

TEST_F(Modelling, AnUneditedApplyKeepsTheMeshAndClearsTheSelections) {
  HNode* o = Mesh({{0, 0, 0}, {4, 0, 0}, {4, 0, 4}, {0, 0, 4}, {8, 0, 0}}, {{0, 1, 2, 3}, {1, 4, 2, 2}});
  Body(o).pointSelection = {1, 4};
  Body(o).edgeSelection = {0};
  Body(o).polygonSelection = {1};
  const std::vector<HVec3> points = Body(o).points;
  HMdlContext* c = Mdl_New();
  ASSERT_TRUE(Mdl_Begin(c, o, 0));
  int32_t a = 0, b = 0;
  // Edge 5 is side 1 of the triangle 1, 4, 2, 2. Asking about it is a read, not an edit.
  EXPECT_TRUE(Mdl_EdgeIndexPair(c, o, 5, &a, &b));
  EXPECT_TRUE(Mdl_Call496(c, o, 2, 2)) << "a point welded onto itself changes nothing";
  ASSERT_TRUE(Mdl_Apply(c, o, 1, 0));
  EXPECT_EQ(Body(o).points.size(), points.size());
  EXPECT_EQ(Body(o).points[4].x, 8);
  EXPECT_EQ(Body(o).polygons.size(), 2u);
  // The triangle keeps its repeated last corner when written back, so d stays 2.
  EXPECT_EQ(Body(o).polygons[1].b, 4);
  EXPECT_EQ(Body(o).polygons[1].d, 2);
  EXPECT_TRUE(Body(o).pointSelection.empty());
  EXPECT_TRUE(Body(o).edgeSelection.empty());
  EXPECT_TRUE(Body(o).polygonSelection.empty());
  // The context goes on from there.
  EXPECT_EQ(Mdl_InsertEdgePoint(c, o, 0, 1, 0.5), -1);
  ASSERT_TRUE(Mdl_Apply(c, o, 1, 0));
  Mdl_FreeAndClear(&c);
  EXPECT_EQ(Body(o).points.size(), 6u);
  EXPECT_EQ(Body(o).pointSelection, (std::set<int32_t>{5}));
}

TEST_F(Modelling, AnUneditedApplyWritesBackTheObjectItsContextBeganOn) {
  // Another context changes the object in between: applying the first one
  // still writes what it holds.
  HNode* o = Mesh(kQuad, {{0, 1, 2, 3}});
  HMdlContext* first = Mdl_New();
  HMdlContext* second = Mdl_New();
  ASSERT_TRUE(Mdl_Begin(first, o, 0));
  ASSERT_TRUE(Mdl_Begin(second, o, 0));
  EXPECT_EQ(Mdl_InsertEdgePoint(second, o, 0, 1, 0.25), -1);
  ASSERT_TRUE(Mdl_Apply(second, o, 1, 0));
  ASSERT_EQ(Body(o).points.size(), 5u);
  // The first context still holds the mesh as it was when it began, so its apply writes back 4
  // points and the single quad, without the point added by the second context.
  ASSERT_TRUE(Mdl_Apply(first, o, 1, 0));
  EXPECT_EQ(Body(o).points.size(), 4u);
  ASSERT_EQ(Body(o).polygons.size(), 1u);
  EXPECT_EQ(Body(o).polygons[0].d, 3);
  EXPECT_TRUE(Body(o).ngons.empty());

  // The same when only a point moved.
  ASSERT_TRUE(Mdl_Begin(second, o, 0));
  // Moves point 2 to (5, 0, 5).
  ASSERT_TRUE(Mdl_Call96(second, o, 2, {5, 0, 5}, 0));
  ASSERT_TRUE(Mdl_Apply(second, o, 1, 0));
  ASSERT_EQ(Body(o).points[2].x, 5);
  ASSERT_TRUE(Mdl_Apply(first, o, 1, 0));
  EXPECT_EQ(Body(o).points[2].x, 4);
  Mdl_FreeAndClear(&first);
  Mdl_FreeAndClear(&second);
}

TEST_F(Modelling, AnUneditedApplyLaysOutNgonsLikeAnyApply) {
  // An n-gon made after a quad: the apply writes the quad, then the n-gon's
  // fan. Any later apply writes n-gons first, edited or not.
  HNode* o = Mesh({{0, 0, 0}, {4, 0, 0}, {4, 0, 4}, {0, 0, 4}, {8, 0, 0}, {8, 0, 4}, {6, 0, 6}},
                  {{0, 1, 2, 3}});
  HMdlContext* c = Mdl_New();
  ASSERT_TRUE(Mdl_Begin(c, o, 0));
  const int32_t five[] = {1, 4, 5, 6, 2};
  ASSERT_TRUE(Mdl_MakePolygonFromIndices(c, o, five, 5, 0));
  ASSERT_TRUE(Mdl_Apply(c, o, 1, 0));
  ASSERT_EQ(Body(o).polygons.size(), 4u);
  ASSERT_EQ(Body(o).ngons.size(), 1u);
  // The first apply writes the quad as polygon 0 and then the fan of the 5-corner loop as 1 to 3.
  EXPECT_EQ(Body(o).ngons[0].polygons, (std::vector<int32_t>{1, 2, 3}));
  ASSERT_TRUE(Mdl_Apply(c, o, 1, 0));
  Mdl_FreeAndClear(&c);
  ASSERT_EQ(Body(o).polygons.size(), 4u);
  // The second apply writes the n-gon's fan first, so it takes polygons 0 to 2 and the quad moves
  // to 3.
  EXPECT_EQ(Body(o).ngons[0].polygons, (std::vector<int32_t>{0, 1, 2}));
  EXPECT_EQ(Body(o).polygons[3].a, 0) << "the quad last";
  EXPECT_EQ(Body(o).polygons[3].d, 3);
}

TEST_F(Modelling, JoinDeliversWorldPointsAndMakeEditableKeepsTheFrame) {
  HNode* a = Mesh(kQuad, {{0, 1, 2, 3}});
  HNode* b = Mesh(kQuad, {{0, 1, 2, 3}});
  // The first row is the offset (10, 0, 0), as the check on off.x below reads it. The other rows
  // send x to (0, 0, -1), so b's point (4, 0, 0) lands at (10, 0, -4).
  const HMat moved{{10, 0, 0}, {0, 0, -1}, {0, 1, 0}, {1, 0, 0}};
  Obj_SetGlobalMatrix(b, &moved);
  HArray* arr = Arr_New();
  Arr_Append(arr, a);
  Arr_Append(arr, b);
  HCommandRecord rec{};
  rec.command = 246;
  rec.objects = arr;
  ASSERT_TRUE(Sys_RunObjectCommand(&rec));
  // The joined result comes back in the record's result array and is read before that array is
  // freed.
  HNode* r = Arr_At(rec.result, 0);
  Cmd_FreeResult(&rec.result);
  Arr_Free(&arr);
  ASSERT_NE(r, nullptr);
  const host::NodeBody& j = Body(r);
  ASSERT_EQ(j.points.size(), 8u);
  EXPECT_EQ(j.points[5].x, 10);   // (4,0,0) turned onto -z
  EXPECT_EQ(j.points[5].z, -4);
  // b's points follow a's 4, so b's quad starts at index 4.
  EXPECT_EQ(j.polygons[1].a, 4);
  Node_FreeAndClear(&r);

  HNode* cube = Obj_New(hostapi::HostObj_Cube);
  Obj_SetGlobalMatrix(cube, &moved);
  HCommandRecord edit{};
  edit.command = 230;
  edit.object = cube;
  ASSERT_TRUE(Sys_RunObjectCommand(&edit));
  HNode* e = Arr_At(edit.result, 0);
  Cmd_FreeResult(&edit.result);
  EXPECT_EQ(Node_GetType(e), hostapi::HostObj_Polygon);
  EXPECT_EQ(Obj_GetGlobalMatrix(e).off.x, 10);
  // The editable polygon object gives the same element count as the cube's cache, and carries no
  // approximate-boolean mark.
  EXPECT_EQ(Obj_ElementCount(e, 5600), Obj_ElementCount(Obj_GetCache(cube), 5600));
  EXPECT_FALSE(host::approximateBoolean(e).has_value());
  Node_FreeAndClear(&e);

  HCommandRecord unknown{};
  unknown.command = 999;
  unknown.object = cube;
  // An unknown command number fails and sets no result.
  EXPECT_FALSE(Sys_RunObjectCommand(&unknown));
  EXPECT_EQ(unknown.result, nullptr);
  Node_FreeAndClear(&cube);
}

TEST_F(Modelling, BooleanMadeEditableJoinsItsOperandsAndIsMarkedApproximate) {
  HNode* boolean = Obj_New(hostapi::HostObj_Boolean);
  Cfg_SetInt(Node_GetSettings(boolean), 1000, 1);
  HNode* a = Obj_New(hostapi::HostObj_Polygon);
  host::objectOf(a).points = kQuad;
  host::objectOf(a).polygons = {{0, 1, 2, 3}};
  HNode* b = Obj_New(hostapi::HostObj_Cube);
  // The quad and the cube are placed under the boolean as its operands.
  Node_InsertUnderLast(a, boolean);
  Node_InsertUnderLast(b, boolean);
  HCommandRecord rec{};
  rec.command = 230;
  rec.object = boolean;
  ASSERT_TRUE(Sys_RunObjectCommand(&rec));
  HNode* r = Arr_At(rec.result, 0);
  Cmd_FreeResult(&rec.result);
  ASSERT_TRUE(host::approximateBoolean(r).has_value());
  // The editable result of a boolean carries the mark with the value 1, and its element count is
  // the quad's 4 plus the cube cache's.
  EXPECT_EQ(*host::approximateBoolean(r), 1);
  EXPECT_EQ(Obj_ElementCount(r, 5600), 4 + Obj_ElementCount(Obj_GetCache(b), 5600));
  Node_FreeAndClear(&r);
  Node_FreeAndClear(&boolean);
}

TEST_F(Modelling, ConvertSelectionFromEdgesToPointsAndPolygons) {
  HNode* o = Mesh(kQuad, {{0, 1, 2, 3}});
  // Edges 0, 1 and 2 are sides 0-1, 1-2 and 2-3 of the quad, so together they touch all four
  // points.
  host::objectOf(o).edgeSelection = {0, 1, 2};
  hostapi::Settings opts;
  Cfg_SetInt(opts.get(), 2126, 1);
  Cfg_SetInt(opts.get(), 2127, 0);
  HCommandRecord rec{};
  rec.command = 247;
  rec.object = o;
  rec.options = opts.get();
  ASSERT_TRUE(Sys_RunObjectCommand(&rec));
  EXPECT_EQ(Body(o).pointSelection, (std::set<int32_t>{0, 1, 2, 3}));
  Cfg_SetInt(opts.get(), 2126, 0);
  Cfg_SetInt(opts.get(), 2127, 2);
  // The same record runs again with only the option values changed, and this time it converts the
  // edge selection into the quad's polygon selection.
  ASSERT_TRUE(Sys_RunObjectCommand(&rec));
  EXPECT_EQ(Body(o).polygonSelection, (std::set<int32_t>{0}));
}

}  // namespace
