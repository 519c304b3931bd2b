// The free polygon tool's axis HUD, shown while qualifier 2 is held: three
// axis lines from a centre anchored under the mouse, three plane squares
// between pairs of tips, a handle at each tip, the offset labels and the
// drag gesture.
//
// Index
//   1. Hover: anchor, hit test, leaving the HUD
//   2. Drawing: the HUD, then the cursor, labels and gesture
//   3. Clicks: switches, the offset dialog, the gesture to the dialogs
//
// The drawing stores the world positions of the tips, corners and labels;
// the hover hit-tests exactly these, so what is drawn and what can be hit
// always agree.
//
//   hit code      element             click
//   30            centre              OffsetEnable flips
//   1 / 3 / 7     X / Y / Z shaft     that axis's enable flips
//   100/200/300   tip or offset label the offset dialog of that axis
//   150/160/170   XY / YZ / XZ square two axes on and the third off, or the reverse
#include <array>
#include <cmath>

#include "hostapi/calls.h"
#include "hostapi/ids.h"
#include "hostapi/values.h"
#include "freepoly/mvfreepoly.h"
#include "freepoly/mvfreepoly_geometry.h"
#include "core/mvgeometry.h"
#include "core/mvdrawkit.h"
#include "core/mvhostids.h"
#include "core/mvids.h"
#include "core/mvsolid.h"

int32_t MVfreeP::PlaneHandleToggleXY = 0;
int32_t MVfreeP::PlaneHandleToggleYZ = 0;
int32_t MVfreeP::PlaneHandleToggleXZ = 0;

namespace {

constexpr int32_t kHitNone = -1;
constexpr int32_t kHitCentre = 30;
constexpr int32_t kHitShaft[3] = {1, 3, 7};
constexpr int32_t kHitTip[3] = {100, 200, 300};
constexpr int32_t kHitSquare[3] = {150, 160, 170};  ///< XY, YZ, XZ

/// The enable settings and offsets of the X, Y and Z axes.
constexpr int32_t kAxisEnable[3] = {OffsetXEnable, OffsetYEnable, OffsetZEnable};
constexpr int32_t kAxisOffset[3] = {OffsetX, OffsetY, OffsetZ};
/// The two axes of each square (XY, YZ, XZ).
constexpr int32_t kSquareAxes[3][2] = {{0, 1}, {1, 2}, {0, 2}};

constexpr double kHudDepth = 500.0;
constexpr int32_t kHostColorHighlight = 47;
constexpr double kPerspectiveTip = 50.0;
constexpr double kParallelTip = 2.5;
constexpr double kDimetricShortening = 0.333;
constexpr double kDimmed = 0.3;
constexpr int32_t kTipHandleKind = 3;
constexpr int32_t kCursorHandleKind = 2;
constexpr int32_t kLineFlags = 0;
constexpr int32_t kHandleFlags = 0;
constexpr double kShaftWidth = 3.0;
constexpr double kThinWidth = 1.0;
constexpr double kGestureWidth = 1.5;
constexpr int32_t kLineModeNormal = 2;
constexpr int32_t kLabelColourGesture = 1;

/// Travel in pixels before a HUD drag counts as a gesture.
constexpr double kGestureThreshold = 50.0;
constexpr double kDegrees = 180.0 / 3.141592653589793;
constexpr int32_t kGestureSnap = 1;
constexpr int32_t kGestureUp = 2;
constexpr int32_t kGestureDown = 3;
constexpr int32_t kGestureOption = 4;
/// Kind of the two tool windows the gesture opens, and their sub-IDs.
constexpr int32_t kToolWindowKind = 21;
constexpr int32_t kSnapDialogSubId = 0;
constexpr int32_t kOptionDialogSubId = 1;

const Vector3 kRed{1, 0, 0};
const Vector3 kOrange{1, 0.5, 0.3};
const Vector3 kCursorCircle{255, 225, 0};
const Vector3 kGesturePen{1, 0, 1};

Vector3 Normalised(const Vector3& v) {
  const double l = mvgeo::Length(v);
  return l == 0.0 ? v : v * (1.0 / l);
}

/// Screen position with depth dropped.
Vector3 OnScreen(HView* view, const Vector3& p) {
  Vector3 s = FromHost(View_WorldToScreen(view, ToHost(p)));
  s.z = 0.0;
  return s;
}

using drawkit::Pen;

/// The tips first (a tip answers at once), then the shafts: the cursor in
/// the snap radius of a shaft's line and inside the ellipse around its
/// middle; among shafts the last axis that matches wins. The caller sets
/// the code to -1 first.
bool HitTestAxisHandles(HView* view, const HSettings* settings, double x, double y,
                        const std::array<Vector3, 3>& tips, const Vector3& origin, int32_t& hit) {
  const MVTOOL core;
  const Vector3 O = OnScreen(view, origin);
  const Vector3 mouse{x, y, 0.0};
  const double r = Cfg_GetInt(settings, ToolSnapRadius, 0);
  for (int32_t i = 0; i < 3; ++i) {
    if (core.PointNearCursor(settings, view, tips[i], x, y)) {
      hit = kHitTip[i];
      return true;
    }
    const Vector3 d = OnScreen(view, tips[i]) - O;
    const Vector3 u = FromHost(Math_OffsetFromLine(ToHost(O), ToHost(d), ToHost(mouse)));
    const Vector3 middle = O + d * 0.5;
    if (mvgeo::Length(u) < r && mvgeo::Length(u + mouse - middle) < mvgeo::Length(d) * 0.5) hit = kHitShaft[i];
  }
  return hit != kHitNone;
}

}  // namespace

// ===== 1. Hover =============================================================

void MVfreeP::HoverAxisHud(HDoc*, HSettings* settings, HView* view, double x, double y) {
  FreePolygonState& s = state_;
  const MVTOOL core;
  s.AxisHudHit = kHitNone;
  if (s.AxisHudAnchored == 0) s.AxisHudCenter = FromHost(View_ScreenToWorld(view, HVec3{x, y, kHudDepth}));
  s.AxisHudAnchored = 1;
  if (core.PointNearCursor(settings, view, s.AxisHudCenter, x, y)) {
    s.AxisHudHit = kHitCentre;
  } else {
    // A view along an axis can only show the square across it.
    const int32_t k = View_Projection(view);
    int32_t first = 0;
    int32_t last = 2;
    if (mvgeo::AlongY(k)) first = last = 2;
    else if (mvgeo::AlongZ(k)) first = last = 0;
    else if (mvgeo::AlongX(k)) first = last = 1;
    for (int32_t i = first; i <= last; ++i)
      if (core.PointNearCursor(settings, view, s.PlaneHandlePoints[i], x, y)) s.AxisHudHit = kHitSquare[i];
    if (s.AxisHudHit == kHitNone &&
        !HitTestAxisHandles(view, settings, x, y, s.AxisTipPoints, s.AxisHudCenter, s.AxisHudHit))
      s.AxisHudHit = kHitNone;
    // The axis the view looks along cannot be drawn along: it goes off.
    if (settings != nullptr) {
      if (mvgeo::AlongX(k)) Cfg_SetBool(settings, OffsetXEnable, false);
      if (mvgeo::AlongZ(k)) Cfg_SetBool(settings, OffsetZEnable, false);
      if (mvgeo::AlongY(k)) Cfg_SetBool(settings, OffsetYEnable, false);
    }
  }
  if (Cfg_GetBool(settings, OffsetEnable, false))
    for (int32_t i = 0; i < 3; ++i)
      if (core.PointNearCursor(settings, view, s.AxisLabelPoints[i], x, y) &&
          Cfg_GetBool(settings, kAxisEnable[i], false))
        s.AxisHudHit = kHitTip[i];
  s.GesturePoint = FromHost(View_ScreenToWorld(view, HVec3{x, y, kHudDepth}));
}

void MVfreeP::LeaveAxisHud() {
  FreePolygonState& s = state_;
  if (s.OpenToolDialog == 1) Dlg_Hide(&snapDialog_);
  if (s.OpenToolDialog == 4) Dlg_Hide(&optionDialog_);
  s.OpenToolDialog = 0;
  if (s.OffsetDialogAxis != 0) {
    // Only a running entry can be ended.
    if (Dlg_IsShown(&offsetDialog_)) ModalDlg_Finish(&offsetDialog_, 0);
    s.OffsetDialogAxis = 0;
  }
  s.AxisHudAnchored = 0;
}

// ===== 2. Drawing ===========================================================

bool MVfreeP::DrawAxisHud(HDoc* doc, HView* view, HDrawCtx* ctx, HSettings* settings) {
  if (doc == nullptr) return false;
  FreePolygonState& s = state_;
  const MVTOOL core;
  const HMat helper = View_HelperMatrix(ctx);
  View_SetTransform(view, nullptr, &helper);
  SetViewDrawInt(view, hostids::DrawParam_LineMode, kLineModeNormal);
  View_Call24(view, 0);

  // The frame: the work plane's axes, scaled to a fixed pixel length at the
  // scale point's depth.
  Matrix4x3 F = Matrix4x3::Identity();
  if (HNode* plane = Snap_WorkPlaneObject(doc)) F = FromHost(Obj_GetGlobalMatrix(plane));
  const Vector3 screen = FromHost(View_WorldToScreen(view, ToHost(s.AxisHudScalePoint)));
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  View_PixelFrame(view, &left, &top, &right, &bottom);
  const int32_t m = std::min(right - left + 1, bottom - top + 1) / 4;
  const int32_t k = View_Projection(view);
  const Vector3 a = core.ScreenToWorld(screen, view, k);
  const Vector3 b = core.ScreenToWorld(Vector3{screen.x + 0.1 * m, screen.y, screen.z}, view, k);
  const double L = 2.0 * mvgeo::Length(b - a);
  F.v1 = Normalised(F.v1) * L;
  F.v2 = Normalised(F.v2) * (k == hostids::Projection_Dimetric ? L * kDimetricShortening : L);
  F.v3 = Normalised(F.v3) * L;
  double G = kParallelTip;
  HView* active = Doc_CurrentView(doc);
  if (active != nullptr && View_Projection(active) == hostids::Projection_Perspective) {
    // Perspective: the centre lies at a fixed depth, so a fixed world length
    // keeps the HUD's screen size; the axes are the tool plane's, along
    // which the hover switches and shifts the X, Y and Z coordinates (the
    // snap plane, a surface snapped or a plane picked, is the tool plane
    // then; a linked plane or a plane mode is in the tool plane alone).
    // The tool plane's own axes at length 1: a mirrored axis keeps its
    // side, and a skewed plane's second axis is its normal in the tool plane
    // already.
    F.v1 = Normalised(s.ToolPlane.v1);
    F.v2 = Normalised(s.ToolPlane.v2);
    F.v3 = Normalised(s.ToolPlane.v3);
    G = kPerspectiveTip;
  }
  F.off = s.AxisHudCenter;

  const Vector3 tipLocal[3] = {{G, 0, 0}, {0, G, 0}, {0, 0, G}};
  const Vector3 cornerLocal[3] = {{G, G, 0}, {0, G, G}, {G, 0, G}};
  const Vector3 highlight = FromHost(Sys_HostColor(kHostColorHighlight));
  bool on[3];
  Vector3 colour[3];
  for (int32_t i = 0; i < 3; ++i) {
    on[i] = Cfg_GetBool(settings, kAxisEnable[i], false);
    Vector3 c{};
    (i == 0 ? c.x : i == 1 ? c.y : c.z) = on[i] ? 1.0 : kDimmed;
    colour[i] = c;
    if (s.AxisHudHit == kHitShaft[i]) colour[i] = highlight;
  }
  for (int32_t q = 0; q < 3; ++q)
    if (s.AxisHudHit == kHitSquare[q]) colour[kSquareAxes[q][0]] = colour[kSquareAxes[q][1]] = highlight;

  SetViewDrawReal(view, hostids::DrawParam_LineWidth, kShaftWidth);
  for (int32_t i = 0; i < 3; ++i) {
    s.PlaneHandlePoints[i] = ApplyToPoint(F, cornerLocal[i]);
    s.AxisTipPoints[i] = ApplyToPoint(F, tipLocal[i]);
    s.AxisLabelPoints[i] = s.AxisTipPoints[i];
    if (s.AxisHudHit == kHitCentre) colour[i] = highlight;
    Pen(view, colour[i]);
    View_DrawLine(view, ToHost(s.AxisHudCenter), ToHost(s.AxisTipPoints[i]), kLineFlags);
  }

  SetViewDrawReal(view, hostids::DrawParam_LineWidth, kThinWidth);
  for (int32_t q = 0; q < 3; ++q) {
    const int32_t i = kSquareAxes[q][0];
    const int32_t j = kSquareAxes[q][1];
    Vector3 pen{};
    if (s.AxisHudHit == kHitSquare[q]) {
      pen = highlight;
    } else {
      (q == 0 ? pen.x : q == 1 ? pen.y : pen.z) = on[i] && on[j] ? 1.0 : kDimmed;
    }
    Pen(view, pen);
    View_DrawLine(view, ToHost(s.AxisTipPoints[i]), ToHost(s.PlaneHandlePoints[q]), kLineFlags);
    View_DrawLine(view, ToHost(s.AxisTipPoints[j]), ToHost(s.PlaneHandlePoints[q]), kLineFlags);
    Pen(view, s.AxisHudHit == kHitTip[q] ? highlight : kOrange);
    View_DrawHandle2D(view, View_WorldToScreen(view, ToHost(s.AxisTipPoints[q])), kTipHandleKind);
  }
  return true;
}

void MVfreeP::DrawHudOverlay(HSettings* settings, HView* view) {
  const FreePolygonState& s = state_;
  const MVTOOL core;
  SetViewDrawInt(view, hostids::DrawParam_LineMode, kLineModeNormal);
  SetViewDrawReal(view, hostids::DrawParam_LineWidth, kThinWidth);
  Pen(view, kCursorCircle);
  const HVec3 cursor = View_WorldToScreen(view, ToHost(s.GesturePoint));
  View_DrawCircle2D(view, mvgeo::TruncToPixel(cursor.x), mvgeo::TruncToPixel(cursor.y),
                    Cfg_GetInt(settings, ToolSnapRadius, 0));
  Pen(view, kRed);
  View_DrawHandle(view, ToHost(s.GesturePoint), kCursorHandleKind, kHandleFlags);

  if (Cfg_GetBool(settings, OffsetEnable, false)) {
    for (int32_t i = 0; i < 3; ++i) {
      if (!Cfg_GetBool(settings, kAxisEnable[i], false)) continue;
      hostapi::Text text(" ");
      hostapi::Text number;
      Txt_FromFloat(Cfg_GetFloat(settings, kAxisOffset[i], 0.0), -1, -1, false, '0', number.get());
      Txt_Insert(text.get(), text.length(), number.get());
      const hostapi::Text space(" ");
      Txt_Insert(text.get(), text.length(), space.get());
      core.DrawColoredLabel(text, s.AxisLabelPoints[i], s.LabelOffset, view, s.AxisHudHit);
    }
  }

  if (s.GestureDirection != kHitNone) {
    Pen(view, kGesturePen);
    SetViewDrawReal(view, hostids::DrawParam_LineWidth, kGestureWidth);
    View_DrawLine2D(view, ToHost(s.GestureStart), ToHost(OnScreen(view, s.GesturePoint)));
    const char* label = s.GestureDirection == kGestureSnap     ? "Snap Setting  "
                        : s.GestureDirection == kGestureOption ? "Option Setting  "
                                                               : nullptr;
    if (label != nullptr)
      core.DrawColoredLabel(hostapi::Text(label), s.GesturePoint, s.LabelOffset, view, kLabelColourGesture);
  }
}

// ===== 3. Clicks ============================================================

bool MVfreeP::HudClick(HSettings* settings, HView* view, HWindow* window, double x, double y, int32_t dragButton) {
  FreePolygonState& s = state_;
  const auto flip = [&](int32_t id) { Cfg_SetBool(settings, id, !Cfg_GetBool(settings, id, false)); };
  const auto square = [&](int32_t& toggle, int32_t a, int32_t b, int32_t other) {
    toggle = toggle != 0 ? 0 : 1;
    Cfg_SetBool(settings, a, toggle != 0);
    Cfg_SetBool(settings, b, toggle != 0);
    Cfg_SetBool(settings, other, toggle == 0);
  };
  if (settings != nullptr) {
    switch (s.AxisHudHit) {
      case kHitCentre: flip(OffsetEnable); break;
      case 1: flip(OffsetXEnable); break;
      case 3: flip(OffsetYEnable); break;
      case 7: flip(OffsetZEnable); break;
      case 150: square(PlaneHandleToggleXY, OffsetXEnable, OffsetYEnable, OffsetZEnable); break;
      case 160: square(PlaneHandleToggleYZ, OffsetZEnable, OffsetYEnable, OffsetXEnable); break;
      case 170: square(PlaneHandleToggleXZ, OffsetZEnable, OffsetXEnable, OffsetYEnable); break;
      case 100:
      case 200:
      case 300: {
        const int32_t axis = s.AxisHudHit / 100;
        if (s.OffsetDialogAxis != 0 && s.OffsetDialogAxis != axis && Dlg_IsShown(&offsetDialog_))
          ModalDlg_Finish(&offsetDialog_, 0);
        offsetDialog_.OffsetAxis = axis;
        ModalDlg_Run(&offsetDialog_, -1, -1, 0, 0);
        s.OffsetDialogAxis = axis;
        break;
      }
      default: break;
    }
  }

  // The drag gesture: far enough to the right opens the snap settings, to
  // the left the options; up and down open nothing.
  s.GestureDirection = kHitNone;
  s.GestureStart = Vector3{x, y, 0.0};
  Win_BeginMouseDrag(window, dragButton, x, y, DragLoopFlags);
  double dx = 0.0;
  double dy = 0.0;
  hostapi::Settings channels;
  while (Win_PollMouseDrag(window, &dx, &dy, channels.get()) == DragPollContinues) {
    x += dx;
    y += dy;
    s.GesturePoint = FromHost(View_ScreenToWorld(view, HVec3{x, y, kHudDepth}));
    const Vector3 travel{x - s.GestureStart.x, y - s.GestureStart.y, 0.0};
    const double r = mvgeo::Length(travel);
    if (r > kGestureThreshold) {
      const double theta = freepoly::SignedAngleXY(travel, Vector3{1, 0, 0}, Matrix4x3::Identity()) * kDegrees;
      if (theta > -45.0 && theta < 45.0) s.GestureDirection = kGestureSnap;
      else if (theta > 45.0 && theta < 135.0) s.GestureDirection = kGestureUp;
      else if (theta > -135.0 && theta < -45.0) s.GestureDirection = kGestureDown;
      else s.GestureDirection = kGestureOption;
    }
    Sys_RedrawViews(ToolRedrawFlags, 0);
  }
  if (Win_EndMouseDrag(window) == DragEndReleased) {
    if (s.GestureDirection == kGestureSnap) {
      snapDialog_.SnapDirtyTarget = &s.SnapSettingsDirty;
      Dlg_Show(&snapDialog_, kToolWindowKind, PluginId_FreePolygon, mvgeo::TruncToPixel(x), mvgeo::TruncToPixel(y),
               0, 0, kSnapDialogSubId);
      s.OpenToolDialog = 1;
    } else if (s.GestureDirection == kGestureOption) {
      optionDialog_.DrawStageCopy = s.DrawStage;
      optionDialog_.ArcTypeTarget = &s.ArcType;
      Dlg_Show(&optionDialog_, kToolWindowKind, PluginId_FreePolygon, mvgeo::TruncToPixel(x),
               mvgeo::TruncToPixel(y), 0, 0, kOptionDialogSubId);
      s.OpenToolDialog = 4;
    }
    s.GestureDirection = kHitNone;
  }
  Sys_PostUpdate(UpdateEventFlags);
  return true;
}
