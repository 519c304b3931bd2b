// A work plane whose object's origin lies far away while the plane itself
// passes near the world's origin: an object made there keeps its place to
// the precision of its own world coordinates, as on the world plane,
// through the runner from the session to the written meshes.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "host/events.h"
#include "host/host.h"
#include "host/views.h"
#include "hostapi/calls.h"
#include "support/settings_support.h"
#include "../../runner/session.h"

namespace {

/// A mirrored ground 200 wide moved `distance` along x (it still passes
/// through the world's origin) used as the cube's work plane, three clicks
/// from (0, 0, 0) to (100, 0, 100), 50 high.
std::string MirroredGroundSession(const std::string& scaleX, const std::string& distance) {
  return "view perspective size 800 600 camera 0 600 -1200 target 0 0 0\n"
         "scene add polygon name Ground at 0 0 0 points -100,0,-100 -100,0,100 100,0,100 100,0,-100 "
         "polygons 0,1,2,3\n"
         "scale Ground " + scaleX + " 1 1\n"
         "move Ground " + distance + " 0 0\n"
         "tool MVcube\n"
         "set 2021 false\n"
         "set 2006 Ground\n"
         "hover @0,0,0\n"
         "click @0,0,0\n"
         "hover @100,0,100\n"
         "click @100,0,100\n"
         "hover @100,50,100\n"
         "click @100,50,100\n";
}

struct Box {
  double lo[3] = {INFINITY, INFINITY, INFINITY};
  double hi[3] = {-INFINITY, -INFINITY, -INFINITY};
  int points = 0;
};

/// The bounds of the points of the object `name` in a scene.obj text.
Box BoundsOf(const std::string& obj, const std::string& name) {
  Box box;
  std::istringstream in(obj);
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    if (line.rfind("o ", 0) == 0) {
      inside = line.substr(2).rfind(name, 0) == 0;
      continue;
    }
    if (!inside || line.rfind("v ", 0) != 0) continue;
    std::istringstream v(line.substr(2));
    double c[3];
    v >> c[0] >> c[1] >> c[2];
    for (int i = 0; i < 3; ++i) {
      box.lo[i] = std::min(box.lo[i], c[i]);
      box.hi[i] = std::max(box.hi[i], c[i]);
    }
    ++box.points;
  }
  return box;
}

TEST(FarWorkPlaneRunner, TheCubeOnAMirroredGroundMovedFarAlongItselfStandsWhereItsClicksAre) {
  namespace fs = std::filesystem;
  std::string pattern = (fs::temp_directory_path() / "mvfarplane-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const fs::path root = pattern;
  struct Case {
    const char* scaleX;
    const char* distance;
  };
  // The unmirrored ground as well: it must agree with the mirrored one.
  for (const Case c : {Case{"1", "0"}, Case{"-1", "0"}, Case{"1", "1e18"}, Case{"-1", "1e8"}, Case{"-1", "1e12"},
                       Case{"-1", "1e16"}, Case{"-1", "1e17"}, Case{"-1", "1e18"}, Case{"-1", "1e300"}}) {
    const std::string name = std::string("scale ") + c.scaleX + ", moved " + c.distance;
    SCOPED_TRACE(name);
    const fs::path dir = root / (std::string(c.scaleX) + "_" + c.distance);
    fs::create_directories(dir);
    std::ofstream(dir / "cube.session") << MirroredGroundSession(c.scaleX, c.distance);
    std::ostringstream printed, errors;
    const int code = mvrun::runSessionFile((dir / "cube.session").string(), (dir / "out").string(),
                                           host::builtModulePath(), (dir / "prefs").string(), printed, errors);
    EXPECT_EQ(code, 0) << errors.str();
    std::ifstream objFile(dir / "out" / "scene.obj");
    const std::string obj((std::istreambuf_iterator<char>(objFile)), std::istreambuf_iterator<char>());
    const Box box = BoundsOf(obj, "Cube");
    ASSERT_GT(box.points, 0) << "a cube is made\n" << printed.str();
    // The clicks' pixels hold the points to about 1e-13 of the camera's
    // distance; a few ulps of coordinates of 100 is far below 1e-10.
    constexpr double kTol = 1e-10;
    const double want[2][3] = {{0, 0, 0}, {100, 50, 100}};
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(box.lo[i], want[0][i], kTol) << "the cube's lowest " << "xyz"[i];
      EXPECT_NEAR(box.hi[i], want[1][i], kTol) << "the cube's highest " << "xyz"[i];
    }
  }
  std::error_code ec;
  fs::remove_all(root, ec);
}

TEST(FarWorkPlaneRunner, TheHeightBandOnAMirroredGroundMovedFarAlongItselfStandsOnItsClicks) {
  // The cube's two footprint clicks, then a hover off the ground: the
  // height band runs from the footprint's far corner (100, 0, 100) along
  // the ground's normal, wherever the ground object's origin lies: its top
  // stands straight over the corner. Measured about that origin, 1e18
  // away, it would stand tens of units off.
  struct Case {
    const char* scaleX;
    const char* distance;
  };
  for (const Case c : {Case{"1", "0"}, Case{"-1", "0"}, Case{"1", "1e18"}, Case{"-1", "1e18"}}) {
    SCOPED_TRACE(std::string("scale ") + c.scaleX + ", moved " + c.distance);
    std::string lines = MirroredGroundSession(c.scaleX, c.distance);
    // Up to the second click: the height stage.
    lines.resize(lines.find("hover @100,50,100"));
    lines += "hover @37,50,91\n";
    const mvrun::ParseResult parsed = mvrun::parseSession(lines);
    ASSERT_FALSE(parsed.error.has_value()) << *parsed.error;
    mvtest::TempPrefs prefs;
    host::Host h(mvtest::OptionsFor(prefs));
    ASSERT_TRUE(h.load(host::builtModulePath()));
    {
      mvtest::TableScope scope(h.table());
      std::ostringstream printed;
      const std::optional<std::string> error = mvrun::runSession(h, parsed.commands, {}, printed);
      ASSERT_FALSE(error.has_value()) << *error;
      host::Events(h).redraw();
      constexpr double kTol = 1e-9;
      const auto near = [&](const HVec3& a, const HVec3& b) {
        return std::fabs(a.x - b.x) < kTol && std::fabs(a.y - b.y) < kTol && std::fabs(a.z - b.z) < kTol;
      };
      const HVec3 corner{100, 0, 100};
      // The band: the line from the footprint's corner off the ground.
      std::vector<HVec3> tops;
      for (const host::views::DrawEntry& e : host::views::entries(h.activeView(), "line")) {
        if (e.args.size() < 6) continue;
        const HVec3 a{e.args[0], e.args[1], e.args[2]}, b{e.args[3], e.args[4], e.args[5]};
        if (near(a, corner) && std::fabs(b.y) > 1) tops.push_back(b);
      }
      ASSERT_EQ(tops.size(), 1u) << "one band from the footprint's corner";
      const HVec3 top = tops.front();
      EXPECT_NEAR(top.x, corner.x, kTol) << "the band's top over the corner";
      EXPECT_NEAR(top.z, corner.z, kTol) << "the band's top over the corner";
      // Its handles: the base, the corner and the band's top.
      bool base = false, atCorner = false, atTop = false;
      for (const host::views::DrawEntry& e : host::views::entries(h.activeView(), "handle")) {
        if (e.args.size() < 3) continue;
        const HVec3 q{e.args[0], e.args[1], e.args[2]};
        base = base || near(q, {0, 0, 0});
        atCorner = atCorner || near(q, corner);
        atTop = atTop || near(q, top);
      }
      EXPECT_TRUE(base) << "a handle at the base";
      EXPECT_TRUE(atCorner) << "a handle at the footprint's corner";
      EXPECT_TRUE(atTop) << "a handle at the band's top";
      h.deselectTool();
    }
    mvtest::ExpectCleanUnload(h);
  }
}

}  // namespace
