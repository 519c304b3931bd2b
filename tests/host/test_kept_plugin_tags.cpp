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

  /// What the execution pass must run: the walk's tags, stably sorted by
  /// priority, as the test tag logs them.
  std::vector<std::string> ExpectedExecutions() {
    struct Visit {
      int32_t priority;
      std::string line;
    };
    std::vector<Visit> visits;
    for (host::NodeBody* t : host::walkedPluginTags(Doc())) {
      int32_t priority = 0;
      if (const host::Value* v = t->params.c().find(hostapi::HostParam_TagPriority))
        if (const auto* p = std::get_if<HPriority>(v)) priority = p->element[2];
      visits.push_back({priority, "execute " + t->tagOwner->name + " " + std::to_string(priority)});
    }
    std::stable_sort(visits.begin(), visits.end(),
                     [](const Visit& a, const Visit& b) { return a.priority < b.priority; });
    std::vector<std::string> out;
    for (const Visit& v : visits) out.push_back(v.line);
    return out;
  }

  static std::vector<std::string> Executions() {
    std::vector<std::string> out;
    for (const std::string& e : testplug::tagLog().events)
      if (e.rfind("execute ", 0) == 0) out.push_back(e);
    return out;
  }

  host::Events events_{host_};
};

struct Edit {
  const char* what;
  std::function<void(HDoc*)> apply;
};

// Each row acts on the document the rows before it left.
TEST_F(KeptPluginTags, AfterEveryKindOfEditTheKeptTagsAreThoseAWalkFindsAndRunInItsOrder) {
  HNode* held = nullptr;  // an element a row takes out for a later row
  const auto setPriority = [](HNode* tag, int32_t priority) {
    host::paramsOf(tag).set(hostapi::HostParam_TagPriority, HPriority{{0, 0, priority, 0}});
  };
  const auto record = [](HDoc* doc, int32_t kind, HNode* n) { Doc_RecordUndo(doc, kind, n); };
  const Edit edits[] = {
      {"objects with tags added at the top level, first and after others",
       [](HDoc* doc) {
         HNode* a = Tagged("A");
         Doc_AddObject(doc, a, nullptr, nullptr, 0);
         Doc_AddObject(doc, Tagged("C", 2), nullptr, a, 0);
         Doc_AddObject(doc, Tagged("B"), nullptr, a, 0);
         Doc_AddObject(doc, Tagged("Z"), nullptr, nullptr, 0);
         Doc_AddObject(doc, Obj_New(hostapi::HostObj_Null), nullptr, nullptr, 0);  // no tags
       }},
      {"objects with tags put under a parent: first, after a child, last",
       [this](HDoc* doc) {
         HNode* b = Find("B");
         HNode* b2 = Tagged("B2");
         Doc_AddObject(doc, b2, b, nullptr, 0);
         Doc_AddObject(doc, Tagged("B1"), b, nullptr, 0);
         Doc_AddObject(doc, Tagged("B3"), b, b2, 0);
         HNode* b4 = Tagged("B4");
         Node_InsertUnderLast(b4, b);
         Node_PlaceUnder(b4, Tagged("B41", 3), nullptr, nullptr);
       }},
      {"objects with tags put beside others, before and after",
       [this](HDoc*) {
         Node_InsertBefore(Tagged("B0"), Find("B1"));
         Node_InsertAfter(Tagged("A1"), Find("A"));
         Node_InsertBefore(Tagged("Y"), Find("Z"));
       }},
      {"a free parent with tagged children and tags below them put in",
       [this](HDoc* doc) {
         HNode* p = Tagged("P", 0);
         HNode* p1 = Tagged("P1");
         Node_InsertUnderLast(p1, p);
         Node_InsertUnderLast(Tagged("P11", 2), p1);
         Node_InsertUnderLast(Tagged("P2"), p);
         Doc_AddObject(doc, p, nullptr, Find("C"), 0);
       }},
      {"tags attached first, after a tag, before a tag, last",
       [this](HDoc*) {
         HNode* c = Find("C");
         HNode* first = Tag_New(testplug::kTagId);
         Obj_AttachTag(c, first, nullptr);
         Obj_AttachTag(c, Tag_New(testplug::kTagId), first);
         Node_InsertBefore(Tag_New(testplug::kTagId), first);
         Node_InsertAfter(Tag_New(testplug::kTagId), first);
         Obj_CreateAttachedTag(Find("B2"), testplug::kTagId);
         Node_InsertTag(Find("P"), Tag_New(testplug::kTagId));
       }},
      {"a host's own tag attached (not a plug-in's)",
       [this](HDoc*) {
         Obj_CreateAttachedTag(Find("A"), hostapi::HostTag_Smoothing);
         Node_InsertTag(Find("B"), Tag_New(hostapi::HostTag_Smoothing));
       }},
      {"priorities that put tags out of tree order",
       [this, setPriority](HDoc*) {
         setPriority(FirstTag(Find("Z")), -5);
         setPriority(FirstTag(Find("A")), 7);
         setPriority(FirstTag(Find("B3")), -5);
       }},
      {"a tag taken off its object",
       [this, &held](HDoc*) {
         held = FirstTag(Find("C"));
         Node_Remove(held);
       }},
      {"the tag put on another object",
       [this, &held](HDoc*) {
         Obj_AttachTag(Find("B0"), held, nullptr);
         held = nullptr;
       }},
      {"a tag freed", [this](HDoc*) { Free(FirstTag(Find("B41"))); }},
      {"an object with tags and tagged children taken out",
       [this, &held](HDoc*) {
         held = Find("B4");
         Node_Remove(held);
       }},
      {"it put back under another object",
       [this, &held](HDoc* doc) {
         Doc_AddObject(doc, held, Find("A1"), nullptr, 0);
         held = nullptr;
       }},
      {"an object re-parented keeping its place, and back to the top",
       [this](HDoc*) {
         EXPECT_TRUE(host::edits::reparent(host_, Find("P"), Find("Y")));
         EXPECT_TRUE(host::edits::reparent(host_, Find("B1"), nullptr));
       }},
      {"an object with tags cloned and the clone put in",
       [this](HDoc* doc) {
         HNode* clone = Node_Clone(Find("A1"), 0, nullptr);
         const hostapi::Text name("A1 copy");
         Node_SetName(clone, name.get());
         Doc_AddObject(doc, clone, nullptr, Find("A"), 0);
       }},
      {"an object with tags deleted", [this](HDoc*) { Free(Find("B3")); }},
      {"seventy tagged objects put in one after another at one place",
       [this](HDoc* doc) {
         HNode* a = Find("A");
         for (int i = 0; i < 70; ++i) Doc_AddObject(doc, Tagged("R" + std::to_string(i)), nullptr, a, 0);
         HNode* b = Find("B");
         for (int i = 0; i < 70; ++i) Node_InsertBefore(Tagged("S" + std::to_string(i)), Node_FirstChild(b));
         HNode* c = Find("C");
         HNode* first = FirstTag(c);
         for (int i = 0; i < 70; ++i) Obj_AttachTag(c, Tag_New(testplug::kTagId), first);
       }},
      {"a change recorded, a tag added, undone (the tag dropped)",
       [this, record](HDoc* doc) {
         HNode* z = Find("Z");
         record(doc, host::UndoKindChange, z);
         Node_InsertTag(z, Tag_New(testplug::kTagId));
         Obj_AttachTag(z, Tag_New(testplug::kTagId), nullptr);
         EXPECT_TRUE(host::undo(&host::docOf(doc)));
       }},
      {"redone (the tags back)", [](HDoc* doc) { EXPECT_TRUE(host::redo(&host::docOf(doc))); }},
      {"tags put in another order, undone",
       [this, record](HDoc* doc) {
         HNode* c = Find("C");
         record(doc, host::UndoKindChange, c);
         HNode* first = FirstTag(c);
         Node_Remove(first);
         Node_InsertTag(c, first);
         EXPECT_TRUE(host::undo(&host::docOf(doc)));
       }},
      {"an object recorded before it was put in, its tags put in another order, undone",
       [this, record](HDoc* doc) {
         HNode* q = Tagged("Q", 3);
         record(doc, host::UndoKindChange, q);
         Doc_AddObject(doc, q, nullptr, Find("C"), 0);
         HNode* first = FirstTag(q);
         Node_Remove(first);
         Node_InsertTag(q, first);
         EXPECT_TRUE(host::undo(&host::docOf(doc)));
       }},
      {"a tagged object with tagged children deleted, undone, redone, undone",
       [this, record](HDoc* doc) {
         HNode* b = Find("B");
         record(doc, host::UndoKindTakenOut, b);
         Free(b);
         EXPECT_TRUE(host::undo(&host::docOf(doc)));
         EXPECT_TRUE(host::redo(&host::docOf(doc)));
         EXPECT_TRUE(host::undo(&host::docOf(doc)));
       }},
      {"a new tagged object undone and redone",
       [this, record](HDoc* doc) {
         HNode* n = Tagged("New", 2);
         Doc_AddObject(doc, n, nullptr, Find("Y"), 0);
         record(doc, host::UndoKindNew, n);
         EXPECT_TRUE(host::undo(&host::docOf(doc)));
         EXPECT_TRUE(host::redo(&host::docOf(doc)));
       }},
      {"a move of an object undone in one group with a tag's removal",
       [this, record](HDoc* doc) {
         HNode* p = Find("P");
         HNode* p1 = Find("P1");
         Doc_OpenUndoGroup(doc);
         record(doc, host::UndoKindChange, p1);
         record(doc, host::UndoKindChange, p);
         Node_Remove(p1);
         Doc_AddObject(doc, p1, nullptr, nullptr, 0);
         HNode* tag = FirstTag(p);
         Node_Remove(tag);
         Node_FreeAndClear2(&tag);
         Doc_CloseUndoGroup(doc);
         EXPECT_TRUE(host::undo(&host::docOf(doc)));
       }},
      {"a tag that frees itself in its execution",
       [this](HDoc*) {
         testplug::tagLog().selfFreeOn = "A1";
         events_.execute();
         testplug::tagLog().selfFreeOn.clear();
       }},
      {"a tag that asks to leave after the pass",
       [this](HDoc*) {
         testplug::tagLog().removeAfterPassOn = "Y";
         events_.execute();
         testplug::tagLog().removeAfterPassOn.clear();
       }},
      {"a tag removed outside any pass after asking to leave",
       [this](HDoc*) { Tag_RemoveAfterPass(FirstTag(Find("P2"))); }},
      {"the document replaced and filled again",
       [](HDoc*) {
         host::resetSessionDocument();
         HDoc* fresh = host::currentDocument();
         HNode* a = Tagged("A", 2);
         Doc_AddObject(fresh, a, nullptr, nullptr, 0);
         Doc_AddObject(fresh, Tagged("A1"), a, nullptr, 0);
       }},
  };
  for (const Edit& edit : edits) {
    SCOPED_TRACE(edit.what);
    edit.apply(host_.document());
    const std::vector<host::NodeBody*> walked = host::walkedPluginTags(Doc());
    EXPECT_EQ(host::keptPluginTags(Doc()), walked);
    EXPECT_FALSE(walked.empty());
    testplug::tagLog().events.clear();
    events_.execute();
    EXPECT_EQ(Executions(), ExpectedExecutions());
    events_.redraw();
    EXPECT_EQ(host::keptPluginTags(Doc()), host::walkedPluginTags(Doc())) << "after the passes";
  }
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
