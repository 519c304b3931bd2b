// Drag measurement: clicked and dragged points into the sizes, centres and
// frames of the drag tools' shapes. Everything is measured in the
// coordinates of a plane matrix (x and z in the plane, y the height above).
//
// Index
//   1. BaseRectangleFromDrag
//   2. MeasureAlongLine, MeasureRectangle
//   3. SnapAngle, PlaneHeading
//   4. QuantizeHeight
//   5. LockToDominantAxis, ScaleMatrixFromSize
#include <cmath>
#include <numbers>

#include "hostapi/calls.h"
#include "core/mvgeometry.h"
#include "core/mvids.h"
#include "core/mvtool.h"

using namespace mvgeo;

namespace {

constexpr double kDegreesPerRadian = 180.0 / std::numbers::pi;
/// The heading of Math_DirToAngles is measured from the plane's -z axis;
/// adding a quarter turn gives the angle from its x axis toward its z axis.
constexpr double kHeadingToPlaneAngleDeg = 90.0;
/// A direction meant to lie half-way between two steps comes out of the
/// heading conversion a few ulps to either side; this slack (in steps, far
/// below any visible angle) lets it round up as a half step must.
constexpr double kHalfStepSlack = 1e-9;
/// Heights whose remainder by the grid step exceeds this round up, whatever
/// the step (a fixed threshold, not half the step).
constexpr double kQuantizeRoundUpAbove = 50.0;
/// A zero width or depth would make a singular frame: this stands in.
constexpr double kMinimumFrameExtent = 0.001;

/// The constraints under which the cursor meets the plane through B with
/// normal A (CursorOnWorkPlane): the height stages, whose plane holds the
/// line of the heights through B.
bool MeasuresOnHeightPlane(int32_t constraint) {
  return constraint == ConstraintPointNormal || constraint == 3 || constraint == 5;
}

/// A size component: a negative extent counts positive, and a zero stays
/// +0 (no "-0" in the live size fields).
double Positive(double v) { return v < 0.0 ? -v : v; }

}  // namespace

// ===== 1. BaseRectangleFromDrag =============================================

bool MVTOOL::BaseRectangleFromDrag(HDoc* doc, const HSettings* settings, HView* view, HSnapEngine* engine, double x,
                                   double y, Vector3& size, Vector3& centre, Vector3 P0, Vector3 P1, Vector3& point,
                                   Matrix4x3 plane, int32_t& mode, int32_t constraint, Vector3 N, int32_t& below,
                                   Matrix4x3& snapPlane, double& mouseX, double& mouseY) const {
  Vector3 S = SnapCursorPoint(doc, settings, view, engine, x, y, plane, mode, constraint, P0, P1, N, 0, snapPlane,
                              mouseX, mouseY);
  // With no snap hit, the cursor met the plane through P1 with normal N,
  // which holds the line of the heights through P1. Where the cursor ray
  // starts in that plane (the eye in it), lies in it, runs parallel to it
  // or meets it only behind its start, the point it gave says nothing of
  // the pointer: the height is taken from the line itself, at its point
  // nearest the ray; near that case, from a blend of the two that moves
  // continuously into it. A view that presses every point onto the work
  // plane's coordinate plane facing it (the axis views) has already put
  // the point where it stands on the plane lying exactly across the view,
  // whatever the plane's tilt: no height along the view's axis. The line's
  // point would undo that: on a plane tilted the least, the ray runs
  // almost along the line, and its nearest point lies anywhere on it.
  if (mode == 0 && MeasuresOnHeightPlane(constraint) && !FlattensOntoWorkPlane(doc, view)) {
    const Vector3 heights = Cross(ScaledToAboutOne(plane.v3), ScaledToAboutOne(plane.v1));
    HeightOnRayAlongPlane(view, x, y, P1, N, heights, S);
  }
  point = S;

  const Vector3 p1 = ToPlaneAxes(plane, P1);
  const Vector3 p0 = ToPlaneAxes(plane, P0);
  const Vector3 s = ToPlaneAxes(plane, S);
  below = s.y < p1.y ? 1 : 0;

  double dx = p1.x - p0.x;
  const double h = s.y - p0.y;
  double dz = p1.z - p0.z;
  Vector3 c{p0.x + dx / 2.0, p0.y + h / 2.0, p0.z + dz / 2.0};
  if (settings != nullptr && Cfg_GetInt(settings, ToolDragMode, DragModeFree) == DragModeCenter) {
    // The first point is the centre; the footprint is the square whose
    // half-width is the dragged distance.
    dx = dz = 2.0 * VectorLength(Vector3{dx, 0.0, dz});
    c.x = p0.x;
    c.z = p0.z;
  }
  // The points were taken without the plane's offset, so none is added.
  centre = ApplyToDirection(plane, c);
  size = Vector3{Positive(dx), Positive(h), Positive(dz)};
  return true;
}

// ===== 2. MeasureAlongLine, MeasureRectangle ================================

bool MVTOOL::MeasureAlongLine(Vector3& size, Vector3& P, Vector3 B, Vector3& foot, Matrix4x3 plane, Vector3& mid,
                              Vector3 D) const {
  // The host answers (0, 0, 0) for a zero direction: the foot is P itself.
  const Vector3 F = P - FromHost(Math_OffsetFromLine(ToHost(B), ToHost(D), ToHost(P)));
  foot = F;
  const Vector3 pl = Local(plane, P);
  const Vector3 bl = Local(plane, B);
  const Vector3 fl = Local(plane, F);
  size = Vector3{std::hypot(pl.x - fl.x, pl.z - fl.z), 0.0, std::hypot(fl.x - bl.x, fl.z - bl.z)};
  P = ApplyToPoint(plane, Vector3{pl.x, bl.y, pl.z});
  mid = (B + P) * 0.5;
  return true;
}

bool MVTOOL::MeasureRectangle(Vector3& size, Vector3& A, Vector3 B, Vector3 C, Matrix4x3 plane,
                              Vector3& centre) const {
  const Vector3 al = Local(plane, A);
  const Vector3 bl = Local(plane, B);
  const Vector3 cl = Local(plane, C);
  // R's axis1 runs along the edge B -> C (coincident points give pi / 2).
  const double theta = PlaneHeading(bl, cl, PlaneCarrier());
  const Matrix4x3 R = FromHost(Math_AxisYRotation(theta));
  Matrix4x3 inv;
  InvertMatrix(inv, R);
  const Vector3 e = ApplyToPoint(inv, cl - bl);
  const Vector3 f = ApplyToPoint(inv, al - bl);
  // Signed: x the depth of A across the edge, y the rise of C, z the edge.
  size = Vector3{f.z, e.y, e.x};
  centre = ApplyToPoint(plane, bl + ApplyToPoint(R, Vector3{e.x / 2.0, e.y, f.z / 2.0}));
  A = ApplyToPoint(plane, bl + ApplyToPoint(R, Vector3{e.x, e.y, f.z}));
  return true;
}

// ===== 3. SnapAngle, PlaneHeading ===========================================

Vector3 MVTOOL::SnapAngle(Vector3& P, Vector3 base, double step, const PlaneCarrier& carrier) const {
  // A step of 0 has no multiples to snap to; a non-finite one none either.
  if (step == 0.0 || !std::isfinite(step)) return P;
  // Measured about the plane's point nearest the world's origin (the
  // carrier's frame): the plane's coordinates of a drag some hundred units
  // long keep their precision however far the plane object's origin lies.
  const Matrix4x3& plane = carrier.about();
  const Vector3 pl = Local(plane, P);
  base = Local(plane, base);
  const Vector3 d = pl - base;
  const double dist = Length(d);
  // The heading of the drag's part in the plane, at about unit size: the
  // plane's coordinates of a drag on a plane whose axes are 1e150 long are
  // 1e-148, which the host would read as a vertical direction (heading 0),
  // and those on axes of 1e-160 would overflow its squares.
  const double heading = FromHost(Math_DirToAngles(ToHost(ScaledForAngles(Vector3{d.x, 0.0, d.z})))).x;

  // A step whose degrees leave the range of doubles (some 1e307 radians)
  // has no multiple but 0 that the snap could name, and 0 times an infinite
  // step is no angle: it is taken as no step, as a step of 0 is, so the
  // point stays where the cursor put it and the click makes what it shows.
  const double stepDeg = step * kDegreesPerRadian;
  if (!std::isfinite(stepDeg)) return P;
  const double steps =
      std::floor((heading * kDegreesPerRadian + kHeadingToPlaneAngleDeg) / stepDeg + 0.5 + kHalfStepSlack);
  // A step so small that the count of steps leaves the int32 range cannot
  // be snapped to: the point stays where the cursor put it.
  if (!std::isfinite(steps) || steps < INT32_MIN || steps > INT32_MAX) return P;
  const int32_t k = static_cast<int32_t>(steps);
  const double phi = k * stepDeg / kDegreesPerRadian;

  const Vector3 snapped = base + dist * FromHost(Math_AxisYRotation(phi)).v1;
  P = ApplyToPoint(plane, snapped);
  return P;
}

double MVTOOL::PlaneHeading(Vector3 a, Vector3 b, const PlaneCarrier& carrier) const {
  // About the plane's point nearest the world's origin, as SnapAngle.
  const Matrix4x3& plane = carrier.about();
  Vector3 d = Local(plane, b) - Local(plane, a);
  NormalizeVector(d);
  const double angle = VectorAngle(Vector3{1, 0, 0}, d);
  return d.z < 0.0 ? -angle : angle;
}

// ===== 4. QuantizeHeight ====================================================

bool MVTOOL::QuantizeHeight(const HSettings* settings, Vector3 base, Vector3& top, Vector3& centre, Vector3& size,
                            Matrix4x3 plane) const {
  const Vector3 d = ToPlaneAxes(plane, top - base);
  const double h = d.y;
  if (h == 0.0 || !std::isfinite(h)) return true;
  const int32_t step = settings ? Cfg_GetInt(settings, ToolGridSpacing, 0) : 0;
  // No grid to round to: the height stays as measured.
  if (step < 1) return true;

  // The integer remainder of trunc(h) by the step, in doubles so that any
  // height is defined (exact for every height below 2^53).
  const double remainder = std::fmod(std::trunc(h), static_cast<double>(step));
  double q = std::trunc(std::fabs(h / step));
  if (std::fabs(remainder) > kQuantizeRoundUpAbove) q += 1.0;
  const double n = h < 0.0 ? -q * step : q * step;

  size.y = std::fabs(n);
  top = base + ApplyToDirection(plane, Vector3{d.x, n, d.z});
  const Vector3 cl = Local(plane, centre);
  centre = ApplyToPoint(plane, Vector3{cl.x, std::fabs(n) / 2.0, cl.z});
  return true;
}

// ===== 5. LockToDominantAxis, ScaleMatrixFromSize ===========================

Vector3 MVTOOL::LockToDominantAxis(Vector3 a, Vector3 b, const PlaneCarrier& carrier) const {
  // About the plane's point nearest the world's origin, as SnapAngle.
  const Matrix4x3& plane = carrier.about();
  a = Local(plane, a);
  b = Local(plane, b);
  const double dx = std::fabs(b.x - a.x);
  const double dz = std::fabs(b.z - a.z);
  if (dz > dx) {
    b.x = a.x;
  } else if (dx > dz) {
    b.z = a.z;
  }
  return ApplyToPoint(plane, b);
}

Matrix4x3 MVTOOL::ScaleMatrixFromSize(Matrix4x3 m, Vector3 size) const {
  const double sx = size.x == 0.0 ? kMinimumFrameExtent : size.x;
  const double sz = size.z == 0.0 ? kMinimumFrameExtent : size.z;
  Matrix4x3 out;
  out.off = Vector3{};
  out.v1 = NormalizedCopy(out.v1, m.v1) * sx;
  out.v2 = NormalizedCopy(out.v2, m.v2) * size.y;
  out.v3 = NormalizedCopy(out.v3, m.v3) * sz;
  return out;
}
