// The fixture of the null, camera/light and fitting tests: the built module
// with its own preferences folder, scene helpers, and the defaults-file
// and example-session helpers the three tools' tests share.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "files/serfile.h"
#include "host/events.h"
#include "host/host.h"
#include "host/panel.h"
#include "host/scenequery.h"
#include "host/selections.h"
#include "host/views.h"
#include "hostapi/calls.h"
#include "hostapi/ids.h"
#include "hostapi/values.h"
#include "../../runner/session.h"
#include "support/example_support.h"
#include "support/settings_support.h"


namespace placementtest {

// ===== 1. Fixture and helpers ===============================================

constexpr int32_t kNullTool = 1023780;
constexpr int32_t kClTool = 1025258;
constexpr int32_t kFitTool = 1025216;
constexpr int32_t kNull = 5140, kCamera = 5103, kLight = 5102, kCube = 5159, kSphere = 5160, kPolygon = 5100;
constexpr int32_t kTargetTag = 5676, kSmoothingTag = 5612, kCarriedTag = 5616;
constexpr int32_t kInsertMode = 2010, kSnapEnable = 2021, kLayer = 2101;
constexpr int32_t kCancelKey = 61723;
// The identifier every defaults file is read and written under, both by ReadDat and by
// writeSerFile in the damage cases below.
constexpr int32_t kIdent = hostapi::FourCC("temp");
constexpr double kTol = 1e-6;

// Each component is checked on its own, so a failure names the axis that missed, tagged with
// `what`; the default tolerance is kTol.
inline void ExpectVec(const HVec3& got, const HVec3& want, const char* what = "", double tol = kTol) {
  EXPECT_NEAR(got.x, want.x, tol) << what;
  EXPECT_NEAR(got.y, want.y, tol) << what;
  EXPECT_NEAR(got.z, want.z, tol) << what;
}
// Only the three axes are compared, not the offset, so matrices at different places still pass.
inline void ExpectAxes(const HMat& got, const HMat& want, const char* what = "") {
  ExpectVec(got.v1, want.v1, what);
  ExpectVec(got.v2, want.v2, what);
  ExpectVec(got.v3, want.v3, what);
}
// The composition a after b: b's axes and offset are mapped by a's linear part, then a's offset is
// added to the offset. For example, a with identity axes and offset (10, 0, 0), and b with offset
// (1, 2, 3), give an offset of (11, 2, 3).
inline HMat Product(const HMat& a, const HMat& b) {
  const auto apply = [&](const HVec3& d) {
    return HVec3{a.v1.x * d.x + a.v2.x * d.y + a.v3.x * d.z, a.v1.y * d.x + a.v2.y * d.y + a.v3.y * d.z,
                 a.v1.z * d.x + a.v2.z * d.y + a.v3.z * d.z};
  };
  const HVec3 o = apply(b.off);
  return {{a.off.x + o.x, a.off.y + o.y, a.off.z + o.z}, apply(b.v1), apply(b.v2), apply(b.v3)};
}
// Fields in the order Product builds them: the offset first, then v1, v2 and v3.
const HMat kIdentity{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

class PlacementTools : public ::testing::Test {
 protected:
  // An ASSERT here ends the test when the module did not load; doc_ and view_ are taken once, and
  // every screen projection below uses this view_.
  void SetUp() override {
    ASSERT_TRUE(module_.loaded());
    doc_ = h_.document();
    view_ = h_.activeView();
    ASSERT_NE(doc_, nullptr);
  }

  /// The tool active, host snapping off (every press lands on its plane).
  void activate(int32_t tool) {
    ASSERT_TRUE(h_.selectTool(tool));
    // The fitting tool keeps its snapping as it is. For the others, the setting is written
    // directly, then the validate and refresh messages are sent through the panel.
    if (tool != kFitTool) {
      Cfg_SetBool(settings(tool), kSnapEnable, false);
      panel_.message(hostapi::MsgValidateSettings);
      panel_.message(hostapi::MsgRefresh);
    }
  }
  HSettings* settings(int32_t tool) { return h_.toolSettings(tool); }

  HVec3 screen(HVec3 world) { return host::views::worldToScreen(view_, world); }
  void hover(HVec3 world) {
    const HVec3 s = screen(world);
    events_.hover(s.x, s.y);
  }
  // Hovers at the pixel first so the tool sees the pointer there, then presses; the result is the
  // press's answer. pressOnly skips the hover.
  bool click(HVec3 world) {
    const HVec3 s = screen(world);
    events_.hover(s.x, s.y);
    return events_.press(s.x, s.y);
  }
  bool pressOnly(HVec3 world) {
    const HVec3 s = screen(world);
    return events_.press(s.x, s.y);
  }

  std::vector<HNode*> ofType(int32_t type) {
    std::vector<HNode*> out;
    for (HNode* n : scene_.objects())
      if (scene_.type(n) == type) out.push_back(n);
    return out;
  }
  // Whatever matrix scene_.addObject gives, the object ends up with identity axes and its offset
  // at `at`.
  HNode* addObject(int32_t type, const std::string& name, HVec3 at = {}) {
    HNode* o = scene_.addObject(type, name);
    HMat m = kIdentity;
    m.off = at;
    Obj_SetGlobalMatrix(o, &m);
    return o;
  }
  /// Every object out of the document and freed.
  void clearScene() {
    // Only top-level objects are walked. Each is removed from the document before it is freed, and
    // a copy is handed to Node_FreeAndClear because that call clears the pointer it is given.
    for (HNode* n : scene_.topLevel()) {
      HNode* gone = n;
      Node_Remove(gone);
      Node_FreeAndClear(&gone);
    }
  }
  /// A cube primitive of the size at a place.
  HNode* addCube(const std::string& name, HVec3 size, HVec3 at) {
    HNode* o = addObject(kCube, name, at);
    Cfg_SetVector(Node_GetSettings(o), 1100, size);
    return o;
  }
  /// A polygon box of the size centred on its axis.
  HNode* addBox(const std::string& name, HVec3 size, HVec3 at) {
    HNode* o = addObject(kPolygon, name, at);
    // Half sizes put the points symmetric about the object's axis: a size of (100, 40, 20) gives
    // corners at ±50, ±20, ±10. The six quads wind so each face's normal points outward, e.g. the
    // first face's normal points to -z.
    const double x = size.x / 2, y = size.y / 2, z = size.z / 2;
    host::views::setPolygonObject(
        o, {{-x, -y, -z}, {x, -y, -z}, {x, y, -z}, {-x, y, -z}, {-x, -y, z}, {x, -y, z}, {x, y, z}, {-x, y, z}},
        {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {2, 3, 7, 6}, {1, 2, 6, 5}, {0, 4, 7, 3}});
    return o;
  }

  mvtest::TempPrefs prefs_;
  mvtest::LoadedWithPrefs module_{prefs_};
  host::Host& h_ = module_.h;
  HDoc* doc_ = nullptr;
  HView* view_ = nullptr;
  host::Events events_{h_};
  host::Panel panel_{h_};
  host::SceneQuery scene_{h_};
};

// ===== Defaults files ======================================================

using FileValue = std::variant<bool, int32_t, double>;
// A key and the value a factory-written file holds for it; the variant's kind is part of what is
// checked.
struct FileKey {
  int32_t key;
  FileValue factory;
};

/// The entry holds exactly this value, of the same kind.
inline bool Holds(const host::Value& v, const FileValue& want) {
  // The visited alternative fixes the type that is looked up, so an int32_t 10 does not match a
  // stored double 10.0.
  return std::visit(
      [&](auto w) {
        using T = decltype(w);
        const T* got = std::get_if<T>(&v);
        return got != nullptr && *got == w;
      },
      want);
}

// A read failure is only recorded, and the container comes back as far as it was filled, so
// ExpectKeys then fails on the count.
inline host::Container ReadDat(const std::string& path) {
  host::Container c;
  std::string error;
  EXPECT_TRUE(host::readSerFile(path, kIdent, c, &error)) << path << ": " << error;
  return c;
}

inline void ExpectKeys(const host::Container& c, const std::vector<FileKey>& keys) {
  // The listed keys are compared by position, plus one final entry with key 999, the entry the
  // damage cases read as version text.
  ASSERT_EQ(c.entries.size(), keys.size() + 1);
  for (size_t i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(c.entries[i].first, keys[i].key) << "position " << i;
    EXPECT_TRUE(Holds(c.entries[i].second, keys[i].factory)) << keys[i].key;
  }
  EXPECT_EQ(c.entries.back().first, 999);
}

// The block shared by both tools' files; the angle step is the one value the callers pass
// differently.
inline std::vector<FileKey> CommonGroup(double angleStep) {
  return {{2000, int32_t{2002}}, {2007, int32_t{2009}}, {2010, int32_t{2011}}, {2058, false},
          {2057, 100.0},         {2060, int32_t{10}},   {2061, int32_t{2063}}, {2049, int32_t{2050}},
          {2091, angleStep}};
}

// Order matters because ExpectKeys compares by position: the tool's own keys, then the common
// group, then 2103 and 2107.
inline std::vector<FileKey> NullKeys() {
  std::vector<FileKey> k = {{2067, int32_t{2070}}, {2083, 10.0}, {2084, int32_t{1}}, {2085, int32_t{2086}}};
  for (const FileKey& c : CommonGroup(10.0)) k.push_back(c);
  k.push_back({2103, false});
  k.push_back({2107, false});
  return k;
}
inline std::vector<FileKey> CamLightKeys() {
  std::vector<FileKey> k = {{2600, int32_t{2602}}, {2603, true}, {2605, true}};
  for (const FileKey& c : CommonGroup(0.17453292519943295)) k.push_back(c);
  k.push_back({2103, false});
  k.push_back({2107, false});
  return k;
}

/// One tool's defaults file, damaged in a given way before the next start.
struct DamagedFileCase {
  const char* file;
  int32_t tool;
  int32_t key;
  // Picks both the getter used to read the key back and the kind of value written into the file.
  bool real;       ///< the key holds a real, else an int
  double stored;
  double factory;
};

/// A damaged or foreign file reads as missing (the factory value) and is
/// rewritten as a readable, current file; an undamaged one keeps its value.
inline void ExpectDamagedFilesReadAsMissing(const DamagedFileCase& c) {
  // Int keys are widened to double so one comparison serves both kinds; -1 comes back when the key
  // is absent.
  const auto read = [](HSettings* s, const DamagedFileCase& k) {
    return k.real ? Cfg_GetFloat(s, k.key, -1) : static_cast<double>(Cfg_GetInt(s, k.key, -1));
  };
  SCOPED_TRACE(c.file);
  std::string version;
  // Each damage gets a fresh preferences folder. "none" writes the stored value back intact and
  // serves as the case where the value is kept.
  for (const char* damage : {"none", "garbage", "other version", "bad value"}) {
    SCOPED_TRACE(damage);
    mvtest::TempPrefs prefs;
    {
      mvtest::LoadedWithPrefs first(prefs);  // writes the factory files
      ASSERT_TRUE(first.loaded());
      ASSERT_TRUE(first.h.selectTool(c.tool));
      // Read while the first host is loaded, because ResourceText goes through the table that
      // LoadedWithPrefs set.
      version = mvtest::ResourceText(10032);
    }
    host::Container stored = ReadDat(prefs.file(c.file));
    const std::string path = prefs.file(c.file);
    std::string error;
    if (std::string(damage) == "garbage") {
      std::vector<uint8_t> bytes;
      // 200 bytes made by a fixed formula, the same on every run.
      for (int i = 0; i < 200; ++i) bytes.push_back(static_cast<uint8_t>(i * 53 + 7));
      mvtest::WriteBytes(path, bytes);
    } else {
      const host::Value value = c.real ? host::Value(c.stored) : host::Value(static_cast<int32_t>(c.stored));
      // "bad value" stores a string where a number belongs. "other version" stores the real value
      // but changes entry 999, so the value must be dropped anyway.
      stored.set(c.key, std::string(damage) == "bad value" ? host::Value(std::string("x")) : value);
      if (std::string(damage) == "other version") stored.set(999, std::string("0.0-other"));
      ASSERT_TRUE(host::writeSerFile(path, kIdent, stored, &error)) << error;
    }
    mvtest::LoadedWithPrefs second(prefs);
    ASSERT_TRUE(second.loaded());
    ASSERT_TRUE(second.h.selectTool(c.tool));
    HSettings* s = second.h.toolSettings(c.tool);
    const bool kept = std::string(damage) == "none";
    // Only the undamaged file keeps the stored value; every damaged one must give the factory
    // value.
    EXPECT_EQ(read(s, c), kept ? c.stored : c.factory);
    const host::Container now = ReadDat(path);
    // After the second start, the file must carry the current version text again, i.e. it was
    // rewritten.
    EXPECT_EQ(now.getText(999), version) << "a readable, current file afterwards";
  }
}

// ===== Example sessions ====================================================

inline nlohmann::json RunExample(const char* name, std::string* printed) { return mvtest::SceneOfExample(name, printed); }

// A reference to mvtest::NamedBelow under a shorter name, not a copy of it.
inline constexpr auto& Named = mvtest::NamedBelow;

// The same check with this file's fixed tolerance kTol.
inline void ExpectJsonVec(const nlohmann::json& v, HVec3 want, const char* what) { mvtest::ExpectJsonVec(v, want, what, kTol); }

}  // namespace placementtest
