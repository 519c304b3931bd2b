// Small drawing steps of the placement tools (null, camera/light, fitting):
// pen and handle, line, the view's drawing parameters, the helper
// transform, and the qualifier sample. One line each; kept together so the
// tools state what they draw, not how a host call is spelled.
#pragma once

#include <cstdint>

#include "hostapi/calls.h"
#include "hostapi/values.h"
#include "core/mvids.h"
#include "core/mvtool.h"

namespace drawkit {

inline constexpr Vector3 Green{0.0, 1.0, 0.0};
inline constexpr Vector3 Red{1.0, 0.0, 0.0};
inline constexpr Vector3 Cyan{0.0, 1.0, 1.0};
inline constexpr Vector3 Blue{0.0, 0.0, 1.0};
inline constexpr Vector3 Yellow{1.0, 1.0, 0.0};

/// Draw flags that ask the tool to draw (bit value 2), and the answer of a
/// tool draw that drew.
inline constexpr int32_t DrawFlagsNeedTool = 2;
inline constexpr int32_t DrawAnswerDone = 3;
/// The view's drawing parameters the tools set: 1000 line width, 2 line mode.
inline constexpr int32_t DrawParamLineWidth = 1000;
inline constexpr int32_t DrawParamLineMode = 2;
inline constexpr int32_t LineModePreview = 0;
inline constexpr int32_t LineModeNormal = 2;

inline void Pen(HView* view, const Vector3& rgb) { View_SetPen(view, ToHost(rgb), 0); }
inline void HandleAt(HView* view, const Vector3& p) { View_DrawHandle(view, ToHost(p), HandleKind_Point, 0); }
inline void LineBetween(HView* view, const Vector3& a, const Vector3& b) {
  View_DrawLine(view, ToHost(a), ToHost(b), 0);
}

inline void DrawParamInt(HView* view, int32_t id, int32_t value) {
  hostapi::Variant v;
  Var_SetInt(v.get(), value);
  View_SetDrawParam(view, id, v.get());
}
inline void DrawParamReal(HView* view, int32_t id, double value) {
  hostapi::Variant v;
  Var_SetFloat(v.get(), value);
  View_SetDrawParam(view, id, v.get());
}
inline void HelperTransform(HView* view, HDrawCtx* ctx) {
  const HMat helper = View_HelperMatrix(ctx);
  View_SetTransform(view, nullptr, &helper);
}

/// The rubber bands of a three-point work-plane pick: the points taken so
/// far as handles, lines from the first to the second and to the cursor.
inline void PlanePickBands(HView* view, const PlanePickFields& pick, const Vector3& cursor) {
  const Vector3* p = pick.PlanePoints;
  if (pick.PlanePickState != 1 && pick.PlanePickState != 2) return;
  Pen(view, Cyan);
  HandleAt(view, p[0]);
  if (pick.PlanePickState == 2) HandleAt(view, p[1]);
  Pen(view, Blue);
  if (pick.PlanePickState == 2) LineBetween(view, p[0], p[1]);
  LineBetween(view, p[0], cursor);
}

/// The keyboard qualifier value ('ipqa' of 'keyb'); compared by equality.
inline int32_t QualifierValue() {
  hostapi::Settings channel;
  Sys_SampleInputChannel(hostapi::KeyboardDevice, hostapi::InputQualifierKey, channel.get());
  return Cfg_GetInt(channel.get(), hostapi::InputQualifierKey, 0);
}

/// Puts the tools' status text into a hover's cursor-info container (none
/// for a press's hover step). The host's skip probe ('cirm') never gets
/// here: the hover slot answers it at once (ToolContractBase).
inline void HoverStatus(HSettings* info) {
  if (info == nullptr) return;
  hostapi::Text status;
  Res_Text(StrToolStatus, status.get());
  Cfg_SetText(info, hostapi::CursorInfoTextKey, status.get());
}

}  // namespace drawkit
