// The example sessions as CI runs them: each cube example replayed through
// the runner with the built module into a fresh output and preferences
// folder, then its scene.json read back and the expected object checked.
// Also the runner's preferences folder: "Set As Default" in one run is the
// tool's default in the next.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "../../runner/session.h"
#include "host/host.h"
#include "core/mvids.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr double kTol = 1e-6;

/// A folder under the temp directory, emptied first and removed afterwards;
/// the process ID in its name keeps test runs side by side apart.
class TempDir {
 public:
  explicit TempDir(const std::string& name)
      : path_(fs::temp_directory_path() / (name + "-" + std::to_string(::getpid()))) {
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

struct RunResult {
  int code = -1;
  std::string printed;
  std::string errors;
  json scene;
};

/// mvhost run SESSION --out OUT --prefs PREFS, then scene.json parsed.
RunResult RunFile(const fs::path& session, const fs::path& out, const fs::path& prefs) {
  RunResult r;
  std::ostringstream printed, errors;
  r.code = mvrun::runSessionFile(session.string(), out.string(), host::builtModulePath(), prefs.string(), printed,
                                 errors);
  r.printed = printed.str();
  r.errors = errors.str();
  std::ifstream f(out / "scene.json");
  if (f) r.scene = json::parse(f, nullptr, /*allow_exceptions=*/false);
  return r;
}

/// Writes a session into `dir` and answers its path.
fs::path WriteSession(const fs::path& dir, const std::string& name, const std::string& text) {
  const fs::path p = dir / name;
  std::ofstream(p) << text;
  return p;
}

/// The first object of that name, depth first, or null.
const json* FindObject(const json& objects, const std::string& name) {
  for (const json& o : objects) {
    if (o.value("name", "") == name) return &o;
    if (o.contains("children"))
      if (const json* c = FindObject(o["children"], name)) return c;
  }
  return nullptr;
}

size_t CountObjects(const json& objects) {
  size_t n = 0;
  for (const json& o : objects) n += 1 + (o.contains("children") ? CountObjects(o["children"]) : 0);
  return n;
}

struct Vec {
  double x, y, z;
};

struct ExampleCase {
  const char* session;     ///< file under examples/
  const char* object;      ///< the object to check
  size_t objects;          ///< objects in the document at the end
  Vec size;                ///< parameter 1100
  Vec offset;              ///< global matrix offset
  bool toolTags;           ///< made by the tool: smoothing and height tag
  int undoDepth;
};

// Every expected figure follows from the gesture, not from a past run:
//  cube          footprint (0,0,0)-(200,0,200), height 150 at the opposite corner
//  cube-drag     first corner the middle of the drag (0,0,0)-(40,0,-40) = (20,0,-20),
//                opposite corner (300,0,200), height 120; undone and redone
//  cube-centre   middle (100,0,-100), half width 100 -> 200 x 200, height 80
//  cube-preset   300 x 100 x 200, top-left anchor at the origin -> centre (150, 50, -100)
//  height-dialog footprint (0,0,0)-(100,0,100), height typed 75
//  scene-basics  a host cube added by the scene command: no tool, no tags, no undo step
const ExampleCase kExamples[] = {
    {"cube.session", "Cube#", 1, {200, 150, 200}, {100, 75, 100}, true, 1},
    {"cube-drag.session", "Cube#", 1, {280, 120, 220}, {160, 60, 90}, true, 1},
    {"cube-centre.session", "Cube#", 1, {200, 80, 200}, {100, 40, -100}, true, 1},
    {"cube-preset.session", "Cube#", 1, {300, 100, 200}, {150, 50, -100}, true, 1},
    {"height-dialog.session", "Cube#", 1, {100, 75, 100}, {50, 37.5, 50}, true, 1},
    {"scene-basics.session", "Box", 3, {200, 200, 200}, {0, 100, 0}, false, 0},
};

void ExpectVec(const json& got, const Vec& want, const char* what) {
  SCOPED_TRACE(what);
  ASSERT_TRUE(got.is_array() && got.size() == 3) << got.dump();
  EXPECT_NEAR(got[0].get<double>(), want.x, kTol);
  EXPECT_NEAR(got[1].get<double>(), want.y, kTol);
  EXPECT_NEAR(got[2].get<double>(), want.z, kTol);
}

TEST(ExampleSessions, EachCubeExampleMakesItsExpectedObject) {
  for (const ExampleCase& ex : kExamples) {
    SCOPED_TRACE(ex.session);
    TempDir dir(std::string("mvhost-example-") + ex.session);
    const RunResult r = RunFile(fs::path(MV_SOURCE_DIR) / "examples" / ex.session, dir.path() / "out",
                                dir.path() / "prefs");
    EXPECT_EQ(r.code, 0) << r.errors;
    EXPECT_EQ(r.errors, "");
    ASSERT_TRUE(r.scene.is_object()) << "no readable scene.json";
    EXPECT_TRUE(fs::exists(dir.path() / "out" / "scene.obj"));
    EXPECT_TRUE(fs::exists(dir.path() / "out" / "view.png"));

    EXPECT_EQ(CountObjects(r.scene["objects"]), ex.objects) << r.scene["objects"].dump(1);
    const json* o = FindObject(r.scene["objects"], ex.object);
    ASSERT_NE(o, nullptr) << r.printed;
    EXPECT_EQ((*o)["type"], hostapi::HostObj_Cube);
    ExpectVec((*o)["params"]["1100"], ex.size, "size 1100");
    ExpectVec((*o)["matrix"]["off"], ex.offset, "matrix offset");
    // An upright frame: the tools build on the default XZ work plane.
    ExpectVec((*o)["matrix"]["v2"], {0, 1, 0}, "matrix y axis");

    std::vector<int32_t> tags;
    for (const json& t : (*o)["tags"]) tags.push_back(t["type"].get<int32_t>());
    std::sort(tags.begin(), tags.end());
    const std::vector<int32_t> want =
        ex.toolTags ? std::vector<int32_t>{hostapi::HostTag_Smoothing, PluginId_HeightTag} : std::vector<int32_t>{};
    EXPECT_EQ(tags, want);
    EXPECT_EQ(r.scene["undo_depth"], ex.undoDepth);
    if (ex.toolTags) {
      EXPECT_NE(r.printed.find("created Cube# type 5159"), std::string::npos) << r.printed;
    }
  }
}

/// Each `created` line printed, cut before its place: the name and type.
std::vector<std::string> CreatedNamesAndTypes(const std::string& printed) {
  std::vector<std::string> out;
  std::istringstream lines(printed);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("created ", 0) == 0) out.push_back(line.substr(0, line.find(" at (")));
  return out;
}

// A line that puts several objects into the document prints them in the
// document's order, each once: two fitted cylinders, each put before its
// source; a construction plane in the group made for it; a cube put in as
// the parent of the active object, which moves below it but is not new.
TEST(ExampleSessions, ObjectsOneLineMakesArePrintedInTheDocumentsOrder) {
  const struct {
    const char* name;
    std::string session;  ///< an example's file name, or the session's text
    std::vector<std::string> created;
  } rows[] = {
      {"fitting",
       "fitting.session",
       {"created Crate type 5159", "created Beam type 5100", "created Post type 5159", "created #Crate type 5170",
        "created #Beam type 5170", "created Post type 5170"}},
      {"construction-plane",
       "construction-plane.session",
       {"created Slab type 5100", "created Construction Objects type 5140", "created Roof type 5140",
        "created Cube# type 5159"}},
      {"as-parent",
       "view perspective size 800 600 camera 0 600 -1200 target 0 0 0\n"
       "scene add cube name Base at 0 0 0 size 100 100 100\n"
       "scene add cube name Other at 300 0 0 size 100 100 100\n"
       "select Base\n"
       "tool MVcube\n"
       "set 2010 2014\n"  // insert mode: as the active object's parent
       "set 2021 false\n"
       "hover @-300,0,-300\n"
       "click @-300,0,-300\n"
       "click @-100,0,-100\n"
       "hover @-100,80,-100\n"
       "click @-100,80,-100\n",
       {"created Base type 5159", "created Other type 5159", "created Cube# type 5159"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir dir(std::string("mvhost-order-") + row.name);
    const bool example = row.session.find('\n') == std::string::npos;
    const fs::path session = example ? fs::path(MV_SOURCE_DIR) / "examples" / row.session
                                     : WriteSession(dir.path(), "order.session", row.session);
    const RunResult r = RunFile(session, dir.path() / "out", dir.path() / "prefs");
    EXPECT_EQ(r.code, 0) << r.errors;
    EXPECT_EQ(CreatedNamesAndTypes(r.printed), row.created) << r.printed;
  }
}

// ===== The preferences folder ===============================================

/// Sets an environment variable for the scope and puts the old value back.
class EnvOverride {
 public:
  EnvOverride(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
  ~EnvOverride() {
    if (old_) setenv(name_, old_->c_str(), 1);
    else unsetenv(name_);
  }
  EnvOverride(const EnvOverride&) = delete;
  EnvOverride& operator=(const EnvOverride&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(ExamplePrefs, SetAsDefaultCarriesOverToTheNextRun) {
  TempDir dir("mvhost-prefs-carry-over");
  const fs::path prefs = dir.path() / "prefs";
  // The preset group shows only in the centre drag mode with the preset size on.
  const fs::path save = WriteSession(dir.path(), "save.session",
                                     "tool MVcube\n"
                                     "command 2104   # the mode button: centre drag\n"
                                     "set 2017 true\n"
                                     "set 3101 300\n"
                                     "command 2094   # Set As Default\n");
  const fs::path read = WriteSession(dir.path(), "read.session", "tool MVcube\n");

  const RunResult first = RunFile(save, dir.path() / "out1", prefs);
  ASSERT_EQ(first.code, 0) << first.errors;
  ASSERT_TRUE(first.scene.is_object());
  EXPECT_EQ(first.scene["tool"]["settings"]["3101"], 300.0);

  const RunResult second = RunFile(read, dir.path() / "out2", prefs);
  ASSERT_EQ(second.code, 0) << second.errors;
  ASSERT_TRUE(second.scene.is_object());
  EXPECT_EQ(second.scene["tool"]["id"], PluginId_Cube);
  EXPECT_EQ(second.scene["tool"]["settings"]["3101"], 300.0) << second.scene["tool"].dump();

  // A user with preferences of their own knows nothing of it: the factory
  // width. (The defaults live beside the preferences folder, so the other
  // user's folder must not be a sibling of the first.)
  TempDir otherUser("mvhost-prefs-carry-over-other");
  const RunResult fresh = RunFile(read, otherUser.path() / "out", otherUser.path() / "prefs");
  ASSERT_EQ(fresh.code, 0) << fresh.errors;
  EXPECT_EQ(fresh.scene["tool"]["settings"]["3101"], 200.0);
}

TEST(ExamplePrefs, DefaultFolderFollowsXdgDataHomeThenHome) {
  TempDir dir("mvhost-prefs-xdg");
  {
    const fs::path xdg = dir.path() / "xdg";
    EnvOverride x("XDG_DATA_HOME", xdg.c_str());
    const std::string got = mvrun::defaultPrefsFolder();
    EXPECT_EQ(fs::path(got), xdg / "mvhost" / "prefs");
    EXPECT_TRUE(fs::is_directory(got)) << "made when missing";
  }
  {
    // An empty XDG_DATA_HOME counts as unset.
    const fs::path home = dir.path() / "home";
    EnvOverride x("XDG_DATA_HOME", "");
    EnvOverride h("HOME", home.c_str());
    const std::string got = mvrun::defaultPrefsFolder();
    EXPECT_EQ(fs::path(got), home / ".local" / "share" / "mvhost" / "prefs");
    EXPECT_TRUE(fs::is_directory(got));
  }
  {
    EnvOverride x("XDG_DATA_HOME", nullptr);
    EnvOverride h("HOME", nullptr);
    EXPECT_EQ(mvrun::defaultPrefsFolder(), "");
  }
  // XDG_DATA_HOME that gives no folder (a file stands in the way, or a
  // relative path, which the convention ignores): HOME's, and without HOME
  // none.
  const fs::path blocked = dir.path() / "file";
  std::ofstream(blocked) << "x";
  const fs::path home = dir.path() / "fallback";
  for (const std::string& xdg : {blocked.string(), std::string("relative/xdg")}) {
    SCOPED_TRACE(xdg);
    EnvOverride x("XDG_DATA_HOME", xdg.c_str());
    {
      EnvOverride h("HOME", home.c_str());
      EXPECT_EQ(fs::path(mvrun::defaultPrefsFolder()), home / ".local" / "share" / "mvhost" / "prefs");
    }
    {
      EnvOverride h("HOME", nullptr);
      EXPECT_EQ(mvrun::defaultPrefsFolder(), "");
    }
    EXPECT_FALSE(fs::exists("relative")) << "nothing made from the current folder";
  }
}

}  // namespace
