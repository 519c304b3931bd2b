// What the fuzz drivers and the runner check after each step they take:
// that every mesh holds together (a polygon or n-gon corner naming a point
// past the last one is a host error).
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "../../runner/session.h"
#include "host/meshcheck.h"
#include "host/scenequery.h"
#include "host/views.h"
#include "hostapi/ids.h"
#include "scene/scene.h"
#include "support/host_fixture.h"

namespace {

// --- Meshes ----------------------------------------------------------------------

class MeshCheck : public mvtest::LoadedModule {
 protected:
  /// An open mesh of two quads over six points, named "Sheet".
  HNode* sheet(std::vector<HPolygon> polygons = {{0, 3, 4, 1}, {1, 4, 5, 2}}) {
    HNode* o = q_.addObject(hostapi::HostObj_Polygon, "Sheet");
    host::views::setPolygonObject(
        o, {{0, 0, 0}, {100, 0, 0}, {200, 0, 0}, {0, 0, 100}, {100, 0, 100}, {200, 0, 100}}, std::move(polygons));
    return o;
  }

  host::SceneQuery q_{host_};
};

TEST_F(MeshCheck, WholeMeshesAndOtherObjectsPass) {
  q_.addObject(hostapi::HostObj_Cube, "Box");
  HNode* s = sheet();
  host::objectOf(s).ngons.push_back({{0, 3, 4, 5, 2, 1}, {0, 1}});
  EXPECT_TRUE(host::brokenMeshes(host_).empty());
  EXPECT_TRUE(host::checkMeshes(host_));
  EXPECT_TRUE(host_.errors().empty());
}

TEST_F(MeshCheck, APolygonCornerPastTheLastPointIsAHostError) {
  sheet({{0, 3, 4, 1}, {1, 4, 6, 2}});
  const std::vector<std::string> broken = host::brokenMeshes(host_);
  ASSERT_EQ(broken.size(), 1u);
  EXPECT_EQ(broken[0], "mesh of 'Sheet': polygon 1 names point 6 (6 points)");
  EXPECT_FALSE(host::checkMeshes(host_));
  EXPECT_EQ(host_.takeErrors(), broken);
}

TEST_F(MeshCheck, ANegativeCornerIsBrokenToo) {
  sheet({{0, 3, 4, -1}});
  EXPECT_EQ(host::brokenMeshes(host_), std::vector<std::string>{"mesh of 'Sheet': polygon 0 names point -1 (6 points)"});
}

TEST_F(MeshCheck, AnNgonCornerPastTheLastPointOrATileThatIsNotThereIsBroken) {
  HNode* s = sheet();
  host::objectOf(s).ngons.push_back({{0, 3, 4, 5, 2, 6}, {0, 1}});
  EXPECT_EQ(host::brokenMeshes(host_), std::vector<std::string>{"mesh of 'Sheet': n-gon 0 names point 6 (6 points)"});
  host::objectOf(s).ngons[0] = {{0, 3, 4, 5, 2, 1}, {0, 2}};
  EXPECT_EQ(host::brokenMeshes(host_),
            std::vector<std::string>{"mesh of 'Sheet': n-gon 0 is tiled by polygon 2 (2 polygons)"});
}

TEST_F(MeshCheck, TheRunnerStopsAtTheLineAfterWhichAMeshIsBroken) {
  sheet({{0, 3, 4, 1}, {1, 4, 6, 2}});
  const mvrun::ParseResult r = mvrun::parseSession("qualifier none\nqualifier none\n");
  ASSERT_FALSE(r.error);
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "mvtest-mesh-check";
  std::filesystem::create_directories(dir);
  mvrun::RunOptions o;
  o.outDir = dir.string();
  std::ostringstream out;
  const std::optional<std::string> failure = mvrun::runSession(host_, r.commands, o, out);
  ASSERT_TRUE(failure);
  EXPECT_EQ(*failure, "line 1: host error: mesh of 'Sheet': polygon 1 names point 6 (6 points)");
  host_.takeErrors();
  std::filesystem::remove_all(dir);
}

}  // namespace
