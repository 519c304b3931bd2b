// The instance tool: places host instances of the reference object linked
// in 3001. It runs on the solid engine (click-mode-first cycle); what is its
// own:
//
//  - nothing happens without a reference: the mouse refuses clicks, and a
//    reference deleted under the link ends the sequence with a reset;
//  - the reference is measured once after it is linked (message 31): its
//    bounding-box size in its own coordinates, children included, goes
//    into 3015-3017 and ReferenceSize, its bounds centre into
//    ReferenceCentre;
//  - the free drag's box is the wanted size: the instance's matrix scales
//    the reference by size / ReferenceSize and puts its bounds centre at the
//    box centre;
//  - the centre drag takes three clicks: the centre, a reference distance
//    and a second distance whose ratio to the first is the uniform scale;
//  - one preset click places an instance of the stored size, with the
//    reference's own axis at the click (3011) or an anchor of its footprint;
//  - no smoothing tag, no height tag, never combined, no typed height.
//
// Index
//   0. The settings row: defaults-file keys, factory values, panel rows
//   1. Row and small helpers
//   2. Settings, enabling and messages
//   3. The reference measurement and the snapshot
//   4. Frame, hover and preset placement
//   5. Creation
//   6. Previews
#include "placement/mvinstance.h"

#include <algorithm>
#include <cmath>

#include "hostapi/calls.h"
#include "hostapi/ids.h"
#include "hostapi/values.h"
#include "core/mvgeometry.h"
#include "core/mvids.h"
#include "core/mvsettings.h"

// ===== 0. The settings row ==================================================

namespace {

using namespace settingsrows;

// The instance file keeps the wanted size, the reference-axis anchor (the
// nine other toggles are not stored) and the angle; it has no combine mode.
constexpr DefaultsKey kInstanceOwnKeys[] = {
    RealKey(InstanceSizeX, 0.0, Rule::NonNegativeFinite),
    RealKey(InstanceSizeY, 0.0, Rule::NonNegativeFinite),
    RealKey(InstanceSizeZ, 0.0, Rule::NonNegativeFinite),
    BoolKey(InstanceReferenceAxisAnchor, true),
    RealKey(InstancePresetAngle, 0.0, Rule::Finite),
};
constexpr DefaultsKey kInstanceTailKeys[] = {VisibleOnlyKey, SpareFlagKey};
/// The instance never combines.
constexpr int32_t kInstanceHidden[] = {ToolAutoWeld, ToolCombineMode};

constexpr ToolSettingsTraits kInstance = {
    .presetGroup = InstancePresetGroup,
    .anchors = {3008, 3005, 3006, 3003, InstanceAnchorCentre, 3002, 3009, 3004, 3007},
    .extraEnabling = {},
    .angleStepNeedsLongClicks = false,
    .setDefaultLabel = "Set Default:",
    .defaults = {.fileName = "instance.dat", .ownKeys = kInstanceOwnKeys, .tailKeys = kInstanceTailKeys},
    .hiddenIds = kInstanceHidden,
    // The mode toggle needs neither the reference nor an idle tool.
    .modeButtonIgnoresStage = true,
    .extraAnchor = InstanceReferenceAxisAnchor,
    .presetNeedsLinkId = InstanceReferenceObject,
};

}  // namespace

const ToolSettingsTraits& InstanceSettingsRow() { return kInstance; }

using namespace solidgeo;

// ===== 1. Row and small helpers =============================================

namespace {

/// Links the instance tool empties on deactivation: the plane object and
/// the reference (it is never stored).
constexpr int32_t kInstanceLinks[] = {ToolPlaneObject, InstanceReferenceObject};

constexpr int32_t kParamWriteFlags = 0;
constexpr int32_t kDrawParamLineMode = 2;
constexpr int32_t kLineModePreview = 0;
constexpr int32_t kLineModeNormal = 2;
constexpr Vector3 kGreen{0.0, 1.0, 0.0};
constexpr Vector3 kSeeThroughTint{0.5, 1.0, 1.0};

PresetShape InstancePreset(const HSettings* s) {
  const double w = Cfg_GetFloat(s, InstanceSizeX, 0.0);
  const double h = Cfg_GetFloat(s, InstanceSizeY, 0.0);
  const double d = Cfg_GetFloat(s, InstanceSizeZ, 0.0);
  return {{w, h, d}, {}, w, d, h / 2};
}

/// D: the reflection of the frame's y (the preset's mirror).
Matrix4x3 MirrorY() { return FromHost(Math_DiagonalMatrix({1.0, -1.0, 1.0})); }
Matrix4x3 Diagonal(const Vector3& s) { return FromHost(Math_DiagonalMatrix(ToHost(s))); }
Vector3 Times(const Vector3& a, const Vector3& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
using mvgeo::Inverse;

/// The move by v.
Matrix4x3 Translation(const Vector3& v) {
  Matrix4x3 m = Matrix4x3::Identity();
  m.off = v;
  return m;
}

/// Maps the snapshot's points into the reference's own coordinates, the
/// ones an instance shows the reference in, whatever space the host's
/// snapshot holds them in (the reference's own under its matrix, or the
/// world for a joined hierarchy): the reference's matrix is taken out once.
Matrix4x3 SnapshotToReference(HNode* reference, HNode* snapshot) {
  return Product(Inverse(FromHost(Obj_GetGlobalMatrix(reference))), FromHost(Obj_GetLocalMatrix(snapshot)));
}

/// The box a snapshot spans in the reference's own coordinates: its centre
/// and half-size.
struct OwnBounds {
  Vector3 centre;
  Vector3 half;
};

/// Measures the snapshot in the reference's own coordinates, the space the
/// instance's scale applies to. The host's own bounds of a joined hierarchy
/// are taken over world points: they would count the reference's scale in,
/// and a reference turned again after its measurement would widen them by
/// its turned corners. So each point is brought over first and the box is
/// taken there; a snapshot without readable points (not a polygon object)
/// falls back on the corners of the host's box.
OwnBounds ReferenceBounds(HNode* snapshot, const Matrix4x3& toReference) {
  Vector3 lo, hi;
  bool any = false;
  const auto take = [&](const Vector3& p) {
    const Vector3 q = ApplyToPoint(toReference, p);
    if (!any) lo = hi = q;
    any = true;
    lo = {std::min(lo.x, q.x), std::min(lo.y, q.y), std::min(lo.z, q.z)};
    hi = {std::max(hi.x, q.x), std::max(hi.y, q.y), std::max(hi.z, q.z)};
  };
  const auto* points = static_cast<const Vector3*>(Obj_ElementDataRead(snapshot, ElementKind_Points));
  const int32_t count = points != nullptr ? Obj_ElementCount(snapshot, ElementKind_Points) : 0;
  for (int32_t i = 0; i < count; ++i) take(points[i]);
  if (!any) {
    const Vector3 c = FromHost(Obj_BoundsCenter(snapshot));
    const Vector3 r = FromHost(Obj_BoundsRadius(snapshot));
    for (double sx : {-1.0, 1.0})
      for (double sy : {-1.0, 1.0})
        for (double sz : {-1.0, 1.0}) take(c + Vector3{sx * r.x, sy * r.y, sz * r.z});
  }
  return {(lo + hi) * 0.5, (hi - lo) * 0.5};
}

/// Scale that stretches a bounds half-size to the wanted size; an axis
/// without extent keeps its own size.
Vector3 ScaleForHalfSize(const Vector3& want, const Vector3& half) {
  const auto ratio = [](double w, double h) { return h == 0.0 ? 1.0 : w / (2 * h); };
  return {ratio(want.x, half.x), ratio(want.y, half.y), ratio(want.z, half.z)};
}

/// The instance as the creation scales it: the reference's bounds centre
/// (bc, in its own coordinates) at the frame's offset, its bounds (half
/// extents br) the size.
Matrix4x3 ScaledAtPosition(const Matrix4x3& frame, const Vector3& size, const Vector3& bc, const Vector3& br) {
  return Product(Product(frame, Diagonal(ScaleForHalfSize(size, br))), Translation(-bc));
}

void SetDrawInt(HView* view, int32_t id, int32_t value) {
  hostapi::Variant v;
  Var_SetInt(v.get(), value);
  View_SetDrawParam(view, id, v.get());
}

}  // namespace

constinit const SolidTraits SolidInstanceTraits = {
    .drag =
        {
            .identity = {{PluginId_Instance, StrNameInstance, "MVinstance.tif", {}}, "MVinstance"},
            .linksClearedOnDeactivate = kInstanceLinks,
        },
    .primitiveType = hostapi::HostObj_Instance,
    .family = SolidCycleFamily::ClickModeFirst,
    .params = {},
    .anchorIds = {3008, 3005, 3006, 3003, InstanceAnchorCentre, 3002, 3009, 3004, 3007},
    .presetAngleId = InstancePresetAngle,
    .mirrorId = InstanceMirrorFlag,
    .presetShape = InstancePreset,
    // The default Direct sizing (the box is the wanted size) and three-click
    // Box centre drag; BuildShapeFrame turns the box into a scale.
    .addsSmoothingTag = false,
};

MVinstance::MVinstance() : DragSolidBase(SolidInstanceTraits) {}

bool MVinstance::RegisterTool() {
  return RegisterToolPlugin(SolidInstanceTraits.drag.identity.registration,
                            []() -> DescriptionToolData* { return HOSTAPI_NEW MVinstance(); });
}

HNode* MVinstance::Reference(HDoc* doc, const HSettings* settings) const {
  if (doc == nullptr || settings == nullptr) return nullptr;
  return Cfg_ReadLinkedObject(settings, InstanceReferenceObject, doc);
}

Vector3 MVinstance::ScaleForSize(const Vector3& size) const {
  // A reference without extent on an axis (a flat or linear object) keeps
  // its own size there.
  const auto ratio = [](double want, double has) { return has == 0.0 ? 1.0 : want / has; };
  return {ratio(size.x, referenceSize_.x), ratio(size.y, referenceSize_.y), ratio(size.z, referenceSize_.z)};
}

// ===== 2. Settings, enabling and messages ===================================

void MVinstance::InitToolDefaults(HDoc* doc, HSettings* settings) {
  // A reference linked from now on is measured again.
  measured_ = 0;
  DragSolidBase::InitToolDefaults(doc, settings);
}

bool MVinstance::WriteParameterStep(HDoc* doc, HSettings* settings, const HDescId* id, const HVariant* data,
                                    int32_t& flags) {
  // Only the user's own changes in the panel act; writes from code go to
  // the host as they are.
  if (flags != ParamFlagsUserChange || id == nullptr) {
    return DescriptionToolData::WriteToolParameter(doc, settings, id, data, flags);
  }
  if (Desc_FirstLevelId(id) == InstanceReferenceObject && settings != nullptr && doc != nullptr && data != nullptr &&
      Var_GetLinkedObject(data, doc) != nullptr) {
    // A newly linked reference is measured at the next message 31. The new
    // link is stored after this write, so the written value decides, not
    // the old link: a reference linked in place of a deleted one is
    // measured too, never scaled by the old one's size, and emptying the
    // link keeps the sizes measured last.
    Cfg_SetFloat(settings, InstanceSizeX, 0.0);
    Cfg_SetFloat(settings, InstanceSizeY, 0.0);
    Cfg_SetFloat(settings, InstanceSizeZ, 0.0);
    measured_ = 0;
  }
  return DragSolidBase::WriteParameterStep(doc, settings, id, data, flags);
}

bool MVinstance::IsToolParameterEnabled(HDoc* doc, HSettings* settings, const HDescId* id, const HVariant* data,
                                        const HSettings* itemDesc) {
  if (doc == nullptr || settings == nullptr || id == nullptr) return false;
  const int32_t param = Desc_FirstLevelId(id);
  const bool linked = Reference(doc, settings) != nullptr;
  const bool idle = state_.ClickState == ClickIdle;
  const int32_t dragMode = Cfg_GetInt(settings, ToolDragMode, 0);
  const auto base = [&] { return DragSolidBase::IsToolParameterEnabled(doc, settings, id, data, itemDesc); };
  switch (param) {
    case ToolDragMode:
      // The centre drag runs with the short click mode only.
      if (dragMode == DragModeCenter) Cfg_SetInt(settings, ToolClickMode, ClickModeShort);
      return linked && idle;
    case ToolPresetSize:
    case InstanceMirrorFlag:
      return linked && dragMode == DragModeCenter;
    case ToolPlaneObject:
    case ToolPickPlaneButton:
    case ToolResetPlaneButton:
      return linked && base();
    case ToolInsertMode:
    case ToolPreviewSeeThrough:
    case ToolAngleStep:
      return linked;
    case ToolClickMode:
      return dragMode == DragModeFree && linked && idle;
    default:
      return base();
  }
}

bool MVinstance::MessageStep(HDoc* doc, HSettings* settings, int32_t type, void* data) {
  if (type == hostapi::MsgDataChanged) return MeasureReference(doc, settings);
  if (type == hostapi::MsgCommand && data != nullptr && settings != nullptr &&
      Desc_FirstLevelId(static_cast<const HDescId*>(data)) == InstanceCopyShapeSizeButton) {
    Cfg_SetFloat(settings, InstanceSizeX, state_.ShapeSize.x);
    Cfg_SetFloat(settings, InstanceSizeY, state_.ShapeSize.y);
    Cfg_SetFloat(settings, InstanceSizeZ, state_.ShapeSize.z);
    Sys_PostUpdate(UpdateEventFlags);
    return true;
  }
  return DragSolidBase::MessageStep(doc, settings, type, data);
}

bool MVinstance::ReadyForClicks(HDoc* doc, const HSettings* settings) {
  if (Reference(doc, settings) != nullptr) return true;
  // A reference deleted (or unlinked) under a running sequence ends it.
  if (state_.ClickState != ClickIdle) ResetToolState();
  return false;
}

// ===== 3. The reference measurement and the snapshot ========================

HNode* MVinstance::ReferenceSnapshot(HDoc* doc, HNode* reference) const {
  if (reference == nullptr) return nullptr;
  HNode* first = RunObjectCommand(Cmd_CurrentStateToObject, doc, reference, nullptr, nullptr);
  if (first == nullptr || Node_FirstChild(first) == nullptr) return first;
  // A hierarchy is measured and drawn as one object joined from all of it.
  HNode* joined = JoinHierarchy(first);
  Node_FreeAndClear(&first);
  return joined;
}

namespace {

/// The reference's frame with its rotation dropped and its mirroring kept:
/// the host's scale (its axes' lengths) on the diagonal, at the frame's
/// place. A frame that is not mirrored gets the lengths as they are. A
/// mirrored one (its axes spanning a negative volume) keeps one axis
/// reversed, or all three: of these four sign patterns, the one that
/// leaves the smallest turn behind, which is the frame's own when it is not
/// turned, so that an unturned mirrored reference stays exactly as it was
/// (the lengths alone would mirror it back and move its points). Ties go to
/// one axis before three, x before y before z. (A frame scaled (-1, -1, 1)
/// is not mirrored but turned half round; it comes upright like any turned
/// frame.)
Matrix4x3 UprightKeepingMirror(const Matrix4x3& global, const HVec3& lengths) {
  Vector3 u[3];
  NormalizedCopy(u[0], global.v1);
  NormalizedCopy(u[1], global.v2);
  NormalizedCopy(u[2], global.v3);
  Vector3 sign{1.0, 1.0, 1.0};
  if (Dot(u[0], Cross(u[1], u[2])) < 0.0) {
    // How far each axis still points along its own world direction.
    const Vector3 along{u[0].x, u[1].y, u[2].z};
    const Vector3 patterns[] = {{-1, 1, 1}, {1, -1, 1}, {1, 1, -1}, {-1, -1, -1}};
    double best = -INFINITY;
    for (const Vector3& p : patterns) {
      const double kept = Dot(p, along);
      if (kept > best) {
        best = kept;
        sign = p;
      }
    }
  }
  Matrix4x3 upright = Diagonal({sign.x * lengths.x, sign.y * lengths.y, sign.z * lengths.z});
  upright.off = global.off;
  return upright;
}

}  // namespace

bool MVinstance::MeasureReference(HDoc* doc, HSettings* settings) {
  if (measured_ != 0) return true;
  HNode* reference = Reference(doc, settings);
  if (reference == nullptr) return false;

  // The reference loses its rotation (one undo step): its scale stays on
  // its axes, its mirroring and its position stay.
  Doc_RecordUndo(doc, UndoKind_Change, reference);
  const Matrix4x3 upright =
      UprightKeepingMirror(FromHost(Obj_GetGlobalMatrix(reference)), Obj_GetScale(reference));
  const HMat uprightHost = ToHost(upright);
  Obj_SetGlobalMatrix(reference, &uprightHost);

  HNode* snapshot = ReferenceSnapshot(doc, reference);
  if (snapshot == nullptr) return false;
  // Measured where the instance's scale acts: the reference's own
  // coordinates, with or without children.
  const OwnBounds own = ReferenceBounds(snapshot, SnapshotToReference(reference, snapshot));
  Node_FreeAndClear(&snapshot);
  const Vector3 centre = own.centre;
  const Vector3 size = own.half * 2.0;
  if (!Finite(size) || !Finite(centre)) return false;

  Cfg_SetFloat(settings, InstanceSizeX, size.x);
  Cfg_SetFloat(settings, InstanceSizeY, size.y);
  Cfg_SetFloat(settings, InstanceSizeZ, size.z);
  referenceSize_ = size;
  referenceCentre_ = centre;
  if (size.x == 0.0 && size.y == 0.0 && size.z == 0.0) {
    // Nothing to scale: the tool goes back to having no reference.
    Cfg_SetLink(settings, InstanceReferenceObject, nullptr);
    ResetToolState();
    return false;
  }
  measured_ = 1;
  return true;
}

// ===== 4. Frame, hover and preset placement =================================

bool MVinstance::BuildShapeFrame(const Vector3& size, Vector3 centre, const HSettings* settings) {
  const bool longDrag = DragMode(settings) != DragModeCenter && ClickMode(settings) != ClickModeShort;
  if (longDrag && LongDragOnPlaneItself(state_.ToolPlane)) {
    // On a plane whose axes differ in length or are sheared: built unturned in the frame
    // of the edge and the plane's normal, whose axes are one plane unit
    // long, so the instance fills the dragged box, unsheared.
    const PlaneCarrier edge = PlaneCarrier::AlongEdge(state_.ToolPlane, state_.BasePoint, state_.EdgePoint);
    BuildFrameOn(Matrix4x3::Identity(), edge.In(state_.BasePoint), size, edge.In(centre), settings);
    state_.ShapeFrame = edge.Out(state_.ShapeFrame);
    state_.ShapePosition = edge.Out(state_.ShapePosition);
    return true;
  }
  // The world plane's frame from the same points in the plane's
  // coordinates, carried by the plane's frame. The long drag's x axis is
  // turned to the first edge, whose heading is taken in the plane's
  // coordinates.
  const PlaneCarrier& carrier = Carrier();
  Matrix4x3 orientation = Matrix4x3::Identity();
  if (longDrag) {
    Vector3 d = carrier.In(state_.EdgePoint) - carrier.In(state_.BasePoint);
    NormalizeVector(d);
    orientation = WithPositiveZeros(AxisYRotation(Math_DirToAngles(ToHost(d)).x));
  }
  BuildFrameOn(orientation, carrier.In(state_.BasePoint), size, carrier.In(centre), settings);
  state_.ShapeFrame = carrier.Out(state_.ShapeFrame);
  state_.ShapePosition = carrier.Out(state_.ShapePosition);
  return true;
}

void MVinstance::BuildFrameOn(const Matrix4x3& orientation, const Vector3& base, const Vector3& size, Vector3 centre,
                              const HSettings* settings) {
  Matrix4x3 m = orientation;
  Vector3 s;
  if (DragMode(settings) == DragModeCenter) {
    // Stage 1 previews the reference at its own size, stage 2 at the ratio
    // of the two distances.
    if (state_.ClickState == ClickFirstPointTaken) {
      s = {1.0, 1.0, 1.0};
    } else if (state_.ClickState == ClickFootprintTaken) {
      centre = base;
      s = size;
      state_.DraggedSize = size;
    }
    if (Cfg_GetBool(settings, InstanceMirrorFlag, false)) s.y = -s.y;
    if (PresetOn(settings)) m = Product(MirrorY(), m);
  } else {
    state_.DraggedSize = size;
    m.off = centre;
    s = size;
    if (state_.BelowPlaneFlag != 0) {
      // Measured below the plane: the frame mirrored through the first
      // click along the world plane's normal (carried, the work plane's:
      // the footprint stays in the plane on a sheared one too).
      const Vector3 n{0, 1, 0};
      const auto reflect = [&](const Vector3& v) { return v - n * (2.0 * Dot(v, n)); };
      m.v1 = reflect(m.v1);
      m.v2 = reflect(m.v2);
      m.v3 = reflect(m.v3);
      m.off = base + reflect(m.off - base);
    }
  }
  state_.ShapeFrame = m;
  state_.ShapeSize = s;
  state_.ShapePosition = centre;
}

bool MVinstance::HoverCentreSecondStage(HDoc* doc, HSettings* settings, HView* view, double x, double y,
                                        HSettings* info) {
  if (info != nullptr) Cfg_SetInt(info, hostapi::CursorInfoCursorKey, CursorInfo_CrossCursor);
  const Vector3 p = HoverSnap(doc, settings, view, x, y, ConstraintThroughPoint, 0);
  if (!Finite(p)) return true;
  state_.HeightPoint = state_.SnappedPoint = p;
  // The first distance is the unit of the scale; with none (both clicks on
  // one spot) there is no ratio and the shape stays as it is. Both are in
  // the plane's units: on a plane whose axes differ in length, world
  // lengths along two directions have another ratio than the plane's.
  const PlaneCarrier& carrier = Carrier();
  const auto distance = [&](const Vector3& a, const Vector3& b) { return Length(carrier.In(a) - carrier.In(b)); };
  const double unit = distance(state_.ExtentPoint, state_.BasePoint);
  if (unit == 0.0) return true;
  const double g = distance(p, state_.BasePoint) / unit;
  BuildShapeFrame({g, g, g}, state_.BasePoint, settings);
  return true;
}

DragSolidBase::PresetPlacement MVinstance::InstancePresetAt(const HSettings* settings, const Vector3& point) const {
  const Vector3 size = InstancePreset(settings).size;
  const Vector3 k = ScaleForSize(size);
  const Vector3 o = Times(k, referenceCentre_);
  // The preset angle turns the instance about the plane's normal, as the
  // preview shows it; turned about the world's y it would tip off a turned
  // plane. It is placed as on the world plane and carried by the plane's
  // frame: angles read back from a mirrored, sheared or unevenly scaled
  // plane would turn it, stand it above the plane or stretch it.
  const double angle = Cfg_GetFloat(settings, InstancePresetAngle, 0.0);
  const bool mirrored = Cfg_GetBool(settings, InstanceMirrorFlag, false);
  const PlaneCarrier& carrier = Carrier();
  Matrix4x3 p = WithPositiveZeros(AxisYRotation(angle));
  if (mirrored) {
    const Vector3 lengths{Length(p.v1), Length(p.v2), Length(p.v3)};
    p = Product(Product(AngleRotation(p), MirrorY()), Diagonal(lengths));
    p.off = {};
  }
  Vector3 l = ApplyToPoint(Inverse(p), carrier.In(point));
  if (Cfg_GetBool(settings, InstanceReferenceAxisAnchor, false)) {
    // The creation's centre correction cancels o: the reference's own axis
    // lands at the click.
    l = l + o;
  } else {
    l.y += size.y / 2;
    ComputeAnchorOffset(settings, size.x, size.z, l);
  }
  p.off = ApplyToPoint(p, l);
  PresetPlacement placed;
  placed.frame = placed.axes = carrier.Out(p);
  return placed;
}

bool MVinstance::PlacePreset(HDoc* doc, HSettings* settings) {
  if (Reference(doc, settings) == nullptr || measured_ == 0 || !Finite(state_.SnappedPoint)) {
    ResetToolState();
    return false;
  }
  const PresetPlacement placed = InstancePresetAt(settings, state_.SnappedPoint);
  CreateResultObject(doc, settings, placed.frame, InstancePreset(settings).size, placed.frame.off);
  ResetToolState();
  return true;
}

// ===== 5. Creation ==========================================================

bool MVinstance::CreateResultObject(HDoc* doc, HSettings* settings, Matrix4x3 frame, const Vector3& size,
                                    const Vector3& position) {
  const auto fail = [&] {
    ResetToolState();
    return false;
  };
  HNode* reference = Reference(doc, settings);
  // Unmeasured, the reference has no size to scale by.
  if (reference == nullptr || measured_ == 0) return fail();

  // The matrix first: nothing is made when it is not usable.
  Matrix4x3 m;
  Vector3 c = position;
  if (DragMode(settings) != DragModeCenter || PresetOn(settings)) {
    const Vector3 k = ScaleForSize(size);
    m = Product(frame, Diagonal(k));
    // The reference's bounds centre, not its axis, lands at the position.
    c = ApplyToPoint(frame, Local(frame, position) - Times(k, referenceCentre_));
  } else {
    m = Product(frame, Diagonal(size));
  }
  m.off = c;
  // The instance shows the reference's mesh at m: m must be finite, and a
  // finite m can still carry a large reference past the largest double.
  if (!MeshStaysFinite(reference, m)) return fail();

  HNode* object = Obj_New(hostapi::HostObj_Instance);
  if (object == nullptr) return fail();
  {
    hostapi::Variant link;
    Var_SetLink(link.get(), reference);
    const hostapi::DescId linkId(Instance_ReferenceLink);
    Node_WriteParam(object, linkId.get(), link.get(), kParamWriteFlags);
  }
  InsertedObject(doc, settings, object).Place(m);
  hostapi::Text name;
  Node_GetName(reference, name.get());
  const hostapi::Text mark("#");
  Txt_Insert(name.get(), name.length(), mark.get());
  Node_SetName(object, name.get());
  Node_Message(object, NodeMsg_Update, nullptr);
  AssignToolLayer(doc, settings, object);
  return true;
}

// ===== 6. Previews ==========================================================

template <class Place>
bool MVinstance::DrawSnapshot(HDoc* doc, HView* view, const HSettings* settings, HDrawCtx* ctx, bool tinted,
                              Place place) {
  HNode* reference = Reference(doc, settings);
  if (view == nullptr || reference == nullptr) {
    ResetToolState();
    return false;
  }
  HNode* snapshot = ReferenceSnapshot(doc, reference);
  if (snapshot == nullptr) {
    ResetToolState();
    return false;
  }
  // The placement works on the reference's own coordinates; the snapshot's
  // points are brought into them first. It scales the bounds the reference
  // was measured with, as the creation does: a reference changed since its
  // measurement is drawn as the click makes its instance. (Unmeasured, it
  // makes nothing; its own bounds are drawn.)
  const Matrix4x3 toReference = SnapshotToReference(reference, snapshot);
  const OwnBounds own =
      measured_ != 0 ? OwnBounds{referenceCentre_, referenceSize_ * 0.5} : ReferenceBounds(snapshot, toReference);
  const Matrix4x3 x = Product(place(own.centre, own.half), toReference);
  bool drawn = false;
  if (Finite(x)) {
    const HMat host = ToHost(x);
    Obj_SetGlobalMatrix(snapshot, &host);
    SetDrawInt(view, kDrawParamLineMode, kLineModePreview);
    const bool seeThrough = Cfg_GetBool(settings, ToolPreviewSeeThrough, false);
    drawn = View_DrawPolygonObject(view, ctx, snapshot, seeThrough ? DrawPolygon_SeeThrough : DrawPolygon_Solid, 0,
                                   nullptr, ToHost(tinted && seeThrough ? kSeeThroughTint : kGreen));
    if (drawn) SetDrawInt(view, kDrawParamLineMode, kLineModeNormal);
  }
  Node_FreeAndClear(&snapshot);
  return drawn;
}

bool MVinstance::ShapePreviewMakeable(HDoc* doc, const HSettings* settings) {
  HNode* reference = Reference(doc, settings);
  HNode* snapshot = reference != nullptr ? ReferenceSnapshot(doc, reference) : nullptr;
  if (snapshot == nullptr) return false;
  Node_FreeAndClear(&snapshot);
  return true;
}

bool MVinstance::DrawShapePreview(HDoc* doc, HView* view, const HSettings* settings, HDrawCtx* ctx,
                                  Matrix4x3 frame, const Vector3& position, const Vector3& size) {
  // The preview stands where the creation puts the instance.
  frame.off = position;
  const bool scaled = DragMode(settings) != DragModeCenter || PresetOn(settings);
  return DrawSnapshot(doc, view, settings, ctx, true, [&](const Vector3& bc, const Vector3& br) {
    if (!scaled) return Product(frame, Diagonal(size));
    return ScaledAtPosition(frame, size, bc, br);
  });
}

bool MVinstance::DrawPresetPreview(HDoc* doc, HView* view, const HSettings* settings, HDrawCtx* ctx, bool) {
  if (measured_ == 0) return false;
  // The placement the click makes, drawn as the creation puts the instance.
  const Vector3 size = InstancePreset(settings).size;
  const Matrix4x3 frame = InstancePresetAt(settings, PresetPlacePoint()).frame;
  return DrawSnapshot(doc, view, settings, ctx, false, [&](const Vector3& bc, const Vector3& br) {
    return ScaledAtPosition(frame, size, bc, br);
  });
}
