// Point, edge and polygon selections of polygon objects (the NgonData_
// operations over the handles of Obj_NgonDataOf, Obj_Call840, Obj_Call520),
// the edit mode and the selections a test or a session sets.
#include <string>
#include <vector>

#include "host/scenequery.h"
#include "host/selections.h"
#include "host/views.h"
#include "hostapi/ids.h"
#include "hostapi/values.h"
#include "support/host_fixture.h"

namespace {

using host::selections::Elements;

class SelectionTest : public mvtest::HostFixture {
 protected:
  /// A polygon object in the document: two quads side by side.
  HNode* AddMesh() {
    HNode* o = Obj_New(hostapi::HostObj_Polygon);
    Doc_AddObject(host_.document(), o, nullptr, nullptr, 0);
    host::views::setPolygonObject(o, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 0, 1}, {1, 0, 1}, {2, 0, 1}},
                                  {{0, 1, 4, 3}, {1, 2, 5, 4}});
    return o;
  }

  /// Every run NgonData_NextEdge yields below max.
  static std::vector<std::pair<int32_t, int32_t>> Runs(HSelection* s, int32_t max) {
    std::vector<std::pair<int32_t, int32_t>> out;
    int32_t seg = 0, first = -1, last = -1;
    while (NgonData_NextEdge(s, &seg, max, &first, &last)) {
      out.emplace_back(first, last);
      if (out.size() > 100) break;  // a walk that never ends is a failure, not a hang
    }
    return out;
  }
};

TEST_F(SelectionTest, EachPolygonObjectHasThreeSeparateSelectionsOtherObjectsNone) {
  HNode* mesh = AddMesh();
  HSelection* points = Obj_NgonDataOf(mesh);
  HSelection* polygons = Obj_Call520(mesh);
  HSelection* edges = Obj_Call840(mesh);
  ASSERT_NE(points, nullptr);
  ASSERT_NE(polygons, nullptr);
  ASSERT_NE(edges, nullptr);
  EXPECT_NE(points, polygons);
  EXPECT_NE(points, edges);
  EXPECT_NE(edges, polygons);
  // The same selection asked for twice is the same handle.
  EXPECT_EQ(Obj_NgonDataOf(mesh), points);

  NgonData_AddEdge(points, 4);
  NgonData_AddEdge(edges, 5);
  NgonData_AddEdge(polygons, 1);
  EXPECT_EQ(host::selections::selected(mesh, Elements::Points), std::vector<int32_t>{4});
  EXPECT_EQ(host::selections::selected(mesh, Elements::Edges), std::vector<int32_t>{5});
  EXPECT_EQ(host::selections::selected(mesh, Elements::Polygons), std::vector<int32_t>{1});

  HNode* null = Obj_New(hostapi::HostObj_Null);
  HNode* cube = Obj_New(hostapi::HostObj_Cube);
  EXPECT_EQ(Obj_NgonDataOf(null), nullptr);
  EXPECT_EQ(Obj_Call520(cube), nullptr);
  EXPECT_EQ(Obj_Call840(cube), nullptr);
  Node_FreeAndClear(&null);
  Node_FreeAndClear(&cube);
}

TEST_F(SelectionTest, SelectCountTestRangeAndDeselect) {
  HSelection* s = Obj_NgonDataOf(AddMesh());
  EXPECT_EQ(NgonData_IsValid(s), 0);
  NgonData_AddEdge(s, 3);
  NgonData_AddEdge(s, 3);  // a set: selecting twice counts once
  EXPECT_TRUE(NgonData_Call40(s, 7, 9));
  EXPECT_EQ(NgonData_IsValid(s), 4);
  for (int32_t i : {3, 7, 8, 9}) EXPECT_TRUE(NgonData_IsSelected(s, i)) << i;
  for (int32_t i : {0, 4, 6, 10, -1}) EXPECT_FALSE(NgonData_IsSelected(s, i)) << i;
  EXPECT_TRUE(NgonData_Call40(s, 20, 19));  // an empty range selects nothing
  EXPECT_EQ(NgonData_IsValid(s), 4);
  NgonData_Call56(s);
  EXPECT_EQ(NgonData_IsValid(s), 0);
  EXPECT_TRUE(Runs(s, 100).empty());
}

TEST_F(SelectionTest, RunsOfConsecutiveIndicesAreClippedBelowMax) {
  struct Case {
    std::vector<int32_t> selected;
    int32_t max;
    std::vector<std::pair<int32_t, int32_t>> runs;
  };
  const std::vector<Case> cases = {
      {{}, 10, {}},
      {{0}, 10, {{0, 0}}},
      {{1, 2, 3, 7, 9}, 10, {{1, 3}, {7, 7}, {9, 9}}},
      {{1, 2, 3, 7, 9, 10, 11}, 10, {{1, 3}, {7, 7}, {9, 9}}},  // 10 and 11 lie beyond
      {{4, 5, 6, 7}, 6, {{4, 5}}},                             // a run cut by max
      {{4, 5}, 4, {}},                                         // everything beyond
      {{2, 3}, 0, {}},
  };
  HNode* mesh = AddMesh();
  for (const Case& c : cases) {
    ASSERT_TRUE(host::selections::select(mesh, Elements::Edges, c.selected));
    EXPECT_EQ(Runs(Obj_Call840(mesh), c.max), c.runs) << "max " << c.max << ", " << c.selected.size() << " selected";
  }
  // A negative run number yields nothing.
  int32_t seg = -1, first = 0, last = 0;
  EXPECT_FALSE(NgonData_NextEdge(Obj_Call840(mesh), &seg, 10, &first, &last));
}

TEST_F(SelectionTest, MisuseIsAHostErrorWithANeutralAnswer) {
  HNode* mesh = AddMesh();
  HSelection* s = Obj_NgonDataOf(mesh);
  NgonData_AddEdge(s, -2);
  EXPECT_EQ(host_.takeErrors().size(), 1u);
  EXPECT_EQ(NgonData_IsValid(s), 0);
  NgonData_Call40(s, -1, 3);
  EXPECT_EQ(host_.takeErrors().size(), 1u);
  int32_t seg = 0;
  EXPECT_FALSE(NgonData_NextEdge(s, &seg, 10, nullptr, nullptr));
  EXPECT_EQ(host_.takeErrors().size(), 1u);

  // A handle that is not a selection, and a selection of a freed object.
  EXPECT_EQ(NgonData_IsValid(reinterpret_cast<HSelection*>(mesh)), 0);
  EXPECT_EQ(host_.takeErrors().size(), 1u);
  Node_Remove(mesh);
  Node_FreeAndClear(&mesh);
  EXPECT_EQ(NgonData_IsValid(s), 0);
  EXPECT_FALSE(NgonData_IsSelected(s, 0));
  EXPECT_EQ(host_.takeErrors().size(), 2u);
}

TEST_F(SelectionTest, SelectionsFollowUndoAndTheEditModeIsDocumentParameter1019) {
  HNode* mesh = AddMesh();
  EXPECT_EQ(Doc_GetEditMode(host_.document()), 1);
  for (int32_t mode : {5, 6, 7, 1}) {
    ASSERT_TRUE(host::selections::setEditMode(host_, mode));
    EXPECT_EQ(Doc_GetEditMode(host_.document()), mode);
    EXPECT_EQ(host::selections::editMode(host_), mode);
  }
  // A changed selection comes back with the undo of a change.
  host::selections::select(mesh, Elements::Polygons, {0});
  Doc_RecordUndo(host_.document(), 40, mesh);
  NgonData_AddEdge(Obj_Call520(mesh), 1);
  EXPECT_EQ(NgonData_IsValid(Obj_Call520(mesh)), 2);
  host::SceneQuery q(host_);
  ASSERT_TRUE(q.undo());
  EXPECT_EQ(host::selections::selected(mesh, Elements::Polygons), std::vector<int32_t>{0});
  // The facet refuses other types and negative indices.
  HNode* null = Obj_New(hostapi::HostObj_Null);
  EXPECT_FALSE(host::selections::select(null, Elements::Points, {0}));
  EXPECT_FALSE(host::selections::select(mesh, Elements::Points, {1, -1}));
  Node_FreeAndClear(&null);
}

}  // namespace
