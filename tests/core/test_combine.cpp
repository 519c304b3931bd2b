// Combining a new object with the active polygon object: the cube tool
// driven end to end with the combine qualifier held, then the document
// inspected. The result must take the target's place, frame, name,
// children, tags and layer; no copy of the primitive may stay behind; a
// failure anywhere leaves the target as it was and only the new cube.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/events.h"
#include "host/host.h"
#include "host/modelling.h"
#include "host/scenequery.h"
#include "host/views.h"
#include "hostapi/calls.h"
#include "hostapi/values.h"
#include "core/mvids.h"
#include "scene/scene.h"
#include "session.h"
#include "support/host_fixture.h"

namespace {

const HMat kTargetWorld{{10, 0, 20}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
const HMat kChildWorld{{30, 5, 40}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

HVec3 Apply(const HMat& m, const HVec3& p) {
  return {m.off.x + p.x * m.v1.x + p.y * m.v2.x + p.z * m.v3.x,
          m.off.y + p.x * m.v1.y + p.y * m.v2.y + p.z * m.v3.y,
          m.off.z + p.x * m.v1.z + p.y * m.v2.z + p.z * m.v3.z};
}

void ExpectMat(const HMat& a, const HMat& b) {
  for (const auto& [x, y] : {std::pair{a.off, b.off}, {a.v1, b.v1}, {a.v2, b.v2}, {a.v3, b.v3}}) {
    EXPECT_NEAR(x.x, y.x, 1e-9);
    EXPECT_NEAR(x.y, y.y, 1e-9);
    EXPECT_NEAR(x.z, y.z, 1e-9);
  }
}

class Combine : public mvtest::LoadedModule {
 protected:
  explicit Combine(host::HostOptions options = {}) : LoadedModule(std::move(options)) {}

  /// The target: a 100 x 100 quad on the XZ plane at kTargetWorld, with a
  /// null child, a smoothing tag and the layer "Walls"; made through the
  /// host's scene so that no allocator call is counted.
  HNode* AddTarget() {
    host::NodeBody* t = host::newObject(hostapi::HostObj_Polygon);
    t->name = "Floor";
    t->points = {{0, 0, 0}, {100, 0, 0}, {100, 0, 100}, {0, 0, 100}};
    t->polygons = {{0, 3, 2, 1}};
    host::insertTopLevel(&host::docOf(doc_), t, nullptr);
    host::setGlobalMatrix(t, kTargetWorld);
    host::NodeBody* child = host::newObject(hostapi::HostObj_Null);
    child->name = "Marker";
    host::insertUnder(child, t, nullptr, true);
    host::setGlobalMatrix(child, kChildWorld);
    host::attachTag(t, host::newTag(hostapi::HostTag_Smoothing), nullptr, true);
    host::SceneQuery q(host_);
    t->layer = host::LinkValue{};
    HNode* h = host::handleOf<HNode>(t);
    Node_AssignLayer(h, q.layer("Walls", true));
    q.select(h);
    return h;
  }

  void SelectCube(int32_t mode, bool weld = false, int32_t insertMode = 2011) {
    SelectShapeTool(PluginId_Cube, mode, weld, insertMode);
  }

  /// The tool active, drawing by free drag with short clicks and no preset
  /// size, combining in `mode`.
  void SelectShapeTool(int32_t tool, int32_t mode, bool weld, int32_t insertMode = 2011) {
    ASSERT_TRUE(host_.selectTool(tool));
    HSettings* s = host_.toolSettings(tool);
    Cfg_SetInt(s, ToolDragMode, DragModeFree);
    Cfg_SetInt(s, ToolClickMode, ClickModeShort);
    Cfg_SetBool(s, ToolPresetSize, false);
    Cfg_SetInt(s, ToolCombineMode, mode);
    Cfg_SetBool(s, ToolAutoWeld, weld);
    Cfg_SetInt(s, ToolInsertMode, insertMode);
  }

  void Click(HVec3 world) {
    const HVec3 s = host::views::worldToScreen(host_.activeView(), world);
    events_.hover(s.x, s.y);
    events_.press(s.x, s.y);
  }

  /// A plane (open: every edge a border edge) from (50, 0, 0) to
  /// (150, 0, 100), the combine qualifier held on the second click.
  void DrawPlane() {
    Click({50, 0, 0});
    events_.qualifiers(QualifierCombine);
    Click({150, 0, 100});
    events_.qualifiers(0);
  }

  /// A cube from (-100, 0, -50) to (200, 80, 150), the combine qualifier
  /// held from the last hover on.
  void DrawCube() {
    Click({-100, 0, -50});
    Click({200, 0, 150});
    events_.qualifiers(QualifierCombine);
    Click({200, 80, 150});
    events_.qualifiers(0);
  }

  std::vector<HNode*> All() {
    host::SceneQuery q(host_);
    return q.objects();
  }
  int CountType(int32_t type) {
    host::SceneQuery q(host_);
    const auto all = q.objects();
    return static_cast<int>(std::count_if(all.begin(), all.end(), [&](HNode* n) { return q.type(n) == type; }));
  }

  /// The target as it must be after a failure or an undo.
  void ExpectTargetAsItWas() {
    host::SceneQuery q(host_);
    HNode* t = q.find("Floor");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(q.type(t), hostapi::HostObj_Polygon);
    EXPECT_EQ(q.parent(t), nullptr);
    EXPECT_EQ(q.points(t).size(), 4u);
    EXPECT_EQ(q.polygons(t).size(), 1u);
    ExpectMat(q.globalMatrix(t), kTargetWorld);
    ASSERT_EQ(q.children(t).size(), 1u);
    EXPECT_EQ(q.name(q.children(t)[0]), "Marker");
    ExpectMat(q.globalMatrix(q.children(t)[0]), kChildWorld);
    EXPECT_EQ(q.layerName(t), "Walls");
  }

  host::Events events_{host_};
};

TEST_F(Combine, ConnectJoinsTheCubeIntoTheTargetInItsPlace) {
  AddTarget();
  SelectCube(CombineModeConnect);
  DrawCube();
  host::SceneQuery q(host_);
  EXPECT_EQ(CountType(hostapi::HostObj_Cube), 0) << "no stray primitive";
  EXPECT_EQ(CountType(hostapi::HostObj_Null), 1) << "only the target's child; the holding nulls are gone";
  const auto top = q.topLevel();
  ASSERT_EQ(top.size(), 1u);
  HNode* r = top[0];
  EXPECT_EQ(q.type(r), hostapi::HostObj_Polygon);
  EXPECT_EQ(q.name(r), "Floor");
  ExpectMat(q.globalMatrix(r), kTargetWorld);
  EXPECT_EQ(q.layerName(r), "Walls");
  EXPECT_EQ(q.active(), r);
  EXPECT_NE(q.tag(r, hostapi::HostTag_Smoothing), nullptr) << "the target's tag carried over";
  EXPECT_EQ(q.tag(r, PluginId_HeightTag), nullptr);
  EXPECT_FALSE(host::approximateBoolean(r).has_value());
  ASSERT_EQ(q.children(r).size(), 1u);
  ExpectMat(q.globalMatrix(q.children(r)[0]), kChildWorld);

  // The target's points first, unchanged in its frame; then the cube's,
  // whose world corners are the clicked ones.
  const auto pts = q.points(r);
  ASSERT_GT(pts.size(), 4u);
  EXPECT_NEAR(pts[1].x, 100, 1e-9);
  EXPECT_NEAR(pts[2].z, 100, 1e-9);
  HVec3 lo{1e9, 1e9, 1e9}, hi{-1e9, -1e9, -1e9};
  for (size_t i = 4; i < pts.size(); ++i) {
    const HVec3 w = Apply(kTargetWorld, pts[i]);
    lo = {std::min(lo.x, w.x), std::min(lo.y, w.y), std::min(lo.z, w.z)};
    hi = {std::max(hi.x, w.x), std::max(hi.y, w.y), std::max(hi.z, w.z)};
  }
  EXPECT_NEAR(lo.x, -100, 1e-6);
  EXPECT_NEAR(lo.z, -50, 1e-6);
  EXPECT_NEAR(hi.x, 200, 1e-6);
  EXPECT_NEAR(hi.y, 80, 1e-6);
  EXPECT_NEAR(hi.z, 150, 1e-6);
  EXPECT_EQ(q.polygons(r).size(), 7u);

  // One undo brings the target back with its child, and the result goes.
  EXPECT_TRUE(q.undo());
  ExpectTargetAsItWas();
  EXPECT_EQ(CountType(hostapi::HostObj_Polygon), 1);
}

TEST_F(Combine, BooleanModesGiveTheApproximateResultWithTheTargetsName) {
  struct Case {
    int32_t mode;
    int32_t type;
  };
  for (const Case c : {Case{CombineModeBoolType0, 0}, Case{CombineModeBoolType1, 1}}) {
    SCOPED_TRACE(c.mode);
    host::resetSessionDocument();
    doc_ = host_.document();
    AddTarget();
    SelectCube(c.mode);
    DrawCube();
    host::SceneQuery q(host_);
    EXPECT_EQ(CountType(hostapi::HostObj_Cube), 0);
    EXPECT_EQ(CountType(1010865), 0) << "the boolean object is freed";
    const auto top = q.topLevel();
    ASSERT_EQ(top.size(), 1u);
    HNode* r = top[0];
    EXPECT_EQ(q.name(r), "Floor");
    ASSERT_TRUE(host::approximateBoolean(r).has_value());
    EXPECT_EQ(*host::approximateBoolean(r), c.type);
    // The cube went in 0.001 larger about its centre (50, 40, 50).
    double hiX = -1e9;
    const auto pts = q.points(r);
    for (size_t i = 4; i < pts.size(); ++i) hiX = std::max(hiX, Apply(kTargetWorld, pts[i]).x);
    EXPECT_NEAR(hiX, 50 + 150 * 1.001, 1e-6);
  }
}

TEST_F(Combine, AutoWeldWeldsAClosedCubesCornerOntoTheTargetsAndSplitsNoEdge) {
  AddTarget();
  SelectCube(CombineModeConnect, true);
  // A cube standing on the target whose corner (110, 0, 20) is the
  // target's own corner, and whose corner (110, 0, 70) lies inside the
  // target's border edge x = 110 (world). Only a border point of the new
  // object splits an edge, and a closed cube has none: the shared corner
  // is welded onto the target's, and the edge stays whole. (The height
  // click keeps clear of the target's corner (110, 0, 120) on screen, which
  // would snap the height to 0.)
  Click({60, 0, 20});
  Click({110, 0, 70});
  events_.qualifiers(QualifierCombine);
  Click({110, 80, 70});
  events_.qualifiers(0);
  host::SceneQuery q(host_);
  const auto top = q.topLevel();
  ASSERT_EQ(top.size(), 1u);
  const auto pts = q.points(top[0]);
  const auto polys = q.polygons(top[0]);
  // The target's four points and the cube's eight, one welded; the
  // target's quad and the cube's six faces.
  EXPECT_EQ(pts.size(), 4u + 8u - 1u);
  EXPECT_EQ(polys.size(), 1u + 6u);
  const auto pointAt = [&](HVec3 world) {
    std::vector<int32_t> found;
    for (size_t i = 0; i < pts.size(); ++i) {
      const HVec3 w = Apply(kTargetWorld, pts[i]);
      if (w.x == world.x && w.y == world.y && w.z == world.z) found.push_back(static_cast<int32_t>(i));
    }
    return found;
  };
  const std::vector<int32_t> onEdge = pointAt({110, 0, 70}), shared = pointAt({110, 0, 20});
  ASSERT_EQ(onEdge.size(), 1u) << "the cube's corner on the edge";
  ASSERT_EQ(shared.size(), 1u) << "the cube's corner welded onto the target's";
  // The height comes through the view's pixels: 80 to a few millionths.
  EXPECT_EQ(std::count_if(pts.begin(), pts.end(),
                          [](const HVec3& p) {
                            const HVec3 w = Apply(kTargetWorld, p);
                            return std::abs(w.x - 110) < 1e-9 && std::abs(w.y - 80) < 1e-4 &&
                                   std::abs(w.z - 70) < 1e-9;
                          }),
            1)
      << "the cube stands on the target";
  // The target's quad keeps its four corners: the corner on its edge is
  // not one of them; the welded corner is, and the cube's faces share it.
  const auto corners = [](const HPolygon& p) {
    std::vector<int32_t> c{p.a, p.b, p.c};
    if (p.d != p.c) c.push_back(p.d);
    return c;
  };
  const auto uses = [&](int32_t point) {
    int n = 0;
    for (const HPolygon& p : polys) {
      const std::vector<int32_t> c = corners(p);
      n += static_cast<int>(std::count(c.begin(), c.end(), point));
    }
    return n;
  };
  EXPECT_EQ(corners(polys.front()).size(), 4u) << "the target's quad";
  for (int32_t i : corners(polys.front())) EXPECT_LT(i, 4) << "the quad holds the target's own points";
  EXPECT_EQ(uses(onEdge[0]), 3) << "the corner on the edge is the cube's alone";
  EXPECT_EQ(uses(shared[0]), 4) << "the target's corner and the cube's three faces";
}

TEST_F(Combine, TargetInsertedUnderTheNewObjectComesBackToItsLevel) {
  for (int32_t mode : {InsertModeAsParent, InsertModeAsChild}) {
    SCOPED_TRACE(mode);
    host::resetSessionDocument();
    doc_ = host_.document();
    AddTarget();
    SelectCube(CombineModeConnect, false, mode);
    DrawCube();
    host::SceneQuery q(host_);
    EXPECT_EQ(CountType(hostapi::HostObj_Cube), 0);
    const auto top = q.topLevel();
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(q.name(top[0]), "Floor");
    ExpectMat(q.globalMatrix(top[0]), kTargetWorld);
    ASSERT_EQ(q.children(top[0]).size(), 1u);
    EXPECT_EQ(q.name(q.children(top[0])[0]), "Marker");
  }
}

TEST_F(Combine, EveryUndoStepChangesTheSceneAndRedoBringsTheResultBackWithItsChildren) {
  struct Case {
    const char* what;
    int32_t mode;
    int32_t insertMode;
  };
  const Case cases[] = {{"connect, top level", CombineModeConnect, 2011},
                        {"connect, as parent", CombineModeConnect, InsertModeAsParent},
                        {"connect, as child", CombineModeConnect, InsertModeAsChild},
                        {"boolean", CombineModeBoolType0, 2011}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host::resetSessionDocument();
    doc_ = host_.document();
    AddTarget();
    SelectCube(c.mode, false, c.insertMode);
    host::SceneQuery q(host_);
    auto objects = [&] { return nlohmann::json::parse(q.sceneJson())["objects"].dump(); };
    const std::string before = objects();
    const size_t depthBefore = q.undoDepth();
    DrawCube();
    host_.deselectTool();
    const std::string combined = objects();
    ASSERT_EQ(CountType(hostapi::HostObj_Cube), 0);
    const size_t steps = q.undoDepth() - depthBefore;

    // The first undo gives the scene just before the combine: the target
    // with its own points and child, and the new cube (where the insert mode
    // put it); no later step is an empty one.
    ASSERT_TRUE(q.undo());
    EXPECT_EQ(CountType(hostapi::HostObj_Cube), 1);
    if (c.insertMode == 2011) ExpectTargetAsItWas();
    ASSERT_NE(q.find("Floor"), nullptr);
    EXPECT_EQ(q.points(q.find("Floor")).size(), 4u);
    EXPECT_NE(q.find("Marker"), nullptr);
    std::string seen = objects();
    for (size_t i = 1; i < steps; ++i) {
      ASSERT_TRUE(q.undo());
      const std::string now = objects();
      EXPECT_NE(now, seen) << "undo step " << i + 1 << " of " << steps << " changes nothing";
      seen = now;
    }
    EXPECT_EQ(seen, before);

    for (size_t i = 0; i < steps; ++i) ASSERT_TRUE(q.redo());
    EXPECT_EQ(objects(), combined);
    const auto top = q.topLevel();
    ASSERT_EQ(top.size(), 1u);
    ASSERT_EQ(q.children(top[0]).size(), 1u) << "the target's child stays with the redone result";
    EXPECT_EQ(q.name(q.children(top[0])[0]), "Marker");
    ExpectMat(q.globalMatrix(q.children(top[0])[0]), kChildWorld);
    EXPECT_TRUE(host_.errors().empty());
  }
}

TEST_F(Combine, ActiveObjectOfAnotherTypeGetsAPlainCube) {
  host::SceneQuery q(host_);
  HNode* n = q.addObject(hostapi::HostObj_Null, "Holder");
  q.select(n);
  SelectCube(CombineModeConnect);
  DrawCube();
  ASSERT_EQ(CountType(hostapi::HostObj_Cube), 1);
  for (HNode* o : q.objects()) {
    if (q.type(o) == hostapi::HostObj_Cube) {
      EXPECT_NE(q.tag(o, PluginId_HeightTag), nullptr);
    }
  }
}

// --- Failures: the target as it was, and only the new cube ---

struct FailCase {
  const char* op;
  int call;
  int32_t mode;
  bool weld;
  bool plane = false;  ///< an open plane instead of a closed cube
};

class CombineFailure : public Combine, public ::testing::WithParamInterface<FailCase> {
 protected:
  static host::HostOptions Options() {
    host::HostOptions o;
    o.failCall[GetParam().op] = GetParam().call;
    return o;
  }
  CombineFailure() : Combine(Options()) {}
};

TEST_P(CombineFailure, LeavesTheTargetAndOnlyTheNewObject) {
  const FailCase& c = GetParam();
  AddTarget();
  if (c.plane) {
    SelectShapeTool(PluginId_Plane, c.mode, c.weld);
    DrawPlane();
  } else {
    SelectCube(c.mode, c.weld);
    DrawCube();
  }
  host::SceneQuery q(host_);
  ExpectTargetAsItWas();
  EXPECT_EQ(CountType(c.plane ? hostapi::HostObj_Plane : hostapi::HostObj_Cube), 1);
  EXPECT_EQ(CountType(hostapi::HostObj_Polygon), 1);
  EXPECT_EQ(CountType(hostapi::HostObj_Null), 1);
  EXPECT_EQ(CountType(1010865), 0);
  EXPECT_EQ(q.topLevel().size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Injected, CombineFailure,
    ::testing::Values(FailCase{"Obj_New", 2, CombineModeBoolType0, false},     // the boolean object
                      FailCase{"Arr_New", 2, CombineModeConnect, false},   // the join's array
                      // A closed cube has no border point: the weld alone.
                      FailCase{"Mdl_New", 1, CombineModeConnect, true},    // the weld's context
                      FailCase{"Mdl_Apply", 1, CombineModeConnect, true},  // the weld
                      // An open plane: the border search and the split first.
                      FailCase{"Mdl_New", 1, CombineModeConnect, true, true},    // border selection's context
                      FailCase{"Mdl_New", 3, CombineModeConnect, true, true},    // the split's second context
                      FailCase{"Mdl_New", 4, CombineModeConnect, true, true},    // the weld's context
                      FailCase{"Mdl_Apply", 1, CombineModeConnect, true, true},  // the edge split
                      FailCase{"Mdl_Apply", 2, CombineModeConnect, true, true}), // the weld
    [](const ::testing::TestParamInfo<FailCase>& param) {
      return std::string(param.param.plane ? "Plane_" : "") + param.param.op + "_" + std::to_string(param.param.call);
    });

}  // namespace

// --- The auto weld's border search and what it costs ---

/// How many of a selection's indices below max are selected.
int32_t CountSelected(HSelection* s, int32_t max) {
  int32_t segment = 0, first = 0, last = 0, n = 0;
  while (NgonData_NextEdge(s, &segment, max, &first, &last)) n += std::min(last, max - 1) - first + 1;
  return n;
}

class CombineCalls : public Combine {
 protected:
  static host::HostOptions Traced() {
    host::HostOptions o;
    o.trace = true;
    return o;
  }
  CombineCalls() : Combine(Traced()) {}

  /// Turns the target into a grid of n x n quads over the same square, with
  /// every point, edge and polygon selected.
  void MakeTargetAGrid(HNode* target, int32_t n) {
    host::NodeBody& t = host::objectOf(target);
    t.points.clear();
    t.polygons.clear();
    for (int32_t z = 0; z <= n; ++z)
      for (int32_t x = 0; x <= n; ++x) t.points.push_back({100.0 * x / n, 0, 100.0 * z / n});
    for (int32_t z = 0; z < n; ++z)
      for (int32_t x = 0; x < n; ++x) {
        const int32_t a = z * (n + 1) + x;
        t.polygons.push_back({a, a + n + 1, a + n + 2, a + 1});
      }
    host::touch(&t);
    for (int32_t i = 0; i < n * n; ++i) NgonData_AddEdge(Obj_Call520(target), i);
    for (int32_t i = 0; i < 4 * n * n; ++i) NgonData_AddEdge(Obj_Call840(target), i);
    for (int32_t i = 0; i < (n + 1) * (n + 1); ++i) NgonData_AddEdge(Obj_NgonDataOf(target), i);
  }

  int64_t Calls(const std::string& name) {
    const auto& log = host_.callLog();
    return std::count(log.begin(), log.end(), name);
  }
};

TEST_F(CombineCalls, TheBorderSearchRunsOnlyForANewObjectWithABorderAndTheSelectionsEndEmpty) {
  // Only a border point of the new object can split a border edge of the
  // target. A closed cube has none: its weld asks nothing per edge and
  // copies the object once, however large the target. An open plane needs
  // the whole search: one neighbour question per polygon edge.
  struct Row {
    const char* name;
    bool plane;
    int32_t grid;
    bool search;  ///< one neighbour question per polygon edge, or none
    int64_t contexts;
  };
  const Row rows[] = {
      {"a cube onto 1 quad", false, 1, false, 1},
      {"a cube onto 900 quads", false, 30, false, 1},
      {"a plane onto 1 quad", true, 1, true, 4},
      {"a plane onto 900 quads", true, 30, true, 4},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    host::resetSessionDocument();
    doc_ = host_.document();
    MakeTargetAGrid(AddTarget(), row.grid);
    if (row.plane) {
      SelectShapeTool(PluginId_Plane, CombineModeConnect, true);
    } else {
      SelectCube(CombineModeConnect, true);
    }
    const int64_t questionsBefore = Calls("Nbr_PolygonAcrossEdge");
    const int64_t contextsBefore = Calls("Mdl_Begin");
    if (row.plane) {
      DrawPlane();
    } else {
      DrawCube();
    }
    host::SceneQuery q(host_);
    const auto top = q.topLevel();
    ASSERT_EQ(top.size(), 1u) << "one joined object";
    HNode* r = top[0];
    const auto polygons = static_cast<int32_t>(q.polygons(r).size());
    const auto points = static_cast<int32_t>(q.points(r).size());
    const int64_t questions = Calls("Nbr_PolygonAcrossEdge") - questionsBefore;
    if (row.search) {
      EXPECT_GE(questions, 4 * row.grid * row.grid) << "every edge of the target asked about";
    } else {
      EXPECT_EQ(questions, 0);
    }
    EXPECT_EQ(Calls("Mdl_Begin") - contextsBefore, row.contexts);
    EXPECT_EQ(CountSelected(Obj_Call520(r), polygons), 0);
    EXPECT_EQ(CountSelected(Obj_Call840(r), 4 * polygons), 0);
    EXPECT_EQ(CountSelected(Obj_NgonDataOf(r), points), 0);
  }
}
