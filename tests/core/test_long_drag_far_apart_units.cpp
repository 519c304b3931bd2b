// The long drag on a plane whose in-plane axes differ in length by many
// orders of magnitude: the shape is built in the frame of the dragged edge,
// whose axes are one plane unit long, so along the short axis a unit is a
// few world units and along the long one up to 1e155. A flip below the
// plane leaves rounding (the sine of a half turn) in the shape's axes, which
// that frame would carry out as a shear of any size. Whatever the clicks
// (a footprint of no depth included), the shape the tool makes stands at
// right angles, as the plane's tool frame does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "host/scenequery.h"
#include "hostapi/calls.h"
#include "support/frames.h"
#include "support/host_run.h"

namespace {

/// The plane's frame: turned by heading h, then pitch p, then bank b (in
/// degrees, applied bank first), its axes scaled by s, standing at `at`.
HMat Turned(double h, double p, double b, HVec3 s, HVec3 at) {
  using namespace mvtest::frames;
  const HMat r = Turn(h, p, b);
  return {at, Mul(r.v1, s.x), Mul(r.v2, s.y), Mul(r.v3, s.z)};
}

double Cosine(const HVec3& a, const HVec3& b) {
  // Each axis brought to about unit size first: lengths of 1e155 and more.
  const auto unit = [](HVec3 v) {
    const double m = std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)});
    v = {v.x / m, v.y / m, v.z / m};
    const double l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return HVec3{v.x / l, v.y / l, v.z / l};
  };
  const HVec3 u = unit(a), v = unit(b);
  return u.x * v.x + u.y * v.y + u.z * v.z;
}

TEST(LongDragFarApartUnits, TheShapeStandsAtRightAnglesWhateverTheClicks) {
  const struct {
    const char* name;
    HMat frame;
  } planes[] = {
      {"pitch 270, bank 1 rad, scale (2, 2, 1e155)", Turned(0, 270, 57.29577951308232, {2, 2, 1e155}, {100, 50, -200})},
      {"pitch -90, bank 1 rad, scale (2, 2, 1e155)", Turned(0, -90, 57.29577951308232, {2, 2, 1e155}, {100, 50, -200})},
      {"heading 30, pitch 270, scale (1e100, 1, 3)", Turned(30, 270, 0, {1e100, 1, 3}, {0, 0, 0})},
      {"pitch 90, bank 45, scale (0.5, 1, 1e20)", Turned(0, 90, 45, {0.5, 1, 1e20}, {0, 0, 0})},
  };
  // The pixels: the base A, the edge B, then the depth (at A: no depth; at
  // C: some), and the height at B.
  const struct {
    const char* name;
    const char* clicks;
  } drags[] = {
      {"no depth", "338.317744 313.792572|429.813129 300|338.317744 313.792572|429.813129 300"},
      {"a depth", "338.317744 313.792572|429.813129 300|380 360|429.813129 300"},
      {"a depth, the height the other way", "338.317744 313.792572|429.813129 300|380 360|300 200"},
  };
  mvtest::HostRun run;
  for (const auto& plane : planes)
    for (const auto& drag : drags) {
      SCOPED_TRACE(std::string(plane.name) + ", " + drag.name);
      run.reset();
      ASSERT_TRUE(run.play("view perspective size 800 600 camera 0 600 -1200 target 0 0 0\n"
                           "scene add polygon name Ground points -100,0,-100 -100,0,100 100,0,100 100,0,-100 "
                           "polygons 0,1,2,3\n"));
      host::SceneQuery q(run.host());
      HNode* ground = q.objects().back();
      Obj_SetGlobalMatrix(ground, &plane.frame);
      std::string lines = "tool MVcube\nset 2021 false\ncommand 2105\nset 2006 Ground\n";
      std::string clicks = drag.clicks;
      for (size_t at = 0, bar; at < clicks.size(); at = bar + 1) {
        bar = std::min(clicks.find('|', at), clicks.size());
        lines += "click " + clicks.substr(at, bar - at) + "\n";
      }
      ASSERT_TRUE(run.play(lines));
      HNode* cube = nullptr;
      for (HNode* o : q.objects())
        if (q.name(o) == "Cube#") cube = o;
      ASSERT_NE(cube, nullptr) << "no cube made";
      const HMat m = q.globalMatrix(cube);
      EXPECT_LT(std::fabs(Cosine(m.v1, m.v2)), 1e-9) << "axes 1 and 2";
      EXPECT_LT(std::fabs(Cosine(m.v1, m.v3)), 1e-9) << "axes 1 and 3";
      EXPECT_LT(std::fabs(Cosine(m.v2, m.v3)), 1e-9) << "axes 2 and 3";
    }
}

}  // namespace
