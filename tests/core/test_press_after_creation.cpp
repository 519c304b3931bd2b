// A press that comes with no hover after a creation (a double click's
// second press on the height click) starts the next shape on the work
// plane under the press, never at the finished shape's height point: every
// shape of the session stands on the plane, through the runner from the
// session to the written meshes.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/host.h"
#include "../../runner/session.h"

namespace {

/// Two centre-drag shapes: the first ends at a height click 80 above the
/// plane, a press follows there with no hover, and the second is dragged
/// out from it.
std::string TwoShapesSession(const std::string& tool) {
  return "view perspective size 800 600 camera 0 600 -1200 target 0 0 0\n"
         "tool " + tool + "\n"
         "set 2021 false\n"
         "command 2104\n"
         "hover @0,0,0\n"
         "click @0,0,0\n"
         "hover @120,0,0\n"
         "click @120,0,0\n"
         "hover @120,80,0\n"
         "click @120,80,0\n"
         "press @120,80,0\n"
         "hover @300,0,0\n"
         "click @300,0,0\n"
         "hover @300,60,0\n"
         "click @300,60,0\n";
}

/// The lowest and highest y of each object of a scene.obj text, in order.
std::vector<std::pair<double, double>> HeightsOf(const std::string& obj) {
  std::vector<std::pair<double, double>> heights;
  std::istringstream in(obj);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("o ", 0) == 0) heights.emplace_back(INFINITY, -INFINITY);
    if (heights.empty() || line.rfind("v ", 0) != 0) continue;
    std::istringstream v(line.substr(2));
    double c[3];
    v >> c[0] >> c[1] >> c[2];
    heights.back().first = std::min(heights.back().first, c[1]);
    heights.back().second = std::max(heights.back().second, c[1]);
  }
  return heights;
}

TEST(PressAfterCreation, APressWithNoHoverAfterACreationStartsTheNextShapeOnThePlane) {
  namespace fs = std::filesystem;
  std::string pattern = (fs::temp_directory_path() / "mvpressafter-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const fs::path root = pattern;
  for (const char* tool : {"MVcube", "MVcone", "MVcylinder"}) {
    SCOPED_TRACE(tool);
    const fs::path dir = root / tool;
    fs::create_directories(dir);
    std::ofstream(dir / "shapes.session") << TwoShapesSession(tool);
    std::ostringstream printed, errors;
    const int code = mvrun::runSessionFile((dir / "shapes.session").string(), (dir / "out").string(),
                                           host::builtModulePath(), (dir / "prefs").string(), printed, errors);
    EXPECT_EQ(code, 0) << errors.str();
    std::ifstream objFile(dir / "out" / "scene.obj");
    const std::string obj((std::istreambuf_iterator<char>(objFile)), std::istreambuf_iterator<char>());
    const auto heights = HeightsOf(obj);
    ASSERT_EQ(heights.size(), 2u) << "two shapes are made\n" << printed.str();
    for (size_t i = 0; i < heights.size(); ++i) {
      EXPECT_NEAR(heights[i].first, 0.0, 1e-9) << "shape " << i << " stands on the plane";
      EXPECT_GT(heights[i].second, 1.0) << "shape " << i << " rises above the plane";
    }
  }
  std::error_code ec;
  fs::remove_all(root, ec);
}

}  // namespace
