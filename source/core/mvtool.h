// The tool core: value types, the vector and matrix basics, and MVTOOL,
// the stateless class whose operations every tool calls.
//
// Index
//   1. Vector3 and Matrix4x3 (layout-compatible with the host's HVec3/HMat)
//   2. Vector and matrix basics
//   3. The tool frame of a work plane: ToolFrame and PlaneCarrier
//   4. Small host helpers shared by the tool contract
//   5. PlanePickFields: the work-plane pick state of every tool that has one
//   6. MVTOOL
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

#include "hostapi/abi.h"
#include "hostapi/values.h"

// ===== 1. Value types =======================================================

/// Three doubles in host units: a position, a size or a direction.
struct Vector3 {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
};

/// An offset followed by three axes. A point p maps to
/// off + p.x * v1 + p.y * v2 + p.z * v3; a direction maps without the offset.
/// A work plane uses v2 as its normal.
struct Matrix4x3 {
  Vector3 off{0.0, 0.0, 0.0};
  Vector3 v1{1.0, 0.0, 0.0};
  Vector3 v2{0.0, 1.0, 0.0};
  Vector3 v3{0.0, 0.0, 1.0};

  static constexpr Matrix4x3 Identity() { return Matrix4x3{}; }
};

static_assert(sizeof(Vector3) == sizeof(HVec3) && offsetof(Vector3, y) == offsetof(HVec3, y) &&
              offsetof(Vector3, z) == offsetof(HVec3, z));
static_assert(sizeof(Matrix4x3) == sizeof(HMat) && offsetof(Matrix4x3, v1) == offsetof(HMat, v1) &&
              offsetof(Matrix4x3, v2) == offsetof(HMat, v2) &&
              offsetof(Matrix4x3, v3) == offsetof(HMat, v3));

inline HVec3 ToHost(const Vector3& v) { return HVec3{v.x, v.y, v.z}; }
inline Vector3 FromHost(const HVec3& v) { return Vector3{v.x, v.y, v.z}; }
inline HMat ToHost(const Matrix4x3& m) { return HMat{ToHost(m.off), ToHost(m.v1), ToHost(m.v2), ToHost(m.v3)}; }
inline Matrix4x3 FromHost(const HMat& m) {
  return Matrix4x3{FromHost(m.off), FromHost(m.v1), FromHost(m.v2), FromHost(m.v3)};
}

inline Vector3 operator+(const Vector3& a, const Vector3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vector3 operator-(const Vector3& a, const Vector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vector3 operator-(const Vector3& a) { return {-a.x, -a.y, -a.z}; }
inline Vector3 operator*(const Vector3& a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline Vector3 operator*(double s, const Vector3& a) { return a * s; }
inline bool operator==(const Vector3& a, const Vector3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
inline double Dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vector3 Cross(const Vector3& a, const Vector3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline bool operator==(const Matrix4x3& a, const Matrix4x3& b) {
  return a.off == b.off && a.v1 == b.v1 && a.v2 == b.v2 && a.v3 == b.v3;
}

/// M applied to the point p.
inline Vector3 ApplyToPoint(const Matrix4x3& m, const Vector3& p) {
  return m.off + p.x * m.v1 + p.y * m.v2 + p.z * m.v3;
}
/// M's axes applied to the direction d (no offset).
inline Vector3 ApplyToDirection(const Matrix4x3& m, const Vector3& d) {
  return d.x * m.v1 + d.y * m.v2 + d.z * m.v3;
}
/// M's axes applied to the surface normal n: by the inverse transpose of the
/// axes, so that the result stays perpendicular to every direction that
/// lies in the surface (carried by ApplyToDirection) and on the side the
/// object's own normal points to, also for a mirrored frame. A frame that
/// is turned and evenly scaled (mirrored or not) to within rounding gives
/// exactly what ApplyToDirection gives; any other frame a normal of the
/// length such a frame of the same volume would give. Axes that span no volume (a zero axis) give the normal of the
/// plane they flatten the surface onto, without a side, or (0, 0, 0) where
/// the surface becomes a line or a point; axes that are not finite give a
/// result that is not finite. Where the scale would leave the doubles'
/// range, and for flattened axes, the length is of the order of |n|.
Vector3 ApplyToNormal(const Matrix4x3& m, const Vector3& n);
/// The powers of two that bring each of a frame's axes to about unit length
/// on its own: M = B diag(2^e1, 2^e2, 2^e3), the largest component of each
/// of B's axes in [1, 2). `apart` when the axes' magnitudes lie more than
/// kAxesApartExponent binary orders apart (axes of 1e250 beside 1e-250):
/// there a surface normal taken in the object's own coordinates keeps the
/// share of a face across the short axis only below the smallest double,
/// and one common power of two cannot bring every axis to about 1. A zero
/// or non-finite axis is never apart (the plain steps handle it).
struct AxisBalance {
  int exponent[3] = {0, 0, 0};
  bool apart = false;
};
AxisBalance AxisBalanceOf(const Matrix4x3& m);
/// The point or edge p of the object's own coordinates in the frame's
/// balanced coordinates (component i times 2^ei, exact): there the axes are
/// of one magnitude, so crossed edges give a face's normal without losing
/// the share of any axis.
Vector3 Balanced(const AxisBalance& balance, const Vector3& p);
/// ApplyToNormal(m, n0) for the object normal n0 whose balanced form is n
/// (n0's component i is n's times 2^ei), carried without forming n0, whose
/// components can lie hundreds of orders of magnitude apart.
Vector3 ApplyToBalancedNormal(const Matrix4x3& m, const AxisBalance& balance, const Vector3& n);

// ===== 2. Vector and matrix basics ==========================================

/// Pi in single precision: what the angle of two opposite vectors reads.
constexpr double SinglePrecisionPi = 3.1415927410125732;
/// The order in which every angle the module reads from or gives to the
/// host turns: heading about y, then pitch about x, then bank about z.
constexpr int32_t kRotationOrderHPB = 6;

/// The length of v, taken without squaring past the largest double or
/// below the smallest: finite for every finite v (axes of 1e300 or 1e-300
/// included). Where the sum of the squares is an ordinary number (finite and
/// normal) it is the square root of that sum, so ordinary lengths are the
/// plain formula's to the last bit; otherwise the components are scaled
/// first. The one length of the module: every other length calls it.
double VectorLength(const Vector3& v);
/// Scales v to length 1. A length of exactly 0 leaves v unchanged; a
/// not-a-number length counts as non-zero.
void NormalizeVector(Vector3& v);
/// dst := src scaled to length 1, or (0, 0, 0) for a zero-length source.
Vector3& NormalizedCopy(Vector3& dst, const Vector3& src);
/// d times an even power of two that brings its largest component into
/// [1, 4), for the host's turn of a direction into angles
/// (Math_DirToAngles): the host squares the components and takes a
/// direction whose horizontal part is shorter than 1e-5 as vertical, so a
/// direction of 1e200 would overflow there and one of 1e-8 (a drag of 100
/// units measured on a plane whose axes are 1e10 long) would read as
/// vertical. The power of two is exact and the host's square root scales by
/// it exactly, so wherever the host read the unscaled direction as
/// horizontal the angles are the same to the last bit; only the vertical
/// threshold now measures against a direction of about unit size. A zero
/// or non-finite direction stays as it is.
Vector3 ScaledForAngles(const Vector3& d);
/// v times 2 to the power `exponent`: exact wherever the result is a normal
/// double, so the direction is v's to the last bit.
Vector3 TimesPowerOfTwo(const Vector3& v, int exponent);
/// v times the power of two that brings its largest component into [1, 2)
/// (exact), or v itself when it is zero or not finite; exponent: the power
/// taken out (0 then). Crossed, inverted or measured so, a direction of axes
/// of 1e-300 or 1e300 neither underflows nor overflows where the plain
/// product would.
Vector3 ScaledToAboutOne(const Vector3& v, int& exponent);
Vector3 ScaledToAboutOne(const Vector3& v);
/// out := A · B, so that out(p) = A(B(p)). out may alias A or B.
Matrix4x3& MultiplyMatrix(Matrix4x3& out, const Matrix4x3& a, const Matrix4x3& b);
/// p in the coordinates of the frame M (offset included): M's inverse
/// (InvertMatrix) applied to p. The module's one such step.
Vector3 Local(const Matrix4x3& m, const Vector3& p);
/// out := the inverse of M, so that out(M(p)) = p; the identity when M's
/// axes are singular (a not-a-number determinant is not singular). Axes so
/// long or so short that their determinant leaves the range of doubles
/// (1e155 or 1e-160 each), or of lengths so far apart that the reciprocal
/// of their determinant does (0.001, 1e-300 and 1e-12), are inverted
/// scaled by powers of two, so every frame whose inverse is finite inverts
/// finite, to rounding.
Matrix4x3& InvertMatrix(Matrix4x3& out, const Matrix4x3& m);
/// The angle between a and b in radians, 0 to pi; pi/2 when either is zero
/// (huge and tiny vectors are measured by their directions).
double VectorAngle(const Vector3& a, const Vector3& b);
/// The decimal text of an integer, by the host's conversion.
hostapi::Text CounterText(int32_t value);

// ===== 3. The tool frame of a work plane ====================================
//
// A tool makes on any work plane what it makes on the world plane by the
// same clicks in the plane's own coordinates, carried to the world by the
// plane's frame. Two steps serve that:
//
//   plane                          ToolFrame            PlaneCarrier
//   the world plane (identity)     the plane itself     carries nothing: the
//                                                       steps run on it, bit
//                                                       for bit
//   turned, scaled, mirrored,      the plane itself     the steps run on the
//   axes 1 and 3 sheared                                world plane in the
//                                                       plane's coordinates
//                                                       about o, carried back
//   axis 2 leaning off the         axis 2 := its part   as the row above
//   normal of span(axis 1, 3)      along that normal
//
// o is the plane's point nearest the world's origin. The one step that
// builds otherwise is the long (edge-turned) drag on a plane whose axes
// differ in length or are sheared (LongDragOnPlaneItself, LongDragFrame).

/// The plane's frame as the tools build on it: the plane itself, except
/// that an axis 2 leaning off the unit normal n of the plane its axes 1 and
/// 3 span (a plane object turned inside an unevenly scaled parent) is
/// replaced by its part along n. Shapes then stand along the normal, and a
/// height of h plane units is h times the distance between the frame's
/// planes y = 0 and y = 1; axis 2 keeps its side of the plane, so a
/// mirrored plane stays mirrored. The normal is crossed from the axes
/// scaled to about 1 first, so axes of 1e-300 or 1e300 give it as ordinary
/// ones do. An axis 2 within 1e-12 of n (in direction), axes that span no
/// plane, and axes that are not finite leave the plane as it is. The tool
/// plane is this frame (MVTOOL::ApplyWorkPlane); the document's work-plane
/// object keeps the plane the user chose.
Matrix4x3 ToolFrame(const Matrix4x3& plane);
/// The long (edge-turned) drag builds its frame from directions
/// (LongDragFrame) rather than carrying the world plane's: the plane's axes
/// differ in length by more than 1e-12 of the longest, or its axes 1 and 3
/// stand off a right angle by a cosine of more than 1e-12 (a plane sheared
/// by a turned, unevenly scaled parent, whose axes can still come out of
/// one length). Carried, the edge's turn inside such axes would shear the
/// frame (L Ry(heading) keeps no right angles), and angles read back from
/// it describe no rotation.
bool LongDragOnPlaneItself(const Matrix4x3& plane);
/// The long drag's frame on such a plane, from directions alone: axis 3
/// along the dragged edge (from `base` to `edge`, taken in the plane), axis
/// 2 along the plane's normal on axis 2's side, axis 1 across both, at right
/// angles and with the plane's handedness (a mirrored plane's frame is
/// mirrored, as every frame it carries). Each axis is one plane unit long
/// along its direction (axis 2: the distance between the plane's planes
/// y = 0 and y = 1), so a box measured in the plane's units along the edge,
/// the normal and across the edge is the dragged box in the world. Its
/// offset is the plane's point nearest the world's origin. An edge of no
/// length in the plane runs along the plane's axis 3.
Matrix4x3 LongDragFrame(const Matrix4x3& plane, const Vector3& base, const Vector3& edge);

/// The point of the plane (its offset and the span of axes 1 and 3) nearest
/// the world's origin: the offset itself for a plane through the origin
/// (bit for bit), and exact for a plane whose normal lies along a world
/// axis, however far its offset lies. An offset whose part along the normal
/// leaves the doubles, or axes that span no plane, keep the offset.
Vector3 NearestPointToOrigin(const Matrix4x3& plane);

/// Where every step that builds from the work plane computes: on the world
/// plane, with the points taken into the plane's coordinates about the
/// plane's point o nearest the world's origin (In: L^-1 (p - o), L the
/// plane's axes), and its frames and points carried back by the plane's
/// frame about o (Out: o + L q). The shape is the world plane's, carried: a
/// shape below the plane is the one above mirrored through it, never a
/// rotation read back from the plane's angles, and a point keeps the
/// precision of its own world coordinates however far the plane object's
/// origin lies. The world plane is the frame that carries nothing: there
/// In and Out change nothing, so its results are the world plane's steps',
/// bit for bit. The frame about o and its inverse are taken once, when the
/// carrier is made.
class PlaneCarrier {
 public:
  /// The world plane's: carries nothing.
  PlaneCarrier() = default;
  explicit PlaneCarrier(const Matrix4x3& toolPlane);
  /// The long (edge-turned) drag's carrier on a plane whose axes differ in
  /// length (LongDragOnPlaneItself): it carries by the frame of the dragged
  /// edge and the plane's normal (LongDragFrame, from `base` to `edge`)
  /// instead of the plane's axes, so the world plane's unturned shape,
  /// measured in the plane's units, is carried out as the dragged box,
  /// unsheared. It always carries, as the frame it holds is never the
  /// world plane's; toolPlane() is the plane it was made on.
  static PlaneCarrier AlongEdge(const Matrix4x3& toolPlane, const Vector3& base, const Vector3& edge);
  /// The tool plane it was made from, as given.
  const Matrix4x3& toolPlane() const { return toolPlane_; }
  /// The frame it carries by: the tool plane with its offset at its point
  /// nearest the world's origin (NearestPointToOrigin; AlongEdge: the
  /// edge's frame, about that point). The same plane, about the point every
  /// step measures from, so that a point taken into its coordinates and
  /// back keeps the precision of its own world coordinates however far the
  /// plane object's origin lies; a plane through the origin comes back bit
  /// for bit.
  const Matrix4x3& about() const { return about_; }
  /// A world point in the plane's coordinates about o.
  Vector3 In(const Vector3& p) const { return carries_ ? ApplyToPoint(inverse_, p) : p; }
  /// A point of the plane's coordinates about o in the world.
  Vector3 Out(const Vector3& p) const { return carries_ ? ApplyToPoint(about_, p) : p; }
  /// A frame of the plane's coordinates about o (offset included) in the
  /// world.
  Matrix4x3 Out(const Matrix4x3& m) const;

 private:
  Matrix4x3 toolPlane_ = Matrix4x3::Identity();
  Matrix4x3 about_ = Matrix4x3::Identity();
  Matrix4x3 inverse_ = Matrix4x3::Identity();
  bool carries_ = false;
};

// ===== 4. Small host helpers ================================================

/// The key or button code under 'ipca' of an input message (0 when absent).
int32_t InputCode(const HSettings* message);
/// Gives the document's work-plane object the identity as global matrix.
void SetWorkPlaneObjectToWorld(HDoc* doc);
/// Writes an integer to a parameter of a view the way every view parameter
/// is written: read into a variant, set, written back with flags 4.
void WriteViewParamInt(HView* view, int32_t paramId, int32_t value);
/// Sets a real / an integer drawing parameter of a view for the draws that
/// follow.
void SetViewDrawReal(HView* view, int32_t id, double value);
void SetViewDrawInt(HView* view, int32_t id, int32_t value);
/// Draws that follow use the draw context's helper matrix.
void UseHelperTransform(HView* view, HDrawCtx* ctx);
/// View parameter 1081 (grid override) of the document's active view := 0.
void SwitchOffGridOverride(HDoc* doc);
/// A host element array the module made, freed on every way out.
class HostArray {
 public:
  HostArray() : array_(Arr_New()) {}
  ~HostArray() {
    if (array_ != nullptr) Arr_Free(&array_);
  }
  HostArray(const HostArray&) = delete;
  HostArray& operator=(const HostArray&) = delete;
  HArray* get() const { return array_; }
  int32_t count() const { return array_ != nullptr ? Arr_Count(array_) : 0; }
  HNode* at(int32_t i) const { return Arr_At(array_, i); }

 private:
  HArray* array_;
};
/// Runs an object command (mode 0) and answers its first product, now the
/// caller's, or null when the command fails or makes nothing. Further
/// products and the result array are freed here.
HNode* RunObjectCommand(int32_t command, HDoc* doc, HNode* object, HSettings* options, HArray* objects);
/// One polygon object joined (command 246, join option on) from first and
/// every object below it, now the caller's; null when the join fails.
/// first stays the caller's.
HNode* JoinHierarchy(HNode* first);
/// Inserts a new object by ToolInsertMode relative to the active object
/// (table in mvcreate.cpp; without an active object, or with a value
/// outside 2011-2016, at the top level). For "as parent" the active object's
/// change is recorded and keepActiveMatrix set: the caller gives it back
/// keptActive once the new object has its own global matrix.
void InsertByToolMode(HDoc* doc, const HSettings* settings, HNode* object, HNode* active, Matrix4x3& keptActive,
                      bool& keepActiveMatrix);
/// Gives `object` the world matrix `global` while each of its children keeps
/// its own world matrix: a tool that moves or turns its own object after
/// the object adopted the user's (inserted as its parent, or given a child
/// by hand) moves that object alone, never the user's objects under it.
void SetGlobalKeepingChildren(HNode* object, const Matrix4x3& global);
/// A new object going into the document, as every creating tool puts it
/// there: the constructor records its undo and inserts it by InsertByToolMode
/// relative to the active object; Place gives it its global matrix and,
/// under "as parent", the active object back its own world matrix.
class InsertedObject {
 public:
  InsertedObject(HDoc* doc, const HSettings* settings, HNode* object);
  /// The object that was active when the new one went in (may be null).
  HNode* active() const { return active_; }
  void Place(const Matrix4x3& global) const;

 private:
  HNode* object_;
  HNode* active_ = nullptr;
  Matrix4x3 keptActive_;
  bool keepActiveMatrix_ = false;
};
/// Whether an object shown with the mesh of `shape` (the object itself, or
/// an instance's reference) at the world matrix `global` keeps every world
/// point finite: the matrix, and the corners of the mesh's bounds (as the
/// host gives them, in the shape's own coordinates) carried by it. A
/// creating tool asks before the object goes into the document; false is
/// a failed click, with nothing made.
///
/// `reach`, when the caller knows one from the shape's own parameters,
/// bounds the mesh: no point of it lies farther than `reach` from the
/// shape's origin along any of its axes. When that box stays finite in the
/// world, so does the mesh inside it, and the host is not asked for the
/// mesh's bounds (which would make it build the mesh once more than the
/// draw does); otherwise the mesh's own bounds decide. Either way the
/// answer is the one the mesh's bounds give.
bool MeshStaysFinite(HNode* shape, const Matrix4x3& global,
                     double reach = std::numeric_limits<double>::infinity());
/// The object's name := its name followed by suffix.
void AppendNameText(HNode* object, const char* suffix);
/// The layer linked in ToolLayer 2101, when it resolves to one of the
/// document's layers, given to the object.
void AssignToolLayer(HDoc* doc, const HSettings* settings, HNode* object);
/// A press snaps the hover's point once more (mvclickcycle.cpp): a hit at
/// that point (its alternative position outside the perspective view) sets
/// the snap mode and goes to the engine; a hit elsewhere is taken as none,
/// so the point stays where the preview stood and goes to the engine
/// unchanged.
void SnapPressPoint(HDoc* doc, HSnapEngine* engine, Vector3& point, int32_t& lastSnapMode);
/// A drag step on a surface (PlaneModeSurface with polygon snapping and
/// snapping on) keeps the plane at the mean rotation of where the drag
/// began and where it is now (angles of order 6), without offset
/// (mvshapeframe.cpp). Any other settings leave the plane as it is.
void AlignPlaneDuringDrag(const HSettings* settings, const Matrix4x3& planeAtDragStart, Matrix4x3& plane);

// ===== 5. PlanePickFields ===================================================

/// The work-plane pick by clicks (command 2018): the same four fields in
/// every tool that has one.
struct PlanePickFields {
  int32_t PlanePickActive = 0;  ///< clicks define the work plane instead of drawing
  int32_t PlanePicked = 0;      ///< a work plane was picked from the scene
  int32_t PlanePickState = 0;   ///< progress of the pick: 0, 1 or 2 points taken
  Vector3 PlanePoints[3] = {};  ///< the points clicked during the pick

  void Clear() { *this = PlanePickFields{}; }
  bool operator==(const PlanePickFields&) const = default;
};

// --- geomodule: snapping records and cursor constraints ---------------------

/// One result of the host snap service. Same fields, in the same order, as
/// the host's HSnapHit; ResetSnapResult gives the initial values below.
struct SnapHit {
  Matrix4x3 matrix;             ///< frame of the snapped element; offset = snapped position
  HNode* target = nullptr;      ///< the object that was hit (not owned)
  int32_t component = -1;       ///< point, edge or polygon index of the target; -1 none
  int32_t mode = -1;            ///< host snap mode of the hit; -1 none
  Vector3 alternative;          ///< snapped position the host reports for non-perspective views
  Vector3 displacement;         ///< from the queried point to the snapped point
};

/// Where the cursor lands when no snap hit is used (the drag tools pass
/// their ClickState). C, B and A are the vectors that SnapCursorPoint takes.
enum CursorConstraint : int32_t {
  ConstraintWorkPlane = 0,     ///< the work plane itself
  ConstraintThroughPoint = 1,  ///< plane through C parallel to the work plane (also 4)
  ConstraintPointNormal = 2,   ///< plane through B with normal A (also 3 and 5)
  ConstraintDepthOnly = 6,     ///< any value not named here: the point 500 deep under the cursor
};

// ===== 6. MVTOOL ============================================================

/// The tool core. It holds no data; a caller makes one on its stack where it
/// uses the shared operations.
class MVTOOL {
 public:
  MVTOOL() = default;
  MVTOOL(const MVTOOL&) = default;
  MVTOOL& operator=(const MVTOOL&) = default;
  virtual ~MVTOOL();

  /// One console line "<label>.x=<x> <label>.y=<y> <label>.z=<z>". Kept for
  /// debugging; nothing in the module calls it.
  virtual void PrintVector(hostapi::Text label, Vector3 v) const;

  // --- geomodule: work plane, cursor snapping, drag measurement, feedback ---
  // Stateless services; vectors and matrices passed by value are copies the
  // operation may change, out-parameters belong to the caller.

  // Work plane (mvworkplane.cpp)
  /// The normalised axis3 x axis1 of M (axis2 for an orthonormal frame);
  /// (0, 0, 0) for a degenerate frame.
  Vector3 WorkPlaneNormal(const Matrix4x3& m) const;
  /// The frame, upright on the work plane P, on which heights are measured;
  /// offset 0. The identity for a plane mode outside 2002-2005.
  Matrix4x3 PlaneModeMatrix(const HSettings* settings, Matrix4x3 plane) const;
  /// The tool plane for this view from the linked plane object, a picked or
  /// surface-aligned snapPlane, or the world, turned by ToolPlaneMode; writes
  /// the document's work-plane object (unturned by the view).
  Matrix4x3 ApplyWorkPlane(HDoc* doc, HView* view, const HSettings* settings, int32_t planePicked,
                           Matrix4x3 snapPlane, int32_t snapMode) const;
  /// After a snap at idle: in plane mode Surface, with no picked plane and
  /// no linked plane object, the plane of the face this snap found (or the
  /// plane of no face, when it found none) applied in the same event. The
  /// plane was applied before the snap, from the snap before it (the host's
  /// snap reads the document's work-plane object), so without this step
  /// the plane lags one snap behind the pointer. True when the plane was
  /// applied again, into toolPlane; false (toolPlane untouched) when the
  /// snap found the face, or the lack of one, that the plane already had.
  bool FollowSnappedSurface(HDoc* doc, HView* view, const HSettings* settings, int32_t planePicked,
                            const Matrix4x3& snapPlane, int32_t snapMode, const Matrix4x3& planeBefore,
                            int32_t modeBefore, Matrix4x3& toolPlane) const;
  /// Whether a snap of this mode found its point on the document's
  /// work-plane object: the plane itself, its grid points or its grid
  /// lines. When FollowSnappedSurface has just applied another plane, such
  /// a point lies on the plane the pointer left (a face's plane, seen from
  /// the ground beside it), so the snap is taken again on the plane applied
  /// now, as the next hover at that pixel would take it.
  bool SnappedOnWorkPlane(int32_t snapMode) const;
  /// The idle stage's point at the pointer (x, y), the one step every tool
  /// that takes an idle point runs: the tool plane kept from the settings,
  /// the pick and the last surface snap (ApplyWorkPlane); the pointer
  /// snapped on it (`snap`: the tool's own snap, into `point`, `snapPlane`
  /// and `snapMode`); in plane mode Surface the plane of the face that snap
  /// found, taken in the same event (FollowSnappedSurface), where a snap
  /// onto the work-plane object is taken again (SnappedOnWorkPlane) and a
  /// point that no hit snapped goes onto the plane taken now.
  template <class Snap>
  void TakeIdlePoint(HDoc* doc, HView* view, const HSettings* settings, int32_t planePicked, Matrix4x3& snapPlane,
                     int32_t& snapMode, Matrix4x3& toolPlane, double x, double y, Vector3& point,
                     const Snap& snap) const {
    toolPlane = ApplyWorkPlane(doc, view, settings, planePicked, snapPlane, snapMode);
    const Matrix4x3 planeBefore = snapPlane;
    const int32_t modeBefore = snapMode;
    snap();
    if (!FollowSnappedSurface(doc, view, settings, planePicked, snapPlane, snapMode, planeBefore, modeBefore,
                              toolPlane))
      return;
    if (SnappedOnWorkPlane(snapMode)) snap();
    if (snapMode == 0) point = PlanePointUnder(doc, view, x, y, toolPlane);
  }
  /// The free polygon tool's turn of M by the current view and plane mode;
  /// M is changed and also answered.
  Matrix4x3 ViewPlaneMatrix(HDoc* doc, const HSettings* settings, Matrix4x3& m) const;
  /// One click of the work-plane pick (command 2018). A polygon hit ends the
  /// pick with the surface plane; vertex hits chain states 0 -> 1 -> 2 and
  /// the third aligns the plane to the three points. False: the pick failed
  /// and the work plane was reset (the caller resets the tool).
  bool StepPlaneByClicks(HDoc* doc, HSettings* settings, Matrix4x3& toolPlane, Vector3 hitPoint,
                         PlanePickFields& pick, Matrix4x3& snapPlane, int32_t hitMode) const;
  /// Work-plane object and toolPlane := identity, ToolPlaneMode := XZ, the
  /// pick points and flags cleared, redraw and update. Always false.
  bool ResetWorkPlane(HDoc* doc, HSettings* settings, Matrix4x3& toolPlane, PlanePickFields& pick) const;
  /// The document's work-plane object := the plane through origin, a and b
  /// (axis2 along (a - origin) x (b - origin)). False when a or b is exactly
  /// the world origin, or without a document.
  bool AlignWorkPlaneToPoints(Vector3 origin, Vector3 a, Vector3 b) const;

  // Cursor snapping (mvsnapping.cpp)
  SnapHit& ResetSnapResult(SnapHit& hit) const;
  /// The cursor at pixel (x, y) as one world point: the host snap hit when
  /// it is usable, else the plane the constraint chooses. mode receives the
  /// used hit's snap mode (0 when none); snapPlane follows the surface under
  /// a polygon hit while the plane pick runs or in PlaneModeSurface.
  Vector3 SnapCursorPoint(HDoc* doc, const HSettings* settings, HView* view, HSnapEngine* engine, double x,
                          double y, Matrix4x3 plane, int32_t& mode, int32_t constraint, Vector3 C, Vector3 B,
                          Vector3 A, int32_t planePickActive, Matrix4x3& snapPlane, double& mouseX,
                          double& mouseY) const;
  /// A point (VerifyPointHit) or edge (VerifyEdgeHit) of target lies visibly
  /// under the cursor within the snap radius.
  bool VerifyPointHit(HView* view, const HSettings* settings, HNode* target, double x, double y) const;
  bool VerifyEdgeHit(HView* view, const HSettings* settings, HNode* target, double x, double y) const;
  /// plane := the frame of the surface of target under the cursor (axis2 =
  /// the face normal, offset 0). mode := 0 when target has no polygons.
  bool AlignPlaneToSnap(HView* view, HNode* target, SnapHit hit, int32_t& mode, double x, double y,
                        Matrix4x3& plane) const;
  /// The cursor ray met with the plane the constraint chooses (no snapping).
  Vector3 CursorOnWorkPlane(HDoc* doc, HView* view, double x, double y, Matrix4x3 plane, int32_t constraint,
                            Vector3 C, Vector3 B, Vector3 A) const;
  /// Where the pointer's ray at (x, y) meets the plane; the plane's point
  /// nearest the world's origin (a point of the plane whatever the plane
  /// object's origin) when it gives no finite point or there is no view.
  Vector3 PlanePointUnder(HDoc* doc, HView* view, double x, double y, const Matrix4x3& plane) const;
  /// The cursor ray met with the plane through O with normal D; W is the
  /// point 500 deep under the cursor. A ray that meets the plane only
  /// beyond the view's far end (2e7 times the distance from the ray's start
  /// to O) counts as parallel: W pressed onto the plane. Always finite for
  /// finite input.
  Vector3 IntersectWorkPlane(HDoc* doc, HView* view, Vector3 D, double x, double y, Vector3 O,
                             int32_t constraint, Vector3 W) const;
  /// A height measure on the plane through O with normal D, a plane that
  /// holds the line through O along the direction n of the heights; point
  /// holds where the ray at (x, y) meets that plane (the plane's answer).
  /// Where the ray starts in the plane (the eye in it: every ray then meets
  /// it at the eye), lies in it, runs parallel to it or meets it only
  /// behind its start (then point is the ray's far point), the plane says
  /// nothing of the pointer: point := the ray's point nearest that line,
  /// pressed onto the plane, whose height is that of the line's point
  /// nearest the ray; so the height follows the pointer at every pixel.
  /// Near that case the two answers are blended by the sine of the smallest
  /// of the ray's angle to the plane (0 for a plane behind the start), the
  /// angle under which the plane is seen from the ray's start at the line
  /// and, for a plane met beyond 3/4 of the view's far end, the angle left
  /// before it would be met only beyond that end: the line's point alone up
  /// to 2^-9, the plane's alone from 2^-7, linear between, so the height
  /// moves continuously into the line's, and a
  /// pointer on a point of the line gets its height to within the rounding
  /// of the points, not of the ray's grazing angle. False, point unchanged,
  /// where the plane's answer stands alone, where the ray keeps one height
  /// (all its points, the plane's answer included, then have the height of
  /// the line's nearest point), and where the ray runs along the line in a
  /// parallel view (no point of it is the nearest; in a perspective view
  /// the ray through the next pixel, from the same eye, stands for it).
  bool HeightOnRayAlongPlane(HView* view, double x, double y, Vector3 O, Vector3 D, Vector3 n,
                             Vector3& point) const;
  /// The view presses every point the cursor gives onto the document's
  /// work-plane object's coordinate plane that faces it, along its own axis
  /// (the flat side views, IntersectWorkPlane's last step).
  bool FlattensOntoWorkPlane(HDoc* doc, HView* view) const;
  /// The world point projects within a few pixels of the cursor along the
  /// horizontal, vertical or main diagonal within the snap radius.
  bool PointNearCursor(const HSettings* settings, HView* view, Vector3 point, double x, double y) const;

  // Drag measurement (mvmeasure.cpp)
  /// Snaps the cursor and measures the base rectangle P0-P1 and the height
  /// of the snapped point above P0, in plane axes. Under a height stage's
  /// constraint (the plane through P1 with normal N) with no snap hit, the
  /// point is HeightOnRayAlongPlane's, whose height follows the pointer
  /// also where the ray starts in that plane, lies in it, runs parallel to
  /// it or meets it only behind its start; in a view that presses the point
  /// onto the work plane (FlattensOntoWorkPlane), the pressed point.
  /// Always true.
  bool BaseRectangleFromDrag(HDoc* doc, const HSettings* settings, HView* view, HSnapEngine* engine, double x,
                             double y, Vector3& size, Vector3& centre, Vector3 P0, Vector3 P1, Vector3& point,
                             Matrix4x3 plane, int32_t& mode, int32_t constraint, Vector3 N, int32_t& below,
                             Matrix4x3& snapPlane, double& mouseX, double& mouseY) const;
  /// The depth of P across the line through B along D. Always true.
  bool MeasureAlongLine(Vector3& size, Vector3& P, Vector3 B, Vector3& foot, Matrix4x3 plane, Vector3& mid,
                        Vector3 D) const;
  /// The rectangle on the edge B-C through the depth point A; A becomes the
  /// corner opposite B. Always true.
  bool MeasureRectangle(Vector3& size, Vector3& A, Vector3 B, Vector3 C, Matrix4x3 plane, Vector3& centre) const;
  /// P turned about base to the nearest multiple of step (radians) in the
  /// plane, measured in the carrier's frame (about the plane's point nearest
  /// the world's origin). A step of 0 (or not finite) leaves P as it is.
  Vector3 SnapAngle(Vector3& P, Vector3 base, double step, const PlaneCarrier& plane) const;
  /// The heading of b seen from a in the plane, -pi to pi, measured in the
  /// carrier's frame.
  double PlaneHeading(Vector3 a, Vector3 b, const PlaneCarrier& plane) const;
  /// The height of top above base rounded to ToolGridSpacing (fixed round-up
  /// threshold of 50 units). A spacing below 1 leaves everything as measured.
  bool QuantizeHeight(const HSettings* settings, Vector3 base, Vector3& top, Vector3& centre, Vector3& size,
                      Matrix4x3 plane) const;
  /// b locked to the axis (plane x or z) along which it is farther from a,
  /// measured in the carrier's frame.
  Vector3 LockToDominantAxis(Vector3 a, Vector3 b, const PlaneCarrier& plane) const;
  /// M's axes normalised and scaled by size (x and z of 0 taken as 0.001).
  Matrix4x3 ScaleMatrixFromSize(Matrix4x3 m, Vector3 size) const;

  // Viewport feedback (mvfeedback.cpp)
  /// Snap handle, work-plane axes, snap-radius circle or surface marker.
  bool DrawSnapFeedback(HDoc* doc, HView* view, HDrawCtx* ctx, const HSettings* settings, Matrix4x3 toolPlane,
                        Vector3 snappedPoint, int32_t planePicked, int32_t lastSnapMode, int32_t planePickActive,
                        Matrix4x3 snapPlane, double mouseX, double mouseY) const;
  /// The text as a half-transparent screen quad raised `up` pixels above
  /// the point.
  bool DrawViewportLabel(hostapi::Text text, Vector3 point, double up, HView* view) const;
  /// DrawViewportLabel with the free polygon tool's text colours.
  bool DrawColoredLabel(hostapi::Text text, Vector3 point, double up, HView* view, int32_t colourState) const;
  /// The world point under screen (x, y) at depth z, by the view's
  /// projection parameters and camera.
  Vector3 ScreenToWorld(Vector3 screen, HView* view, int32_t projectionKind) const;
  /// Draws every polygon object of the hierarchy that begins at first (each
  /// object, then its children, then its next sibling): cyan-white when
  /// highlight is set, else green; see-through by ToolPreviewSeeThrough
  /// 2048. Objects of other types are not drawn, but their children are.
  void DrawPolygonHierarchy(HView* view, HDrawCtx* ctx, HNode* first, int32_t highlight,
                            const HSettings* settings) const;
  // --- end geomodule ---

  /// Copies the host's snap settings of the document into the tool
  /// settings: enable, snap type, radius, quantising and the thirteen mode
  /// flags of the SnapFlagTable. Always true.
  bool PullSnapSettings(HDoc* doc, HSettings* settings) const;

  // --- combine: combining with a target (mvcombine.cpp) ------------------
  /// Merges newObject (just created and inserted) with target (an active
  /// polygon object) by ToolCombineMode into one result in target's place,
  /// with target's frame, children, carried-over tags and layer. All or
  /// nothing: on false the scene is as it was and newObject is untouched.
  bool CombineWithTarget(HDoc* doc, const HSettings* settings, HNode* newObject, HNode* target) const;
  /// Selects the open edges of a polygon object and their points (edge,
  /// polygon and point selections cleared first).
  bool SelectBorderEdges(HDoc* doc, HNode* object) const;
  /// Appends first and its following siblings with their children, depth
  /// first, to array; stop (or null) ends the walk of the list it is met in.
  void CollectHierarchy(HNode* first, HNode* stop, HArray* array) const;
  /// Moves the object's axis to the centre of its bounding box, keeping the
  /// points where they are in the world. Always true.
  bool AxisToBoundsCenter(HNode* object) const;
  // --- end combine ---

  // --- settings: snap-settings push (mvsnaptransfer.cpp) -----------------
  /// ToolGridSpacing floored to a whole number; then, with a document, the
  /// active view's grid (1081, and 1052-1054, 1056 while the override 2058
  /// is on) and the host snap settings (enable, type, quantising, radius)
  /// from the tool settings.
  void PushSnapSettings(HDoc* doc, HSettings* settings) const;
  /// The thirteen snap flags into the host's snap modes, then an update
  /// event. Always true.
  bool PushSnapFlags(HDoc* doc, const HSettings* settings) const;
  /// PushSnapFlags without its update event (message 17).
  void CopySnapFlagsToHost(HDoc* doc, const HSettings* settings) const;
  // --- end settings ---

  // --- construction planes (mvconstruction.cpp) --------------------------
  /// A null named `name` (or "Construction_" + number when empty) at the
  /// centre of the current selection, last child of the group null
  /// "Construction Objects", on the layer of that name, and linked as the
  /// tool's plane object 2006; one undo step. False without a document,
  /// without a selection to measure, or when an element cannot be made.
  bool CreateConstructionPlane(HDoc* doc, HSettings* settings, hostapi::Text name) const;
  /// The centre and the averaged normal (world, not normalised) of the
  /// selected points, edges or polygons of a polygon object in the
  /// document's component edit mode. False when that selection is empty or
  /// the object has no polygon data to measure.
  bool SelectionCenterNormal(HDoc* doc, HNode* object, Vector3& position, Vector3& direction) const;
  /// The two points of edge 4 * polygon + side; (0, 0) for a negative index.
  void EdgePoints(const HPolygon* polygons, int32_t edge, int32_t& a, int32_t& b) const;
  /// The centre of a triangle or quadrangle; (0, 0, 0) without points.
  Vector3 PolygonCenter(const Vector3* points, const HPolygon* polygons, int32_t index) const;
  /// The unit normal of a triangle or quadrangle; (0, 0, 0) when degenerate.
  Vector3 PolygonNormal(const Vector3* points, const HPolygon& polygon) const;
  /// The unit normal at a mesh point: the sum of the normals of the
  /// polygons around it (from a neighbour table built on the object);
  /// (0, 1, 0) for a point that no polygon uses.
  Vector3 PointNormal(int32_t point, HNode* object, HNeighbor* neighbours) const;
  /// Walks a layer list (and the lists nested under each layer) for a layer
  /// of that name; a match in an outer list wins over an earlier nested one.
  void FindLayerByName(HNode* first, int32_t& found, HNode*& layer, hostapi::Text name) const;
  // --- end construction planes ---
};
