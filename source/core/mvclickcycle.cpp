// The click cycle of the solid drag tools: which sequence runs, what a
// left-button press does at each stage, the drag loop and the rules that
// accept its release.
//
// Index
//   1. Sequence and stage tests
//   2. OnToolMouse: the dispatcher
//   3. The drag loop and the accept rules
//
// Beside it: the plane geometry helpers (mvsolidgeo.cpp), the work-plane
// snapping and the snap engine (DragToolBase, mvdragtool.cpp), and the
// shape the stages build: preset placement, the picked-height base, the
// drag shape and its frame, the anchors (mvshapeframe.cpp).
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
#include <cmath>
#include <cstdint>
#include <numbers>

#include "hostapi/calls.h"
#include "hostapi/values.h"
#include "core/mvhostids.h"
#include "core/mvsolid.h"

using namespace solidgeo;
namespace {

constexpr int32_t kLeftButton = 1;
/// Flags of the snap engine's query and matrix hand-over: none.
constexpr int32_t kSnapFlagsNone = 0;
constexpr int32_t kPerspectiveProjection = 0;

}  // namespace

// ===== 1. Sequence and stage tests =========================================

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
  const MVTOOL core;
  // Holding qualifier 4 freezes a ClickModeFirst preset preview; a
  // ModeFirst preset keeps snapping.
  const ClickSequence sequence = ChooseSequence(settings);
  const bool modeFirst = solid_.family == SolidCycleFamily::ModeFirst;
  if ((!hold || (modeFirst && sequence == ClickSequence::Preset)) && sequence != ClickSequence::FreeNoClickMode) {
    core.TakeIdlePoint(doc, view, settings, state_.PlanePick.PlanePicked, state_.SnapPlane, state_.LastSnapMode,
                       state_.ToolPlane, x, y, state_.SnappedPoint,
                       [&] { SnapIdlePoint(doc, settings, view, x, y); });
    return;
  }
  state_.ToolPlane =
      core.ApplyWorkPlane(doc, view, settings, state_.PlanePick.PlanePicked, state_.SnapPlane, state_.LastSnapMode);
  // A hover that does not snap (a held preset, no click mode) keeps the
  // idle point it took; the first one of an idle stage takes the plane
  // under the pointer, never a point of the stage before.
  if (!HoverTookIdlePoint()) state_.SnappedPoint = core.PlanePointUnder(doc, view, x, y, state_.ToolPlane);
}

void DragSolidBase::SnapIdlePoint(HDoc* doc, const HSettings* settings, HView* view, double x, double y) {
  const Vector3 p = HoverSnap(doc, settings, view, x, y, ConstraintWorkPlane, state_.PlanePick.PlanePickActive);
  if (Finite(p)) {
    state_.SnappedPoint = p;
  } else if (!HoverTookIdlePoint()) {
    // Any other stored point is a point of a finished or dropped stage (a
    // height point above the plane, an edge end): a preset would be placed,
    // or a base taken, in the air.
    state_.SnappedPoint = NearestPointToOrigin(state_.ToolPlane);
  }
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

// ===== 2. OnToolMouse ======================================================

DragSolidBase::PressAdmission DragSolidBase::AdmitPress(HDoc* doc, HSettings* settings, HView*,
                                                        const PressInput& press) {
  if (doc == nullptr || press.button != kLeftButton) return PressAdmission::Answer(false);
  // A refused press still shows what a hover at its pixel shows: a tool
  // that takes no clicks now, or one that lacks its required text (the
  // relief's image file) at idle. Without it mid-sequence the press only
  // ends the sequence (Press).
  if (!ReadyForClicks(doc, settings) || (state_.ClickState == ClickIdle && !HasRequiredText(settings)))
    return PressAdmission::Refused();
  // A sequence whose settings changed under it, with no hover or draw
  // since, restarts and this press makes nothing: the view still shows the
  // dropped stage, and the next hover shows what the next press makes.
  if (RestartChangedSequence(doc, settings)) {
    state_.SnappedMouseX = press.x;
    state_.SnappedMouseY = press.y;
    Sys_PostUpdate(UpdateEventFlags);
    return PressAdmission::Answer(true);
  }
  return PressAdmission::Taken();
}

bool DragSolidBase::PressStep(HDoc* doc, HSettings* settings, HView* view, HWindow* window, const HSettings*,
                              const PressInput& press, bool) {
  const double x = press.x;
  const double y = press.y;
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

// ===== 3. The drag loop and the accept rules ===============================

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
  if (!Finite(state_.SnappedPoint)) {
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
  if (!Finite(state_.SnappedPoint)) {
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
  if (!Finite(state_.SnappedPoint)) {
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
