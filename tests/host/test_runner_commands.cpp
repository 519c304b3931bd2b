// The runner's commands for what a user does by hand (placing objects,
// the hierarchy, layers, tags, vector parameters, other mouse buttons, tool
// messages, polygon objects from points), and what it shows: scene.json's
// undo and redo stacks, selections, n-gons, work plane, console and counts,
// the panel dump and the draw dump. Also `mvhost --help` and a session that
// does not parse, which make no folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "../../runner/session.h"
#include "core/mvids.h"
#include "host/scenequery.h"
#include "host/selections.h"
#include "host/views.h"
#include "hostapi/ids.h"
#include "support/example_support.h"
#include "support/host_fixture.h"
#include "support/settings_support.h"
#include "support/session_text.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr double kTol = 1e-9;

// ===== Parsing ================================================================

TEST(RunnerCommandsParse, BadLinesNameTheLineAndWhatWasExpected) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"move Box 1 2\n", "line 1: move needs NAME X Y Z or NAME by X Y Z"},
      {"move Box by 1 2 x\n", "line 1: move needs three numbers"},
      {"rotate Box 90 0\n", "line 1: rotate needs NAME H P B (degrees)"},
      {"scale Box 1 0 1\n", "line 1: scale needs three numbers other than 0"},
      {"parent Box into Other\n", "line 1: parent needs NAME under OTHER or NAME top"},
      {"tag put Box height\n", "line 1: tag needs add NAME TYPE or set NAME TYPE ID VALUE"},
      {"tag set Box height x 1\n", "line 1: tag needs add NAME TYPE or set NAME TYPE ID VALUE"},
      {"layer Box\n", "line 1: layer needs NAME LAYER or NAME none"},
      {"message refresh\n", "line 1: message needs one numeric message type"},
      {"message 18\n", "line 1: message 18 names a button: use command ID"},
      {"click 1 2 sideways\n", "line 1: click takes a point and then left, right or middle, got 'sideways'"},
      {"dclick 1 2 right\n", "line 1: unexpected 'right'"},
      {"dump panel a b\n", "line 1: dump needs FILE, panel FILE or draw FILE"},
      {"scene add polygon points 0,0,0 1,0,0 polygons 0,1,2\n", "line 1: polygon 0,1,2 names point 2 of 2"},
      {"scene add polygon points 0,0,0 1,0\n", "line 1: a point is X,Y,Z of finite numbers, got 1,0"},
      {"scene add polygon polygons 0,1,2\n", "line 1: polygons need the points before them"},
      {"scene add polygon points 0,0,0 0,1,0 1,0,0 polygons 0,1,1\n", "line 1: polygon 0,1,1 repeats a corner"},
      {"scene add polygon points 0,0,0 polygons 0,1\n", "line 1: a polygon is A,B,C or A,B,C,D, got 0,1"},
      {"scene add polygon points\n", "line 1: points needs at least one point X,Y,Z"},
      {"scene add cube points 0,0,0\n", "line 1: only polygon objects take points and polygons"},
      {"scene add polygon size 1 1 1 points 0,0,0\n", "line 1: a polygon object takes either size or points"},
      // Selections name elements the new object has (the box: 8 points, 6 quads).
      {"scene add polygon name Box select points 0,1,999\n", "line 1: 'Box' has no point 999: it has 8 points"},
      {"scene add polygon select polygons 6\n", "line 1: the polygon object has no polygon 6: it has 6 polygons"},
      {"scene add polygon select edges 23,24\n",
       "line 1: the polygon object has no edge 24: an edge is 4 * polygon + side, and it has 6 polygons"},
      {"scene add polygon name T points 0,0,0 1,0,0 0,0,1 polygons 0,1,2 select edges 0,2\n",
       "line 1: 'T' has no edge 2: polygon 0 is a triangle, its sides are 0, 1 and 3"},
      {"scene add polygon name T select points 0 points 0,0,0 1,0,0 0,0,1 polygons 0,1,2 select polygons 1\n",
       "line 1: 'T' has no polygon 1: it has 1 polygon"},
      {"scene add polygon name P points 0,0,0 select points 1\n", "line 1: 'P' has no point 1: it has 1 point"},
      {"scene add polygon name P points 0,0,0 select edges 0\n",
       "line 1: 'P' has no edge 0: an edge is 4 * polygon + side, and it has 0 polygons"},
      // An object of no extent, or a negative one.
      {"scene add cube size 0 100 100\n", "line 1: size needs three numbers greater than 0"},
      {"scene add cube size 100 0 100\n", "line 1: size needs three numbers greater than 0"},
      {"scene add cube size 100 100 0\n", "line 1: size needs three numbers greater than 0"},
      {"scene add cube size 100 100 -100\n", "line 1: size needs three numbers greater than 0"},
      {"scene add polygon size 0 0 0\n", "line 1: size needs three numbers greater than 0"},
      {"scene add plane size 0 0 100\n", "line 1: a plane's size needs X and Z greater than 0 and Y not negative"},
      {"scene add plane size 100 -1 100\n", "line 1: a plane's size needs X and Z greater than 0 and Y not negative"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const mvrun::ParseResult r = mvrun::parseSession(c.text);
    ASSERT_TRUE(r.error);
    EXPECT_EQ(*r.error, c.error);
  }
  const mvrun::ParseResult good = mvrun::parseSession(
      "move Box by 1 2 3\nrotate Box 90 0 -45\nscale Box 2 -1 1\nparent Box top\nparent Box under Other\n"
      "tag add Box height\ntag set Box height 4242 false\nlayer Box none\nmessage 19\nclick 1 2 right\n"
      "press @0,0,0 middle\ndump panel p.json\ndump draw d.json\n"
      "scene add polygon name Open points 0,0,0 1,0,0 1,0,1 0,0,1 polygons 0,1,2,3 0,1,2 select points 1\n"
      "scene add polygon name Open select edges 7 points 0,0,0 1,0,0 1,0,1 0,0,1 polygons 0,1,2,3 0,1,2\n"
      "scene add polygon select points 7 select edges 0,23 select polygons 5\n"
      "scene add polygon name Tri points 0,0,0 1,0,0 0,0,1 polygons 0,1,2 select edges 0,1,3\n"
      "scene add plane size 1000 0 1000\n");
  EXPECT_FALSE(good.error) << *good.error;
  EXPECT_EQ(good.commands.size(), 18u);
}

// A NUL byte in a name (or any other word) is refused when the session is
// read, with its line: the module and the system would read the name only
// up to it.
TEST(RunnerCommandsParse, ANulByteInANameIsRefusedWithItsLine) {
  using namespace std::string_literals;
  const std::string nul = "\0"s;
  const std::string said = "' holds a NUL byte, which no name or other word may hold";
  struct Case {
    std::string text;
    std::string error;
  };
  const Case cases[] = {
      {"scene add cube name A" + nul + "B\n", "line 1: 'A\\0B" + said},
      {"scene add cube name Box\nlayer Box L" + nul + "\n", "line 2: 'L\\0" + said},
      {"layer B" + nul + "ox Walls\n", "line 1: 'B\\0ox" + said},
      {"select " + nul + "\n", "line 1: '\\0" + said},
      {"tag add Box smoothing" + nul + "\n", "line 1: 'smoothing\\0" + said},
      {"tool MVcube" + nul + "x\n", "line 1: 'MVcube\\0x" + said},
      {"parent Box under P" + nul + "\n", "line 1: 'P\\0" + said},
      {"render view" + nul + ".png\n", "line 1: 'view\\0.png" + said},
      {"dump draw d" + nul + ".json\n", "line 1: 'd\\0.json" + said},
      {"set Box" + nul + " 1100 1,1,1\n", "line 1: 'Box\\0" + said},
      {"\n# a comment\nscene add polygon name " + nul + nul + "\n", "line 3: '\\0\\0" + said},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    const mvrun::ParseResult r = mvrun::parseSession(c.text);
    ASSERT_TRUE(r.error);
    EXPECT_EQ(*r.error, c.error);
    EXPECT_TRUE(r.commands.empty());
  }
  // A NUL in a comment names nothing.
  const mvrun::ParseResult comment = mvrun::parseSession("scene add cube name Box # not A" + nul + "B\n");
  EXPECT_FALSE(comment.error) << *comment.error;

  // The run reads the session first: refused with status 2, nothing made.
  const mvtest::TempPrefs dir;
  const fs::path root(dir.root());
  std::ofstream(root / "nul.session", std::ios::binary) << "scene add cube name Box\nlayer Box A" + nul + "B\n";
  std::ostringstream printed, errors;
  EXPECT_EQ(mvrun::runSessionFile((root / "nul.session").string(), (root / "out").string(), host::builtModulePath(),
                                  dir.prefs(), printed, errors),
            2);
  EXPECT_EQ(errors.str(), (root / "nul.session").string() + ": line 2: 'A\\0B" + said + "\n");
  EXPECT_FALSE(fs::exists(root / "out")) << "nothing made";
}

// ===== Replays with the module ================================================

/// A session line that runs into an error, and the error.
struct BadLine {
  const char* line;
  const char* error;
};

/// The preferences folder, made before the host that uses it.
struct RunnerCommandsPrefs {
  mvtest::TempPrefs prefs_;
};

class RunnerCommands : protected RunnerCommandsPrefs, public mvtest::LoadedModule {
 protected:
  RunnerCommands() : mvtest::LoadedModule(mvtest::OptionsFor(prefs_)) {}
  void TearDown() override {
    host_.deselectTool();
    mvtest::LoadedModule::TearDown();
  }
  /// Replays session text; the failure, if any. Dumps go to the test's folder.
  std::optional<std::string> replay(const std::string& text) {
    mvrun::RunOptions o;
    o.outDir = prefs_.root();
    return mvtest::Replay(host_, text, o);
  }
  /// Each line fails with its error.
  template <size_t N>
  void expectFailures(const BadLine (&bad)[N]) {
    for (const BadLine& b : bad) {
      SCOPED_TRACE(b.line);
      const std::optional<std::string> failure = replay(b.line);
      ASSERT_TRUE(failure);
      EXPECT_EQ(*failure, b.error);
    }
  }
  void run(const std::string& text) {
    const std::optional<std::string> failure = replay(text);
    ASSERT_FALSE(failure) << *failure;
  }
  json scene() { return json::parse(q_.sceneJson()); }
  json file(const std::string& name) {
    std::ifstream f(fs::path(prefs_.root()) / name);
    return json::parse(f, nullptr, false);
  }
  HVec3 world(HNode* o) { return q_.globalMatrix(o).off; }

  host::SceneQuery q_{host_};
};

void ExpectVec(const HVec3& got, const HVec3& want, const char* what) {
  EXPECT_NEAR(got.x, want.x, kTol) << what;
  EXPECT_NEAR(got.y, want.y, kTol) << what;
  EXPECT_NEAR(got.z, want.z, kTol) << what;
}

double Length(const HVec3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }


TEST_F(RunnerCommands, MoveRotateAndScaleSetTheObjectsMatrixEachAsOneUndoStep) {
  run("scene add cube name Box size 100 100 100\n"
      "move Box 10 20 30\n"
      "move Box by 5 0 0\n");
  HNode* box = q_.find("Box");
  ExpectVec(world(box), {15, 20, 30}, "moved to, then by");

  run("rotate Box 90 0 0\n");
  HMat m = q_.globalMatrix(box);
  // Heading turns about Y: the host's Y rotation takes X to (cos, 0, sin).
  ExpectVec(m.v1, {0, 0, 1}, "x axis after heading 90");
  ExpectVec(m.v3, {-1, 0, 0}, "z axis after heading 90");
  ExpectVec(m.off, {15, 20, 30}, "the position stays");

  run("rotate Box 0 90 0\n");
  m = q_.globalMatrix(box);
  ExpectVec(m.v1, {1, 0, 0}, "the rotation is set, not added");
  ExpectVec(m.v2, {0, 0, -1}, "pitch 90 turns Y about X onto -Z");

  run("scale Box 2 3 -1\n");
  m = q_.globalMatrix(box);
  EXPECT_NEAR(Length(m.v1), 2, kTol);
  EXPECT_NEAR(Length(m.v2), 3, kTol);
  EXPECT_NEAR(Length(m.v3), 1, kTol);
  ExpectVec(m.v3, {0, -1, 0}, "a negative length mirrors the axis (Z was up after the pitch)");
  run("rotate Box 0 0 0\n");
  EXPECT_NEAR(Length(q_.globalMatrix(box).v2), 3, kTol) << "a rotation keeps the lengths";

  const json s = scene();
  ASSERT_EQ(s["undo"].size(), 6u);
  for (const json& step : s["undo"]) {
    ASSERT_EQ(step["entries"].size(), 1u);
    EXPECT_EQ(step["entries"][0]["kind"], 40);
    EXPECT_EQ(step["entries"][0]["element"]["name"], "Box");
  }
  run("undo\nundo\nundo\nundo\nundo\n");
  ExpectVec(world(box), {10, 20, 30}, "undone back to the first move");
  EXPECT_EQ(scene()["redo"].size(), 5u);

  const std::optional<std::string> failure = replay("move Nobody 1 2 3\n");
  ASSERT_TRUE(failure);
  EXPECT_EQ(*failure, "line 1: no object named 'Nobody'");
}

// Sizes far from 1 either way are taken: a small object is not a flat one,
// and a camera far out still looks along axes of unit length.
TEST_F(RunnerCommands, TinyScalesAndFarCamerasAreTaken) {
  run("scene add cube name Box size 100 100 100\n"
      "scale Box 1e-5 1e-5 1e-5\n"
      "view perspective size 320 240 camera 1e160 0 0\n");
  const HMat m = q_.globalMatrix(q_.find("Box"));
  EXPECT_NEAR(Length(m.v1) / 1e-5, 1, kTol);
  EXPECT_NEAR(Length(m.v3) / 1e-5, 1, kTol);
  const HMat camera = host::views::camera(host_.activeView());
  for (const HVec3& axis : {camera.v1, camera.v2, camera.v3}) EXPECT_NEAR(std::hypot(axis.x, axis.y, axis.z), 1, kTol);
  ExpectVec(camera.v3, {-1, 0, 0}, "looking back at the origin");
}

TEST_F(RunnerCommands, ParentKeepsTheWorldPlaceAndRefusesALoop) {
  run("scene add cube name Box at 100 0 0\n"
      "scene add cube name Holder at 500 0 0\n"
      "rotate Holder 90 0 0\n"
      "parent Box under Holder\n");
  HNode* box = q_.find("Box");
  HNode* holder = q_.find("Holder");
  EXPECT_EQ(q_.parent(box), holder);
  ExpectVec(world(box), {100, 0, 0}, "the world place is kept");
  ExpectVec(q_.localMatrix(box).off, {0, 0, 400}, "in the turned holder's frame (its Z is world -X)");

  std::optional<std::string> failure = replay("parent Holder under Box\n");
  ASSERT_TRUE(failure);
  EXPECT_EQ(*failure, "line 1: 'Box' is 'Holder' or lies below it");
  failure = replay("parent Box under Box\n");
  ASSERT_TRUE(failure);
  EXPECT_EQ(*failure, "line 1: 'Box' is 'Box' or lies below it");

  run("move Holder by 0 50 0\n");
  ExpectVec(world(box), {100, 50, 0}, "the child follows its parent");
  run("parent Box top\n");
  EXPECT_EQ(q_.parent(box), nullptr);
  EXPECT_EQ(q_.topLevel().back(), box) << "last at the top level";
  ExpectVec(world(box), {100, 50, 0}, "the world place is kept");
  run("undo\n");
  EXPECT_EQ(q_.parent(box), holder) << "undo puts it back under its parent";
}

TEST_F(RunnerCommands, SceneJsonMatricesAreWorldMatrices) {
  // A child 30 along its parent's X; the parent then moved up and turned:
  // the child's local place stays (30, 0, 0), its world place turns with it.
  run("scene add cube name Parent at 100 0 0\n"
      "scene add cube name Child at 130 0 0\n"
      "parent Child under Parent\n"
      "move Parent by 0 50 0\n"
      "rotate Parent 90 0 0\n"
      "dump moved.json\n");
  HNode* child = q_.find("Child");
  ExpectVec(q_.localMatrix(child).off, {30, 0, 0}, "local place");
  for (const json& s : {scene(), file("moved.json")}) {
    const json* parent = mvtest::ChildNamed(s["objects"], "Parent");
    ASSERT_NE(parent, nullptr) << s["objects"].dump();
    const json* written = mvtest::ChildNamed((*parent)["children"], "Child");
    ASSERT_NE(written, nullptr) << parent->dump();
    mvtest::ExpectJsonVec((*written)["matrix"]["off"], {100, 50, 30}, "the child's world place", 1e-9);
    mvtest::ExpectJsonVec((*written)["matrix"]["v1"], {0, 0, 1}, "its X axis turned with the parent", 1e-9);
    mvtest::ExpectJsonVec((*written)["matrix"]["v3"], {-1, 0, 0}, "its Z axis turned with the parent", 1e-9);
    mvtest::ExpectJsonVec((*parent)["matrix"]["off"], {100, 50, 0}, "the parent's world place", 1e-9);
  }
}

TEST_F(RunnerCommands, LayersAndTagsAreHandEdits) {
  run("scene add cube name Box size 200 100 200\n"
      "layer Box Walls\n"
      "tag add Box height\n"
      "tag add Box smoothing\n"
      "tag set Box height 4241 false\n"
      "tag set Box smoothing 1002 0.5\n");
  HNode* box = q_.find("Box");
  EXPECT_EQ(q_.layerName(box), "Walls");
  HNode* height = q_.tag(box, PluginId_HeightTag);
  ASSERT_NE(height, nullptr);
  EXPECT_FALSE(q_.paramBool(height, 4241, true)) << "the X face no longer kept";
  EXPECT_TRUE(q_.paramBool(height, 4242, false)) << "the tag's own defaults";
  HNode* smoothing = q_.tag(box, hostapi::HostTag_Smoothing);
  ASSERT_NE(smoothing, nullptr);
  EXPECT_NEAR(q_.paramFloat(smoothing, 1002), 0.5, kTol);

  // The height tag works on the later size change: the bottom (-Y) stays.
  run("set Box 1100 200,300,200\n");
  EXPECT_NEAR(world(box).y, 100, kTol);

  const json s = scene();
  std::vector<int> kinds;
  std::vector<std::string> classes;
  for (const json& step : s["undo"]) {
    kinds.push_back(step["entries"][0]["kind"]);
    classes.push_back(step["entries"][0]["element"]["class"]);
  }
  EXPECT_EQ(kinds, (std::vector<int>{40, 44, 44, 40, 40, 40}));
  EXPECT_EQ(classes, (std::vector<std::string>{"object", "tag", "tag", "tag", "tag", "object"}));

  run("layer Box none\n");
  EXPECT_EQ(q_.layerName(box), "");

  const BadLine bad[] = {
      {"tag add Box nosuch\n", "line 1: no tag type 'nosuch'"},
      {"tag add Box 4711\n", "line 1: the host cannot make a tag of type 4711"},
      {"tag set Box 5676 1 2\n", "line 1: 'Box' has no tag of type 5676"},
      {"tag set Box height 4242 maybe\n", "line 1: parameter 4242 takes true or false"},
      {"layer Nobody Walls\n", "line 1: no object named 'Nobody'"},
  };
  expectFailures(bad);
}

TEST_F(RunnerCommands, RefusedLinesNameTheLineAndLeaveTheDocumentAsItWas) {
  run("scene add polygon name Box size 100 100 100\n"
      "scene add polygon name Tri points 0,0,0 100,0,0 0,0,100 polygons 0,1,2\n"
      "scene add cube name Cube size 100 100 100\n"
      "tag add Cube height\n"
      "tag add Cube smoothing\n"
      "scene add cube name Twin at 300 0 0\n"
      "scene add cube name Twin at -300 0 0\n"
      // A point at its centre, so that it takes any scale, and a child
      // away from it, far out in the world.
      "scene add polygon name Dot points 0,0,0\n"
      "scene add polygon name Kid points 0,0,0\n"
      "move Kid 10 0 0\n"
      "parent Kid under Dot\n"
      "scale Dot 1e300 1 1\n"
      "scene add cube name Wide size 100 100 100\n"
      "scale Wide 1e300 1 1\n"
      "scene add plane name Floor size 100 0 100\n"
      // A small parent, and an object so far out that in that parent's
      // frame its place would overflow.
      "scene add cube name P\n"
      "scale P 0.001 0.001 0.001\n"
      "scene add cube name A\n"
      "move A 1e306 0 0\n"
      "view front size 320 240\n"
      "select Box\n"
      "tool MVinstance\n");
  const json before = scene();
  HView* v = host_.activeView();
  ASSERT_NE(v, nullptr);
  const std::string drawnBefore = host::views::drawListJson(v);
  int32_t width = 0, height = 0;
  const std::vector<uint8_t> pictureBefore = host::views::renderRgb(v, host_.document(), width, height);
  const std::string twins = "line 2: ambiguous name: 2 objects are named 'Twin'";
  const struct {
    std::string line, error;
  } bad[] = {
      // Element indices the object does not have.
      {"select points Box 0,1,999", "line 2: 'Box' has no point 999: it has 8 points"},
      {"select polygons Box 6", "line 2: 'Box' has no polygon 6: it has 6 polygons"},
      {"select edges Box 24", "line 2: 'Box' has no edge 24: an edge is 4 * polygon + side, and it has 6 polygons"},
      {"select edges Tri 2", "line 2: 'Tri' has no edge 2: polygon 0 is a triangle, its sides are 0, 1 and 3"},
      {"select points Cube 0", "line 2: 'Cube' is not a polygon object"},
      // Parameters the object or tag does not have, and values that do not fit.
      {"set Cube 4711 1", "line 2: 'Cube' has no parameter 4711"},
      {"set Box 1100 1,2,3", "line 2: 'Box' has no parameter 1100"},
      {"set Cube 1105 nan", "line 2: parameter 1105 takes a finite number"},
      {"set Cube 1100 1,inf,1", "line 2: parameter 1100 takes a vector X,Y,Z of finite numbers"},
      {"tag set Cube height 4711 1", "line 2: tag 'MV Height Tag' of 'Cube' has no parameter 4711"},
      {"tag set Cube smoothing 4711 1", "line 2: tag 'Phong' of 'Cube' has no parameter 4711"},
      {"tag set Cube smoothing 1002 nan", "line 2: parameter 1002 takes a finite number"},
      {"tag set Cube smoothing 1002 -inf", "line 2: parameter 1002 takes a finite number"},
      {"tag set Cube smoothing 1003 maybe", "line 2: parameter 1003 takes true or false"},
      // A name two objects share names neither of them.
      {"select Twin", twins},
      {"select add Twin", twins},
      {"select points Twin 0", twins},
      {"set Twin 1100 1,2,3", twins},
      {"move Twin 1 2 3", twins},
      {"move Twin by 1 2 3", twins},
      {"rotate Twin 90 0 0", twins},
      {"scale Twin 2 2 2", twins},
      {"parent Twin top", twins},
      {"parent Cube under Twin", twins},
      {"layer Twin Walls", twins},
      {"tag add Twin smoothing", twins},
      {"tag set Twin smoothing 1002 0.5", twins},
      {"set 3001 Twin", twins},
      // Edits the host refuses: the line runs no pass of the scene either.
      {"parent Cube under Cube", "line 2: 'Cube' is 'Cube' or lies below it"},
      {"scale Cube 1e-320 1 1", "line 2: the axes do not span space"},
      {"tag add Cube 12345678", "line 2: the host cannot make a tag of type 12345678"},
      {"view top size 640 480 camera 0 0 0 target 0 0 0", "line 2: the camera sits on its target"},
      // Sizes refused as scene add refuses them.
      {"set Cube 1100 -5,10,10", "line 2: size needs three numbers greater than 0"},
      {"set Cube 1100 10,0,10", "line 2: size needs three numbers greater than 0"},
      {"set Floor 1230 0", "line 2: a plane's size needs X and Z greater than 0 and Y not negative"},
      {"set Floor 1231 -100", "line 2: a plane's size needs X and Z greater than 0 and Y not negative"},
      // A result that is not finite, of the object or of what lies below it.
      {"scale Cube 1e308 1 1", "line 2: 'Cube' would have points that are not finite"},
      {"scale Dot 1e308 1 1", "line 2: 'Kid' would have a world matrix that is not finite"},
      {"move Kid 1e9 0 0", "line 2: 'Kid' would have a world matrix that is not finite"},
      {"set Wide 1100 1e10,1,1", "line 2: 'Wide' would have points that are not finite"},
      // A picture that cannot be written is refused before the view is drawn for it.
      {"render /dev/full", "line 2: render: cannot write /dev/full: No space left on device"},
      {"render nosuch/x.png",
       "line 2: render: cannot write " + (fs::path(prefs_.root()) / "nosuch" / "x.png").string() +
           ": No such file or directory"},
      {"render .", "line 2: render: cannot write " + (fs::path(prefs_.root()) / ".").string() + ": Is a directory"},
      {"parent A under P", "line 2: 'A' cannot be placed in the frame of 'P'"},
      // A new object is checked before it is made.
      {"scene add cube name Huge at 1.7e308 0 0 size 1.7e308 1 1", "line 2: 'Huge' would have points that are not finite"},
      {"scene add polygon name Far at 1.7e308 0 0 size 1e308 1 1", "line 2: 'Far' would have points that are not finite"},
      {"view perspective camera 1e308 0 0 target -1e308 0 0", "line 2: the camera is too far from its target"},
  };
  for (const auto& b : bad) {
    SCOPED_TRACE(b.line);
    const std::optional<std::string> failure = replay("# refused\n" + b.line + "\n");
    ASSERT_TRUE(failure);
    EXPECT_EQ(*failure, b.error);
    EXPECT_EQ(scene(), before) << "nothing stored, nothing run";
    EXPECT_EQ(host::views::drawListJson(v), drawnBefore) << "nothing drawn";
    int32_t w = 0, h = 0;
    EXPECT_TRUE(host::views::renderRgb(v, host_.document(), w, h) == pictureBefore) << "the view as it was";
    EXPECT_EQ(w, width);
    EXPECT_EQ(h, height);
  }

  // The same lines with what the objects do have go through.
  run("select points Box 0,1,7\n"
      "select edges Tri 0,1,3\n"
      "set Cube 1105 5\n"
      "tag set Cube smoothing 1002 0.5\n"
      "tag set Cube smoothing 1003 true\n");
  HNode* box = q_.find("Box");
  EXPECT_EQ(host::selections::selected(box, host::selections::Elements::Points), (std::vector<int32_t>{0, 1, 7}));
  EXPECT_EQ(host::selections::selected(q_.find("Tri"), host::selections::Elements::Edges),
            (std::vector<int32_t>{0, 1, 3}));
  HNode* smoothing = q_.tag(q_.find("Cube"), hostapi::HostTag_Smoothing);
  EXPECT_NEAR(q_.paramFloat(smoothing, 1002), 0.5, kTol);
  EXPECT_TRUE(q_.paramBool(smoothing, 1003, false));
}

TEST_F(RunnerCommands, VectorParametersOfToolsAndObjects) {
  run("tool MVrelief\n"
      "set 3231 hills.png\n"
      "command 2104\n"
      "set 2017 true\n"
      "set 3243 300,50,200\n"
      "scene add cube name Box\n"
      "set Box 1100 10,20,30\n");
  const HVec3 size = Cfg_GetVector(host_.toolSettings(PluginId_Relief), ReliefPresetSize);
  ExpectVec(size, {300, 50, 200}, "the tool's vector");
  ExpectVec(q_.paramVector(q_.find("Box"), 1100), {10, 20, 30}, "the object's vector");

  const BadLine bad[] = {
      {"set 3243 1,2\n", "line 1: parameter 3243 takes a vector X,Y,Z of finite numbers"},
      {"set 3243 1,2,inf\n", "line 1: parameter 3243 takes a vector X,Y,Z of finite numbers"},
      {"set 3243 -1,2,3\n", "line 1: the panel refused 3243: parameter 3243: outside the parameter's range"},
      {"set Box 1100 1,2\n", "line 1: parameter 1100 takes a vector X,Y,Z of finite numbers"},
  };
  expectFailures(bad);
  ExpectVec(Cfg_GetVector(host_.toolSettings(PluginId_Relief), ReliefPresetSize), {300, 50, 200}, "unchanged");
}

// A whole-number parameter takes every 32-bit value, the lowest too, which
// has no positive twin; one past either end is refused.
TEST_F(RunnerCommands, WholeNumberParametersOfObjectsTakeTheWholeRange) {
  run("scene add cube name Box\n");
  HNode* box = q_.find("Box");
  for (const int32_t value : {INT32_MIN, INT32_MAX, 3}) {
    SCOPED_TRACE(value);
    run("set Box 1102 " + std::to_string(value) + "\n");
    EXPECT_EQ(q_.paramInt(box, 1102), value);
  }
  const BadLine bad[] = {
      {"set Box 1102 -2147483649\n", "line 1: parameter 1102 takes a whole number"},
      {"set Box 1102 2147483648\n", "line 1: parameter 1102 takes a whole number"},
      {"set Box 1102 1.5\n", "line 1: parameter 1102 takes a whole number"},
  };
  expectFailures(bad);
  EXPECT_EQ(q_.paramInt(box, 1102), 3) << "unchanged";
}

TEST_F(RunnerCommands, OtherButtonsAreNotClicksAndMessagesReachTheTool) {
  run("tool MVcube\n"
      "set 2021 false\n"
      "click @0,0,0 right\n"
      "click @0,0,0 middle\n"
      "press @0,0,0 right\n");
  EXPECT_EQ(mvtest::DragTool(host_, PluginId_Cube)->State().ClickState, ClickIdle) << "only the left button clicks";
  run("click @0,0,0\n");
  EXPECT_EQ(mvtest::DragTool(host_, PluginId_Cube)->State().ClickState, ClickFirstPointTaken);

  // The refresh (19) posts an update and a redraw: one more execution and draw.
  const json before = scene()["counts"];
  run("message 19\n");
  const json after = scene()["counts"];
  EXPECT_EQ(after["update_requests"].get<int>(), before["update_requests"].get<int>() + 1);
  EXPECT_EQ(after["redraw_requests"].get<int>(), before["redraw_requests"].get<int>() + 1);
  EXPECT_EQ(after["executions"].get<int>(), before["executions"].get<int>() + 1);
  EXPECT_EQ(after["redraws"].get<int>(), before["redraws"].get<int>() + 1);

  host_.deselectTool();
  const std::optional<std::string> failure = replay("message 19\n");
  ASSERT_TRUE(failure);
  EXPECT_EQ(*failure, "line 1: message needs an active tool");
}

TEST_F(RunnerCommands, PolygonObjectsFromPointsIncludingOpenOnes) {
  run("scene add polygon name Open at 0 10 0 points 0,0,0 100,0,0 100,0,100 0,0,100 50,80,-50 "
      "polygons 0,1,2,3 1,0,4 select points 1,4\n");
  HNode* open = q_.find("Open");
  ASSERT_NE(open, nullptr);
  ASSERT_EQ(q_.points(open).size(), 5u);
  ExpectVec(q_.points(open)[4], {50, 80, -50}, "point 4");
  const std::vector<HPolygon> polys = q_.polygons(open);
  ASSERT_EQ(polys.size(), 2u);
  EXPECT_EQ((std::vector<int32_t>{polys[1].a, polys[1].b, polys[1].c, polys[1].d}),
            (std::vector<int32_t>{1, 0, 4, 4}))
      << "a triangle repeats its third corner";
  ExpectVec(world(open), {0, 10, 0}, "at");

  const json s = scene();
  const json& o = s["objects"][0];
  EXPECT_EQ(o["points"], 5);
  EXPECT_EQ(o["polygons"], 2);
  EXPECT_EQ(o["selections"]["points"], json::array({1, 4}));
  EXPECT_EQ(o["selections"]["polygons"], json::array());
  // The open mesh is written as it is: two faces, nothing closed.
  const std::string obj = q_.sceneObj();
  EXPECT_NE(obj.find("f 1 2 3 4\nf 2 1 5\n"), std::string::npos) << obj;
}

// scene.obj writes each coordinate as the shortest text that reads back to
// the same number: no digit lost, none made up.
TEST_F(RunnerCommands, SceneObjCoordinatesReadBackExactly) {
  const double want[] = {0.30000000000000004, 1e-20, 123456789.12345679, -2.0 / 3.0, 200, 1e21};
  run("scene add polygon name Exact points 0.30000000000000004,1e-20,123456789.12345679 "
      "-0.66666666666666663,200,1e21\n");
  const std::string obj = q_.sceneObj();
  EXPECT_NE(obj.find("o Exact\nv 0.30000000000000004 1e-20 123456789.12345679\nv -0.6666666666666666 200 1e+21\n"),
            std::string::npos)
      << obj;
  std::istringstream lines(obj);
  std::string line;
  size_t k = 0;
  while (std::getline(lines, line)) {
    if (line.rfind("v ", 0) != 0) continue;
    std::istringstream words(line.substr(2));
    for (std::string word; words >> word; ++k) {
      ASSERT_LT(k, std::size(want));
      EXPECT_EQ(std::strtod(word.c_str(), nullptr), want[k]) << word;
    }
  }
  EXPECT_EQ(k, std::size(want));
}

TEST_F(RunnerCommands, SceneJsonShowsNgonsUndoRedoWorkPlaneConsoleAndMessageBoxes) {
  // A five-corner plane from the free polygon tool is one n-gon tiled by triangles.
  run("view perspective size 800 600 camera 0 600 -1200 target 0 0 0\n"
      "tool mvfreepoly\n"
      "set 2021 false\n"
      "set 3102 3103\n"
      "set 3127 3129\n"
      "click @0,0,0\nclick @200,0,0\nclick @300,0,150\nclick @100,0,300\n"
      "dclick @-100,0,150\n");
  json s = scene();
  const json* poly = mvtest::ChildNamed(s["objects"], "Polygon#");
  ASSERT_NE(poly, nullptr) << s["objects"].dump();
  EXPECT_EQ((*poly)["points"], 5);
  EXPECT_EQ((*poly)["polygons"], 3);
  ASSERT_EQ((*poly)["ngons"].size(), 1u) << poly->dump();
  std::vector<int> loop = (*poly)["ngons"][0].get<std::vector<int>>();
  ASSERT_EQ(loop.size(), 5u) << "the corner loop, not the fan of three triangles";
  std::sort(loop.begin(), loop.end());
  EXPECT_EQ(loop, (std::vector<int>{0, 1, 2, 3, 4}));

  // Undo of the last step puts one step on the redo stack, the same kind
  // and element.
  const json lastStep = s["undo"].back();
  run("undo\n");
  s = scene();
  ASSERT_EQ(s["redo"].size(), 1u);
  EXPECT_EQ(s["redo"][0]["entries"][0]["kind"], lastStep["entries"][0]["kind"]);
  EXPECT_EQ(s["redo"][0]["entries"][0]["element"]["name"], lastStep["entries"][0]["element"]["name"]);
  // The first step made the object: kind 44 first.
  EXPECT_EQ(s["undo"][0]["entries"][0]["kind"], 44);

  ASSERT_TRUE(s["work_plane"].is_object());
  EXPECT_EQ(s["work_plane"]["matrix"]["v2"], json::array({0.0, 1.0, 0.0}));
  // The module's start banner is on the console.
  ASSERT_TRUE(s["console"].is_array());
  EXPECT_FALSE(s["console"].empty());
  EXPECT_EQ(s["message_boxes"], json::array());
  host_.queueMessageBoxAnswer(1);
  hostapi::Text text("Shown");
  Sys_MessageBox(text.get(), 3);
  EXPECT_EQ(scene()["message_boxes"], json::parse(R"([{"text": "Shown", "style": 3}])"));
  for (const char* key : {"update_requests", "redraw_requests", "executions", "redraws"})
    EXPECT_GT(scene()["counts"][key].get<int>(), 0) << key;
}

TEST_F(RunnerCommands, DumpPanelShowsValuesVisibilityEnablingAndBitmapButtons) {
  run("tool MVcube\n"
      "set 2021 false\n"
      "dump panel free.json\n"
      "command 2104\n"
      "set 2017 true\n"
      "dump panel centre.json\n");
  const json free = file("free.json");
  const json centre = file("centre.json");
  ASSERT_TRUE(free.is_object());
  ASSERT_TRUE(centre.is_object());
  EXPECT_EQ(free["tool"]["id"], PluginId_Cube);
  auto param = [](const json& panel, int32_t id) {
    for (const json& p : panel["params"])
      if (p["id"] == id) return p;
    return json();
  };
  EXPECT_EQ(param(free, 2000)["value"], 2002);
  EXPECT_EQ(param(free, 2000)["choice"], "XZ");
  EXPECT_EQ(param(free, 2021)["value"], false);
  EXPECT_EQ(param(free, 2022)["enabled"], false) << "a snap flag while snapping is off";
  EXPECT_EQ(param(free, 3118)["shown"], false) << "the preset group is hidden in the free drag";
  EXPECT_EQ(param(free, 3101)["shown"], false);
  EXPECT_EQ(param(free, 2107)["hidden"], false);
  EXPECT_EQ(param(free, 2107)["shown"], false) << "inside the hidden group 2090";
  EXPECT_EQ(param(free, 2105)["enabled"], true);
  const json mode = param(free, 2104)["bitmap_button"];
  ASSERT_TRUE(mode.is_object()) << param(free, 2104).dump();
  EXPECT_TRUE(mode["icon_registered"].get<bool>());
  EXPECT_NE(mode["icon"], mode["other_icon"]);
  EXPECT_EQ(mode["tooltip"], "Mode");

  EXPECT_EQ(param(centre, 3118)["shown"], true);
  EXPECT_EQ(param(centre, 3101)["value"], 200.0);
  EXPECT_EQ(param(centre, 2105)["enabled"], false) << "the click mode waits in the centre drag";
  EXPECT_NE(param(centre, 2104)["bitmap_button"]["icon"], mode["icon"]) << "the mode button shows its other state";

  host_.deselectTool();
  run("dump panel none.json\n");
  EXPECT_TRUE(file("none.json")["tool"].is_null());
}

TEST_F(RunnerCommands, DumpDrawListsTheLastDrawPassInOrder) {
  run("view perspective size 800 600 camera 0 600 -1200 target 0 0 0\n"
      "tool MVcube\n"
      "set 2021 false\n"
      "click @0,0,0\n"
      "click @200,0,200\n"
      "hover @200,150,200\n"
      "dump draw height.json\n"
      "scene add cube name Other\n"
      "qualifier anglesnap\n"
      "key cancel\n"
      "click @0,0,0\n"
      "hover @100,0,50\n"
      "dump draw label.json\n");
  const json height = file("height.json");
  ASSERT_TRUE(height.is_object());
  EXPECT_EQ(height["view"]["width"], 800);
  // The height band: two red lines, three green handles (base, extent,
  // top), then the preview, after the snap feedback.
  std::vector<json> drawn;
  for (const json& e : height["elements"]) {
    EXPECT_TRUE(e["params"].is_object() && e["transform"].is_object()) << e.dump();
    if (e["what"] != "state") drawn.push_back(e);
  }
  const std::vector<std::string> band = {"line", "line", "handle", "handle", "handle", "polygon object"};
  auto at = std::search(drawn.begin(), drawn.end(), band.begin(), band.end(),
                        [](const json& e, const std::string& what) { return e["what"] == what; });
  ASSERT_NE(at, drawn.end()) << height.dump(1);
  const json red = json::array({1.0, 0.0, 0.0}), green = json::array({0.0, 1.0, 0.0});
  EXPECT_EQ(at[0]["colour"], red);
  EXPECT_EQ(at[1]["colour"], red);
  auto near = [](const json& v, HVec3 want) {
    return std::fabs(v[0].get<double>() - want.x) < 1e-6 && std::fabs(v[1].get<double>() - want.y) < 1e-6 &&
           std::fabs(v[2].get<double>() - want.z) < 1e-6;
  };
  EXPECT_TRUE(near(at[0]["from"], {0, 0, 0}) && near(at[0]["to"], {200, 0, 200})) << at[0].dump();
  EXPECT_TRUE(near(at[1]["to"], {200, 150, 200})) << at[1].dump();
  EXPECT_TRUE(at[0].contains("flags"));
  const HVec3 handles[] = {{0, 0, 0}, {200, 0, 200}, {200, 150, 200}};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(at[2 + k]["colour"], green);
    EXPECT_TRUE(near(at[2 + k]["at"], handles[k])) << at[2 + k].dump();
    EXPECT_TRUE(at[2 + k].contains("kind") && at[2 + k].contains("flags"));
  }
  const json& preview = at[5];
  EXPECT_EQ(preview["object_type"], hostapi::HostObj_Polygon);
  EXPECT_GT(preview["points"].get<int>(), 0);
  EXPECT_NEAR(preview["bounds"]["max"][1].get<double>(), 150, 1e-6) << "the preview is 150 high";
  EXPECT_TRUE(preview.contains("flags") && preview.contains("matrix"));

  // With the angle-snap qualifier the first stage labels the heading: a
  // text drawn into an image.
  const json label = file("label.json");
  bool found = false;
  for (const json& e : label["elements"])
    if (e["what"] == "text") {
      found = true;
      ASSERT_FALSE(e["texts"].empty());
      EXPECT_EQ(e["texts"][0].get<std::string>().rfind("R=", 0), 0u) << e["texts"];
      EXPECT_EQ(e["corners"].size(), 4u);
    }
  EXPECT_TRUE(found) << label.dump(1);
}

// ===== The example sessions of these commands =================================

TEST(RunnerCommandExamples, HandEditsPlaceTheRoofUnderTheGrownBase) {
  std::string printed;
  const json scene = mvtest::SceneOfExample("hand-edits.session", &printed);
  ASSERT_TRUE(scene.is_object()) << printed;
  const json* base = mvtest::ChildNamed(scene["objects"], "Base");
  const json* holder = mvtest::ChildNamed(scene["objects"], "Holder");
  ASSERT_TRUE(base && holder) << scene["objects"].dump();
  EXPECT_EQ((*base)["layer"], "Structure");
  mvtest::ExpectJsonVec((*base)["matrix"]["off"], {0, 50, 0}, "the base grew upwards from the ground", 1e-6);
  const json* roof = mvtest::ChildNamed((*base)["children"], "Roof");
  ASSERT_NE(roof, nullptr) << base->dump();
  mvtest::ExpectJsonVec((*roof)["matrix"]["off"], {0, 70, 0}, "the roof rode up with the base", 1e-6);
  EXPECT_EQ((*roof)["points"], 5);
  EXPECT_EQ((*roof)["polygons"], 3);
  mvtest::ExpectJsonVec((*holder)["matrix"]["v1"], {2, 0, 0}, "the holder scaled", 1e-6);
  EXPECT_EQ(scene["undo"].size(), 11u) << "one step per hand edit";
}

TEST(RunnerCommandExamples, PanelAndDrawMakeOnePresetRelief) {
  const mvtest::TempPrefs dir;
  const mvtest::ExampleRun run = mvtest::ReplayExample("panel-and-draw.session", dir);
  ASSERT_EQ(run.code, 0) << run.errors;
  EXPECT_EQ(mvtest::CountOf(run.printed, "created "), 1u) << run.printed;
  std::ifstream scene(run.out + "/after-create.json"), panel(run.out + "/relief-panel.json"),
      draw(run.out + "/relief-draw.json");
  const json s = json::parse(scene, nullptr, false), p = json::parse(panel, nullptr, false),
             d = json::parse(draw, nullptr, false);
  ASSERT_TRUE(s.is_object() && p.is_object() && d.is_object());
  ASSERT_EQ(s["objects"].size(), 1u);
  mvtest::ExpectJsonVec(s["objects"][0]["params"]["1260"], {300, 50, 200}, "the typed preset size", 1e-9);
  bool sizeShown = false;
  for (const json& e : p["params"])
    if (e["id"] == 3243) sizeShown = e["shown"].get<bool>() && e["value"] == json::array({300.0, 50.0, 200.0});
  EXPECT_TRUE(sizeShown) << p.dump(1);
  EXPECT_FALSE(d["elements"].empty());
}

// ===== mvhost itself ===========================================================

/// Runs the built mvhost with HOME and XDG_DATA_HOME in `home` (after the
/// shell commands `before`); its exit code.
int Mvhost(const fs::path& home, const std::string& args, const fs::path& output, const std::string& before = "") {
  const std::string command = "cd '" + home.string() + "' && " + before + "HOME='" + home.string() + "' XDG_DATA_HOME='" +
                              (home / "xdg").string() + "' '" + MV_MVHOST + "' " + args + " > '" + output.string() +
                              "' 2>&1";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::string> Entries(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

/// The whole text of a file.
std::string TextOf(const fs::path& path) {
  std::ifstream f(path);
  std::stringstream text;
  text << f.rdbuf();
  return text.str();
}

TEST(MvhostFolders, HelpAndASessionThatDoesNotParseMakeNoFolder) {
  const mvtest::TempPrefs dir;
  const fs::path home = fs::path(dir.root()) / "home";
  fs::create_directories(home);
  std::ofstream(home / "bad.session") << "tool MVcube\nwiggle 3\n";
  const fs::path output = fs::path(dir.root()) / "output.txt";

  for (const char* help : {"--help", "-h", "run --help"}) {
    SCOPED_TRACE(help);
    EXPECT_EQ(Mvhost(home, help, output), 0);
    std::ifstream f(output);
    std::stringstream text;
    text << f.rdbuf();
    EXPECT_NE(text.str().find("mvhost run SESSION"), std::string::npos) << text.str();
  }
  EXPECT_EQ(Mvhost(home, "run bad.session --out out", output), 2);
  std::ifstream f(output);
  std::stringstream text;
  text << f.rdbuf();
  EXPECT_NE(text.str().find("line 2: unknown command 'wiggle'"), std::string::npos) << text.str();
  EXPECT_EQ(Entries(home), (std::vector<std::string>{"bad.session"})) << "no output, preferences or data folder";

  // A folder is not a session, nor is a file that is not there.
  fs::create_directories(home / "folder.session");
  for (const char* session : {"folder.session", "missing.session"}) {
    SCOPED_TRACE(session);
    EXPECT_EQ(Mvhost(home, std::string("run ") + session + " --out out", output), 2);
    EXPECT_NE(TextOf(output).find(std::string("cannot read the session ") + session), std::string::npos)
        << TextOf(output);
    EXPECT_EQ(Entries(home), (std::vector<std::string>{"bad.session", "folder.session"}));
  }
}

TEST(MvhostFolders, ARefusedLineStopsTheRunWithAnErrorStatus) {
  const mvtest::TempPrefs dir;
  const fs::path home = fs::path(dir.root()) / "home";
  fs::create_directories(home);
  std::ofstream(home / "refused.session") << "scene add polygon name Box\n"
                                             "select points Box 0,1,999\n"
                                             "move Box 1 2 3\n";
  const fs::path output = fs::path(dir.root()) / "output.txt";
  EXPECT_EQ(Mvhost(home, "run refused.session --out out --prefs prefs", output), 1);
  const std::string printed = TextOf(output);
  EXPECT_NE(printed.find("refused.session: line 2: 'Box' has no point 999: it has 8 points"), std::string::npos)
      << printed;
  // The document as it stood before the refused line: the box, unselected, not moved.
  const json s = json::parse(TextOf(home / "out" / "scene.json"), nullptr, false);
  ASSERT_TRUE(s.is_object()) << printed;
  ASSERT_EQ(s["objects"].size(), 1u);
  EXPECT_EQ(s["objects"][0]["selections"]["points"], json::array());
  mvtest::ExpectJsonVec(s["objects"][0]["matrix"]["off"], {0, 0, 0}, "the line after the refused one did not run",
                        1e-12);
}

TEST(MvhostFolders, MissingPreferencesFoldersAreMadeSoSetAsDefaultSaves) {
  const mvtest::TempPrefs dir;
  const fs::path home = fs::path(dir.root()) / "home";
  fs::create_directories(home);
  // The preset group shows only in the centre drag mode with the preset size on.
  std::ofstream(home / "save.session") << "tool MVcube\n"
                                          "command 2104\n"
                                          "set 2017 true\n"
                                          "set 3101 300\n"
                                          "command 2094   # Set As Default\n";
  std::ofstream(home / "read.session") << "tool MVcube\n";
  const fs::path output = fs::path(dir.root()) / "output.txt";
  const fs::path prefs = home / "not" / "yet" / "prefs";
  ASSERT_EQ(Mvhost(home, "run save.session --out out1 --prefs " + prefs.string(), output), 0) << TextOf(output);
  EXPECT_TRUE(fs::is_directory(prefs));
  EXPECT_TRUE(fs::is_regular_file(home / "not" / "yet" / "plugins" / "Morvane" / "cube.dat"))
      << "the defaults file beside the preferences folder";
  ASSERT_EQ(Mvhost(home, "run read.session --out out2 --prefs " + prefs.string(), output), 0) << TextOf(output);
  const json s = json::parse(TextOf(home / "out2" / "scene.json"), nullptr, false);
  ASSERT_TRUE(s.is_object());
  EXPECT_EQ(s["tool"]["settings"]["3101"], 300.0) << "the next run starts from the saved default";

  // A bare folder name is relative to where mvhost runs: the defaults file
  // goes beside it, in the same folder.
  const fs::path bare = fs::path(dir.root()) / "bare";
  fs::create_directories(bare);
  std::ofstream(bare / "save.session") << TextOf(home / "save.session");
  std::ofstream(bare / "read.session") << "tool MVcube\n";
  ASSERT_EQ(Mvhost(bare, "run save.session --out out1 --prefs myprefs", output), 0) << TextOf(output);
  EXPECT_TRUE(fs::is_directory(bare / "myprefs"));
  EXPECT_TRUE(fs::is_regular_file(bare / "plugins" / "Morvane" / "cube.dat")) << "saved beside the bare folder";
  ASSERT_EQ(Mvhost(bare, "run read.session --out out2 --prefs myprefs", output), 0) << TextOf(output);
  const json b = json::parse(TextOf(bare / "out2" / "scene.json"), nullptr, false);
  ASSERT_TRUE(b.is_object());
  EXPECT_EQ(b["tool"]["settings"]["3101"], 300.0) << "read back through the bare folder name";
}

}  // namespace

// Session files and typed dialog text are outside input: bytes that are
// not UTF-8 must not stop the document from being written out, and
// scene.json and scene.obj name the object alike, in UTF-8: each maximal
// part of a sequence that is not UTF-8 becomes one U+FFFD in both.
TEST_F(RunnerCommands, ANameThatIsNotUtf8IsWrittenAlikeInBothFilesWithTheBadBytesReplaced) {
  const std::string r = "\xEF\xBF\xBD";  // U+FFFD
  struct Case {
    const char* name;
    std::string written;
  };
  const Case cases[] = {
      {"Box\xff\xfe", "Box" + r + r},
      {"A\xE2\x28\xA1", "A" + r + "(" + r},       // a cut sequence, then a stray continuation
      {"\xC0\xAF", r + r},                        // an overlong '/'
      {"\xE0\x80\x80", r + r + r},                 // overlong
      {"\xED\xA0\x80", r + r + r},                 // a surrogate
      {"\xF4\x90\x80\x80", r + r + r + r},          // past U+10FFFF
      {"\xF5\x80", r + r},
      {"Cut\xF0\x9F\x98", "Cut" + r},              // cut at the end
      {"\xF0\x9F\x98" "A", r + "A"},              // cut before a letter
      {"Caf\xC3\xA9", "Caf\xC3\xA9"},             // UTF-8 as it is
      {"\xF0\x9F\x98\x80\xEF\xBF\xBE", "\xF0\x9F\x98\x80\xEF\xBF\xBE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    run(std::string("scene add cube name ") + c.name + " size 100 100 100\n");
    const json s = scene();
    ASSERT_FALSE(s["objects"].empty());
    EXPECT_EQ(s["objects"].back()["name"], c.written);
    // The last object's name in scene.obj.
    const std::string obj = q_.sceneObj();
    const size_t at = obj.rfind("\no ");
    ASSERT_NE(at, std::string::npos) << obj;
    EXPECT_EQ(obj.substr(at + 3, obj.find('\n', at + 1) - at - 3), c.written);
  }
}

TEST_F(RunnerCommands, AWriteThatFailsIsARefusedLine) {
  // A device that takes no byte: even the smallest dump reports the failure.
  const BadLine bad[] = {
      {"dump draw /dev/full\n", "line 1: cannot write /dev/full: No space left on device"},
      {"dump /dev/full\n", "line 1: cannot write /dev/full: No space left on device"},
      {"dump panel /dev/full\n", "line 1: cannot write /dev/full: No space left on device"},
      {"render /dev/full\n", "line 1: render: cannot write /dev/full: No space left on device"},
  };
  expectFailures(bad);
  // A folder where the file should be is named, and stays a folder.
  fs::create_directories(fs::path(prefs_.root()) / "taken.json");
  const std::optional<std::string> failure = replay("dump taken.json\n");
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->rfind("line 1: cannot write " + (fs::path(prefs_.root()) / "taken.json").string(), 0), 0u)
      << *failure;
  EXPECT_TRUE(fs::is_directory(fs::path(prefs_.root()) / "taken.json"));
  // What is written is whole, and nothing is left beside it.
  run("scene add cube name Box\ndump whole.json\n");
  EXPECT_EQ(file("whole.json"), scene());
  for (const auto& e : fs::directory_iterator(prefs_.root()))
    EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
}

TEST(MvhostWrites, AFileThatCannotBeWrittenWholeLeavesTheOldOneAndFailsTheRun) {
  const mvtest::TempPrefs dir;
  const fs::path home = fs::path(dir.root()) / "home";
  fs::create_directories(home / "out");
  std::ofstream(home / "big.session") << "scene add polygon name A size 100 100 100\n"
                                          "scene add polygon name B size 100 100 100\n"
                                          "scene add polygon name C size 100 100 100\n";
  std::ofstream(home / "out" / "scene.json") << "{\"old\": true}\n";
  const fs::path output = fs::path(dir.root()) / "output.txt";
  // Files of at most 1 KiB (a write beyond it fails rather than stopping
  // the process): scene.json, several KiB here, cannot be written.
  EXPECT_EQ(Mvhost(home, "run big.session --out out --prefs prefs", output, "ulimit -f 1; trap '' XFSZ; "), 1);
  const std::string printed = TextOf(output);
  EXPECT_NE(printed.find("cannot write out/scene.json"), std::string::npos) << printed;
  EXPECT_EQ(TextOf(home / "out" / "scene.json"), "{\"old\": true}\n") << "the old file, not a truncated one";
  EXPECT_EQ(Entries(home / "out"), (std::vector<std::string>{"scene.json"})) << "nothing left beside it";
}

/// A cube drawn up to its last click: its base, and the height hovered.
const std::string kCubeBeforeLastClick = "view perspective size 400 300 camera 0 600 -1200 target 0 0 0\n"
                                         "tool MVcube\n"
                                         "hover @0,0,0\n"
                                         "click @0,0,0\n"
                                         "click @200,0,200\n"
                                         "hover @200,150,200\n";

// The run's last pass is the one a render at the end draws: a session that
// ends with the click that creates gives the same files as the same
// session with a render after that click.
TEST(MvhostWrites, TheLastDrawPassIsTheSameWithOrWithoutARenderAtTheEnd) {
  const mvtest::TempPrefs dir;
  const fs::path home(dir.root());
  const std::string clicks = kCubeBeforeLastClick + "click @200,150,200\n";
  std::ofstream(home / "click.session") << clicks;
  std::ofstream(home / "render.session") << clicks << "render last.png\n";
  const fs::path output = home / "output.txt";
  ASSERT_EQ(Mvhost(home, "run click.session --out a --prefs prefs", output), 0) << TextOf(output);
  ASSERT_EQ(Mvhost(home, "run render.session --out b --prefs prefs", output), 0) << TextOf(output);
  const json a = json::parse(TextOf(home / "a" / "scene.json"), nullptr, false),
             b = json::parse(TextOf(home / "b" / "scene.json"), nullptr, false);
  ASSERT_TRUE(a.is_object() && b.is_object());
  EXPECT_EQ(a["objects"].size(), 1u);
  EXPECT_EQ(a["counts"], b["counts"]);
  EXPECT_EQ(a["objects"], b["objects"]);
  const std::string picture = TextOf(home / "a" / "view.png");
  EXPECT_FALSE(picture.empty());
  EXPECT_TRUE(picture == TextOf(home / "b" / "view.png")) << "the same picture";
  EXPECT_TRUE(picture == TextOf(home / "b" / "last.png")) << "the render is that picture";
}

/// A session refused at its last line (each row: the line, and the error
/// it must be refused with) leaves the files of the same session cut
/// before that line: the scene's objects and counts (no pass drawn for the
/// refused line) and the picture.
struct Refusal {
  std::string line;
  std::string error;
};

void ExpectRefusalsLeaveTheCutSession(const fs::path& home, const std::string& cutText,
                                      const std::vector<Refusal>& refusals) {
  std::ofstream(home / "cut.session") << cutText;
  std::ostringstream printed, errors;
  ASSERT_EQ(mvrun::runSessionFile((home / "cut.session").string(), (home / "cut").string(), host::builtModulePath(),
                                  (home / "prefs").string(), printed, errors),
            0)
      << errors.str();
  const json cut = json::parse(TextOf(home / "cut" / "scene.json"), nullptr, false);
  ASSERT_TRUE(cut.is_object());
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.line);
    std::ofstream(home / "refused.session", std::ios::trunc) << cutText << r.line;
    errors.str("");
    EXPECT_EQ(mvrun::runSessionFile((home / "refused.session").string(), (home / "refused").string(),
                                    host::builtModulePath(), (home / "prefs").string(), printed, errors),
              1);
    EXPECT_NE(errors.str().find(r.error), std::string::npos) << errors.str();
    const json refused = json::parse(TextOf(home / "refused" / "scene.json"), nullptr, false);
    ASSERT_TRUE(refused.is_object());
    EXPECT_EQ(refused["counts"], cut["counts"]) << "no pass drawn for the refused line";
    EXPECT_EQ(refused["objects"], cut["objects"]);
    EXPECT_TRUE(TextOf(home / "refused" / "view.png") == TextOf(home / "cut" / "view.png")) << "the same picture";
  }
}

// A render that is refused draws nothing: the run's files are those of the
// same session cut before that line.
TEST(MvhostWrites, ARefusedRenderLeavesTheFilesOfTheSessionCutBeforeIt) {
  const mvtest::TempPrefs dir;
  std::vector<Refusal> refusals;
  for (const char* render : {"render /dev/full", "render nosuch/x.png", "render ."})
    refusals.push_back({std::string(render) + "\nclick @200,150,200\n", "line 7: render: cannot write"});
  ExpectRefusalsLeaveTheCutSession(fs::path(dir.root()), kCubeBeforeLastClick, refusals);
}

// A line refused after a render changes nothing either: the render drew
// the scene as it stands, and the run's last pass is still that one, so
// the files are those of the session cut before the refused line.
TEST(MvhostWrites, ALineRefusedAfterARenderLeavesTheFilesOfTheSessionCutBeforeIt) {
  const mvtest::TempPrefs dir;
  ExpectRefusalsLeaveTheCutSession(fs::path(dir.root()), kCubeBeforeLastClick + "render first.png\n",
                                   {{"select Nobody\n", "line 8: no object named 'Nobody'"},
                                    {"set 4711 1\n", "line 8: parameter 4711 is not in the tool's panel"},
                                    {"render /dev/full\n", "line 8: render: cannot write /dev/full"}});
}

// The perspective formula gives a point at or behind the eye the pixel of
// a point in front (on the view axis, the centre, where the origin lies):
// clicking there would click something else. Every mouse line with such a
// point is refused before any event, a drag whose end lies behind too.
// The points lie on the view axis at a depth d from the eye (0, 600, -1200),
// which looks along (0, -1, 2) / sqrt(5).
TEST(MvhostWrites, AWorldPointAtOrBehindThePerspectiveEyeIsARefusedLine) {
  const mvtest::TempPrefs dir;
  const std::string eye = "@0,600,-1200";
  const std::string behindWithinOffset = "@0,600.004472136,-1200.008944272";  // d = -0.01
  const std::string justBehind = "@0,600.4472136,-1200.8944272";              // d = -1
  const std::string farBehind = "@0,1200,-2400";                               // d = -1341.6
  const std::string farBehindAside = "@300,1200,-2400";
  const std::string refused = "line 7: the world point does not project into the view";
  std::vector<Refusal> refusals;
  for (const std::string& p : {eye, behindWithinOffset, justBehind, farBehind, farBehindAside}) {
    for (const std::string& line : {"click " + p, "click " + p + " right", "hover " + p, "press " + p, "dclick " + p,
                                    "drag " + p + " @200,150,200", "drag @200,150,200 " + p + " steps 3"})
      refusals.push_back({line + "\n", refused});
  }
  ExpectRefusalsLeaveTheCutSession(fs::path(dir.root()), kCubeBeforeLastClick, refusals);

  // Just in front of the eye, the point has its pixel; a parallel view
  // has no eye and takes a point behind its camera.
  const fs::path home(dir.root());
  for (const std::string& text :
       {kCubeBeforeLastClick + "click @0,599.5527864,-1199.1055728\n",  // d = 1
        std::string("view front size 400 300 camera 0 0 -1000 target 0 0 0\ntool MVcube\nhover @0,0,-2000\n")}) {
    SCOPED_TRACE(text);
    std::ofstream(home / "taken.session", std::ios::trunc) << text;
    std::ostringstream printed, errors;
    EXPECT_EQ(mvrun::runSessionFile((home / "taken.session").string(), (home / "taken").string(),
                                    host::builtModulePath(), (home / "prefs").string(), printed, errors),
              0)
        << errors.str();
  }
}

// A popup of a dialog takes only its entries: any other value is a refused
// line that names the value and the popup, the setting stays as it was, and
// the run's files are those of the session cut before that line.
TEST(MvhostWrites, ADialogPopupValueThatIsNoEntryIsARefusedLine) {
  const mvtest::TempPrefs dir;
  const std::string optionWindowOpen = "view perspective size 400 300 camera 0 600 -1200 target 0 0 0\n"
                                       "tool mvfreepoly\n"
                                       "qualifier anglesnap\n"
                                       "hover @0,0,0\n"
                                       "drag @0,0,0 @-300,0,0 steps 4\n"
                                       "dialog 3102 3104\n";
  ExpectRefusalsLeaveTheCutSession(
      fs::path(dir.root()), optionWindowOpen,
      {{"dialog 3102 2147483647\n",
        "line 7: the dialog refused gadget 3102 (dialog: 2147483647 is not one of the entries of popup 3102)"},
       {"dialog 3127 3130\n", "line 7: the dialog refused gadget 3127 (dialog: 3130 is not one of the entries of popup 3127)"},
       {"dialog 3111 -1\n", "line 7: the dialog refused gadget 3111 (dialog: -1 is not one of the entries of popup 3111)"}});
}

TEST_F(RunnerCommands, ADialogPopupKeepsItsSettingWhenAValueIsNoEntry) {
  run("tool mvfreepoly\n"
      "qualifier anglesnap\n"
      "hover @0,0,0\n"
      "drag @0,0,0 @-300,0,0 steps 4\n");
  HSettings* settings = host_.toolSettings(PluginId_FreePolygon);
  const BadLine bad[] = {
      {"dialog 3102 2147483647\n",
       "line 1: the dialog refused gadget 3102 (dialog: 2147483647 is not one of the entries of popup 3102)"},
      {"dialog 3123 3126\n", "line 1: the dialog refused gadget 3123 (dialog: 3126 is not one of the entries of popup 3123)"},
  };
  expectFailures(bad);
  EXPECT_EQ(host_.takeErrors().size(), 2u);
  EXPECT_EQ(Cfg_GetInt(settings, PolygonMode, 0), PolygonModePlane);
  EXPECT_EQ(Cfg_GetInt(settings, AngleReference, 0), AngleReferenceGlobal);
  run("dialog 3102 3104\n");
  EXPECT_EQ(Cfg_GetInt(settings, PolygonMode, 0), PolygonModeOutline);
}

// An angle step typed in degrees too large for its product with pi is
// written to scene.json as the finite step it became, after a switch to
// another tool and back, and a plane drawn with it snaps to finite corners.
TEST(MvhostWrites, AHugeTypedAngleStepIsWrittenAsAFiniteNumber) {
  const mvtest::TempPrefs dir;
  const fs::path home(dir.root());
  const struct {
    const char* typed;
    double written;
  } rows[] = {{"1e308", 1e308 / 180.0 * 3.141592653589793}, {"-1e308", 0.0}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.typed);
    std::ofstream(home / "angle.session", std::ios::trunc)
        << "view perspective size 400 300 camera 0 600 -1200 target 0 0 0\n"
           "tool mvfreepoly\n"
           "set 3108 true\n"
           "qualifier anglesnap\n"
           "hover @0,0,0\n"
           "drag @0,0,0 @-300,0,0 steps 4\n"
           "dialog 3109 "
        << r.typed
        << "\n"
           "qualifier none\n"
           "hover @0,0,0\n"
           "tool MVcube\n"
           "tool mvfreepoly\n"
           "click @0,0,0\n"
           "click @200,0,30\n"
           "dclick @150,0,200\n";
    std::ostringstream printed, errors;
    ASSERT_EQ(mvrun::runSessionFile((home / "angle.session").string(), (home / "out").string(),
                                    host::builtModulePath(), (home / "prefs").string(), printed, errors),
              0)
        << errors.str();
    const json scene = json::parse(TextOf(home / "out" / "scene.json"), nullptr, false);
    ASSERT_FALSE(scene.is_discarded());
    const json& step = scene["tool"]["settings"]["3109"];
    ASSERT_TRUE(step.is_number()) << step.dump();
    EXPECT_DOUBLE_EQ(step.get<double>(), r.written);
    for (const auto& [id, value] : scene["tool"]["settings"].items()) EXPECT_FALSE(value.is_null()) << id;
    const std::string obj = TextOf(home / "out" / "scene.obj");
    EXPECT_NE(obj.find("\nf "), std::string::npos) << "a plane was drawn";
    EXPECT_EQ(obj.find("nan"), std::string::npos) << obj;
    EXPECT_EQ(obj.find("inf"), std::string::npos) << obj;
  }
}

// A dialog script that no dialog took is an error of the run, named by its
// line: the session meant a dialog that never came.
TEST(MvhostWrites, ADialogScriptThatNoDialogTookFailsTheRun) {
  const mvtest::TempPrefs dir;
  const fs::path home(dir.root());
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"tool MVcube\ndialog press 2110\n", "line 2: no dialog took this dialog press"},
      {"tool MVcube\ndialog 2109 Roof\n# typed, then pressed\ndialog press 2110\nview top\n",
       "line 4: no dialog took the dialog script of lines 2 to 4"},
      {"tool MVcube\ndialog 2109 Roof\nview top\n",
       "line 2: no dialog took the dialog lines from here: a dialog script ends with a dialog press"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::ofstream(home / "dialog.session", std::ios::trunc) << c.text;
    std::ostringstream printed, errors;
    EXPECT_EQ(mvrun::runSessionFile((home / "dialog.session").string(), (home / "out").string(),
                                    host::builtModulePath(), (home / "prefs").string(), printed, errors),
              1);
    EXPECT_NE(errors.str().find(std::string("dialog.session: ") + c.error), std::string::npos) << errors.str();
    EXPECT_TRUE(fs::exists(home / "out" / "scene.json")) << "the files are written as for any refused line";
  }
}

