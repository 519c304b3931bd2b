// The loaded module driven as a user drives a solid drag tool: choose the
// tool and its modes, put values into its settings, hover, click and drag at
// world points on the default work plane (projected to the active view's
// pixels), then find the objects it made. Shared by the end-to-end tests of
// the drag tools; the cases themselves stay in each test file.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/dialogs.h"
#include "host/events.h"
#include "host/views.h"
#include "hostapi/calls.h"
#include "hostapi/values.h"
#include "support/host_fixture.h"
#include "support/settings_support.h"

namespace mvtest {

/// One value put into a tool's settings before the clicks.
struct ToolSetting {
  enum class Kind { Real, Int, Bool } kind;
  int32_t id;
  double value;
};
inline ToolSetting RealSetting(int32_t id, double v) { return {ToolSetting::Kind::Real, id, v}; }
inline ToolSetting IntSetting(int32_t id, int32_t v) { return {ToolSetting::Kind::Int, id, static_cast<double>(v)}; }
inline ToolSetting BoolSetting(int32_t id, bool v) { return {ToolSetting::Kind::Bool, id, v ? 1.0 : 0.0}; }

/// Writes one value with the setter of its kind.
inline void Store(HSettings* s, const ToolSetting& v) {
  switch (v.kind) {
    case ToolSetting::Kind::Real: Cfg_SetFloat(s, v.id, v.value); break;
    case ToolSetting::Kind::Int: Cfg_SetInt(s, v.id, static_cast<int32_t>(v.value)); break;
    case ToolSetting::Kind::Bool: Cfg_SetBool(s, v.id, v.value != 0); break;
  }
}
/// Expects the value with the getter of its kind.
inline void ExpectStored(const HSettings* s, const ToolSetting& v) {
  SCOPED_TRACE(v.id);
  switch (v.kind) {
    case ToolSetting::Kind::Real: EXPECT_EQ(Cfg_GetFloat(s, v.id, -1), v.value); break;
    case ToolSetting::Kind::Int: EXPECT_EQ(Cfg_GetInt(s, v.id, -1), static_cast<int32_t>(v.value)); break;
    case ToolSetting::Kind::Bool: EXPECT_EQ(Cfg_GetBool(s, v.id, v.value == 0), v.value != 0); break;
  }
}

/// The tolerance of every coordinate and size these checks compare.
constexpr double kRoadTolerance = 1e-6;

inline double Det(const HMat& m) {
  return m.v1.x * (m.v2.y * m.v3.z - m.v2.z * m.v3.y) - m.v1.y * (m.v2.x * m.v3.z - m.v2.z * m.v3.x) +
         m.v1.z * (m.v2.x * m.v3.y - m.v2.y * m.v3.x);
}
inline double Len(const HVec3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

inline void ExpectVec(const HVec3& got, const HVec3& want, double tol = kRoadTolerance) {
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
  EXPECT_NEAR(got.z, want.z, tol);
}

/// One parameter expected on a created object.
struct ObjectParam {
  enum class Kind { Scalar, Integer, Boolean, Vector } kind;
  int32_t id;
  HVec3 value;  ///< x alone for the scalar kinds
};
inline ObjectParam RealParam(int32_t id, double v) { return {ObjectParam::Kind::Scalar, id, {v, 0, 0}}; }
inline ObjectParam IntParam(int32_t id, int32_t v) {
  return {ObjectParam::Kind::Integer, id, {static_cast<double>(v), 0, 0}};
}
inline ObjectParam BoolParam(int32_t id, bool v) { return {ObjectParam::Kind::Boolean, id, {v ? 1.0 : 0.0, 0, 0}}; }
inline ObjectParam VectorParam(int32_t id, HVec3 v) { return {ObjectParam::Kind::Vector, id, v}; }

/// Each parameter written on the object with its value.
inline void ExpectParams(HNode* n, const std::vector<ObjectParam>& params) {
  HSettings* s = Node_GetSettings(n);
  for (const ObjectParam& p : params) {
    SCOPED_TRACE(p.id);
    ASSERT_TRUE(Cfg_HasKey(s, p.id)) << "parameter written";
    switch (p.kind) {
      case ObjectParam::Kind::Integer: EXPECT_EQ(Cfg_GetInt(s, p.id, -1), static_cast<int32_t>(p.value.x)); break;
      case ObjectParam::Kind::Scalar: EXPECT_NEAR(Cfg_GetFloat(s, p.id, -1), p.value.x, kRoadTolerance); break;
      case ObjectParam::Kind::Boolean: EXPECT_EQ(Cfg_GetBool(s, p.id, false), p.value.x != 0); break;
      case ObjectParam::Kind::Vector: ExpectVec(Cfg_GetVector(s, p.id), p.value); break;
    }
  }
}

/// The object's matrix: the lengths of its axes (the scale the dragged box
/// implies), its offset, and never inside out.
inline void ExpectFrame(HNode* n, HVec3 axisLengths, HVec3 centre) {
  const HMat m = Obj_GetGlobalMatrix(n);
  EXPECT_NEAR(Len(m.v1), axisLengths.x, kRoadTolerance);
  EXPECT_NEAR(Len(m.v2), axisLengths.y, kRoadTolerance);
  EXPECT_NEAR(Len(m.v3), axisLengths.z, kRoadTolerance);
  ExpectVec(m.off, centre);
  EXPECT_GT(Det(m), 0.0);
}

class SolidToolRoad : public LoadedModule {
 protected:
  static constexpr int32_t kDragModeId = 2007;
  static constexpr int32_t kClickModeId = 2049;
  static constexpr int32_t kPresetSizeId = 2017;

  HSettings* settings() { return host_.toolSettings(tool_); }

  /// Selects the tool with the drag and click modes and the preset size.
  void select(int32_t tool, int32_t dragMode, int32_t clickMode, bool preset = false) {
    tool_ = tool;
    ASSERT_TRUE(host_.selectTool(tool));
    Cfg_SetInt(settings(), kDragModeId, dragMode);
    Cfg_SetInt(settings(), kClickModeId, clickMode);
    Cfg_SetBool(settings(), kPresetSizeId, preset);
  }
  void apply(const std::vector<ToolSetting>& values) {
    for (const ToolSetting& v : values) Store(settings(), v);
  }

  HVec3 screen(HVec3 world) { return host::views::worldToScreen(view_, world); }
  void hover(HVec3 world) {
    const HVec3 s = screen(world);
    events_.hover(s.x, s.y);
  }
  /// Hover at the point, then a plain click there; answers the mouse slot.
  bool click(HVec3 world) {
    const HVec3 s = screen(world);
    events_.hover(s.x, s.y);
    return events_.press(s.x, s.y);
  }
  /// Hover at a, press there and drag to b in a few steps (with `abort`,
  /// the drag is cancelled before its release).
  void drag(HVec3 a, HVec3 b, bool abort = false) {
    const HVec3 sa = screen(a);
    const HVec3 sb = screen(b);
    events_.hover(sa.x, sa.y);
    host::Gesture g = host::Gesture::line(sa.x, sa.y, sb.x, sb.y, 4);
    g.abort = abort;
    events_.press(sa.x, sa.y, g);
  }

  /// Every object of the type in the document, depth first.
  std::vector<HNode*> ofType(int32_t type) {
    std::vector<HNode*> out;
    collect(Doc_FirstObject(doc_), type, out);
    return out;
  }
  /// The one object of the type, or null (with a failure).
  HNode* only(int32_t type) {
    const std::vector<HNode*> all = ofType(type);
    EXPECT_EQ(all.size(), 1u) << "objects of type " << type;
    return all.size() == 1 ? all[0] : nullptr;
  }
  /// An empty document: earlier objects would catch the snapping.
  void clearScene() {
    while (HNode* n = Doc_FirstObject(doc_)) {
      Node_Remove(n);
      Node_FreeAndClear(&n);
    }
  }
  /// Empties the scene, then hovers and presses each click in turn; nothing
  /// of the type may exist before the last click.
  void clickOnEmptyScene(int32_t type, const std::vector<HVec3>& clicks) {
    clearScene();
    for (size_t i = 0; i < clicks.size(); ++i) {
      if (i + 1 == clicks.size()) {
        EXPECT_TRUE(ofType(type).empty()) << "nothing before the last click";
      }
      click(clicks[i]);
    }
  }
  /// A live size text (2045-2047) as a number.
  double liveSize(int32_t id) {
    hostapi::Text t;
    Cfg_GetText(settings(), id, t.get());
    return std::stod(t.str());
  }
  /// The interaction state of the selected tool.
  const ToolInteractionState& state() { return StateOf(DragTool(host_, tool_)); }

  host::Events events_{host_};
  host::Dialogs dialogs_{host_};
  int32_t tool_ = 0;

 private:
  void collect(HNode* n, int32_t type, std::vector<HNode*>& out) {
    for (; n != nullptr; n = Node_Next(n)) {
      if (Node_GetType(n) == type) out.push_back(n);
      collect(Node_FirstChild(n), type, out);
    }
  }
};

}  // namespace mvtest
