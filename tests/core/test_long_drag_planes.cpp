// The long (edge-turned) drag of four clicks on work planes whose axes
// differ in length or are sheared in the plane:
//
//   UnevenPlaneLongDrag   on a plane turned and scaled unevenly along its
//                         own axes the drag builds on the plane itself: the
//                         cone, sphere and cylinder stretched over the box
//                         keep unsheared frames, pinned to their values
//   ShearedPlaneLongSet   the same drag ended by the height popup's "Set" on
//                         a plane whose axes 1 and 3 are sheared gives the
//                         cube the plane's own axes
//
// The sessions run in the stand-in host; a plane object "Ground" inside a
// holder "Holder" is the tool's work plane (2006), snapping off.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>

#include "../../runner/session.h"
#include "core/mvtool.h"
#include "host/host.h"
#include "host/scenequery.h"
#include "hostapi/calls.h"
#include "support/settings_support.h"

namespace {

const char* const kSquare = "points -100,0,-100 -100,0,100 100,0,100 100,0,-100 polygons 0,1,2,3\n";

std::string At(const Vector3& p) {
  char text[128];
  std::snprintf(text, sizeof text, "@%.17g,%.17g,%.17g", p.x, p.y, p.z);
  return text;
}

std::string Text(const Vector3& v) {
  std::ostringstream s;
  s.precision(17);
  s << "(" << v.x << ", " << v.y << ", " << v.z << ")";
  return s.str();
}

struct Played {
  std::string error;
  bool made = false;
  Matrix4x3 plane;   ///< Ground's world matrix
  Matrix4x3 object;  ///< the made object's world matrix
};

/// The plane set up by `edits`, then the tool's long drag through the
/// plane coordinates (0, 0, 0), (100, 0, 30), (70, 0, 110) and a height of
/// 60, ended by `last` (a click, or the popup's "Set"); the object found by
/// `made`'s name.
Played PlayLongDrag(const std::string& edits, const std::string& tool, const std::string& made, bool endBySet) {
  Played run;
  mvtest::TempPrefs prefs;
  host::Host h(mvtest::OptionsFor(prefs));
  if (!h.load(host::builtModulePath())) {
    run.error = "the module did not load";
    return run;
  }
  {
    mvtest::TableScope scope(h.table());
    host::SceneQuery scene(h);
    std::ostringstream printed;
    const auto play = [&](const std::string& text) {
      const mvrun::ParseResult parsed = mvrun::parseSession(text);
      if (parsed.error) return *parsed.error;
      return mvrun::runSession(h, parsed.commands, {}, printed).value_or("");
    };
    run.error = play(std::string("view perspective size 800 600 camera 0 600 -1200 target 0 0 0\n") +
                     "scene add polygon name Holder at 0 0 0 " + kSquare + "scene add polygon name Ground at 0 0 0 " +
                     kSquare + "parent Ground under Holder\n" + edits);
    if (run.error.empty()) {
      HNode* ground = scene.find("Ground");
      run.plane = ground != nullptr ? FromHost(scene.globalMatrix(ground)) : Matrix4x3::Identity();
      const auto at = [&](const Vector3& p) { return At(ApplyToPoint(run.plane, p)); };
      std::string steps = "tool " + tool + "\nset 2021 false\nset 2006 Ground\ncommand 2105\n";
      steps += "hover " + at({0, 0, 0}) + "\nclick " + at({0, 0, 0}) + "\nclick " + at({100, 0, 30}) + "\nhover " +
               at({70, 0, 110}) + "\nclick " + at({70, 0, 110}) + "\nhover " + at({70, 60, 110}) + "\n";
      steps += endBySet ? "qualifier height\nhover " + at({70, 60, 110}) + "\ndialog press 2093\nqualifier none\n"
                        : "click " + at({70, 60, 110}) + "\n";
      run.error = play(steps);
    }
    if (HNode* object = scene.find(made)) {
      run.made = true;
      run.object = FromHost(scene.globalMatrix(object));
    }
    h.deselectTool();
  }
  mvtest::ExpectCleanUnload(h);
  return run;
}

bool Near(const Vector3& a, const Vector3& b, double tol) {
  return std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol;
}

Vector3 Unit(const Vector3& v) { return v * (1.0 / VectorLength(v)); }

// ===== UnevenPlaneLongDrag ==================================================

TEST(UnevenPlaneLongDrag, StretchedShapesKeepUnshearedFramesOnThePlaneItself) {
  // The plane turned 30/20/10 inside a holder scaled (2, 1, 0.5). The drag
  // measures along its first edge in world space, and the shapes stretched
  // over its box are turned by the plane's own angles and the edge: their
  // axes stand at right angles. Carried from the world plane instead, the
  // edge's turn inside the unevenly scaled axes would shear them.
  struct Row {
    const char* tool;
    const char* made;
    Matrix4x3 frame;  ///< the object's world matrix, as this drag makes it
  };
  const Row rows[] = {
      {"MVcone", "Cone#", {{54.26520591729383, 25.745737511748125, 54.301882349784755}, {0.35279944629944027, -0.2287283234997831, -0.5115761272826067}, {0.09428785591228062, 0.2785129715087734, -0.05950062965060002}, {1.1292584779180017, -0.19709836380475748, 0.8668968710712361}}},
      {"MVsphere", "Sphere#", {{54.26520591729383, 25.745737511748125, 54.301882349784755}, {0.17639972314972013, -0.11436416174989154, -0.25578806364130335}, {0.09428785591228062, 0.2785129715087734, -0.05950062965060002}, {0.5646292389590009, -0.09854918190237874, 0.43344843553561807}}},
      {"MVcylinder", "Cylinder#", {{54.26520591729383, 25.745737511748125, 54.301882349784755}, {0.35279944629944027, -0.2287283234997831, -0.5115761272826067}, {0.09428785591228062, 0.2785129715087734, -0.05950062965060002}, {1.1292584779180017, -0.19709836380475748, 0.8668968710712361}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.tool);
    const Played run = PlayLongDrag("rotate Holder 30 20 10\nscale Holder 2 1 0.5\n", row.tool, row.made, false);
    ASSERT_EQ(run.error, "");
    ASSERT_TRUE(run.made) << "nothing made";
    const Matrix4x3& m = run.object;
    const Vector3 u1 = Unit(m.v1), u2 = Unit(m.v2), u3 = Unit(m.v3);
    EXPECT_NEAR(Dot(u1, u2), 0.0, 1e-9) << "axes 1 and 2 at a right angle";
    EXPECT_NEAR(Dot(u2, u3), 0.0, 1e-9) << "axes 2 and 3 at a right angle";
    EXPECT_NEAR(Dot(u3, u1), 0.0, 1e-9) << "axes 3 and 1 at a right angle";
    const Vector3 got[4] = {m.off, m.v1, m.v2, m.v3};
    const Vector3 want[4] = {row.frame.off, row.frame.v1, row.frame.v2, row.frame.v3};
    const char* const names[4] = {"offset", "axis 1", "axis 2", "axis 3"};
    for (int i = 0; i < 4; ++i) {
      EXPECT_TRUE(Near(got[i], want[i], 1e-9 * std::max(1.0, VectorLength(want[i]))))
          << names[i] << " " << Text(got[i]) << " expected " << Text(want[i]);
    }
  }
}

// ===== ShearedPlaneLongSet ==================================================

TEST(ShearedPlaneLongSet, SetAfterTheLongDragGivesTheCubeThePlanesOwnAxes) {
  // Ground turned by heading 30 inside a holder scaled (2, 1, 1): its axes 1
  // and 3 are (1.7321, 0, 0.5) and (-1, 0, 0.8660), not at a right angle.
  // "Set" takes the first edge's turn back out of the frame, which leaves
  // the cube on the plane's own axes.
  const Played run = PlayLongDrag("rotate Ground 30 0 0\nscale Holder 2 1 1\n", "MVcube", "Cube#", true);
  ASSERT_EQ(run.error, "");
  ASSERT_TRUE(run.made) << "nothing made";
  EXPECT_TRUE(Near(run.plane.v1, {1.7320508075688772, 0, 0.5}, 1e-12)) << "the plane's axis 1 " << Text(run.plane.v1);
  EXPECT_TRUE(Near(run.plane.v3, {-1, 0, 0.8660254037844386}, 1e-12)) << "the plane's axis 3 " << Text(run.plane.v3);
  EXPECT_TRUE(Near(run.object.v1, run.plane.v1, 1e-9)) << "the cube's axis 1 " << Text(run.object.v1);
  EXPECT_TRUE(Near(run.object.v3, run.plane.v3, 1e-9)) << "the cube's axis 3 " << Text(run.object.v3);
  EXPECT_TRUE(Near(Unit(run.object.v2), {0, 1, 0}, 1e-9)) << "the cube's axis 2 " << Text(run.object.v2);
}

}  // namespace
