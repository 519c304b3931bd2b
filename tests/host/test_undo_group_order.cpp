// Undo of one group whose entries depend on their order: an element
// recorded twice (its state before the group must win over the state
// between the two records), and a parent and its child taken out one after
// the other (the parent must be back before its child goes under it). An
// undo restores exactly the document as it was before the group; a redo
// brings the group's end state back.
#include <functional>
#include <string>

#include "host/scenequery.h"
#include "hostapi/ids.h"
#include "hostapi/values.h"
#include "support/host_fixture.h"

namespace {

using UndoGroupOrder = mvtest::HostFixture;

HNode* Named(int32_t type, const char* name) {
  HNode* o = Obj_New(type);
  hostapi::Text t(name);
  Node_SetName(o, t.get());
  return o;
}

void Rename(HNode* o, const char* name) {
  hostapi::Text t(name);
  Node_SetName(o, t.get());
}

HMat At(double x, double y, double z) { return {{x, y, z}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}; }

/// The tree as text: names, children in brackets, each object's world
/// position, one parameter vector and its tag count.
std::string Describe(host::Host& h) {
  host::SceneQuery q(h);
  std::function<std::string(HNode*)> one = [&](HNode* o) {
    const HVec3 p = q.globalMatrix(o).off;
    const HVec3 v = q.paramVector(o, 1100);
    std::string s = q.name(o) + "@" + std::to_string(p.x) + "," + std::to_string(p.y) + "," + std::to_string(p.z) +
                    "[" + std::to_string(v.x) + "," + std::to_string(v.y) + "," + std::to_string(v.z) + "]" + "t" +
                    std::to_string(q.tags(o).size());
    const auto kids = q.children(o);
    if (!kids.empty()) {
      s += "(";
      for (size_t i = 0; i < kids.size(); ++i) s += (i ? "," : "") + one(kids[i]);
      s += ")";
    }
    return s;
  };
  std::string out;
  for (HNode* o : q.topLevel()) out += (out.empty() ? "" : " ") + one(o);
  return out;
}

/// Undo and redo twice each: the state before and after the group, exactly.
void ExpectUndoRedo(host::Host& h, const std::string& before, const std::string& after) {
  host::SceneQuery q(h);
  EXPECT_EQ(q.undoDepth(), 1u) << "the group is one step";
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(q.undo());
    EXPECT_EQ(Describe(h), before);
    ASSERT_TRUE(q.redo());
    EXPECT_EQ(Describe(h), after);
  }
}

TEST_F(UndoGroupOrder, AnElementChangedTwiceInOneGroupComesBackAsBeforeTheGroup) {
  HDoc* doc = host_.document();
  host::SceneQuery q(host_);
  HNode* first = Named(hostapi::HostObj_Cube, "First");
  HNode* a = Named(hostapi::HostObj_Cube, "A");
  HNode* last = Named(hostapi::HostObj_Cube, "Last");
  Doc_AddObject(doc, first, nullptr, nullptr, 0);
  Doc_AddObject(doc, a, nullptr, first, 0);
  Doc_AddObject(doc, last, nullptr, a, 0);
  const HMat start = At(1, 2, 3);
  Obj_SetGlobalMatrix(a, &start);
  Cfg_SetVector(Node_GetSettings(a), 1100, {10, 20, 30});
  const std::string before = Describe(host_);

  Doc_OpenUndoGroup(doc);
  Doc_RecordUndo(doc, 40, a);
  Rename(a, "A1");
  Cfg_SetVector(Node_GetSettings(a), 1100, {40, 50, 60});
  const HMat middle = At(4, 5, 6);
  Obj_SetGlobalMatrix(a, &middle);
  Obj_AttachTag(a, Tag_New(hostapi::HostTag_Smoothing), nullptr);
  Doc_RecordUndo(doc, 40, a);
  Rename(a, "A2");
  Cfg_SetVector(Node_GetSettings(a), 1100, {70, 80, 90});
  // Moved to the end of the list as well.
  Node_Remove(a);
  Doc_AddObject(doc, a, nullptr, last, 0);
  const HMat end = At(7, 8, 9);
  Obj_SetGlobalMatrix(a, &end);
  Doc_CloseUndoGroup(doc);
  const std::string after = Describe(host_);
  ASSERT_NE(before, after);

  ExpectUndoRedo(host_, before, after);
  EXPECT_TRUE(host_.errors().empty());
}

TEST_F(UndoGroupOrder, AParentAndItsChildTakenOutInOneGroupComeBackTogether) {
  HDoc* doc = host_.document();
  HNode* before1 = Named(hostapi::HostObj_Null, "Before");
  HNode* parent = Named(hostapi::HostObj_Polygon, "Parent");
  HNode* child = Named(hostapi::HostObj_Null, "Child");
  HNode* grandchild = Named(hostapi::HostObj_Null, "Grandchild");
  HNode* after1 = Named(hostapi::HostObj_Null, "After");
  Doc_AddObject(doc, before1, nullptr, nullptr, 0);
  Doc_AddObject(doc, parent, nullptr, before1, 0);
  Doc_AddObject(doc, after1, nullptr, parent, 0);
  Node_InsertUnderLast(Named(hostapi::HostObj_Null, "Sibling"), parent);
  Node_InsertUnderLast(child, parent);
  Node_InsertUnderLast(grandchild, child);
  const HMat p = At(100, 0, 0);
  const HMat c = At(110, 5, 0);
  Obj_SetGlobalMatrix(parent, &p);
  Obj_SetGlobalMatrix(child, &c);
  Obj_AttachTag(child, Tag_New(hostapi::HostTag_Smoothing), nullptr);
  Cfg_SetVector(Node_GetSettings(child), 1100, {1, 2, 3});
  const std::string before = Describe(host_);

  // The child first, then its parent: undone in the other order, the
  // parent is back when the child goes under it.
  Doc_OpenUndoGroup(doc);
  Doc_RecordUndo(doc, 45, child);
  Node_Remove(child);
  Node_FreeAndClear(&child);
  Doc_RecordUndo(doc, 45, parent);
  Node_Remove(parent);
  Node_FreeAndClear(&parent);
  Doc_CloseUndoGroup(doc);
  const std::string after = Describe(host_);
  EXPECT_EQ(host::SceneQuery(host_).topLevel().size(), 2u);

  ExpectUndoRedo(host_, before, after);
  EXPECT_TRUE(host_.errors().empty()) << ::testing::PrintToString(host_.errors());
}

}  // namespace
