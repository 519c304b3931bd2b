// A height measured on a plane that holds the eye follows the pointer.
//
// The height stage of a drag tool, and the free polygon's extrusion, meet
// the cursor ray with the upright plane through the footprint's last point
// whose normal lies across the heights (in plane mode XZ the plane's x
// axis). A perspective camera standing in that plane (its x equal to the
// point's) sees the plane edge on: the ray through the pointer lies in it.
// The height is then the one of the point of the line of heights through
// the footprint's point nearest the ray, as it is for a camera beside the
// plane, where the ray meets the plane; and so is the height where the ray
// runs parallel to the plane (the eye one unit beside it, the pointer in
// the eye's own upright plane).
//
//   HeightWithTheEyeInItsPlane.TheDragToolsHeightFollowsThePointer
//       rows: the drag tools with a height stage x (the short sequence,
//       the long one) x (the world plane; a plane object turned 30/20/10,
//       scaled (2, 1, 0.5); one turned by heading 30 a million units away,
//       where the eye stands in the plane to within the rounding of its
//       coordinates) x (the eye in the plane; the eye one plane unit
//       beside it; the eye beside it and the pointer's ray parallel to it):
//       the object made by the click at the hover 80 plane units above the
//       footprint's last point (for the parallel ray, above the point at
//       the camera's x) stands 80 plane units high along the plane's normal
//   HeightWithTheEyeInItsPlane.TheFreePolygonsExtrusionFollowsThePointer
//       a solid base closed at (0, 0, 200), or beside the eye at
//       (1, 0, 200), raised at the point 80 above it (or, beside the eye,
//       at (0, 80, 200), whose ray runs parallel to the plane): 80 high
//
// Each row is a session run through the runner's language against the
// loaded module, with snapping off, so that every point comes from the
// plane the cursor meets; the camera stands at (0, 600, -1200) in the
// plane's coordinates.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "../../runner/session.h"
#include "core/mvids.h"
#include "geom/mesh.h"
#include "host/scenequery.h"
#include "hostapi/calls.h"
#include "hostapi/values.h"
#include "scene/scene.h"
#include "support/frames.h"
#include "support/solid_road.h"
#include "support/session_text.h"

namespace {

using namespace mvtest::frames;

/// The height the pointer is put at, in the plane's units.
constexpr double kHeight = 80;
/// The camera in the plane's coordinates: its x is the plane's 0.
const HVec3 kCamera{0, 600, -1200};

/// The clicks pass through the view's pixels.
constexpr double kTolerance = 1e-6;

struct PlaneRow {
  const char* name;
  /// Session lines that build the plane object "Ground" (empty: the world
  /// plane).
  const char* scene;
};

const PlaneRow kPlanes[] = {
    {"the world plane", ""},
    {"a plane object turned 30/20/10 and scaled (2, 1, 0.5)",
     "scene add plane name Ground\n"
     "scale Ground 2 1 0.5\n"
     "rotate Ground 30 20 10\n"
     "move Ground 50 20 -40\n"},
    {"a plane object turned by heading 30, a million units away",
     "scene add plane name Ground\n"
     "rotate Ground 30 0 0\n"
     "move Ground 866025.40378443863 0 500000\n"},
};

struct ToolRow {
  const char* name;
  int32_t id;
  const char* symbol;
  /// The object's name as the tool makes it.
  const char* made;
  /// The mesh spans the height the clicks measured (the platonic solid and
  /// the figure fill only part of their box): else the eye's row is held to the height
  /// of the row beside it.
  bool spansHeight = true;
};

const ToolRow kTools[] = {
    {"cube", PluginId_Cube, "MVcube", "Cube"},
    {"pyramid", PluginId_Pyramid, "MVpyramid", "Pyramid"},
    {"cylinder", PluginId_Cylinder, "MVcylinder", "Cylinder"},
    {"cone", PluginId_Cone, "mvcone", "Cone"},
    {"sphere", PluginId_Sphere, "mvsphere", "Sphere"},
    {"tube", PluginId_Tube, "MVtube", "Tube"},
    {"capsule", PluginId_Capsule, "MVcapsule", "Capsule"},
    {"oil tank", PluginId_OilTank, "MVoiltank", "Oil"},
    {"torus", PluginId_Torus, "MVtorus", "Torus"},
    {"platonic", PluginId_Platonic, "MVplatonic", "Platonic", false},
    {"figure", PluginId_Figure, "figure", "Figure", false},
};

struct SequenceRow {
  const char* name;
  /// The long (edge-turned) sequence: `command 2105`.
  bool longSequence;
};

const SequenceRow kSequences[] = {{"the short sequence", false}, {"the long sequence", true}};

using mvtest::At;
using mvtest::Words;

class HeightWithTheEyeInItsPlane : public mvtest::SolidToolRoad {
 protected:
  void TearDown() override {
    host_.deselectTool();
    mvtest::SolidToolRoad::TearDown();
  }

  /// Runs session text against this host; the failure, if any.
  std::optional<std::string> replay(const std::string& text) { return mvtest::Replay(host_, text); }

  static std::vector<HVec3> WorldPoints(HNode* n) {
    std::vector<HVec3> out;
    host::MeshRef ref;
    if (host::objectMesh(&host::objectOf(n), ref))
      for (const HVec3& p : *ref.points) out.push_back(Apply(ref.world, p));
    return out;
  }

  /// The object whose name starts so, or null.
  HNode* made(const char* name) {
    for (HNode* n : q_.objects())
      if (q_.name(n).rfind(name, 0) == 0) return n;
    return nullptr;
  }

  /// The tool put down and every object removed, for the next row.
  void clear() {
    host_.deselectTool();
    for (HNode* n : q_.topLevel()) {
      Node_Remove(n);
      Node_FreeAndClear(&n);
    }
  }

  host::SceneQuery q_{host_};
};

/// The extent of the points along the unit direction n.
double Extent(const std::vector<HVec3>& points, const HVec3& n) {
  double low = INFINITY, high = -INFINITY;
  for (const HVec3& p : points) {
    low = std::min(low, Dot(p, n));
    high = std::max(high, Dot(p, n));
  }
  return high - low;
}

TEST_F(HeightWithTheEyeInItsPlane, TheDragToolsHeightFollowsThePointer) {
  // Each row starts from the tools' factory settings: `command 2105`
  // switches the click mode over.
  std::map<int32_t, std::unique_ptr<hostapi::Settings>> factory;
  for (const ToolRow& tool : kTools) {
    factory[tool.id] = std::make_unique<hostapi::Settings>();
    Cfg_Assign(factory[tool.id]->get(), host_.toolSettings(tool.id));
  }
  for (const PlaneRow& plane : kPlanes) {
    for (const SequenceRow& sequence : kSequences) {
      for (const ToolRow& tool : kTools) {
        // The height along the normal, in world units, of the eye's row,
        // the row beside it and the parallel ray's.
        const char* const cases[3] = {"the eye in the plane", "the eye beside the plane",
                                      "the eye beside the plane, the pointer's ray parallel to it"};
        double heights[3] = {NAN, NAN, NAN};
        for (const int row : {0, 1, 2}) {
          SCOPED_TRACE(std::string(tool.name) + ", " + sequence.name + ", on " + plane.name + ", " + cases[row]);
          Cfg_Assign(host_.toolSettings(tool.id), factory.at(tool.id)->get());
          EXPECT_EQ(replay(plane.scene), std::nullopt);
          HNode* ground = q_.find("Ground");
          const HMat frame = ground != nullptr ? q_.globalMatrix(ground) : Identity();
          const HMat toolFrame = ToolFrame(frame).value_or(frame);
          HVec3 n = Unit(Cross(frame.v3, frame.v1));
          if (Dot(n, frame.v2) < 0) n = Mul(n, -1);
          // One plane unit along the normal: the distance between the tool
          // frame's planes y = 0 and y = 1.
          const double unit = Dot(toolFrame.v2, n);
          // The footprint's last point at the camera's x (or one beside it),
          // and the hover above it (or above the point at the camera's x).
          const HVec3 last = Apply(frame, {row == 0 ? 0.0 : 1.0, 0, 200});
          const HVec3 above = Add(Apply(frame, {row == 1 ? 1.0 : 0.0, 0, 200}), Mul(n, kHeight * unit));
          std::string session = "view perspective size 800 600 camera " + Words(Apply(frame, kCamera)) +
                                " target " + Words(Apply(frame, {0, 0, 0})) + "\ntool " + tool.symbol +
                                "\nset 2021 false\n";
          if (sequence.longSequence) session += "command 2105\n";
          if (ground != nullptr) session += "set 2006 Ground\n";
          session += "click " + At(Apply(frame, {-150, 0, 0})) + "\n";
          if (sequence.longSequence) session += "click " + At(Apply(frame, {-150, 0, 200})) + "\n";
          session += "hover " + At(last) + "\nclick " + At(last) + "\n";
          session += "hover " + At(above) + "\nclick " + At(above) + "\n";
          EXPECT_EQ(replay(session), std::nullopt);
          HNode* object = made(tool.made);
          EXPECT_NE(object, nullptr) << "nothing made";
          if (object != nullptr) {
            const std::vector<HVec3> points = WorldPoints(object);
            EXPECT_FALSE(points.empty()) << "no mesh";
            heights[row] = Extent(points, n);
            if (tool.spansHeight) {
              EXPECT_NEAR(heights[row], kHeight * unit, kTolerance) << "the height made";
            }
          }
          clear();
        }
        for (const int row : {0, 2}) {
          EXPECT_NEAR(heights[row], heights[1], kTolerance)
              << tool.name << ", " << sequence.name << ", on " << plane.name << ", " << cases[row]
              << ": against the row with the eye beside the plane";
        }
      }
    }
  }
}

TEST_F(HeightWithTheEyeInItsPlane, TheFreePolygonsExtrusionFollowsThePointer) {
  const char* const cases[3] = {"the eye in the plane", "the eye beside the plane",
                                "the eye beside the plane, the pointer's ray parallel to it"};
  for (const int row : {0, 1, 2}) {
    SCOPED_TRACE(cases[row]);
    const HVec3 last{row == 0 ? 0.0 : 1.0, 0, 200};
    const HVec3 above{row == 1 ? 1.0 : 0.0, kHeight, 200};
    const std::string session = "view perspective size 800 600 camera " + Words(kCamera) +
                                " target 0 0 0\ntool mvfreepoly\nset 2021 false\nset 3102 3103\nset 3127 3128\n"
                                "click @-200,0,0\nclick @-100,0,0\ndclick " +
                                At(last) + "\nhover " + At(above) + "\nclick " + At(above) + "\n";
    EXPECT_EQ(replay(session), std::nullopt);
    const std::vector<HNode*> objects = q_.objects();
    EXPECT_EQ(objects.size(), 1u) << "one solid made";
    if (!objects.empty()) {
      const std::vector<HVec3> points = WorldPoints(objects.front());
      EXPECT_FALSE(points.empty()) << "no mesh";
      EXPECT_NEAR(Extent(points, {0, 1, 0}), kHeight, kTolerance) << "the height of the solid";
    }
    clear();
  }
}

}  // namespace
