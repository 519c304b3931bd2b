// Current state to object (command 245) on hierarchies that group polygon
// objects under objects with no mesh of their own (nulls, lights), at the
// top or in the middle, at any depth: the copy keeps every polygon object
// of the hierarchy where it stands, each under the copy of the object it
// hangs under, as it does for the same objects under a polygon object. An
// object with no mesh copies as itself; one that holds no mesh at any depth
// is left out, and on its own gives nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/scenequery.h"
#include "hostapi/ids.h"
#include "support/host_fixture.h"

namespace {

constexpr int32_t kCurrentStateToObject = 245;
constexpr int32_t kPolygon = hostapi::HostObj_Polygon;
constexpr int32_t kNull = hostapi::HostObj_Null;
constexpr int32_t kLight = hostapi::HostObj_Light;

/// One object of a hierarchy: a polygon box of edge `size` centred at
/// `at`, or an object of another type (no mesh) there.
struct Part {
  int32_t type;
  HVec3 at;
  double size;
  int parent;  ///< index of the part above it; -1 for the top
};

struct Row {
  const char* name;
  std::vector<Part> parts;
  bool copied;  ///< false: the command fails (no mesh at any depth)
};

const Row kRows[] = {
    {"a null with one child", {{kNull, {300, 0, 300}, 0, -1}, {kPolygon, {400, 50, 300}, 20, 0}}, true},
    {"the same child under a box", {{kPolygon, {300, 0, 300}, 30, -1}, {kPolygon, {400, 50, 300}, 20, 0}}, true},
    {"a null with nested children",
     {{kNull, {300, 0, 300}, 0, -1},
      {kPolygon, {400, 50, 300}, 20, 0},
      {kPolygon, {400, 50, 400}, 10, 1},
      {kPolygon, {200, 0, 300}, 40, 0}},
     true},
    {"the same children under a box",
     {{kPolygon, {300, 0, 300}, 30, -1},
      {kPolygon, {400, 50, 300}, 20, 0},
      {kPolygon, {400, 50, 400}, 10, 1},
      {kPolygon, {200, 0, 300}, 40, 0}},
     true},
    {"a null in the middle of a polygon hierarchy",
     {{kPolygon, {0, 50, 0}, 100, -1}, {kNull, {0, 50, 200}, 0, 0}, {kPolygon, {0, 50, 260}, 100, 1}},
     true},
    {"a light in the middle of a polygon hierarchy",
     {{kPolygon, {0, 50, 0}, 100, -1}, {kLight, {0, 50, 200}, 0, 0}, {kPolygon, {0, 50, 260}, 100, 1}},
     true},
    {"a null under a light under a box, each holding a box",
     {{kPolygon, {0, 50, 0}, 100, -1},
      {kLight, {0, 50, 200}, 0, 0},
      {kPolygon, {0, 50, 260}, 100, 1},
      {kNull, {50, 0, 0}, 0, 1},
      {kPolygon, {80, 0, 0}, 10, 3}},
     true},
    {"a null child that has no mesh either, holding a box",
     {{kNull, {300, 0, 300}, 0, -1}, {kNull, {100, 0, 0}, 0, 0}, {kPolygon, {400, 50, 300}, 20, 1}},
     true},
    {"an empty null beside a box under a null",
     {{kNull, {300, 0, 300}, 0, -1}, {kNull, {900, 0, 900}, 0, 0}, {kPolygon, {400, 50, 300}, 20, 0}},
     true},
    {"an empty null under a box", {{kPolygon, {300, 0, 300}, 30, -1}, {kNull, {900, 0, 900}, 0, 0}}, true},
    {"an empty null", {{kNull, {300, 0, 300}, 0, -1}}, false},
    {"a null holding an empty null", {{kNull, {300, 0, 300}, 0, -1}, {kNull, {0, 0, 0}, 0, 0}}, false},
    {"a light alone", {{kLight, {300, 0, 300}, 0, -1}}, false},
};

/// Whether the object is a polygon object or holds one at any depth.
bool HoldsMesh(HNode* n) {
  if (Node_GetType(n) == kPolygon) return true;
  for (HNode* c = Node_FirstChild(n); c != nullptr; c = Node_Next(c))
    if (HoldsMesh(c)) return true;
  return false;
}

HVec3 Apply(const HMat& m, const HVec3& p) {
  return {m.off.x + p.x * m.v1.x + p.y * m.v2.x + p.z * m.v3.x, m.off.y + p.x * m.v1.y + p.y * m.v2.y + p.z * m.v3.y,
          m.off.z + p.x * m.v1.z + p.y * m.v2.z + p.z * m.v3.z};
}

void ExpectNear(const HVec3& a, const HVec3& b, const char* what) {
  EXPECT_NEAR(a.x, b.x, 1e-9) << what;
  EXPECT_NEAR(a.y, b.y, 1e-9) << what;
  EXPECT_NEAR(a.z, b.z, 1e-9) << what;
}

class CurrentStateHierarchies : public mvtest::HostFixture {
 protected:
  /// The row's hierarchy in the document; answers its top.
  HNode* Add(const Row& row) {
    host::SceneQuery q(host_);
    std::vector<HNode*> made;
    for (size_t i = 0; i < row.parts.size(); ++i) {
      const Part& p = row.parts[i];
      const std::string name = "Part" + std::to_string(i);
      const double h = p.size / 2;
      HNode* o = p.type == kPolygon
                     ? mvtest::AddPolygonBox(host_.document(), name.c_str(), {-h, -h, -h}, {h, h, h},
                                             {p.at, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}})
                     : q.addObject(p.type, name);
      const HMat world{p.at, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
      if (p.parent >= 0) {
        Node_Remove(o);
        Node_InsertUnderLast(o, made[static_cast<size_t>(p.parent)]);
      }
      Obj_SetGlobalMatrix(o, &world);
      made.push_back(o);
    }
    return made.front();
  }

  /// Command 245 on the object; the copy (the test's to free), or null.
  static HNode* CurrentState(HNode* o) {
    HCommandRecord rec{};
    rec.command = kCurrentStateToObject;
    rec.object = o;
    if (!Sys_RunObjectCommand(&rec)) return nullptr;
    HNode* r = Arr_At(rec.result, 0);
    Cmd_FreeResult(&rec.result);
    return r;
  }

  /// The copy stands for the original: its name, its world place, its type
  /// (a polygon object for one with a mesh, its own otherwise), the world
  /// points of its mesh, and beneath it the copies of the original's
  /// children that hold a mesh, in their order.
  void ExpectCopyOf(HNode* copy, HNode* original) {
    host::SceneQuery q(host_);
    SCOPED_TRACE(q.name(original));
    EXPECT_EQ(q.name(copy), q.name(original));
    const HMat cw = Obj_GetGlobalMatrix(copy);
    const HMat ow = Obj_GetGlobalMatrix(original);
    ExpectNear(cw.off, ow.off, "place");
    ExpectNear(cw.v1, ow.v1, "axis 1");
    ExpectNear(cw.v2, ow.v2, "axis 2");
    ExpectNear(cw.v3, ow.v3, "axis 3");
    EXPECT_EQ(Node_GetType(copy), Node_GetType(original));
    const std::vector<HVec3> cp = q.points(copy);
    const std::vector<HVec3> op = q.points(original);
    EXPECT_EQ(cp.size(), op.size());
    for (size_t i = 0; i < cp.size() && i < op.size(); ++i) ExpectNear(Apply(cw, cp[i]), Apply(ow, op[i]), "point");
    std::vector<HNode*> kept;
    for (HNode* c = Node_FirstChild(original); c != nullptr; c = Node_Next(c))
      if (HoldsMesh(c)) kept.push_back(c);
    std::vector<HNode*> copies;
    for (HNode* c = Node_FirstChild(copy); c != nullptr; c = Node_Next(c)) copies.push_back(c);
    EXPECT_EQ(copies.size(), kept.size()) << "children";
    for (size_t i = 0; i < copies.size() && i < kept.size(); ++i) ExpectCopyOf(copies[i], kept[i]);
  }
};

TEST_F(CurrentStateHierarchies, EveryPolygonObjectIsCopiedUnderTheCopiesOfTheObjectsAboveIt) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    HNode* top = Add(row);
    host::SceneQuery(host_).select(top);
    HNode* copy = CurrentState(top);
    EXPECT_EQ(copy != nullptr, row.copied);
    if (copy != nullptr) {
      ExpectCopyOf(copy, top);
      EXPECT_EQ(Node_Parent(copy), nullptr) << "free-standing";
      EXPECT_EQ(Node_GetBits(copy) & 2, 0) << "not active";
      Node_FreeAndClear(&copy);
    }
    Node_Remove(top);
    Node_FreeAndClear(&top);
  }
}

}  // namespace
