// MV_HeightTag: allocation, registration, initial settings, the capture and
// keep pair, the enabling rules and the marker planes.
#include "heighttag/mvheighttag.h"

#include <cmath>

#include "hostapi/calls.h"
#include "hostapi/ids.h"
#include "hostapi/values.h"
#include "core/mvgeometry.h"
#include "core/mvids.h"

namespace {

constexpr const char* kTagIconFile = "MVheightTAG.tif";
constexpr const char* kTagDescription = "MVheight_tag";

// Parameters of the host primitives the tag reads.
constexpr int32_t kPrimitiveOrientation = 1300;
/// The host's orientation when an object carries none: along +Y.
constexpr int32_t kOrientationDefault = 2;
constexpr int32_t kCubeSize = 1100;
constexpr int32_t kSphereRadius = 1110;
constexpr int32_t kPlatonicRadius = 1120;
constexpr int32_t kConeBottomRadius = 1131;
constexpr int32_t kConeHeight = 1132;
constexpr int32_t kTorusRingRadius = 1150;
constexpr int32_t kTorusPipeRadius = 1151;
constexpr int32_t kDiscOuterRadius = 1161;
constexpr int32_t kTubeOuterRadius = 1170;
constexpr int32_t kTubeHeight = 1172;
constexpr int32_t kFigureHeight = 1210;
constexpr int32_t kPyramidSize = 1220;
constexpr int32_t kPlaneWidth = 1230;
constexpr int32_t kPlaneDepth = 1231;
constexpr int32_t kPlaneSegmentsX = 1232;
constexpr int32_t kPlaneSegmentsZ = 1233;
constexpr int32_t kReliefSize = 1260;
constexpr int32_t kSinglePolygonWidth = 1270;
constexpr int32_t kSinglePolygonHeight = 1271;
constexpr int32_t kCylinderRadius = 5000;
constexpr int32_t kCylinderHeight = 5005;
constexpr int32_t kOilTankRadius = 5100;
constexpr int32_t kOilTankHeight = 5102;
constexpr int32_t kCapsuleRadius = 5200;
constexpr int32_t kCapsuleHeight = 5201;

/// Element bit of an object while it is active in the document.
constexpr int32_t kActiveBit = 2;
/// How far each marker plane reaches past the box on either side, doubled.
constexpr double kMarkerMargin = 5.0;
/// Draw flags of the marker planes.
constexpr int32_t kMarkerDrawFlags = 10241;
/// Level of detail, flags and thread of the marker mesh build.
constexpr double kMarkerMeshLod = 1.0;
constexpr int32_t kMarkerMeshFlags = 0;

/// What the tag settings say for one axis.
struct AxisSettings {
  int32_t lockId;
  int32_t sideId;
  int32_t plusValue;
  int32_t minusValue;
};

// Indexed 0 = X, 1 = Y, 2 = Z.
constexpr AxisSettings kAxes[3] = {
    {FaceLockX, AnchorSideX, AnchorSideXPlus, AnchorSideXMinus},
    {FaceLockY, AnchorSideY, AnchorSideYPlus, AnchorSideYMinus},
    {FaceLockZ, AnchorSideZ, AnchorSideZPlus, AnchorSideZMinus},
};

double& Component(Vector3& v, int axis) { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); }
double Component(const Vector3& v, int axis) { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); }

/// The orientation index: 0 for orientations 0 and 1 (along X), 1 for 2 and
/// 3 (along Y), 2 for 4 and 5 (along Z); other values give other indexes.
int32_t OrientationIndex(HNode* object) {
  const HSettings* params = Node_GetSettings(object);
  if (params == nullptr) return kOrientationDefault / 2;
  return Cfg_GetInt(params, kPrimitiveOrientation, kOrientationDefault) / 2;
}

/// Height h along the axis whose code is 1, diameter d on the first other
/// axis; a solid along Z keeps its diameter on X.
Vector3 RevolutionExtent(const Vector3& codes, double height, double diameter) {
  if (codes.y == 1.0) return {diameter, height, 0.0};
  if (codes.x == 1.0) return {height, diameter, 0.0};
  return {diameter, 0.0, height};
}

/// A size vector given along +Y, turned onto the axes the codes name.
Vector3 BoxExtent(const Vector3& codes, const Vector3& v) {
  if (codes.x == 1.0) return {v.y, v.x, v.z};
  if (codes.z == 1.0) return {v.x, v.z, v.y};
  return v;
}

/// A flat shape of width w and depth d, lying across the untracked axis.
Vector3 FlatExtent(const Vector3& codes, double w, double d) {
  if (codes.y == 0.0) return {w, 0.0, d};
  if (codes.x == 0.0) return {0.0, w, d};
  return {w, d, 0.0};
}

}  // namespace

// ===== Settings and messages =================================================

bool MV_HeightTag::InitNode(HNode* tag) {
  if (tag == nullptr) return true;
  if (HSettings* settings = Node_GetSettings(tag)) {
    Cfg_SetInt(settings, AnchorSideY, AnchorSideYMinus);
    Cfg_SetInt(settings, AnchorSideX, AnchorSideXMinus);
    Cfg_SetInt(settings, AnchorSideZ, AnchorSideZMinus);
    Cfg_SetBool(settings, FaceLockY, true);
    Cfg_SetBool(settings, FaceLockX, true);
    Cfg_SetBool(settings, FaceLockZ, true);
  }

  const hostapi::DescId priorityId(hostapi::HostParam_TagPriority);
  hostapi::Variant priority;
  if (Node_ReadParam(tag, priorityId.get(), priority.get())) {
    if (HPriority* record = Var_GetCustomData(priority.get(), hostapi::HostData_Priority))
      Prio_Put(record, TagPriorityElement, TagPriorityValue);
    Node_WriteParam(tag, priorityId.get(), priority.get(), TagParamWriteFlags);
  }
  return true;
}

bool MV_HeightTag::NodeMessage(HNode* tag, int32_t type, void* /*data*/) {
  if (type != hostapi::MsgDataChanged) return true;
  CaptureArmed_ = 0;
  HNode* object = tag != nullptr ? Tag_Object(tag) : nullptr;
  return CaptureAnchorOffsets(object, tag);
}

bool MV_HeightTag::NodeSlot11() { return true; }

bool MV_HeightTag::IsNodeParamEnabled(HNode* tag, const HDescId* id, const HVariant* /*data*/,
                                      const HSettings* /*itemDesc*/) {
  if (id == nullptr) return true;
  const int32_t param = Desc_FirstLevelId(id);
  const HSettings* settings = tag != nullptr ? Node_GetSettings(tag) : nullptr;
  for (int axis = 0; axis < 3; ++axis) {
    const bool tracked = Component(AxisCodes_, axis) != 0.0;
    if (param == kAxes[axis].lockId) return tracked;
    if (param == kAxes[axis].sideId)
      return tracked && settings != nullptr && Cfg_GetBool(settings, kAxes[axis].lockId, false);
  }
  return true;
}

// ===== Extent, capture and keep ==============================================

Vector3 MV_HeightTag::PrimitiveExtent(HNode* object) {
  if (object == nullptr) return {};
  AxisCodes_ = PrimitiveAxisMap(object);
  const Vector3 codes = AxisCodes_;
  const HSettings* p = Node_GetSettings(object);
  if (p == nullptr) return {};

  const auto real = [p](int32_t id) { return Cfg_GetFloat(p, id, 0.0); };
  const auto vec = [p](int32_t id) { return FromHost(Cfg_GetVector(p, id)); };

  switch (Node_GetType(object)) {
    case hostapi::HostObj_Cube:
      return vec(kCubeSize);
    case hostapi::HostObj_Sphere:
      return {0.0, 2.0 * real(kSphereRadius), 0.0};
    case hostapi::HostObj_Platonic:
      return {0.0, 2.0 * real(kPlatonicRadius), 0.0};
    case hostapi::HostObj_Cone:
      return RevolutionExtent(codes, real(kConeHeight), 2.0 * real(kConeBottomRadius));
    case hostapi::HostObj_Torus: {
      const double ring = real(kTorusRingRadius);
      const double pipe = real(kTorusPipeRadius);
      const double across = 2.0 * (ring + pipe);
      if (codes.y == 1.0) return {across, 2.0 * pipe, 0.0};
      if (codes.x == 1.0) return {2.0 * pipe, across, 0.0};
      return {across, 0.0, 2.0 * pipe};
    }
    case hostapi::HostObj_Disc: {
      const double diameter = 2.0 * real(kDiscOuterRadius);
      if (codes.y == 0.0) return {diameter, 0.0, 0.0};
      return {0.0, diameter, 0.0};
    }
    case hostapi::HostObj_Tube:
      return RevolutionExtent(codes, real(kTubeHeight), 2.0 * real(kTubeOuterRadius));
    case hostapi::HostObj_Figure:
      return {0.0, real(kFigureHeight), 0.0};
    case hostapi::HostObj_Pyramid:
      return BoxExtent(codes, vec(kPyramidSize));
    case hostapi::HostObj_Plane:
      return FlatExtent(codes, real(kPlaneWidth), real(kPlaneDepth));
    case hostapi::HostObj_Cylinder:
      return RevolutionExtent(codes, real(kCylinderHeight), 2.0 * real(kCylinderRadius));
    case hostapi::HostObj_Capsule:
      return RevolutionExtent(codes, real(kCapsuleHeight), 2.0 * real(kCapsuleRadius));
    case hostapi::HostObj_OilTank:
      return RevolutionExtent(codes, real(kOilTankHeight), 2.0 * real(kOilTankRadius));
    case hostapi::HostObj_Relief:
      return BoxExtent(codes, vec(kReliefSize));
    case hostapi::HostObj_SinglePolygon:
      return FlatExtent(codes, real(kSinglePolygonWidth), real(kSinglePolygonHeight));
    default:
      return {};
  }
}

bool MV_HeightTag::CaptureAnchorOffsets(HNode* object, HNode* tag) {
  if (object == nullptr) return false;
  const Vector3 extent = PrimitiveExtent(object);
  const HSettings* settings = tag != nullptr ? Node_GetSettings(tag) : nullptr;
  Vector3 offset;
  for (int axis = 0; axis < 3; ++axis) {
    // Only the side counts here: a face can be unlocked now and locked
    // before the next execution, which then needs the offset.
    const int32_t side = settings != nullptr ? Cfg_GetInt(settings, kAxes[axis].sideId, 0) : 0;
    const double half = Component(extent, axis) / 2.0;
    if (side == kAxes[axis].minusValue)
      Component(offset, axis) = -half;
    else if (side == kAxes[axis].plusValue)
      Component(offset, axis) = half;
  }
  CapturedOffset_ = offset;
  return true;
}

bool MV_HeightTag::KeepAnchoredFaces(HNode* object, HNode* tag) {
  if (object == nullptr) return false;
  const Vector3 extent = PrimitiveExtent(object);
  const HSettings* settings = tag != nullptr ? Node_GetSettings(tag) : nullptr;
  if (settings == nullptr) return false;

  // The shift of the centre along the object's own axes. Each axis is on
  // its own, so the order (Y, X, Z) does not change the result.
  Vector3 shift;
  for (int axis : {1, 0, 2}) {
    if (!Cfg_GetBool(settings, kAxes[axis].lockId, false)) continue;
    const int32_t side = Cfg_GetInt(settings, kAxes[axis].sideId, 0);
    const double half = Component(extent, axis) / 2.0;
    const double captured = Component(CapturedOffset_, axis);
    if (side == kAxes[axis].minusValue)
      Component(shift, axis) = captured + half;
    else if (side == kAxes[axis].plusValue)
      Component(shift, axis) = captured - half;
  }

  // Moving the position by the shift taken through the object's axes is
  // the same as moving it in its own coordinates and back, without the
  // rounding of a round trip through the inverse (an unchanged size leaves
  // the position bit for bit) and without collapsing the position of an
  // object whose scale is zero on one axis.
  Matrix4x3 m = FromHost(Obj_GetGlobalMatrix(object));
  const Vector3 position = m.off + ApplyToDirection(m, shift);
  if (!mvgeo::Finite(position)) return false;
  if (position == m.off) return true;
  m.off = position;
  const HMat moved = ToHost(m);
  Obj_SetGlobalMatrix(object, &moved);
  return true;
}

// ===== Execution and drawing =================================================

int32_t MV_HeightTag::ExecuteTag(HNode* tag, HDoc* /*doc*/, HNode* object, void* /*thread*/,
                                 int32_t /*priority*/, int32_t /*flags*/) {
  if (object == nullptr) return 0;
  if (!IsHeightTagPrimitive(object)) {
    // The host is walking its tags while this runs: leave the freeing to it.
    Tag_RemoveAfterPass(tag);
    return 0;
  }
  if (object == LastObject_ && CaptureArmed_ != 0) KeepAnchoredFaces(object, tag);
  LastObject_ = object;
  CaptureArmed_ = 0;
  return 0;
}

bool MV_HeightTag::DrawTag(HNode* tag, HNode* object, HView* view, HDrawCtx* ctx) {
  if (!CaptureAnchorOffsets(object, tag)) {
    CaptureArmed_ = 0;
    return false;
  }
  CaptureArmed_ = 1;
  if ((Node_GetBits(object) & kActiveBit) == 0) return true;
  // The capture above is what executions need; the markers need a view.
  if (view == nullptr) return false;
  const HSettings* settings = tag != nullptr ? Node_GetSettings(tag) : nullptr;
  if (settings == nullptr) return true;

  const Vector3 half = FromHost(Obj_BoundsRadius(object));
  const Vector3 centre = FromHost(Obj_BoundsCenter(object));
  const Vector3 size = 2.0 * half + Vector3{kMarkerMargin, kMarkerMargin, kMarkerMargin};
  const Matrix4x3 m = FromHost(Obj_GetGlobalMatrix(object));
  const Vector3 boxCentre = ApplyToPoint(m, centre);
  HDoc* doc = View_Call104(ctx);

  struct MarkerRow {
    double width;
    double depth;
    int32_t orientation;
    HVec3 colour;
  };
  const MarkerRow rows[3] = {
      {size.y, size.z, 0, {1.0, 0.0, 0.0}},
      {size.x, size.z, 2, {0.0, 1.0, 0.0}},
      {size.x, size.y, 4, {0.0, 0.0, 1.0}},
  };

  for (int axis = 0; axis < 3; ++axis) {
    if (!Cfg_GetBool(settings, kAxes[axis].lockId, false) || Component(AxisCodes_, axis) == 0.0)
      continue;
    // The marker stands beside the face that moves, opposite the kept one.
    const int32_t side = Cfg_GetInt(settings, kAxes[axis].sideId, 0);
    Vector3 markerOffset;
    Component(markerOffset, axis) = (side == kAxes[axis].minusValue ? 0.5 : -0.5) * Component(size, axis);

    const MarkerRow& row = rows[axis];
    hostapi::Settings plane;
    Cfg_SetFloat(plane.get(), kPlaneWidth, row.width);
    Cfg_SetFloat(plane.get(), kPlaneDepth, row.depth);
    Cfg_SetInt(plane.get(), kPlaneSegmentsX, 1);
    Cfg_SetInt(plane.get(), kPlaneSegmentsZ, 1);
    Cfg_SetInt(plane.get(), kPrimitiveOrientation, row.orientation);
    HNode* mesh = Obj_BuildPrimitiveMesh(doc, hostapi::HostObj_Plane, plane.get(), kMarkerMeshLod,
                                         kMarkerMeshFlags, nullptr);
    if (mesh == nullptr) return false;
    Matrix4x3 placed = m;
    placed.off = boxCentre + ApplyToDirection(m, markerOffset);
    const HMat placedHost = ToHost(placed);
    Obj_SetGlobalMatrix(mesh, &placedHost);
    const bool drawn = View_DrawPolygonObject(view, ctx, mesh, kMarkerDrawFlags, 0, nullptr, row.colour);
    Node_FreeAndClear(&mesh);
    if (!drawn) return false;
  }
  return true;
}

// ===== Allocation, registration, primitives ==================================

NodeData* AllocHeightTag() { return HOSTAPI_NEW MV_HeightTag(); }

bool RegisterMV_HeightTag() {
  hostapi::Text name;
  Res_Text(StrNameHeightTag, name.get());
  if (name.length() == 0) return true;
  HBitmap* icon = Bmp_LoadResourceImage(kTagIconFile, ResourceImageScale);
  const bool accepted = Plug_DeclareTag(PluginId_HeightTag, name.get(), hostapi::TagRegistrationFlags,
                                        AllocHeightTag, kTagDescription, icon);
  if (icon != nullptr) Bmp_FreeAndClear(&icon);
  return accepted;
}

bool IsHeightTagPrimitive(HNode* object) {
  if (object == nullptr) return false;
  const int32_t type = Node_GetType(object);
  return (type >= hostapi::HostObj_Cube && type <= hostapi::HostObj_Plane) ||
         (type >= hostapi::HostObj_Cylinder && type <= hostapi::HostObj_SinglePolygon);
}

Vector3 PrimitiveAxisMap(HNode* object) {
  if (object == nullptr) return {};
  switch (Node_GetType(object)) {
    case hostapi::HostObj_Cone:
    case hostapi::HostObj_Torus:
    case hostapi::HostObj_Tube:
    case hostapi::HostObj_Cylinder:
    case hostapi::HostObj_Capsule:
    case hostapi::HostObj_OilTank:
    case hostapi::HostObj_Relief:
      switch (OrientationIndex(object)) {
        case 1: return {2.0, 1.0, 0.0};
        case 2: return {0.0, 2.0, 1.0};
        default: return {1.0, 2.0, 0.0};
      }
    case hostapi::HostObj_Pyramid:
      switch (OrientationIndex(object)) {
        case 1: return {2.0, 1.0, 3.0};
        case 2: return {2.0, 3.0, 1.0};
        default: return {1.0, 2.0, 3.0};
      }
    case hostapi::HostObj_Plane:
    case hostapi::HostObj_SinglePolygon:
      switch (OrientationIndex(object)) {
        case 1: return {1.0, 0.0, 1.0};
        case 2: return {1.0, 1.0, 0.0};
        default: return {0.0, 1.0, 1.0};
      }
    case hostapi::HostObj_Disc:
      return OrientationIndex(object) == 0 ? Vector3{0.0, 1.0, 0.0} : Vector3{1.0, 0.0, 0.0};
    case hostapi::HostObj_Sphere:
    case hostapi::HostObj_Platonic:
      return {0.0, 1.0, 0.0};
    default:
      return {1.0, 1.0, 1.0};
  }
}
