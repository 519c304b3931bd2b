// `parent` under parents of huge, tiny, turned and scaled axes, run by
// mvhost from a session file as a user runs it: the object keeps its place
// in the world, or the line is refused and the document stays as it was;
// scene.json and scene.obj never hold a number that is not finite.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "../../runner/session.h"
#include "host/host.h"
#include "support/example_support.h"
#include "support/settings_support.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

/// What one mvhost run of a session left.
struct SessionRun {
  int code = -1;
  std::string errors;
  json scene;
  std::string obj;
};

SessionRun RunSession(const std::string& text) {
  const mvtest::TempPrefs dir;
  const fs::path session = fs::path(dir.root()) / "parent.session";
  std::ofstream(session) << text;
  const std::string out = dir.root() + "/out";
  std::ostringstream printed, errors;
  SessionRun r;
  r.code = mvrun::runSessionFile(session.string(), out, host::builtModulePath(), dir.prefs(), printed, errors);
  r.errors = errors.str();
  std::ifstream j(out + "/scene.json");
  r.scene = json::parse(j, nullptr, false);
  std::ifstream o(out + "/scene.obj");
  std::stringstream all;
  all << o.rdbuf();
  r.obj = all.str();
  return r;
}

/// The vertices scene.obj gives the object of that name, in world
/// coordinates; every coordinate must read as a finite number.
std::vector<HVec3> ObjVertices(const std::string& obj, const std::string& name) {
  std::vector<HVec3> out;
  std::istringstream in(obj);
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("o ", 0) == 0) inside = line.substr(2) == name;
    if (!inside || line.rfind("v ", 0) != 0) continue;
    std::istringstream words(line.substr(2));
    double c[3] = {0, 0, 0};
    for (double& x : c) {
      std::string word;
      words >> word;
      x = std::strtod(word.c_str(), nullptr);
      EXPECT_TRUE(std::isfinite(x)) << name << ": " << line;
    }
    out.push_back({c[0], c[1], c[2]});
  }
  return out;
}

/// Every number of scene.json's objects is finite. A number that is not is
/// written as null, so a null in a vector or a matrix is one too (a null
/// elsewhere, an object on no layer, is not).
void ExpectFinite(const json& j, const std::string& at, bool numbers = false) {
  if (j.is_null() && numbers) {
    ADD_FAILURE() << "null at " << at;
  }
  if (j.is_number()) {
    EXPECT_TRUE(std::isfinite(j.get<double>())) << at;
  }
  if (j.is_object()) {
    for (auto it = j.begin(); it != j.end(); ++it)
      ExpectFinite(it.value(), at + "/" + it.key(), numbers || it.key() == "matrix");
  }
  if (j.is_array()) {
    for (size_t k = 0; k < j.size(); ++k)
      ExpectFinite(j[k], at + "/" + std::to_string(k), numbers || !j[k].is_object());
  }
}

/// Every line of scene.obj that is a vertex reads as three finite numbers.
void ExpectFiniteObj(const std::string& obj) {
  std::istringstream in(obj);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("v ", 0) != 0) continue;
    std::istringstream words(line.substr(2));
    for (int k = 0; k < 3; ++k) {
      std::string word;
      words >> word;
      EXPECT_TRUE(std::isfinite(std::strtod(word.c_str(), nullptr))) << line;
    }
  }
}

/// A (a 100 box at (10, 0, 0)) and P (a unit box at the origin), then the
/// row's lines, which scale or turn P.
const char* const kBase =
    "scene add cube name A at 10 0 0 size 100 100 100\n"
    "scene add cube name P size 1 1 1\n";

/// An instance of A, "A#", scaled (2, 0.5, 1) at (-300, 25, 0).
const char* const kInstance =
    "view perspective size 800 600 camera 0 600 -1200 target 0 0 0\n"
    "tool instance\n"
    "set 2021 false\n"
    "set 3001 A\n"
    "click @-400,0,-50\nclick @-200,0,50\nhover @-200,50,50\nclick @-200,50,50\n";

/// Places are compared to rounding at their own size: a place of 1e-30
/// moved to the origin is lost, however small the move.
constexpr double kRounding = 1e-9;

/// `got` is `want` to rounding at the length of `want`.
void ExpectSamePlace(const HVec3& got, const HVec3& want, const std::string& what) {
  const double size = std::hypot(want.x, want.y, want.z);
  const double off = std::hypot(got.x - want.x, got.y - want.y, got.z - want.z);
  EXPECT_LE(off, kRounding * size) << what << ": (" << got.x << ", " << got.y << ", " << got.z << ") for ("
                                   << want.x << ", " << want.y << ", " << want.z << ")";
}

void ExpectSameMatrix(const json& got, const json& want) {
  for (const char* k : {"off", "v1", "v2", "v3"}) {
    HVec3 g{}, w{};
    double* gs[] = {&g.x, &g.y, &g.z};
    double* ws[] = {&w.x, &w.y, &w.z};
    for (size_t i = 0; i < 3; ++i) {
      ASSERT_TRUE(got[k][i].is_number()) << k << ": " << got[k].dump();
      *gs[i] = got[k][i].get<double>();
      *ws[i] = want[k][i].get<double>();
    }
    ExpectSamePlace(g, w, k);
  }
}

TEST(ParentFrames, TheObjectKeepsItsWorldPlaceOrTheLineIsRefused) {
  const struct {
    const char* name;
    std::string lines;   ///< after the base, before the parent line
    std::string object;  ///< the one put under P
    bool kept;           ///< else refused
    /// Hand edits after the parent line (run after the same lines without
    /// it too): the object's world place is the same in both.
    std::string edits = "";
  } rows[] = {
      // A determinant that overflows or vanishes although the inverse is
      // an ordinary number: 1e300^3, 1e200^2 and 1e110^3 overflow,
      // 1e-300^3 underflows to 0.
      {"P at 1e300", "scale P 1e300 1e300 1e300\n", "A", true},
      {"P at 1e200, 1e200, 1", "scale P 1e200 1e200 1\n", "A", true},
      {"P at 1e110", "scale P 1e110 1e110 1e110\n", "A", true},
      {"P at 1e-300", "scale P 1e-300 1e-300 1e-300\n", "A", true},
      {"P turned and at 1e300", "rotate P 30 45 60\nscale P 1e300 1e300 1e300\n", "A", true},
      {"an instance under P at 1e300", kInstance + std::string("scale P 1e300 1e300 1e300\n"), "A#", true},
      {"an instance under P at 1e-300", kInstance + std::string("scale P 1e-300 1e-300 1e-300\n"), "A#", true},
      // Ordinary parents.
      {"P turned", "rotate P 30 45 60\n", "A", true},
      {"P moved, turned and scaled", "move P 5 -7 3\nrotate P 90 0 0\nscale P 2 3 0.5\n", "A", true},
      {"P mirrored and scaled", "scale P -2 4 1\n", "A", true},
      {"an instance under P turned and scaled", kInstance + std::string("rotate P 0 30 0\nscale P 4 4 4\n"), "A#",
       true},
      // Hand edits of an object put under such a parent, then the parent
      // made plain: the object's own matrix is set as given, never by way
      // of its world matrix, whose place 1e-20 * 1e-300 falls below the
      // normal doubles.
      {"A edited under P at 1e-300", "scale P 1e-300 1e-300 1e-300\n", "A", true,
       "move A 1e-20 0 0\nscale A 1 1 1\nscale P 1 1 1\n"},
      {"A edited under P turned and at 1e-300", "rotate P 30 45 60\nscale P 1e-300 1e-300 1e-300\n", "A", true,
       "move A 1e-20 2e-20 -3e-20\nrotate A 30 45 60\nscale A 1 1 1\nrotate P 0 0 0\nscale P 1 1 1\n"},
      {"A edited under P at 1e300", "scale P 1e300 1e300 1e300\n", "A", true,
       "move A 1e-20 0 0\nscale A 1 1 1\nscale P 1 1 1\n"},
      // A's place is a finite matrix in no such frame: 10 / 1e-300 = 1e301
      // is, 1e9 / 1e-300 is not.
      {"A far out under P at 1e-300", "move A 1e9 0 0\nscale P 1e-300 1e-300 1e-300\n", "A", false},
      // A tiny place in a frame of huge axes: 1e-30 / 1e300 underflows to
      // 0, and the object would land on P's origin.
      {"A at 1e-30 under P at 1e300", "move A 1e-30 0 0\nscale P 1e300 1e300 1e300\n", "A", false},
      // P under a small Q, scaled small itself: its axes in the world,
      // 1e-310 long, have an inverse of length 1e310, which no double holds.
      {"P's axes below the normal doubles",
       "scene add cube name Q size 1 1 1\nscale Q 1e-150 1e-150 1e-150\nparent P under Q\n"
       "scale P 1e-160 1e-160 1e-160\n",
       "A", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const SessionRun before = RunSession(kBase + row.lines + row.edits);
    ASSERT_EQ(before.code, 0) << before.errors;
    const SessionRun after = RunSession(kBase + row.lines + "parent " + row.object + " under P\n" + row.edits);
    ASSERT_TRUE(after.scene.is_object()) << after.errors;
    ExpectFinite(after.scene["objects"], "objects");
    ExpectFiniteObj(after.obj);
    if (!row.kept) {
      EXPECT_EQ(after.code, 1);
      const std::string refused = "'" + row.object + "' cannot be placed in the frame of 'P'";
      EXPECT_NE(after.errors.find(refused), std::string::npos) << after.errors;
      EXPECT_EQ(after.scene, before.scene) << "nothing changed";
      EXPECT_EQ(after.obj, before.obj);
      continue;
    }
    EXPECT_EQ(after.code, 0) << after.errors;
    const json* p = mvtest::NamedBelow(after.scene["objects"], "P");
    ASSERT_NE(p, nullptr);
    const json* moved = p->contains("children") ? mvtest::ChildNamed((*p)["children"], row.object) : nullptr;
    ASSERT_NE(moved, nullptr) << row.object << " under P: " << p->dump();
    const json* was = mvtest::NamedBelow(before.scene["objects"], row.object);
    ASSERT_NE(was, nullptr);
    // scene.json's matrices are world matrices: the same before and after.
    ExpectSameMatrix((*moved)["matrix"], (*was)["matrix"]);
    const std::vector<HVec3> wasAt = ObjVertices(before.obj, row.object), isAt = ObjVertices(after.obj, row.object);
    ASSERT_EQ(isAt.size(), wasAt.size());
    ASSERT_FALSE(isAt.empty());
    for (size_t k = 0; k < isAt.size(); ++k) ExpectSamePlace(isAt[k], wasAt[k], "vertex " + std::to_string(k));
  }
}

}  // namespace
