// The work plane: the frame a drag tool draws in, the frame its heights are
// measured on, and the plane pick by clicks.
//
// Index
//   1. Plane-mode turns (tables)
//   2. WorkPlaneNormal, PlaneModeMatrix
//   3. ApplyWorkPlane, ViewPlaneMatrix
//   4. The plane pick: StepPlaneByClicks, ResetWorkPlane, AlignWorkPlaneToPoints
#include <cmath>
#include <numbers>

#include "hostapi/calls.h"
#include "core/mvgeometry.h"
#include "core/mvhostids.h"
#include "core/mvids.h"
#include "core/mvtool.h"

using namespace mvgeo;

int32_t mvgeo::ProjectionOf(HView* view) { return view ? View_Projection(view) : -1; }

namespace {

// ===== 1. Plane-mode turns ==================================================
//
// ApplyWorkPlane turns the base frame B into the work plane:
//
//   mode                 turn          axes for B = identity (axis1; normal; axis3)
//   2002 PlaneModeXZ     none          (1,0,0); (0,1,0); (0,0,1)
//   2003 PlaneModeXY     X -pi/2       (1,0,0); (0,0,1); (0,-1,0)
//   2004 PlaneModeYZ     Z +pi/2       (0,-1,0); (1,0,0); (0,0,1)
//   2005 Surface, other  none          B itself
//
// and then, for the returned tool plane only, by the view:
//
//   kinds 4, 5 (along Z)  X -pi/2  -> (axis1, axis3, -axis2): the XZ plane faces the viewer
//   kinds 2, 3 (along X)  Z -pi/2  -> (axis2, -axis1, axis3)
//   6, 7, 8 and others    none
//
// PlaneModeMatrix stands a frame upright on the tool plane P (offset 0):
//
//   2002, 2005  Z +pi/2  (-P.axis2, P.axis1, P.axis3)   normal P.axis1
//   2003        X +pi/2  (P.axis1, -P.axis3, P.axis2)   normal -P.axis3
//   2004        X -pi/2  (P.axis1, P.axis3, -P.axis2)   normal P.axis3
//   other       the identity, whatever P is

Matrix4x3 WorkPlaneTurn(int32_t planeMode) {
  switch (planeMode) {
    case PlaneModeXY:
      return TurnXMinus();
    case PlaneModeYZ:
      return TurnZPlus();
    default:
      return Matrix4x3::Identity();
  }
}

Matrix4x3 ViewTurn(int32_t kind) {
  if (AlongZ(kind)) return TurnXMinus();
  if (AlongX(kind)) return TurnZMinus();
  return Matrix4x3::Identity();
}

int32_t PlaneModeOf(const HSettings* settings) {
  return settings ? Cfg_GetInt(settings, ToolPlaneMode, PlaneModeXZ) : PlaneModeXZ;
}

bool IsPolygonSnapMode(int32_t mode) {
  return mode == hostapi::SnapMode_Polygon || mode == hostids::SnapMode_Polygon2;
}

void SetWorkPlaneObject(HDoc* doc, const Matrix4x3& m) {
  if (doc == nullptr) return;
  HNode* workPlane = Snap_WorkPlaneObject(doc);
  if (workPlane == nullptr) return;
  // A frame that is not finite (a linked object whose world matrix the
  // host could not hold) never reaches the document: the work-plane object
  // keeps the plane it showed, and the tool refuses its clicks.
  if (!Finite(m)) return;
  const HMat hm = ToHost(m);
  Obj_SetGlobalMatrix(workPlane, &hm);
}

}  // namespace

// ===== 2. WorkPlaneNormal, PlaneModeMatrix ==================================

Vector3 MVTOOL::WorkPlaneNormal(const Matrix4x3& m) const {
  Vector3 n;
  // Axes whose squares leave the range of doubles (1e155 or 1e-160) would
  // overflow the cross product or lose it below the smallest double: the
  // normal of their directions instead.
  if (!std::isnormal(Dot(m.v3, m.v3)) || !std::isnormal(Dot(m.v1, m.v1))) {
    Vector3 a, b;
    NormalizedCopy(a, m.v3);
    NormalizedCopy(b, m.v1);
    if (Finite(a) && Finite(b)) return NormalizedCopy(n, Cross(a, b));
  }
  NormalizedCopy(n, Cross(m.v3, m.v1));
  return n;
}

Matrix4x3 MVTOOL::PlaneModeMatrix(const HSettings* settings, Matrix4x3 plane) const {
  const Matrix4x3 axes = AxesOnly(plane);
  switch (PlaneModeOf(settings)) {
    case PlaneModeXZ:
    case PlaneModeSurface:
      return Turned(axes, TurnZPlus());
    case PlaneModeXY:
      return Turned(axes, TurnXPlus());
    case PlaneModeYZ:
      return Turned(axes, TurnXMinus());
    default:
      return Matrix4x3::Identity();
  }
}

// ===== 3. ApplyWorkPlane, ViewPlaneMatrix ===================================

bool MVTOOL::FollowSnappedSurface(HDoc* doc, HView* view, const HSettings* settings, int32_t planePicked,
                                  const Matrix4x3& snapPlane, int32_t snapMode, const Matrix4x3& planeBefore,
                                  int32_t modeBefore, Matrix4x3& toolPlane) const {
  // A linked plane object or a picked plane is the plane whatever is hit.
  if (settings == nullptr || PlaneModeOf(settings) != PlaneModeSurface || planePicked != 0 ||
      (doc != nullptr && Cfg_ReadLinkedObject(settings, ToolPlaneObject, doc) != nullptr))
    return false;
  const bool onFace = IsPolygonSnapMode(snapMode);
  if (onFace == IsPolygonSnapMode(modeBefore) && (!onFace || snapPlane == planeBefore)) return false;
  toolPlane = ApplyWorkPlane(doc, view, settings, planePicked, snapPlane, snapMode);
  return true;
}

bool MVTOOL::SnappedOnWorkPlane(int32_t snapMode) const {
  return snapMode == hostapi::SnapMode_Workplane || snapMode == hostapi::SnapMode_GridPoint ||
         snapMode == hostapi::SnapMode_GridLine;
}

Matrix4x3 MVTOOL::ApplyWorkPlane(HDoc* doc, HView* view, const HSettings* settings, int32_t planePicked,
                                 Matrix4x3 snapPlane, int32_t snapMode) const {
  // The base frame: a linked plane object wins over a pick, a pick over a
  // surface snap in PlaneModeSurface; otherwise the world.
  Matrix4x3 base = Matrix4x3::Identity();
  HNode* linked = (settings && doc) ? Cfg_ReadLinkedObject(settings, ToolPlaneObject, doc) : nullptr;
  if (linked != nullptr) {
    base = FromHost(Obj_GetGlobalMatrix(linked));
  } else if (planePicked != 0) {
    base = snapPlane;
  } else if (PlaneModeOf(settings) == PlaneModeSurface && IsPolygonSnapMode(snapMode)) {
    base = snapPlane;
  }

  Matrix4x3 out = Turned(AxesOnly(base), WorkPlaneTurn(PlaneModeOf(settings)));
  out.off = base.off;

  // The document's work-plane object keeps the frame unturned by the view,
  // so that the host shows and snaps to the plane the user chose.
  SetWorkPlaneObject(doc, out);

  // The tools build on the plane's tool frame: a skewed plane (a plane
  // object turned inside an unevenly scaled parent) stands its shapes along
  // its normal, not along its leaning axis 2. Every other plane is returned
  // as it is.
  return ToolFrame(Turned(out, ViewTurn(ProjectionOf(view))));
}

Matrix4x3 MVTOOL::ViewPlaneMatrix(HDoc* doc, const HSettings* settings, Matrix4x3& m) const {
  // The free polygon tool's turn by view and plane mode:
  //
  //   kind      2002       2003       2004
  //   4, 5      X +pi/2    X -pi/2    Y +pi/2
  //   2, 3      Z +pi/2    Y +pi/2    Z -pi/2
  //   6, 7      none       Z +pi/2    X -pi/2
  const int32_t kind = doc ? ProjectionOf(Doc_CurrentView(doc)) : -1;
  const int32_t planeMode = PlaneModeOf(settings);
  const int column = planeMode == PlaneModeXZ ? 0 : planeMode == PlaneModeXY ? 1 : planeMode == PlaneModeYZ ? 2 : -1;
  const int row = AlongZ(kind) ? 0 : AlongX(kind) ? 1 : AlongY(kind) ? 2 : -1;
  if (row < 0 || column < 0) return m;

  enum Turn { None, XPlus, XMinus, YPlus, ZPlus, ZMinus };
  static constexpr Turn kTable[3][3] = {
      {XPlus, XMinus, YPlus},
      {ZPlus, YPlus, ZMinus},
      {None, ZPlus, XMinus},
  };
  Matrix4x3 turn;
  switch (kTable[row][column]) {
    case XPlus:
      turn = TurnXPlus();
      break;
    case XMinus:
      turn = TurnXMinus();
      break;
    case YPlus:
      turn = TurnYPlus();
      break;
    case ZPlus:
      turn = TurnZPlus();
      break;
    case ZMinus:
      turn = TurnZMinus();
      break;
    case None:
      break;
  }
  m = Turned(m, turn);
  return m;
}

// ===== 4. The plane pick ====================================================
//
// StepPlaneByClicks, one row per click (the click handler calls it while
// PlanePickActive is set and the last snap mode is not 0):
//
//   state  hit        effect                                          new state  answer
//   any    polygon    PlanePicked := 1, PlanePickActive := 0; the       0          true
//                     SnapPlane that snapping aligned to the face
//                     under the cursor is the picked plane
//   0      vertex     p1 := hit                                          1          true
//   1, 2   vertex     the point taken last: nothing                      same       true
//   1      vertex     p2 := hit                                          2          true
//   2      vertex     p3 := hit; plane through p1, p2, p3 (work-plane    0          true
//                     object), SnapPlane := it, PlanePicked := 1,
//                     PlanePickActive := 0
//   2      vertex     ... p1 exactly 0, points on one line or the        0          false
//                     alignment refused: ResetWorkPlane
//   any    other      nothing                                            same       true

bool MVTOOL::StepPlaneByClicks(HDoc* doc, HSettings* settings, Matrix4x3& toolPlane, Vector3 hitPoint,
                               PlanePickFields& pick, Matrix4x3& snapPlane, int32_t hitMode) const {
  enum PickState : int32_t { NoPointTaken = 0, FirstPointTaken = 1, SecondPointTaken = 2 };

  if (IsPolygonSnapMode(hitMode)) {
    pick.PlanePicked = 1;
    pick.PlanePickActive = 0;
    pick.PlanePickState = NoPointTaken;
    return true;
  }
  if (hitMode != hostapi::SnapMode_Vertex) return true;

  // A vertex the pick has just taken again (the second press of a double
  // click) takes nothing: the same point twice spans no plane, and the pick
  // would fail at its third point and put the work plane back to the world.
  if ((pick.PlanePickState == FirstPointTaken && hitPoint == pick.PlanePoints[0]) ||
      (pick.PlanePickState == SecondPointTaken && hitPoint == pick.PlanePoints[1]))
    return true;
  switch (pick.PlanePickState) {
    case NoPointTaken:
      pick.PlanePoints[0] = hitPoint;
      pick.PlanePickState = FirstPointTaken;
      return true;
    case FirstPointTaken:
      pick.PlanePoints[1] = hitPoint;
      pick.PlanePickState = SecondPointTaken;
      return true;
    case SecondPointTaken:
      break;
    default:
      // A state no click produces: start the pick over.
      pick.PlanePickState = NoPointTaken;
      return true;
  }

  pick.PlanePoints[2] = hitPoint;
  const Vector3& p1 = pick.PlanePoints[0];
  const Vector3& p2 = pick.PlanePoints[1];
  const Vector3& p3 = pick.PlanePoints[2];
  // Three points on one line span no plane; AlignWorkPlaneToPoints would
  // turn the plane face down, so the pick fails instead.
  const bool spansPlane = Cross(p2 - p1, p3 - p1) != Vector3{} && Finite(Cross(p2 - p1, p3 - p1));
  if (p1 == Vector3{} || !spansPlane || !AlignWorkPlaneToPoints(p1, p2, p3)) {
    ResetWorkPlane(doc, settings, toolPlane, pick);
    pick.PlanePickState = NoPointTaken;
    return false;
  }
  HNode* workPlane = doc ? Snap_WorkPlaneObject(doc) : nullptr;
  if (workPlane != nullptr) snapPlane = FromHost(Obj_GetGlobalMatrix(workPlane));
  pick.PlanePicked = 1;
  pick.PlanePickActive = 0;
  pick.PlanePickState = NoPointTaken;
  return true;
}

bool MVTOOL::ResetWorkPlane(HDoc* doc, HSettings* settings, Matrix4x3& toolPlane, PlanePickFields& pick) const {
  SetWorkPlaneObject(doc, Matrix4x3::Identity());
  toolPlane = Matrix4x3::Identity();
  if (settings != nullptr) Cfg_SetInt(settings, ToolPlaneMode, PlaneModeXZ);
  for (Vector3& p : pick.PlanePoints) p = Vector3{};
  pick.PlanePicked = 0;
  pick.PlanePickActive = 0;
  Sys_RedrawViews(ToolRedrawFlags, 0);
  Sys_PostUpdate(UpdateEventFlags);
  return false;
}

bool MVTOOL::AlignWorkPlaneToPoints(Vector3 origin, Vector3 a, Vector3 b) const {
  if (a == Vector3{} || b == Vector3{}) return false;
  Vector3 u = a - origin;
  Vector3 v = b - origin;
  NormalizeVector(u);
  NormalizeVector(v);
  const Vector3 n = Cross(u, v);

  // The host's frame for the direction n puts axis3 along n; the quarter
  // turn about X brings axis2 there.
  Matrix4x3 frame = FromHost(Math_AnglesToMatrix(Math_DirToAngles(ToHost(n)), kRotationOrderHPB));
  frame = Turned(frame, TurnXMinus());
  frame.off = origin;

  HDoc* doc = Sys_GetCurrentDocument();
  if (doc == nullptr) return false;
  HView* view = Doc_CurrentView(doc);
  if (view != nullptr) Snap_SetWorkPlaneMode(view, hostids::WorkPlaneMode_Aligned);
  SetWorkPlaneObject(doc, frame);
  return true;
}
