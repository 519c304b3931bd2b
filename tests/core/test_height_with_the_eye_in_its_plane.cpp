// A height measured on a plane that holds the eye follows the pointer; a
// height stage in an axis view is flat whatever the plane's tilt.
//
// The height stage of a drag tool, and the free polygon's extrusion, meet
// the cursor ray with the upright plane through the footprint's last point
// whose normal lies across the heights (in plane mode XZ the plane's x
// axis). A perspective camera standing in that plane (its x equal to the
// point's) sees the plane edge on: every pixel's ray starts in it, and
// meets it only at the eye (only the rays of the plane's own trace lie in
// it). The height is then, at every pixel, the one of the point of the
// line of heights through the footprint's point nearest the ray, as it is
// for a camera beside the plane, where the ray meets the plane; and so is
// the height where the ray runs parallel to the plane (the eye one unit
// beside it, the pointer in the eye's own upright plane). Near that case
// the height moves continuously into it, and a pointer on a point of the
// line gets that point's height to within the rounding of the points.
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
//   HeightAtEveryPixel.TheEyeInThePlaneGivesEveryPixelTheLinesNearestPoint
//       rows: (the cube's short sequence, long sequence, centre drag and
//       picked height; the cylinder's short sequence; the figure's and the
//       instance's height stage; the free polygon's extrusion) x (the planes above and one 1e12 away)
//       x the pointer on the plane's trace and 0.5, 1, 10 and 100 pixels
//       beside it, at the row of the point 80 plane units above the
//       footprint's last point: the object made by the click there has the
//       height of the line's point nearest the pixel's ray (computed here
//       from the view's ray), to 16 units in the last place of the
//       coordinates
//   HeightAtEveryPixel.APointerOnTheLineGetsItsHeightWhereverTheEyeStands
//       rows: (the cube's short sequence, the free polygon's extrusion) x
//       the four planes x the eye d beside the height plane, d from 1e-12
//       to 1 by decades and 2^-42, 2^-31, 2^-20 of the coordinates: the
//       pointer on (d, 80, 200) makes 80 plane units, to 16 units in the
//       last place of the coordinates
//   HeightAtEveryPixel.AnEyeJustBesideThePlaneCountsAsInIt
//       rows: the four planes x the eye 2^-42, 2^-31, 2^-20 of the
//       coordinates beside the plane (up to 1 unit) x the pointer 0.5, 1,
//       10 and 100 pixels beside the plane's trace: the line's nearest
//       point, as with the eye in the plane
//   HeightNearTheEdgeOnCase.TheHeightMovesContinuouslyAsTheEyeComesIntoThePlane
//   HeightNearTheEdgeOnCase.TheHeightMovesContinuouslyAsTheRayTurnsParallelToThePlane
//       the height stage's measure called directly: the eye swept from 64
//       units beside the plane to 2^-50 on either side (the pointer on the
//       line's point 80 high and 0.5, 10, 100 pixels beside it), and the
//       pointer swept across the column whose rays run parallel to the
//       plane (the eye 50 beside it), in steps of 1/16 (of a binary order,
//       of a pixel): the largest step keeps no change when halved forty
//       times, so the height has no step anywhere on the way
//   HeightNearTheEdgeOnCase.NoPointerBesideThePlaneTakesTheRaysFarPoint
//   HeightNearTheEdgeOnCase.AnEyeStraightAboveTheBaseGivesTheLinesNearestPoint
//       the eye 0 to 20 units beside the height plane, either side, and
//       the eye straight above the footprint's last point, 1200 up: the
//       pointer swept across the plane's trace in steps of 1/16 pixel;
//       where the ray meets the plane only behind its start the height is
//       the line's point nearest the ray, elsewhere between that and the
//       plane's, and no step anywhere
//   HeightAtEveryPixel.InsideTheBlendBandTheHeightLiesBetweenTheLineAndThePlaneByTheWeight
//       the eye 8 beside the height plane, the pointer at (-20, 80, 200):
//       the plane seen under a sine inside the blend's band; the height is
//       the line's point's moved toward the plane's by the band's weight
//   HeightInAnAxisView.EveryStageIsAsFlatAsOnTheAlignedPlaneWhateverThePlanesTilt
//       rows: the stages above x the six axis views x a linked plane
//       turned by heading, pitched, banked, turned all three ways, turned
//       over, far away x
//       tilts of 0, 1e-6, 2.7e-5, 2.8e-5, 0.001, 0.05,
//       0.3, 1, 5 and 10 degrees: clicks on the plane, the height pointer
//       on the plane; the shape has no height along the view's axis
//   HeightInAnAxisView.OnAFaceEveryStageIsAsFlatAsOnTheAlignedPlane
//       the cube's and the cylinder's stages in the top view on a face
//       pitched or banked 0.05, 1 and 10 degrees, taken by plane mode
//       Surface or as a construction plane: no height along the view's
//       axis
//
// Each end-to-end row is a session run through the runner's language
// against the loaded module, with snapping off, so that every point comes
// from the plane the cursor meets; the camera stands at (0, 600, -1200) in
// the plane's coordinates.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "../../runner/session.h"
#include "core/mvhostids.h"
#include "core/mvids.h"
#include "core/mvtool.h"
#include "geom/mesh.h"
#include "host/scenequery.h"
#include "host/views.h"
#include "hostapi/calls.h"
#include "hostapi/values.h"
#include "scene/scene.h"
#include "support/frames.h"
#include "support/host_fixture.h"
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
  /// The largest coordinate of the camera's world point: the scale of the
  /// points' rounding.
  double coordinates;
};

/// How near a height comes to the one it is measured at: the rounding of
/// the points, 16 units in the last place of their coordinates (80 to
/// 4e-12 on the world plane, to 4e-3 1e12 away).
double Rounding(const PlaneRow& plane) { return 0x1p-48 * plane.coordinates; }

const PlaneRow kPlanes[] = {
    {"the world plane", "", 1200},
    {"a plane object turned 30/20/10 and scaled (2, 1, 0.5)",
     "scene add plane name Ground\n"
     "scale Ground 2 1 0.5\n"
     "rotate Ground 30 20 10\n"
     "move Ground 50 20 -40\n",
     1200},
    {"a plane object turned by heading 30, a million units away",
     "scene add plane name Ground\n"
     "rotate Ground 30 0 0\n"
     "move Ground 866025.40378443863 0 500000\n",
     1e6},
};

/// The same and a plane 1e12 away, whose points round to 1e-4.
const PlaneRow kFarPlanes[] = {
    kPlanes[0],
    kPlanes[1],
    kPlanes[2],
    {"a plane object turned by heading 30, 1e12 units away",
     "scene add plane name Ground\n"
     "rotate Ground 30 0 0\n"
     "move Ground 866025403784.43863 0 500000000000\n",
     1e12},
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

// ===== Every pixel, every stage ==============================================

/// A stage that measures a height on the upright plane through the
/// footprint's last point, reached by clicks whose last point stands at the
/// plane's (x, 0, 200).
struct StageRow {
  const char* name;
  /// Session lines after `tool`: the settings.
  const char* tool;
  const char* settings;
  /// The clicks before the height stage, in the plane's coordinates; the
  /// last at (x, 0, 200). `closes`: the last is a double click (the free
  /// polygon closes its base).
  std::vector<HVec3> clicks;
  bool closes = false;
  /// The object's name as the tool makes it (empty: the one object made).
  const char* made = "";
  /// The mesh spans the height measured; else the object is compared with
  /// the one made by a pointer on the line's point of the height expected.
  bool spansHeight = true;
};

const StageRow kStages[] = {
    {"the cube's short sequence", "MVcube", "", {{-150, 0, 0}, {0, 0, 200}}, false, "Cube"},
    {"the cube's long sequence", "MVcube", "command 2105\n", {{-150, 0, 0}, {-150, 0, 200}, {0, 0, 200}}, false,
     "Cube"},
    {"the cube's centre drag", "MVcube", "command 2104\n", {{-150, 0, 0}, {0, 0, 200}}, false, "Cube"},
    {"the cube's picked height", "MVcube", "command 2104\nset 2017 true\nset 3121 true\n", {{0, 0, 200}}, false,
     "Cube"},
    {"the cylinder's short sequence", "MVcylinder", "", {{-150, 0, 0}, {0, 0, 200}}, false, "Cylinder"},
    {"the figure's height stage", "figure", "", {{-150, 0, 0}, {0, 0, 200}}, false, "Figure", false},
    {"the instance's height stage", "instance", "set 3001 Ref\n", {{-150, 0, 0}, {0, 0, 200}}, false, "Ref#"},
    {"the free polygon's extrusion", "mvfreepoly", "set 3102 3103\nset 3127 3128\n",
     {{-200, 0, 0}, {-100, 0, 0}, {0, 0, 200}}, true},
};

/// The height, along the unit direction n from O, of the line's point
/// nearest the ray through the view's pixel: the height a pointer there
/// measures where the plane gives none. In long double, from two points of
/// the pixel's ray as the view unprojects them.
double HeightOfTheLinesNearestPoint(HView* view, const HVec3& pixel, const HVec3& O, const HVec3& n) {
  const HVec3 a = host::views::screenToWorld(view, {pixel.x, pixel.y, 0});
  const HVec3 b = host::views::screenToWorld(view, {pixel.x, pixel.y, 1000});
  using L = long double;
  const L r[3] = {L(b.x) - a.x, L(b.y) - a.y, L(b.z) - a.z};
  const L length = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
  const L w[3] = {L(a.x) - O.x, L(a.y) - O.y, L(a.z) - O.z};
  L rr = 0, ru = 0, rw = 0, uw = 0;
  const double u[3] = {n.x, n.y, n.z};
  for (int i = 0; i < 3; ++i) {
    rr += (r[i] / length) * (r[i] / length);
    ru += (r[i] / length) * u[i];
    rw += (r[i] / length) * w[i];
    uw += u[i] * w[i];
  }
  // Minimise |w + t r - s u| over t and s: s = (u.w - (r.u)(r.w)) / (1 - (r.u)^2).
  return static_cast<double>((uw - ru * rw / rr) / (1 - ru * ru / rr));
}

/// A number for a row's name: six digits, small ones as such.
std::string Num(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", v);
  return text;
}

class HeightAtEveryPixel : public HeightWithTheEyeInItsPlane {
 protected:
  void SetUp() override {
    HeightWithTheEyeInItsPlane::SetUp();
    for (const int32_t id : {PluginId_Cube, PluginId_Figure, PluginId_Instance, PluginId_FreePolygon}) {
      factory_[id] = std::make_unique<hostapi::Settings>();
      Cfg_Assign(factory_[id]->get(), host_.toolSettings(id));
    }
  }

  struct Frame {
    HMat plane;
    HVec3 normal;
    /// One plane unit along the normal, in world units.
    double unit;
  };

  /// The plane object's frame (the world's for the world plane).
  Frame frame() {
    HNode* ground = q_.find("Ground");
    Frame f;
    f.plane = ground != nullptr ? q_.globalMatrix(ground) : Identity();
    const HMat toolFrame = ToolFrame(f.plane).value_or(f.plane);
    f.normal = Unit(Cross(f.plane.v3, f.plane.v1));
    if (Dot(f.normal, f.plane.v2) < 0) f.normal = Mul(f.normal, -1);
    f.unit = Dot(toolFrame.v2, f.normal);
    return f;
  }

  /// The plane's scene and the camera at (0, 600, -1200) in the plane's
  /// coordinates, aimed at its origin; the frame.
  Frame setUp(const PlaneRow& plane, const StageRow& stage) {
    // Each row starts from the tools' factory settings.
    for (const auto& [id, settings] : factory_) Cfg_Assign(host_.toolSettings(id), settings->get());
    EXPECT_EQ(replay(plane.scene), std::nullopt);
    if (std::string(stage.tool) == "instance") {
      EXPECT_EQ(replay("scene add polygon name Ref at 600 0 600 size 100 100 100\n"), std::nullopt);
    }
    const Frame f = frame();
    EXPECT_EQ(replay("view perspective size 800 600 camera " + Words(Apply(f.plane, kCamera)) + " target " +
                     Words(Apply(f.plane, {0, 0, 0})) + "\n"),
              std::nullopt);
    return f;
  }

  /// The stage reached with the footprint's last point at the plane's
  /// (x, 0, 200), then a hover and a click at the pixel.
  std::optional<std::string> measure(const StageRow& stage, const Frame& f, bool linked, double x,
                                     const HVec3& pixel) {
    std::string session = std::string("tool ") + stage.tool + "\nset 2021 false\n" + stage.settings;
    if (linked) session += "set 2006 Ground\n";
    for (size_t i = 0; i < stage.clicks.size(); ++i) {
      HVec3 c = stage.clicks[i];
      if (i + 1 == stage.clicks.size()) c.x = x;
      session += (i + 1 == stage.clicks.size() && stage.closes ? "dclick " : "click ") + At(Apply(f.plane, c)) + "\n";
    }
    char at[96];
    std::snprintf(at, sizeof at, "%.17g %.17g", pixel.x, pixel.y);
    session += std::string("hover ") + at + "\nclick " + at + "\n";
    return replay(session);
  }

  /// The object the stage made (its name starts so; empty: the only one
  /// apart from the scene's), or null.
  HNode* madeBy(const StageRow& stage) {
    std::vector<HNode*> found;
    for (HNode* n : q_.objects()) {
      const std::string name = q_.name(n);
      if (name == "Ground" || name == "Ref" || q_.parent(n) != nullptr) continue;
      if (name.rfind(stage.made, 0) == 0) found.push_back(n);
    }
    return found.size() == 1 ? found.front() : nullptr;
  }

  /// The extent, along the normal, of the object the stage makes at the
  /// pixel with the footprint's last point at the plane's (x, 0, 200); NaN
  /// where nothing is made.
  double heightMade(const PlaneRow& plane, const StageRow& stage, double x, const HVec3& pixel) {
    const Frame f = frame();
    EXPECT_EQ(measure(stage, f, plane.scene[0] != 0, x, pixel), std::nullopt);
    HNode* object = madeBy(stage);
    EXPECT_NE(object, nullptr) << "one object made";
    const std::vector<HVec3> points = object != nullptr ? WorldPoints(object) : std::vector<HVec3>{};
    EXPECT_FALSE(points.empty()) << "a mesh";
    return points.empty() ? NAN : Extent(points, f.normal);
  }

  /// The height the stage makes at `pixel` against the height expected
  /// there (world units along the normal): the object spans it, or (where
  /// the mesh spans only part of its box) it is the object made by a
  /// pointer on the line's point of that height.
  void expectHeight(const PlaneRow& plane, const StageRow& stage, double x, const HVec3& pixel, double expected) {
    const Frame f = setUp(plane, stage);
    const double made = heightMade(plane, stage, x, pixel);
    const double tolerance = Rounding(plane) * f.unit;
    if (stage.spansHeight) {
      EXPECT_NEAR(made, std::fabs(expected), tolerance) << "the height made, in world units";
    } else {
      clear();
      setUp(plane, stage);
      const HVec3 onTheLine = Add(Apply(f.plane, {x, 0, 200}), Mul(f.normal, expected));
      const double reference = heightMade(plane, stage, x, host::views::worldToScreen(view_, onTheLine));
      EXPECT_NEAR(made, reference, tolerance) << "against the object made at the line's point of height " << expected;
    }
    clear();
  }

  /// The pixel `beside` pixels to the right of the plane's point p.
  HVec3 besidePixel(const HVec3& p, double beside) {
    HVec3 pixel = host::views::worldToScreen(view_, p);
    pixel.x += beside;
    return pixel;
  }

  std::map<int32_t, std::unique_ptr<hostapi::Settings>> factory_;
};

TEST_F(HeightAtEveryPixel, TheEyeInThePlaneGivesEveryPixelTheLinesNearestPoint) {
  // The camera stands in the height plane (its x is the footprint's last
  // point's): every pixel's ray starts in the plane, and only the rays of
  // the plane's own trace lie in it. At the trace and 0.5, 1, 10 and 100
  // pixels beside it, at the row of the point 80 plane units above the
  // footprint's last point, the height is that of the line's point
  // nearest the pixel's ray.
  for (const PlaneRow& plane : kFarPlanes) {
    for (const StageRow& stage : kStages) {
      for (const double beside : {0.0, 0.5, -1.0, 10.0, -100.0}) {
        SCOPED_TRACE(std::string(stage.name) + " on " + plane.name + ", the pointer " + Num(beside) +
                     " pixels beside the plane's trace");
        const Frame f = setUp(plane, stage);
        const HVec3 base = Apply(f.plane, {0, 0, 200});
        const HVec3 pixel = besidePixel(Add(base, Mul(f.normal, kHeight * f.unit)), beside);
        const double expected = HeightOfTheLinesNearestPoint(view_, pixel, base, f.normal);
        clear();
        expectHeight(plane, stage, 0, pixel, expected);
      }
    }
  }
}

TEST_F(HeightAtEveryPixel, APointerOnTheLineGetsItsHeightWhereverTheEyeStands) {
  // The eye d beside the height plane (the footprint's last point at the
  // plane's (d, 0, 200)), the pointer on the point (d, 80, 200): the height
  // made is 80 plane units to within the rounding of the points, not of
  // the angle at which the ray grazes the plane (it meets it at under
  // 1e-14 rad for the smallest d). d runs over the decades from 1e-12 to 1
  // and over 2^-42, 2^-31 and 2^-20 of the camera's coordinates (up to 1).
  for (const PlaneRow& plane : kFarPlanes) {
    std::vector<double> distances;
    for (int e = -12; e <= 0; ++e) distances.push_back(std::pow(10.0, e));
    for (const int e : {-42, -31, -20})
      if (std::ldexp(plane.coordinates, e) <= 1) distances.push_back(std::ldexp(plane.coordinates, e));
    // The cube's short sequence (the first row) and the free polygon's
    // extrusion (the last).
    for (const StageRow& stage : {kStages[0], kStages[std::size(kStages) - 1]}) {
      for (const double d : distances) {
        SCOPED_TRACE(std::string(stage.name) + " on " + plane.name + ", the eye " + Num(d) +
                     " beside the plane");
        const Frame f = setUp(plane, stage);
        const HVec3 pixel = host::views::worldToScreen(view_, Apply(f.plane, {d, kHeight, 200}));
        clear();
        expectHeight(plane, stage, d, pixel, kHeight * f.unit);
      }
    }
  }
}

TEST_F(HeightAtEveryPixel, AnEyeJustBesideThePlaneCountsAsInIt) {
  // The eye 2^-42, 2^-31 and 2^-20 of the camera's coordinates beside the
  // height plane (up to 1 unit, under a thousandth of its distance from
  // the line): it sees the plane edge on as the eye in it does, so every
  // pixel takes the line's point nearest its ray, on both sides of the
  // plane's trace. The ray of a pixel beside the trace meets the plane
  // near the eye or behind it, at heights that follow nothing.
  for (const PlaneRow& plane : kFarPlanes) {
    for (const int e : {-42, -31, -20}) {
      const double d = std::ldexp(plane.coordinates, e);
      if (d > 1) continue;
      for (const double beside : {0.5, -1.0, 10.0, -100.0}) {
        SCOPED_TRACE(std::string(plane.name) + ", the eye 2^" + std::to_string(e) + " of its coordinates (" +
                     Num(d) + ") beside the plane, the pointer " + Num(beside) +
                     " pixels beside the plane's trace");
        const Frame f = setUp(plane, kStages[0]);
        const HVec3 base = Apply(f.plane, {d, 0, 200});
        const HVec3 pixel = besidePixel(Add(base, Mul(f.normal, kHeight * f.unit)), beside);
        const double expected = HeightOfTheLinesNearestPoint(view_, pixel, base, f.normal);
        clear();
        expectHeight(plane, kStages[0], d, pixel, expected);
      }
    }
  }
}

TEST_F(HeightAtEveryPixel, InsideTheBlendBandTheHeightLiesBetweenTheLineAndThePlaneByTheWeight) {
  // The eye 8 units beside the height plane x = 0 (camera (8, 600, -1200)
  // aimed at (8, 0, 0)), the pointer at the point (-20, 80, 200): its ray
  // meets the plane ahead at an angle whose sine is well above 2^-7, but
  // the plane is seen from the eye under a sine of about 8 / 1400, inside
  // the band from 2^-9 to 2^-7. The height made is the line's point's,
  // moved toward where the ray meets the plane by the share of the sine
  // across the band (computed here from the view's ray).
  for (const auto& [id, settings] : factory_) Cfg_Assign(host_.toolSettings(id), settings->get());
  EXPECT_EQ(replay("view perspective size 800 600 camera 8 600 -1200 target 8 0 0\n"), std::nullopt);
  const HVec3 pixel = host::views::worldToScreen(view_, {-20, 80, 200});
  const HVec3 a = host::views::screenToWorld(view_, {pixel.x, pixel.y, 0});
  const HVec3 b = host::views::screenToWorld(view_, {pixel.x, pixel.y, 1000});
  using L = long double;
  const L r[3] = {L(b.x) - a.x, L(b.y) - a.y, L(b.z) - a.z};
  const L length = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
  // The plane x = 0 through the footprint's last point (0, 0, 200), the
  // heights along y.
  const L rayAngle = std::fabs(r[0] / length);
  const L seenAngle = std::fabs(L(a.x)) / std::hypot(L(a.x), L(a.z) - 200);
  const L sine = std::min(rayAngle, seenAngle);
  const double share = static_cast<double>((sine - 0x1p-9L) / (0x1p-7L - 0x1p-9L));
  const double plane = static_cast<double>(L(a.y) - L(a.x) / r[0] * r[1]);
  const double line = HeightOfTheLinesNearestPoint(view_, pixel, {0, 0, 200}, {0, 1, 0});
  EXPECT_GT(share, 0.1) << "inside the band";
  EXPECT_LT(share, 0.9) << "inside the band";
  EXPECT_GT(std::fabs(plane - line), 1) << "the two answers apart";
  char at[96];
  std::snprintf(at, sizeof at, "%.17g %.17g", pixel.x, pixel.y);
  EXPECT_EQ(replay(std::string("tool MVcube\nset 2021 false\nclick @-150,0,0\nhover @0,0,200\nclick @0,0,200\n") +
                   "hover " + at + "\nclick " + at + "\n"),
            std::nullopt);
  HNode* cube = made("Cube");
  EXPECT_NE(cube, nullptr);
  if (cube != nullptr) {
    EXPECT_NEAR(Extent(WorldPoints(cube), {0, 1, 0}), std::fabs(line + share * (plane - line)), 1e-6)
        << "the line's point " << line << ", the plane's " << plane << ", the plane's share " << share;
  }
}
// ===== The axis views ========================================================

/// An axis view: where its camera stands from the point it looks at.
struct AxisViewRow {
  const char* kind;
  HVec3 toCamera;
};

const AxisViewRow kAxisViews[] = {
    {"top", {0, 1, 0}},  {"bottom", {0, -1, 0}}, {"front", {0, 0, -1}},
    {"back", {0, 0, 1}}, {"right", {1, 0, 0}},   {"left", {-1, 0, 0}},
};

/// The frame the tools build on in the axis view on the plane: the plane's
/// coordinate plane that faces the view as the footprint's, the view's own
/// axis as the heights'. Along Z (axis1, axis3, -axis2), along X (axis2,
/// -axis1, axis3), along Y the plane itself.
HMat FootprintFrameIn(const AxisViewRow& view, const HMat& plane) {
  HMat m = plane;
  if (view.toCamera.z != 0) {
    m.v2 = plane.v3;
    m.v3 = Mul(plane.v2, -1);
  } else if (view.toCamera.x != 0) {
    m.v1 = plane.v2;
    m.v2 = Mul(plane.v1, -1);
  }
  return m;
}

/// A number as the session reads it, every digit kept.
std::string AllDigits(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", v);
  return text;
}

std::string GroundTurned(double h, double p, double b, const HVec3& at) {
  return "scene add plane name Ground\nrotate Ground " + AllDigits(h) + " " + AllDigits(p) + " " + AllDigits(b) +
         "\nmove Ground " + Words(at) + "\n";
}

/// A way of tilting the plane by an angle t (degrees) off the world's axes.
struct TiltRow {
  const char* name;
  std::string (*scene)(double t);
};

const TiltRow kTilts[] = {
    {"turned by heading", [](double t) { return GroundTurned(t, 0, 0, {10, 0, -20}); }},
    {"pitched", [](double t) { return GroundTurned(0, t, 0, {10, 0, -20}); }},
    {"banked", [](double t) { return GroundTurned(0, 0, t, {10, 0, -20}); }},
    {"turned by heading, pitch and bank", [](double t) { return GroundTurned(t, -t, t, {10, 0, -20}); }},
    {"turned over and banked", [](double t) { return GroundTurned(0, 0, 180 - t, {10, 0, -20}); }},
    {"banked, a million units away", [](double t) { return GroundTurned(0, 0, t, {1e6, 3e5, -5e5}); }},
};

const double kTiltAngles[] = {0, 1e-6, 2.7e-5, 2.8e-5, 0.001, 0.05, 0.3, 1, 5, 10};

class HeightInAnAxisView : public HeightAtEveryPixel {
 protected:
  /// The stage run in the axis view on the plane "Ground" the scene made,
  /// linked as the work plane, its clicks at the stage's points of the
  /// frame the tools build on there and the height pointer on the plane at
  /// that frame's (-32, 0, 280); the extent of what it made along the
  /// frame's heights (NaN where nothing is made).
  struct Made {
    double height = NAN;
  };
  Made stageIn(const std::string& scene, const AxisViewRow& view, const StageRow& stage) {
    for (const auto& [id, settings] : factory_) Cfg_Assign(host_.toolSettings(id), settings->get());
    EXPECT_EQ(replay(scene), std::nullopt);
    if (std::string(stage.tool) == "instance") {
      EXPECT_EQ(replay("scene add polygon name Ref at 600 0 600 size 100 100 100\n"), std::nullopt);
    }
    HNode* ground = q_.find("Ground");
    EXPECT_NE(ground, nullptr);
    const HMat frame = FootprintFrameIn(view, ground != nullptr ? q_.globalMatrix(ground) : Identity());
    const HVec3 aim = Apply(frame, {-75, 0, 100});
    std::string session = std::string("view ") + view.kind + " size 800 600 camera " +
                          Words(Add(aim, Mul(view.toCamera, 1e5))) + " target " + Words(aim) + "\ntool " +
                          stage.tool + "\nset 2021 false\n" + stage.settings + "set 2006 Ground\n";
    for (size_t i = 0; i < stage.clicks.size(); ++i) {
      session += (i + 1 == stage.clicks.size() && stage.closes ? "dclick " : "click ") +
                 At(Apply(frame, stage.clicks[i])) + "\n";
    }
    const HVec3 pointer = Apply(frame, {-32, 0, 280});
    session += "hover " + At(pointer) + "\nclick " + At(pointer) + "\n";
    EXPECT_EQ(replay(session), std::nullopt);
    Made out;
    if (HNode* object = madeBy(stage)) {
      const std::vector<HVec3> points = WorldPoints(object);
      EXPECT_FALSE(points.empty()) << "a mesh";
      if (!points.empty()) {
        out.height = Extent(points, Unit(Cross(frame.v3, frame.v1)));
      }
    }
    clear();
    return out;
  }
};

TEST_F(HeightInAnAxisView, EveryStageIsAsFlatAsOnTheAlignedPlaneWhateverThePlanesTilt) {
  // The pointer on the plane in an axis view: the view presses the height
  // point onto the work plane's coordinate plane that faces it, along its
  // own axis, so every stage makes what it makes on the plane lying
  // exactly across the view: a shape of no height along the view's axis.
  // A plane tilted by the smallest angle makes
  // the cursor ray run almost along the line of the heights (or exactly
  // parallel to the upright plane through it); its point nearest the ray
  // lies anywhere on that line, tens of thousands of units off.
  for (const TiltRow& tilt : kTilts) {
    for (const double angle : kTiltAngles) {
      for (const AxisViewRow& view : kAxisViews) {
        for (const StageRow& stage : kStages) {
          SCOPED_TRACE(std::string(stage.name) + " in the " + view.kind + " view on a plane " + tilt.name + " " +
                       AllDigits(angle) + " degrees");
          const Made m = stageIn(tilt.scene(angle), view, stage);
          EXPECT_LE(m.height, kTolerance) << "the height along the view's axis";
        }
      }
    }
  }
}

/// A face the tools take as their plane, tilted by an angle t (degrees):
/// the session lines before the clicks, after `tool`. The plane the
/// document shows once the pointer is on the face is the one the tools
/// build on.
struct FacePlaneRow {
  const char* name;
  std::string (*scene)(const std::string& turn);
};

const FacePlaneRow kFacePlanes[] = {
    {"plane mode Surface on the top face of a box",
     [](const std::string& turn) {
       return "scene add polygon name Box at 0 -50 0 size 400 100 400\nrotate Box " + turn + "\nset 2000 2005\n";
     }},
    {"a construction plane on the top face of a slab",
     [](const std::string& turn) {
       return "scene add polygon name Slab at 0 -20 0 size 400 40 400 select polygons 3\nrotate Slab " + turn +
              "\nselect Slab\nselect mode polygons\ndialog 2109 Roof\ndialog press 2110\ncommand 2108\n"
              "select mode objects\nset 2000 2003\nset 2021 false\n";
     }},
};

TEST_F(HeightInAnAxisView, OnAFaceEveryStageIsAsFlatAsOnTheAlignedPlane) {
  // The top view onto a face turned by pitch or bank, taken as the plane
  // by plane mode Surface (the snapped face) or as a construction plane
  // made on it; the clicks at plane points well inside the face, the
  // height pointer on the plane 130 units beside it: the shape has no
  // height along the view's axis.
  for (const FacePlaneRow& face : kFacePlanes) {
    for (const bool pitched : {false, true}) {
      for (const double angle : {0.05, 1.0, 10.0}) {
        for (const StageRow& stage : kStages) {
          if (std::string(stage.tool) != "MVcube" && std::string(stage.tool) != "MVcylinder") continue;
          SCOPED_TRACE(std::string(stage.name) + " in the top view, " + face.name + (pitched ? " pitched " : " banked ") +
                       AllDigits(angle) + " degrees");
          for (const auto& [id, settings] : factory_) Cfg_Assign(host_.toolSettings(id), settings->get());
          const std::string turn = pitched ? "0 " + AllDigits(angle) + " 0" : "0 0 " + AllDigits(angle);
          // The plane mode is set in the perspective view: the axis views
          // show it disabled.
          std::string session = std::string("view perspective size 800 600\ntool ") + stage.tool + "\n" +
                                face.scene(turn) + stage.settings + "view top size 800 600\nhover @0,0,40\n";
          EXPECT_EQ(replay(session), std::nullopt);
          HNode* workPlane = Snap_WorkPlaneObject(host_.document());
          EXPECT_NE(workPlane, nullptr);
          if (workPlane == nullptr) continue;
          const HMat frame = q_.globalMatrix(workPlane);
          session.clear();
          for (const HVec3& click : stage.clicks) session += "click " + At(Apply(frame, Mul(click, 0.5))) + "\n";
          const HVec3 pointer = Apply(frame, {330, 0, 50});
          session += "hover " + At(pointer) + "\nclick " + At(pointer) + "\n";
          EXPECT_EQ(replay(session), std::nullopt);
          HNode* object = madeBy(stage);
          EXPECT_NE(object, nullptr) << "one object made";
          const std::vector<HVec3> points = object != nullptr ? WorldPoints(object) : std::vector<HVec3>{};
          EXPECT_FALSE(points.empty()) << "a mesh";
          if (!points.empty()) {
            EXPECT_LE(Extent(points, Unit(Cross(frame.v3, frame.v1))), kTolerance)
                << "the height along the view's axis";
          }
          clear();
        }
      }
    }
  }
}

// ===== No step on the way into the edge-on case ==============================

/// The largest change of f over an interval of [t0, t1] 2^-40 as long: the
/// half with the larger change taken forty times. A function with a step
/// keeps it; a continuous one leaves the change of 2^-40 of the interval.
template <class F>
double ChangeLeftByHalving(const F& f, double t0, double t1) {
  double f0 = f(t0), f1 = f(t1);
  for (int i = 0; i < 40; ++i) {
    const double tm = (t0 + t1) / 2;
    const double fm = f(tm);
    if (std::fabs(fm - f0) >= std::fabs(f1 - fm)) {
      t1 = tm;
      f1 = fm;
    } else {
      t0 = tm;
      f0 = fm;
    }
  }
  return std::fabs(f1 - f0);
}

/// The height stage's measure called directly against the host's view: the
/// footprint from (-150, 0, 0) to (0, 0, 200) on the world plane, the
/// height on the upright plane x = 0 through the footprint's last point.
class HeightNearTheEdgeOnCase : public mvtest::HostFixture {
 protected:
  HeightNearTheEdgeOnCase() {
    host::views::setKind(view(), hostids::Projection_Perspective);
    host::views::setSize(view(), 800, 600);
    engine_ = Snap_New();
    Snap_Init(engine_, doc(), view(), 0);
    // Nothing snaps: the cursor lands on the plane of the constraint.
    Snap_SwitchMode(false, doc(), hostapi::SnapMode_Master);
  }
  ~HeightNearTheEdgeOnCase() override { Snap_FreeAndClear(&engine_); }

  HDoc* doc() { return host_.document(); }
  HView* view() { return host_.activeView(); }

  /// The camera at (e, 600, -1200), aimed at (e, 0, 0): e beside the plane.
  void eyeBeside(double e) { look({e, 600, -1200}, {e, 0, 0}); }

  void look(const HVec3& eye, const HVec3& target) {
    HMat camera;
    EXPECT_TRUE(host::views::lookAt(eye, target, camera));
    host::views::setCamera(view(), camera);
  }

  /// The height above the footprint that a pointer at the pixel measures.
  double height(double x, double y) {
    Vector3 size, centre, point;
    int32_t mode = 0, below = 0;
    double mouseX = 0, mouseY = 0;
    Matrix4x3 snapPlane;
    tool_.BaseRectangleFromDrag(doc(), settings_.get(), view(), engine_, x, y, size, centre, {-150, 0, 0},
                                {0, 0, 200}, point, Matrix4x3::Identity(), mode, ConstraintPointNormal, {1, 0, 0},
                                below, snapPlane, mouseX, mouseY);
    return point.y;
  }

  /// The pointer swept across the column of pixels in which the camera
  /// sees the height plane x = 0 edge on, at row y, from x0 to x1 in steps
  /// of 1/16 pixel: where the ray meets the plane only behind its start
  /// (the start on one side, the ray heading away), the height is that of
  /// the line's point nearest the ray; elsewhere it lies between that and
  /// the height where the ray meets the plane; and it moves continuously
  /// (no change survives halving the largest step forty times). The
  /// expected heights come from two points of the pixel's ray as the view
  /// unprojects them, in long double.
  void expectSweepAcrossTheTrace(double y, double x0, double x1, double tolerance = 1e-6) {
    double offTheLine = 0, outside = 0, worstStep = 0, from = x0;
    int behind = 0;
    for (double x = x0; x <= x1; x += 1.0 / 16) {
      const double h = height(x, y);
      const double line = HeightOfTheLinesNearestPoint(view(), {x, y, 0}, {0, 0, 200}, {0, 1, 0});
      const HVec3 a = host::views::screenToWorld(view(), {x, y, 0});
      const HVec3 b = host::views::screenToWorld(view(), {x, y, 1000});
      using L = long double;
      const L rx = L(b.x) - a.x;
      if ((a.x > 0 && rx > 0) || (a.x < 0 && rx < 0)) {
        ++behind;
        offTheLine = std::max(offTheLine, std::fabs(h - line));
      } else {
        const double plane = static_cast<double>(L(a.y) - L(a.x) / rx * (L(b.y) - a.y));
        outside = std::max(outside, std::max(std::min(line, plane) - h, h - std::max(line, plane)));
      }
      const double step = std::fabs(height(x + 1.0 / 16, y) - h);
      if (step > worstStep) worstStep = step, from = x;
    }
    EXPECT_LE(offTheLine, tolerance) << "off the line's point where the plane lies only behind the ray (" << behind
                                << " pixels)";
    EXPECT_LE(outside, tolerance) << "outside the line's point and the plane's";
    EXPECT_LE(ChangeLeftByHalving([&](double x) { return height(x, y); }, from, from + 1.0 / 16), tolerance)
        << "a step of " << worstStep << " at pixel " << from;
  }

  MVTOOL tool_;
  hostapi::Settings settings_;
  HSnapEngine* engine_ = nullptr;
};

TEST_F(HeightNearTheEdgeOnCase, TheHeightMovesContinuouslyAsTheEyeComesIntoThePlane) {
  // The pointer still at a pixel, the eye coming in from 64 units beside
  // the plane to 2^-50, on either side: at each step the height changes
  // continuously (no change survives halving the step forty times), from
  // where the ray meets the plane to the line's point nearest the ray.
  eyeBeside(0);
  const HVec3 onTheLine = host::views::worldToScreen(view(), {0, 80, 200});
  for (const double side : {1.0, -1.0}) {
    for (const double beside : {0.0, 0.5, 10.0, -100.0}) {
      SCOPED_TRACE(std::string("the eye on the plane's ") + (side > 0 ? "+x" : "-x") + " side, the pointer " +
                   Num(beside) + " pixels beside the line's point 80 high");
      const auto at = [&](double t) {
        eyeBeside(side * std::exp2(t));
        return height(onTheLine.x + beside, onTheLine.y);
      };
      double worst = 0, from = 0;
      for (double t = -50; t < 6; t += 1.0 / 16) {
        const double step = std::fabs(at(t + 1.0 / 16) - at(t));
        if (step > worst) worst = step, from = t;
      }
      EXPECT_LE(ChangeLeftByHalving(at, from, from + 1.0 / 16), 1e-6)
          << "a step of " << worst << " near the eye 2^" << from << " beside the plane";
    }
  }
}

TEST_F(HeightNearTheEdgeOnCase, TheHeightMovesContinuouslyAsTheRayTurnsParallelToThePlane) {
  // The eye 50 units beside the plane, the pointer moved across the column
  // whose rays run parallel to it (the eye's own): on one side the rays
  // meet the plane, ever farther off, on the other it lies behind them.
  // The height changes continuously from pixel to pixel.
  eyeBeside(50);
  const HVec3 onTheLine = host::views::worldToScreen(view(), {0, 80, 200});
  const auto at = [&](double x) { return height(x, onTheLine.y); };
  double worst = 0, from = 0;
  for (double x = 370; x < 430; x += 1.0 / 16) {
    const double step = std::fabs(at(x + 1.0 / 16) - at(x));
    if (step > worst) worst = step, from = x;
  }
  EXPECT_LE(ChangeLeftByHalving(at, from, from + 1.0 / 16), 1e-6)
      << "a step of " << worst << " at pixel " << from;
}

TEST_F(HeightNearTheEdgeOnCase, NoPointerBesideThePlaneTakesTheRaysFarPoint) {
  // The eye d beside the height plane (0 to 20 units, either side), the
  // pointer swept across the plane's trace at the row of the line's point
  // 80 high: on the side where the rays head away from the plane, which
  // lies only behind them, the height is the line's point nearest the ray,
  // never that of the ray's far end 10,000 deep.
  for (const double d : {0.0, 1e-9, 0.5, 1.0, 2.0, 5.0, 10.0, 20.0, -5.0, -20.0}) {
    SCOPED_TRACE("the eye " + Num(d) + " beside the plane");
    eyeBeside(d);
    const HVec3 onTheLine = host::views::worldToScreen(view(), {0, 80, 200});
    expectSweepAcrossTheTrace(onTheLine.y, onTheLine.x - 40, onTheLine.x + 40);
  }
}

TEST_F(HeightNearTheEdgeOnCase, AnEyeStraightAboveTheBaseGivesTheLinesNearestPoint) {
  // The eye straight above the footprint's last point (0, 0, 200), 1200
  // up, looking down. Every ray from an eye on the line meets it at the
  // eye, so the line's nearest point is level with the eye, the ray
  // straight down included; rays heading away from the plane meet it only
  // behind the eye. Sweeps across the plane's trace through the base's
  // image and rows beside it. Rays within a pixel of the line's direction
  // meet it at so small an angle that the rounding of their points moves
  // the nearest point by some 1e-5: the heights are held to 1e-3.
  look({0, 1200, 200}, {0, 0, 200});
  const HVec3 base = host::views::worldToScreen(view(), {0, 0, 200});
  for (const double row : {0.0, 0.5, 20.0, -100.0}) {
    SCOPED_TRACE("the row " + Num(row) + " pixels off the base's");
    expectSweepAcrossTheTrace(base.y + row, base.x - 40, base.x + 40, 1e-3);
  }
}

}  // namespace
