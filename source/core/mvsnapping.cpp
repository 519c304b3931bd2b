// Cursor snapping: the cursor in an editor view as one 3D point, from the
// host's snapping when its hit is usable and from the work plane or a
// constraint plane otherwise.
//
// Index
//   1. Constants and host seams
//   2. ResetSnapResult
//   3. SnapCursorPoint (decision table)
//   4. Visibility of vertex and edge hits
//   5. Surface alignment
//   6. The fallback planes: CursorOnWorkPlane, IntersectWorkPlane
//   7. PointNearCursor
#include <cmath>

#include "hostapi/calls.h"
#include "hostapi/values.h"
#include "core/mvgeometry.h"
#include "core/mvhostids.h"
#include "core/mvids.h"
#include "core/mvtool.h"

using namespace mvgeo;

namespace {

// ===== 1. Constants and host seams ==========================================

/// Depth of the point under the cursor that snapping queries and that the
/// last fallback answers.
constexpr double kCursorDepth = 500.0;
/// Depths of the cursor ray through the view for the plane intersection.
constexpr double kRayNear = 0.0;
constexpr double kRayFar = 10000.0;
/// Depth of the far end of the ray handed to the ray collider: beyond any
/// scene.
constexpr double kColliderReach = 2e7;
/// How far along a cursor ray the view reaches, as a multiple of the
/// distance from the ray's start to the point that places the plane it
/// meets: the collider's reach in those units, beyond any scene at any
/// magnitude. A plane the ray meets only farther off meets it at under
/// 1 / 2e7 rad: it runs along the ray but for the rounding of the plane's
/// matrix (a wall seen edge on: its axes' last bits make the ray meet it
/// some 1e21 away), and counts as parallel.
constexpr double kViewFarEnd = kColliderReach;
constexpr int32_t kNoFlags = 0;

bool IsPolygonSnapMode(int32_t mode) {
  return mode == hostapi::SnapMode_Polygon || mode == hostids::SnapMode_Polygon2;
}

Vector3 ViewPoint(HView* view, double x, double y, double depth) {
  return FromHost(View_ScreenToWorld(view, HVec3{x, y, depth}));
}

/// The object whose elements a visibility check tests: polygon objects and
/// splines themselves, anything else through the cache the host generated
/// for it, or itself when it has none.
HNode* TestedObject(HNode* target) {
  const int32_t type = Node_GetType(target);
  if (type == hostapi::HostObj_Polygon || type == hostapi::HostObj_Spline) return target;
  HNode* cache = Obj_GetCache(target);
  return cache ? cache : target;
}

bool HasPolygons(HNode* target) { return Obj_ElementCount(target, hostids::HostTag_Polygons) >= 1; }

/// The frame whose axis2 is the direction n: the host's frame for the
/// direction (axis3 along n) turned a quarter about its X axis. For a unit n
/// its axes are X = (n.z, 0, -n.x) / |(n.x, n.z)| (or (1,0,0) for a vertical
/// n), Y = n, Z = X x Y; offset 0.
Matrix4x3 FrameAlong(const Vector3& n) {
  Matrix4x3 frame = FromHost(Math_AnglesToMatrix(Math_DirToAngles(ToHost(n)), kRotationOrderHPB));
  frame = Turned(frame, TurnXMinus());
  frame.off = Vector3{};
  return frame;
}

/// The point w pressed onto the plane through o with normal d; w itself for
/// a zero normal.
Vector3 ProjectOntoPlane(const Vector3& w, const Vector3& o, const Vector3& d) {
  const double dd = Dot(d, d);
  if (dd == 0.0) return w;
  const Vector3 p = w - d * (Dot(w - o, d) / dd);
  return Finite(p) ? p : w;
}

/// Switches host snap modes on or off for one query and back on every way
/// out.
class TemporarySnapModes {
 public:
  explicit TemporarySnapModes(HDoc* doc) : doc_(doc) {}
  ~TemporarySnapModes() {
    for (int i = count_ - 1; i >= 0; --i) Snap_SwitchMode(!switched_[i].on, doc_, switched_[i].mode);
  }
  TemporarySnapModes(const TemporarySnapModes&) = delete;
  TemporarySnapModes& operator=(const TemporarySnapModes&) = delete;

  void ensureOn(int32_t mode) { ensure(mode, true); }
  void ensureOff(int32_t mode) { ensure(mode, false); }

 private:
  void ensure(int32_t mode, bool on) {
    if (doc_ == nullptr || Snap_ModeIsOn(doc_, mode) == on || count_ >= kMax) return;
    Snap_SwitchMode(on, doc_, mode);
    switched_[count_++] = {mode, on};
  }

  struct Switched {
    int32_t mode = 0;
    bool on = false;
  };
  static constexpr int kMax = 3;
  HDoc* doc_;
  Switched switched_[kMax] = {};
  int count_ = 0;
};

/// The host snap modes that know only the work plane: its hit, and the
/// grid's points and lines on it.
constexpr int32_t kWorkPlaneOnlyModes[] = {hostapi::SnapMode_Workplane, hostapi::SnapMode_GridPoint,
                                           hostapi::SnapMode_GridLine};

/// How far from the work plane, relative to the magnitudes of the points
/// and the cursor ray's start, a point still counts as on it: far above the
/// rounding a point met with the plane by a ray carries (a few units in the
/// last place of those magnitudes), far below anything a view shows apart.
constexpr double kOnWorkPlaneSlack = 0x1p-40;

/// A host snap engine for one query, freed on every way out.
class ScopedSnapEngine {
 public:
  ScopedSnapEngine() : engine_(Snap_New()) {}
  ~ScopedSnapEngine() { Snap_FreeAndClear(&engine_); }
  ScopedSnapEngine(const ScopedSnapEngine&) = delete;
  ScopedSnapEngine& operator=(const ScopedSnapEngine&) = delete;
  HSnapEngine* get() const { return engine_; }

 private:
  HSnapEngine* engine_;
};

/// One host snap query into a module SnapHit. False: nothing snapped.
bool SnapPoint(HSnapEngine* engine, const Vector3& p, SnapHit& hit) {
  if (engine == nullptr) return false;
  HSnapHit h{};
  h.matrix = ToHost(hit.matrix);
  h.target = hit.target;
  h.component = hit.component;
  h.mode = hit.mode;
  h.alternative = ToHost(hit.alternative);
  h.displacement = ToHost(hit.displacement);
  if (!Snap_SnapPoint(engine, ToHost(p), &h, kNoFlags)) return false;
  hit.matrix = FromHost(h.matrix);
  hit.target = h.target;
  hit.component = h.component;
  hit.mode = h.mode;
  hit.alternative = FromHost(h.alternative);
  hit.displacement = FromHost(h.displacement);
  return true;
}

int32_t ReadViewInt(HView* view, int32_t paramId) {
  hostapi::Variant value;
  const hostapi::DescId id(paramId);
  Node_ReadParam(view, id.get(), value.get());
  return Var_GetInt(value.get());
}

enum class HitElement { Point, Edge };

/// Whether the point the stage of `constraint` takes at pixel (x, y) lies
/// on the work plane, so that a hit that knows only the work plane answers
/// for it. The work plane's own stage does. A stage on the plane through C
/// parallel to the work plane (a footprint, a radius or a depth after the
/// first click, a later corner) does where C lies in the work plane, and
/// where the view presses every point onto the work plane (the top and
/// bottom views, IntersectWorkPlane). A height stage's plane stands across
/// the work plane, and the point 500 deep lies on no plane: neither does.
bool StageOnWorkPlane(HDoc* doc, HView* view, double x, double y, int32_t constraint, const Matrix4x3& plane,
                      const Vector3& C) {
  switch (constraint) {
    case ConstraintWorkPlane:
      return true;
    case ConstraintThroughPoint:
    case 4: {
      if (AlongY(ProjectionOf(view)) && doc != nullptr && Snap_WorkPlaneObject(doc) != nullptr) return true;
      const Vector3 n = MVTOOL().WorkPlaneNormal(plane);
      const Vector3 o = NearestPointToOrigin(plane);
      const double eye = Length(ViewPoint(view, x, y, kRayNear));
      const double scale = std::fmax(std::fmax(1.0, eye), std::fmax(Length(C), Length(o)));
      return std::fabs(Dot(C - o, n)) <= kOnWorkPlaneSlack * scale;
    }
    default:
      return false;
  }
}

}  // namespace

// ===== 2. ResetSnapResult ===================================================

SnapHit& MVTOOL::ResetSnapResult(SnapHit& hit) const {
  hit = SnapHit{};
  return hit;
}

// ===== 3. SnapCursorPoint ===================================================
//
// Which hit is used (tested in this order once the host snap answered):
//
//   view parameter 1003 reads 6                       accepted
//   ToolSnapVisibleOnly off                           accepted
//   hit mode neither vertex nor edge                  accepted
//   vertex hit with a target, VerifyPointHit true     accepted
//   edge hit with a target, VerifyEdgeHit true        accepted
//   anything else                                     rejected: mode 0
//
// An accepted hit gives the point (the hit's offset in a perspective current
// view, its alternative position otherwise) and its mode. A polygon hit
// (440000125, 440000126) with a target while the plane pick runs or in
// PlaneModeSurface, under constraint 0 only, aligns snapPlane to the face
// and moves it to the point; a target without polygons drops the hit
// (mode 0). With mode 0 the cursor lands on the plane of the constraint
// (CursorOnWorkPlane). mouseX, mouseY always follow the cursor.
//
// The host is asked without its work-plane, grid-point and grid-line modes
// where the constraint's point lies off the work plane (StageOnWorkPlane):
// their hits lie on the work plane, and would pin a height to it or put a
// footprint through a raised first click on the ground under the cursor.
// Snaps to the document's objects answer at every stage.

Vector3 MVTOOL::SnapCursorPoint(HDoc* doc, const HSettings* settings, HView* view, HSnapEngine* engine, double x,
                                double y, Matrix4x3 plane, int32_t& mode, int32_t constraint, Vector3 C, Vector3 B,
                                Vector3 A, int32_t planePickActive, Matrix4x3& snapPlane, double& mouseX,
                                double& mouseY) const {
  if (doc == nullptr) return Vector3{};
  mode = 0;
  mouseX = x;
  mouseY = y;
  // Without a view there is no cursor ray: nothing can be measured.
  if (view == nullptr) return Vector3{};

  Vector3 P = ViewPoint(view, x, y, kCursorDepth);
  SnapHit hit;
  ResetSnapResult(hit);
  const int32_t viewSnapType = ReadViewInt(view, hostapi::ViewParam_SnapType);

  bool snapped = false;
  {
    // A hit that knows only the work plane lies on the work plane: where
    // the stage's point belongs on another plane, the query leaves those
    // modes out, so the cursor lands on the stage's own plane (below)
    // unless a snap to an object answers.
    TemporarySnapModes modes(doc);
    if (!StageOnWorkPlane(doc, view, x, y, constraint, plane, C))
      for (const int32_t workPlaneOnly : kWorkPlaneOnlyModes) modes.ensureOff(workPlaneOnly);
    snapped = SnapPoint(engine, P, hit);
  }
  if (snapped) {
    const Vector3 candidate =
        ProjectionOf(Doc_CurrentView(doc)) != hostids::Projection_Perspective ? hit.alternative : hit.matrix.off;
    const bool visibleOnly = settings != nullptr && Cfg_GetBool(settings, ToolSnapVisibleOnly, false);
    bool accepted = false;
    if (viewSnapType == hostids::ViewSnapType_TakeHitsUnchecked || !visibleOnly) {
      accepted = true;
    } else if (hit.mode != hostapi::SnapMode_Vertex && hit.mode != hostapi::SnapMode_Edge) {
      accepted = true;
    } else if (hit.mode == hostapi::SnapMode_Vertex) {
      accepted = hit.target != nullptr && VerifyPointHit(view, settings, hit.target, x, y);
    } else {
      accepted = hit.target != nullptr && VerifyEdgeHit(view, settings, hit.target, x, y);
    }

    if (accepted) {
      mode = hit.mode;
      P = candidate;
      const bool followSurface = planePickActive != 0 || (settings != nullptr && Cfg_GetInt(settings, ToolPlaneMode,
                                                                                         PlaneModeXZ) == PlaneModeSurface);
      if (followSurface && IsPolygonSnapMode(hit.mode) && hit.target != nullptr &&
          constraint == ConstraintWorkPlane) {
        if (AlignPlaneToSnap(view, hit.target, hit, mode, x, y, snapPlane)) snapPlane.off = P;
      }
    }
  }

  if (mode == 0) P = CursorOnWorkPlane(doc, view, x, y, plane, constraint, C, B, A);
  return P;
}

// ===== 4. Visibility of vertex and edge hits ================================

namespace {

/// Whether an element of target lies visibly within the snap radius of the
/// cursor, by the host's view pick buffer.
bool VerifyHit(HView* view, const HSettings* settings, HNode* target, double x, double y, HitElement element) {
  if (view == nullptr || target == nullptr) return false;
  HNode* object = TestedObject(target);

  HPickBuffer* buffer = ViewBuf_New();
  if (buffer == nullptr) return false;
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  View_PixelFrame(view, &left, &top, &right, &bottom);
  if (!ViewBuf_Render(buffer, right - left + 1, bottom - top + 1, view, object, hostids::ViewBufRender_Flags,
                      hostids::ViewBufRender_Mode, hostids::ViewBufRender_Extra)) {
    ViewBuf_FreeAndClear(&buffer);
    return false;
  }
  const int32_t radius = settings ? Cfg_GetInt(settings, ToolSnapRadius, 0) : 0;
  ViewBuf_SetMode(buffer, radius);

  const int32_t xi = TruncToPixel(x);
  const int32_t yi = TruncToPixel(y);
  // The query may move its copies to the element's pixel.
  int32_t qx = xi;
  int32_t qy = yi;
  const void* found = element == HitElement::Point ? ViewBuf_Call304(buffer, object, &qx, &qy, radius, 0, 0, 0)
                                                   : ViewBuf_Call320(buffer, object, &qx, &qy, radius, 0, 0, 0);
  ViewBuf_SetLine(buffer, xi, yi,
                  element == HitElement::Point ? hostids::ViewBufLine_Point : hostids::ViewBufLine_Edge);
  ViewBuf_FreeAndClear(&buffer);
  return found != nullptr;
}

}  // namespace

bool MVTOOL::VerifyPointHit(HView* view, const HSettings* settings, HNode* target, double x, double y) const {
  return VerifyHit(view, settings, target, x, y, HitElement::Point);
}

bool MVTOOL::VerifyEdgeHit(HView* view, const HSettings* settings, HNode* target, double x, double y) const {
  return VerifyHit(view, settings, target, x, y, HitElement::Edge);
}

// ===== 5. Surface alignment =================================================

namespace {

/// The normal of the polygon object's face `polygon` in the balanced
/// coordinates of its frame; (0, 0, 0) where the object holds no such face
/// (a generator's mesh is the host's).
Vector3 BalancedFaceNormal(const MVTOOL& tool, HNode* target, int32_t polygon, const AxisBalance& balance) {
  const auto* points = static_cast<const Vector3*>(Obj_ElementDataRead(target, ElementKind_Points));
  const auto* polygons = static_cast<const HPolygon*>(Obj_ElementDataRead(target, hostids::HostTag_Polygons));
  const int32_t pointCount = Obj_ElementCount(target, ElementKind_Points);
  if (points == nullptr || polygons == nullptr || polygon < 0 ||
      polygon >= Obj_ElementCount(target, hostids::HostTag_Polygons))
    return {};
  const HPolygon& q = polygons[polygon];
  for (const int32_t i : {q.a, q.b, q.c, q.d})
    if (i < 0 || i >= pointCount) return {};
  const Vector3 corners[4] = {Balanced(balance, points[q.a]), Balanced(balance, points[q.b]),
                              Balanced(balance, points[q.c]), Balanced(balance, points[q.d])};
  const HPolygon local{0, 1, 2, q.c == q.d ? 2 : 3};
  return tool.PolygonNormal(corners, local);
}

}  // namespace

bool MVTOOL::AlignPlaneToSnap(HView* view, HNode* target, SnapHit /*hit*/, int32_t& mode, double x, double y,
                              Matrix4x3& plane) const {
  if (target == nullptr) return false;
  if (!HasPolygons(target)) {
    mode = 0;
    return true;
  }
  HRayCollider* collider = Ray_New();
  if (collider == nullptr || view == nullptr) {
    Ray_Free(&collider);
    mode = 0;
    return false;
  }

  // The cursor ray in the target's own space.
  const Vector3 nearPoint = ViewPoint(view, x, y, kRayNear);
  const Vector3 farPoint = ViewPoint(view, x, y, kColliderReach);
  const Matrix4x3 global = FromHost(Obj_GetGlobalMatrix(target));
  Matrix4x3 inv;
  InvertMatrix(inv, global);
  const Vector3 start = ApplyToPoint(inv, nearPoint);
  // The world ray brought to about unit size by a power of two before the
  // inverse takes it: an object whose axes are 1e-300 long has an inverse of
  // 1e300, which would carry the 2e7 long ray past the largest double. The
  // factor is exact, so the normalised direction is the same to the last
  // bit. The reach goes with it into the object's own units: the world's
  // 2e7 are 2e307 units of that object, and 2e-293 of one on axes of 1e300.
  const Vector3 ray = farPoint - nearPoint;
  int exponent = 0;
  Vector3 dir = ApplyToDirection(inv, ScaledToAboutOne(ray, exponent));
  const double reach = std::ldexp(VectorLength(dir), exponent);
  // On axes of magnitudes far apart the direction's components lie as far
  // apart: its unit form would keep only the largest, so it goes as it is
  // (the host takes only its direction).
  const AxisBalance balance = AxisBalanceOf(global);
  if (!balance.apart) NormalizeVector(dir);

  if (Ray_Init(collider, target, hostids::RayInit_Flags) &&
      Ray_Shoot(collider, ToHost(start), ToHost(dir), reach, kNoFlags)) {
    HRayHit result{};
    if (Ray_NearestHit(collider, &result)) {
      // A normal goes by the inverse transpose: the object's axes would tilt
      // it off the face of an unevenly scaled object.
      Vector3 n = ApplyToNormal(global, FromHost(result.normal));
      if (balance.apart) {
        // The host's unit normal in the object's own coordinates keeps only
        // the largest share of a face's normal there; the face's corners,
        // taken in the frame's balanced coordinates, give all of it.
        const Vector3 face = BalancedFaceNormal(*this, target, result.polygon, balance);
        if (!(face == Vector3{})) n = ApplyToBalancedNormal(global, balance, face);
      }
      NormalizeVector(n);
      plane = FrameAlong(n);
      mode = hostapi::SnapMode_Polygon;
    }
  }
  Ray_Free(&collider);
  return true;
}

// ===== 6. The fallback planes ===============================================
//
// CursorOnWorkPlane picks the plane, IntersectWorkPlane meets the cursor ray
// with it:
//
//   constraint   plane through   normal D                          plane only behind the camera
//   0            plane offset    by the view: (0,0,1) along Z,      host snap of the far point
//                                (1,0,0) along X, (0,1,0) along     (work-plane snapping forced
//                                Y, else the work-plane normal      on for the query)
//   1, 4         C               as for 0                           as for 0
//   2, 3, 5      B               A                                  the far point
//   other        -               -                                  the point 500 deep (always)
//
// Whether the plane lies behind the camera is the plane's own question: the
// ray's start on one side of it, the ray heading away. On the ground seen
// from above that is a ray rising in the world, and nothing else is; on a
// standing plane, or one facing down, a ray that rises a little still meets
// it in front of the camera and lands there. A ray along the plane, or one
// that meets it only beyond the view's far end (2e7 times the distance from
// the ray's start to the plane's point), is pressed onto the plane.
//
// In the flat side views 2 to 8 the result is then pressed onto the
// coordinate plane of the document's work-plane object that faces the view
// (FlatteningPlaneObject).

namespace {

/// The ray from start along R meets the plane through O with normal D only
/// behind its start: the start lies on one side of the plane and the ray
/// heads away from it. Taken from the signs alone, so that a plane far off
/// or nearly along the ray still answers by its side. A ray along the plane,
/// a zero normal, a start on the plane or distances that are not numbers
/// are not "behind": the caller meets the plane or presses onto it.
bool PlaneOnlyBehind(Vector3 start, Vector3 R, Vector3 O, Vector3 D) {
  const double heading = Dot(D, R);
  const double side = Dot(O - start, D);
  return (heading > 0.0 && side < 0.0) || (heading < 0.0 && side > 0.0);
}

/// The document's work-plane object where the view presses every point
/// onto its coordinate plane that faces the viewer (the flat side views);
/// null elsewhere.
HNode* FlatteningPlaneObject(HDoc* doc, HView* view) {
  return (doc != nullptr && view != nullptr && FlatSideView(ProjectionOf(view))) ? Snap_WorkPlaneObject(doc)
                                                                                   : nullptr;
}

}  // namespace

bool MVTOOL::FlattensOntoWorkPlane(HDoc* doc, HView* view) const {
  return FlatteningPlaneObject(doc, view) != nullptr;
}

Vector3 MVTOOL::CursorOnWorkPlane(HDoc* doc, HView* view, double x, double y, Matrix4x3 plane, int32_t constraint,
                                  Vector3 C, Vector3 B, Vector3 A) const {
  if (view == nullptr) return Vector3{};
  const Vector3 W = ViewPoint(view, x, y, kCursorDepth);

  auto viewNormal = [&]() {
    const int32_t kind = ProjectionOf(view);
    if (AlongZ(kind)) return Vector3{0, 0, 1};
    if (AlongX(kind)) return Vector3{1, 0, 0};
    if (AlongY(kind)) return Vector3{0, 1, 0};
    return WorkPlaneNormal(plane);
  };

  switch (constraint) {
    case ConstraintWorkPlane:
      // Through the plane's point nearest the world's origin: the same
      // plane, met to the precision of the cursor's own world point however
      // far the plane object's origin lies.
      return IntersectWorkPlane(doc, view, viewNormal(), x, y, NearestPointToOrigin(plane), constraint, W);
    case ConstraintThroughPoint:
    case 4:
      return IntersectWorkPlane(doc, view, viewNormal(), x, y, C, constraint, W);
    case ConstraintPointNormal:
    case 3:
    case 5:
      return IntersectWorkPlane(doc, view, A, x, y, B, constraint, W);
    default:
      return W;
  }
}

Vector3 MVTOOL::PlanePointUnder(HDoc* doc, HView* view, double x, double y, const Matrix4x3& plane) const {
  if (view == nullptr) return NearestPointToOrigin(plane);
  const Vector3 p = CursorOnWorkPlane(doc, view, x, y, plane, ConstraintWorkPlane, {}, {}, {});
  return Finite(p) ? p : NearestPointToOrigin(plane);
}

Vector3 MVTOOL::IntersectWorkPlane(HDoc* doc, HView* view, Vector3 D, double x, double y, Vector3 O,
                                   int32_t constraint, Vector3 W) const {
  if (view == nullptr) return W;
  const Vector3 nearPoint = ViewPoint(view, x, y, kRayNear);
  const Vector3 farPoint = ViewPoint(view, x, y, kRayFar);
  Vector3 R = farPoint - nearPoint;
  NormalizeVector(R);

  Vector3 result;
  if (!PlaneOnlyBehind(nearPoint, R, O, D)) {
    // A ray parallel to the plane never meets it (facing 0), and a ray at a
    // grazing angle may meet it only beyond the view's far end, or beyond
    // the range of doubles: the point under the cursor, pressed onto the
    // plane, stands in for all of them.
    const double facing = Dot(D, R);
    const double reach = facing != 0.0 ? Dot(O - nearPoint, D) / facing : INFINITY;
    const double farEnd = kViewFarEnd * VectorLength(O - nearPoint);
    if (reach <= farEnd) result = nearPoint + R * reach;
    if (!(reach <= farEnd) || !Finite(result)) result = ProjectOntoPlane(W, O, D);
  } else {
    switch (constraint) {
      case ConstraintWorkPlane:
      case ConstraintThroughPoint:
      case 4: {
        // The plane lies behind the camera: the host's snapping
        // (work-plane snapping forced on) answers instead.
        if (doc == nullptr) {
          result = W;
          break;
        }
        TemporarySnapModes modes(doc);
        modes.ensureOn(hostapi::SnapMode_Workplane);
        modes.ensureOn(hostapi::SnapMode_Master);
        ScopedSnapEngine engine;
        if (engine.get() == nullptr) return Vector3{};
        Snap_Init(engine.get(), doc, view, kNoFlags);
        SnapHit hit;
        ResetSnapResult(hit);
        result = SnapPoint(engine.get(), farPoint, hit) ? farPoint + hit.displacement : W;
        break;
      }
      case ConstraintPointNormal:
      case 3:
      case 5:
        result = farPoint;
        break;
      default:
        result = W;
        break;
    }
  }

  // The flat side views press the point onto the work-plane object's
  // coordinate plane that faces the viewer, taken about that plane's point
  // nearest the world's origin (in the top view, the work plane's): the
  // same plane, so that the point keeps the precision of its own world
  // coordinates however far the plane object's origin lies along it.
  const int32_t kind = ProjectionOf(view);
  if (HNode* workPlane = FlatteningPlaneObject(doc, view)) {
    Matrix4x3 M = FromHost(Obj_GetGlobalMatrix(workPlane));
    Matrix4x3 facing = M;
    if (AlongZ(kind)) {
      facing.v3 = M.v2;
    } else if (AlongX(kind)) {
      facing.v1 = M.v2;
    }
    M.off = NearestPointToOrigin(facing);
    Vector3 L = Local(M, result);
    if (AlongZ(kind)) {
      L.z = 0.0;
    } else if (AlongX(kind)) {
      L.x = 0.0;
    } else {
      L.y = 0.0;
    }
    result = ApplyToPoint(M, L);
  }
  return result;
}

namespace {

/// How near 0 (or 1) the cosine between the cursor ray and the line of
/// the heights counts as at right angles (or along): rounding leaves a few
/// units in the last place; this is far above that and far below any angle
/// a pixel makes.
constexpr double kAlongSlack = 0x1p-42;
/// The sines of the angles between which a height measure goes over from
/// the line's point nearest the ray (at and below kLineOnlyBelow) to the
/// point where the ray meets the height plane (at and above
/// kPlaneOnlyAbove), linearly in the sine. The angle is the smallest of the
/// ray's own angle to the plane, the angle under which the plane is seen
/// from the ray's start at the line, and (for a plane met near the view's
/// far end) the angle left before the ray would meet it only beyond that
/// end. At a pixel's angle (1/800 in the default view) these are some 1.6
/// and 6 pixels: a plane seen so nearly edge on is a sliver a pointer
/// cannot aim into, and the meeting point's error, the rounding of the
/// ray's points divided by the sine, would grow without bound toward the
/// edge-on case, where the plane gives nothing at all.
constexpr double kLineOnlyBelow = 0x1p-9;
constexpr double kPlaneOnlyAbove = 0x1p-7;
/// The last of those angles: its sine falls linearly from this at the
/// meeting point's distance 0 to 0 at the view's far end, so it lies at or
/// above kPlaneOnlyAbove (and changes nothing) for every plane met within
/// three quarters of the far end, and the plane's share runs out
/// continuously where a plane met beyond the far end counts as parallel.
constexpr double kFarEndSine = 4.0 * kPlaneOnlyAbove;

/// The share of the plane's answer in the blend: 0 up to kLineOnlyBelow,
/// 1 from kPlaneOnlyAbove, linear between.
double PlaneShare(double sine) {
  if (!(sine > kLineOnlyBelow)) return 0.0;
  if (sine >= kPlaneOnlyAbove) return 1.0;
  return (sine - kLineOnlyBelow) / (kPlaneOnlyAbove - kLineOnlyBelow);
}

}  // namespace

bool MVTOOL::HeightOnRayAlongPlane(HView* view, double x, double y, Vector3 O, Vector3 D, Vector3 n,
                                   Vector3& point) const {
  if (view == nullptr) return false;
  // The same ray IntersectWorkPlane meets with the plane.
  const Vector3 nearPoint = ViewPoint(view, x, y, kRayNear);
  const Vector3 farPoint = ViewPoint(view, x, y, kRayFar);
  // Unit directions, taken at about unit size first so that normals of any
  // magnitude give them.
  Vector3 d;
  Vector3 u;
  NormalizedCopy(d, ScaledToAboutOne(D));
  NormalizedCopy(u, ScaledToAboutOne(n));
  if (d == Vector3{} || u == Vector3{} || !Finite(d) || !Finite(u)) return false;
  Vector3 r = farPoint - nearPoint;
  NormalizeVector(r);
  if (!Finite(r) || r == Vector3{}) return false;
  // b: the cosine between the ray and the line. A ray at one height keeps
  // the plane's answer: every point of it, that one and the line's nearest
  // included, has that height. A ray along the line has no nearest point
  // of its own: in a perspective view the eye's point stands for it (see
  // below); in a parallel view it keeps the plane's answer.
  const bool perspective = ProjectionOf(view) == hostids::Projection_Perspective;
  const double b = Dot(r, u);
  const double across = (1.0 - b) * (1.0 + b);
  const bool alongLine = !(across > kAlongSlack);
  if (!(std::fabs(b) > kAlongSlack) || (alongLine && !perspective)) return false;
  // How nearly the ray runs along the plane, and how nearly its start
  // lies in the plane, seen from the line: the sines of those angles. The
  // smaller one chooses the blend, so the eye in the plane gives the line's
  // point at every pixel, and a ray parallel to the plane gives it too. A
  // plane that lies only behind the ray's start gives nothing (its answer
  // is then the ray's far point, which follows nothing): the share runs
  // out on the way there, as the ray turns parallel to the plane or its
  // start comes into it. A plane met near the view's far end gives less
  // and less of its answer on the way there.
  const Vector3 w = nearPoint - O;
  const double offPlane = std::fabs(Dot(w, d));
  const double offLine = VectorLength(w - u * Dot(u, w));
  const double facing = std::fabs(Dot(r, d));
  double sine = PlaneOnlyBehind(nearPoint, r, O, d) ? 0.0 : facing;
  sine = std::fmin(sine, offLine > 0.0 ? offPlane / offLine : 0.0);
  if (sine > 0.0) sine = std::fmin(sine, kFarEndSine * (1.0 - offPlane / facing / (kViewFarEnd * VectorLength(w))));
  const double share = PlaneShare(sine);
  if (share == 1.0) return false;
  // The ray's point nearest the line through O along u: with w the ray's
  // start from O, t = (b (u.w) - r.w) / (1 - b^2). Its height is the height
  // of the line's point nearest the ray. For a ray along the line, the ray
  // through the next pixel stands in: it comes from the same eye, and
  // where the eye stands on the line it meets the line there, as every ray
  // beside it does.
  Vector3 start = nearPoint;
  Vector3 ray = r;
  double cosine = b;
  double sine2 = across;
  if (alongLine) {
    start = ViewPoint(view, x + 1.0, y, kRayNear);
    ray = ViewPoint(view, x + 1.0, y, kRayFar) - start;
    NormalizeVector(ray);
    cosine = Dot(ray, u);
    sine2 = (1.0 - cosine) * (1.0 + cosine);
    if (!(sine2 > kAlongSlack)) return false;
  }
  const Vector3 ws = start - O;
  const double t = (cosine * Dot(u, ws) - Dot(ray, ws)) / sine2;
  Vector3 q = start + ray * t;
  // Onto the plane along its normal, which keeps the height (the normal
  // lies across the heights).
  q = q - d * Dot(q - O, d);
  // Between the two answers, linearly: the height moves continuously from
  // the plane's to the line's. A pointer on a point of the line gets its
  // height from both, the plane's weighted by a share that falls with the
  // sine, so its rounding error (which grows as 1 / sine) stays bounded by
  // that of a ray meeting the plane at kPlaneOnlyAbove.
  const Vector3 blended = share == 0.0 ? q : q + (point - q) * share;
  if (!Finite(blended)) return false;
  point = blended;
  return true;
}

// ===== 7. PointNearCursor ===================================================

bool MVTOOL::PointNearCursor(const HSettings* settings, HView* view, Vector3 point, double x, double y) const {
  const int32_t radius = settings ? Cfg_GetInt(settings, ToolSnapRadius, 0) : 0;
  if (radius <= 0 || view == nullptr) return false;
  const HVec3 p = ToHost(point);
  // The horizontal, the vertical and the main diagonal through the cursor,
  // first to one side, then to the other.
  for (const int sign : {+1, -1}) {
    for (int32_t j = 0; j < radius; ++j) {
      const double d = sign * static_cast<double>(j);
      if (View_PointInRange(view, p, TruncToPixel(x + d), TruncToPixel(y))) return true;
      if (View_PointInRange(view, p, TruncToPixel(x), TruncToPixel(y + d))) return true;
      if (View_PointInRange(view, p, TruncToPixel(x + d), TruncToPixel(y + d))) return true;
    }
  }
  return false;
}
