// A combine by connection onto a target that has children, end to end
// through the runner: every tool that combines, every insert mode, with and
// without the auto weld. The result holds the target's mesh and the new
// shape's once each (what the same clicks give onto the same target without
// children), the children stay the result's children where they stood, with
// their own meshes and tags, and undoing the tool's steps gives the scene
// back: the first undo the target with its children beside the new object.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/mvids.h"
#include "host/scenequery.h"
#include "hostapi/ids.h"
#include "scene/scene.h"
#include "session.h"
#include "support/host_fixture.h"
#include "support/session_text.h"

namespace {

/// The target: a polygon box of 100 at (400, 0, 300), active.
const char* const kTarget = "scene add polygon name Target at 400 0 300 size 100 100 100\n";
constexpr size_t kTargetPoints = 8;

/// A target's hierarchy, as session lines after the target's own.
struct Hierarchy {
  const char* name;
  const char* lines;
};

const Hierarchy kHierarchies[] = {
    {"two children",
     "scene add polygon name KidA at 400 150 300 size 20 20 20\nparent KidA under Target\n"
     "scene add polygon name KidB at 520 0 300 size 30 30 30\nparent KidB under Target\n"},
    {"a child with a grandchild",
     "scene add polygon name KidA at 400 150 300 size 20 20 20\nparent KidA under Target\n"
     "scene add polygon name Grand at 400 200 300 size 10 10 10\nparent Grand under KidA\n"},
    {"a child with the height tag beside another",
     "scene add cube name KidC at 300 0 300 size 20 20 20\ntag add KidC height\nparent KidC under Target\n"
     "scene add polygon name KidA at 400 150 300 size 20 20 20\nparent KidA under Target\n"},
};

/// A tool that combines, the lines that ready it, and the lines that make
/// its shape apart from the target: each a step after which the combine
/// may have happened (a drag tool takes as many clicks as its sequence
/// needs).
struct Tool {
  const char* name;
  int32_t id;
  std::string setup;
  std::vector<std::string> steps;
  /// Also run with the auto weld: the closed cube, the open plane (whose
  /// border the weld searches) and the free polygon's shapes.
  bool welds = false;
};

std::vector<Tool> Tools() {
  const std::vector<std::string> drag = {"click @-300,0,-100\n", "click @-150,0,50\n", "click @-150,80,50\n"};
  const std::string outline = "click @-300,0,-100\nclick @-150,0,-100\nclick @-150,0,50\ndclick @-300,0,50\n";
  const auto dragTool = [&](const char* name, int32_t id, bool welds = false) {
    return Tool{name, id, "", drag, welds};
  };
  return {
      dragTool("cube", PluginId_Cube, true),
      dragTool("sphere", PluginId_Sphere),
      dragTool("cone", PluginId_Cone),
      dragTool("cylinder", PluginId_Cylinder),
      dragTool("pyramid", PluginId_Pyramid),
      dragTool("capsule", PluginId_Capsule),
      dragTool("oil tank", PluginId_OilTank),
      dragTool("platonic", PluginId_Platonic),
      dragTool("torus", PluginId_Torus),
      dragTool("tube", PluginId_Tube),
      dragTool("figure", PluginId_Figure),
      dragTool("plane", PluginId_Plane, true),
      dragTool("single polygon", PluginId_SinglePolygon),
      dragTool("disc", PluginId_Disc),
      {"free polygon, flat", PluginId_FreePolygon, "set 3102 3103\nset 3127 3129\n", {outline}, true},
      {"free polygon, solid", PluginId_FreePolygon, "set 3102 3103\nset 3127 3128\n",
       {outline, "hover @-300,80,50\nclick @-300,80,50\n"}, true},
  };
}

const int32_t kInsertModes[] = {InsertModeTop,      InsertModeBefore,  InsertModeAfter,
                                InsertModeAsParent, InsertModeAsChild, InsertModeAsSibling};

/// An object as the checks compare it: where it hangs and stands, its mesh
/// and its tags.
struct Kept {
  std::string parent;
  HMat world;
  size_t points;
  std::vector<int32_t> tags;
};

/// A result's mesh in world space.
struct WorldMesh {
  std::vector<HVec3> points;
  std::vector<HPolygon> polygons;
};

HVec3 ApplyTo(const HMat& m, const HVec3& p) {
  return {m.off.x + p.x * m.v1.x + p.y * m.v2.x + p.z * m.v3.x, m.off.y + p.x * m.v1.y + p.y * m.v2.y + p.z * m.v3.y,
          m.off.z + p.x * m.v1.z + p.y * m.v2.z + p.z * m.v3.z};
}

/// The clicks reach the tools through the view's pixels, and a shape
/// inserted under the target stands there through its frame's inverse:
/// points agree to a few millionths of a unit, not to the bit.
constexpr double kPointTol = 1e-6;

class CombineOntoTargetChildren : public mvtest::LoadedModule {
 protected:
  std::optional<std::string> Run(const std::string& text) { return mvtest::Replay(host_, text); }

  /// A fresh document with the target (and `hierarchy`'s lines), the target
  /// active, and the tool ready to combine by connection in `insertMode`.
  void Prepare(const Tool& tool, const char* hierarchy, int32_t insertMode, bool weld) {
    host_.deselectTool();
    host::resetSessionDocument();
    doc_ = host_.document();
    const std::optional<std::string> error =
        Run("view perspective size 800 600 camera 0 600 -1200 target 0 0 0\n" + std::string(kTarget) + hierarchy +
            "select Target\ntool " + std::to_string(tool.id) + "\nset 2021 false\n" + tool.setup +
            "set 2010 " + std::to_string(insertMode) + "\nset 2097 2098\n" + (weld ? "set 2054 true\n" : "") +
            "qualifier combine\n");
    EXPECT_FALSE(error) << *error;
  }

  /// The object named Target, which the result takes the name of.
  HNode* Target() { return host::SceneQuery(host_).find("Target"); }
  bool Combined() {
    HNode* t = Target();
    return t != nullptr && host::SceneQuery(host_).points(t).size() != kTargetPoints;
  }

  /// The tool's steps until the target has become the result.
  void Draw(const Tool& tool) {
    for (const std::string& step : tool.steps) {
      const std::optional<std::string> error = Run(step);
      EXPECT_FALSE(error) << *error;
      if (Combined()) break;
    }
    EXPECT_TRUE(Combined()) << "no combine";
    EXPECT_FALSE(Run("qualifier none\n"));
  }

  WorldMesh ResultMesh() {
    host::SceneQuery q(host_);
    WorldMesh out;
    HNode* r = Target();
    if (r == nullptr) return out;
    const HMat m = q.globalMatrix(r);
    for (const HVec3& p : q.points(r)) out.points.push_back(ApplyTo(m, p));
    out.polygons = q.polygons(r);
    return out;
  }

  /// Every object below the target, by name.
  std::map<std::string, Kept> Below() {
    host::SceneQuery q(host_);
    std::map<std::string, Kept> out;
    const auto walk = [&](auto&& self, HNode* parent) -> void {
      for (HNode* c : q.children(parent)) {
        Kept k{q.name(parent), q.globalMatrix(c), q.points(c).size(), {}};
        for (HNode* t : q.tags(c)) k.tags.push_back(q.type(t));
        out[q.name(c)] = k;
        self(self, c);
      }
    };
    if (HNode* t = Target()) walk(walk, t);
    return out;
  }

  std::string Objects() { return nlohmann::json::parse(host::SceneQuery(host_).sceneJson())["objects"].dump(); }
};

void ExpectSameMesh(const WorldMesh& got, const WorldMesh& want) {
  ASSERT_EQ(got.points.size(), want.points.size()) << "points";
  ASSERT_EQ(got.polygons.size(), want.polygons.size()) << "polygons";
  for (size_t i = 0; i < got.points.size(); ++i) {
    EXPECT_NEAR(got.points[i].x, want.points[i].x, kPointTol) << "point " << i;
    EXPECT_NEAR(got.points[i].y, want.points[i].y, kPointTol) << "point " << i;
    EXPECT_NEAR(got.points[i].z, want.points[i].z, kPointTol) << "point " << i;
  }
  for (size_t i = 0; i < got.polygons.size(); ++i) {
    const HPolygon& a = got.polygons[i];
    const HPolygon& b = want.polygons[i];
    EXPECT_TRUE(a.a == b.a && a.b == b.b && a.c == b.c && a.d == b.d) << "polygon " << i;
  }
}

void ExpectSameChildren(const std::map<std::string, Kept>& got, const std::map<std::string, Kept>& want) {
  EXPECT_EQ(got.size(), want.size()) << "the objects below the target";
  for (const auto& [name, w] : want) {
    SCOPED_TRACE(name);
    const auto it = got.find(name);
    EXPECT_NE(it, got.end()) << "gone from below the target";
    if (it == got.end()) continue;
    const Kept& g = it->second;
    EXPECT_EQ(g.parent, w.parent);
    EXPECT_EQ(g.points, w.points) << "its own mesh";
    EXPECT_EQ(g.tags, w.tags);
    for (const auto& [a, b] : {std::pair{g.world.off, w.world.off}, std::pair{g.world.v1, w.world.v1},
                               std::pair{g.world.v2, w.world.v2}, std::pair{g.world.v3, w.world.v3}}) {
      EXPECT_NEAR(a.x, b.x, 1e-9);
      EXPECT_NEAR(a.y, b.y, 1e-9);
      EXPECT_NEAR(a.z, b.z, 1e-9);
    }
  }
}

TEST_F(CombineOntoTargetChildren, TheResultHoldsTheTwoMeshesOnceTheChildrenStayAndTheUndoGivesTheSceneBack) {
  for (const Tool& tool : Tools()) {
    for (const bool weld : {false, true}) {
      if (weld && !tool.welds) continue;
      // What the same clicks make onto the target alone, inserted at the top.
      Prepare(tool, "", InsertModeTop, weld);
      Draw(tool);
      const WorldMesh alone = ResultMesh();
      for (const Hierarchy& hierarchy : kHierarchies) {
        for (const int32_t insertMode : kInsertModes) {
          SCOPED_TRACE(std::string(tool.name) + (weld ? ", auto weld" : "") + ", " + hierarchy.name +
                       ", insert mode " + std::to_string(insertMode));
          Prepare(tool, hierarchy.lines, insertMode, weld);
          const std::map<std::string, Kept> children = Below();
          const std::string before = Objects();
          host::SceneQuery q(host_);
          const size_t depth = q.undoDepth();
          Draw(tool);
          ExpectSameMesh(ResultMesh(), alone);
          ExpectSameChildren(Below(), children);
          host_.deselectTool();

          // The first undo: the target as it was, its children with it,
          // and the new object beside them; the rest: the scene before.
          const size_t steps = q.undoDepth() - depth;
          EXPECT_TRUE(q.undo());
          EXPECT_EQ(q.points(Target()).size(), kTargetPoints);
          std::map<std::string, Kept> below = Below();
          std::set<std::string> others;
          for (HNode* o : q.objects())
            if (q.name(o) != "Target" && children.count(q.name(o)) == 0) others.insert(q.name(o));
          EXPECT_EQ(others.size(), 1u) << "the new object";
          // Inserted as the target's child, the new object is below it.
          if (insertMode == InsertModeAsChild)
            for (const std::string& n : others) below.erase(n);
          ExpectSameChildren(below, children);
          for (size_t i = 1; i < steps; ++i) EXPECT_TRUE(q.undo());
          EXPECT_EQ(Objects(), before);
        }
      }
    }
  }
}

}  // namespace
