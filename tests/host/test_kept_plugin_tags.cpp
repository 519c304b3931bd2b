// The plug-in tags a document keeps as tags and the objects that carry them
// come and go: after every kind of edit they are the tags a walk of the
// whole tree finds, in its order, and the execution pass runs them in that
// order (stably sorted by priority); an evaluation or a draw pass after a
// change walks no element of the tree, however many the document holds;
// and the module's height tag is still evaluated after an undo, a redo, a
// clone, a deletion and a re-parenting.
#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/edits.h"
#include "host/events.h"
#include "host/scenequery.h"
#include "hostapi/ids.h"
#include "scene/scene.h"
#include "session.h"
#include "support/host_fixture.h"
#include "support/session_text.h"
#include "support/testplug.h"

namespace {

class KeptPluginTags : public mvtest::HostFixture {
 protected:
  KeptPluginTags() { testplug::install(); }
  void TearDown() override {
    // Module-side objects die while the table still reaches the host.
    host::resetSessionDocument();
    testplug::uninstall();
    mvtest::HostFixture::TearDown();
  }

  host::DocBody* Doc() const { return &host::docOf(host_.document()); }

  /// A free null named `name` with `tags` test tags.
  static HNode* Tagged(const std::string& name, int tags = 1) {
    HNode* o = Obj_New(hostapi::HostObj_Null);
    const hostapi::Text t(name.c_str());
    Node_SetName(o, t.get());
    for (int i = 0; i < tags; ++i) Node_InsertTag(o, Tag_New(testplug::kTagId));
    return o;
  }
  HNode* Find(const std::string& name) { return host::SceneQuery(host_).find(name); }
  static HNode* FirstTag(HNode* o) { return Obj_FindTag(o, testplug::kTagId); }
  static void Free(HNode* n) {
    Node_Remove(n);
    Node_FreeAndClear2(&n);
  }

  /// The plug-in tags of the document as a walk of its tree meets them:
  /// each object, then its tags in their list's order, then the objects
  /// below it (every plug-in tag here is the test tag).
  std::vector<host::NodeBody*> Walk() {
    std::vector<host::NodeBody*> out;
    const auto walk = [&](auto&& self, HNode* o) -> void {
      for (; o != nullptr; o = Node_Next(o)) {
        for (HNode* t = Obj_FirstTag(o); t != nullptr; t = Node_Next(t))
          if (Node_GetType(t) == testplug::kTagId) out.push_back(&host::tagOf(t));
        self(self, Node_FirstChild(o));
      }
    };
    walk(walk, Doc_FirstObject(host_.document()));
    return out;
  }

  /// The executions of the walk's tags in its order, each at priority 0.
  std::vector<std::string> WalkAtPriorityZero() {
    std::vector<std::string> out;
    for (host::NodeBody* t : Walk()) out.push_back("execute " + t->tagOwner->name + " 0");
    return out;
  }

  static std::vector<std::string> Executions() {
    std::vector<std::string> out;
    for (const std::string& e : testplug::tagLog().events)
      if (e.rfind("execute ", 0) == 0) out.push_back(e);
    return out;
  }

  /// A fresh document:
  ///   A (1 tag)          B (1 tag)               C (no tag)   Z (1 tag)
  ///     A1 (1 tag)         B1 (1 tag)              C1 (1 tag)
  ///                        B2 (2 tags)
  ///                          B21 (1 tag)
  void FreshDocument() {
    host::resetSessionDocument();
    HDoc* doc = host_.document();
    HNode* a = Tagged("A");
    Doc_AddObject(doc, a, nullptr, nullptr, 0);
    Node_InsertUnderLast(Tagged("A1"), a);
    HNode* b = Tagged("B");
    Doc_AddObject(doc, b, nullptr, a, 0);
    Node_InsertUnderLast(Tagged("B1"), b);
    HNode* b2 = Tagged("B2", 2);
    Node_InsertUnderLast(b2, b);
    Node_InsertUnderLast(Tagged("B21"), b2);
    HNode* c = Tagged("C", 0);
    Doc_AddObject(doc, c, nullptr, b, 0);
    Node_InsertUnderLast(Tagged("C1"), c);
    Doc_AddObject(doc, Tagged("Z"), nullptr, c, 0);
  }

  host::Events events_{host_};
};

/// One kind of edit: its steps, each followed by the checks, on a fresh
/// document; `executions`, where given, is what the pass runs after the
/// last step (otherwise the walk's tags in its order).
struct Edit {
  const char* what;
  std::vector<std::function<void(HDoc*)>> steps;
  std::vector<std::string> executions = {};
};

TEST_F(KeptPluginTags, AfterEveryKindOfEditTheKeptTagsAreThoseAWalkFindsAndRunInItsOrder) {
  HNode* held = nullptr;  // an element a row's step takes out for its next step
  const auto setPriority = [](HNode* tag, int32_t priority) {
    host::paramsOf(tag).set(hostapi::HostParam_TagPriority, HPriority{{0, 0, priority, 0}});
  };
  const auto record = [](HDoc* doc, int32_t kind, HNode* n) { Doc_RecordUndo(doc, kind, n); };
  const Edit edits[] = {
      {"objects with tags added at the top level: first, after another, last",
       {[](HDoc* doc) {
         Doc_AddObject(doc, Tagged("N1"), nullptr, nullptr, 0);
         Doc_AddObject(doc, Tagged("N2", 2), nullptr, Doc_FirstObject(doc), 0);
         HNode* last = Doc_FirstObject(doc);
         while (Node_Next(last) != nullptr) last = Node_Next(last);
         Doc_AddObject(doc, Tagged("N3"), nullptr, last, 0);
         Doc_AddObject(doc, Obj_New(hostapi::HostObj_Null), nullptr, nullptr, 0);  // no tags
       }}},
      {"objects with tags put under a parent: first, after a child, last, under a new child",
       {[this](HDoc* doc) {
         HNode* b = Find("B");
         Doc_AddObject(doc, Tagged("B0"), b, nullptr, 0);
         Doc_AddObject(doc, Tagged("B15"), b, Find("B1"), 0);
         HNode* b3 = Tagged("B3");
         Node_InsertUnderLast(b3, b);
         Node_PlaceUnder(b3, Tagged("B31", 3), nullptr, nullptr);
       }}},
      {"objects with tags put beside others, before and after",
       {[this](HDoc*) {
         Node_InsertBefore(Tagged("B05"), Find("B1"));
         Node_InsertAfter(Tagged("A5"), Find("A"));
         Node_InsertBefore(Tagged("Y"), Find("Z"));
       }}},
      {"a free parent with tagged children and tags below them put in",
       {[this](HDoc* doc) {
         HNode* p = Tagged("P", 0);
         HNode* p1 = Tagged("P1");
         Node_InsertUnderLast(p1, p);
         Node_InsertUnderLast(Tagged("P11", 2), p1);
         Node_InsertUnderLast(Tagged("P2"), p);
         Doc_AddObject(doc, p, nullptr, Find("B"), 0);
       }}},
      {"tags attached first, after a tag, before a tag, last, to an object without tags",
       {[this](HDoc*) {
         HNode* b2 = Find("B2");
         HNode* first = Tag_New(testplug::kTagId);
         Obj_AttachTag(b2, first, nullptr);
         Obj_AttachTag(b2, Tag_New(testplug::kTagId), first);
         Node_InsertBefore(Tag_New(testplug::kTagId), first);
         Node_InsertAfter(Tag_New(testplug::kTagId), first);
         Obj_CreateAttachedTag(Find("C"), testplug::kTagId);
         Node_InsertTag(Find("B1"), Tag_New(testplug::kTagId));
       }}},
      {"a host's own tag attached (not a plug-in's)",
       {[this](HDoc*) {
         Obj_CreateAttachedTag(Find("A"), hostapi::HostTag_Smoothing);
         Node_InsertTag(Find("C"), Tag_New(hostapi::HostTag_Smoothing));
       }}},
      {"priorities that put tags out of tree order",
       {[this, setPriority](HDoc*) {
         setPriority(FirstTag(Find("Z")), -5);
         setPriority(FirstTag(Find("A")), 7);
         setPriority(FirstTag(Find("B21")), -5);
       }},
       // Tree order within each priority, the lowest first.
       {"execute B21 -5", "execute Z -5", "execute A1 0", "execute B 0", "execute B1 0", "execute B2 0",
        "execute B2 0", "execute C1 0", "execute A 7"}},
      {"a tag taken off its object, then put on another",
       {[this, &held](HDoc*) {
          held = FirstTag(Find("B1"));
          Node_Remove(held);
        },
        [this, &held](HDoc*) {
          Obj_AttachTag(Find("A1"), held, nullptr);
          held = nullptr;
        }}},
      {"a tag freed", {[this](HDoc*) { Free(FirstTag(Find("B21"))); }}},
      {"an object with tags and tagged children taken out, then put back under another object",
       {[this, &held](HDoc*) {
          held = Find("B2");
          Node_Remove(held);
        },
        [this, &held](HDoc* doc) {
          Doc_AddObject(doc, held, Find("A1"), nullptr, 0);
          held = nullptr;
        }}},
      {"an object re-parented keeping its place, and one back to the top",
       {[this](HDoc*) {
         EXPECT_TRUE(host::edits::reparent(host_, Find("B2"), Find("Z")));
         EXPECT_TRUE(host::edits::reparent(host_, Find("B1"), nullptr));
       }}},
      {"an object with tags cloned and the clone put in",
       {[this](HDoc* doc) {
         HNode* clone = Node_Clone(Find("B"), 0, nullptr);
         const hostapi::Text name("B copy");
         Node_SetName(clone, name.get());
         Doc_AddObject(doc, clone, nullptr, Find("A"), 0);
       }}},
      {"an object with tags and a tagged child deleted", {[this](HDoc*) { Free(Find("B2")); }}},
      {"seventy tagged objects put in one after another at one place, and seventy tags",
       {[this](HDoc* doc) {
         HNode* a = Find("A");
         for (int i = 0; i < 70; ++i) Doc_AddObject(doc, Tagged("R" + std::to_string(i)), nullptr, a, 0);
         HNode* b = Find("B");
         for (int i = 0; i < 70; ++i) Node_InsertBefore(Tagged("S" + std::to_string(i)), Node_FirstChild(b));
         HNode* b2 = Find("B2");
         HNode* first = FirstTag(b2);
         for (int i = 0; i < 70; ++i) Obj_AttachTag(b2, Tag_New(testplug::kTagId), first);
       }}},
      {"a change recorded, a tag added, undone (the tag dropped), redone (the tags back)",
       {[this, record](HDoc* doc) {
          HNode* z = Find("Z");
          record(doc, host::UndoKindChange, z);
          Node_InsertTag(z, Tag_New(testplug::kTagId));
          Obj_AttachTag(z, Tag_New(testplug::kTagId), nullptr);
          EXPECT_TRUE(host::undo(&host::docOf(doc)));
        },
        [](HDoc* doc) { EXPECT_TRUE(host::redo(&host::docOf(doc))); }}},
      {"tags put in another order, undone",
       {[this, record](HDoc* doc) {
         HNode* b2 = Find("B2");
         record(doc, host::UndoKindChange, b2);
         HNode* first = FirstTag(b2);
         Node_Remove(first);
         Obj_AttachTag(b2, first, Obj_FirstTag(b2));  // after the other one
         EXPECT_TRUE(host::undo(&host::docOf(doc)));
       }}},
      {"an object recorded before it was put in, its tags put in another order, undone",
       {[this, record](HDoc* doc) {
         HNode* q = Tagged("Q", 3);
         record(doc, host::UndoKindChange, q);
         Doc_AddObject(doc, q, nullptr, Find("C"), 0);
         HNode* first = FirstTag(q);
         Node_Remove(first);
         Node_InsertTag(q, first);
         EXPECT_TRUE(host::undo(&host::docOf(doc)));
       }}},
      {"a tagged object with tagged children deleted, undone, redone, undone",
       {[this, record](HDoc* doc) {
          HNode* b = Find("B");
          record(doc, host::UndoKindTakenOut, b);
          Free(b);
          EXPECT_TRUE(host::undo(&host::docOf(doc)));
        },
        [](HDoc* doc) { EXPECT_TRUE(host::redo(&host::docOf(doc))); },
        [](HDoc* doc) { EXPECT_TRUE(host::undo(&host::docOf(doc))); }}},
      {"a new tagged object undone and redone",
       {[this, record](HDoc* doc) {
          HNode* n = Tagged("New", 2);
          Doc_AddObject(doc, n, nullptr, Find("B"), 0);
          record(doc, host::UndoKindNew, n);
          EXPECT_TRUE(host::undo(&host::docOf(doc)));
        },
        [](HDoc* doc) { EXPECT_TRUE(host::redo(&host::docOf(doc))); }}},
      {"a move of an object undone in one group with a tag's removal",
       {[this, record](HDoc* doc) {
         HNode* b = Find("B");
         HNode* b2 = Find("B2");
         Doc_OpenUndoGroup(doc);
         record(doc, host::UndoKindChange, b2);
         record(doc, host::UndoKindChange, b);
         Node_Remove(b2);
         Doc_AddObject(doc, b2, nullptr, nullptr, 0);
         HNode* tag = FirstTag(b);
         Node_Remove(tag);
         Node_FreeAndClear2(&tag);
         Doc_CloseUndoGroup(doc);
         EXPECT_TRUE(host::undo(&host::docOf(doc)));
       }}},
      {"a tag that frees itself in its execution",
       {[this](HDoc*) {
         testplug::tagLog().selfFreeOn = "A1";
         events_.execute();
         testplug::tagLog().selfFreeOn.clear();
       }}},
      {"a tag that asks to leave after the pass",
       {[this](HDoc*) {
         testplug::tagLog().removeAfterPassOn = "Z";
         events_.execute();
         testplug::tagLog().removeAfterPassOn.clear();
       }}},
      {"a tag removed outside any pass after asking to leave",
       {[this](HDoc*) { Tag_RemoveAfterPass(FirstTag(Find("C1"))); }}},
      {"the document replaced and filled again",
       {[](HDoc*) {
         host::resetSessionDocument();
         HDoc* fresh = host::currentDocument();
         HNode* a = Tagged("F", 2);
         Doc_AddObject(fresh, a, nullptr, nullptr, 0);
         Doc_AddObject(fresh, Tagged("F1"), a, nullptr, 0);
       }}},
  };
  for (const Edit& edit : edits) {
    SCOPED_TRACE(edit.what);
    FreshDocument();
    for (size_t i = 0; i < edit.steps.size(); ++i) {
      SCOPED_TRACE("after step " + std::to_string(i + 1));
      edit.steps[i](host_.document());
      const std::vector<host::NodeBody*> walked = Walk();
      EXPECT_EQ(host::keptPluginTags(Doc()), walked);
      EXPECT_FALSE(walked.empty());
      const std::vector<std::string> expected =
          i + 1 == edit.steps.size() && !edit.executions.empty() ? edit.executions : WalkAtPriorityZero();
      testplug::tagLog().events.clear();
      events_.execute();
      EXPECT_EQ(Executions(), expected);
      events_.redraw();
      EXPECT_EQ(host::keptPluginTags(Doc()), Walk()) << "after the passes";
    }
  }
}

// Debug builds check the tags the document keeps against a walk of its
// tree at every evaluation and draw pass: a list out of step with the tree
// is reported by both passes.
TEST_F(KeptPluginTags, ADebugPassReportsAKeptListOutOfStepWithTheTree) {
  if (!host::checksKeptPluginTags()) GTEST_SKIP() << "the check runs in debug builds only";
  FreshDocument();
  host::NodeBody* tag = &host::tagOf(FirstTag(Find("B1")));
  host::DocBody* doc = Doc();
  ASSERT_EQ(tag->keptBy, doc);
  // The test takes the tag out of the kept list behind the tree's back.
  doc->pluginTags.erase(tag->keptAt);
  tag->keptBy = nullptr;
  const struct {
    const char* what;
    std::function<void()> pass;
  } passes[] = {{"the evaluation", [this] { events_.execute(); }}, {"the draw", [this] { events_.redraw(); }}};
  for (const auto& pass : passes) {
    SCOPED_TRACE(pass.what);
    pass.pass();
    const std::vector<std::string> errors = host_.takeErrors();
    EXPECT_EQ(std::count_if(errors.begin(), errors.end(),
                            [](const std::string& e) {
                              return e.find("the plug-in tags the document keeps differ") != std::string::npos;
                            }),
              1)
        << ::testing::PrintToString(errors);
  }
  // In step again: no report.
  tag->keptAt = doc->pluginTags.insert(tag).first;
  tag->keptBy = doc;
  events_.execute();
  events_.redraw();
  EXPECT_TRUE(host_.errors().empty()) << ::testing::PrintToString(host_.errors());
}

// An update and a redraw after a change beside thousands of objects, some
// of them tagged, find the tags they run without a walk of the tree.
TEST_F(KeptPluginTags, APassAfterAChangeWalksNoElementOfTheTree) {
  HDoc* doc = host_.document();
  HNode* last = nullptr;
  for (int i = 0; i < 2000; ++i) {
    HNode* o = i % 100 == 0 ? Tagged("T" + std::to_string(i)) : Obj_New(hostapi::HostObj_Cube);
    Doc_AddObject(doc, o, nullptr, last, 0);
    last = o;
  }
  const struct {
    const char* what;
    std::function<void()> change;
  } changes[] = {
      {"nothing but an update", [] {}},
      {"an object added", [&] { Doc_AddObject(doc, Obj_New(hostapi::HostObj_Cube), nullptr, last, 0); }},
      {"a tagged object added", [&] { Doc_AddObject(doc, Tagged("New"), nullptr, nullptr, 0); }},
      {"a tag added", [&] { Node_InsertTag(Doc_FirstObject(doc), Tag_New(testplug::kTagId)); }},
  };
  for (const auto& row : changes) {
    SCOPED_TRACE(row.what);
    row.change();
    const uint64_t before = host::state().treeWalks;
    testplug::tagLog().events.clear();
    events_.postChange();
    events_.cycle();
    EXPECT_EQ(host::state().treeWalks - before, 0u) << "walks of the whole tree";
    EXPECT_EQ(Executions().size(), host::walkedPluginTags(Doc()).size()) << "every tag ran";
  }
}

// The module's height tag, end to end through the runner: after each edit
// a taller cube keeps its bottom where it was, which only the tag's
// evaluation does (the cube alone grows about its centre).
class KeptHeightTag : public mvtest::LoadedModule {
 protected:
  std::optional<std::string> Run(const std::string& text) { return mvtest::Replay(host_, text); }
  /// The evaluation and draw a host runs after a change the module made.
  void Evaluate() {
    host::Events events(host_);
    events.postChange();
    events.cycle();
  }
  /// Makes `name` `height` high and answers the y of its centre.
  double CentreAfterHeight(const std::string& name, double height) {
    const std::optional<std::string> error =
        Run("set " + name + " 1100 200," + std::to_string(height) + ",200\n");
    EXPECT_FALSE(error) << *error;
    HNode* o = host::SceneQuery(host_).find(name);
    return o ? host::SceneQuery(host_).globalMatrix(o).off.y : -1;
  }
};

TEST_F(KeptHeightTag, TheHeightTagIsEvaluatedAfterAnUndoARedoACloneADeletionAndAReparenting) {
  // A cube 150 high standing on the ground (centre y 75), with its height tag.
  const std::optional<std::string> made = Run(
      "view perspective size 800 600 camera 0 600 -1200 target 0 0 0\n"
      "tool MVcube\n"
      "hover @0,0,0\nclick @0,0,0\nclick @200,0,200\nhover @200,150,200\nclick @200,150,200\n"
            "scene add cube name Marker at 1000 0 1000 size 10 10 10\n");
  ASSERT_FALSE(made) << *made;
  host::SceneQuery scene(host_);
  HNode* cube = scene.find("Cube#");
  ASSERT_NE(cube, nullptr);
  ASSERT_NE(scene.tag(cube, 1023823), nullptr);
  HNode* copy = nullptr;
  const struct {
    const char* what;
    std::function<void()> edit;
    const char* object;  // the object made taller after the edit
  } rows[] = {
      {"the first change", [] {}, "Cube#"},
      {"an undo", [&] { EXPECT_FALSE(Run("undo\n")); }, "Cube#"},
      {"an undo and a redo", [&] { EXPECT_FALSE(Run("undo\nredo\n")); }, "Cube#"},
      {"a clone put in (the clone)",
       [&] {
         copy = Node_Clone(scene.find("Cube#"), 0, nullptr);
         const hostapi::Text name("Copy");
         Node_SetName(copy, name.get());
         Doc_AddObject(doc_, copy, nullptr, nullptr, 0);
         Evaluate();
       },
       "Copy"},
      {"a clone put in (the original)", [] {}, "Cube#"},
      {"the clone deleted",
       [&] {
         Doc_RecordUndo(doc_, host::UndoKindTakenOut, copy);
         Node_Remove(copy);
         Node_FreeAndClear2(&copy);
         Evaluate();
       },
       "Cube#"},
      // The change after the deletion, then the deletion.
      {"the deletion undone (the clone back)", [&] { EXPECT_FALSE(Run("undo\nundo\n")); }, "Copy"},
      {"a re-parenting under another object", [&] { EXPECT_FALSE(Run("parent Cube# under Marker\n")); }, "Cube#"},
      {"a re-parenting back to the top", [&] { EXPECT_FALSE(Run("parent Cube# top\n")); }, "Cube#"},
  };
  double height = 150;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    row.edit();
    HNode* o = scene.find(row.object);
    EXPECT_NE(o, nullptr);
    if (o == nullptr) continue;
    const double bottom = scene.globalMatrix(o).off.y - scene.paramVector(o, 1100).y / 2;
    height += 50;
    EXPECT_NEAR(CentreAfterHeight(row.object, height), bottom + height / 2, 1e-9) << "the bottom kept";
  }
}

}  // namespace
