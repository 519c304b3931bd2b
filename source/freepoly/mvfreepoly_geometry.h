// The free polygon tool's segment and arc geometry: the distance and angle
// constraints of the point being placed, the sideways offsets and mitre
// joins of the outline strip, the signed angles of the arc input, and the
// arc point lists. Stateless: every routine works on its arguments only.
//
// All routines work in the coordinates of a plane P (the tool's work plane)
// and answer world points. Plane coordinates of p are P^-1 p; the plane
// turn by theta maps (1, 0, 0) to dir(theta) = (cos, 0, sin) and (0, 0, 1)
// to nrm(theta) = (-sin, 0, cos) (Math_AxisYRotation). heading(d) is the
// plane turn from +X to d; a zero d has the heading pi/2 (VectorAngle of a
// zero vector).
//
// Side codes of the one-sided strip: 1 ("Right") offsets by -w along nrm of
// the direction of travel, 2 ("Left") by +w, 0 is the centred strip.
//
// Index
//   1. Plane helpers
//   2. Point constraints
//   3. Strip offsets and mitre joins
//   4. Signed angles
//   5. Arc point lists
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "hostapi/abi.h"
#include "core/mvgeometry.h"
#include "core/mvtool.h"

namespace freepoly {

// ===== 1. Plane helpers =====================================================

/// World point of plane coordinates p.
Vector3 FromPlane(const Matrix4x3& plane, const Vector3& p);
/// The plane turn (Math_AxisYRotation) as a matrix.
Matrix4x3 PlaneTurn(double theta);
Vector3 Dir(double theta);
Vector3 Nrm(double theta);
/// heading(d) of a vector in plane coordinates, -pi..pi; pi/2 for zero.
double Heading(const Vector3& d);
/// Side code of the strip from the WidthAlign value.
int32_t SideCode(int32_t widthAlign);
/// All three components are finite numbers.
using mvgeo::Finite;

// ===== 2. Point constraints ================================================

/// The point at distance D from base toward target's heading in the plane,
/// at the base's own height.
Vector3 PointTowardTarget(const Vector3& target, const Vector3& base, const Matrix4x3& plane, double distance);
/// The last edge placed in the shape object, in world coordinates: from
/// the second-last to the last placed corner. A polygon plane's points are
/// its corners; an outline holds a pair of points per corner, whose clicked
/// corner is the pair's first point for a one-sided strip (side code 1 or
/// 2) and the pair's middle for a centred one (side 0). False while fewer
/// than two corners are in the object.
bool LastPlacedEdge(HNode* object, bool outline, int32_t side, Vector3& from, Vector3& to);
/// The angle constraint against the last edge placed: the new edge starts
/// at the last placed corner (the point being placed is never in the
/// object) and turns a whole multiple of step away from the last edge,
/// keeping its length. (0, 0, 0) without an object; the point as it is
/// while there is no edge yet or the step is 0.
Vector3 SnapAngleToPreviousEdge(const Vector3& point, double step, HNode* object, const Matrix4x3& plane,
                                bool outline, int32_t side);

// ===== 3. Strip offsets and mitre joins =====================================

/// The segment a-b offset by the side code: A beside a, B beside b.
void OffsetSegment(const Vector3& a, const Vector3& b, const Matrix4x3& plane, Vector3& A, Vector3& B, double w,
                   int32_t side);
/// The four corners of a centred strip piece: a+, a-, b+, b- (w/2 along nrm).
void SegmentQuad(const Vector3& a, const Vector3& b, const Matrix4x3& plane, std::array<Vector3, 4>& out, double w);
/// The path p0 -> p1 -> p2 turns straight back at p1 to within the rounding
/// of its inputs: the angle between the legs lies within what measuring it
/// and the heading an angle snap turned the second leg by can be off
/// (headings are measured through an arc cosine, a half turn in single
/// precision), plus the rounding of the corners' coordinates scaled to
/// each leg's length. A snapped heading is a multiple of the step only up
/// to that rounding, so a piece the snap turns back comes out a hair off;
/// its mitre would lie ~1e9 widths away. Every join below fails for such a
/// path as for an exact reversal. A leg of no length has no direction and
/// is not straight back.
///
/// The joins below take a leg whose length is within the rounding of its
/// points (in the world or in the plane) as a piece of no length: the
/// piece after the corner has no direction to join (they fail), and a
/// piece of no length before the corner joins as a square start (the
/// strip's plain end, as OffsetSegment and SegmentQuad give it), never as
/// a turn straight back or a quarter turn.
bool TurnsStraightBack(const Vector3& p0, const Vector3& p1, const Vector3& p2, const Matrix4x3& plane);
/// a and b are one point to within the rounding of their coordinates (the
/// same point reached by two roads, say carried to the world and back, or
/// clicked twice).
bool SamePointWithinRounding(const Vector3& a, const Vector3& b);
/// The farthest a corner the joins below place for strip width w can lie
/// from the path point it is made for, in the plane's units: the mitre of
/// the smallest turn a join takes as a turn (w / sin of half that turn,
/// about 1.4e7 w). Every strip corner lies within it of the path.
double WidestMitre(double w);
/// One side of the strip after the corner p1 of p0 -> p1 -> p2: A the mitre
/// point beside p1, B the offset end beside p2. False (nothing written) for
/// a path that turns straight back (TurnsStraightBack), a mitre that
/// underflows to nothing while w is not 0, or the side code 0. At w = 0
/// every corner lies on the path: A is p1 and B is p2.
bool MiterJoin(const Vector3& p0, const Vector3& p1, const Vector3& p2, const Matrix4x3& plane, Vector3& A,
               Vector3& B, double w, int32_t side);
/// The centred strip piece after p1: the +w/2 and -w/2 mitre corners at p1,
/// then the +w/2 and -w/2 corners at p2. False as MiterJoin.
bool MiterJoinQuad(const Vector3& p0, const Vector3& p1, const Vector3& p2, const Matrix4x3& plane,
                   std::array<Vector3, 4>& out, double w);
/// The piece before p1 seen back toward p0 (where an outline closes onto its
/// start). One-sided: A beside p0, B the mitre point at p1 on that side;
/// centred: A the -w/2 and B the +w/2 mitre corner at p1. False as
/// MiterJoin.
bool MiterJoinOffset(const Vector3& p0, const Vector3& p1, const Vector3& p2, const Matrix4x3& plane, Vector3& A,
                     Vector3& B, double w, int32_t side);

// ===== 4. Signed angles =====================================================

/// The plane turn that carries b onto a, both taken in M's axes.
double SignedPlaneAngle(const Vector3& a, const Vector3& b, const Matrix4x3& m);
/// The plane turn that carries +X onto v, v in plane coordinates (the
/// heading of an arc's chord or of the radius its frame starts on).
double ChordHeading(const Vector3& v);
/// The plane turn that carries a onto b (y ignored); quadrant := 0..3 for
/// an angle strictly inside a quarter, unchanged on the quarter lines.
double DragQuadrant(const Vector3& a, const Vector3& b, const Matrix4x3& m, int32_t& quadrant);
/// Screen-space angle from b to a (positive counter-clockwise in x/y).
double SignedAngleXY(const Vector3& a, const Vector3& b, const Matrix4x3& m);

// ===== 5. Arc point lists ===================================================

/// What one arc generation leaves for the drawing and the building: the
/// world points (empty: no arc) and the heading of the arc's frame.
struct ArcResult {
  std::vector<Vector3> points;
  double frameHeading = 0.0;
};

/// The arc from A to B (plane coordinates) on the circle whose centre lies
/// on the chord's bisector as far from the chord as C. Kind 1 reverses with
/// `reverse`, kind 2 passes on D's side. n + 1 world points, translated so
/// that point 0 is `start`. Empty for n < 2.
ArcResult ChordArcPoints(const Vector3& A, const Vector3& B, const Vector3& C, int32_t kind, const Vector3& D,
                         int32_t n, bool reverse, const Matrix4x3& plane, const Vector3& start);
/// The circumcentre of S, Q, R in the plane's x/z; false when the three
/// are collinear or coincide (no circle).
bool CircleCentreXZ(const Vector3& S, const Vector3& Q, const Vector3& R, Vector3& centre);
/// The arc around `centre` from `start` through the sweep (degrees, plane
/// turn) in n steps, in the frame turned by frameHeading (its +X from the
/// start toward the centre). Empty for n < 1.
std::vector<Vector3> CircleArcPoints(const Vector3& start, double radius, double sweepDegrees, double frameHeading,
                                     int32_t n, const Matrix4x3& plane);

}  // namespace freepoly
