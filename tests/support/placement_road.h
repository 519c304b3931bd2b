// The fixture of the figure and instance tests: the solid road with the
// placement tools' numbers, a reference box and the link to it, and the
// defaults-file and example-session helpers both tools' tests share.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "../../runner/session.h"
#include "host/events.h"
#include "host/host.h"
#include "host/panel.h"
#include "host/scenequery.h"
#include "host/views.h"
#include "hostapi/calls.h"
#include "hostapi/ids.h"
#include "hostapi/values.h"
#include "placement/mvinstance.h"
#include "support/example_support.h"
#include "support/host_fixture.h"
#include "support/settings_support.h"
#include "support/solid_road.h"


namespace placementroad {

constexpr int32_t kFigure = 1023777;
constexpr int32_t kInstance = 1023779;
constexpr int32_t kFigureType = 5166;
constexpr int32_t kInstanceType = 5126;
constexpr int32_t kPolygonType = 5100;

constexpr int32_t kFigureHeight = 1210, kFigureSegments = 1211;
constexpr int32_t kSmoothingTag = 5612, kHeightTag = 1023823, kFaceLockX = 4241;
constexpr int32_t kInstanceLink = 1001;

// Tool settings.
constexpr int32_t kSnapEnable = 2021;
constexpr int32_t kDragMode = 2007, kDragCentre = 2008, kDragFree = 2009;
constexpr int32_t kPresetSize = 2017;
constexpr int32_t kClickMode = 2049, kClickShort = 2050, kClickLong = 2051;
constexpr int32_t kInsertMode = 2010, kInsertAsParent = 2014;
constexpr int32_t kAngleStep = 2091;
constexpr int32_t kCombineMode = 2097;
constexpr int32_t kMsgValidate = 17, kMsgCommand = 18, kMsgDataChanged = 31;

constexpr int32_t kFigPresetHeight = 3141, kFigSegments = 3154, kFigAngle = 3155, kFigMirror = 3152,
                  kFigCentre = 3150, kFigTopLeft = 3148, kFigPresetGroup = 3153;
constexpr int32_t kFigAnchors[] = {3148, 3145, 3146, 3143, 3150, 3142, 3149, 3144, 3147};

constexpr int32_t kRef = 3001, kSizeX = 3015, kSizeY = 3016, kSizeZ = 3017, kCopySize = 3018, kInstAngle = 3019,
                  kInstMirror = 3013, kInstPresetGroup = 3014, kAxisAnchor = 3011, kInstCentre = 3010,
                  kInstTopLeft = 3008, kInstBottom = 3004;

constexpr double kTol = 1e-6;

using mvtest::Det;
using mvtest::ExpectVec;
using mvtest::Len;

inline HVec3 Apply(const HMat& m, const HVec3& p) {
  return {m.off.x + p.x * m.v1.x + p.y * m.v2.x + p.z * m.v3.x, m.off.y + p.x * m.v1.y + p.y * m.v2.y + p.z * m.v3.y,
          m.off.z + p.x * m.v1.z + p.y * m.v2.z + p.z * m.v3.z};
}
inline HVec3 AxisLengths(const HMat& m) { return {Len(m.v1), Len(m.v2), Len(m.v3)}; }

// ===== The fixture ==========================================================

class PlacementRoad : public mvtest::SolidToolRoad {
 protected:
  /// Selects the tool, snapping off, with the drag and click modes.
  void select(int32_t tool, int32_t dragMode, int32_t clickMode, bool preset = false) {
    tool_ = tool;
    ASSERT_TRUE(host_.selectTool(tool));
    ASSERT_TRUE(panel_.set(kSnapEnable, false)) << panel_.lastRefusal();
    Cfg_SetInt(settings(), kDragMode, dragMode);
    Cfg_SetInt(settings(), kClickMode, clickMode);
    Cfg_SetBool(settings(), kPresetSize, preset);
  }

  void clicks(const std::vector<HVec3>& points) {
    for (const HVec3& p : points) click(p);
  }

  std::vector<HNode*> ofType(int32_t type) {
    std::vector<HNode*> out;
    for (HNode* n : query_.objects())
      if (query_.type(n) == type) out.push_back(n);
    return out;
  }
  HNode* only(int32_t type) {
    const std::vector<HNode*> all = ofType(type);
    EXPECT_EQ(all.size(), 1u) << "objects of type " << type;
    return all.size() == 1 ? all[0] : nullptr;
  }

  /// A polygon box from `lo` to `hi` in its own coordinates, placed at `at`.
  HNode* addBox(const std::string& name, HVec3 lo, HVec3 hi, HVec3 at) {
    HNode* o = query_.addObject(kPolygonType, name);
    host::views::setPolygonObject(
        o,
        {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z}, {lo.x, lo.y, hi.z},
         {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}},
        {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {2, 3, 7, 6}, {1, 2, 6, 5}, {0, 4, 7, 3}});
    HMat m = query_.globalMatrix(o);
    m.off = at;
    Obj_SetGlobalMatrix(o, &m);
    return o;
  }

  /// Links the reference through the panel (measured by message 31).
  void link(HNode* reference) { ASSERT_TRUE(panel_.setLink(kRef, reference)) << panel_.lastRefusal(); }
  MVinstance* instanceTool() { return static_cast<MVinstance*>(host_.tool(kInstance)); }
  ToolInteractionState& state() { return mvtest::StateOf(mvtest::DragTool(host_, tool_)); }

  HNode* linkedReference(HNode* instance) {
    return Cfg_ReadLinkedObject(Node_GetSettings(instance), kInstanceLink, doc_);
  }

  host::Panel panel_{host_};
  host::SceneQuery query_{host_};
};

// ===== Defaults files ======================================================

/// Starts a host on the preferences folder, selects the tool, runs f.
template <class F>
inline void WithTool(const mvtest::TempPrefs& prefs, int32_t tool, F f) {
  host::Host h(mvtest::OptionsFor(prefs));
  ASSERT_TRUE(h.load(host::builtModulePath()));
  {
    mvtest::TableScope scope(h.table());
    ASSERT_TRUE(h.selectTool(tool));
    f(h, h.toolSettings(tool));
    h.deselectTool();
  }
  mvtest::ExpectCleanUnload(h);
}

/// Reads a defaults file back through a host's serialised files and hands
/// its keys to f (null when the file does not read).
template <class F>
inline void WithStored(const std::string& path, F f) {
  host::Host h;
  mvtest::TableScope scope(h.table());
  hostapi::Settings keys;
  bool readable = false;
  HSerFile* file = Ser_New();
  hostapi::PathValue p;
  Path_SetText(p.get(), hostapi::Text(path.c_str()).get());
  if (Ser_Open(file, hostapi::FourCC("temp"), p.get(), hostapi::SerModeRead, 0)) {
    readable = Ser_ReadSettings(file, keys.get(), 0);
    Ser_Close(file);
  }
  Ser_Free(&file);
  f(readable ? keys.get() : nullptr);
}

/// One tool's saved value, its factory value, and the file that keeps it.
struct SavedTrip {
  int32_t tool;
  const char* file;
  int32_t realId;
  double saved;
  double factory;
};

/// "Set As Default" saves once; the value and the click mode come back at
/// the next start; a file cut short reads as missing and is written anew.
inline void ExpectSavedValuesComeBackAndACorruptFileGivesTheFactoryValues(const SavedTrip& t) {
  SCOPED_TRACE(t.file);
  mvtest::TempPrefs prefs;
  WithTool(prefs, t.tool, [&](host::Host& h, HSettings* s) {
    Cfg_SetFloat(s, t.realId, t.saved);
    Cfg_SetInt(s, kClickMode, kClickLong);
    host::Panel panel(h);
    ASSERT_TRUE(panel.press(2094)) << panel.lastRefusal();
    ASSERT_EQ(h.messageBoxes().size(), 1u) << "one press saves once";
  });
  WithTool(prefs, t.tool, [&](host::Host&, HSettings* s) {
    EXPECT_EQ(Cfg_GetFloat(s, t.realId, -1), t.saved);
    EXPECT_EQ(Cfg_GetInt(s, kClickMode, 0), kClickLong);
  });
  // Cut the file short: it reads as missing and is written anew.
  std::vector<uint8_t> bytes = mvtest::ReadBytes(prefs.file(t.file));
  ASSERT_GT(bytes.size(), 8u);
  bytes.resize(bytes.size() / 2);
  mvtest::WriteBytes(prefs.file(t.file), bytes);
  WithTool(prefs, t.tool, [&](host::Host&, HSettings* s) {
    EXPECT_EQ(Cfg_GetFloat(s, t.realId, -1), t.factory);
    EXPECT_EQ(Cfg_GetInt(s, kClickMode, 0), kClickShort);
  });
  EXPECT_GT(mvtest::ReadBytes(prefs.file(t.file)).size(), bytes.size()) << "rewritten whole";
}

// ===== Nothing left behind =================================================

/// The tool's previews and creations (a free drag and a preset, with a
/// reference that has a child) leave nothing behind when the module unloads.
inline void ExpectPreviewsAndCreationsLeaveNothingBehind(int32_t tool) {
  mvtest::TempPrefs prefs;
  host::Host h(mvtest::OptionsFor(prefs));
  ASSERT_TRUE(h.load(host::builtModulePath()));
  {
    mvtest::TableScope scope(h.table());
    host::Events events(h);
    host::Panel panel(h);
    host::SceneQuery query(h);
    HView* view = h.activeView();
    const auto at = [&](HVec3 p, bool press) {
      const HVec3 s = host::views::worldToScreen(view, p);
      events.hover(s.x, s.y);
      events.redraw();
      if (press) events.press(s.x, s.y);
      events.redraw();
    };
    // A reference with a child: measured and drawn as one joined object.
    HNode* ref = query.addObject(kPolygonType, "Ref");
    host::views::setPolygonObject(ref, {{0, 0, 0}, {100, 0, 0}, {100, 0, 100}, {0, 80, 100}}, {{0, 1, 2, 3}});
    HNode* kid = Obj_New(kPolygonType);
    host::views::setPolygonObject(kid, {{0, 0, 0}, {50, 0, 0}, {50, 50, 0}}, {{0, 1, 2, 2}});
    Doc_AddObject(h.document(), kid, ref, nullptr, 0);
    HMat m = query.globalMatrix(ref);
    m.off = {900, 0, 400};
    Obj_SetGlobalMatrix(ref, &m);

    {
      ASSERT_TRUE(h.selectTool(tool));
      ASSERT_TRUE(panel.set(kSnapEnable, false)) << panel.lastRefusal();
      if (tool == kInstance) {
        ASSERT_TRUE(panel.setLink(kRef, ref)) << panel.lastRefusal();
      }
      HSettings* s = h.toolSettings(tool);
      Cfg_SetInt(s, kDragMode, kDragFree);
      Cfg_SetInt(s, kClickMode, kClickShort);
      at({0, 0, 0}, true);
      at({200, 0, 100}, true);
      at({200, 50, 100}, true);
      Cfg_SetInt(s, kDragMode, kDragCentre);
      Cfg_SetBool(s, kPresetSize, true);
      at({-200, 0, 0}, true);
      h.deselectTool();
    }
    EXPECT_EQ(query.objects().size(), 2u + 2u) << "the reference, its child and the two objects made";
  }
  mvtest::ExpectCleanUnload(h);
}

// ===== The example sessions ================================================

/// The places "at (x, y, z)" of the runner's lines for created objects of a type.
inline std::vector<HVec3> CreatedAt(const std::string& printed, int32_t type) {
  std::vector<HVec3> out;
  std::istringstream lines(printed);
  const std::string mark = "# type " + std::to_string(type) + " at (";
  for (std::string line; std::getline(lines, line);) {
    const size_t at = line.find(mark);
    if (line.rfind("created ", 0) != 0 || at == std::string::npos) continue;
    HVec3 p{};
    char comma = 0;
    std::istringstream numbers(line.substr(at + mark.size()));
    if (numbers >> p.x >> comma >> p.y >> comma >> p.z) out.push_back(p);
  }
  return out;
}

/// The tool's example session runs and makes its objects at the places,
/// in order.
inline void ExpectSessionMakesItsObjects(const char* session, int32_t type, const std::vector<HVec3>& places) {
  const struct {
    const char* session;
    int32_t type;
    const std::vector<HVec3>& places;
  } ex{session, type, places};
  SCOPED_TRACE(ex.session);
  mvtest::TempPrefs dir;
  const mvtest::ExampleRun run = mvtest::ReplayExample(ex.session, dir);
  EXPECT_EQ(run.code, 0) << run.errors;
  const std::vector<HVec3> made = CreatedAt(run.printed, ex.type);
  ASSERT_EQ(made.size(), ex.places.size()) << run.printed;
  for (size_t i = 0; i < made.size(); ++i) ExpectVec(made[i], ex.places[i], 1e-3);
  EXPECT_TRUE(std::filesystem::is_regular_file(run.out + "/scene.json"));
}

}  // namespace placementroad
