// Quarter turns on work planes whose axes differ in length by ten orders of
// magnitude or more: the area light's own turn onto the plane's normal, and
// a preset angle of a whole number of quarter turns (the guide, the figure,
// the instance and the cube). Each axis of what is made lies along one of
// the plane's axes, as on the world plane: the rounding of a quarter turn's
// cosine, carried by an axis 1e16 long, would lay it across them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "host/scenequery.h"
#include "hostapi/calls.h"
#include "support/host_run.h"

namespace {

/// What rounding leaves of a direction laid along an axis; the faults this
/// holds moved axes by 31 degrees (and by 6e-7 radians on the mildest rows).
constexpr double kAlongAxisSine = 1e-12;

struct PlaneRow {
  const char* name;
  HVec3 scale;
};

const PlaneRow kPlanes[] = {
    {"(1e16, 1, 1e16)", {1e16, 1, 1e16}}, {"(1e16, 1, 1)", {1e16, 1, 1}},
    {"(1, 1, 1e16)", {1, 1, 1e16}},       {"(1e-10, 1, 1)", {1e-10, 1, 1}},
    {"(1, 1e-10, 1)", {1, 1e-10, 1}},     {"(1e-10, 1, 1e6)", {1e-10, 1, 1e6}},
    {"(1, 1e10, 1)", {1, 1e10, 1}},       {"(2, 1, 2), ordinary", {2, 1, 2}},
};

/// A tool's preset with the plane linked: the lines that set it up, the
/// IDs of its angle and its mirror, and the lines that place it.
struct ToolRow {
  const char* name;
  const char* setup;
  int angleId;
  int mirrorId;
  const char* place;
};

const ToolRow kPresetTools[] = {
    {"guide", "tool 1029157\nset 2021 false\nset 2006 W\nset 6241 6243\nset 2007 2008\nset 2017 true\n", 6252, 6264,
     "click @-200,0,250\n"},
    {"figure", "tool 1023777\nset 2021 false\nset 2006 W\ncommand 2104\nset 2017 true\n", 3155, 3152,
     "click @-200,0,250\n"},
    {"instance",
     "scene add polygon name Ref at 600 0 600 size 100 100 100\ntool 1023779\nset 2021 false\nset 3001 Ref\n"
     "set 2006 W\ncommand 2104\nset 2017 true\n",
     3019, 3013, "hover @-200,0,250\nclick @-200,0,250\n"},
    {"cube", "tool 1023672\nset 2021 false\nset 2006 W\ncommand 2104\nset 2017 true\n", 3120, 3114,
     "click @-200,0,250\n"},
};

/// The area light; FLIP stands for its flip setting.
const char* const kAreaLight =
    "tool 1025258\nset 2021 false\nset 2006 W\nset 2600 2601\ncommand 2607\nset 2616 FLIP\n"
    "click @-400,0,-200\nhover @-200,0,-100\nclick @-200,0,-100\n";

std::string PlaneLines(const HVec3& s) {
  char text[256];
  std::snprintf(text, sizeof text,
                "view perspective size 800 600 camera 0 600 -1200 target 0 0 0\n"
                "scene add plane name W size 10 1 10\nscale W %.17g %.17g %.17g\n",
                s.x, s.y, s.z);
  return text;
}

/// |a x b| for directions a and b, each taken at unit length first.
double Sine(HVec3 a, HVec3 b) {
  const auto unit = [](HVec3 v) {
    const double m = std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)});
    v = {v.x / m, v.y / m, v.z / m};
    const double l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return HVec3{v.x / l, v.y / l, v.z / l};
  };
  a = unit(a);
  b = unit(b);
  const HVec3 c{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  return std::sqrt(c.x * c.x + c.y * c.y + c.z * c.z);
}

/// Each axis of the one object the tool made lies along one of W's axes.
void ExpectAxesAlongThePlanes(host::Host& h) {
  const host::SceneQuery q(h);
  HNode* plane = q.find("W");
  if (plane == nullptr) {
    ADD_FAILURE() << "no plane W";
    return;
  }
  const HMat w = q.globalMatrix(plane);
  std::vector<HNode*> made;
  for (HNode* n : q.objects())
    if (q.name(n) != "W" && q.name(n) != "Ref") made.push_back(n);
  if (made.size() != 1) {
    ADD_FAILURE() << "the tool made " << made.size() << " objects, not one";
    return;
  }
  const HMat m = q.globalMatrix(made.front());
  const HVec3 axes[] = {m.v1, m.v2, m.v3};
  for (int i = 0; i < 3; ++i) {
    const double off = std::min({Sine(axes[i], w.v1), Sine(axes[i], w.v2), Sine(axes[i], w.v3)});
    EXPECT_LE(off, kAlongAxisSine) << q.name(made.front()) << " axis " << i + 1 << " (" << axes[i].x << ", "
                                   << axes[i].y << ", " << axes[i].z << ")";
  }
}

TEST(QuarterTurnsFarApartAxes, TheAreaLightsTurnLaysItsAxesOnThePlanes) {
  mvtest::HostRun run;
  ASSERT_TRUE(run.loaded());
  for (const PlaneRow& p : kPlanes) {
    for (const bool flip : {false, true}) {
      SCOPED_TRACE(std::string(p.name) + (flip ? ", flipped" : ""));
      std::string lines = kAreaLight;
      lines.replace(lines.find("FLIP"), 4, flip ? "true" : "false");
      run.reset();
      if (!run.play(PlaneLines(p.scale) + lines)) continue;
      ExpectAxesAlongThePlanes(run.host());
    }
  }
}

TEST(QuarterTurnsFarApartAxes, APresetTurnedByQuarterTurnsLaysItsAxesOnThePlanes) {
  mvtest::HostRun run;
  ASSERT_TRUE(run.loaded());
  for (const ToolRow& t : kPresetTools) {
    for (const PlaneRow& p : kPlanes) {
      for (const double degrees : {0.0, 90.0, 180.0, 270.0, -90.0}) {
        for (const bool mirror : {false, true}) {
          SCOPED_TRACE(std::string(t.name) + " on " + p.name + " turned " + std::to_string(degrees) +
                       (mirror ? ", mirrored" : ""));
          // The panel's degrees as the host stores them, in radians.
          char angle[160];
          std::snprintf(angle, sizeof angle, "set %d %.17g\nset %d %s\n", t.angleId,
                        degrees * (std::numbers::pi / 180.0), t.mirrorId, mirror ? "true" : "false");
          run.reset();
          if (!run.play(PlaneLines(p.scale) + t.setup + angle + t.place)) continue;
          ExpectAxesAlongThePlanes(run.host());
        }
      }
    }
  }
}

}  // namespace
