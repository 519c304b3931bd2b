// The host's extrude command (1011183) and the n-gon translation queries of
// polygon objects, as the free polygon tool's closing and cap walk use them.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "host/modelling.h"
#include "hostapi/ids.h"
#include "hostapi/values.h"
#include "scene/scene.h"
#include "support/host_fixture.h"

namespace {

// Command ID placed in the first field of every command record that Run builds.
constexpr int32_t kExtrude = 1011183;

class Extrude : public mvtest::HostFixture {
 protected:
  // Builds a polygon object from points and index faces through a modelling context. The points
  // are stored first so the indices refer to them, then come Begin, one polygon per face, Apply,
  // and freeing the context; the object goes into owned_ so TearDown frees it.
  HNode* Mesh(std::vector<HVec3> pts, std::vector<std::vector<int32_t>> faces) {
    HNode* o = Obj_New(hostapi::HostObj_Polygon);
    host::objectOf(o).points = std::move(pts);
    HMdlContext* c = Mdl_New();
    EXPECT_TRUE(Mdl_Begin(c, o, 0));
    for (const auto& f : faces)
      EXPECT_TRUE(Mdl_MakePolygonFromIndices(c, o, f.data(), static_cast<int32_t>(f.size()), 0));
    EXPECT_TRUE(Mdl_Apply(c, o, 1, 0));
    Mdl_FreeAndClear(&c);
    owned_.push_back(o);
    return o;
  }
  // Runs the extrude command on o with key 2032 set from keepBottom and key 2033 from offset, and
  // returns whether the host reports success.
  bool Run(HNode* o, bool keepBottom, double offset) {
    hostapi::Settings options;
    Cfg_SetBool(options.get(), 2032, keepBottom);
    Cfg_SetFloat(options.get(), 2033, offset);
    HCommandRecord r{kExtrude, 2, nullptr, o, options.get(), nullptr, nullptr};
    return Sys_RunObjectCommand(&r);
  }
  void TearDown() override {
    for (HNode*& o : owned_) Node_FreeAndClear(&o);
    HostFixture::TearDown();
  }
  host::NodeBody& Body(HNode* o) { return host::objectOf(o); }
  std::vector<HNode*> owned_;
};

TEST_F(Extrude, TheCapFollowsTheOldPointsAndSideQuadsCloseTheBorder) {
  // Seen from +Y the loop runs clockwise: its normal is -Y.
  HNode* o = Mesh({{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}, {{0, 1, 2, 3}});
  // An offset of 10 along the -Y normal puts every copy at y = -10. Copies 4..7 follow the order
  // of points 0..3, so copy i sits straight below point i - 4.
  ASSERT_TRUE(Run(o, true, 10.0));
  const host::NodeBody& b = Body(o);
  ASSERT_EQ(b.points.size(), 8u);
  for (size_t i = 4; i < 8; ++i) {
    EXPECT_EQ(b.points[i].x, b.points[i - 4].x);
    EXPECT_EQ(b.points[i].y, -10.0);
    EXPECT_EQ(b.points[i].z, b.points[i - 4].z);
  }
  ASSERT_EQ(b.polygons.size(), 6u) << "cap, reversed bottom, four sides";
  // The cap is stored first and starts at copy 4, and the reversed bottom comes second, starting
  // at 3. The first side quad starts at 0 and has copy 5, the copy of point 1, as its third
  // corner.
  EXPECT_EQ(b.polygons[0].a, 4);
  EXPECT_EQ(b.polygons[1].a, 3) << "the bottom runs the other way";
  EXPECT_EQ(b.polygons[2].a, 0);
  EXPECT_EQ(b.polygons[2].c, 5);
}

TEST_F(Extrude, OnlyTheSelectedFacesMoveAndTheBottomGoesWithoutOption2032) {
  // Two quads sharing the edge 1-4.
  HNode* o = Mesh({{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}, {2, 0, 0}, {2, 0, 1}}, {{0, 1, 2, 3}, {1, 4, 5, 2}});
  // Only the second quad (1, 4, 5, 2) is selected, so only points 1, 2, 4 and 5 get copies,
  // numbered 6 to 9. With offset 0 they sit on the originals: copy 6 of point 1 has x 1, and copy
  // 8 of point 4 has x 2.
  Body(o).polygonSelection = {1};
  ASSERT_TRUE(Run(o, false, 0.0));
  const host::NodeBody& b = Body(o);
  ASSERT_EQ(b.points.size(), 10u) << "copies of points 1, 2, 4, 5 in ascending order";
  EXPECT_EQ(b.points[6].x, 1.0);
  EXPECT_EQ(b.points[8].x, 2.0);
  EXPECT_EQ(b.polygons.size(), 6u) << "the untouched quad, the moved one, four sides";
}

TEST_F(Extrude, NgonQueriesTranslateThePolygonsOfAFiveCornerFace) {
  HNode* o = Mesh({{0, 0, 0}, {2, 0, 0}, {3, 0, 1}, {1, 0, 3}, {-1, 0, 1}}, {{0, 1, 2, 3, 4}});
  // The five-corner face is stored as three polygons.
  ASSERT_EQ(Body(o).polygons.size(), 3u);
  HNgonTable* table = Obj_Call1048(o);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(Obj_Call1016(o), 1);
  int32_t count = 0;
  int32_t* map = nullptr;
  // The map has one entry per polygon, three in all; only the third is checked here, and it gives
  // 0.
  ASSERT_TRUE(Obj_Call992(o, &count, &map));
  ASSERT_EQ(count, 3);
  EXPECT_EQ(map[2], 0);
  int32_t** lists = nullptr;
  ASSERT_TRUE(Obj_Call1000(o, count, map, &lists));
  ASSERT_NE(lists[0], nullptr);
  EXPECT_EQ(lists[0][0], 0);
  EXPECT_EQ(lists[0][1], 0) << "the n-gon's first polygon stands for it";
  EXPECT_EQ(lists[1], nullptr);
  EXPECT_EQ(Ngon_Call96(table, 1, -1), 0);
  // The caller owns every non-null list, the list array and the map, and frees them in that order.
  for (int32_t i = 0; i < count; ++i) {
    void* entry = lists[i];
    if (entry != nullptr) Mem_FreeAndClear(&entry);
  }
  void* block = lists;
  Mem_FreeAndClear(&block);
  block = map;
  Mem_FreeAndClear(&block);
  // Extruding the pentagon copies all five of its points, which gives 10.
  ASSERT_TRUE(Run(o, true, 5.0));
  EXPECT_EQ(Body(o).points.size(), 10u);
  EXPECT_EQ(Body(o).ngons.size(), 2u) << "cap and bottom stay n-gons";
}

TEST_F(Extrude, FailsOnObjectsWithoutFacesAndOnOtherTypes) {
  // A polygon object with a point but no faces fails, and so does a null object, which also has no
  // n-gon table.
  HNode* empty = Mesh({{0, 0, 0}}, {});
  EXPECT_FALSE(Run(empty, true, 0.0));
  HNode* null = Obj_New(hostapi::HostObj_Null);
  owned_.push_back(null);
  EXPECT_FALSE(Run(null, true, 0.0));
  EXPECT_EQ(Obj_Call1048(null), nullptr);
  // Takes the errors left by the failed runs out of the host.
  host_.takeErrors();
}

}  // namespace
