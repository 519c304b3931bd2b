// The fixture of the disc and relief tests: the solid road with snapping
// off and the relief given its image file, the two tools' numbers, a host
// for the defaults files and the example-session helpers.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../../runner/session.h"
#include "host/events.h"
#include "host/host.h"
#include "host/panel.h"
#include "host/scenequery.h"
#include "host/views.h"
#include "hostapi/calls.h"
#include "hostapi/values.h"
#include "scene/scene.h"
#include "session.h"
#include "support/example_support.h"
#include "support/host_fixture.h"
#include "support/settings_support.h"
#include "support/solid_road.h"

namespace discreliefroad {

// ===== 1. Numbers and helpers ===============================================

constexpr int32_t kDisc = 1023769;
constexpr int32_t kRelief = 1023778;
constexpr int32_t kDiscType = 5164;
constexpr int32_t kReliefType = 5173;
constexpr int32_t kPolygonType = 5100;

constexpr int32_t kHeightTagId = 1023823;
constexpr int32_t kSmoothingTag = 5612;
constexpr int32_t kFaceLockX = 4241;

constexpr int32_t kPlaneObject = 2006;
constexpr int32_t kDragMode = 2007;
constexpr int32_t kDragCentre = 2008;
constexpr int32_t kDragFree = 2009;
constexpr int32_t kInsertMode = 2010;
constexpr int32_t kPresetSize = 2017;
constexpr int32_t kSnapEnable = 2021;
constexpr int32_t kSeeThrough = 2048;
constexpr int32_t kClickMode = 2049;
constexpr int32_t kClickShort = 2050;
constexpr int32_t kClickLong = 2051;
constexpr int32_t kAngleStep = 2091;
constexpr int32_t kSetAsDefault = 2094;
constexpr int32_t kClickModeButton = 2105;
constexpr int32_t kLiveX = 2045, kLiveZ = 2047;
constexpr int32_t kMsgRefresh = 19;
constexpr int32_t kCancelKey = 61723;
constexpr int32_t kQualifierCombine = 1;
constexpr int32_t kVersionKey = 999;

// Disc: host parameters and tool settings.
constexpr int32_t kDiscInner = 1160, kDiscOuter = 1161, kDiscRotSegs = 1162, kDiscRadSegs = 1163;
constexpr int32_t kSetInner = 3131, kSetOuter = 3132, kSetRot = 3144, kSetRad = 3145, kDiscMirror = 3143,
                  kDiscAngle = 3148, kDiscCentreAnchor = 3141, kDiscTopLeft = 3139;
// Relief: host parameters and tool settings.
constexpr int32_t kReliefSize = 1260, kReliefText = 1263;
constexpr int32_t kImageFile = 3231, kReliefPresetSize = 3243, kReliefAngle = 3245, kReliefMirror = 3242,
                  kReliefCentreAnchor = 3240, kReliefTopLeft = 3238, kReliefPresetGroup = 3244;

constexpr double kTol = 1e-6;
const char* const kImage = "hills.png";

using Setting = mvtest::ToolSetting;

using mvtest::Det;
using mvtest::ExpectVec;
using mvtest::Len;
inline constexpr auto& Real = mvtest::RealSetting;
inline constexpr auto& Bool = mvtest::BoolSetting;

// ===== 2. The fixture =======================================================

/// The shared solid-tool road, with snapping off (no snapping onto what
/// earlier cases made) and the relief given its image file.
class DiscRelief : public mvtest::SolidToolRoad {
 protected:
  void select(int32_t tool, int32_t dragMode, int32_t clickMode, bool preset = false) {
    SolidToolRoad::select(tool, dragMode, clickMode, preset);
    Cfg_SetBool(settings(), kSnapEnable, false);
    if (tool == kRelief) setImage(kImage);
  }
  void setImage(const char* file) {
    const hostapi::Text t(file);
    Cfg_SetText(settings(), kImageFile, t.get());
  }
};

// ===== 6. Defaults files ======================================================

/// A host with the built module whose defaults folder is a fresh temporary
/// folder.
class DefaultsHost {
 public:
  explicit DefaultsHost(const mvtest::TempPrefs& prefs) : h_(mvtest::OptionsFor(prefs)) {}
  bool start() {
    if (!h_.load(host::builtModulePath())) return false;
    scope_.emplace(h_.table());
    return true;
  }
  host::Host& host() { return h_; }
  void finish() {
    scope_.reset();
    mvtest::ExpectCleanUnload(h_);
  }

 private:
  host::Host h_;
  std::optional<mvtest::TableScope> scope_;
};

// ===== 7. Example sessions ======================================================

/// Runs an example session and answers the printed lines (empty on failure).
inline std::string RunExample(const char* session, const mvtest::TempPrefs& dir) {
  const mvtest::ExampleRun run = mvtest::ReplayExample(session, dir);
  EXPECT_EQ(run.code, 0) << run.errors;
  return run.printed;
}

inline constexpr auto& Count = mvtest::CountOf;

/// Each object's parameters in the session's scene.json, one vector of the
/// named numeric parameters per object (a vector parameter gives three),
/// sorted so that the order of the tree does not matter.
inline std::vector<std::vector<double>> SceneParams(const mvtest::TempPrefs& dir, const std::vector<std::string>& keys) {
  std::ifstream in(dir.root() + "/out/scene.json");
  const nlohmann::json scene = nlohmann::json::parse(in, nullptr, false);
  std::vector<std::vector<double>> out;
  if (scene.is_discarded()) return out;
  for (const nlohmann::json& o : scene["objects"]) {
    std::vector<double> row;
    for (const std::string& k : keys) {
      const nlohmann::json& v = o["params"][k];
      if (v.is_array()) {
        for (const nlohmann::json& c : v) row.push_back(std::round(c.get<double>() * 1000) / 1000);
      } else if (v.is_number()) {
        row.push_back(std::round(v.get<double>() * 1000) / 1000);
      }
    }
    out.push_back(row);
  }
  std::sort(out.begin(), out.end());
  return out;
}


/// The session creates exactly the objects of the lines, in creation order.
inline void ExpectSessionCreatesInOrder(const char* session, const char* anyCreated,
                                        const std::vector<std::string>& lines) {
  SCOPED_TRACE(session);
  mvtest::TempPrefs dir;
  const std::string text = RunExample(session, dir);
  EXPECT_EQ(Count(text, anyCreated), lines.size()) << text;
  size_t from = 0;
  for (const std::string& line : lines) {
    const size_t at = text.find(line, from);
    EXPECT_NE(at, std::string::npos) << line << "\n" << text;
    if (at != std::string::npos) from = at + line.size();
  }
}

}  // namespace discreliefroad
