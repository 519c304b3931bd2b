// The long drag on a plane whose in-plane axes differ in length by many
// orders of magnitude: the shape is built in the frame of the dragged edge,
// whose axes are one plane unit long, so along the short axis a unit is a
// few world units and along the long one up to 1e155. A flip below the
// plane leaves rounding (the sine of a half turn) in the shape's axes, which
// that frame would carry out as a shear of any size. Whatever the clicks
// (a footprint of no depth included), the shape the tool makes is the
// dragged box, unsheared: its axes at right angles, its base in the plane
// from the first click along the edge to the depth click's foot and across
// to the depth click, its height the plane-unit height the tool shows,
// carried along the plane's normal in the plane's units.
//
// The pixels, in the 800 x 600 perspective view from (0, 600, -1200)
// toward the origin: A (338.317744, 313.792572) and B (429.813129, 300)
// are the base and edge clicks of the fuzz finding
// `fuzz/regressions/tools/cube-long-drag-of-no-depth-on-a-plane-1e155-long-in-one-axis`;
// the depth click is at A's pixel (no depth, as the finding has it) or at
// (380, 360) beside the edge, and the height click at B's pixel or at
// (300, 200), whose height lies on the other side of the plane. Where each
// click lands on a plane is computed here from the view: the cursor ray
// through the pixel met with the plane.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "core/mvids.h"
#include "host/scenequery.h"
#include "host/views.h"
#include "hostapi/calls.h"
#include "support/frames.h"
#include "support/host_run.h"
#include "support/settings_support.h"

namespace {

using namespace mvtest::frames;

/// The plane's frame: turned by heading h, then pitch p, then bank b (in
/// degrees, applied bank first), its axes scaled by s, standing at `at`.
HMat Turned(double h, double p, double b, HVec3 s, HVec3 at) {
  const HMat r = Turn(h, p, b);
  return {at, Mul(r.v1, s.x), Mul(r.v2, s.y), Mul(r.v3, s.z)};
}

/// v at unit length, brought to about unit size first: lengths of 1e155
/// and more.
HVec3 UnitOf(HVec3 v) {
  const double m = std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)});
  v = {v.x / m, v.y / m, v.z / m};
  const double l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return HVec3{v.x / l, v.y / l, v.z / l};
}

double Cosine(const HVec3& a, const HVec3& b) { return Dot(UnitOf(a), UnitOf(b)); }

/// The plane's unit normal, on the side of its axis 2.
HVec3 Normal(const HMat& plane) {
  HVec3 n = UnitOf(Cross(UnitOf(plane.v3), UnitOf(plane.v1)));
  return Dot(n, UnitOf(plane.v2)) < 0 ? Mul(n, -1) : n;
}

/// Where the cursor ray through the pixel meets the plane.
HVec3 OnPlane(HView* view, double x, double y, const HMat& plane) {
  const HVec3 near = host::views::screenToWorld(view, {x, y, 1});
  const HVec3 far = host::views::screenToWorld(view, {x, y, 1000});
  const HVec3 n = Normal(plane);
  const HVec3 along = Sub(far, near);
  return Add(near, Mul(along, Dot(Sub(plane.off, near), n) / Dot(along, n)));
}

/// The eight corners of the box with the base corners `base` and the top
/// at `up` from each.
std::vector<HVec3> BoxCorners(const HVec3 (&base)[4], const HVec3& up) {
  std::vector<HVec3> out(std::begin(base), std::end(base));
  for (const HVec3& p : base) out.push_back(Add(p, up));
  return out;
}

/// The eight corners of a cube object: its centre, each axis out by half
/// its size along it.
std::vector<HVec3> CubeCorners(const HMat& m, const HVec3& size) {
  std::vector<HVec3> out;
  for (const double x : {-0.5, 0.5})
    for (const double y : {-0.5, 0.5})
      for (const double z : {-0.5, 0.5})
        out.push_back(Add(Add(Add(m.off, Mul(m.v1, x * size.x)), Mul(m.v2, y * size.y)), Mul(m.v3, z * size.z)));
  return out;
}

std::string Text(const HVec3& v) {
  std::ostringstream s;
  s.precision(12);
  s << "(" << v.x << ", " << v.y << ", " << v.z << ")";
  return s.str();
}

struct Pixel {
  double x, y;
};

TEST(LongDragFarApartUnits, TheShapeIsTheDraggedBoxAtRightAnglesWhateverTheClicks) {
  const struct {
    const char* name;
    HMat frame;
  } planes[] = {
      {"pitch 270, bank 1 rad, scale (2, 2, 1e155)", Turned(0, 270, 57.29577951308232, {2, 2, 1e155}, {100, 50, -200})},
      {"pitch -90, bank 1 rad, scale (2, 2, 1e155)", Turned(0, -90, 57.29577951308232, {2, 2, 1e155}, {100, 50, -200})},
      {"heading 30, pitch 270, scale (1e100, 1, 3)", Turned(30, 270, 0, {1e100, 1, 3}, {0, 0, 0})},
      {"pitch 90, bank 45, scale (0.5, 1, 1e20)", Turned(0, 90, 45, {0.5, 1, 1e20}, {0, 0, 0})},
  };
  const Pixel a{338.317744, 313.792572}, b{429.813129, 300};
  const struct {
    const char* name;
    Pixel depth, height;
  } drags[] = {
      {"no depth", a, b},
      {"a depth", {380, 360}, b},
      {"a depth, the height the other way", {380, 360}, {300, 200}},
  };
  const auto at = [](const Pixel& p) {
    std::ostringstream s;
    s.precision(9);
    s << p.x << " " << p.y << "\n";
    return s.str();
  };
  mvtest::HostRun run;
  for (const auto& plane : planes)
    for (const auto& drag : drags) {
      SCOPED_TRACE(std::string(plane.name) + ", " + drag.name);
      run.reset();
      if (!run.play("view perspective size 800 600 camera 0 600 -1200 target 0 0 0\n"
                    "scene add polygon name Ground points -100,0,-100 -100,0,100 100,0,100 100,0,-100 "
                    "polygons 0,1,2,3\n"))
        continue;
      host::SceneQuery q(run.host());
      HNode* ground = q.objects().back();
      Obj_SetGlobalMatrix(ground, &plane.frame);
      // The height the tool shows under the last pointer (in its height
      // field and its popup), taken at its hover; then the press there
      // makes the shape.
      if (!run.play("tool MVcube\nset 2021 false\ncommand 2105\nset 2006 Ground\nclick " + at(a) + "click " + at(b) +
                    "click " + at(drag.depth) + "hover " + at(drag.height)))
        continue;
      const double shownHeight = mvtest::StateOf(mvtest::DragTool(run.host(), PluginId_Cube)).DraggedSize.y;
      if (!run.play("press " + at(drag.height))) continue;
      HNode* cube = nullptr;
      for (HNode* o : q.objects())
        if (q.name(o) == "Cube#") cube = o;
      if (cube == nullptr) {
        ADD_FAILURE() << "no cube made";
        continue;
      }
      const HMat m = q.globalMatrix(cube);
      EXPECT_LT(std::fabs(Cosine(m.v1, m.v2)), 1e-9) << "axes 1 and 2";
      EXPECT_LT(std::fabs(Cosine(m.v1, m.v3)), 1e-9) << "axes 1 and 3";
      EXPECT_LT(std::fabs(Cosine(m.v2, m.v3)), 1e-9) << "axes 2 and 3";

      // The dragged box: the base from A along the edge to the foot F of
      // the depth click D, across to D; the height along the normal, one
      // plane unit being the distance between the plane's y = 0 and y = 1.
      HView* view = run.host().activeView();
      const HVec3 pa = OnPlane(view, a.x, a.y, plane.frame);
      const HVec3 pb = OnPlane(view, b.x, b.y, plane.frame);
      const HVec3 pd = OnPlane(view, drag.depth.x, drag.depth.y, plane.frame);
      const HVec3 edge = Unit(Sub(pb, pa));
      const HVec3 foot = Add(pa, Mul(edge, Dot(Sub(pd, pa), edge)));
      const HVec3 base[4] = {pa, foot, pd, Add(pa, Sub(pd, foot))};
      const HVec3 n = Normal(plane.frame);
      const double unit = Dot(ToolFrame(plane.frame).value_or(plane.frame).v2, n);
      EXPECT_TRUE(std::isfinite(shownHeight) && shownHeight > 0) << "the height shown: " << shownHeight;
      const double height = shownHeight * unit;
      // Above the plane or below it, as the pointer took it.
      const std::vector<HVec3> got = CubeCorners(m, q.paramVector(cube, Cube_Size));
      const std::vector<HVec3> above = BoxCorners(base, Mul(n, height));
      const std::vector<HVec3> below = BoxCorners(base, Mul(n, -height));
      const double offAbove = std::max(Farthest(got, above), Farthest(above, got));
      const double offBelow = std::max(Farthest(got, below), Farthest(below, got));
      const double size = std::max({Norm(Sub(pb, pa)), Norm(Sub(pd, pa)), height});
      EXPECT_LE(std::min(offAbove, offBelow), 1e-9 * size)
          << "the cube is not the dragged box: base " << Text(pa) << ", " << Text(foot) << ", " << Text(pd)
          << ", height " << height << " along " << Text(n) << "; the cube's centre " << Text(m.off) << ", size "
          << Text(q.paramVector(cube, Cube_Size)) << ", off the box above by " << offAbove << ", below by "
          << offBelow;
    }
}

}  // namespace
