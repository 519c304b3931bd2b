// The example sessions (examples/*.session) replayed by the runner with the
// built module, as the end-to-end tests of each tool family check them: what
// the runner printed, and the scene.json it wrote. Shared by those tests; the
// cases and their expectations stay in each test file.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "../../runner/session.h"
#include "host/host.h"
#include "hostapi/values.h"
#include "support/settings_support.h"

namespace mvtest {

/// One replay of an example session.
struct ExampleRun {
  int code = -1;        ///< the runner's exit code
  std::string printed;  ///< its standard output
  std::string errors;   ///< its error output
  std::string out;      ///< the folder it wrote scene.json into
};

/// Replays examples/<session> with the built module; its output goes to
/// `dir`/out and its preferences to `dir`'s prefs folder.
inline ExampleRun ReplayExample(const std::string& session, const TempPrefs& dir) {
  ExampleRun run;
  std::ostringstream printed, errors;
  run.out = dir.root() + "/out";
  std::filesystem::create_directories(run.out);
  run.code = mvrun::runSessionFile(std::string(MV_SOURCE_DIR) + "/examples/" + session, run.out,
                                   host::builtModulePath(), dir.prefs(), printed, errors);
  run.printed = printed.str();
  run.errors = errors.str();
  return run;
}

/// How often `what` stands in `text` (each of the runner's "created" lines).
inline size_t CountOf(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

/// Replays examples/<session> in a folder of its own (removed afterwards),
/// expects a clean exit, and answers the scene.json it wrote (null when it
/// wrote none, discarded when it is not JSON). `printed` and `errors` get
/// the runner's output.
inline nlohmann::json SceneOfExample(const std::string& session, std::string* printed, std::string* errors = nullptr) {
  const TempPrefs dir;
  const ExampleRun run = ReplayExample(session, dir);
  EXPECT_EQ(run.code, 0) << run.errors;
  *printed = run.printed;
  if (errors != nullptr) *errors = run.errors;
  std::ifstream f(run.out + "/scene.json");
  return f ? nlohmann::json::parse(f, nullptr, false) : nlohmann::json();
}

/// The object of the name in a scene.json object list, its own level only.
inline const nlohmann::json* ChildNamed(const nlohmann::json& list, const std::string& name) {
  for (const nlohmann::json& o : list)
    if (o["name"] == name) return &o;
  return nullptr;
}

/// The object of the name in a scene.json object list or below it, depth
/// first.
inline const nlohmann::json* NamedBelow(const nlohmann::json& list, const std::string& name) {
  for (const nlohmann::json& o : list) {
    if (o["name"] == name) return &o;
    if (o.contains("children"))
      if (const nlohmann::json* inner = NamedBelow(o["children"], name)) return inner;
  }
  return nullptr;
}

/// A scene.json vector (three numbers) against the expected one.
inline void ExpectJsonVec(const nlohmann::json& v, HVec3 want, const char* what, double tol) {
  ASSERT_TRUE(v.is_array() && v.size() == 3) << what << ": " << v.dump();
  EXPECT_NEAR(v[0].get<double>(), want.x, tol) << what;
  EXPECT_NEAR(v[1].get<double>(), want.y, tol) << what;
  EXPECT_NEAR(v[2].get<double>(), want.z, tol) << what;
}

}  // namespace mvtest
