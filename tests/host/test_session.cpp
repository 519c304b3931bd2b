// Runner sessions: the parser's messages and a replay through the host.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "../../runner/session.h"
#include "core.h"
#include "geom/mesh.h"
#include "host/scenequery.h"
#include "host/views.h"
#include "scene/scene.h"
#include "session.h"
#include "support/host_fixture.h"
#include "support/settings_support.h"
#include "support/temp_folder.h"

namespace {

TEST(SessionParse, MalformedLinesStopWithTheirLineNumber) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"view sideways\n", "line 1: view needs perspective|top|front|right|left|back|bottom"},
      {"# comment\n\nfly away\n", "line 3: unknown command 'fly'"},
      {"hover 10\n", "line 1: the point must be pixels X Y or a world point @X,Y,Z"},
      {"click @1,2\n", "line 1: a world point is @X,Y,Z, got @1,2"},
      {"drag 0 0 10 10 steps 0\n", "line 1: drag takes 'steps N' with N from 1 to 10000"},
      {"drag 0 0\n", "line 1: missing the end point"},
      {"scene add sphere\n", "line 1: unknown object kind 'sphere'"},
      {"scene add cube at 1 2\n", "line 1: at needs three numbers"},
      {"set 2017\n", "line 1: set needs ID VALUE"},
      {"command abc\n", "line 1: command needs one numeric ID"},
      {"qualifier shift\n", "line 1: qualifier needs none|combine|anglesnap|height or a number"},
      {"key\n", "line 1: key needs cancel or a key code"},
      {"dialog press\n", "line 1: dialog needs FIELD-ID VALUE or press BUTTON-ID"},
      {"undo now\n", "line 1: unexpected 'now'"},
      {"view top size 0 600\n", "line 1: view size needs two whole numbers from 1 to 8192"},
      {"hover 1e999 4\n", "line 1: the point must be pixels X Y or a world point @X,Y,Z"},
      // Whole numbers are those of 32 bits.
      {"key -2147483649\n", "line 1: key needs cancel or a key code"},
      {"key 2147483648\n", "line 1: key needs cancel or a key code"},
      {"qualifier -2147483649\n", "line 1: qualifier needs none|combine|anglesnap|height or a number"},
      {"qualifier 2147483648\n", "line 1: qualifier needs none|combine|anglesnap|height or a number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    mvrun::ParseResult r = mvrun::parseSession(c.text);
    ASSERT_TRUE(r.error);
    EXPECT_EQ(*r.error, c.error);
    EXPECT_TRUE(r.commands.empty());
  }
}

TEST(SessionParse, GoodLinesKeepTheirNumbersAndPoints) {
  mvrun::ParseResult r = mvrun::parseSession(
      "view top size 640 480 camera 0 1000 0 target 0 0 0\n"
      "# a comment line\n"
      "drag 10 20 @1,2,3 steps 4   # trailing comment\n"
      "dialog 2109 Main Roof\n"
      "key cancel\n");
  ASSERT_FALSE(r.error) << *r.error;
  ASSERT_EQ(r.commands.size(), 4u);
  EXPECT_EQ(r.commands[1].line, 3);
  ASSERT_EQ(r.commands[1].points.size(), 2u);
  EXPECT_TRUE(r.commands[1].points[1].world);
  EXPECT_DOUBLE_EQ(r.commands[1].points[1].z, 3);
  EXPECT_EQ(r.commands[1].steps, 4);
  EXPECT_EQ(r.commands[3].line, 5);

  // Both ends of the 32-bit range are whole numbers.
  r = mvrun::parseSession("key -2147483648\nkey 2147483647\nqualifier -2147483648\nqualifier 2147483647\n");
  ASSERT_FALSE(r.error) << *r.error;
  EXPECT_EQ(r.commands.size(), 4u);

  // A byte-order mark in front of the first line, as some editors save it.
  r = mvrun::parseSession("\xEF\xBB\xBFview top\n# \xEF\xBB\xBF\ntool MVcube\n");
  ASSERT_FALSE(r.error) << *r.error;
  ASSERT_EQ(r.commands.size(), 2u);
  EXPECT_EQ(r.commands[0].name, "view");
  EXPECT_EQ(r.commands[0].words, std::vector<std::string>{"top"});
  // Only at the start of the text: further on it is part of a word.
  r = mvrun::parseSession("view top\n\xEF\xBB\xBFtool MVcube\n");
  ASSERT_TRUE(r.error);
  EXPECT_EQ(*r.error, "line 2: unknown command '\xEF\xBB\xBFtool'");
}

using SessionRun = mvtest::HostFixture;

TEST_F(SessionRun, SceneCommandsUndoAndDump) {
  const mvtest::TempFolder tmp("mvhost-session-test");
  const std::filesystem::path& dir = tmp.path();
  mvrun::ParseResult r = mvrun::parseSession(
      "scene add cube name Box at 10 0 0 size 100 50 20\n"
      "scene add polygon name Floor size 400 20 400\n"
      "select Box\n"
      "dump scene1.json\n"
      "select Nobody\n");
  ASSERT_FALSE(r.error);
  std::ostringstream out;
  mvrun::RunOptions o;
  o.outDir = dir.string();
  std::optional<std::string> failure = mvrun::runSession(host_, r.commands, o, out);
  ASSERT_TRUE(failure);
  EXPECT_EQ(*failure, "line 5: no object named 'Nobody'");
  EXPECT_NE(out.str().find("created Box type 5159 at (10, 0, 0) size (100, 50, 20)"), std::string::npos);

  std::ifstream f(dir / "scene1.json");
  nlohmann::json j = nlohmann::json::parse(f);
  ASSERT_EQ(j["objects"].size(), 2u);
  EXPECT_EQ(j["objects"][0]["name"], "Box");
  EXPECT_EQ(j["objects"][0]["params"]["1100"], nlohmann::json::array({100.0, 50.0, 20.0}));
  EXPECT_EQ(j["objects"][0]["matrix"]["off"][0], 10.0);
  EXPECT_EQ(j["active"], "Box");
  EXPECT_EQ(j["objects"][1]["points"], 8);

  host::SceneQuery q(host_);
  std::string obj = q.sceneObj();
  SCOPED_TRACE(obj);
  EXPECT_NE(obj.find("o Floor"), std::string::npos);
  // The cube's generator mesh comes first, in world coordinates (moved by 10 on X).
  EXPECT_NE(obj.find("o Box\nv -40 -25 -10\n"), std::string::npos);
  EXPECT_NE(obj.find("f 9 12 11 10"), std::string::npos);

  mvrun::ParseResult u = mvrun::parseSession("undo\n");
  failure = mvrun::runSession(host_, u.commands, o, out);
  ASSERT_TRUE(failure);
  EXPECT_EQ(*failure, "line 1: nothing to undo");
}

}  // namespace

namespace {

// The cube road through the runner: the example session, the real module,
// and the three files of a run.
TEST(SessionRunFile, CubeExampleMakesOneCubeWithItsTags) {
  const mvtest::TempFolder tmp("mvhost-cube-example");
  const std::filesystem::path& out = tmp.path();
  const std::filesystem::path prefs = out / "prefs";
  std::filesystem::create_directories(prefs);
  std::ostringstream printed, errors;
  const int code = mvrun::runSessionFile(std::string(MV_SOURCE_DIR) + "/examples/cube.session", out.string(),
                                         host::builtModulePath(), prefs.string(), printed, errors);
  EXPECT_EQ(code, 0) << errors.str();
  EXPECT_NE(printed.str().find("created Cube#"), std::string::npos) << printed.str();
  ASSERT_TRUE(std::filesystem::exists(out / "scene.json"));
  EXPECT_TRUE(std::filesystem::exists(out / "scene.obj"));
  EXPECT_TRUE(std::filesystem::exists(out / "view.png"));
  EXPECT_TRUE(std::filesystem::exists(out / "after-create.json"));
  std::ifstream f(out / "scene.json");
  nlohmann::json j = nlohmann::json::parse(f);
  ASSERT_EQ(j["objects"].size(), 1u);
  const nlohmann::json& cube = j["objects"][0];
  EXPECT_EQ(cube["name"], "Cube#");
  EXPECT_EQ(cube["type"], 5159);
  std::vector<int> tagTypes;
  for (const auto& t : cube["tags"]) tagTypes.push_back(t["type"]);
  // Attached without a predecessor, the height tag went in front of the smoothing tag.
  EXPECT_EQ(tagTypes, (std::vector<int>{1023823, 5612}));
  EXPECT_EQ(j["undo_depth"], 1);
}

// scene.json is written after the last evaluation of the scene: a relief
// whose image has gone missing warns on the console of that pass, and the
// warning is in scene.json, with or without a render in the session.
TEST(SessionRunFile, SceneJsonHoldsTheWarningsOfTheLastEvaluation) {
  const mvtest::TempFolder tmp("mvhost-last-evaluation");
  const std::filesystem::path& dir = tmp.path();
  std::filesystem::copy_file(std::string(MV_SOURCE_DIR) + "/examples/hills.png", dir / "hills.png");
  {
    std::ofstream s(dir / "relief.session");
    s << "view perspective size 800 600 camera 0 600 -1200 target 0 0 0\n"
         "tool MVrelief\n"
         "set 2021 false\n"
         "set 3231 hills.png\n"
         "command 2104\n"
         "set 2017 true\n"
         "set 3238 true\n"
         "click @-300,0,-400\n"
         "set Relief# 1263 missing.png\n";
  }
  std::ostringstream printed, errors;
  const int code = mvrun::runSessionFile((dir / "relief.session").string(), (dir / "out").string(),
                                         host::builtModulePath(), (dir / "prefs").string(), printed, errors);
  EXPECT_EQ(code, 0) << errors.str();
  std::ifstream f(dir / "out" / "scene.json");
  const nlohmann::json j = nlohmann::json::parse(f, nullptr, false);
  ASSERT_TRUE(j.is_object());
  ASSERT_EQ(j["objects"].size(), 1u);
  EXPECT_EQ(j["objects"][0]["params"]["1263"], "missing.png");
  const std::string warning =
      "Relief: the image \"missing.png\" was not found (" + (dir / "missing.png").string() + ")";
  const std::vector<std::string> console = j["console"].get<std::vector<std::string>>();
  EXPECT_EQ(std::count(console.begin(), console.end(), warning), 1) << j["console"].dump(1);
}

// A session is a text of a bounded size: an endless or huge input is
// refused as a session that cannot be read, before anything is made.
TEST(SessionRunFile, ASessionLargerThanTheBoundIsRefused) {
  const mvtest::TempFolder tmp("mvhost-session-bound");
  const std::filesystem::path& dir = tmp.path();
  std::ostringstream printed, errors;
  EXPECT_EQ(mvrun::runSessionFile("/dev/zero", (dir / "out").string(), host::builtModulePath(),
                                  (dir / "prefs").string(), printed, errors),
            2);
  EXPECT_NE(errors.str().find("mvhost: cannot read the session /dev/zero: it is larger than 16 MiB"),
            std::string::npos)
      << errors.str();
  EXPECT_FALSE(std::filesystem::exists(dir / "out"));
  EXPECT_FALSE(std::filesystem::exists(dir / "prefs"));

  // Up to the bound it is read; one byte more is refused.
  std::string text(mvrun::kMaxSessionBytes, 'x');
  text.replace(0, 13, "tool MVcube\n#");
  std::ofstream(dir / "full.session", std::ios::binary) << text;
  errors.str("");
  const std::optional<std::vector<mvrun::Command>> full = mvrun::readSessionFile((dir / "full.session").string(), errors);
  ASSERT_TRUE(full) << errors.str();
  EXPECT_EQ(full->size(), 1u);
  std::ofstream(dir / "over.session", std::ios::binary) << text << "\n";
  EXPECT_FALSE(mvrun::readSessionFile((dir / "over.session").string(), errors));
  EXPECT_NE(errors.str().find("larger than 16 MiB"), std::string::npos) << errors.str();
}

// An empty preferences folder is no folder: refused before anything is
// made or run, rather than kept in a temporary folder that "Set As
// Default" would report as saved.
TEST(SessionRunFile, AnEmptyPreferencesFolderIsRefusedBeforeAnythingIsMade) {
  const mvtest::TempFolder tmp("mvhost-empty-prefs");
  const std::filesystem::path& dir = tmp.path();
  std::ofstream(dir / "cube.session") << "tool MVcube\n";
  std::ostringstream printed, errors;
  EXPECT_EQ(mvrun::runSessionFile((dir / "cube.session").string(), (dir / "out").string(), host::builtModulePath(),
                                  std::string(), printed, errors),
            2);
  EXPECT_EQ(errors.str(), "mvhost: --prefs needs a folder: an empty name would keep no defaults\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "out")) << "nothing made";
}

/// While alive, counts the draw passes of the host's session document, and
/// on pass `breakOn` (none when 0) gives its first object, a polygon
/// object, one more polygon naming a point past its last one: a fault of
/// that pass, as a tool's or a tag's draw could make it.
class FaultyDrawPass {
 public:
  explicit FaultyDrawPass(int breakOn) {
    g_passes = 0;
    g_breakOn = breakOn;
    host::setDrawPassHook([](host::ViewBody*) {
      if (++g_passes != g_breakOn) return;
      host::DocBody* d = host::sessionDocument();
      if (d == nullptr || d->objects.empty()) return;
      host::NodeBody* o = d->objects.front();
      std::vector<HPolygon> polygons = o->polygons;
      const int32_t past = static_cast<int32_t>(o->points.size());
      polygons.push_back({0, 1, 2, past});
      host::views::setPolygonObject(host::handleOf<HNode>(o), o->points, std::move(polygons));
    });
  }
  ~FaultyDrawPass() { host::installGeometry(); }
  FaultyDrawPass(const FaultyDrawPass&) = delete;
  FaultyDrawPass& operator=(const FaultyDrawPass&) = delete;

  int passes() const { return g_passes; }

 private:
  static inline int g_passes = 0;
  static inline int g_breakOn = 0;
};

struct LastPassCase {
  const char* name;
  const char* session;
  const char* reported;  ///< where the broken mesh is named
};

// The run's last draw pass is checked as every line is: a mesh it breaks
// is a host error that fails the run, named as that pass's, rather than a
// scene.obj with a face naming a point it does not have and exit 0. A
// session that ends with a render drew its last pass in that line.
TEST(SessionRunFile, AMeshBrokenInTheLastDrawPassFailsTheRun) {
  const LastPassCase cases[] = {
      {"a last line that draws nothing", "scene add polygon name P\nqualifier none\n",
       "the draw pass after the last line: host error: mesh of 'P': polygon 6 names point 8 (8 points)"},
      {"a render at the end", "scene add polygon name P\nrender end.png\n",
       "line 2: host error: mesh of 'P': polygon 6 names point 8 (8 points)"},
  };
  const mvtest::TempPrefs dir;
  const std::filesystem::path root(dir.root());
  for (const LastPassCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(root / "last.session") << c.session;
    // The passes of a whole run; the fault goes into the last of them.
    int passes = 0;
    {
      std::ostringstream printed, errors;
      const FaultyDrawPass counting(0);
      ASSERT_EQ(mvrun::runSessionFile((root / "last.session").string(), (root / "whole").string(),
                                      host::builtModulePath(), dir.prefs(), printed, errors),
                0)
          << errors.str();
      passes = counting.passes();
      ASSERT_GT(passes, 0);
    }
    std::ostringstream printed, errors;
    const FaultyDrawPass faulty(passes);
    EXPECT_EQ(mvrun::runSessionFile((root / "last.session").string(), (root / "broken").string(),
                                    host::builtModulePath(), dir.prefs(), printed, errors),
              1);
    EXPECT_EQ(faulty.passes(), passes) << "the same passes";
    EXPECT_NE(errors.str().find((root / "last.session").string() + ": " + c.reported), std::string::npos)
        << errors.str();
  }
}

TEST(SessionRunFile, BadSessionLineIsReportedBeforeTheModuleLoads) {
  const mvtest::TempFolder tmp("mvhost-bad-session");
  const std::filesystem::path& dir = tmp.path();
  {
    std::ofstream s(dir / "bad.session");
    s << "tool MVcube\nclick 1 2\nwiggle 3\n";
  }
  std::ostringstream printed, errors;
  const int code = mvrun::runSessionFile((dir / "bad.session").string(), (dir / "out").string(),
                                         host::builtModulePath(), (dir / "prefs").string(), printed, errors);
  EXPECT_EQ(code, 2);
  EXPECT_NE(errors.str().find("line 3: unknown command 'wiggle'"), std::string::npos) << errors.str();
  EXPECT_FALSE(std::filesystem::exists(dir / "out" / "scene.json"));
}

}  // namespace
