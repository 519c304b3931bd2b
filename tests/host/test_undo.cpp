// Undo and redo of the kinds the tools record: 44 new element, 40 change,
// 45 taken out or replaced; groups as one step.
#include "host/scenequery.h"
#include "hostapi/ids.h"
#include "hostapi/values.h"
#include "support/host_fixture.h"

namespace {

using UndoTest = mvtest::HostFixture;

// Creates an object of the given type with the given name; it is not yet in the document, so each
// caller decides where it goes and when the undo record is taken.
HNode* named(int32_t type, const char* name) {
  HNode* o = Obj_New(type);
  hostapi::Text t(name);
  Node_SetName(o, t.get());
  return o;
}

// Renders the scene as text: top-level elements are separated by spaces, and each element's
// children follow it in parentheses, comma-separated, recursively. For example, A with child B
// plus a separate C gives "A(B) C", and an empty scene gives "".
std::string layout(host::Host& h) {
  host::SceneQuery q(h);
  // Held in a std::function so the lambda can call itself by reference for nested children.
  std::function<std::string(HNode*)> one = [&](HNode* o) {
    std::string s = q.name(o);
    auto kids = q.children(o);
    if (!kids.empty()) {
      s += "(";
      // A comma goes before every child except the first.
      for (size_t i = 0; i < kids.size(); ++i) s += (i ? "," : "") + one(kids[i]);
      s += ")";
    }
    return s;
  };
  std::string out;
  for (HNode* o : q.topLevel()) out += (out.empty() ? "" : " ") + one(o);
  return out;
}

TEST_F(UndoTest, NewElementUndoneAndRedone) {
  HDoc* doc = host_.document();
  host::SceneQuery q(host_);
  HNode* cube = named(hostapi::HostObj_Cube, "Cube#");
  HNode* tag = Tag_New(hostapi::HostTag_Smoothing);
  Obj_AttachTag(cube, tag, nullptr);
  Doc_RecordUndo(doc, 44, cube);  // recorded before the insertion, as the tools do
  Doc_AddObject(doc, cube, nullptr, nullptr, 0);
  // This setting changes after the record is taken, yet the redo check below reads y back as 20,
  // so the change must come back through undo and redo.
  Cfg_SetVector(Node_GetSettings(cube), 1100, {10, 20, 30});
  // A single record with no open group counts as one step.
  EXPECT_EQ(q.undoDepth(), 1u);

  ASSERT_TRUE(q.undo());
  EXPECT_EQ(layout(host_), "");
  EXPECT_EQ(q.redoDepth(), 1u);
  ASSERT_TRUE(q.redo());
  HNode* back = q.find("Cube#");
  ASSERT_NE(back, nullptr);
  EXPECT_DOUBLE_EQ(q.paramVector(back, 1100).y, 20);
  EXPECT_EQ(q.tags(back).size(), 1u);
  ASSERT_TRUE(q.undo());
  EXPECT_EQ(layout(host_), "");
  // The only step is undone again, so nothing remains and undo reports false.
  EXPECT_FALSE(q.undo());
}

TEST_F(UndoTest, ChangeRestoresContentAndPlace) {
  HDoc* doc = host_.document();
  host::SceneQuery q(host_);
  HNode* a = named(hostapi::HostObj_Cube, "A");
  HNode* b = named(hostapi::HostObj_Cube, "B");
  Doc_AddObject(doc, a, nullptr, nullptr, 0);
  Doc_AddObject(doc, b, nullptr, a, 0);
  HMat m{{5, 6, 7}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  Obj_SetGlobalMatrix(b, &m);

  // The "insert as parent" pattern: 44 for the new object, 40 for the
  // active one that becomes its child, each its own step.
  HNode* n = named(hostapi::HostObj_Cube, "N");
  // Undo runs these in reverse: the change to B first, then the new N.
  Doc_RecordUndo(doc, 44, n);
  Doc_RecordUndo(doc, 40, b);
  Node_InsertBefore(n, b);
  Node_Remove(b);
  // B goes back in under N; the change recorded before the move is what lets undo put B back at
  // top level with its old name and matrix.
  Doc_AddObject(doc, b, n, nullptr, 0);
  hostapi::Text renamed("B2");
  Node_SetName(b, renamed.get());
  HMat moved{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  Obj_SetGlobalMatrix(b, &moved);
  EXPECT_EQ(layout(host_), "A N(B2)");
  EXPECT_EQ(q.undoDepth(), 2u);

  ASSERT_TRUE(q.undo());  // the change
  EXPECT_EQ(layout(host_), "A B N");
  // The same pointer comes back, so undoing a change restores the existing element rather than a
  // new one.
  EXPECT_EQ(q.find("B"), b);  // restored in place: the same element
  EXPECT_DOUBLE_EQ(q.globalMatrix(b).off.z, 7);
  ASSERT_TRUE(q.undo());  // the new element
  EXPECT_EQ(layout(host_), "A B");
  ASSERT_TRUE(q.redo());
  ASSERT_TRUE(q.redo());
  EXPECT_EQ(layout(host_), "A N(B2)");
  EXPECT_DOUBLE_EQ(q.globalMatrix(q.find("B2")).off.z, 0);
}

TEST_F(UndoTest, TakenOutElementComesBackWithItsChildrenAndTags) {
  HDoc* doc = host_.document();
  host::SceneQuery q(host_);
  HNode* t = named(hostapi::HostObj_Polygon, "Target");
  HNode* kid = named(hostapi::HostObj_Null, "Kid");
  Doc_AddObject(doc, t, nullptr, nullptr, 0);
  Node_InsertUnderLast(kid, t);
  Obj_AttachTag(t, Tag_New(hostapi::HostTag_Smoothing), nullptr);
  HNode* after = named(hostapi::HostObj_Null, "After");
  Doc_AddObject(doc, after, nullptr, t, 0);

  // The group merges the removal and the insertion into one step, as the depth check below
  // expects.
  Doc_OpenUndoGroup(doc);
  Doc_RecordUndo(doc, 45, t);
  Node_Remove(t);
  // Target is freed and its pointer cleared, so only the recorded removal can bring it back; the
  // test then finds it by name, with its child and tag.
  Node_FreeAndClear(&t);
  HNode* result = named(hostapi::HostObj_Polygon, "Result");
  Doc_RecordUndo(doc, 44, result);
  Doc_AddObject(doc, result, nullptr, nullptr, 0);
  Doc_CloseUndoGroup(doc);
  EXPECT_EQ(q.undoDepth(), 1u);  // one group, one step
  EXPECT_EQ(layout(host_), "Result After");

  ASSERT_TRUE(q.undo());
  EXPECT_EQ(layout(host_), "Target(Kid) After");
  EXPECT_EQ(q.tags(q.find("Target")).size(), 1u);
  ASSERT_TRUE(q.redo());
  EXPECT_EQ(layout(host_), "Result After");
  ASSERT_TRUE(q.undo());
  EXPECT_EQ(layout(host_), "Target(Kid) After");
}

TEST_F(UndoTest, RedoOfAStepThatMovedChildrenIntoANewElementKeepsThem) {
  // The combine pattern: the target's change recorded, a new result put in
  // its place, the target's children moved under the result, the target
  // freed, the result recorded as new; one group.
  HDoc* doc = host_.document();
  host::SceneQuery q(host_);
  HNode* t = named(hostapi::HostObj_Polygon, "Target");
  Doc_AddObject(doc, t, nullptr, nullptr, 0);
  for (const char* name : {"Kid1", "Kid2"}) Node_InsertUnderLast(named(hostapi::HostObj_Null, name), t);
  Node_InsertUnderLast(named(hostapi::HostObj_Null, "Grandkid"), q.find("Kid2"));

  Doc_OpenUndoGroup(doc);
  Doc_RecordUndo(doc, 40, t);
  HNode* r = named(hostapi::HostObj_Polygon, "Result");
  Node_InsertBefore(r, t);
  // Takes the first child until none remain, removing each before it goes under r, so Kid1 stays
  // before Kid2 and Grandkid moves along with Kid2.
  while (HNode* kid = Node_FirstChild(t)) {
    Node_Remove(kid);
    Node_InsertUnderLast(kid, r);
  }
  Node_Remove(t);
  Node_FreeAndClear(&t);
  // Unlike the other new-element records, this one is taken after the result is already placed and
  // holds the children.
  Doc_RecordUndo(doc, 44, r);
  Doc_CloseUndoGroup(doc);
  const std::string combined = "Result(Kid1,Kid2(Grandkid))";
  EXPECT_EQ(layout(host_), combined);

  // Two rounds show that a redone state can be undone and redone again with the same layouts.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(q.undo());
    EXPECT_EQ(layout(host_), "Target(Kid1,Kid2(Grandkid))");
    ASSERT_TRUE(q.redo());
    EXPECT_EQ(layout(host_), combined) << "the children come along with the redone result";
  }
  // No errors are reported across the repeated undo and redo.
  EXPECT_TRUE(host_.errors().empty());
}

TEST_F(UndoTest, NewStepClearsRedoAndUnbalancedGroupsAreErrors) {
  HDoc* doc = host_.document();
  host::SceneQuery q(host_);
  HNode* a = named(hostapi::HostObj_Cube, "A");
  Doc_RecordUndo(doc, 44, a);
  Doc_AddObject(doc, a, nullptr, nullptr, 0);
  ASSERT_TRUE(q.undo());
  HNode* b = named(hostapi::HostObj_Cube, "B");
  Doc_RecordUndo(doc, 44, b);
  Doc_AddObject(doc, b, nullptr, nullptr, 0);
  // A new step after an undo drops the pending redo of A.
  EXPECT_EQ(q.redoDepth(), 0u);
  // No group is open, so this close is unbalanced; exactly one error is expected, and takeErrors
  // clears the list.
  Doc_CloseUndoGroup(doc);
  EXPECT_EQ(host_.takeErrors().size(), 1u);
  // An empty group records nothing.
  Doc_OpenUndoGroup(doc);
  Doc_CloseUndoGroup(doc);
  // Only B's step remains, since the empty group adds nothing and A's undone step was discarded.
  EXPECT_EQ(q.undoDepth(), 1u);
}

}  // namespace
