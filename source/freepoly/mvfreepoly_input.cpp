// The free polygon tool's clicks: the result object made at the first
// click, the points and strip pieces of the following clicks, the closing
// double click (flat finish or extrusion), the finishing click of a solid,
// the arc clicks with the face and outline building, and the distance
// message.
//
// Index
//   1. ModelStep
//   2. Mouse entry and endings
//   3. The result object
//   4. Point clicks
//   5. Closing and finishing
//   6. Arcs: face and outline building
//   7. The distance message
//
// Every click that changes the object records one undo step of kind 40 on
// it first and commits each structural step in its own modelling context,
// so the object is complete in the document between clicks. A press that
// fails resets the tool and leaves the object as built so far.
#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "hostapi/calls.h"
#include "hostapi/ids.h"
#include "hostapi/values.h"
#include "freepoly/mvfreepoly.h"
#include "freepoly/mvfreepoly_geometry.h"
#include "core/mvgeometry.h"
#include "core/mvhostids.h"
#include "core/mvids.h"

namespace {

constexpr int32_t kElementPoints = 5600;
constexpr int32_t kElementPolygons = hostids::HostTag_Polygons;
constexpr int32_t kLeftButton = 1;
constexpr int32_t kAddFlags = 0;
constexpr int32_t kActiveObjectsOption = 1;
constexpr int32_t kConvertCommandMode = 0;
constexpr double kQuarterTurn = 1.5707963267948966;
constexpr double kEdgeMiddle = 0.5;
/// Colour record modes: while drawing, and finished.
constexpr int32_t kColourModeDrawing = 2;
constexpr int32_t kColourExtraDrawing = 1;
constexpr int32_t kColourModeDone = 0;

using mvgeo::GlobalOf;
using mvgeo::Inverse;

void SetColourRecord(HNode* object, int32_t mode, int32_t extra) {
  const HColorRecord record{Sys_HostColor(HostColor_Drawing), mode, extra};
  Obj_Query864(object, &record);
}

/// The world position of an object point.
Vector3 WorldPoint(HNode* object, int32_t index) {
  const auto* pts = static_cast<const HVec3*>(Obj_ElementDataRead(object, kElementPoints));
  if (pts == nullptr || index < 0 || index >= Obj_ElementCount(object, kElementPoints)) return Vector3{};
  return ApplyToPoint(GlobalOf(object), FromHost(pts[index]));
}

/// Moves the axis to the bounding-box centre; children keep their world
/// place (the axis move would otherwise carry them along). Each child's
/// correction is recorded in the undo step that records the object, so an
/// undo puts the object's axis and its children's matrices back together
/// and the children stay where they stood.
void AxisToBoundsCentreKeepingChildren(HDoc* doc, HNode* object) {
  std::vector<std::pair<HNode*, HMat>> children;
  for (HNode* c = Node_FirstChild(object); c != nullptr; c = Node_Next(c)) {
    Doc_RecordUndo(doc, UndoKind_Change, c);
    children.emplace_back(c, Obj_GetGlobalMatrix(c));
  }
  MVTOOL().AxisToBoundsCenter(object);
  for (const auto& [child, matrix] : children) Obj_SetGlobalMatrix(child, &matrix);
}

/// Six times the volume the object's faces enclose, signed: positive when
/// they point outward (as the host's own solids do), negative when every
/// face points in; in the world, so a mirroring matrix turns it over.
double EnclosedVolumeSign(HNode* object) {
  const auto* pts = static_cast<const HVec3*>(Obj_ElementDataRead(object, kElementPoints));
  const auto* polys = static_cast<const HPolygon*>(Obj_ElementDataRead(object, kElementPolygons));
  const int32_t pointCount = Obj_ElementCount(object, kElementPoints);
  const int32_t polyCount = Obj_ElementCount(object, kElementPolygons);
  if (pts == nullptr || polys == nullptr) return 0.0;
  const auto at = [&](int32_t i) { return i >= 0 && i < pointCount ? FromHost(pts[i]) : Vector3{}; };
  // Each face's triangles against the object's origin; a triangle's
  // repeated last corner adds nothing.
  double sum = 0.0;
  for (int32_t k = 0; k < polyCount; ++k) {
    const HPolygon& q = polys[k];
    sum += Dot(at(q.a), Cross(at(q.b), at(q.c))) + Dot(at(q.a), Cross(at(q.c), at(q.d)));
  }
  const Matrix4x3 m = GlobalOf(object);
  return Dot(m.v1, Cross(m.v2, m.v3)) < 0.0 ? -sum : sum;
}

/// The extruded solid's faces turned outward. The extrusion keeps the
/// base's winding on the cap, so the faces point out only when the cap
/// went to the side the clicks' winding faces; otherwise each base point
/// and its cap copy (the cap is the base's points copied in order, from
/// `baseCount` on) trade places: the same faces in the same places, every
/// one turned over. False when a point cannot be written.
bool TurnSolidOutward(HNode* object, int32_t baseCount) {
  const int32_t count = Obj_ElementCount(object, kElementPoints);
  if (baseCount <= 0 || count != 2 * baseCount || !(EnclosedVolumeSign(object) < 0.0)) return true;
  const auto* pts = static_cast<const HVec3*>(Obj_ElementDataRead(object, kElementPoints));
  if (pts == nullptr) return false;
  const std::vector<HVec3> before(pts, pts + count);
  ModelStep step(object);
  for (int32_t i = 0; i < baseCount; ++i)
    if (!step.Move(i, FromHost(before[static_cast<size_t>(baseCount + i)])) ||
        !step.Move(baseCount + i, FromHost(before[static_cast<size_t>(i)])))
      return false;
  return step.Apply();
}

/// The extrusion command on the object, with its fresh option container.
bool RunExtrude(HDoc* doc, HNode* object) {
  hostapi::Settings options;
  Cfg_SetFloat(options.get(), ExtrudeOffsetKey, 0.0);
  Cfg_SetBool(options.get(), ExtrudeKeepBottomKey, true);
  Cfg_SetInt(options.get(), ExtrudeOption2161, 0);
  Cfg_SetBool(options.get(), ExtrudeOption2168, false);
  Cfg_SetFloat(options.get(), ExtrudeOption2136, 0.0);
  Cfg_SetBool(options.get(), ExtrudeOption2171, true);
  HCommandRecord record{HostCmd_Extrude, ExtrudeCommandMode, doc, object, options.get(), nullptr, nullptr};
  const bool ok = Sys_RunObjectCommand(&record);
  if (record.result != nullptr) Cmd_FreeResult(&record.result);
  return ok;
}

bool RunConvertToPolygons(HDoc* doc, HNode* object) {
  hostapi::Settings options;
  Cfg_SetInt(options.get(), ConvertSelFromKey, 0);
  Cfg_SetInt(options.get(), ConvertSelToKey, ConvertSelPolygons);
  HCommandRecord record{HostCmd_ConvertSelection, kConvertCommandMode, doc, object, options.get(), nullptr, nullptr};
  const bool ok = Sys_RunObjectCommand(&record);
  if (record.result != nullptr) Cmd_FreeResult(&record.result);
  return ok;
}

/// The upright frame whose normal the height is measured along: the plane's
/// rotation turned a quarter about Z (polygon mode), or by the plane mode
/// (outline mode).
Vector3 ExtrusionNormal(const Matrix4x3& toolPlane, int32_t planeMode, bool byPlaneMode) {
  Matrix4x3 rotation = toolPlane;
  rotation.off = Vector3{};
  Matrix4x3 turn;
  bool turned = true;
  if (!byPlaneMode) {
    turn = FromHost(Math_AxisZRotation(kQuarterTurn));
  } else {
    switch (planeMode) {
      case PlaneModeXZ:
      case PlaneModeSurface: turn = FromHost(Math_AxisZRotation(kQuarterTurn)); break;
      case PlaneModeXY: turn = FromHost(Math_AxisXRotation(kQuarterTurn)); break;
      case PlaneModeYZ: turn = FromHost(Math_AxisXRotation(-kQuarterTurn)); break;
      default: turned = false; break;
    }
  }
  Matrix4x3 r = Matrix4x3::Identity();
  if (turned) MultiplyMatrix(r, rotation, turn);
  return MVTOOL().WorkPlaneNormal(r);
}

}  // namespace

// ===== 1. ModelStep =========================================================

ModelStep::ModelStep(HNode* object) : object_(object), context_(object != nullptr ? Mdl_New() : nullptr) {
  ok_ = context_ != nullptr && Mdl_Begin(context_, object_, 0);
}

ModelStep::~ModelStep() {
  if (context_ != nullptr) Mdl_FreeAndClear(&context_);
}

int32_t ModelStep::Add(const Vector3& p) {
  if (!ok_ || !freepoly::Finite(p)) return 0;
  return Mdl_Call64(context_, object_, ToHost(p));
}

bool ModelStep::Move(int32_t index, const Vector3& p) {
  return ok_ && freepoly::Finite(p) && Mdl_Call96(context_, object_, index, ToHost(p), 0);
}

bool ModelStep::Polygon(const int32_t* indices, int32_t count) {
  return ok_ && Mdl_MakePolygonFromIndices(context_, object_, indices, count, 0);
}

int32_t ModelStep::InsertEdgePoint(int32_t a, int32_t b, double t) {
  return ok_ ? Mdl_InsertEdgePoint(context_, object_, a, b, t) : 0;
}

bool ModelStep::Weld(int32_t a, int32_t b) { return ok_ && Mdl_Call496(context_, object_, a, b); }

bool ModelStep::SelectPolygon(int32_t polygon) { return ok_ && Mdl_Call144(context_, object_, polygon, 1); }

bool ModelStep::Apply() { return ok_ && Mdl_Apply(context_, object_, 1, 0); }

// ===== 2. Mouse entry and endings ===========================================

bool MVfreeP::Fail() {
  ResetToolState();
  return false;
}

bool MVfreeP::NormalEnding() {
  if (state_.SnapEngine != nullptr) Snap_Call48(state_.SnapEngine);
  Sys_PostUpdate(UpdateEventFlags);
  return true;
}

MVfreeP::PressAdmission MVfreeP::AdmitPress(HDoc* doc, HSettings* settings, HView* view, const PressInput& press) {
  if (doc == nullptr) return PressAdmission::Answer(false);
  if (press.button != kLeftButton) return PressAdmission::Answer(Fail());
  // A press that finds the extrusion taken back, or the drawn object gone,
  // only ends the sequence: the view still shows it, and the next hover
  // shows what the next press makes.
  if (FollowDocument(doc, settings, view, press.x, press.y)) return PressAdmission::Answer(NormalEnding());
  return PressAdmission::Taken();
}

std::unique_ptr<ToolContractBase::HoverTake> MVfreeP::KeepHoverTake() const {
  // The whole state (the arc's points compare by their values: a step that
  // builds them again may hold the same points elsewhere), but the cursor
  // point before the last hover step, which only the end of a double click
  // reads (its second press always takes its own pixel): a hover at the
  // same pixel sets it to the point the first one took, not to the one
  // before. The kept arc's points are copied, since the live list may be
  // released and built again before the comparison.
  class StateTake final : public HoverTake {
   public:
    explicit StateTake(const FreePolygonState& live) : live_(live), kept_(live), arc_(ArcOf(live)) {}
    bool Unchanged() const override {
      FreePolygonState now = live_;
      now.BaseStartPoint = kept_.BaseStartPoint;
      now.ArcPoints = kept_.ArcPoints;
      return now == kept_ && ArcOf(live_) == arc_;
    }

   private:
    static std::vector<Vector3> ArcOf(const FreePolygonState& s) {
      if (s.ArcPoints.points == nullptr || s.ArcPoints.count <= 0) return {};
      return {s.ArcPoints.points, s.ArcPoints.points + s.ArcPoints.count};
    }
    const FreePolygonState& live_;
    const FreePolygonState kept_;
    const std::vector<Vector3> arc_;
  };
  return std::make_unique<StateTake>(state_);
}

bool MVfreeP::PressStep(HDoc* doc, HSettings* settings, HView* view, HWindow* window, const HSettings* msg,
                        const PressInput& press, bool pixelTaken) {
  double x = press.x;
  double y = press.y;
  // The press's stage was taken at its own pixel (as a hover there would)
  // where no hover took it since the tool's last event (right after the
  // activation, a closed shape or the cancel key, the second press of a
  // double click, a script pressing without moving), or the document
  // changed since (an undo, a redo, a setting): the snapped point, the
  // plane in plane mode Surface, the pick's point, the constraints measured
  // from the last corner as the object now has it, the strip's join. The
  // press presses on what that took.
  // An arc's points are built from the point a hover took when its draw
  // follows; such a press builds them from the point it took itself.
  if (pixelTaken) static_cast<void>(UpdateArc(settings));
  const bool doubleClick = Cfg_GetInt(msg, hostapi::InputDoubleClickKey, 0) == 1;
  const int32_t dragButton = doubleClick ? DoubleClickDragButton : DragButtonCode;

  if (state_.AxisHudAnchored != 0) return HudClick(settings, view, window, x, y, dragButton);

  if (state_.PlanePick.PlanePickActive != 0) {
    if (state_.SnapHitMode != 0 &&
        !MVTOOL().StepPlaneByClicks(doc, settings, state_.ToolPlane, state_.CursorPoint, state_.PlanePick,
                                    state_.SnapPlane, state_.SnapHitMode))
      ResetToolState();
    return NormalEnding();
  }

  if (!ClickSnap(doc, view)) return false;

  if (state_.ArcType != 0 && state_.DrawStage != DrawExtruding) return ArcClick(doc, settings);

  // The press counts only when the host's drag loop ends with a release.
  // No point moves during the loop; the views only follow it.
  Win_BeginMouseDrag(window, dragButton, x, y, DragLoopFlags);
  double dx = 0.0;
  double dy = 0.0;
  hostapi::Settings channels;
  while (Win_PollMouseDrag(window, &dx, &dy, channels.get()) == DragPollContinues) {
    x += dx;
    y += dy;
    Sys_RedrawViews(ToolRedrawFlags, 0);
  }
  if (Win_EndMouseDrag(window) != DragEndReleased) return NormalEnding();

  if (doubleClick) return state_.DrawStage == DrawDrawing ? CloseShape(doc, settings) : NormalEnding();
  switch (state_.DrawStage) {
    case DrawIdle: {
      // No object for a point that did not project (a degenerate view).
      if (!freepoly::Finite(state_.CursorPoint)) return Fail();
      // The new object, what it did to the objects that were active, and
      // its first point are one undo step: undone, the click is gone as a
      // whole and the next click starts afresh.
      const UndoStepGroup undoStep(doc);
      if (!FirstClick(doc, settings)) return false;
      return PointClick(doc, settings);
    }
    case DrawDrawing:
      return PointClick(doc, settings);
    case DrawExtruding:
      // After the height dialog's "Set" the drawing finishes the solid.
      if (state_.HeightDialogConfirmed != 0) return NormalEnding();
      return FinishSolid(doc, settings);
  }
  return NormalEnding();
}

bool MVfreeP::ClickSnap(HDoc* doc, HView* view) {
  if (state_.SnapEngine == nullptr) state_.SnapEngine = Snap_New();
  if (state_.SnapEngine == nullptr) return false;
  if (!Snap_Init(state_.SnapEngine, doc, view, 0)) return false;
  // The pending corner stays where its handle stood (SnapPressPoint).
  SnapPressPoint(doc, state_.SnapEngine, state_.CursorPoint, state_.SnapHitMode);
  return true;
}

// ===== 3. The result object =================================================

bool MVfreeP::CreateResultObject(HDoc* doc, HSettings* settings, const Matrix4x3& matrix) {
  HNode* object = Obj_New(hostapi::HostObj_Polygon);
  if (object == nullptr) return Fail();
  HNode* smoothing = Tag_New(hostapi::HostTag_Smoothing);
  if (smoothing == nullptr) {
    // Not in the document yet: ours to free.
    Node_FreeAndClear(&object);
    return false;
  }
  HSettings* tagSettings = Node_GetSettings(smoothing);
  Cfg_SetBool(tagSettings, SmoothingTag_Enable, true);
  Cfg_SetBool(tagSettings, SmoothingTag_AngleLimit, false);
  Cfg_SetFloat(tagSettings, SmoothingTag_Angle, FreePolySmoothingAngle);
  Obj_AttachTag(object, smoothing, nullptr);
  Doc_RecordUndo(doc, UndoKind_NewElement, object);

  HNode* reference = StartObject(doc);
  bool keepReferenceMatrix = false;
  HMat referenceMatrix{};
  if (reference == nullptr) {
    Doc_AddObject(doc, object, nullptr, nullptr, kAddFlags);
  } else {
    switch (Cfg_GetInt(settings, ToolInsertMode, InsertModeTop)) {
      case InsertModeBefore: Node_InsertBefore(object, reference); break;
      case InsertModeAfter: Node_InsertAfter(object, reference); break;
      case InsertModeAsParent:
        Doc_RecordUndo(doc, UndoKind_Change, reference);
        referenceMatrix = Obj_GetGlobalMatrix(reference);
        keepReferenceMatrix = true;
        Node_InsertBefore(object, reference);
        Node_Remove(reference);
        Doc_AddObject(doc, reference, object, nullptr, kAddFlags);
        break;
      case InsertModeAsChild: Doc_AddObject(doc, object, reference, nullptr, kAddFlags); break;
      case InsertModeAsSibling: Doc_AddObject(doc, object, Node_Parent(reference), nullptr, kAddFlags); break;
      default:
        // InsertModeTop, and any value outside the set: never left outside
        // the document.
        Doc_AddObject(doc, object, nullptr, nullptr, kAddFlags);
        break;
    }
  }
  const HMat global = ToHost(matrix);
  Obj_SetGlobalMatrix(object, &global);
  if (keepReferenceMatrix) Obj_SetGlobalMatrix(reference, &referenceMatrix);
  // The matrix the object holds (under a parent, the host's product of the
  // frames), under which the tool takes its points.
  state_.ObjectMatrix = GlobalOf(object);

  hostapi::Text name;
  Node_GetName(object, name.get());
  const hostapi::Text mark("#");
  Txt_Insert(name.get(), name.length(), mark.get());
  Node_SetName(object, name.get());
  Node_Message(object, NodeMsg_Update, nullptr);
  SetColourRecord(object, kColourModeDrawing, kColourExtraDrawing);
  Node_SetBit2(object);
  SetLink(shapeLink_, object);
  return true;
}

// ===== 4. Point clicks ======================================================

bool MVfreeP::FirstClick(HDoc* doc, HSettings* settings) {
  HArray* active = Arr_New();
  if (active == nullptr) return false;
  Doc_MakeSelected(doc, active, kActiveObjectsOption);
  const int32_t count = Arr_Count(active);
  // The objects the click leaves inactive are recorded first, so that the
  // click's undo makes them active again.
  for (int32_t i = 0; i < count; ++i) {
    Doc_RecordUndo(doc, UndoKind_Change, Arr_At(active, i));
    Node_ClearBit2(Arr_At(active, i));
  }
  SetLink(startLink_, count == 1 ? Arr_At(active, 0) : nullptr);
  Arr_Free(&active);
  // A plane that is not finite cannot hold the shape, and a shape without
  // its object cannot be drawn: the press fails.
  if (!mvgeo::Finite(state_.ToolPlane) || !CreateResultObject(doc, settings, state_.ToolPlane)) return Fail();
  state_.DrawStage = DrawDrawing;
  return true;
}

bool MVfreeP::PointClick(HDoc* doc, HSettings* settings) {
  HNode* shape = Shape(doc);
  if (shape == nullptr) return Fail();
  // A point that did not project (a degenerate view) is never stored.
  if (!freepoly::Finite(state_.CursorPoint)) return Fail();
  const Matrix4x3 toObject = Inverse(GlobalOf(shape));
  const Vector3 cursor = ApplyToPoint(toObject, state_.CursorPoint);
  // Nor one that leaves the range of doubles in the object's own space.
  if (!freepoly::Finite(cursor)) return Fail();
  Doc_RecordUndo(doc, UndoKind_Change, shape);
  undoneExtrusion_ = {};
  state_.PreviousPoint = state_.CursorPoint;
  const int32_t u = Obj_ElementCount(shape, kElementPoints);
  FreePolygonState& s = state_;
  Vector3 lastPlaced = s.CursorPoint;

  if (Cfg_GetInt(settings, PolygonMode, PolygonModePlane) == PolygonModePlane) {
    // The polygon grows by one corner between its last and its first point.
    const int32_t expected = s.PointCount > 2 ? u : s.PointCount;
    if (u != expected || (s.PointCount > 2 && u <= 2)) return Fail();
    if (s.PointCount < 3) {
      ModelStep step(shape);
      const int32_t h = step.Add(cursor);
      if (h == 0) return Fail();
      if (s.PointCount == 2) {
        const int32_t triangle[] = {0, 1, h};
        if (!step.Polygon(triangle, 3)) return Fail();
      }
      if (!step.Apply()) return Fail();
    } else {
      {
        ModelStep insert(shape);
        if (insert.InsertEdgePoint(0, u - 1, kEdgeMiddle) == 0 || !insert.Apply()) return Fail();
      }
      ModelStep move(shape);
      if (!move.Move(u, cursor) || !move.Apply()) return Fail();
    }
    // The corner as the object holds it, carried by its matrix: the point an
    // undo or a redo reads back, so that what follows measures from the
    // same bits whether or not a click was undone before it.
    const Vector3 placed = WorldPoint(shape, Obj_ElementCount(shape, kElementPoints) - 1);
    if (s.PointCount == 0) s.FirstPoint = s.PendingPoint = placed;
    s.SecondPoint = s.PreviousPoint = lastPlaced = placed;
  } else if (s.PointCount == 0) {
    s.FirstPoint = s.PendingPoint = s.CursorPoint;
    s.OutlineStart = cursor;
    // The strip has no length yet: its corners are all the clicked point,
    // never a corner of an earlier shape.
    s.StripCorners = {s.CursorPoint, s.CursorPoint, s.CursorPoint, s.CursorPoint};
    s.StripCornersArePlacedPair = 0;
  } else {
    const std::array<Vector3, 4>& c = s.StripCorners;
    for (const Vector3& corner : c)
      if (!freepoly::Finite(corner)) return Fail();
    // The corners as the object holds them. A piece of no length is the
    // object's last pair as its click placed it, which goes back into the
    // object exactly: carried to the world and back it would lie a rounding
    // off, a leg the next join would take for a turn straight back.
    std::array<Vector3, 4> local{};
    for (size_t i = 0; i < 4; ++i) local[i] = ApplyToPoint(toObject, c[i]);
    if (s.StripCornersArePlacedPair != 0 && s.StripEndCount == u)
      local = {s.StripEndLeft, s.StripEndRight, s.StripEndLeft, s.StripEndRight};
    ModelStep step(shape);
    if (s.PointCount == 1) {
      int32_t h[4];
      for (int i = 0; i < 4; ++i)
        if ((h[i] = step.Add(local[static_cast<size_t>(i)])) == 0) return Fail();
      const int32_t quad[] = {h[0], h[2], h[3], h[1]};
      if (!step.Polygon(quad, 4)) return Fail();
    } else {
      if (u < 2) return Fail();
      const int32_t h2 = step.Add(local[2]);
      const int32_t h3 = h2 != 0 ? step.Add(local[3]) : 0;
      if (h3 == 0) return Fail();
      const int32_t quad[] = {u - 2, h2, h3, u - 1};
      if (!step.Polygon(quad, 4)) return Fail();
    }
    if (!step.Apply()) return Fail();
    // The pairs as placed, which an undo or a redo returns to.
    const int32_t last = Obj_ElementCount(shape, kElementPoints) / 2 - 1;
    if (s.PointCount == 1) RecordPlacedPair(last - 1, local[0], local[1]);
    RecordPlacedPair(last, local[2], local[3]);
  }
  s.PointCount += 1;
  s.LastPlacedPoint = lastPlaced;
  s.DrawnPointCount = Obj_ElementCount(shape, kElementPoints);
  return NormalEnding();
}

// ===== 5. Closing and finishing =============================================

bool MVfreeP::FinishObject(HDoc* doc, HSettings* settings, HNode* object, bool flatFinish) {
  HNode* start = StartObject(doc);
  if (start != nullptr && state_.CombineRequested != 0 && Node_GetType(start) == hostapi::HostObj_Polygon) {
    // All or nothing; after success the object belongs to the result.
    if (!MVTOOL().CombineWithTarget(doc, settings, object, start)) return false;
    SetLink(shapeLink_, nullptr);
    return true;
  }
  if (flatFinish) AxisToBoundsCentreKeepingChildren(doc, object);
  Node_ClearBit2(object);
  // The object that was active when the shape began is active again, in
  // the finish's undo step: its undo makes the shape active once more.
  if (start != nullptr) {
    Doc_RecordUndo(doc, UndoKind_Change, start);
    Node_SetBit2(start);
  }
  if (!flatFinish) AssignToolLayer(doc, settings, object);
  return true;
}

bool MVfreeP::CloseShape(HDoc* doc, HSettings* settings) {
  HNode* shape = Shape(doc);
  if (shape == nullptr) return Fail();
  const UndoStepGroup undoStep(doc);
  Doc_RecordUndo(doc, UndoKind_Change, shape);
  const int32_t count = Obj_ElementCount(shape, kElementPoints);
  closedDrawingCount_ = state_.PointCount;
  undoneExtrusion_ = {};
  state_.PointCount = count;
  HSelection* polygons = Obj_Call520(shape);
  if (polygons == nullptr) return Fail();
  const int32_t polygonCount = Obj_ElementCount(shape, kElementPolygons);
  // A shape closed right after its first point has no polygon yet: there is
  // no range to mark.
  if (polygonCount > 0) NgonData_Call40(polygons, 0, polygonCount - 1);
  const bool plane = Cfg_GetInt(settings, ShapeType, ShapeTypeSolid) == ShapeTypePlane;
  const int32_t planeMode = Cfg_GetInt(settings, ToolPlaneMode, PlaneModeXZ);

  if (Cfg_GetInt(settings, PolygonMode, PolygonModePlane) == PolygonModePlane) {
    if (plane) {
      if (!FinishObject(doc, settings, shape, true)) return Fail();
      if (Shape(doc) != nullptr) SetColourRecord(shape, kColourModeDone, kColourModeDone);
      ResetToolState();
      return true;
    }
    const int32_t capMode = Cfg_GetInt(settings, SolidCapMode, SolidCapKeep);
    const int32_t capPolygons = capMode == SolidCapKeep ? 0 : polygonCount;
    if (!RunExtrude(doc, shape)) return Fail();
    // A failed cap treatment leaves the extruded object as it is.
    if (capMode != SolidCapKeep && !TreatCaps(shape, capMode, capPolygons, count - 1)) return Fail();
    StartExtrusion(shape, ExtrusionNormal(state_.ToolPlane, planeMode, false));
    capSnapHold_.Suspend(doc, settings);
    return NormalEnding();
  }

  // Outline: the strip's end goes back to its square end (the hover mitred
  // it toward the cursor), and a closed outline joins its end to its start.
  state_.CursorPoint = state_.BaseStartPoint;
  const Matrix4x3 toObject = Inverse(GlobalOf(shape));
  {
    ModelStep step(shape);
    bool moved = step.ok();
    if (freepoly::SideCode(Cfg_GetInt(settings, WidthAlign, WidthAlignCenter)) == 0) {
      // The square end the last straight click saved belongs to the piece
      // it placed (as the object holds it). After an arc, or an undo or a
      // redo, the last piece is another: its square end is taken from the
      // line as the object holds it (its last two points on the line, the
      // width across the last).
      Vector3 left = state_.StripEndLeft;
      Vector3 right = state_.StripEndRight;
      if (state_.StripEndCount != count) {
        Vector3 from;
        Vector3 to;
        std::array<Vector3, 4> square{};
        moved = moved && freepoly::LastPlacedEdge(shape, true, 0, from, to);
        if (moved) freepoly::SegmentQuad(from, to, StripPlane(), square, Cfg_GetFloat(settings, StripWidth, 0.0));
        left = ApplyToPoint(toObject, square[2]);
        right = ApplyToPoint(toObject, square[3]);
      }
      moved = moved && count >= 2 && step.Move(count - 2, left) && step.Move(count - 1, right);
    } else if (state_.StripEndFixCount == count) {
      // The saved fix belongs to this point count only.
      for (const StripEndFixEntry& fix : state_.StripEndFix) moved = moved && step.Move(fix.index, fix.position);
    }
    if (!moved) return Fail();
    if (state_.OutlineClosing != 0 && count >= 4 &&
        !(step.Weld(0, count - 2) && step.Weld(1, count - 1)))
      return Fail();
    if (!step.Apply()) return Fail();
  }
  state_.PointCount = Obj_ElementCount(shape, kElementPoints);
  if (plane) {
    // A failed combine leaves the scene and the tool as they were.
    if (!FinishObject(doc, settings, shape, true)) return false;
    if (Shape(doc) != nullptr) SetColourRecord(shape, kColourModeDone, kColourModeDone);
    ResetToolState();
    return true;
  }
  if (!RunConvertToPolygons(doc, shape) || !RunExtrude(doc, shape)) return Fail();
  StartExtrusion(shape, ExtrusionNormal(state_.ToolPlane, planeMode, true));
  capSnapHold_.Suspend(doc, settings);
  return NormalEnding();
}

void MVfreeP::StartExtrusion(HNode* shape, const Vector3& normal) {
  state_.ExtrudeNormal = normal;
  const Matrix4x3 toObject = Inverse(GlobalOf(shape));
  state_.ExtrudeBase = ApplyToPoint(toObject, state_.CursorPoint);
  state_.ExtrudeFrom = ApplyToPoint(toObject, state_.FirstPoint);
  KeepClosedCap(shape);
  state_.DrawStage = DrawExtruding;
}

bool MVfreeP::TreatCaps(HNode* object, int32_t capMode, int32_t polygonCount, int32_t lastPoint) {
  HNgonTable* ngons = Obj_Call1048(object);
  if (ngons != nullptr) Obj_Call1008(object);
  int32_t mapCount = 0;
  int32_t* map = nullptr;
  int32_t** lists = nullptr;
  const auto release = [&] {
    if (lists != nullptr) {
      for (int32_t i = 0; i < std::max(mapCount, 1); ++i) {
        void* entry = lists[i];
        if (entry != nullptr) Mem_FreeAndClear(&entry);
      }
      void* block = lists;
      Mem_FreeAndClear(&block);
    }
    if (map != nullptr) {
      void* block = map;
      Mem_FreeAndClear(&block);
    }
  };
  if (!Obj_Call992(object, &mapCount, &map) || !Obj_Call1000(object, mapCount, map, &lists)) {
    release();
    return false;
  }
  int32_t c = Obj_Call1016(object);
  if (c < 1) c = 2 * polygonCount;
  bool ok = true;
  {
    ModelStep step(object);
    ok = step.ok();
    for (int32_t i = 0; ok && i < c; ++i) {
      int32_t j = i;
      if (ngons != nullptr && i < mapCount && lists[i] != nullptr && Ngon_Call96(ngons, i, -1) != -1)
        j = lists[i][1];
      step.SelectPolygon(j);
    }
    if (ok && capMode == SolidCapWithClosingFace) {
      // The largest polygon around the last base point that has two corners
      // on point 0 or that point: the face that closed the base.
      HNeighbor table{};
      Nbr_Construct(&table);
      const auto* polys = static_cast<const HPolygon*>(Obj_ElementDataRead(object, kElementPolygons));
      const int32_t pointCount = Obj_ElementCount(object, kElementPoints);
      const int32_t polyCount = Obj_ElementCount(object, kElementPolygons);
      ok = Nbr_Init(&table, pointCount, polys, polyCount, 0);
      if (ok) {
        const int32_t* around = nullptr;
        int32_t aroundCount = 0;
        Nbr_PointPolygons(&table, lastPoint, &around, &aroundCount);
        int32_t best = 0;
        for (int32_t a = 0; a < aroundCount && around != nullptr; ++a) {
          const HPolygon& q = polys[around[a]];
          const int32_t corners[] = {q.a, q.b, q.c, q.d};
          const int32_t used = q.c == q.d ? 3 : 4;
          int32_t hits = 0;
          for (int32_t k = 0; k < used; ++k) hits += (corners[k] == 0 || corners[k] == lastPoint) ? 1 : 0;
          if (hits >= 2 && around[a] > best) best = around[a];
        }
        step.SelectPolygon(best);
      }
      Nbr_Destroy(&table);
    }
    ok = ok && step.Apply();
  }
  release();
  return ok;
}

bool MVfreeP::FinishExtrudedShape(HDoc* doc, HSettings* settings, HNode* shape) {
  if (!TurnSolidOutward(shape, state_.PointCount)) return false;
  AxisToBoundsCentreKeepingChildren(doc, shape);
  SetColourRecord(shape, kColourModeDone, kColourModeDone);
  return FinishObject(doc, settings, shape, false);
}

bool MVfreeP::FinishSolid(HDoc* doc, HSettings* settings) {
  HNode* shape = Shape(doc);
  if (shape == nullptr) return Fail();
  const UndoStepGroup step(doc);
  Doc_RecordUndo(doc, UndoKind_Change, shape);
  if (!FinishExtrudedShape(doc, settings, shape)) return Fail();
  ResetToolState();
  return NormalEnding();
}

// ===== 6. Arcs ==============================================================

bool MVfreeP::ArcClick(HDoc* doc, HSettings* settings) {
  FreePolygonState& s = state_;
  if (s.ArcClickIndex == 0) {
    s.ArcStartPoint = s.LastPlacedPoint;
    // The second point goes with the object, as its corners do.
    HNode* shape = Shape(doc);
    if (shape == nullptr) return Fail();
    s.ArcSecond = ApplyToPoint(Inverse(GlobalOf(shape)), s.CursorPoint);
    s.ArcClickIndex = 1;
    return NormalEnding();
  }
  if (s.ArcClickIndex != 1) return NormalEnding();
  // Collinear or coinciding arc points (or a subdivision below 2) give no
  // arc: the click is ignored and the arc stays pending.
  if (s.ArcPoints.count == 0) return NormalEnding();
  const bool built = AddSegmentGeometry(doc, settings);
  s.ArcType = 0;
  s.ArcClickIndex = 0;
  Cfg_SetInt(settings, ArcChoice, 0);
  ReleaseArcPoints();
  if (!built) return Fail();
  HNode* shape = Shape(doc);
  if (shape == nullptr) return Fail();
  s.DrawnPointCount = Obj_ElementCount(shape, kElementPoints);
  s.StripEndCount = -1;
  // What comes next goes on from the arc's end on the line, and the
  // distance, angle and offsets measure from there: a polygon's last
  // corner; an outline's last pair is the strip's end, about that point
  // (centred) or from it (one-sided), so the point is the pair's middle or
  // its first, not its last.
  Vector3 end = WorldPoint(shape, s.DrawnPointCount - 1);
  if (Cfg_GetInt(settings, PolygonMode, PolygonModePlane) == PolygonModeOutline) {
    Vector3 from;
    const int32_t side = freepoly::SideCode(Cfg_GetInt(settings, WidthAlign, WidthAlignCenter));
    if (!freepoly::LastPlacedEdge(shape, true, side, from, end)) return Fail();
    TakeStripCornersFromObject(shape);
  }
  s.LastPlacedPoint = s.PreviousPoint = end;
  return NormalEnding();
}

bool MVfreeP::AddSegmentGeometry(HDoc* doc, HSettings* settings) {
  if (state_.ArcPoints.count == 0 || state_.ArcPoints.points == nullptr) return false;
  HNode* q = Shape(doc);
  if (q == nullptr) return false;
  Doc_RecordUndo(doc, UndoKind_Change, q);
  undoneExtrusion_ = {};
  const bool built = Cfg_GetInt(settings, PolygonMode, PolygonModePlane) == PolygonModePlane
                         ? AddArcToPolygon(q)
                         : AddArcToOutline(q, Cfg_GetFloat(settings, StripWidth, 0.0),
                                           freepoly::SideCode(Cfg_GetInt(settings, WidthAlign, WidthAlignCenter)));
  if (!built) return false;
  state_.PointCount = Obj_ElementCount(q, kElementPoints);
  Sys_RedrawViews(ToolRedrawFlags, 0);
  return true;
}

bool MVfreeP::AddArcToPolygon(HNode* q) {
  const int32_t n = state_.ArcPoints.count;
  const Vector3* arc = state_.ArcPoints.points;
  const int32_t t = Obj_ElementCount(q, kElementPoints);
  const Matrix4x3 Ginv = Inverse(GlobalOf(q));
  if (Obj_ElementCount(q, kElementPolygons) > 0) {
    // The arc's points go into the closing edge between the last corner
    // and the first, one by one, then take the arc's places.
    const int32_t K = t - 1;
    for (int32_t j = 0; j <= n - 2; ++j) {
      ModelStep step(q);
      if (step.InsertEdgePoint(0, K + j, kEdgeMiddle) == 0 || !step.Apply()) return false;
    }
    auto* pts = static_cast<HVec3*>(Obj_ElementData(q, kElementPoints));
    if (pts == nullptr || Obj_ElementCount(q, kElementPoints) < t + n - 1) return false;
    for (int32_t k = 0; k < n; ++k) pts[t - 1 + k] = ToHost(ApplyToPoint(Ginv, arc[k]));
    Node_Message(q, NodeMsg_Update, nullptr);
    return true;
  }
  // No polygon yet: the corners so far and the arc make the first one.
  ModelStep step(q);
  if (!step.ok()) return false;
  std::vector<int32_t> list = t == 2 ? std::vector<int32_t>{0, 1} : std::vector<int32_t>{0};
  for (int32_t k = 1; k <= n - 1; ++k) {
    const int32_t h = step.Add(ApplyToPoint(Ginv, arc[k]));
    if (h == 0) return false;
    list.push_back(h);
  }
  if (!step.Polygon(list.data(), static_cast<int32_t>(list.size())) || !step.Apply()) return false;
  Node_Message(q, NodeMsg_Update, nullptr);
  return true;
}

Vector3 MVfreeP::ArcJoinBase(HNode* q, int32_t side, const Matrix4x3& plane) const {
  const int32_t t = Obj_ElementCount(q, kElementPoints);
  const Vector3* arc = state_.ArcPoints.points;
  if (Obj_ElementCount(q, kElementPolygons) > 0 && t >= 4) {
    const auto* pts = static_cast<const HVec3*>(Obj_ElementDataRead(q, kElementPoints));
    const Matrix4x3 G = GlobalOf(q);
    return side != 0 ? ApplyToPoint(G, FromHost(pts[t - 4]))
                     : ApplyToPoint(G, (FromHost(pts[t - 4]) + FromHost(pts[t - 3])) * 0.5);
  }
  // One unit of the plane straight behind the start: the first join is
  // square. Taken in the plane, since a world unit is lost beside a start
  // 1e152 from the origin on a plane whose axes are 1e150 long.
  const Vector3 start = Local(plane, arc[0]);
  Vector3 d = state_.ArcPoints.count > 1 ? Local(plane, arc[1]) - start : Vector3{};
  NormalizeVector(d);
  return freepoly::FromPlane(plane, start - d);
}

bool MVfreeP::AddArcToOutline(HNode* q, double w, int32_t side) {
  const int32_t n = state_.ArcPoints.count;
  const Vector3* arc = state_.ArcPoints.points;
  const int32_t t = Obj_ElementCount(q, kElementPoints);
  const Matrix4x3 Ginv = Inverse(GlobalOf(q));
  const Matrix4x3 plane = StripPlane();
  // The strip's last pair: b its first point, c its second.
  int32_t b = t - 2;
  int32_t c = t - 1;
  Vector3 p0 = ArcJoinBase(q, side, plane);
  bool started = t > 0;
  for (int32_t m = 1; m <= n - 1; ++m) {
    const Vector3 p1 = arc[m - 1];
    const Vector3 p2 = arc[m];
    // The piece's corners in the object's coordinates: the pair at p1 as
    // the join leaves it, then its free end at p2. A piece that turns
    // straight back cannot be joined: it starts square, and the pair
    // before keeps its place.
    std::array<Vector3, 4> O{};
    bool joined = false;
    if (side != 0) {
      Vector3 A;
      Vector3 B;
      joined = freepoly::MiterJoin(p0, p1, p2, plane, A, B, w, side);
      if (!joined) freepoly::OffsetSegment(p1, p2, plane, A, B, w, side);
      O = {p1, A, p2, B};
    } else {
      joined = freepoly::MiterJoinQuad(p0, p1, p2, plane, O, w);
      if (!joined) freepoly::SegmentQuad(p1, p2, plane, O, w);
    }
    for (Vector3& corner : O) corner = ApplyToPoint(Ginv, corner);
    ModelStep step(q);
    if (!step.ok()) return false;
    // The first piece brings its start pair too, before its end.
    const int32_t i0 = started ? b : step.Add(O[0]);
    const int32_t i1 = started ? c : i0 != 0 ? step.Add(O[1]) : 0;
    const int32_t sIdx = i1 != 0 ? step.Add(O[2]) : 0;
    const int32_t uIdx = sIdx != 0 ? step.Add(O[3]) : 0;
    if (uIdx == 0) return false;
    const int32_t quad[4] = {i0, sIdx, uIdx, i1};
    if (!step.Polygon(quad, 4)) return false;
    if (started) {
      // A join moves the pair at p1: a one-sided strip its side corner, a
      // centred one both.
      if (joined && !(side != 0 ? step.Move(c, O[1]) : step.Move(b, O[0]) && step.Move(c, O[1]))) return false;
      b += 2;
      c += 2;
    } else {
      b = 2;
      c = 3;
      started = true;
    }
    if (!step.Apply()) return false;
    p0 = p1;
    // The arc's end is the strip's last pair, as placed.
    RecordPlacedPair(c / 2, O[2], O[3]);
  }
  return true;
}

// ===== 7. The distance message ==============================================

bool MVfreeP::ApplyPointConstraints(HDoc* doc, HSettings* settings) {
  const bool distance = Cfg_GetBool(settings, DistanceEnable, false);
  if (!distance && !Cfg_GetBool(settings, AngleEnable, false)) return false;
  if (!distance || state_.DrawStage != DrawDrawing) return true;
  const Vector3 p = freepoly::PointTowardTarget(state_.PendingPoint, state_.PreviousPoint, state_.ToolPlane,
                                                Cfg_GetFloat(settings, DistanceValue, 0.0));
  if (!freepoly::Finite(p)) return false;
  state_.PendingPoint = p;
  state_.CursorPoint = p;
  // Only the pending point follows; the object gets the point at the click.
  return Shape(doc) != nullptr;
}
