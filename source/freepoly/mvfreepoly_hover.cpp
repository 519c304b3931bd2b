// The free polygon tool's hover and viewport drawing.
//
// Index
//   1. Hover: qualifiers, snapping, dispatch by stage
//   2. Drawing stage: constraints and the live outline strip
//   3. Extruding stage: the cap height
//   4. Drawing: rubber bands, strip, extrusion guide, plane pick
//   5. Arc previews: the arc point lists
//
// The hover does the live work: it snaps the cursor, applies the Distance,
// Angle and per-axis offset constraints to the point the next click places,
// keeps the outline strip mitred against the segment under the cursor (in
// the object itself) and raises the cap of a solid. The drawing shows what
// the hover left and generates the arc that is on screen, which the arc's
// final click builds.
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "hostapi/calls.h"
#include "hostapi/ids.h"
#include "hostapi/values.h"
#include "freepoly/mvfreepoly.h"
#include "freepoly/mvfreepoly_geometry.h"
#include "core/mvdrawkit.h"
#include "core/mvgeometry.h"
#include "core/mvheightdialog.h"
#include "core/mvhostids.h"
#include "core/mvids.h"

namespace {

constexpr int32_t kElementPoints = 5600;
constexpr int32_t kLineFlags = 0;
constexpr int32_t kHandleFlags = 0;
constexpr int32_t kDrawFlagVisible = 2;
constexpr int32_t kDrawAnswer = 3;
constexpr double kLineWidthFreePoly = 1.2;
constexpr int32_t kLineModeNormal = 2;
/// The height quantising rounds up past this many units, whatever the step.
constexpr int32_t kQuantizeThreshold = 50;

const Vector3 kGreen{0, 1, 0};
const Vector3 kRed{1, 0, 0};
const Vector3 kCyan{0, 1, 1};
const Vector3 kBlue{0, 0, 1};

using mvgeo::GlobalOf;
using mvgeo::Inverse;

/// An object point as the object holds it, in its own coordinates.
Vector3 ObjectPoint(HNode* object, int32_t index) {
  const auto* pts = static_cast<const HVec3*>(Obj_ElementDataRead(object, kElementPoints));
  if (pts == nullptr || index < 0 || index >= Obj_ElementCount(object, kElementPoints)) return Vector3{};
  return FromHost(pts[index]);
}

Vector3 WorldPoint(HNode* object, const Matrix4x3& g, int32_t index) {
  return ApplyToPoint(g, ObjectPoint(object, index));
}

using drawkit::Pen;
void Handle(HView* view, const Vector3& p) { View_DrawHandle(view, ToHost(p), HandleKind_Point, kHandleFlags); }
void Line(HView* view, const Vector3& a, const Vector3& b) {
  View_DrawLine(view, ToHost(a), ToHost(b), kLineFlags);
}

/// The plane height h rounded to the grid spacing g (read as an integer):
/// whole steps, one more when the integer height's remainder exceeds the
/// fixed threshold. A spacing below 1 leaves h as measured.
double QuantizedHeight(double h, int32_t g) {
  if (h == 0.0 || g < 1 || !std::isfinite(h)) return h;
  double q = std::floor(std::abs(h / g));
  const double truncated = std::trunc(h);
  if (std::abs(truncated) < 2147483647.0 && std::abs(static_cast<int64_t>(truncated) % g) > kQuantizeThreshold)
    q += 1.0;
  const double H = q * g;
  return h < 0.0 ? -H : H;
}

/// The points are the same to the bit (a zero's sign included).
bool SameBits(const Vector3& a, const Vector3& b) {
  return std::bit_cast<uint64_t>(a.x) == std::bit_cast<uint64_t>(b.x) &&
         std::bit_cast<uint64_t>(a.y) == std::bit_cast<uint64_t>(b.y) &&
         std::bit_cast<uint64_t>(a.z) == std::bit_cast<uint64_t>(b.z);
}

}  // namespace

// ===== 1. Hover =============================================================

bool MVfreeP::HoverStep(HDoc* doc, HSettings* settings, HView* view, double x, double y, HSettings* info) {
  FollowDocument(doc, settings, view, x, y);
  if (info != nullptr) {
    hostapi::Text status;
    Res_Text(StrToolStatus, status.get());
    Cfg_SetText(info, hostapi::CursorInfoTextKey, status.get());
  }
  hostapi::Settings channel;
  Sys_SampleInputChannel(hostapi::KeyboardDevice, hostapi::InputQualifierKey, channel.get());
  const int32_t q = Cfg_GetInt(channel.get(), hostapi::InputQualifierKey, 0);
  state_.HeightDialogRequested = 0;
  state_.CombineRequested = 0;
  state_.AxisHudShown = 0;
  state_.OffsetOriginPoint = {};
  // By equality: several keys together request nothing.
  switch (q) {
    case QualifierCombine: state_.CombineRequested = 1; break;
    case QualifierAngleSnap: state_.AxisHudShown = 1; break;
    case QualifierHeightDialog:
      state_.HeightDialogRequested = 1;
      if (state_.DrawStage == DrawExtruding && !Dlg_IsShown(&heightDialog_)) {
        heightDialog_.Bind(
            state_.ToolPlane, [this] { return state_.ExtrudeBasePoint(); }, &state_.ExtrudeTopPoint,
            &state_.CursorPoint, &state_.HeightDialogChanged, &state_.HeightDialogConfirmed);
        OpenHeightPopup(&heightDialog_, PluginId_FreePolygon, x, y);
      }
      break;
    default: break;
  }
  // What the extrusion's hover snaps to is the cap as the closing click
  // left it, before the snap engine takes the document.
  if (state_.HeightDialogRequested == 0 && state_.AxisHudShown == 0 && !PutCapBack(doc)) return false;

  const MVTOOL core;
  if (state_.SnapSettingsDirty != 0) {
    core.PushSnapSettings(doc, settings);
    if (doc == nullptr || !core.PushSnapFlags(doc, settings)) return false;
    state_.SnapSettingsDirty = 0;
    Sys_PostUpdate(UpdateEventFlags);
  }
  // What the stage's hover snaps to and joins is the strip as its clicks
  // placed it, before the snap engine takes the document.
  if (state_.HeightDialogRequested == 0 && state_.AxisHudShown == 0 && !PutStripEndBack(doc, settings)) return false;
  if (state_.SnapEngine == nullptr) state_.SnapEngine = Snap_New();
  if (state_.SnapEngine == nullptr) return false;
  if (!Snap_Init(state_.SnapEngine, doc, view, 0)) return false;

  // The height popup and the axis HUD hold the cursor where it is.
  if (state_.HeightDialogRequested == 0 && state_.AxisHudShown != 0) HoverAxisHud(doc, settings, view, x, y);
  if (state_.HeightDialogRequested == 0 && state_.AxisHudShown == 0) {
    switch (state_.DrawStage) {
      case DrawIdle:
        // In plane mode Surface the drawing starts on the face under the
        // pointer now, not on the one the snap before found.
        if (doc != nullptr) {
          core.TakeIdlePoint(doc, view, settings, state_.PlanePick.PlanePicked, state_.SnapPlane, state_.SnapHitMode,
                             state_.ToolPlane, x, y, state_.CursorPoint, [&] {
                               state_.CursorPoint = core.SnapCursorPoint(
                                   doc, settings, view, state_.SnapEngine, x, y, state_.ToolPlane, state_.SnapHitMode,
                                   DrawIdle, state_.CursorPoint, state_.ExtrudeBasePoint(), state_.ExtrudeNormal,
                                   state_.PlanePick.PlanePickActive, state_.SnapPlane, state_.SnappedMouseX,
                                   state_.SnappedMouseY);
                             });
        }
        break;
      case DrawDrawing:
        if (!HoverDrawing(doc, settings, view, x, y, Shape(doc))) return false;
        break;
      case DrawExtruding:
        if (!HoverExtruding(doc, settings, view, x, y, info)) return false;
        break;
    }
    // The dialogs the HUD opened live only while its qualifier is held.
    LeaveAxisHud();
  }
  return true;
}

// ===== 2. Drawing stage =====================================================

bool MVfreeP::HoverDrawing(HDoc* doc, HSettings* settings, HView* view, double x, double y, HNode* shape) {
  FreePolygonState& s = state_;
  if (shape == nullptr) {
    ResetToolState();
    return false;
  }
  const MVTOOL core;
  const bool outline = Cfg_GetInt(settings, PolygonMode, PolygonModePlane) == PolygonModeOutline;
  // A point with no snap hit lies on the plane through the start of the
  // piece being drawn: an outline's last corner as the object holds it, at
  // every hover alike (FirstPoint is that corner only once a hover after
  // the click has read it).
  Vector3 pieceStart = s.FirstPoint;
  if (outline) {
    Vector3 before;
    freepoly::LastPlacedEdge(shape, true, freepoly::SideCode(Cfg_GetInt(settings, WidthAlign, WidthAlignCenter)),
                             before, pieceStart);
  }
  s.PendingPoint = core.SnapCursorPoint(doc, settings, view, s.SnapEngine, x, y, s.ToolPlane, s.SnapHitMode,
                                        DrawDrawing, pieceStart, s.ExtrudeBasePoint(), s.ExtrudeNormal, 0, s.SnapPlane,
                                        s.SnappedMouseX, s.SnappedMouseY);
  s.BaseStartPoint = s.CursorPoint;
  // A polygon whose corners an undo took back has no corner to measure
  // from: its next corner is a first one, placed as the pointer gives it.
  const bool corners = outline || Obj_ElementCount(shape, kElementPoints) > 0;
  const bool distance = corners && Cfg_GetBool(settings, DistanceEnable, false);
  const bool angle = corners && Cfg_GetBool(settings, AngleEnable, false);
  if (distance)
    s.PendingPoint = freepoly::PointTowardTarget(s.PendingPoint, s.PreviousPoint, s.ToolPlane,
                                                 Cfg_GetFloat(settings, DistanceValue, 0.0));
  if (angle) {
    const double step = Cfg_GetFloat(settings, AngleValue, 0.0);
    if (Cfg_GetInt(settings, AngleReference, AngleReferenceGlobal) == AngleReferenceGlobal) {
      Vector3 p = s.PendingPoint;
      s.PendingPoint = core.SnapAngle(p, s.PreviousPoint, step, PlaneCarrier(s.ToolPlane));
    } else {
      s.PendingPoint = freepoly::SnapAngleToPreviousEdge(
          s.PendingPoint, step, shape, s.ToolPlane,
          Cfg_GetInt(settings, PolygonMode, PolygonModePlane) == PolygonModeOutline,
          freepoly::SideCode(Cfg_GetInt(settings, WidthAlign, WidthAlignCenter)));
    }
  }
  if (corners && !distance && !angle) {
    // Per axis: a switched-off axis keeps the previous point's coordinate,
    // an offset shifts the cursor's coordinate by a fixed amount.
    Matrix4x3 frame = s.ToolPlane;
    const Matrix4x3 P = core.ViewPlaneMatrix(doc, settings, frame);
    const Vector3 from = Local(P, s.PreviousPoint);
    const Vector3 to = Local(P, s.PendingPoint);
    const bool offsets = Cfg_GetBool(settings, OffsetEnable, false);
    const auto axis = [&](double fromC, double toC, int32_t enable, int32_t offset) {
      if (!Cfg_GetBool(settings, enable, false)) return fromC;
      return offsets ? toC + Cfg_GetFloat(settings, offset, 0.0) : toC;
    };
    s.PendingPoint = freepoly::FromPlane(
        P, Vector3{axis(from.x, to.x, OffsetXEnable, OffsetX), axis(from.y, to.y, OffsetYEnable, OffsetY),
                   axis(from.z, to.z, OffsetZEnable, OffsetZ)});
  }

  // An undo or a redo under the drawing was followed on entry.
  const int32_t n = Obj_ElementCount(shape, kElementPoints);
  const Matrix4x3 M = GlobalOf(shape);
  s.CursorPoint = s.PendingPoint;
  if (s.ArcType != 0) {
    // The arc's preview starts at the last corner as the object holds it,
    // whether or not a hover read it between the click and the arc's choice.
    if (outline) s.FirstPoint = pieceStart;
    return true;
  }
  if (!outline) {
    if (n < 3) {
      s.PointCount = n;
      if (n == 2) s.SecondPoint = WorldPoint(shape, M, 1);
    }
    return true;
  }
  return HoverOutline(settings, view, x, y, shape, n);
}

bool MVfreeP::HoverOutline(HSettings* settings, HView* view, double x, double y, HNode* shape, int32_t n) {
  FreePolygonState& s = state_;
  const MVTOOL core;
  const double w = Cfg_GetFloat(settings, StripWidth, 0.0);
  const int32_t side = freepoly::SideCode(Cfg_GetInt(settings, WidthAlign, WidthAlignCenter));
  const Matrix4x3 M = GlobalOf(shape);
  const Matrix4x3 plane = StripPlane();
  if (n == 0) {
    if (side != 0) {
      Vector3 A;
      Vector3 B;
      freepoly::OffsetSegment(s.FirstPoint, s.PendingPoint, plane, A, B, w, side);
      s.StripCorners = {s.FirstPoint, A, s.PendingPoint, B};
    } else {
      freepoly::SegmentQuad(s.FirstPoint, s.PendingPoint, plane, s.StripCorners, w);
    }
    return true;
  }
  if (n <= 3) return true;

  s.StripCornersArePlacedPair = 0;
  bool update = false;
  s.OutlineClosing = 0;
  const Vector3 start = s.OutlineStartPoint();
  if (side != 0) {
    // Points come in pairs: line point, then its offset corner. The end
    // the closing double click puts back is taken from the object and the
    // clicks (the pairs before the last as the object holds them, which no
    // hover moves; the last offset corner as its click placed it) and from
    // this hover's point, never from what an earlier hover left: a hover
    // repeated at one pixel saves the same. Kept as the object holds its
    // points, so that a pair no hover moves is put back as it is.
    s.StripEndFix[0] = {n - 4, ObjectPoint(shape, n - 4)};
    s.StripEndFix[1] = n > 6 ? StripEndFixEntry{n - 6, ObjectPoint(shape, n - 6)}
                             : StripEndFixEntry{n - 2, ApplyToPoint(Inverse(M), s.CursorPoint)};
    s.StripEndFix[2] = {n - 3, ObjectPoint(shape, n - 3)};
    s.StripEndFix[3] = {n - 1, s.StripEndCount == n ? s.StripEndRight : ObjectPoint(shape, n - 1)};
    s.StripEndFixCount = n;
    freepoly::LastPlacedEdge(shape, true, side, s.PreviousSegmentStart, s.FirstPoint);
    // Once the outline is closing, its last piece runs onto the start, not
    // onto the cursor beside it: the last corner is mitred toward the start
    // (as the centred outline does), so the closing piece keeps the set
    // width at both ends.
    const bool closing = core.PointNearCursor(settings, view, start, x, y);
    const Vector3 toward = closing ? start : s.PendingPoint;
    Vector3 A;
    Vector3 B;
    if (freepoly::MiterJoin(s.PreviousSegmentStart, s.FirstPoint, toward, plane, A, B, w, side)) {
      s.StripCorners = {s.FirstPoint, A, toward, B};
      update = true;
    } else {
      TakeNoLengthPiece(n, M);
    }
    if (closing) {
      s.OutlineClosing = 1;
      s.CursorPoint = s.PendingPoint = s.StripCorners[2] = start;
      Vector3 C;
      Vector3 D;
      if (freepoly::MiterJoinOffset(s.FirstPoint, WorldPoint(shape, M, 0), WorldPoint(shape, M, 2), plane, C,
                                    D, w, side)) {
        s.StripCorners[3] = D;
        update = true;
      }
    }
  } else {
    // Points come in pairs around the centre line.
    freepoly::LastPlacedEdge(shape, true, side, s.PreviousSegmentStart, s.FirstPoint);
    if (core.PointNearCursor(settings, view, start, x, y)) {
      s.OutlineClosing = 1;
      s.PendingPoint = start;
      if (!freepoly::MiterJoinQuad(s.PreviousSegmentStart, s.FirstPoint, start, plane,
                                   s.StripCorners, w)) {
        TakeNoLengthPiece(n, M);
        return true;
      }
      s.CursorPoint = s.PendingPoint = start;
      Vector3 C;
      Vector3 D;
      const Vector3 startMiddle = (WorldPoint(shape, M, 2) + WorldPoint(shape, M, 3)) * 0.5;
      if (freepoly::MiterJoinOffset(s.FirstPoint, start, startMiddle, plane, C, D, w, 0)) {
        s.StripCorners[2] = D;
        s.StripCorners[3] = C;
      }
      update = true;
    } else if (freepoly::MiterJoinQuad(s.PreviousSegmentStart, s.FirstPoint, s.PendingPoint, plane,
                                       s.StripCorners, w)) {
      update = true;
    } else {
      TakeNoLengthPiece(n, M);
    }
  }
  if (!update) return true;
  const Matrix4x3 toObject = Inverse(M);
  ModelStep step(shape);
  if (!step.ok()) {
    ResetToolState();
    return false;
  }
  // Non-finite corners are skipped; the others still move.
  step.Move(n - 2, ApplyToPoint(toObject, s.StripCorners[0]));
  step.Move(n - 1, ApplyToPoint(toObject, s.StripCorners[1]));
  if (!step.Apply()) {
    ResetToolState();
    return false;
  }
  return true;
}

// ===== 3. Extruding stage ===================================================

bool MVfreeP::FollowDocument(HDoc* doc, HSettings* settings, HView* view, double x, double y) {
  if (state_.DrawStage == DrawDrawing) {
    // A redo of the closing click goes back to the extrusion it made.
    if (ResumeRedoneExtrusion(doc, settings)) return false;
    // Only an object that no longer resolves ends the drawing: a click on
    // would have nothing to add its corner to.
    if (FollowDrawnObject(doc, settings)) return false;
  } else {
    if (state_.DrawStage != DrawExtruding) return false;
    HNode* shape = Shape(doc);
    // The extruded object holds the base and its cap; a hand edit keeps
    // the count, an undo of the closing click gives the corners back.
    const int32_t extruded = state_.PointCount + static_cast<int32_t>(closedCap_.size());
    if (shape != nullptr && Obj_ElementCount(shape, kElementPoints) == extruded && extruded > state_.PointCount) {
      FollowExtrudedObject(shape);
      return false;
    }
    // An undo of the closing click: the drawing goes on with the shape's
    // corners as that click found them.
    if (shape != nullptr) {
      ReturnToDrawing(doc, settings);
      if (FollowDrawnObject(doc, settings)) return false;
    }
  }
  ResetToolState();
  // The stage's point is the cap's top: never where a new shape starts.
  state_.CursorPoint = MVTOOL().PlanePointUnder(doc, view, x, y, state_.ToolPlane);
  state_.SnappedMouseX = x;
  state_.SnappedMouseY = y;
  return true;
}

void MVfreeP::ReturnToDrawing(HDoc* doc, HSettings* settings) {
  FreePolygonState& s = state_;
  undoneExtrusion_ = {s.PointCount + static_cast<int32_t>(closedCap_.size()), s.PointCount, closedDrawingCount_};
  s.PointCount = closedDrawingCount_;
  s.DrawStage = DrawDrawing;
  s.HeightDialogChanged = 0;
  s.HeightDialogConfirmed = 0;
  if (Dlg_IsShown(&heightDialog_)) Dlg_Hide(&heightDialog_);
  // The corners are read from the object again: a count no click left.
  s.DrawnPointCount = -1;
  capSnapHold_.Resume(doc, settings);
}

bool MVfreeP::ResumeRedoneExtrusion(HDoc* doc, HSettings* settings) {
  FreePolygonState& s = state_;
  if (undoneExtrusion_.extrudedCount < 0) return false;
  HNode* shape = Shape(doc);
  if (shape == nullptr || Obj_ElementCount(shape, kElementPoints) != undoneExtrusion_.extrudedCount) return false;
  s.PointCount = undoneExtrusion_.baseCount;
  closedDrawingCount_ = undoneExtrusion_.drawingCount;
  undoneExtrusion_ = {};
  s.DrawStage = DrawExtruding;
  const Matrix4x3 M = GlobalOf(shape);
  s.ObjectMatrix = M;
  // The cap as the closing click left it; the next hover raises it.
  s.ExtrudeTopPoint = s.CursorPoint = s.ExtrudeBasePoint();
  capSnapHold_.Suspend(doc, settings);
  // A press takes its own pixel again, against the object as it now is.
  DocumentChanged();
  return true;
}

bool MVfreeP::FollowDrawnObject(HDoc* doc, HSettings* settings) {
  FreePolygonState& s = state_;
  HNode* shape = Shape(doc);
  if (shape == nullptr) return false;
  const int32_t n = Obj_ElementCount(shape, kElementPoints);
  const Matrix4x3 M = GlobalOf(shape);
  if (n == s.DrawnPointCount && M == s.ObjectMatrix) return true;
  // The document changed since the last hover took its point: a press
  // takes its own pixel again, against the object as it now is.
  DocumentChanged();
  const bool outline = Cfg_GetInt(settings, PolygonMode, PolygonModePlane) != PolygonModePlane;
  if (n == s.DrawnPointCount) {
    // A hand edit moved, turned, scaled, mirrored or re-parented the object
    // and left its points as they were: what the tool took from them goes
    // with the object, as the object carries them, and nothing is taken
    // anew, so an edit and its undo leave the drawing as it was.
    CarryDrawnPoints(M, outline);
    static_cast<void>(UpdateArc(settings));
    return true;
  }
  s.StripEndCount = -1;
  s.DrawnPointCount = n;
  // The clicks of the tool's own that the object does not hold go where it
  // now puts them (they are kept in its own coordinates); what it holds is
  // read from it below.
  s.ObjectMatrix = M;
  bool hasEnd = false;
  Vector3 end;
  if (!outline) {
    // Every point is a corner, in placing order.
    s.PointCount = n;
    if (n > 0) {
      s.FirstPoint = WorldPoint(shape, M, 0);
      end = WorldPoint(shape, M, n - 1);
      hasEnd = true;
    }
    if (n > 1) s.SecondPoint = WorldPoint(shape, M, 1);
  } else if (n > 0) {
    // The strip's path: its last pair holds the line's end.
    const int32_t side = freepoly::SideCode(Cfg_GetInt(settings, WidthAlign, WidthAlignCenter));
    Vector3 from;
    hasEnd = freepoly::LastPlacedEdge(shape, true, side, from, end);
    if (hasEnd) {
      s.PreviousSegmentStart = from;
      s.FirstPoint = end;
      if (s.PointCount < 2) s.PointCount = 2;
    }
    TakeStripCornersFromObject(shape);
  } else if (s.PointCount > 0) {
    // No piece left: the line starts again from its first click, which is
    // the tool's own (it never entered the object, so no undo takes it
    // back), whichever side the strip lies on; the strip has no length
    // yet, as that click left it.
    s.PointCount = 1;
    s.FirstPoint = end = s.OutlineStartPoint();
    s.StripCorners = {end, end, end, end};
    s.StripCornersArePlacedPair = 0;
    hasEnd = true;
  }
  if (hasEnd) {
    s.LastPlacedPoint = s.PreviousPoint = end;
    if (s.ArcClickIndex == 1) {
      s.ArcStartPoint = end;
      // The circle's frame turns from the start toward its centre, as the
      // centre's click took it.
      if (s.ArcType == 1) {
        Vector3 v = Local(s.ToolPlane, s.ArcSecondPoint()) - Local(s.ToolPlane, end);
        v.y = 0.0;
        s.ArcFrameHeading = freepoly::ChordHeading(v);
      }
    }
  } else if (s.ArcType != 0) {
    // Nothing to start from: the arc is dropped, as if it was never chosen.
    s.ArcType = 0;
    s.ArcClickIndex = 0;
    if (settings != nullptr) Cfg_SetInt(settings, ArcChoice, 0);
    ReleaseArcPoints();
  }
  // A press with no draw since builds the arc from the start as it now is;
  // a list that cannot be held is left empty, and the press then builds none.
  static_cast<void>(UpdateArc(settings));
  return true;
}

Matrix4x3 MVfreeP::StripPlane() const {
  const Matrix4x3& P = state_.ToolPlane;
  const Matrix4x3& O = state_.ObjectMatrix;
  // Directions only: the axes may be of any length the doubles hold.
  const auto unit = [](Vector3 v) {
    NormalizeVector(v);
    return v;
  };
  const Vector3 plane = Cross(unit(P.v3), unit(P.v1));
  const Vector3 object = Cross(unit(O.v3), unit(O.v1));
  if (!(Dot(plane, object) < 0.0)) return P;
  Matrix4x3 turned = P;
  turned.v3 = -1.0 * P.v3;
  return turned;
}

void MVfreeP::CarryDrawnPoints(const Matrix4x3& M, bool outline) {
  FreePolygonState& s = state_;
  const Matrix4x3 toObject = Inverse(s.ObjectMatrix);
  const auto carry = [&](Vector3& p) { p = ApplyToPoint(M, ApplyToPoint(toObject, p)); };
  for (Vector3* p : {&s.FirstPoint, &s.SecondPoint, &s.PreviousSegmentStart, &s.PreviousPoint, &s.LastPlacedPoint,
                     &s.ArcStartPoint})
    carry(*p);
  // Only an outline has strip corners.
  if (outline)
    for (Vector3& c : s.StripCorners) carry(c);
  s.ObjectMatrix = M;
  // The circle's frame turns from the start toward its centre, both now
  // where the object puts them.
  if (s.ArcClickIndex == 1 && s.ArcType == 1) {
    Vector3 v = Local(s.ToolPlane, s.ArcSecondPoint()) - Local(s.ToolPlane, s.ArcStartPoint);
    v.y = 0.0;
    s.ArcFrameHeading = freepoly::ChordHeading(v);
  }
}

void MVfreeP::TakeStripCornersFromObject(HNode* shape) {
  FreePolygonState& s = state_;
  const int32_t n = Obj_ElementCount(shape, kElementPoints);
  if (n < 4) return;
  const Matrix4x3 M = GlobalOf(shape);
  s.StripEndLeft = ObjectPoint(shape, n - 2);
  s.StripEndRight = ObjectPoint(shape, n - 1);
  const size_t last = static_cast<size_t>(n / 2 - 1);
  if (last < placedPairs_.size()) {
    s.StripEndLeft = placedPairs_[last][0];
    s.StripEndRight = placedPairs_[last][1];
  }
  s.StripEndCount = n;
  s.StripCornersArePlacedPair = 0;
  s.StripCorners = {WorldPoint(shape, M, n - 4), WorldPoint(shape, M, n - 3), ApplyToPoint(M, s.StripEndLeft),
                    ApplyToPoint(M, s.StripEndRight)};
}

void MVfreeP::RecordPlacedPair(int32_t index, const Vector3& left, const Vector3& right) {
  FreePolygonState& s = state_;
  if (index < 0) return;
  placedPairs_.resize(static_cast<size_t>(index) + 1);
  placedPairs_.back() = {left, right};
  s.StripEndLeft = left;
  s.StripEndRight = right;
  s.StripEndCount = 2 * (index + 1);
}

bool MVfreeP::PutStripEndBack(HDoc* doc, HSettings* settings) {
  const FreePolygonState& s = state_;
  if (s.DrawStage != DrawDrawing || Cfg_GetInt(settings, PolygonMode, PolygonModePlane) != PolygonModeOutline)
    return true;
  // Without the object the stage's hover ends the drawing.
  HNode* shape = Shape(doc);
  if (shape == nullptr) return true;
  const int32_t n = Obj_ElementCount(shape, kElementPoints);
  const auto* pts = static_cast<const HVec3*>(Obj_ElementDataRead(shape, kElementPoints));
  if (n < 4 || s.StripEndCount != n || pts == nullptr) return true;
  // The pair as the click wrote it into the object: one no hover moved is
  // left untouched, and one the object carried (a hand edit moved, turned,
  // scaled or re-parented it) goes back to where the object now puts it.
  const Vector3 left = s.StripEndLeft;
  const Vector3 right = s.StripEndRight;
  if (FromHost(pts[n - 2]) == left && FromHost(pts[n - 1]) == right) return true;
  ModelStep step(shape);
  if (!step.ok()) {
    ResetToolState();
    return false;
  }
  // Non-finite corners are skipped, as the hover's own update skips them.
  step.Move(n - 2, left);
  step.Move(n - 1, right);
  if (!step.Apply()) {
    ResetToolState();
    return false;
  }
  return true;
}

void MVfreeP::TakeNoLengthPiece(int32_t n, const Matrix4x3& M) {
  FreePolygonState& s = state_;
  // Only a pair known for the object as it is; the corners stay otherwise.
  if (s.StripEndCount != n) return;
  const Vector3 left = ApplyToPoint(M, s.StripEndLeft);
  const Vector3 right = ApplyToPoint(M, s.StripEndRight);
  s.StripCorners = {left, right, left, right};
  s.StripCornersArePlacedPair = 1;
}

void MVfreeP::FollowExtrudedObject(HNode* shape) {
  FreePolygonState& s = state_;
  const Matrix4x3 M = GlobalOf(shape);
  if (M == s.ObjectMatrix) return;
  // The hover's top, which the cap was raised to, in the object's
  // coordinates as the object stood when the hover took it. The height
  // line's base and start are the object's own points.
  const Matrix4x3 before = Inverse(s.ObjectMatrix);
  const Vector3 top = ApplyToPoint(before, s.ExtrudeTopPoint);
  const Vector3 cursor = ApplyToPoint(before, s.CursorPoint);
  s.ObjectMatrix = M;
  s.ExtrudeTopPoint = ApplyToPoint(M, top);
  s.CursorPoint = ApplyToPoint(M, cursor);
  // A press takes its own pixel again, against the object as it now is.
  DocumentChanged();
}

bool MVfreeP::HoverExtruding(HDoc* doc, HSettings* settings, HView* view, double x, double y, HSettings* info) {
  FreePolygonState& s = state_;
  if (s.HeightDialogConfirmed != 0) return true;
  if (info != nullptr) Cfg_SetInt(info, hostapi::CursorInfoCursorKey, CursorInfo_CrossCursor);
  if (doc == nullptr) {
    ResetToolState();
    return false;
  }
  Vector3 size;
  Vector3 centre;
  if (!MVTOOL().BaseRectangleFromDrag(doc, settings, view, s.SnapEngine, x, y, size, centre, s.ExtrudeFromPoint(),
                                      s.ExtrudeBasePoint(), s.ExtrudeTopPoint, s.ToolPlane, s.SnapHitMode,
                                      DrawExtruding, s.ExtrudeNormal, s.BelowPlaneFlag, s.SnapPlane, s.SnappedMouseX,
                                      s.SnappedMouseY)) {
    ResetToolState();
    return false;
  }
  s.CursorPoint = s.ExtrudeTopPoint;
  // The grid steps the cap where the user has work-plane and grid snapping
  // on; the stage's own hold of the work-plane snapping changes nothing.
  if (capSnapHold_.UserHasItOn(settings) &&
      (Cfg_GetBool(settings, ToolSnapGridLine, false) || Cfg_GetBool(settings, ToolSnapGridPoint, false))) {
    Vector3 p = Local(s.ToolPlane, s.ExtrudeTopPoint);
    p.y = QuantizedHeight(p.y, Cfg_GetInt(settings, ToolGridSpacing, 0));
    s.ExtrudeTopPoint = freepoly::FromPlane(s.ToolPlane, p);
  }
  HNode* shape = Shape(doc);
  if (shape == nullptr || !MoveCap(shape, Local(s.ToolPlane, s.ExtrudeTopPoint).y)) {
    ResetToolState();
    return false;
  }
  return true;
}

bool MVfreeP::MoveCap(HNode* shape, double h) {
  const Matrix4x3 M = GlobalOf(shape);
  const Matrix4x3 toObject = Inverse(M);
  ModelStep step(shape);
  if (!step.ok()) return false;
  if (Dlg_IsShown(&heightDialog_)) heightDialog_.ShowHeightValue(h);
  for (int32_t i = state_.PointCount; i < Obj_ElementCount(shape, kElementPoints); ++i) {
    Vector3 p = Local(state_.ToolPlane, WorldPoint(shape, M, i));
    p.y = h;
    const Vector3 local = ApplyToPoint(toObject, freepoly::FromPlane(state_.ToolPlane, p));
    if (freepoly::Finite(local)) step.Move(i, local);
  }
  return step.Apply();
}

void MVfreeP::KeepClosedCap(HNode* shape) {
  closedCap_.clear();
  const int32_t n = Obj_ElementCount(shape, kElementPoints);
  const auto* pts = static_cast<const HVec3*>(Obj_ElementDataRead(shape, kElementPoints));
  if (pts == nullptr || state_.PointCount < 0 || n <= state_.PointCount) return;
  for (int32_t i = state_.PointCount; i < n; ++i) closedCap_.push_back(FromHost(pts[i]));
}

bool MVfreeP::PutCapBack(HDoc* doc) {
  const FreePolygonState& s = state_;
  // After "Set" the draw finishes the solid as it stands.
  if (s.DrawStage != DrawExtruding || s.HeightDialogConfirmed != 0) return true;
  // Without the object the stage's hover ends the extrusion.
  HNode* shape = Shape(doc);
  if (shape == nullptr || closedCap_.empty() || s.PointCount < 0) return true;
  // Only a record of the object as it is: the cap its points from
  // PointCount on.
  const auto* pts = static_cast<const HVec3*>(Obj_ElementDataRead(shape, kElementPoints));
  const size_t base = static_cast<size_t>(s.PointCount);
  if (pts == nullptr || Obj_ElementCount(shape, kElementPoints) != static_cast<int64_t>(base + closedCap_.size()))
    return true;
  bool placed = true;
  for (size_t i = 0; i < closedCap_.size() && placed; ++i) placed = SameBits(FromHost(pts[base + i]), closedCap_[i]);
  if (placed) return true;
  ModelStep step(shape);
  if (!step.ok()) {
    ResetToolState();
    return false;
  }
  for (size_t i = 0; i < closedCap_.size(); ++i) step.Move(static_cast<int32_t>(base + i), closedCap_[i]);
  if (!step.Apply()) {
    ResetToolState();
    return false;
  }
  return true;
}

// ===== 4. Drawing ===========================================================

int32_t MVfreeP::DrawStep(HDoc* doc, HSettings* settings, HView* view, HDrawCtx* ctx, void*, int32_t flags) {
  if ((flags & kDrawFlagVisible) == 0) return 0;
  // The pointer is the last hover's. The object is read again here as in
  // the hover and the press: an undo or a redo gives the tool no event but
  // the draw that follows it, and the view must show the strip and the
  // pending corner as the object now has them, not as the undone click
  // left them. A change found here also tells the witness (Doubt), so the
  // press after it takes its pixel again.
  FollowDocument(doc, settings, view, state_.SnappedMouseX, state_.SnappedMouseY);
  const FreePolygonState& s = state_;
  if (doc != nullptr)
    MVTOOL().DrawSnapFeedback(doc, view, ctx, settings, s.ToolPlane, s.CursorPoint, s.PlanePick.PlanePicked,
                              s.SnapHitMode, s.PlanePick.PlanePickActive, s.SnapPlane, s.SnappedMouseX,
                              s.SnappedMouseY);
  UseHelperTransform(view, ctx);
  SetViewDrawReal(view, hostids::DrawParam_LineWidth, kLineWidthFreePoly);
  SetViewDrawInt(view, hostids::DrawParam_LineMode, kLineModeNormal);
  View_Call24(view, 0);
  // The live size texts of the shared panel; this tool's size stays zero.
  if (settings != nullptr) {
    const int32_t ids[3] = {ToolLiveSizeX, ToolLiveSizeY, ToolLiveSizeZ};
    const double values[3] = {s.LiveSize.x, s.LiveSize.y, s.LiveSize.z};
    for (int32_t i = 0; i < 3; ++i) {
      hostapi::Text text;
      Txt_FromFloat(values[i], -1, -1, false, '0', text.get());
      Cfg_SetText(settings, ids[i], text.get());
    }
  }

  if (s.DrawStage == DrawDrawing) {
    HNode* shape = Shape(doc);
    if (shape != nullptr) {
      const int32_t n = Obj_ElementCount(shape, kElementPoints);
      const Matrix4x3 M = GlobalOf(shape);
      if (Cfg_GetInt(settings, PolygonMode, PolygonModePlane) == PolygonModePlane) {
        if (n > 2) {
          const Vector3 first = WorldPoint(shape, M, 0);
          Pen(view, kGreen);
          Handle(view, first);
          Handle(view, s.PendingPoint);
          Pen(view, kRed);
          Line(view, first, s.PendingPoint);
          if (s.PointCount > 1) {
            const Vector3 last = WorldPoint(shape, M, n - 1);
            Pen(view, kGreen);
            Handle(view, last);
            Pen(view, kRed);
            if (s.PointCount == 2) Line(view, first, last);
            Line(view, s.PendingPoint, last);
          }
        } else {
          Pen(view, kGreen);
          Handle(view, s.FirstPoint);
          Handle(view, s.PendingPoint);
          Pen(view, kRed);
          Line(view, s.FirstPoint, s.PendingPoint);
          if (n == 2) {
            Pen(view, kGreen);
            Handle(view, s.SecondPoint);
            Pen(view, kRed);
            Line(view, s.FirstPoint, s.SecondPoint);
            Line(view, s.PendingPoint, s.SecondPoint);
          }
        }
      } else {
        Pen(view, kGreen);
        if (s.ArcType == 0) {
          for (const Vector3& c : s.StripCorners) Handle(view, c);
          Pen(view, kRed);
          Line(view, s.StripCorners[0], s.StripCorners[1]);
          Line(view, s.StripCorners[1], s.StripCorners[3]);
          Line(view, s.StripCorners[0], s.StripCorners[2]);
          Line(view, s.StripCorners[2], s.StripCorners[3]);
        }
        Handle(view, s.OutlineStartPoint());
      }
    }
    if (!DrawArcPreview(settings, view, ctx)) return 0;
  }

  if (s.DrawStage == DrawExtruding) {
    const Vector3 base = s.ExtrudeBasePoint();
    const Vector3 from = s.ExtrudeFromPoint();
    Vector3 top = Local(s.ToolPlane, base);
    top.y = Local(s.ToolPlane, s.ExtrudeTopPoint).y;
    top = freepoly::FromPlane(s.ToolPlane, top);
    Pen(view, kRed);
    Line(view, from, base);
    Line(view, base, top);
    Pen(view, kGreen);
    Handle(view, from);
    Handle(view, base);
    Handle(view, top);
    if (!ApplyHeightDialog(doc, settings)) return 0;
  }

  if (s.PlanePick.PlanePickState == 1) {
    Pen(view, kCyan);
    Handle(view, s.PlanePick.PlanePoints[0]);
    Pen(view, kBlue);
    Line(view, s.PlanePick.PlanePoints[0], s.CursorPoint);
  }
  if (s.AxisHudShown != 0) {
    state_.AxisHudScalePoint = s.CursorPoint;
    if (!DrawAxisHud(doc, view, ctx, settings)) return 0;
    DrawHudOverlay(settings, view);
  }
  return kDrawAnswer;
}

bool MVfreeP::ApplyHeightDialog(HDoc* doc, HSettings* settings) {
  FreePolygonState& s = state_;
  if (s.HeightDialogChanged != 0) {
    // A typed height: the cap goes to the height of the cursor point.
    HNode* shape = Shape(doc);
    if (shape == nullptr || !MoveCap(shape, Local(s.ToolPlane, s.CursorPoint).y)) return false;
    Node_Message(shape, NodeMsg_Update, nullptr);
    Sys_PostUpdate(UpdateEventFlags);
    // The typed height, now in the object too, is still the tool's own
    // value: the draw its update brings shows it.
    DialogValueEntered();
    s.HeightDialogChanged = 0;
  }
  if (s.HeightDialogConfirmed != 0) {
    // "Set": the solid is finished here, once; a failed combine ends the
    // sequence instead of trying again at every redraw. It must stay in the
    // draw: the popup's command reaches only the dialog, which holds no
    // document and cannot resolve the tool's object, and the draw that
    // follows it is the tool's first call that carries the document (no
    // hover or press comes before the user moves the pointer again, and the
    // view would show the unfinished solid until then). The hover and
    // the press skip the extrusion while "Set" waits, so the draw is the
    // one step that finishes it.
    HNode* shape = Shape(doc);
    if (shape == nullptr) return false;
    {
      const UndoStepGroup undoStep(doc);
      Doc_RecordUndo(doc, UndoKind_Change, shape);
      FinishExtrudedShape(doc, settings, shape);
    }
    ResetToolState();
  }
  return true;
}

// ===== 5. Arc previews ======================================================

bool MVfreeP::StoreArcPoints(const std::vector<Vector3>& points) {
  // The old list goes first, so a failed allocation leaves no stale arc
  // behind for the next click to build.
  ReleaseArcPoints();
  if (points.empty()) return true;
  auto* block = static_cast<Vector3*>(Mem_AllocTracked(points.size() * sizeof(Vector3), __FILE__, __LINE__));
  if (block == nullptr) return false;
  for (size_t i = 0; i < points.size(); ++i) block[i] = points[i];
  state_.ArcPoints = {block, static_cast<int32_t>(points.size())};
  return true;
}

bool MVfreeP::UpdateArc(HSettings* settings) {
  FreePolygonState& s = state_;
  if (s.ArcType < 1 || s.ArcType > 4) return true;
  const int32_t n = Cfg_GetInt(settings, ArcSubdivision, 0);
  const Vector3 moving = s.HeightDialogRequested != 0 ? s.ArcCenterPoint : s.CursorPoint;
  const Matrix4x3& P = s.ToolPlane;

  if (s.ArcType == 1) {
    if (s.ArcClickIndex == 0) {
      // A full circle through the last point around the moving point.
      Vector3 v = Local(P, moving) - Local(P, s.LastPlacedPoint);
      v.y = 0.0;
      // v is in plane coordinates already: its own heading (see ChordHeading).
      s.ArcFrameHeading = freepoly::ChordHeading(v);
      return true;
    }
    if (s.ArcClickIndex != 1) return true;
    int32_t quadrant = 0;
    const Vector3 second = s.ArcSecondPoint();
    // The pointer on the centre it clicked is on it, though the centre
    // carried through the object's frame lies a rounding off.
    const Vector3 a = freepoly::SamePointWithinRounding(s.CursorPoint, second) ? Vector3{} : s.CursorPoint - second;
    const Vector3 b = s.ArcStartPoint - second;
    double o = freepoly::DragQuadrant(b, a, P, quadrant) * 180.0 / 3.141592653589793;
    Matrix4x3 rotation = P;
    rotation.off = Vector3{};
    const Vector3 bp = ApplyToPoint(Inverse(rotation), b);
    const double r = VectorLength(Vector3{bp.x, 0.0, bp.z});
    if (quadrant != s.ArcLastQuadrant) {
      if (s.ArcLastQuadrant == 3 && quadrant == 0) s.ArcSweepLatch = 1;
      else if (s.ArcLastQuadrant == 0 && quadrant == 3) s.ArcSweepLatch = -1;
    }
    s.ArcLastQuadrant = quadrant;
    if (s.ArcSweepLatch == 1 && (quadrant == 2 || quadrant == 3)) o = 360.0 - std::abs(o);
    if (s.ArcSweepLatch == -1 && (quadrant == 0 || quadrant == 1)) o = std::abs(o) - 360.0;
    // A subdivision below 2 yields no arc.
    return StoreArcPoints(n >= 2 ? freepoly::CircleArcPoints(s.ArcStartPoint, r, o, s.ArcFrameHeading, n, P)
                                 : std::vector<Vector3>{});
  }

  if (s.ArcClickIndex != 1) return true;
  const Vector3 S = Local(P, s.ArcStartPoint);
  const Vector3 E = Local(P, s.ArcSecondPoint());
  const Vector3 Mv = Local(P, moving);
  freepoly::ArcResult arc;
  if (s.ArcType == 2) {
    arc = freepoly::ChordArcPoints(S, Vector3{E.x, S.y, E.z}, Vector3{Mv.x, S.y, Mv.z}, 1, Vector3{}, n,
                                   Cfg_GetBool(settings, ArcReverse, false), P, s.ArcStartPoint);
  } else {
    const Vector3 Q = s.ArcType == 3 ? Mv : E;
    const Vector3 R = s.ArcType == 3 ? E : Mv;
    Vector3 centre;
    if (freepoly::CircleCentreXZ(S, Q, R, centre))
      arc = freepoly::ChordArcPoints(S, Vector3{R.x, S.y, R.z}, centre, 2, Vector3{Q.x, S.y, Q.z}, n, false, P,
                                     s.ArcStartPoint);
  }
  if (!arc.points.empty()) s.ArcFrameHeading = arc.frameHeading;
  return StoreArcPoints(arc.points);
}

bool MVfreeP::DrawArcPreview(HSettings* settings, HView* view, HDrawCtx* ctx) {
  FreePolygonState& s = state_;
  if (s.ArcType < 1 || s.ArcType > 4) return true;
  const int32_t n = Cfg_GetInt(settings, ArcSubdivision, 0);
  const Vector3 moving = s.HeightDialogRequested != 0 ? s.ArcCenterPoint : s.CursorPoint;
  const Matrix4x3& P = s.ToolPlane;
  UseHelperTransform(view, ctx);
  const auto polyline = [&](const Vector3* points, size_t count, Vector3 previous) {
    for (size_t i = 0; i < count; ++i) {
      const Vector3& p = points[i];
      Pen(view, FromHost(Sys_HostColor(HostColor_ArcLine)));
      Line(view, previous, p);
      Pen(view, FromHost(Sys_HostColor(HostColor_ArcHandle)));
      Handle(view, p);
      previous = p;
    }
  };
  // What the next click builds: the list UpdateArc left.
  const auto heldArc = [&](Vector3 previous) {
    polyline(s.ArcPoints.points, s.ArcPoints.points != nullptr ? static_cast<size_t>(s.ArcPoints.count) : 0,
             previous);
  };

  if (s.ArcType == 1) {
    if (s.ArcClickIndex == 0) {
      // A full circle through the last point around the moving point.
      UpdateArc(settings);
      Vector3 v = Local(P, moving) - Local(P, s.LastPlacedPoint);
      v.y = 0.0;
      const double w = VectorLength(Vector3{v.x, 0.0, v.z});
      Line(view, s.FirstPoint, s.CursorPoint);
      const std::vector<Vector3> circle =
          freepoly::CircleArcPoints(s.LastPlacedPoint, w, 360.0, s.ArcFrameHeading, n, P);
      polyline(circle.data(), circle.size(), s.LastPlacedPoint);
      return true;
    }
    if (s.ArcClickIndex != 1) return true;
    const Vector3 second = s.ArcSecondPoint();
    Line(view, second, s.ArcStartPoint);
    Line(view, s.CursorPoint, second);
    Handle(view, second);
    // An arc that cannot be held is not shown either: the preview would
    // promise what the next click cannot build.
    if (!UpdateArc(settings)) return false;
    heldArc(s.ArcStartPoint);
    return true;
  }

  if (s.ArcClickIndex == 0) {
    Pen(view, FromHost(Sys_HostColor(HostColor_ArcLine)));
    Line(view, s.FirstPoint, s.CursorPoint);
    Pen(view, FromHost(Sys_HostColor(HostColor_ArcHandle)));
    Handle(view, s.CursorPoint);
    Handle(view, s.FirstPoint);
    return true;
  }
  if (s.ArcClickIndex != 1) return true;
  if (!UpdateArc(settings)) return false;
  heldArc(s.FirstPoint);
  Pen(view, FromHost(Sys_HostColor(HostColor_ArcHandle)));
  Handle(view, s.ArcSecondPoint());
  return true;
}
