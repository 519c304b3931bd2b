// The shared drag engine (DragSolidBase) of the solid, flat and placement
// tools: the ten solids (cube, cone, cylinder, sphere, torus, tube, capsule,
// oil tank, pyramid, platonic), the flat shapes (plane, single polygon,
// disc, relief), the guide, the figure and the instance, on top of the
// drag-tool contract of DragToolBase.
//
// What differs between the tools is one SolidTraits row each (each row is
// in its tool's file); the base reads the row and never asks which tool it
// is. The base owns the mouse, hover and draw slots, the drag step, the
// shape frame, the preset placement, the preview and the created object.
//
// Two cycle families share the engine. ModeFirst (cube, cone, cylinder,
// tube, capsule, oil tank, pyramid): the drag mode 2007 decides the
// sequence first, and any click mode but short and long does nothing in the
// free drag. ClickModeFirst (sphere, torus, platonic, and the flat tools of
// flat/mvflatshape.h): the click mode 2049 decides first, any click mode
// but short runs the long sequence, a drag step builds a shape only at the
// footprint and depth stages, and every creating click ends without the
// update event of the mouse tail.
//
// A leaf class states only how its tool differs: its row, and at most a few
// of the virtual hooks of section 4 (the centre mapping, the half shape,
// message 19's size rule, the dialog's size limit, the line mode a preview
// leaves, the drag loop's event read, the snap push at initialisation).
//
// Index
//   1. ClickSequence, preset shapes, primitive parameters
//   2. SolidTraits
//   3. Plane geometry shared by the cycle, the hover and the draw
//   4. DragSolidBase
//   5. Building a row
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "hostapi/calls.h"
#include "core/mvdragtool.h"
#include "core/mvgeometry.h"
#include "core/mvheightdialog.h"
#include "core/mvids.h"
#include "core/mvtool.h"

// ===== 1. Sequences, preset shapes, primitive parameters ====================

/// The click sequence that the tool settings choose.
///
///  sequence          | settings                          | clicks                                | drag kind
///  ------------------+-----------------------------------+---------------------------------------+----------
///  ShortFree         | 2007 = 2009, 2049 = 2050          | corner, opposite corner, height       | 3
///  LongFree          | 2007 = 2009, 2049 = 2051          | corner, second corner, depth, height  | 4
///  FreeNoClickMode   | 2007 = 2009, 2049 anything else   | nothing happens                       | -
///  Centre            | 2007 = 2008, 2017 off             | centre, radius point, height          | 3
///  Preset            | 2007 = 2008, 2017 on, pick off    | one click places a preset shape       | 1
///  PresetPickHeight  | 2007 = 2008, 2017 on, pick on     | base, height                          | 3
enum class ClickSequence : int32_t {
  ShortFree,
  LongFree,
  FreeNoClickMode,
  Centre,
  Preset,
  PresetPickHeight,
  /// Two points, position then direction (the line guide, chosen by the
  /// row's lineKind setting): the second click creates.
  Line,
};

/// How one drag step changes the shape (the argument of UpdateDragShape).
enum DragKind : int32_t {
  DragPresetPlacement = 1,
  DragFootprint = 3,  ///< short free, centre and picked-height sequences
  DragLongDepth = 4,  ///< long free sequence
  DragLinePoint = 5,  ///< the line's second point follows the drag (Line)
};

/// The cycle family: which setting decides the sequence first.
enum class SolidCycleFamily : int32_t { ModeFirst, ClickModeFirst };

/// How a free drag sizes the primitive.
enum class FreeSizing : int32_t {
  Direct,  ///< the dragged box is the primitive's size (cube, pyramid)
  Scaled,  ///< a fixed primitive in a frame scaled by box / divisors
};

/// How the centre drag's measured size (x = z = twice the distance from the
/// centre, y the height) becomes the primitive's size; a leaf may replace
/// the mapping (MapCentreShape).
///
///  mapping       | radius stage (1)            | height stage (2)            | lift of the centre
///  --------------+-----------------------------+-----------------------------+-------------------
///  Box           | (d, 0, d)                   | (d, h, d)                   | h / 2
///  RadiusHeight  | (d/2, 0, d/2)               | (d/2, h, d/2)               | h / 2
///  Ball          | (d, d, d): no height stage  | -                           | d / 2, negated by
///                |                             |                             | the mirror, 0 on a
///                |                             |                             | flat face
enum class CentreMapping : int32_t { Box, RadiusHeight, Ball };

/// The centre drag's result: the primitive's size, the size the live fields
/// show, and how far the centre stands above the base along the normal.
struct CentreShape {
  Vector3 size;
  Vector3 shown;
  double lift = 0.0;
};

/// The preset shape of the one-click placement.
struct PresetShape {
  Vector3 size;        ///< the size handed to the preview and to creation
  Vector3 pickStart;   ///< the size when the picked-height base is taken (y is 0)
  double footprintW;   ///< anchor footprint along plane x
  double footprintD;   ///< anchor footprint along plane z
  double lift;         ///< how far the centre stands above the click
  // --- special solids ---
  /// The picked height never goes below this; a shape raised to it stands
  /// on the base at half the height used (0: no minimum).
  double pickMinHeight = 0.0;
  // --- end special solids ---
};

/// The preset of a w x h x d box (cube, pyramid, relief): its width and
/// depth are the anchor footprint, its centre half its height above the
/// click.
constexpr PresetShape BoxPreset(double w, double h, double d) { return {{w, h, d}, {w, 0.0, d}, w, d, h / 2}; }

/// Where one primitive parameter takes its value from.
enum class ParamSource : int32_t {
  SizeVector,    ///< the whole size vector
  SizeX,
  SizeY,
  SizeZ,
  HalfSizeX,     ///< size.x / 2 (diameters dragged, radius written)
  SettingInt,    ///< an integer tool setting
  SettingFloat,  ///< a real tool setting
  SettingBool,   ///< a boolean tool setting
  /// An integer setting whose value set first..last maps to 0..n; a value
  /// outside it leaves the host's default (the sphere and platonic types).
  SettingIndex,
  /// The integer in `first` (a preview's fixed segment counts).
  ConstantInt,
  // --- disc and relief ---
  /// A text tool setting, copied unchanged (the relief's image file).
  SettingText,
  // --- end disc and relief ---
};

/// One host parameter of the primitive and its source.
struct PrimitiveParam {
  int32_t hostParam;
  ParamSource source;
  int32_t settingId = 0;  ///< for the Setting* sources
  int32_t first = 0;      ///< SettingIndex: the value written as 0
  int32_t last = 0;       ///< SettingIndex: the last value of the set
};

// ===== 2. SolidTraits =======================================================

/// One constant row per solid tool.
struct SolidTraits {
  /// Identity, registration and the contract flags of every drag tool.
  DragToolTraits drag;
  /// Host type of the preview and of the created object.
  int32_t primitiveType;
  SolidCycleFamily family;
  /// The parameters of the preview and of the created object, in write order.
  std::span<const PrimitiveParam> params;

  // --- settings ---
  /// The anchor toggles in grid index order 0..8 (index 4 is the centre).
  std::array<int32_t, 9> anchorIds;
  int32_t presetAngleId;   ///< turn of the preset placement (radians)
  int32_t mirrorId;        ///< mirror of the preset placement below the plane
  int32_t pickHeightId = 0;  ///< the preset's picked-height flag; 0 when the tool has none
  /// Preset size, footprint and lift from the tool settings.
  PresetShape (*presetShape)(const HSettings* settings);

  // --- shape and behaviour ---
  // The fields below hold the values most tools share, so that a row states
  // only how its tool differs: by default the dragged box is the shape's own
  // size in an unscaled frame (Direct), a centre drag makes a box of twice
  // the distance in three clicks, the height dialog sets the height only.

  /// Direct: the dragged box is the size; Scaled: see freeSize.
  FreeSizing freeSizing = FreeSizing::Direct;
  /// Scaled: the primitive's fixed size, and the divisors that turn the
  /// dragged box into the frame's scale (a half shape halves the height's).
  Vector3 freeSize{};
  Vector3 freeDivisors{1.0, 1.0, 1.0};
  CentreMapping centreMapping = CentreMapping::Box;
  /// Clicks of the centre drag: 3 (centre, radius, height) or 2 (centre,
  /// radius: the radius click creates).
  int32_t centreClicks = 3;
  /// Default: HeightDialogPolicy::YOnly.
  HeightDialogRule dialog{};

  /// Drawing parameter 1000 (line width) of the tool's draw.
  double drawLineWidth = 1.0;
  /// The created object gets the smoothing tag 5612.
  bool addsSmoothingTag = true;
  /// The attached height tag gets FaceLockX 4241 off.
  bool clearsFaceLockX = false;
  /// The mouse tail hands the snap engine its end-of-click call (Snap_Call48).
  bool endsClickWithSnapCall = true;
  /// The centre drag's radius draw locks the extent to the dominant axis.
  bool centreRadiusLocksExtent = true;
  /// The long sequence's depth click also puts HeightPoint at the extent.
  bool setsHeightPointAtDepth = true;

  // --- flat shapes and guide ---
  /// The shape lies flat on the work plane, without a height stage: the
  /// click that takes the footprint (short sequence) or the depth (long
  /// sequence) creates.
  bool flatOnPlane = false;
  /// The created object gets the height tag, and qualifier 1 merges it into
  /// an active polygon object (not the guide).
  bool tagsAndCombines = true;
  /// The draw writes the shown size into the live size texts 2045-2047.
  bool writesLiveSize = true;
  /// Host type and parameters of the previews when they differ from the
  /// created object (the guide previews a host plane); 0 / empty: the same.
  int32_t previewType = 0;
  std::span<const PrimitiveParam> previewParams{};
  /// Draw flags of the dragged shape's preview (solid, see-through) and of
  /// the see-through preset preview.
  int32_t previewSolidFlags = DrawPolygon_Solid;
  int32_t previewSeeThroughFlags = DrawPolygon_SeeThrough;
  int32_t presetSeeThroughFlags = DrawPolygon_SeeThrough;
  /// A mirrored preset preview draws its mesh in the frame the object is
  /// made in (the negated axes turned to a proper rotation), so a flat
  /// shape shows the face the click makes and a solid that the negated
  /// axes do not map onto itself (the tetrahedron) stands as it is made;
  /// false: in the negated axes. Either way it stands where the placement
  /// puts the object.
  bool presetPreviewInMadeFrame = false;
  /// A bool setting that asks for angle snapping (and the heading label)
  /// in place of qualifier 2, and the setting that holds its step; 0: the
  /// qualifier with ToolAngleStep 2091.
  int32_t angleSnapSettingId = 0;
  int32_t angleStepId = ToolAngleStep;
  /// The int setting whose value `lineKindValue` chooses the Line sequence;
  /// 0: the tool has no line sequence.
  int32_t lineKindSettingId = 0;
  int32_t lineKindValue = 0;
  // --- end flat shapes and guide ---

  // --- figure and instance ---
  /// The preset placement's mirror negates only the frame's normal (axis 2)
  /// before the placement point is found, instead of all three axes.
  bool presetMirrorsNormalOnly = false;
  // --- end figure and instance ---

  // --- disc and relief ---
  /// A flat tool's stage after the footprint (the long depth, the centre
  /// drag's second radius) is taken by the press that creates, without a
  /// drag (the disc); false: by the release (the plane).
  bool flatLastStageAtPress = false;
  /// The drag steps rebuild the shape; false: they only move the snapped
  /// point, and a creating click uses the shape of the last hover.
  bool dragStepBuildsShape = true;
  /// A text setting without which the tool does nothing: a click resets and
  /// is refused, the preset preview resets and is refused; 0: none.
  int32_t requiredTextId = 0;
  /// Qualifier 1 merges the new object into the active polygon object.
  bool combines = true;
  /// A height measured below the base builds the same shape above it, in
  /// the frame as it is; false: the frame turns over below the base.
  bool belowBaseBuildsAbove = false;
  /// The mirrored preset is created in the frame of negated axes; false: in
  /// that frame turned to a proper rotation (MirroredFrame).
  bool presetMirrorKeepsNegatedAxes = false;
  // --- end disc and relief ---

  // --- special solids ---
  /// The picked-height stage draws the whole height band (base, extent and
  /// top with both lines); false: only the line from the extent to the top.
  bool pickHeightDrawsBaseBand = false;
  /// The shape preview writes the size it draws into the shown size, which
  /// the live size fields and the height popup show.
  bool previewSetsShownSize = false;
  /// A dragged first press of a free drag measures the box between the base
  /// and the middle of the drag; false: the circle around the base.
  bool firstPressMeasuresBox = false;
  /// A free drag with a click mode other than short takes the long
  /// sequence's four clicks (the hover and the draw know only the two
  /// modes); false: such a click mode takes no clicks.
  bool otherClickModeClicksLong = false;
  // --- end special solids ---
};

// ===== 3. Plane geometry ====================================================

namespace solidgeo {

/// m as the host reads its angles from: each axis whose squares leave the
/// doubles taken at length 1 first, and an axis 2 of no length taken as
/// axis 3 x axis 1 (see the definition).
HMat AnglesSource(const Matrix4x3& m);
/// m's rotation rebuilt from its angles (kRotationOrderHPB): no scale, no
/// offset.
Matrix4x3 AngleRotation(const Matrix4x3& m);
/// M without its offset: the plane's rotation only.
inline Matrix4x3 Rotation(Matrix4x3 m) {
  m.off = {};
  return m;
}
inline Vector3 Midpoint(const Vector3& a, const Vector3& b) { return (a + b) * 0.5; }
inline Vector3 Abs(const Vector3& v) {
  return {v.x < 0 ? -v.x : v.x, v.y < 0 ? -v.y : v.y, v.z < 0 ? -v.z : v.z};
}
using mvgeo::Finite;  ///< all three components are finite numbers
double Length(const Vector3& v);
/// The host's rotation about Y (the plane normal of a work plane).
Matrix4x3 AxisYRotation(double angle);
/// A · B.
Matrix4x3 Product(const Matrix4x3& a, const Matrix4x3& b);
/// m carried by the identity: the same numbers, except that a -0 the host's
/// rotation writes (-sin 0 in the rotation by 0 about Y) comes out +0, the
/// identity's +0 terms added to it; a turn about Y then holds no -0. The
/// frames a tool turns about the plane's normal start from this, so the
/// angles read back from them (atan2(-0, -1) is -pi, atan2(+0, -1) is pi)
/// and the matrices written with them are those of the turn carried by the
/// plane's rotation, which on the world plane is the identity.
Matrix4x3 WithPositiveZeros(const Matrix4x3& m);
/// The distance of a and b within the plane (its x and z).
double PlanarDistance(const Matrix4x3& plane, const Vector3& a, const Vector3& b);
/// The frame that hangs a shape below its plane: the rotation of m,
/// re-angled with order 6 and turned half about X, keeping the axis lengths.
Matrix4x3 MirroredFrame(const Matrix4x3& m);
/// m with each axis laid exactly along the frame's axis it stands on: in
/// every axis, a component no larger than 2^-40 of the axis's largest is
/// made 0. For a frame whose axes all lie along the frame's own (a shape
/// built unturned, or turned by half or quarter turns, whose sines of pi
/// leave such components behind as rounding).
Matrix4x3 OnFrameAxes(const Matrix4x3& m);
/// The lengths of m's three axes: the plane's units along x, y and z.
inline Vector3 AxisLengths(const Matrix4x3& m) { return {Length(m.v1), Length(m.v2), Length(m.v3)}; }
/// a times b, component by component.
inline Vector3 Scaled(const Vector3& a, const Vector3& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }

/// The settings that choose the sequence, with the defaults the cycle
/// assumes when a container lacks them.
inline int32_t DragMode(const HSettings* s) { return Cfg_GetInt(s, ToolDragMode, DragModeFree); }
inline int32_t ClickMode(const HSettings* s) { return Cfg_GetInt(s, ToolClickMode, ClickModeShort); }
inline bool PresetOn(const HSettings* s) { return Cfg_GetBool(s, ToolPresetSize, false); }

}  // namespace solidgeo

// ===== 4. DragSolidBase =====================================================

class DragSolidBase : public DragToolBase, public HeightDialogOwner {
 public:
  explicit DragSolidBase(const SolidTraits& traits);

  const SolidTraits& Solid() const { return solid_; }

  // --- Tool contract slots (mvclickcycle.cpp, mvhoverdraw.cpp) ----------
  // Each slot follows the settings (RestartChangedSequence) before anything
  // reads the sequence, then runs the tool's press, draw or hover (the
  // press, hover and draw slots are ToolContractBase's, which run
  // AdmitPress and PressStep, HoverStep and DrawStep).

  // --- The interaction pattern (mvclickcycle.cpp; the shape and its frame
  // in mvshapeframe.cpp) -------------------------------------------------
  /// The sequence the settings choose.
  ClickSequence ChooseSequence(const HSettings* settings) const;
  /// The click that is pending takes the height.
  bool IsAtHeightStage(const HSettings* settings) const;
  /// A tool whose centre drag takes two clicks (centre, radius) is in its
  /// centre drag: the shape is the centred one and the depth click of a
  /// long sequence (a click mode the panel never pairs with the centre
  /// drag) creates it, as the radius click does.
  bool TwoClickCentreDrag(const HSettings* settings) const;
  /// Every event that reaches the sequence (the tool's three slots and the
  /// height popup's commands) first follows the settings, once, before
  /// anything reads the stage. A sequence runs under the settings that
  /// chose it; when they choose another one while it runs (a panel toggle,
  /// a script or the host writing the settings), the running one is
  /// dropped (RestartChangedSequence): a hover or a draw then shows the new
  /// sequence's first stage; a press or the popup makes nothing, as no
  /// preview of the new sequence was shown yet.
  ///
  /// The idle stage's point (and plane) is the pointer's, taken as the
  /// idle hover takes it (TakeIdlePoint). A hover takes it at its pixel and
  /// the press after it keeps it, so the object stands where the preview
  /// did. At every stage, a press with no hover at its pixel since the
  /// tool's last event (the second press of a double click, a press after
  /// the cancel key, a script or a touch screen that presses without
  /// moving), or with the document changed since that hover (an undo, a
  /// redo, a setting, a command), first runs the stage's hover at its own
  /// pixel (PressWitness), so it makes exactly what a hover there and a
  /// press would. The slots with no pixel of their own (the draw, the popup)
  /// show it at the pointer's last pixel (ShowIdlePointAtLastPointer)
  /// without keeping it for a press. True when it restarted.
  bool FollowSettingsAtLastPointer(HDoc* doc, HSettings* settings, HView* view);
  /// One step of a mouse drag. Always true.
  bool UpdateDragShape(HDoc* doc, HSettings* settings, HView* view, double x, double y,
                       const Matrix4x3& planeAtDragStart, DragKind kind, int32_t stage);
  /// ShapeFrame, ShapePosition, ShapeSize and DraggedSize from a measured
  /// size and centre: the world plane's shape, carried by the plane's frame
  /// (PlaneCarrier); the long drag on a plane whose axes differ in length
  /// or are sheared in the frame of its edge and the plane's normal
  /// (LongDragFrame). Always true.
  virtual bool BuildShapeFrame(const Vector3& size, Vector3 centre, const HSettings* settings);
  /// Whether the built shape's frame, size and position are finite. Only
  /// such a shape is shown: one past the range of doubles (a drag of 1e9 on
  /// a plane with axes of 1e-300) has no preview mesh, and a draw that
  /// found none would end the sequence, so that the press at the same place
  /// started a new one from the far point. Not shown, it stays pending, and
  /// the click that would make it fails in the creation and resets.
  bool BuiltShapeFinite() const;
  /// Shifts p (plane coordinates) by the anchor that is on. Always true.
  bool ComputeAnchorOffset(const HSettings* settings, double w, double d, Vector3& p) const;

  // --- Creation (mvcreate.cpp) ------------------------------------------
  /// The shape as a host object in the document; resets the tool on its
  /// own failures.
  virtual bool CreateResultObject(HDoc* doc, HSettings* settings, Matrix4x3 frame, const Vector3& size,
                                  const Vector3& position);
  /// The preview primitive at the frame; false when nothing was drawn.
  virtual bool DrawShapePreview(HDoc* doc, HView* view, const HSettings* settings, HDrawCtx* ctx,
                                Matrix4x3 frame, const Vector3& position, const Vector3& size);
  /// Whether the preview of the shape the stage built can be made. A tool
  /// whose preview draw ends the sequence when it cannot make the object it
  /// draws answers false for that case (the instance, whose reference may
  /// yield no copy to draw: a null, an empty object), and the hover that
  /// built the shape ends the sequence there, as the draw after it would: a
  /// press then finds the same stage whether or not a draw came between its
  /// hover and itself. The figure does not ask: its preview fails only when
  /// the host cannot build its own primitive, and building it once more at
  /// every hover would nearly double what the figure's hover costs.
  /// Default: true.
  virtual bool ShapePreviewMakeable(HDoc* doc, const HSettings* settings);

  /// A length that no point of the mesh of an object with these host
  /// parameters (as WriteResultParams writes them) lies farther than from
  /// the object's origin along any of its own axes; infinite when the tool
  /// gives none. Default: twice the sum of the lengths among the row's
  /// parameters, which holds every primitive (a torus within ring plus pipe
  /// radius, the figure within about half its height of its centre, a
  /// round shape within its radius).
  virtual double ShapeReach(const HSettings* params) const;

  // --- HeightDialogOwner (mvcreate.cpp) ---------------------------------
  bool RestartsForSettings(HDoc* doc, HSettings* settings) override;
  bool CreateFromHeightDialog(HDoc* doc, HSettings* settings, const Matrix4x3& frame, const Vector3& size,
                              const Vector3& position) override;
  bool CreateHeightClickShape(HDoc* doc, HSettings* settings) override;
  void EndHeightStageFromDialog(HDoc* doc, HSettings* settings) override;
  /// The long drag's frame above the plane (mvshapeframe.cpp, beside
  /// BuildShapeFrame, which builds in it).
  std::optional<Matrix4x3> DraggedBoxAxes(const HSettings* settings) const override;
  /// The long drag's box turned onto the plane's axes, where they differ in
  /// length (mvshapeframe.cpp): the frame of "Set" and of a typed height
  /// that stretches the frame.
  std::optional<Matrix4x3> DraggedBoxOnPlaneAxes(const HSettings* settings) const override;

 protected:
  // --- Hooks of the leaf classes ------------------------------------------
  /// The centre drag's mapping at a ClickState; default: the row's.
  virtual CentreShape MapCentreShape(const Vector3& measured, int32_t stage, const HSettings* settings) const;
  /// The shape stands on a flat face through its centre (the half sphere):
  /// its centre stays on the base and the free drag's height divisor halves.
  virtual bool CentreOnBase(const HSettings* settings) const;
  /// A drawn shape preview sets drawing parameter 2 back to the line mode
  /// of the tool's own lines; false: it stays at the preview's 0.
  virtual bool RestoresLineModeAfterPreview() const { return true; }
  /// The drag loop fills an event container with the host's last mouse
  /// event at every pass (the contents are not used).
  virtual bool DragLoopReadsLastEvent() const { return false; }

  /// Fills a primitive's parameter container from a size and the settings.
  void WritePrimitiveParams(HSettings* target, const HSettings* settings, const Vector3& size) const;
  /// The same from a given parameter list (the previews' own list).
  void WritePrimitiveParams(HSettings* target, const HSettings* settings, const Vector3& size,
                            std::span<const PrimitiveParam> params) const;
  /// The created object's parameters; answers where the object's origin
  /// goes. Default: the row's parameters, the origin at `position`. The
  /// guide writes its own parameters and puts a plane guide's origin at a
  /// corner.
  virtual Vector3 WriteResultParams(HSettings* target, HSettings* settings, const Matrix4x3& frame,
                                    const Vector3& size, const Vector3& position);
  /// The angle-snap step that applies now: 0 when no snapping is asked for.
  double AngleSnapStep(const HSettings* settings) const;
  /// The hover's cursor on the plane through the base (HoverSnap), its
  /// heading from the base snapped by AngleSnapStep when snapAngle is set;
  /// not finite when the cursor did not project.
  Vector3 HoverSnapFromBase(HDoc* doc, const HSettings* settings, HView* view, double x, double y,
                            bool snapAngle = true);
  // --- disc and relief ---
  /// The tool's required text setting holds a text (always true without one).
  bool HasRequiredText(const HSettings* settings) const;
  /// A flat centre drag of three clicks: the radius click starts the
  /// second-radius stage instead of creating.
  bool FlatCentreTakesSecondRadius(const HSettings* settings) const;
  // --- end disc and relief ---
  /// Host type and parameter list of the previews.
  int32_t PreviewType() const { return solid_.previewType != 0 ? solid_.previewType : solid_.primitiveType; }
  std::span<const PrimitiveParam> PreviewParams() const {
    return solid_.previewParams.empty() ? solid_.params : solid_.previewParams;
  }

  // --- figure and instance: hooks of a tool that places another object ---
  // (BuildShapeFrame, CreateResultObject, DrawShapePreview, PlacePreset and
  // DrawPresetPreview are virtual for the same reason)
  /// The mouse takes clicks at all (the instance tool needs its reference).
  virtual bool ReadyForClicks(HDoc* doc, const HSettings* settings);
  /// The hover of the centre drag's second stage; default: the height
  /// measured like the free drag's.
  virtual bool HoverCentreSecondStage(HDoc* doc, HSettings* settings, HView* view, double x, double y,
                                      HSettings* info);
  /// Whether the stage's shape was built since the stage began, by a hover
  /// or a drag step. A press that would make that shape, or take the next
  /// stage from it, takes nothing while it is not: the second press of a
  /// double click, or any press with no hover since the last one, would
  /// otherwise make what no preview showed (the frame, size and position a
  /// reset leaves behind: an earlier sequence's shape, or a point at the
  /// origin with no size). Nor is such a shape drawn or shown.
  bool StageShapeBuilt() const { return state_.ShapeValid != 0; }
  /// The draw slot's body, after FollowSettingsAtLastPointer. The guide
  /// shows the plane being dragged in its panel first.
  virtual int32_t DrawTool(HDoc* doc, HSettings* settings, HView* view, HDrawCtx* ctx, void* thread,
                           int32_t flags);
  /// The line sequence's hover moved the line's second point (before the
  /// hover's redraw). Default: nothing.
  virtual void FollowHoveredLine(HSettings* settings);
  /// Where the release of a preset press places the object: the middle of
  /// the drag box while a press-drag runs, else the snapped point. Every
  /// preset preview stands there, so that it shows what the release makes.
  Vector3 PresetPlacePoint() const;
  /// Where a preset placed at `point` stands, as the click makes it and
  /// every preview draws it. Both frames hold the position, where the
  /// object's origin stands, as their offset.
  struct PresetPlacement {
    /// The frame the object is made in.
    Matrix4x3 frame;
    /// The placement's own axes (a mirror's negated ones). A preview that
    /// does not draw the made frame draws these.
    Matrix4x3 axes;
  };
  /// The preset as the click makes it: the plane turned by the preset angle
  /// and mirrored when asked (PresetMatrix); the base on the plane at
  /// `point` (mirrored: under it), shifted by the anchor over the preset's
  /// footprint and lifted by its lift; the mirrored frame turned to a proper
  /// rotation where the object is made in one (MirroredFrame). Placed as on
  /// the world plane and carried by the plane's frame (PlaneCarrier).
  PresetPlacement PresetAt(const HSettings* settings, const PresetShape& preset, const Vector3& point) const;
  /// The picked height's base at `point`: as PresetAt, neither mirrored nor
  /// lifted.
  PresetPlacement PickedHeightBaseAt(const HSettings* settings, const PresetShape& preset,
                                     const Vector3& point) const;
  /// The tool plane's carrier, taken again only when the tool plane has
  /// changed: every step of a hover reads the same frame about o and its
  /// inverse.
  const PlaneCarrier& Carrier() const;
  /// The cursor snapped for the hover with the tool's fallback points.
  Vector3 HoverSnap(HDoc* doc, const HSettings* settings, HView* view, double x, double y, int32_t constraint,
                    int32_t pickFlag);
  // --- end figure and instance ---

 private:
  // Click cycle pieces (mvclickcycle.cpp; preset placement and the picked
  // height in mvshapeframe.cpp).
  /// The click snap of a press: a usable host snap hit moves SnappedPoint.
  void SnapClick(HDoc* doc);
  /// Runs one host mouse-drag loop; true when the button was released
  /// normally (the click is taken).
  bool RunDragLoop(HDoc* doc, HSettings* settings, HView* view, HWindow* window, double x, double y,
                   DragKind kind);
  /// The accept rules; true when the click created the shape.
  bool AcceptShort(HDoc* doc, HSettings* settings);
  /// True when the click created the shape (a flat shape's depth).
  bool AcceptLong(HDoc* doc, HSettings* settings);
  /// The line's position, then its direction, which creates.
  void AcceptLine(HDoc* doc, HSettings* settings);
  /// Creation at the end of a sequence: work-plane snapping back, create,
  /// reset.
  void CreateAndReset(HDoc* doc, HSettings* settings);
  virtual bool PlacePreset(HDoc* doc, HSettings* settings);
  void StartPickedHeight(HDoc* doc, HSettings* settings);
  /// The mouse tail: the engine's end-of-click call and an update event.
  bool FinishClick();
  /// The preset angle setting (0 when the container lacks it).
  double PresetAngle(const HSettings* settings) const;
  /// The sequence whose shape the frame is built for: the one the settings
  /// choose, or the centred (preset) one for a two-click centre drag,
  /// whatever the click mode says.
  ClickSequence ShapeSequence(const HSettings* settings) const;
  /// The sequence builds the free drag's shape (short, long or without a
  /// click mode); false: the centred or preset one.
  bool BuildsFreeShape(const HSettings* settings) const;
  /// M := the world plane turned by the preset angle (mirrored when
  /// asked), in which a preset is placed before it is carried.
  Matrix4x3 PresetMatrix(const HSettings* settings, bool allowMirror) const;
  /// The frame M with its offset at the base of a preset placed at the
  /// world `point`: in M's coordinates on the world plane, shifted by the
  /// anchor and lifted by `lift`; not yet carried.
  Matrix4x3 PlacedOnPlane(const HSettings* settings, const Matrix4x3& m, const PresetShape& preset,
                          const Vector3& point, double lift) const;
  /// BuildShapeFrame's steps on the world plane, in the frame `orientation`
  /// (the identity, or the long drag turned to its edge), with the base and
  /// the centre in the world plane's coordinates.
  void BuildShapeFrameOn(const Matrix4x3& orientation, const Vector3& base, const Vector3& size, Vector3 centre,
                         const HSettings* settings);
  /// Where BuildShapeFrame builds the sequence's shape: the carrier that
  /// takes the clicks into the coordinates the world plane's steps run in
  /// and carries the shape out (the plane's, or on a plane whose axes
  /// differ in length or are sheared the long drag's edge frame,
  /// PlaneCarrier::AlongEdge), and the shape's orientation there (the long
  /// drag's on the plane's own axes turned to the edge's heading, else the
  /// identity).
  struct ShapeBuildFrame {
    PlaneCarrier carrier;
    Matrix4x3 orientation;
    /// The carrier is the long drag's edge frame, where the shape stands
    /// unturned.
    bool alongEdge = false;
  };
  ShapeBuildFrame BuildFrame(const HSettings* settings) const;
  /// The long drag's measured size in its edge frame with a depth (x) or an
  /// edge (z) whose world length is within the rounding of the clicked
  /// points made 0.
  Vector3 WithoutRoundingPieces(Vector3 size) const;
  /// The preset shape with the half shape's lift.
  PresetShape Preset(const HSettings* settings) const;
  /// The height-dialog rule with the half shape applied.
  HeightDialogRule DialogRule(const HSettings* settings) const;
  /// The frame's scale of a free drag over the measured box.
  Vector3 FreeScale(const Vector3& measured, const HSettings* settings) const;
  /// The long sequence's turn of the frame about the plane's normal: the
  /// heading of the first edge within the plane.
  double EdgeHeading() const;
  /// The tool plane with its offset at the plane's point nearest the
  /// world's origin (the same plane): the drag's measures take their plane
  /// coordinates in it, so a point keeps the precision of its world
  /// coordinates however far the plane object's origin lies.
  const Matrix4x3& MeasuredPlane() const;

  // Creation pieces (mvcreate.cpp).
  bool CreateCore(HDoc* doc, HSettings* settings, Matrix4x3 frame, const Vector3& size, const Vector3& position,
                  bool combine, bool resetOnFailure);

  // Hover pieces (mvhoverdraw.cpp).
  /// Which height stage the hover measures.
  enum class HeightForm : int32_t {
    ShortSequence,  ///< footprint from the two corners (centre drag included)
    LongSequence,   ///< footprint from the first edge and the depth
    PickedHeight,   ///< the preset's base and the measured height
  };
  bool HoverHeightStage(HDoc* doc, HSettings* settings, HView* view, double x, double y, HSettings* info,
                        HeightForm form);
  /// The hover of the stage the clicks so far reached in the running
  /// sequence (the dispatch table at the head of mvhoverdraw.cpp); false
  /// when the stage's measure failed and the hover answers false.
  bool HoverStage(HDoc* doc, HSettings* settings, HView* view, double x, double y, HSettings* info);
  /// The short free drag's footprint and the centre drag's radius, on the
  /// plane through the base.
  void HoverFootprintStage(HDoc* doc, const HSettings* settings, HView* view, double x, double y,
                           ClickSequence sequence);
  /// The long drag's first edge, in the plane of the base.
  void HoverFirstEdgeStage(HDoc* doc, const HSettings* settings, HView* view, double x, double y);
  /// The long drag's depth against the first edge (squared on it with the
  /// angle-snap qualifier in a free drag).
  void HoverDepthStage(HDoc* doc, const HSettings* settings, HView* view, double x, double y);
  /// The line's second point (the guide's line).
  void HoverLineStage(HDoc* doc, HSettings* settings, HView* view, double x, double y);
  /// The picked-height shape: the preset's footprint, the measured height,
  /// the centre shifted by the anchor and turned by the preset angle.
  bool BuildPickedHeight(Vector3 size, const Vector3& centre, const HSettings* settings);
  /// Reads the qualifiers; answers whether the hover holds the preview.
  bool ReadQualifiers(const HSettings* settings, double x, double y);
  // Draw pieces (mvhoverdraw.cpp).
  virtual bool DrawPresetPreview(HDoc* doc, HView* view, const HSettings* settings, HDrawCtx* ctx,
                                 bool pickedHeightBase);
  void DrawStage(HDoc* doc, HView* view, const HSettings* settings, HDrawCtx* ctx, ClickSequence sequence,
                 bool& refused);
  void DrawCommonTail(HView* view, const HSettings* settings);

  /// What chose a sequence: the sequence itself and the drag mode, which
  /// also shapes a ClickModeFirst tool's long sequence (a two-click centre
  /// drag creates at its depth; the instance's frame follows the mode).
  struct SequenceChoice {
    ClickSequence sequence = ClickSequence::ShortFree;
    int32_t dragMode = 0;
    bool operator==(const SequenceChoice&) const = default;
  };
  SequenceChoice ChoiceOf(const HSettings* settings) const;
  /// Drops the running sequence when the settings choose another: the
  /// work-plane snapping comes back and the tool returns to idle. True when
  /// it restarted.
  bool RestartChangedSequence(HDoc* doc, HSettings* settings);
  /// The idle stage at the pointer (x, y), as the idle hover takes it: the
  /// work plane the settings, the pick and the last surface snap give, the
  /// pointer snapped on it (SnapIdlePoint), and in plane mode Surface the
  /// face it found (MVTOOL::TakeIdlePoint).
  /// `hold`: the qualifier that freezes a preset preview is held.
  void TakeIdlePoint(HDoc* doc, const HSettings* settings, HView* view, double x, double y, bool hold);
  /// The idle stage's point at the pointer (x, y) on the tool plane: the
  /// host's snap first, the work plane only when nothing is hit, in plane
  /// mode Surface and in the pick the face under the pointer. A pointer
  /// whose ray gives no finite point keeps the point a hover took for this
  /// idle stage, or else takes the plane's point nearest the world's
  /// origin, a point of the plane whatever the plane object's origin.
  void SnapIdlePoint(HDoc* doc, const HSettings* settings, HView* view, double x, double y);
  /// A hover took the idle stage's point since the last press or return to
  /// idle.
  bool HoverTookIdlePoint() const { return state_.ClickState == ClickIdle && StageHovered(); }
  /// With no hover's point for the idle stage, SnappedPoint shows where
  /// the pointer's last pixel (the last hover's, drag step's or press's)
  /// meets the tool plane (its point nearest the world's origin when the
  /// ray gives no finite point, or there is no view): for the draw and the
  /// popup, which have no pixel of their own, a point of the plane, never
  /// one of a finished or dropped stage in the air. It is not kept for a
  /// press, which takes its own pixel and snaps it. No snap is asked and
  /// the plane is not applied: a draw changes neither the document's
  /// work-plane object nor the last snap the next hover's plane follows.
  void ShowIdlePointAtLastPointer(HDoc* doc, HView* view);
  /// The left button only; a tool that takes no clicks now (ReadyForClicks)
  /// refuses the press; a sequence whose settings changed under it, with no
  /// hover or draw since, restarts, and the press makes nothing.
  PressAdmission AdmitPress(HDoc* doc, HSettings* settings, HView* view, const PressInput& press) override;
  /// The press slot's body, after the restart and the press's own pixel.
  bool PressStep(HDoc* doc, HSettings* settings, HView* view, HWindow* window, const HSettings* message,
                 const PressInput& press, bool pixelTaken) override;
  /// What a hover takes at (x, y), after the restart: for the hover slot
  /// (which then asks for the draw that shows it) and for a press whose
  /// pixel no hover took (PressWitness); false when a step failed.
  bool HoverStep(HDoc* doc, HSettings* settings, HView* view, double x, double y, HSettings* info) override;
  /// The draw slot's body: the stage drawn as the hover or press left it.
  int32_t DrawStep(HDoc* doc, HSettings* settings, HView* view, HDrawCtx* ctx, void* thread, int32_t flags) final;

  const SolidTraits& solid_;
  /// Carrier's memory: the carrier of the tool plane it was last asked for.
  mutable PlaneCarrier carrier_;
  /// The choice the running sequence started under, taken at each press
  /// from idle; meaningless while idle.
  SequenceChoice running_{};
  /// The preset previews stand at the middle of the drag box: set while a
  /// press-drag moves, cleared by the next hover. A dropped drag leaves
  /// Dragged set (its box stays drawn until the next press) but places
  /// nothing, so once the cursor moves on the previews follow it, where the
  /// next press places.
  bool presetAtDragBox_ = false;
};

// ===== 5. Building a row ===================================================
//
// Each solid tool's row lives in the tool's own file (solids/mv*.cpp):
// identity, parameters, settings, then where the tool differs from the
// defaults of SolidTraits: shape (free sizing with its fixed size and
// divisors, centre mapping and clicks, height dialog) and the behaviour
// flags (line width, smoothing tag, FaceLockX off, end-of-click snap call,
// centre radius locks the extent, HeightPoint at the long depth click).
// The cube and the pyramid keep the default Direct sizing with a Box
// centre drag of three clicks. The rows are written with the helpers below
// (a tool file says `using namespace solidrow;`).

namespace solidrow {

/// The contract flags of a solid tool: the height stage has its dialog.
constexpr DragToolTraits SolidDragTraits(int32_t pluginId, int32_t nameId, const char* icon,
                                         std::span<const ExtraIcon> extraIcons, const char* symbol) {
  return DragToolTraits{
      .identity = {{pluginId, nameId, icon, extraIcons}, symbol},
      .hasHeightDialog = true,
  };
}

/// A real tool setting (0 when the container lacks it).
inline double Real(const HSettings* s, int32_t id) { return Cfg_GetFloat(s, id, 0.0); }

/// The preset of a radius and a height setting; the picked height starts
/// at `pickHeight` times the radius and never ends lower (0: no minimum).
inline PresetShape RadiusHeightPreset(const HSettings* s, int32_t radiusId, int32_t heightId, double pickHeight) {
  const double r = Real(s, radiusId), h = Real(s, heightId);
  return {{r, h, 0.0}, {r, pickHeight * r, r}, 2 * r, 2 * r, h / 2, pickHeight * r};
}
/// A ball of the setting's radius, whose size is its diameter.
inline PresetShape DiameterPreset(const HSettings* s, int32_t radiusId) {
  const double r = Real(s, radiusId);
  return {{2 * r, 2 * r, 2 * r}, {}, 2 * r, 2 * r, r};
}

/// Height-dialog rules: the typed height always scales the shape, or
/// scales it in the free drag only and else sizes it (a radius clamped to
/// half the height).
constexpr HeightDialogRule ScaleAlways(Vector3 divisors, Vector3 size) {
  return {HeightDialogPolicy::Scale, divisors, size, 0.5};
}
constexpr HeightDialogRule ScaleOrClamp(Vector3 divisors, Vector3 size) {
  return {HeightDialogPolicy::ScaleOrSize, divisors, size, 0.5};
}

}  // namespace solidrow
