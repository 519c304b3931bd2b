// The click cycle of the solid drag tools: what a left-button press does,
// the drag step, the shape frame, the preset placement and the anchors,
// and the suspension of the host's work-plane snapping during the height
// stage.
//
// Index
//   1. Plane geometry helpers
//   2. Work-plane snapping and the snap engine (DragToolBase)
//   3. Sequence and stage tests
//   4. OnToolMouse: the dispatcher
//   5. The drag loop and the accept rules
//   6. Preset placement and the picked-height base
//   7. UpdateDragShape, BuildShapeFrame, ComputeAnchorOffset
//
// The cycle, as a table (a press runs one host drag loop unless it creates
// at once; "accept" is a normal release of that loop):
//
//  sequence         | ClickState at press | press does                   | accepted release
//  -----------------+---------------------+------------------------------+-------------------------------------
//  ShortFree/Centre | 0                   | Drag(3)                      | base := extent := click; -> 1
//  ShortFree/Centre | 1                   | Drag(3)                      | footprint taken, snapping off; -> 2
//  ShortFree/Centre | 2                   | create, reset (no drag)      | -
//  LongFree         | 0                   | Drag(4)                      | base := edge := click; -> 1
//  LongFree         | 1                   | Drag(4)                      | first edge taken; -> 2
//  LongFree         | 2                   | Drag(4)                      | depth taken, snapping off; -> 3
//  LongFree         | 3                   | create, reset (no drag)      | -
//  Preset           | any                 | Drag(1)                      | at 0: place and create, reset
//  PresetPickHeight | any                 | Drag(3)                      | at 0: base, snapping off; -> 2
//                   |                     |                              | at 2: create, reset
//  FreeNoClickMode  | any                 | nothing (as LongFree for the | -
//                   |                     | rows that ask for it)        |
//
// A sequence runs under the choice it started with (the sequence and the
// drag mode, taken at the press from 0). A hover or draw that finds the
// settings choosing otherwise resets to 0 first and shows the first stage
// of the new sequence; a press or the height popup's "Set" that finds it
// (no hover or draw since the change) only resets. No stage of one
// sequence is read by another: the new one's first point is the pointer's,
// taken as the idle hover takes it (TakeIdlePoint). Every event enters
// through RestartChangedSequence, which alone restarts.
// A tool whose centre drag takes two clicks creates at the depth release of
// LongFree while its drag mode is the centre drag.
// A dropped drag (any end other than a normal release) applies nothing.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "hostapi/calls.h"
#include "hostapi/values.h"
#include "core/mvhostids.h"
#include "core/mvsolid.h"

using namespace solidgeo;

// ===== 1. Plane geometry helpers ============================================

namespace solidgeo {

double Length(const Vector3& v) { return VectorLength(v); }

bool IsFinite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

Matrix4x3 AxisYRotation(double angle) { return FromHost(Math_AxisYRotation(angle)); }

Matrix4x3 Product(const Matrix4x3& a, const Matrix4x3& b) {
  Matrix4x3 out;
  return MultiplyMatrix(out, a, b);
}

Matrix4x3 WithPositiveZeros(const Matrix4x3& m) { return Product(Matrix4x3::Identity(), m); }

double PlanarDistance(const Matrix4x3& plane, const Vector3& a, const Vector3& b) {
  const Matrix4x3 r = Rotation(plane);
  const Vector3 d = Local(r, b) - Local(r, a);
  return VectorLength(Vector3{d.x, 0.0, d.z});
}

/// m as the host reads its angles from: as it is, or with each axis whose
/// squares leave the range of doubles (an axis of 1e155 or 1e-160, which
/// normalising by the plain formula turns into zeros) taken at length 1
/// first. The angles are those of the axes' directions either way.
///
/// An axis 2 of no length (a free shape of no height: in a side view the
/// height click is pressed onto the plane the footprint lies in, and a
/// last digit can still put it "below") has no direction to read the bank
/// from: read as it is, the bank comes out a quarter turn or none, whatever
/// the plane's own bank, and the flat shape stands turned about axis 3 out
/// of its footprint. It takes the direction axis 3 x axis 1, which is what
/// an axis 2 of any length gives the angles (a mirrored frame's axis 2 is
/// read so too), so a flat shape is turned as one of some height is.
HMat AnglesSource(const Matrix4x3& m) {
  Matrix4x3 unit = m;
  for (Vector3* axis : {&unit.v1, &unit.v2, &unit.v3})
    if (!std::isnormal(Dot(*axis, *axis))) NormalizeVector(*axis);
  if (unit.v2 == Vector3{}) {
    Vector3 a1, a3, a2;
    NormalizedCopy(a1, unit.v1);
    NormalizedCopy(a3, unit.v3);
    NormalizedCopy(a2, Cross(a3, a1));
    if (IsFinite(a2)) unit.v2 = a2;
  }
  return ToHost(unit);
}

Matrix4x3 AngleRotation(const Matrix4x3& m) {
  const HMat host = AnglesSource(m);
  Matrix4x3 r = FromHost(Math_AnglesToMatrix(Math_MatrixToAngles(&host, kRotationOrderHPB), kRotationOrderHPB));
  r.off = {};
  return r;
}

Matrix4x3 MirroredFrame(const Matrix4x3& m) {
  const HMat host = AnglesSource(m);
  const HVec3 angles = Math_MatrixToAngles(&host, kRotationOrderHPB);
  const Vector3 lengths{Length(m.v1), Length(m.v2), Length(m.v3)};
  const Matrix4x3 turned = FromHost(Math_AnglesToMatrix(angles, kRotationOrderHPB));
  const Matrix4x3 scaled = Product(FromHost(Math_DiagonalMatrix(ToHost(lengths))),
                                   FromHost(Math_AxisXRotation(std::numbers::pi)));
  Matrix4x3 frame = Product(turned, scaled);
  frame.off = {};
  return frame;
}

}  // namespace solidgeo

namespace {

constexpr int32_t kLeftButton = 1;
/// Flags of the snap engine's set-up, query and matrix hand-over: none.
constexpr int32_t kSnapFlagsNone = 0;
constexpr int32_t kPerspectiveProjection = 0;


}  // namespace

// ===== 2. Work-plane snapping and the snap engine ===========================

void DragToolBase::ResumeWorkPlaneSnapping(HDoc* doc, HSettings* settings) {
  if (state_.WorkPlaneSnapSuspended == 0) return;
  state_.WorkPlaneSnapSuspended = 0;
  if (settings != nullptr) Cfg_SetBool(settings, ToolSnapWorkplane, true);
  if (doc != nullptr) Snap_SwitchMode(true, doc, hostapi::SnapMode_Workplane);
}

void DragToolBase::ResumeWorkPlaneSnapping() {
  if (state_.WorkPlaneSnapSuspended == 0) return;
  // Reached from paths that carry no document (the reset): the snapping
  // belongs to the current document, the flag to this tool's settings there.
  HDoc* doc = Sys_GetCurrentDocument();
  HSettings* settings = doc ? Doc_GetToolSettings(doc, traits_.identity.registration.pluginId) : nullptr;
  ResumeWorkPlaneSnapping(doc, settings);
}

void DragToolBase::SuspendWorkPlaneSnapping(HDoc* doc, HSettings* settings) {
  if (doc == nullptr || !Snap_ModeIsOn(doc, hostapi::SnapMode_Workplane)) return;
  state_.WorkPlaneSnapSuspended = 1;
  if (settings != nullptr) Cfg_SetBool(settings, ToolSnapWorkplane, false);
  Snap_SwitchMode(false, doc, hostapi::SnapMode_Workplane);
}

bool DragToolBase::EnsureSnapEngine(HDoc* doc, HView* view) {
  if (state_.SnapEngine == nullptr) state_.SnapEngine = Snap_New();
  if (state_.SnapEngine == nullptr) return false;
  return Snap_Init(state_.SnapEngine, doc, view, kSnapFlagsNone);
}

// ===== 3. Sequence and stage tests ==========================================

ClickSequence DragSolidBase::ChooseSequence(const HSettings* settings) const {
  // A tool with a line kind (the guide) runs the two-point line first.
  if (solid_.lineKindSettingId != 0 && Cfg_GetInt(settings, solid_.lineKindSettingId, 0) == solid_.lineKindValue)
    return ClickSequence::Line;
  // ClickModeFirst: any click mode but short is the long sequence, and only
  // the short one knows the centre drag and the preset.
  if (solid_.family == SolidCycleFamily::ClickModeFirst) {
    if (ClickMode(settings) != ClickModeShort) return ClickSequence::LongFree;
    if (DragMode(settings) != DragModeCenter) return ClickSequence::ShortFree;
    return PresetOn(settings) ? ClickSequence::Preset : ClickSequence::Centre;
  }
  // ModeFirst: the drag mode decides first.
  if (DragMode(settings) == DragModeFree) {
    switch (ClickMode(settings)) {
      case ClickModeShort: return ClickSequence::ShortFree;
      case ClickModeLong: return ClickSequence::LongFree;
      default: return ClickSequence::FreeNoClickMode;
    }
  }
  if (!PresetOn(settings)) return ClickSequence::Centre;
  const bool pickHeight = solid_.pickHeightId != 0 && Cfg_GetBool(settings, solid_.pickHeightId, false);
  return pickHeight ? ClickSequence::PresetPickHeight : ClickSequence::Preset;
}

bool DragSolidBase::TwoClickCentreDrag(const HSettings* settings) const {
  return !solid_.flatOnPlane && solid_.centreClicks == 2 && DragMode(settings) == DragModeCenter;
}

DragSolidBase::SequenceChoice DragSolidBase::ChoiceOf(const HSettings* settings) const {
  return {ChooseSequence(settings), DragMode(settings)};
}

bool DragSolidBase::FollowSettingsAtLastPointer(HDoc* doc, HSettings* settings, HView* view) {
  const bool restarted = RestartChangedSequence(doc, settings);
  ShowIdlePointAtLastPointer(doc, view);
  return restarted;
}

void DragSolidBase::TakeIdlePoint(HDoc* doc, const HSettings* settings, HView* view, double x, double y,
                                  bool hold) {
  state_.ToolPlane = MVTOOL().ApplyWorkPlane(doc, view, settings, state_.PlanePick.PlanePicked, state_.SnapPlane,
                                             state_.LastSnapMode);
  // Holding qualifier 4 freezes a ClickModeFirst preset preview; a
  // ModeFirst preset keeps snapping.
  const ClickSequence sequence = ChooseSequence(settings);
  const bool modeFirst = solid_.family == SolidCycleFamily::ModeFirst;
  if ((!hold || (modeFirst && sequence == ClickSequence::Preset)) && sequence != ClickSequence::FreeNoClickMode) {
    const Matrix4x3 planeBefore = state_.SnapPlane;
    const int32_t modeBefore = state_.LastSnapMode;
    SnapIdlePoint(doc, settings, view, x, y);
    FollowSnappedSurface(doc, settings, view, x, y, planeBefore, modeBefore);
  } else if (!HoverTookIdlePoint()) {
    // A hover that does not snap (a held preset, no click mode) keeps the
    // idle point it took; the first one of an idle stage takes the plane
    // under the pointer, never a point of the stage before.
    state_.SnappedPoint = MVTOOL().PlanePointUnder(doc, view, x, y, state_.ToolPlane);
  }
}

void DragSolidBase::SnapIdlePoint(HDoc* doc, const HSettings* settings, HView* view, double x, double y) {
  const Vector3 p = HoverSnap(doc, settings, view, x, y, ConstraintWorkPlane, state_.PlanePick.PlanePickActive);
  if (IsFinite(p)) {
    state_.SnappedPoint = p;
  } else if (!HoverTookIdlePoint()) {
    // Any other stored point is a point of a finished or dropped stage (a
    // height point above the plane, an edge end): a preset would be placed,
    // or a base taken, in the air.
    state_.SnappedPoint = NearestPointToOrigin(state_.ToolPlane);
  }
}

void DragSolidBase::FollowSnappedSurface(HDoc* doc, const HSettings* settings, HView* view, double x, double y,
                                         const Matrix4x3& planeBefore, int32_t modeBefore) {
  const MVTOOL core;
  if (!core.FollowSnappedSurface(doc, view, settings, state_.PlanePick.PlanePicked, state_.SnapPlane,
                                 state_.LastSnapMode, planeBefore, modeBefore, state_.ToolPlane))
    return;
  // A snap onto the work-plane object found the plane the pointer left: it
  // snaps again on the plane taken now.
  if (core.SnappedOnWorkPlane(state_.LastSnapMode)) SnapIdlePoint(doc, settings, view, x, y);
  // A snap that hit nothing put the point on the plane it was given: it
  // goes onto the plane taken now.
  if (state_.LastSnapMode != 0) return;
  state_.SnappedPoint = core.PlanePointUnder(doc, view, x, y, state_.ToolPlane);
}

void DragSolidBase::ShowIdlePointAtLastPointer(HDoc* doc, HView* view) {
  // The work-plane pick keeps the point its hover snapped: it draws its
  // band to it.
  if (state_.ClickState != ClickIdle || HoverTookIdlePoint() || state_.PlanePick.PlanePickActive != 0) return;
  state_.SnappedPoint = MVTOOL().PlanePointUnder(doc, view, state_.SnappedMouseX, state_.SnappedMouseY, state_.ToolPlane);
}

bool DragSolidBase::RestartChangedSequence(HDoc* doc, HSettings* settings) {
  // The stages of one sequence mean nothing to another: a preset placed
  // only from idle would wait forever at the centre drag's radius stage,
  // and the centre drag's pending shape would be made where a preset was
  // previewed. The panel leaves Preset Size and Pick Height (and, in some
  // tools, the drag mode) enabled while a sequence runs, and settings also
  // change without the panel, so the tool itself drops what it started.
  if (state_.ClickState == ClickIdle || settings == nullptr || ChoiceOf(settings) == running_) return false;
  // Without a document the reset finds the current one for the snapping.
  if (doc != nullptr) ResumeWorkPlaneSnapping(doc, settings);
  ResetToolState();
  return true;
}

bool DragSolidBase::IsAtHeightStage(const HSettings* settings) const {
  if (solid_.flatOnPlane) return false;
  // The drag mode is not tested: the centre drag always runs with the
  // short click mode.
  const int32_t clickMode = ClickMode(settings);
  if (!PresetOn(settings) && clickMode == ClickModeShort && state_.ClickState == ClickFootprintTaken) return true;
  const bool longClicks = solid_.family == SolidCycleFamily::ClickModeFirst ? clickMode != ClickModeShort
                                                                             : clickMode == ClickModeLong;
  return longClicks && state_.ClickState == ClickDepthTaken;
}

// ===== 4. OnToolMouse =======================================================

bool DragSolidBase::OnToolMouse(HDoc* doc, HSettings* settings, HView* view, HWindow* window,
                                const HSettings* message) {
  if (doc == nullptr) return false;
  const double x = Cfg_GetFloat(message, hostapi::InputXKey, 0.0);
  const double y = Cfg_GetFloat(message, hostapi::InputYKey, 0.0);
  if (InputCode(message) != kLeftButton) return false;
  if (!ReadyForClicks(doc, settings)) {
    // A refused press still shows what a hover at its pixel shows.
    if (pressWitness_.PressTakesItsPixel(view, x, y)) Hover(doc, settings, view, x, y, nullptr);
    return false;
  }
  // A sequence whose settings changed under it, with no hover or draw
  // since, restarts and this press makes nothing: the view still shows the
  // dropped stage, and the next hover shows what the next press makes.
  if (RestartChangedSequence(doc, settings)) {
    state_.SnappedMouseX = x;
    state_.SnappedMouseY = y;
    Sys_PostUpdate(UpdateEventFlags);
    return true;
  }
  // With no hover at its pixel since the tool's last event, or with the
  // document changed since, the press first takes its stage there as a
  // hover would, then presses.
  if (pressWitness_.PressTakesItsPixel(view, x, y)) Hover(doc, settings, view, x, y, nullptr);
  // The press takes the stage; the stage after it takes its own.
  pressWitness_.Forget();
  return Press(doc, settings, view, window, x, y);
}

bool DragSolidBase::Press(HDoc* doc, HSettings* settings, HView* view, HWindow* window, double x, double y) {
  if (state_.ClickState == ClickIdle) running_ = ChoiceOf(settings);
  // --- disc and relief ---
  // Without its required text (the relief's image file) a click only ends
  // the sequence.
  if (!HasRequiredText(settings)) {
    ResetToolState();
    return false;
  }
  // --- end disc and relief ---
  state_.Dragged = 0;

  // While the work-plane pick runs, clicks define the plane; no drag loop.
  if (state_.PlanePick.PlanePickActive != 0) {
    if (state_.LastSnapMode != 0 &&
        !MVTOOL().StepPlaneByClicks(doc, settings, state_.ToolPlane, state_.SnappedPoint, state_.PlanePick,
                                    state_.SnapPlane, state_.LastSnapMode)) {
      ResetToolState();
    }
    Sys_PostUpdate(UpdateEventFlags);
    return true;
  }

  if (!EnsureSnapEngine(doc, view)) return false;
  SnapClick(doc);

  // --- disc and relief ---
  // The press after the footprint creates the shape of the last hover;
  // with none since the footprint, the press takes nothing.
  if (solid_.flatOnPlane && solid_.flatLastStageAtPress && state_.ClickState == ClickFootprintTaken) {
    if (!StageShapeBuilt()) return FinishClick();
    CreateAndReset(doc, settings);
    return true;
  }
  // --- end disc and relief ---

  switch (ChooseSequence(settings)) {
    case ClickSequence::ShortFree:
    case ClickSequence::Centre:
      // A flat shape has no height stage: a press there (left by a change
      // of the click mode) is a click that takes nothing.
      if (state_.ClickState == ClickFootprintTaken && !solid_.flatOnPlane) {
        CreateAndReset(doc, settings);
        return true;
      }
      // A two-click centre drag creates at the radius click.
      if (RunDragLoop(doc, settings, view, window, x, y, DragFootprint) && AcceptShort(doc, settings)) return true;
      break;
    case ClickSequence::FreeNoClickMode:
      // Some tools take the long sequence's clicks for any click mode but
      // short; the others take none.
      if (!solid_.otherClickModeClicksLong) break;
      [[fallthrough]];
    case ClickSequence::LongFree:
      if (state_.ClickState == ClickDepthTaken) {
        CreateAndReset(doc, settings);
        return true;
      }
      if (RunDragLoop(doc, settings, view, window, x, y, DragLongDepth) && AcceptLong(doc, settings)) return true;
      break;
    case ClickSequence::Line:
      if (RunDragLoop(doc, settings, view, window, x, y, DragLinePoint)) AcceptLine(doc, settings);
      break;
    case ClickSequence::Preset:
      if (RunDragLoop(doc, settings, view, window, x, y, DragPresetPlacement) && state_.ClickState == ClickIdle) {
        if (!PlacePreset(doc, settings)) return false;
        // The ClickModeFirst tools end every creating click at once.
        if (solid_.family == SolidCycleFamily::ClickModeFirst) return true;
      }
      break;
    case ClickSequence::PresetPickHeight:
      if (RunDragLoop(doc, settings, view, window, x, y, DragFootprint)) {
        if (state_.ClickState == ClickIdle) {
          StartPickedHeight(doc, settings);
        } else if (state_.ClickState == ClickFootprintTaken) {
          CreateAndReset(doc, settings);
          return true;
        }
        state_.Dragged = 0;
      }
      break;
  }
  return FinishClick();
}

void DragSolidBase::SnapClick(HDoc* doc) {
  SnapPressPoint(doc, state_.SnapEngine, state_.SnappedPoint, state_.LastSnapMode);
}

namespace {

/// Whether the press's snap gave back the point it was asked about, up to
/// the rounding of a pixel's ray taken again (a millionth of the largest
/// coordinate, or of 1).
bool SamePlace(const Vector3& a, const Vector3& b) {
  const double scale = std::max({1.0, std::fabs(a.x), std::fabs(a.y), std::fabs(a.z), std::fabs(b.x),
                                 std::fabs(b.y), std::fabs(b.z)});
  const double tol = 1e-6 * scale;
  return std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol;
}

}  // namespace

void SnapPressPoint(HDoc* doc, HSnapEngine* engine, Vector3& point, int32_t& lastSnapMode) {
  HSnapHit hit{};
  hit.matrix = ToHost(Matrix4x3::Identity());
  hit.component = -1;
  hit.mode = hostapi::SnapMode_Master;
  bool snapped =
      Snap_SnapPoint(engine, ToHost(point), &hit, kSnapFlagsNone) && hit.mode != hostapi::SnapMode_Master;
  if (snapped) {
    HView* active = Doc_CurrentView(doc);
    const Vector3 at = active != nullptr && View_Projection(active) != kPerspectiveProjection
                           ? FromHost(hit.alternative)
                           : FromHost(hit.matrix.off);
    // The point is the hover's, which the preview stands on. A snap at its
    // pixel can find another element than the hover found at the cursor's:
    // an edge snap gives the edge's point nearest the cursor ray, off the
    // ray, and from that point's pixel a vertex or midpoint may lie within
    // the radius; a hit the hover rejected as hidden lies under the cursor
    // again. Such a hit would make the object away from its preview, so
    // only a hit at the point itself is taken; any other press keeps the
    // point as if nothing snapped.
    snapped = SamePlace(at, point);
    if (snapped) {
      lastSnapMode = hit.mode;
      point = at;
    }
  }
  Matrix4x3 handed = snapped ? FromHost(hit.matrix) : Matrix4x3::Identity();
  if (!snapped) handed.off = point;
  const HMat host = ToHost(handed);
  Snap_Call40(engine, doc, &host, kSnapFlagsNone);
}

bool DragSolidBase::FinishClick() {
  if (solid_.endsClickWithSnapCall && state_.SnapEngine != nullptr) Snap_Call48(state_.SnapEngine);
  Sys_PostUpdate(UpdateEventFlags);
  return true;
}

void DragSolidBase::CreateAndReset(HDoc* doc, HSettings* settings) {
  ResumeWorkPlaneSnapping(doc, settings);
  CreateResultObject(doc, settings, state_.ShapeFrame, state_.ShapeSize, state_.ShapePosition);
  ResetToolState();
}

// ===== 5. The drag loop and the accept rules ================================

bool DragSolidBase::RunDragLoop(HDoc* doc, HSettings* settings, HView* view, HWindow* window, double x, double y,
                                DragKind kind) {
  state_.DragBoxStart = state_.SnappedPoint;
  const Matrix4x3 planeAtDragStart = state_.ToolPlane;
  Win_BeginMouseDrag(window, DragButtonCode, x, y, DragLoopFlags);
  double dx = 0.0;
  double dy = 0.0;
  hostapi::Settings channels;
  while (Win_PollMouseDrag(window, &dx, &dy, channels.get()) == DragPollContinues) {
    if (DragLoopReadsLastEvent()) {
      hostapi::Settings event;
      Win_LastInputEvent(window, hostapi::MouseDevice, event.get());
    }
    if (dx == 0.0 && dy == 0.0) continue;
    x += dx;
    y += dy;
    state_.Dragged = 1;
    presetAtDragBox_ = true;
    // The long sequence snaps its second and third press one stage lower:
    // both land on the plane through the base.
    int32_t stage = state_.ClickState;
    if (kind == DragLongDepth && stage >= ClickFootprintTaken) stage -= 1;
    UpdateDragShape(doc, settings, view, x, y, planeAtDragStart, kind, stage);
    Sys_RedrawViews(ToolRedrawFlags, 0);
  }
  // Any end but a normal release drops the click; Dragged stays set so the
  // drag box stays drawn until the next press.
  if (Win_EndMouseDrag(window) != DragEndReleased) return false;
  // A press, drag and release takes the middle of the dragged box; a plain
  // click keeps the click snap. A line's point keeps the last drag step.
  if (state_.Dragged != 0 && kind != DragLinePoint)
    state_.SnappedPoint = Midpoint(state_.DragBoxStart, state_.DragBoxEnd);
  return true;
}

bool DragSolidBase::AcceptShort(HDoc* doc, HSettings* settings) {
  // A point that did not project (a degenerate view) is a failed click.
  if (!IsFinite(state_.SnappedPoint)) {
    ResetToolState();
    return false;
  }
  if (state_.ClickState == ClickIdle) {
    state_.BasePoint = state_.ExtentPoint = state_.SnappedPoint;
    state_.ClickState = ClickFirstPointTaken;
  } else if (state_.ClickState == ClickFirstPointTaken && !StageShapeBuilt()) {
    // No footprint or radius built since the first point (a double click's
    // second press): the press takes nothing and the first point stays.
  } else if (state_.ClickState == ClickFirstPointTaken && !BuiltShapeFinite()) {
    // A footprint past the range of doubles (a drag of 1e9 on a plane with
    // axes of 1e-300) can never be made: the click fails here rather than
    // at the end of the height stage.
    ResetToolState();
    return false;
  } else if (state_.ClickState == ClickFirstPointTaken && FlatCentreTakesSecondRadius(settings)) {
    // The radius taken; the hover measures the second radius from here on.
    state_.HeightPoint = state_.ExtentPoint;
    state_.ClickState = ClickFootprintTaken;
  } else if (state_.ClickState == ClickFirstPointTaken &&
             (solid_.flatOnPlane || (solid_.centreClicks == 2 && ChooseSequence(settings) == ClickSequence::Centre))) {
    // The shape the last hover or drag step built: no height stage.
    CreateAndReset(doc, settings);
    return true;
  } else if (state_.ClickState == ClickFirstPointTaken) {
    const MVTOOL core;
    state_.FootprintNormal = core.WorkPlaneNormal(core.PlaneModeMatrix(settings, state_.ToolPlane));
    state_.HeightPoint = state_.ExtentPoint;
    SuspendWorkPlaneSnapping(doc, settings);
    state_.ClickState = ClickFootprintTaken;
  }
  state_.Dragged = 0;
  return false;
}

bool DragSolidBase::AcceptLong(HDoc* doc, HSettings* settings) {
  if (!IsFinite(state_.SnappedPoint)) {
    ResetToolState();
    return false;
  }
  switch (state_.ClickState) {
    case ClickIdle:
      state_.BasePoint = state_.EdgePoint = state_.SnappedPoint;
      state_.ClickState = ClickFirstPointTaken;
      break;
    case ClickFirstPointTaken:
      // An edge end on the first point (a double click's second press)
      // gives the edge no direction: the press takes nothing. Where the
      // hover moves no point (a click mode the tool takes as long without
      // drawing it), every click lands there and the edge stays as taken.
      if (ChooseSequence(settings) == ClickSequence::LongFree && state_.SnappedPoint == state_.BasePoint) break;
      state_.EdgePoint = state_.SnappedPoint;
      state_.EdgeDirection = state_.EdgePoint - state_.BasePoint;
      NormalizeVector(state_.EdgeDirection);
      state_.ExtentPoint = state_.SavedEdgePoint = state_.EdgePoint;
      state_.ClickState = ClickFootprintTaken;
      break;
    case ClickFootprintTaken: {
      // No depth built since the first edge: the press takes nothing.
      if (!StageShapeBuilt()) break;
      // A flat shape, or a two-click centre drag, is complete with its
      // depth: the shape the last hover or drag step built.
      if (solid_.flatOnPlane || TwoClickCentreDrag(settings)) {
        CreateAndReset(doc, settings);
        return true;
      }
      // Some tools start the height band at the depth point; the others
      // leave it to the hover of the height stage.
      if (solid_.setsHeightPointAtDepth) state_.HeightPoint = state_.ExtentPoint;
      const MVTOOL core;
      state_.FootprintNormal = core.WorkPlaneNormal(core.PlaneModeMatrix(settings, state_.ToolPlane));
      SuspendWorkPlaneSnapping(doc, settings);
      state_.ClickState = ClickDepthTaken;
      break;
    }
    case ClickDepthTaken:
      break;
  }
  state_.Dragged = 0;
  return false;
}

void DragSolidBase::AcceptLine(HDoc* doc, HSettings* settings) {
  if (!IsFinite(state_.SnappedPoint)) {
    ResetToolState();
    return;
  }
  if (state_.ClickState == ClickIdle) {
    // The position: the point under the release (a dragged first click
    // takes the last drag step, not the middle of the drag).
    state_.BasePoint = state_.ExtentPoint = state_.SnappedPoint;
    state_.ClickState = ClickFirstPointTaken;
    state_.Dragged = 0;
    return;
  }
  // The direction: the frame turned so that its z axis runs from the
  // position towards the second point, within the plane.
  const double heading = MVTOOL().PlaneHeading(state_.BasePoint, state_.ExtentPoint, Carrier());
  const Matrix4x3 frame = Product(state_.ToolPlane, AxisYRotation(heading - std::numbers::pi / 2));
  const Vector3 size{0.0, 0.0, Length(state_.ExtentPoint - state_.BasePoint)};
  CreateResultObject(doc, settings, frame, size, state_.BasePoint);
  ResetToolState();
}

// ===== 6. Preset placement and the picked-height base =======================

Matrix4x3 DragSolidBase::PresetMatrix(const HSettings* settings, bool allowMirror) const {
  Matrix4x3 m = WithPositiveZeros(AxisYRotation(PresetAngle(settings)));
  if (allowMirror && Cfg_GetBool(settings, solid_.mirrorId, false)) {
    if (!solid_.presetMirrorsNormalOnly) {
      m.v1 = -m.v1;
      m.v3 = -m.v3;
    }
    m.v2 = -m.v2;
  }
  return m;
}

// --- figure and instance ---
bool DragSolidBase::ReadyForClicks(HDoc*, const HSettings*) { return true; }
// --- end figure and instance ---

Matrix4x3 DragSolidBase::PlacedOnPlane(const HSettings* settings, const Matrix4x3& m, const PresetShape& preset,
                                       const Vector3& point, double lift) const {
  Vector3 p = Local(m, Carrier().In(point));
  ComputeAnchorOffset(settings, preset.footprintW, preset.footprintD, p);
  p.y += lift;
  Matrix4x3 axes = m;
  axes.off = ApplyToPoint(m, p);
  return axes;
}

DragSolidBase::PresetPlacement DragSolidBase::PresetAt(const HSettings* settings, const PresetShape& preset,
                                                       const Vector3& point) const {
  const PlaneCarrier& carrier = Carrier();
  const Matrix4x3 m = PresetMatrix(settings, true);
  const Matrix4x3 axes = PlacedOnPlane(settings, m, preset, point, preset.lift);
  PresetPlacement placed;
  placed.axes = carrier.Out(axes);
  placed.frame = placed.axes;
  if (Cfg_GetBool(settings, solid_.mirrorId, false) && !solid_.presetMirrorKeepsNegatedAxes) {
    // The mirrored frame is a proper rotation: the negated axes turned half
    // about X, so the shape hangs below the plane without being inside out.
    Matrix4x3 turned = MirroredFrame(m);
    turned.off = axes.off;
    placed.frame = carrier.Out(turned);
  }
  return placed;
}

DragSolidBase::PresetPlacement DragSolidBase::PickedHeightBaseAt(const HSettings* settings,
                                                                 const PresetShape& preset,
                                                                 const Vector3& point) const {
  PresetPlacement placed;
  placed.axes = Carrier().Out(PlacedOnPlane(settings, PresetMatrix(settings, false), preset, point, 0.0));
  placed.frame = placed.axes;
  return placed;
}

bool DragSolidBase::PlacePreset(HDoc* doc, HSettings* settings) {
  if (!IsFinite(state_.SnappedPoint)) {
    ResetToolState();
    return true;
  }
  state_.BasePoint = state_.ExtentPoint = state_.SnappedPoint;
  const PresetShape preset = Preset(settings);
  const Matrix4x3 frame = PresetAt(settings, preset, state_.SnappedPoint).frame;
  // A preset size or angle that is not a finite number (typed into the
  // panel or read from elsewhere) makes a failed click, never an object
  // with such a value.
  if (IsFinite(preset.size) && IsFinite(frame.off) && IsFinite(frame.v1) && IsFinite(frame.v2) &&
      IsFinite(frame.v3)) {
    CreateResultObject(doc, settings, frame, preset.size, frame.off);
  }
  ResetToolState();
  return true;
}

void DragSolidBase::StartPickedHeight(HDoc* doc, HSettings* settings) {
  if (!IsFinite(state_.SnappedPoint)) {
    ResetToolState();
    return;
  }
  const MVTOOL core;
  state_.FootprintNormal = core.WorkPlaneNormal(core.PlaneModeMatrix(settings, state_.ToolPlane));
  SuspendWorkPlaneSnapping(doc, settings);
  state_.ClickState = ClickFootprintTaken;
  state_.BasePoint = state_.ExtentPoint = state_.HeightPoint = state_.ShapePosition = state_.SnappedPoint;
  state_.ShapeSize = Preset(settings).pickStart;
}

PresetShape DragSolidBase::Preset(const HSettings* settings) const {
  PresetShape preset = solid_.presetShape(settings);
  // A half shape's flat face lies on the plane at the click.
  if (CentreOnBase(settings)) preset.lift = 0.0;
  return preset;
}

// ===== 7. UpdateDragShape, BuildShapeFrame, ComputeAnchorOffset =============

void AlignPlaneDuringDrag(const HSettings* settings, const Matrix4x3& planeAtDragStart, Matrix4x3& plane) {
  if (Cfg_GetInt(settings, ToolPlaneMode, PlaneModeXZ) != PlaneModeSurface ||
      !Cfg_GetBool(settings, ToolSnapPolygon, false) || !Cfg_GetBool(settings, ToolSnapEnable, false))
    return;
  // The planes' angles read from their axes' directions: a linked plane
  // object whose axes are 1e200 or 1e-200 long would otherwise be read as
  // unturned, or with its pitch lost.
  const HMat start = solidgeo::AnglesSource(planeAtDragStart);
  const HMat now = solidgeo::AnglesSource(plane);
  const HVec3 a1 = Math_MatrixToAngles(&start, kRotationOrderHPB);
  const HVec3 a2 = Math_MatrixToAngles(&now, kRotationOrderHPB);
  const HVec3 mean{(a1.x + a2.x) / 2, (a1.y + a2.y) / 2, (a1.z + a2.z) / 2};
  plane = FromHost(Math_AnglesToMatrix(mean, kRotationOrderHPB));
  plane.off = {};
}

bool DragSolidBase::UpdateDragShape(HDoc* doc, HSettings* settings, HView* view, double x, double y,
                                    const Matrix4x3& planeAtDragStart, DragKind kind, int32_t stage) {
  const Vector3 p = MVTOOL().SnapCursorPoint(doc, settings, view, state_.SnapEngine, x, y, state_.ToolPlane,
                                             state_.LastSnapMode, stage, state_.BasePoint, state_.ExtentPoint,
                                             state_.FootprintNormal, state_.PlanePick.PlanePickActive,
                                             state_.SnapPlane, state_.SnappedMouseX, state_.SnappedMouseY);
  // A step whose point did not project changes nothing.
  if (!IsFinite(p)) return true;
  state_.DragBoxEnd = p;
  state_.SnappedPoint = p;

  if (kind == DragLinePoint) {
    // The line's second point: the middle of the drag, at the level of the
    // position. The line keeps its plane (no surface alignment).
    if (state_.ClickState != ClickFirstPointTaken) return true;
    const Matrix4x3 plane = MeasuredPlane();
    const Vector3 mid = Local(plane, Midpoint(state_.DragBoxStart, state_.DragBoxEnd));
    state_.ExtentPoint = ApplyToPoint(plane, {mid.x, Local(plane, state_.BasePoint).y, mid.z});
    return true;
  }

  AlignPlaneDuringDrag(settings, planeAtDragStart, state_.ToolPlane);

  // --- disc and relief ---
  if (!solid_.dragStepBuildsShape) return true;
  // --- end disc and relief ---

  // The ClickModeFirst tools build a shape only at the footprint (short
  // sequence) and depth (long sequence) stages.
  if (solid_.family == SolidCycleFamily::ClickModeFirst) {
    const bool shapeStage = kind == DragLongDepth ? state_.ClickState == ClickFootprintTaken
                                                  : kind == DragFootprint && state_.ClickState == ClickFirstPointTaken;
    if (!shapeStage) return true;
  }

  const Vector3 mid = Midpoint(state_.DragBoxStart, state_.DragBoxEnd);
  const Matrix4x3 r = Rotation(state_.ToolPlane);
  switch (kind) {
    case DragFootprint: {
      if (state_.ClickState != ClickIdle && state_.ClickState != ClickFirstPointTaken) return true;
      const Vector3 lm = Local(r, mid);
      const Vector3 lb = Local(r, state_.BasePoint);
      state_.ExtentPoint = ApplyToPoint(r, {lm.x, lb.y, lm.z});
      const Vector3 d = Local(r, state_.ExtentPoint) - lb;
      const double radius = VectorLength(Vector3{d.x, 0.0, d.z});
      Vector3 size{2 * radius, 0.0, 2 * radius};
      Vector3 centre = state_.BasePoint;
      // The free drag's footprint is the box to the live corner; some tools
      // measure it so already while the first press is dragged.
      const bool boxStage = state_.ClickState == ClickFirstPointTaken ||
                            (solid_.firstPressMeasuresBox && state_.ClickState == ClickIdle);
      if (boxStage && DragMode(settings) != DragModeCenter) {
        size = {d.x, 0.0, d.z};
        centre = Midpoint(state_.BasePoint, state_.ExtentPoint);
      }
      BuildShapeFrame(Abs(size), centre, settings);
      state_.ShapeValid = 1;
      break;
    }
    case DragLongDepth: {
      if (state_.ClickState != ClickFootprintTaken) return true;
      state_.ExtentPoint = mid;
      Vector3 size;
      Vector3 centre;
      MVTOOL().MeasureAlongLine(size, state_.ExtentPoint, state_.BasePoint, state_.EdgePoint, MeasuredPlane(),
                                centre, state_.EdgeDirection);
      BuildShapeFrame(Abs(size), centre, settings);
      state_.ShapeValid = 1;
      break;
    }
    case DragPresetPlacement:
      if (state_.ClickState != ClickIdle) return true;
      state_.ShapeValid = 1;
      state_.ExtentPoint = mid;
      break;
    case DragLinePoint:
      break;  // handled before the surface alignment
  }
  return true;
}

double DragSolidBase::PresetAngle(const HSettings* settings) const {
  return Cfg_GetFloat(settings, solid_.presetAngleId, 0.0);
}

ClickSequence DragSolidBase::ShapeSequence(const HSettings* settings) const {
  if (TwoClickCentreDrag(settings)) return PresetOn(settings) ? ClickSequence::Preset : ClickSequence::Centre;
  return ChooseSequence(settings);
}

bool DragSolidBase::BuildsFreeShape(const HSettings* settings) const {
  const ClickSequence sequence = ShapeSequence(settings);
  return sequence == ClickSequence::ShortFree || sequence == ClickSequence::LongFree ||
         sequence == ClickSequence::FreeNoClickMode;
}

DragSolidBase::ShapeBuildFrame DragSolidBase::BuildFrame(const HSettings* settings) const {
  if (ShapeSequence(settings) != ClickSequence::LongFree) return {Carrier(), Matrix4x3::Identity()};
  // The long drag on a plane whose axes differ in length: the world
  // plane's shape, unturned, built in the frame of the edge, the normal and
  // the direction across both, whose axes are one plane unit long. The box
  // measured in the plane's units is then the dragged one, unsheared, its
  // base in the plane.
  if (LongDragOnPlaneItself(state_.ToolPlane))
    return {PlaneCarrier::AlongEdge(state_.ToolPlane, state_.BasePoint, state_.EdgePoint), Matrix4x3::Identity()};
  // Else the frame is turned to the edge's heading, taken in the plane's
  // coordinates, and carried by the plane's frame.
  return {Carrier(), WithPositiveZeros(AxisYRotation(EdgeHeading()))};
}

bool DragSolidBase::BuildShapeFrame(const Vector3& size, Vector3 centre, const HSettings* settings) {
  // The world plane's shape from the same points in the plane's
  // coordinates, carried by the plane's frame.
  const ShapeBuildFrame built = BuildFrame(settings);
  const PlaneCarrier& carrier = built.carrier;
  BuildShapeFrameOn(built.orientation, carrier.In(state_.BasePoint), size, carrier.In(centre), settings);
  state_.ShapeFrame = carrier.Out(state_.ShapeFrame);
  state_.ShapePosition = carrier.Out(state_.ShapePosition);
  return true;
}

std::optional<Matrix4x3> DragSolidBase::DraggedBoxAxes(const HSettings* settings) const {
  if (ShapeSequence(settings) != ClickSequence::LongFree) return std::nullopt;
  const ShapeBuildFrame built = BuildFrame(settings);
  Matrix4x3 axes = built.carrier.Out(built.orientation);
  axes.off = {};
  return axes;
}

void DragSolidBase::BuildShapeFrameOn(const Matrix4x3& orientation, const Vector3& base, const Vector3& size,
                                      Vector3 centre, const HSettings* settings) {
  state_.DraggedSize = size;
  Matrix4x3 m = orientation;
  const ClickSequence sequence = ShapeSequence(settings);
  const bool free = BuildsFreeShape(settings);
  bool centreStandsOnPlane = false;
  Vector3 shapeSize = size;
  if (free && solid_.freeSizing == FreeSizing::Scaled) {
    // The fixed primitive stretched over the dragged box by its frame. The
    // box is measured in the plane's units, so the stretch keeps the
    // plane's own scale: on a plane scaled by 2 the shape spans the box as
    // the cube does, not half of it.
    m = MVTOOL().ScaleMatrixFromSize(AngleRotation(m), Scaled(FreeScale(size, settings), AxisLengths(m)));
    shapeSize = solid_.freeSize;
  } else if (!free) {
    if (PresetOn(settings)) m = Product(m, AxisYRotation(PresetAngle(settings)));
    if (sequence != ClickSequence::PresetPickHeight) {
      const CentreShape shape = MapCentreShape(size, state_.ClickState, settings);
      shapeSize = shape.size;
      state_.DraggedSize = shape.shown;
      centre = base + m.v2 * shape.lift;
      centreStandsOnPlane = true;
    }
  }

  Matrix4x3 frame = m;
  if (state_.BelowPlaneFlag != 0 && solid_.belowBaseBuildsAbove) {
    // --- disc and relief ---
    // The same shape above the base: a measured centre below it is mirrored
    // through the base along the normal (a centre standing on the plane is
    // above it already); the frame stays as it is.
    if (!centreStandsOnPlane) {
      const Matrix4x3 rot = AngleRotation(free ? orientation : m);
      Vector3 c = Local(rot, centre);
      c.y = 2 * Local(rot, base).y - c.y;
      centre = ApplyToPoint(rot, c);
    }
    // --- end disc and relief ---
  } else if (state_.BelowPlaneFlag != 0) {
    const Matrix4x3 rot = AngleRotation(free ? orientation : m);
    if (centreStandsOnPlane) {
      // The centre mirrored to the other side of the base plane.
      Vector3 c = Local(rot, centre);
      const Vector3 b = Local(rot, base);
      c.y = 2 * b.y - c.y;
      centre = ApplyToPoint(rot, c);
    }
    // The flip keeps the frame's scale: a free drag's stretch, or the work
    // plane's own scale, as above the plane.
    const Vector3 keptScale = AxisLengths(m);
    const Matrix4x3 q = Product(rot, FromHost(Math_DiagonalMatrix(ToHost(-keptScale))));
    frame = MirroredFrame(q);
  }
  frame.off = centre;
  state_.ShapeFrame = frame;
  state_.ShapePosition = centre;
  state_.ShapeSize = shapeSize;
}

bool DragSolidBase::BuiltShapeFinite() const {
  const Matrix4x3& f = state_.ShapeFrame;
  return IsFinite(f.v1) && IsFinite(f.v2) && IsFinite(f.v3) && IsFinite(state_.ShapePosition) &&
         IsFinite(state_.ShapeSize);
}

const PlaneCarrier& DragSolidBase::Carrier() const {
  const auto bits = [](const Matrix4x3& m) { return std::bit_cast<std::array<uint64_t, 12>>(m); };
  if (bits(carrier_.toolPlane()) != bits(state_.ToolPlane)) carrier_ = PlaneCarrier(state_.ToolPlane);
  return carrier_;
}

const Matrix4x3& DragSolidBase::MeasuredPlane() const { return Carrier().about(); }

double DragSolidBase::EdgeHeading() const {
  const Matrix4x3 plane = MeasuredPlane();
  Vector3 d = Local(plane, state_.EdgePoint) - Local(plane, state_.BasePoint);
  NormalizeVector(d);
  return Math_DirToAngles(ToHost(d)).x;
}

Vector3 DragSolidBase::FreeScale(const Vector3& measured, const HSettings* settings) const {
  Vector3 d = solid_.freeDivisors;
  if (CentreOnBase(settings)) d.y /= 2;
  const auto ratio = [](double value, double divisor) { return divisor == 0.0 ? 1.0 : value / divisor; };
  // Footprint stages are flat; the height stage takes the height as well.
  const bool longSequence = ChooseSequence(settings) == ClickSequence::LongFree;
  const int32_t stage = state_.ClickState;
  const bool footprint = longSequence ? stage == ClickFirstPointTaken || stage == ClickFootprintTaken
                                      : stage == ClickFirstPointTaken;
  const bool height = longSequence ? stage == ClickDepthTaken : stage == ClickFootprintTaken;
  // A flat shape keeps its frame's normal at length 1: a zero axis would
  // make the frame singular.
  if (footprint) return {ratio(measured.x, d.x), solid_.flatOnPlane ? 1.0 : 0.0, ratio(measured.z, d.z)};
  if (height) return {ratio(measured.x, d.x), ratio(measured.y, d.y), ratio(measured.z, d.z)};
  return measured;
}

CentreShape DragSolidBase::MapCentreShape(const Vector3& s, int32_t stage, const HSettings* settings) const {
  switch (solid_.centreMapping) {
    case CentreMapping::Box:
      return {s, s, s.y / 2};
    case CentreMapping::RadiusHeight:
      if (stage == ClickFirstPointTaken) return {{s.x / 2, 0.0, s.x / 2}, {s.x, 0.0, s.x}, 0.0};
      if (stage == ClickFootprintTaken) return {{s.x / 2, s.y, s.x / 2}, s, s.y / 2};
      return {s, s, 0.0};
    case CentreMapping::Ball: {
      // It touches the plane at the base from above (from below with the
      // mirror); a half shape stands on its flat face there.
      const double d = s.x;
      double lift = Cfg_GetBool(settings, solid_.mirrorId, false) ? -d / 2 : d / 2;
      if (CentreOnBase(settings)) lift = 0.0;
      return {{d, d, d}, {d, d, d}, lift};
    }
  }
  return {s, s, 0.0};
}

bool DragSolidBase::CentreOnBase(const HSettings*) const { return false; }

double DragSolidBase::AngleSnapStep(const HSettings* settings) const {
  const bool asked = solid_.angleSnapSettingId != 0 ? Cfg_GetBool(settings, solid_.angleSnapSettingId, false)
                                                     : state_.AngleSnapRequested != 0;
  return asked ? Cfg_GetFloat(settings, solid_.angleStepId, 0.0) : 0.0;
}

bool DragSolidBase::ComputeAnchorOffset(const HSettings* settings, double w, double d, Vector3& p) const {
  // Grid index order, row by row; the centre (index 4) shifts nothing and
  // is tested last.
  struct Shift {
    int32_t gridIndex;
    double sx;  ///< times w/2 along plane x
    double sz;  ///< times d/2 along plane z
  };
  static constexpr Shift kShifts[] = {
      {0, +1, -1}, {1, 0, -1}, {2, -1, -1}, {3, +1, 0}, {5, -1, 0}, {6, +1, +1}, {7, 0, +1}, {8, -1, +1},
  };
  for (const Shift& shift : kShifts) {
    if (!Cfg_GetBool(settings, solid_.anchorIds[static_cast<size_t>(shift.gridIndex)], false)) continue;
    p.x += shift.sx * w / 2;
    p.z += shift.sz * d / 2;
    break;
  }
  return true;
}

// --- disc and relief ---
bool DragSolidBase::HasRequiredText(const HSettings* settings) const {
  if (solid_.requiredTextId == 0) return true;
  hostapi::Text text;
  if (settings != nullptr) Cfg_GetText(settings, solid_.requiredTextId, text.get());
  return text.length() != 0;
}

bool DragSolidBase::FlatCentreTakesSecondRadius(const HSettings* settings) const {
  return solid_.flatOnPlane && solid_.centreClicks == 3 && ChooseSequence(settings) == ClickSequence::Centre;
}
// --- end disc and relief ---
