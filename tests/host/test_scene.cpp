// The scene as the module reaches it: insertion, the active object, names,
// layers, links, tags and cloning.
#include <limits>
#include <string>
#include <vector>

#include "host/edits.h"
#include "host/objectparams.h"
#include "host/scenequery.h"
#include "host/views.h"
#include "hostapi/ids.h"
#include "hostapi/values.h"
#include "scene/scene.h"
#include "support/host_fixture.h"

namespace {

using SceneTest = mvtest::HostFixture;

HNode* named(int32_t type, const char* name) {
  HNode* o = Obj_New(type);
  hostapi::Text t(name);
  Node_SetName(o, t.get());
  return o;
}

std::vector<std::string> topNames(host::Host& h) {
  host::SceneQuery q(h);
  std::vector<std::string> out;
  for (HNode* o : q.topLevel()) out.push_back(q.name(o));
  return out;
}

TEST_F(SceneTest, InsertionOperationsPlaceElementsWhereTheySay) {
  HDoc* doc = host_.document();
  HNode* a = named(hostapi::HostObj_Null, "A");
  HNode* b = named(hostapi::HostObj_Null, "B");
  HNode* c = named(hostapi::HostObj_Null, "C");
  HNode* d = named(hostapi::HostObj_Null, "D");
  HNode* e = named(hostapi::HostObj_Null, "E");
  Doc_AddObject(doc, a, nullptr, nullptr, 0);
  Doc_AddObject(doc, b, nullptr, nullptr, 0);  // null pred: first of the list
  EXPECT_EQ(topNames(host_), (std::vector<std::string>{"B", "A"}));
  Doc_AddObject(doc, c, nullptr, b, 0);  // after B
  Node_InsertBefore(d, b);
  Node_InsertAfter(e, a);
  EXPECT_EQ(topNames(host_), (std::vector<std::string>{"D", "B", "C", "A", "E"}));

  HNode* k1 = named(hostapi::HostObj_Null, "K1");
  HNode* k2 = named(hostapi::HostObj_Null, "K2");
  HNode* k3 = named(hostapi::HostObj_Null, "K3");
  Node_InsertUnderLast(k1, a);
  Node_InsertUnderLast(k2, a);
  Doc_AddObject(doc, k3, a, nullptr, 0);  // first child
  host::SceneQuery q(host_);
  std::vector<std::string> kids;
  for (HNode* k = Node_FirstChild(a); k; k = Node_Next(k)) kids.push_back(q.name(k));
  EXPECT_EQ(kids, (std::vector<std::string>{"K3", "K1", "K2"}));
  EXPECT_EQ(Node_Parent(k2), a);
  EXPECT_EQ(Node_Parent(a), nullptr);

  // Inserting an element that is still in a tree is refused and changes nothing.
  Node_InsertAfter(k1, e);
  EXPECT_EQ(host_.takeErrors().size(), 1u);
  EXPECT_EQ(Node_Parent(k1), a);

  // Removed, the caller owns it; freeing an element in a document is an error.
  HNode* keep = c;
  Node_FreeAndClear(&keep);
  EXPECT_EQ(host_.takeErrors().size(), 1u);
  Node_Remove(c);
  EXPECT_EQ(topNames(host_), (std::vector<std::string>{"D", "B", "A", "E"}));
  Node_FreeAndClear(&c);
  EXPECT_EQ(c, nullptr);
}

// What a line put into the document, as the runner asks for it: the
// objects in the document's depth-first order whatever the order they went
// in, each once, with what came in below them, and nothing that has left.
TEST_F(SceneTest, InsertedObjectsComeInTheDocumentsOrderEachOnce) {
  HDoc* doc = host_.document();
  host::SceneQuery q(host_);
  std::vector<HNode*> got;
  q.takeInsertedObjects(got);  // what the document started with
  auto names = [&] {
    std::vector<std::string> out;
    EXPECT_TRUE(q.takeInsertedObjects(got));
    for (HNode* o : got) out.push_back(q.name(o));
    return out;
  };
  HNode* a = named(hostapi::HostObj_Null, "A");
  Doc_AddObject(doc, a, nullptr, nullptr, 0);
  EXPECT_EQ(names(), std::vector<std::string>{"A"});
  EXPECT_EQ(names(), std::vector<std::string>{}) << "each insertion is answered once";

  HNode* b = named(hostapi::HostObj_Null, "B");
  HNode* c = named(hostapi::HostObj_Null, "C");
  HNode* g = named(hostapi::HostObj_Null, "G");
  HNode* p = named(hostapi::HostObj_Null, "P");
  HNode* k = named(hostapi::HostObj_Null, "K");
  HNode* d = named(hostapi::HostObj_Null, "D");
  Doc_AddObject(doc, c, nullptr, a, 0);  // after A
  Node_InsertUnderLast(k, p);            // below P while P is in no document
  Node_InsertUnderLast(p, a);
  Node_InsertUnderLast(g, c);            // below C, which came in too
  Doc_AddObject(doc, b, nullptr, nullptr, 0);  // first of all
  Doc_AddObject(doc, d, nullptr, nullptr, 0);
  Node_Remove(d);
  Node_FreeAndClear(&d);
  Node_Remove(c);  // moved: in once more, after B
  Doc_AddObject(doc, c, nullptr, b, 0);
  EXPECT_EQ(topNames(host_), (std::vector<std::string>{"B", "C", "A"}));
  EXPECT_EQ(names(), (std::vector<std::string>{"B", "C", "G", "P", "K"}));

  // More insertions than the host keeps notes of: it says so, and only a
  // walk of the whole document tells; then it keeps notes again.
  for (int i = 0; i <= 1 << 16; ++i) {
    Node_Remove(g);
    Node_InsertUnderLast(g, c);
  }
  EXPECT_FALSE(q.takeInsertedObjects(got));
  EXPECT_TRUE(got.empty());
  Node_Remove(g);
  Node_InsertUnderLast(g, a);
  EXPECT_EQ(names(), std::vector<std::string>{"G"});

  // Just two, each put first of all: the later one stands in front, and the
  // pair comes back in the document's order, not the order they went in.
  HNode* x = named(hostapi::HostObj_Null, "X");
  HNode* y = named(hostapi::HostObj_Null, "Y");
  Doc_AddObject(doc, x, nullptr, nullptr, 0);
  Doc_AddObject(doc, y, nullptr, nullptr, 0);
  EXPECT_EQ(names(), (std::vector<std::string>{"Y", "X"}));
}

TEST_F(SceneTest, ActiveObjectIsTheLastActivated) {
  HDoc* doc = host_.document();
  HNode* a = named(hostapi::HostObj_Cube, "A");
  HNode* b = named(hostapi::HostObj_Cube, "B");
  HNode* c = named(hostapi::HostObj_Cube, "C");
  Doc_AddObject(doc, a, nullptr, nullptr, 0);
  Doc_AddObject(doc, b, nullptr, a, 0);
  Node_InsertUnderLast(c, a);
  EXPECT_EQ(Doc_SelectedObject(doc), nullptr);
  Node_SetBit2(b);
  Node_SetBits(c, Node_GetBits(c) | 2);
  Node_SetBit2(a);
  EXPECT_EQ(Doc_SelectedObject(doc), a);
  Node_ClearBit2(a);
  EXPECT_EQ(Doc_SelectedObject(doc), c);
  // Setting an already set bit does not re-stamp it.
  Node_SetBit2(b);
  EXPECT_EQ(Doc_SelectedObject(doc), c);

  Node_SetBit2(a);
  HArray* all = Arr_New();
  Doc_MakeSelected(doc, all, 0);
  HArray* topmost = Arr_New();
  Doc_MakeSelected(doc, topmost, 1);
  ASSERT_EQ(Arr_Count(all), 3);  // tree order: A, C (under A), B
  EXPECT_EQ(Arr_At(all, 0), a);
  EXPECT_EQ(Arr_At(all, 1), c);
  EXPECT_EQ(Arr_At(all, 2), b);
  ASSERT_EQ(Arr_Count(topmost), 2);  // C lies under the active A
  EXPECT_EQ(Arr_At(topmost, 1), b);
  Arr_Free(&all);
  Arr_Free(&topmost);

  // An active object that leaves the tree is no longer the active one.
  Node_Remove(a);
  EXPECT_EQ(Doc_SelectedObject(doc), b);
  Node_FreeAndClear(&a);
}

TEST_F(SceneTest, ObjectsByNameDepthFirst) {
  HDoc* doc = host_.document();
  HNode* g = named(hostapi::HostObj_Null, "Group");
  HNode* inner = named(hostapi::HostObj_Null, "Twin");
  HNode* outer = named(hostapi::HostObj_Null, "Twin");
  Doc_AddObject(doc, g, nullptr, nullptr, 0);
  Doc_AddObject(doc, outer, nullptr, g, 0);
  Node_InsertUnderLast(inner, g);
  hostapi::Text twin("Twin"), none("Nobody");
  EXPECT_EQ(Doc_ObjectNamed(doc, twin.get()), inner);
  EXPECT_EQ(Doc_ObjectNamed(doc, none.get()), nullptr);
}

TEST_F(SceneTest, LayersNestAndAreFoundByName) {
  HDoc* doc = host_.document();
  HNode* head = Doc_LayerListHead(doc);
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(Node_ListFirst(head), nullptr);
  HNode* outer = Layer_New();
  hostapi::Text layerName;
  Node_GetName(outer, layerName.get());
  EXPECT_EQ(layerName.str(), "Layer");
  HNode* inner = Layer_New();
  hostapi::Text innerName("Construction Objects");
  Node_SetName(inner, innerName.get());
  Node_PlaceUnder(head, outer, nullptr, nullptr);
  Node_InsertUnderLast(inner, outer);
  EXPECT_EQ(Node_ListFirst(head), outer);
  EXPECT_EQ(Node_FirstChild(outer), inner);
  EXPECT_EQ(Node_Parent(outer), nullptr);  // the head is no layer

  host::SceneQuery q(host_);
  EXPECT_EQ(q.layer("Construction Objects", false), inner);
  HNode* made = q.layer("Other", true);
  EXPECT_EQ(q.layers().size(), 3u);
  EXPECT_EQ(q.layer("Other", true), made);

  HNode* cube = Obj_New(hostapi::HostObj_Cube);
  Doc_AddObject(doc, cube, nullptr, nullptr, 0);
  Node_AssignLayer(cube, inner);
  EXPECT_EQ(Node_GetLayer(cube, doc), inner);
  EXPECT_EQ(q.layerName(cube), "Construction Objects");
  // An object is no layer.
  Node_AssignLayer(cube, cube);
  EXPECT_EQ(host_.takeErrors().size(), 1u);
  // A layer taken out of the list no longer answers.
  Node_Remove(inner);
  EXPECT_EQ(Node_GetLayer(cube, doc), nullptr);
  Node_FreeAndClear(&inner);
}

TEST_F(SceneTest, LinksResolveOnlyElementsInTheTree) {
  HDoc* doc = host_.document();
  HNode* cube = Obj_New(hostapi::HostObj_Cube);
  HLink* link = Link_New();
  Link_Set(link, cube);
  EXPECT_EQ(Link_Resolve(link, doc, 0), nullptr);  // not inserted yet
  Doc_AddObject(doc, cube, nullptr, nullptr, 0);
  EXPECT_EQ(Link_Resolve(link, doc, 0), cube);

  hostapi::Settings s;
  Cfg_SetLink(s.get(), 2101, cube);
  EXPECT_EQ(Cfg_ReadLinkedObject(s.get(), 2101, doc), cube);
  Node_Remove(cube);
  EXPECT_EQ(Link_Resolve(link, doc, 0), nullptr);
  EXPECT_EQ(Cfg_ReadLinkedObject(s.get(), 2101, doc), nullptr);
  Node_FreeAndClear(&cube);
  EXPECT_EQ(Link_Resolve(link, doc, 0), nullptr);  // freed: still no answer, no error

  HNode* layer = Layer_New();
  Link_Set(link, layer);
  Node_PlaceUnder(Doc_LayerListHead(doc), layer, nullptr, nullptr);
  EXPECT_EQ(Link_Resolve(link, doc, 0), layer);
  Link_Free(&link);
}

TEST_F(SceneTest, TagsAttachFindAndCloneWithRemappedLinks) {
  HDoc* doc = host_.document();
  HNode* cube = Obj_New(hostapi::HostObj_Cube);
  HNode* phong = Tag_New(hostapi::HostTag_Smoothing);
  HNode* target = Tag_New(hostapi::HostTag_Target);
  Obj_AttachTag(cube, phong, nullptr);
  Obj_AttachTag(cube, target, nullptr);  // no predecessor: first
  EXPECT_EQ(Obj_FirstTag(cube), target);
  EXPECT_EQ(Node_Next(target), phong);
  EXPECT_EQ(Obj_FindTag(cube, hostapi::HostTag_Smoothing), phong);
  EXPECT_EQ(Tag_Object(phong), cube);
  HNode* data = Obj_CreateAttachedTag(cube, hostapi::HostTag_VariableData);
  ASSERT_NE(data, nullptr);
  const uint8_t block[3] = {1, 2, 3};
  EXPECT_TRUE(TagData_Set(data, block, 3));
  int32_t size = 0;
  const auto* read = static_cast<const uint8_t*>(TagData_Get(data, &size));
  ASSERT_EQ(size, 3);
  EXPECT_EQ(read[2], 3);
  EXPECT_EQ(Tag_Call384(phong, 1, 1), 1);
  EXPECT_EQ(Tag_Call384(data, 1, 1), 0);

  // The target tag links the cube itself: the clone's tag links the clone.
  Cfg_SetLink(Node_GetSettings(target), 1001, cube);
  Doc_AddObject(doc, cube, nullptr, nullptr, 0);
  HCopyMap* map = Link_NewCopyMap();
  HNode* copy = Node_Clone(cube, 0, map);
  Link_FreeCopyMap(&map);
  Doc_AddObject(doc, copy, nullptr, cube, 0);
  HNode* copiedTarget = Obj_FindTag(copy, hostapi::HostTag_Target);
  ASSERT_NE(copiedTarget, nullptr);
  EXPECT_NE(copiedTarget, target);
  EXPECT_EQ(Cfg_ReadLinkedObject(Node_GetSettings(copiedTarget), 1001, doc), copy);
  EXPECT_EQ(Cfg_ReadLinkedObject(Node_GetSettings(target), 1001, doc), cube);

  // A single tag cloned and attached as the last tag of another object.
  HNode* other = Obj_New(hostapi::HostObj_Cube);
  Doc_AddObject(doc, other, nullptr, nullptr, 0);
  HNode* tagCopy = Node_Clone(phong, 0, nullptr);
  Node_InsertTag(other, tagCopy);
  EXPECT_EQ(Tag_Object(tagCopy), other);
}

TEST_F(SceneTest, ScaleAndLocalMatrixFollowTheParent) {
  HDoc* doc = host_.document();
  HNode* parent = Obj_New(hostapi::HostObj_Null);
  HNode* child = Obj_New(hostapi::HostObj_Null);
  Doc_AddObject(doc, parent, nullptr, nullptr, 0);
  Node_InsertUnderLast(child, parent);
  HMat p{{10, 0, 0}, {2, 0, 0}, {0, 2, 0}, {0, 0, 2}};
  Obj_SetGlobalMatrix(parent, &p);
  HMat g{{14, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  Obj_SetGlobalMatrix(child, &g);
  HMat local = Obj_GetLocalMatrix(child);
  EXPECT_DOUBLE_EQ(local.off.x, 2);
  EXPECT_DOUBLE_EQ(local.v1.x, 0.5);
  HVec3 s = Obj_GetScale(parent);
  EXPECT_DOUBLE_EQ(s.y, 2);
  Obj_SetScale(parent, {3, 3, 3});
  EXPECT_DOUBLE_EQ(Obj_GetGlobalMatrix(child).off.x, 16);  // the child moves with the parent
}

TEST_F(SceneTest, BoundsComeFromParametersOrPoints) {
  HNode* cube = Obj_New(hostapi::HostObj_Cube);
  Cfg_SetVector(Node_GetSettings(cube), 1100, {100, 40, 60});
  Node_Message(cube, 5, nullptr);
  HVec3 r = Obj_BoundsRadius(cube);
  EXPECT_DOUBLE_EQ(r.x, 50);
  EXPECT_DOUBLE_EQ(r.y, 20);
  EXPECT_DOUBLE_EQ(r.z, 30);
  HNode* null = Obj_New(hostapi::HostObj_Null);
  EXPECT_DOUBLE_EQ(Obj_BoundsRadius(null).x, 0);
  Node_FreeAndClear(&cube);
  Node_FreeAndClear(&null);
}

// A shape edit is checked wherever the shape is shown: an instance shows
// its reference's points at its own place, so a size the reference itself
// takes can overflow in an instance placed far out or scaled up.
TEST_F(SceneTest, AShapeEditIsRefusedWhenAnInstanceOfTheObjectWouldHavePointsThatAreNotFinite) {
  HDoc* doc = host_.document();
  HNode* ref = named(hostapi::HostObj_Cube, "Ref");
  HNode* inst = named(hostapi::HostObj_Instance, "Inst");
  HNode* again = named(hostapi::HostObj_Instance, "Again");  // an instance of the instance
  for (HNode* o : {ref, inst, again}) Doc_AddObject(doc, o, nullptr, nullptr, 0);
  const auto link = [&](HNode* from, HNode* to) {
    host::objectOf(from).params.c().set(1001, host::LinkValue{host::objectOf(to).uid, &host::docOf(doc)});
    host::touch(&host::objectOf(from));
  };
  link(inst, ref);
  link(again, inst);
  const auto scaled = [](double s) { return HMat{{0, 0, 0}, {s, 0, 0}, {0, s, 0}, {0, 0, s}}; };
  struct Case {
    const char* name;
    double instScale, againScale;
    const char* error;
  };
  const Case cases[] = {
      {"the instance scaled up", 1e306, 1, "'Inst' would have points that are not finite"},
      {"the instance of the instance scaled up", 1, 1e306, "'Again' would have points that are not finite"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const HMat a = scaled(c.instScale), b = scaled(c.againScale);
    Obj_SetGlobalMatrix(inst, &a);
    Obj_SetGlobalMatrix(again, &b);
    std::string error;
    EXPECT_FALSE(host::objectparams::accepts(ref, 1100, "1e10,1e10,1e10", &error));
    EXPECT_EQ(error, c.error);
    EXPECT_FALSE(host::objectparams::set(ref, 1100, "1e10,1e10,1e10", &error));
    EXPECT_EQ(Cfg_GetVector(Node_GetSettings(ref), 1100).x, 200) << "the size as it was";
    // A size that fits there too goes through.
    EXPECT_TRUE(host::objectparams::accepts(ref, 1100, "1,1,1", &error)) << error;
  }
}

// An object is checked before it is made, as an edit is: a place and a
// size each finite can still put its points out of range.
TEST_F(SceneTest, ANewObjectIsRefusedWhenItWouldHaveAPlaceOrPointsThatAreNotFinite) {
  constexpr double kBig = 1.7e308, kInf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    int32_t type;
    std::vector<std::pair<int32_t, HVec3>> sizes;  ///< vector parameters; a plane's X and Z as 1230/1231
    std::vector<HVec3> points;
    HVec3 at;
    const char* error;  ///< empty: made
  };
  const Case cases[] = {
      {"a long cube far out", hostapi::HostObj_Cube, {{1100, {kBig, 1, 1}}}, {}, {kBig, 0, 0},
       "'A' would have points that are not finite"},
      {"a small cube far out", hostapi::HostObj_Cube, {{1100, {1, 1, 1}}}, {}, {kBig, 0, 0}, ""},
      {"a cube of its own size far out", hostapi::HostObj_Cube, {}, {}, {kBig, 0, 0}, ""},
      {"a wide plane far out", hostapi::HostObj_Plane, {{1230, {kBig, 0, 0}}}, {}, {-kBig, 0, 0},
       "'A' would have points that are not finite"},
      {"a polygon object's point far out", hostapi::HostObj_Polygon, {}, {{0, 0, 0}, {1e308, 0, 0}}, {1e308, 0, 0},
       "'A' would have points that are not finite"},
      {"a polygon object near", hostapi::HostObj_Polygon, {}, {{0, 0, 0}, {1e308, 0, 0}}, {0, 0, 0}, ""},
      {"a place that is not finite", hostapi::HostObj_Cube, {}, {}, {kInf, 0, 0},
       "'A' would have a world matrix that is not finite"},
      {"a type the host cannot make", 424242, {}, {}, {0, 0, 0}, "the host cannot make an object of type 424242"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HSettings params{};
    Cfg_InitEmpty(&params);
    for (const auto& [id, v] : c.sizes) {
      if (c.type == hostapi::HostObj_Plane) Cfg_SetFloat(&params, id, v.x);
      else Cfg_SetVector(&params, id, v);
    }
    const HMat world{c.at, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    std::string error;
    const bool made = host::edits::acceptsNewObject(c.type, "A", &params, c.points, world, &error);
    Cfg_Destroy(&params);
    EXPECT_EQ(made, std::string(c.error).empty());
    EXPECT_EQ(error, c.error);
  }
}

// Whether the axes span space is a question of their directions, not of
// their lengths: a small object is not a flat one.
TEST_F(SceneTest, AxesSpanSpaceWhateverTheirLength) {
  HDoc* doc = host_.document();
  HNode* cube = named(hostapi::HostObj_Cube, "Cube");
  Doc_AddObject(doc, cube, nullptr, nullptr, 0);
  struct Case {
    const char* name;
    HMat local;
    const char* error;  ///< empty: taken
  };
  const Case cases[] = {
      {"axes of 1e-5", {{0, 0, 0}, {1e-5, 0, 0}, {0, 1e-5, 0}, {0, 0, 1e-5}}, ""},
      {"long axes a hair off one plane", {{0, 0, 0}, {1e6, 0, 0}, {0, 1e6, 0}, {1e6, 0, 1e-9}},
       "the axes do not span space"},
      {"axes in one plane", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, "the axes do not span space"},
      {"an axis too short to be turned back", {{0, 0, 0}, {1e-320, 0, 0}, {0, 1, 0}, {0, 0, 1}},
       "the axes do not span space"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    EXPECT_EQ(host::edits::acceptsLocalMatrix(cube, c.local, &error), std::string(c.error).empty());
    EXPECT_EQ(error, c.error);
  }
}

// A camera aimed from far away still gets a frame of unit axes: the
// distance is measured without squaring it.
TEST_F(SceneTest, ACameraLookingAtItsTargetHasAFrameOfUnitAxes) {
  struct Case {
    const char* name;
    HVec3 eye, target;
    HVec3 z;            ///< the viewing direction
    const char* error;  ///< empty: a frame
  };
  const Case cases[] = {
      {"far out on X", {1e160, 0, 0}, {0, 0, 0}, {-1, 0, 0}, ""},
      {"a hair away", {0, 0, -1e-170}, {0, 0, 0}, {0, 0, 1}, ""},
      {"straight down", {0, 500, 0}, {0, 0, 0}, {0, -1, 0}, ""},
      {"on its target", {1, 2, 3}, {1, 2, 3}, {}, "the camera sits on its target"},
      {"so far that the direction overflows", {1.7e308, 0, 0}, {-1.7e308, 0, 0}, {},
       "the camera is too far from its target"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HMat m{};
    std::string error;
    EXPECT_EQ(host::views::lookAt(c.eye, c.target, m, &error), std::string(c.error).empty());
    EXPECT_EQ(error, c.error);
    if (!error.empty()) continue;
    EXPECT_NEAR(m.v3.x, c.z.x, 1e-12);
    EXPECT_NEAR(m.v3.y, c.z.y, 1e-12);
    EXPECT_NEAR(m.v3.z, c.z.z, 1e-12);
    const auto dot = [](HVec3 a, HVec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; };
    for (HVec3 axis : {m.v1, m.v2, m.v3}) EXPECT_NEAR(dot(axis, axis), 1.0, 1e-12);
    EXPECT_NEAR(dot(m.v1, m.v2), 0.0, 1e-12);
    EXPECT_NEAR(dot(m.v1, m.v3), 0.0, 1e-12);
    EXPECT_NEAR(dot(m.v2, m.v3), 0.0, 1e-12);
    EXPECT_EQ(m.off.x, c.eye.x);
  }
}

}  // namespace
