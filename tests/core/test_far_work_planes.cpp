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
#include <sstream>
#include <string>

#include "host/host.h"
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

}  // namespace
