// The shape the drag engine's stages build: the preset's placement and the
// picked height's base, the shape a drag step measures (UpdateDragShape),
// its frame on the work plane (BuildShapeFrame, the long drag's frame
// along its edge), and the anchor offsets.
//
// Index
//   1. Preset placement and the picked-height base
//   2. UpdateDragShape, BuildShapeFrame, ComputeAnchorOffset
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>

#include "hostapi/calls.h"
#include "hostapi/values.h"
#include "core/mvhostids.h"
#include "core/mvsolid.h"

using namespace solidgeo;

// ===== 1. Preset placement and the picked-height base ======================

Matrix4x3 DragSolidBase::PresetMatrix(const HSettings* settings, bool allowMirror) const {
  Matrix4x3 m = WithPositiveZeros(mvgeo::TurnAboutY(PresetAngle(settings)));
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
    // Rebuilt from angles, its quarter turns are made exact again: a plane
    // whose axes differ in length would carry their rounding as a tilt.
    Matrix4x3 turned = mvgeo::ReadBackQuarterTurnsExact(MirroredFrame(m));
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
  if (!Finite(state_.SnappedPoint)) {
    ResetToolState();
    return true;
  }
  state_.BasePoint = state_.ExtentPoint = state_.SnappedPoint;
  const PresetShape preset = Preset(settings);
  const Matrix4x3 frame = PresetAt(settings, preset, state_.SnappedPoint).frame;
  // A preset size or angle that is not a finite number (typed into the
  // panel or read from elsewhere) makes a failed click, never an object
  // with such a value.
  if (Finite(preset.size) && Finite(frame.off) && Finite(frame.v1) && Finite(frame.v2) &&
      Finite(frame.v3)) {
    CreateResultObject(doc, settings, frame, preset.size, frame.off);
  }
  ResetToolState();
  return true;
}

void DragSolidBase::StartPickedHeight(HDoc* doc, HSettings* settings) {
  if (!Finite(state_.SnappedPoint)) {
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

// ===== 2. UpdateDragShape, BuildShapeFrame, ComputeAnchorOffset ============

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
  if (!Finite(p)) return true;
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
  // The long drag on a plane whose axes differ in length or are sheared
  // (LongDragOnPlaneItself): the world plane's shape, unturned, built in the
  // frame of the edge, the normal and the direction across both, whose axes
  // are one plane unit long. The box measured in the plane's units is then
  // the dragged one, unsheared, its base in the plane.
  if (LongDragOnPlaneItself(state_.ToolPlane))
    return {PlaneCarrier::AlongEdge(state_.ToolPlane, state_.BasePoint, state_.EdgePoint), Matrix4x3::Identity(),
            true};
  // Else the frame is turned to the edge's heading, taken in the plane's
  // coordinates, and carried by the plane's frame.
  return {Carrier(), WithPositiveZeros(AxisYRotation(EdgeHeading()))};
}

Vector3 DragSolidBase::WithoutRoundingPieces(Vector3 size) const {
  // The depth runs from the edge's foot to the depth point, the edge from
  // the base to that foot. A piece whose world length is within the
  // rounding of the points' coordinates is none: its length in the plane's
  // units, laid along a frame axis whose plane unit is up to 1e155 world
  // units long, would carry that rounding out as a box of any size.
  const Vector3& base = state_.BasePoint;
  const Vector3& foot = state_.EdgePoint;
  const Vector3& depth = state_.ExtentPoint;
  double largest = 0.0;
  for (const Vector3& p : {base, foot, depth})
    largest = std::max({largest, std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
  const double rounding = std::ldexp(largest, -40);
  if (VectorLength(depth - foot) <= rounding) size.x = 0.0;
  if (VectorLength(foot - base) <= rounding) size.z = 0.0;
  return size;
}

bool DragSolidBase::BuildShapeFrame(const Vector3& size, Vector3 centre, const HSettings* settings) {
  // The world plane's shape from the same points in the plane's
  // coordinates, carried by the plane's frame.
  const ShapeBuildFrame built = BuildFrame(settings);
  const PlaneCarrier& carrier = built.carrier;
  BuildShapeFrameOn(built.orientation, carrier.In(state_.BasePoint),
                    built.alongEdge ? WithoutRoundingPieces(size) : size, carrier.In(centre), settings);
  // In the edge's frame the shape stands unturned: each of its axes lies
  // along one of the frame's, and whatever else an axis holds is rounding
  // (the sine of pi in a flip below the plane). The frame's axes are one
  // plane unit long along directions whose units can differ by hundreds of
  // orders of magnitude (a plane scaled by 1e155 along one axis), which
  // would carry that rounding out as a shear of any size.
  if (built.alongEdge) state_.ShapeFrame = OnFrameAxes(state_.ShapeFrame);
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

std::optional<Matrix4x3> DragSolidBase::DraggedBoxOnPlaneAxes(const HSettings* settings) const {
  if (ShapeSequence(settings) != ClickSequence::LongFree || !LongDragOnPlaneItself(state_.ToolPlane))
    return std::nullopt;
  // The frame the box was built in (along the dragged edge), and the same
  // frame built along the plane's axis 3: its directions are the plane's
  // (axis 3 along the plane's axis 3, axis 2 along the normal, axis 1 across
  // both, with the plane's handedness), at right angles on a sheared plane
  // too. Each axis takes the built frame's length, so the turn between the
  // two is a rotation about the normal: the box keeps its world size.
  const Matrix4x3 dragged = Rotation(LongDragFrame(state_.ToolPlane, state_.BasePoint, state_.EdgePoint));
  Matrix4x3 axes = Rotation(LongDragFrame(state_.ToolPlane, Vector3{}, state_.ToolPlane.v3));
  Vector3 across;
  Vector3 along;
  NormalizedCopy(across, axes.v1);
  NormalizedCopy(along, axes.v3);
  axes.v1 = across * VectorLength(dragged.v1);
  axes.v2 = dragged.v2;
  axes.v3 = along * VectorLength(dragged.v3);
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
    if (PresetOn(settings)) m = Product(m, mvgeo::TurnAboutY(PresetAngle(settings)));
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
  return Finite(f.v1) && Finite(f.v2) && Finite(f.v3) && Finite(state_.ShapePosition) &&
         Finite(state_.ShapeSize);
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
