// The primitive fitting tool.
//
// Index
//   0. The settings row: defaults-file keys, factory values, panel rows
//   1. The primitive kinds as data (host type, sizes, copied parameters)
//   2. Parameters and matrix of one record's primitive
//   3. Tool object, registration, activation, keys, defaults
//   4. Gathering the records
//   5. Creation
//   6. Preview and hover
//   7. Panel: description, enabling, messages
#include "fitting/mvprifitting.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <new>
#include <optional>
#include <span>

#include "hostapi/calls.h"
#include "hostapi/ids.h"
#include "hostapi/values.h"
#include "core/mvdefaults.h"
#include "core/mvdrawkit.h"
#include "core/mvids.h"
#include "core/mvregister.h"
#include "core/mvsettings.h"

// ===== 0. The settings row ==================================================

namespace {

using namespace settingsrows;

/// Value sets of the fitting settings.
constexpr int32_t kFitKindLast = FitKindTorus;
constexpr int32_t kSphereTypeFirstFit = 2531;
constexpr int32_t kSphereTypeLastFit = 2536;
constexpr double kFitPi = 3.141592653589793;
constexpr double kFitTwoPi = 6.283185307179586;

constexpr DefaultsKey FitAxisKey(int32_t key, int32_t factory) { return IntKey(key, factory, FitAxisX, FitAxisZ); }
constexpr DefaultsKey FitOrientKey(int32_t key) { return IntKey(key, FitOrientY1, FitOrientY1, FitOrientZ2); }
constexpr DefaultsKey FitSegKey(int32_t key, int32_t factory) { return IntKey(key, factory, kMinSegments); }
constexpr DefaultsKey FitSizeKey(int32_t key, double factory) {
  return RealKey(key, factory, Rule::NonNegativeFinite);
}
constexpr DefaultsKey FitAngleKey(int32_t key, double factory) { return RealKey(key, factory, Rule::Finite); }

/// "PriFit.dat": the 83 keys in file order, no common group.
constexpr DefaultsKey kFitKeys[] = {
    IntKey(FitPrimitiveKind, FitKindCube, FitKindCube, kFitKindLast),
    // cube
    FitSegKey(2522, 1), FitSegKey(2523, 1), FitSegKey(2524, 1), FitSizeKey(2526, 40.0), FitSegKey(2527, 5),
    // sphere
    FitSegKey(2529, 24), IntKey(2530, kSphereTypeFirstFit, kSphereTypeFirstFit, kSphereTypeLastFit),
    FitAxisKey(2537, FitAxisX),
    // cone
    FitSizeKey(2543, 0.0), FitSegKey(2544, 1), FitSegKey(2545, 24), FitOrientKey(2546), BoolKey(2556, true),
    FitSegKey(2557, 1), FitSegKey(2558, 1), FitSizeKey(2561, 50.0), FitSizeKey(2562, 50.0),
    FitSizeKey(2563, 50.0), FitSizeKey(2564, 50.0), FitAngleKey(2567, 0.0), FitAngleKey(2568, kFitTwoPi),
    FitSizeKey(2570, 10.0), FitAxisKey(2553, FitAxisX), FitAxisKey(2554, FitAxisY),
    // cylinder
    FitSegKey(2573, 1), FitSegKey(2574, 24), FitOrientKey(2575), BoolKey(2583, true), FitSegKey(2584, 1),
    FitSegKey(2586, 5), FitSizeKey(2587, 20.0), FitAngleKey(2590, 0.0), BoolKey(2589, false),
    FitAngleKey(2591, kFitPi), FitSizeKey(2593, 10.0), FitAxisKey(2594, FitAxisX), FitAxisKey(2595, FitAxisY),
    BoolKey(2585, false), BoolKey(2592, false),
    // pyramid
    FitSegKey(2597, 1), FitOrientKey(2598),
    // capsule
    FitSegKey(2601, 8), FitSegKey(2602, 8), FitSegKey(2603, 24), FitOrientKey(2604), FitAngleKey(2607, 0.0),
    FitAngleKey(2608, kFitPi), FitSizeKey(2610, 10.0), FitAxisKey(2611, FitAxisX), FitAxisKey(2612, FitAxisY),
    // oil tank
    FitSegKey(2615, 8), FitSizeKey(2616, 25.0), FitSegKey(2617, 8), FitSegKey(2618, 24), FitOrientKey(2619),
    FitAngleKey(2622, 0.0), FitAngleKey(2623, kFitPi), FitSizeKey(2625, 10.0), FitAxisKey(2626, FitAxisX),
    FitAxisKey(2627, FitAxisY),
    // tube
    FitSizeKey(2631, 50.0), FitSegKey(2632, 24), FitSegKey(2633, 1), FitSegKey(2634, 1), FitOrientKey(2635),
    FitSegKey(2637, 8), FitSizeKey(2638, 20.0), FitAngleKey(2641, 0.0), FitAngleKey(2642, kFitPi),
    FitSizeKey(2644, 10.0), IntKey(2645, FitRadiusOutside, FitRadiusInside, FitRadiusOutside),
    FitAxisKey(2646, FitAxisX), FitAxisKey(2647, FitAxisY),
    // torus
    FitSegKey(2650, 24), FitSizeKey(2651, 30.0), FitSegKey(2652, 12), FitOrientKey(2653),
    FitAngleKey(2656, 0.0), FitAngleKey(2657, kFitPi), FitSizeKey(2659, 10.0),
    IntKey(2660, FitRadiusCentre, FitRadiusInside, FitRadiusOutside), FitAxisKey(2664, FitAxisY),
};
static_assert(std::size(kFitKeys) == 83, "PriFit.dat holds 83 keys besides its version");

/// Only the defaults file of this row is used: the fitting tool has its
/// own panel and no "Set As Default".
constexpr ToolSettingsTraits kPrimitiveFit = {
    .presetGroup = 0,
    .anchors = {},
    .extraEnabling = {},
    .angleStepNeedsLongClicks = false,
    .setDefaultLabel = "",
    .defaults = {.fileName = "PriFit.dat", .ownKeys = kFitKeys, .tailKeys = {}, .hasCommonGroup = false},
};

}  // namespace

const ToolSettingsTraits& PrimitiveFitSettingsRow() { return kPrimitiveFit; }

// ===== 1. The primitive kinds ===============================================

namespace {

constexpr ToolIdentity kIdentity = {{PluginId_PrimitiveFit, StrNamePrimitiveFit, "MVprifit.tif", {}},
                                    "PriFitting_Des"};

/// How a setting reaches the primitive's parameter.
enum class Copy : uint8_t {
  Int,
  Real,
  Bool,
  BoolAsInt,    ///< the sweep switches of capsule, oil tank, tube and torus: 0 or 1
  IntIfFlag,    ///< written only while the bool setting `flag` is on
  RealIfFlag,
  SphereType,   ///< 2531..2536 as 0..5; any other value leaves it unwritten
};

struct FitParam {
  int32_t setting;
  int32_t hostParam;
  Copy how;
  int32_t flag = 0;
};

/// How the record's half-extents become the primitive's size.
enum class FitSize : uint8_t {
  Box,           ///< sizeParam := the full box (cube, pyramid); no stretch
  Sphere,        ///< sizeParam := r; stretch divisors (r, r, r)
  RadiusHeight,  ///< sizeParam := r, heightParam := 2e; divisors e along the height, r across it
  Tube,          ///< the two tube radii from r and the thickness, height 2e; divisors as RadiusHeight
  Torus,         ///< the ring radius from r and the pipe radius; no stretch
};

struct FitKindRow {
  int32_t value;        ///< FitPrimitiveKind
  int32_t hostType;
  int32_t group;        ///< description group shown for the kind
  bool smoothing;       ///< gets a smoothing tag
  FitSize size;
  int32_t radiusAxis;   ///< setting: FitSizeAxis of r (0: none)
  int32_t heightAxis;   ///< setting: FitSizeAxis of e (0: none)
  int32_t orientation;  ///< setting: FitOrientation (0: none)
  int32_t sizeParam;
  int32_t heightParam;
  std::span<const FitParam> params;
};

constexpr int32_t kSphereTypeFirst = 2531;
constexpr int32_t kSphereTypeLast = 2536;
constexpr int32_t kTubeThickness = 2631;
constexpr int32_t kTubeRadiusMode = 2645;
constexpr int32_t kTorusPipeRadius = 2651;
constexpr int32_t kTorusRadiusMode = 2660;
/// The sweep group: the same five host parameters on six kinds.
constexpr int32_t kSweepOn = 1200, kSweepFrom = 1201, kSweepTo = 1202, kSweepRegular = 1203, kSweepWidth = 1204;

constexpr FitParam kCubeParams[] = {
    {2522, Cube_SegmentsX, Copy::Int}, {2523, Cube_SegmentsY, Copy::Int}, {2524, Cube_SegmentsZ, Copy::Int},
    {2525, 1107, Copy::Bool},          {2526, 1105, Copy::RealIfFlag, 2525},
    {2527, 1106, Copy::IntIfFlag, 2525},
};
constexpr FitParam kSphereParams[] = {
    {2529, Sphere_Segments, Copy::Int},
    {2530, Sphere_Type, Copy::SphereType},
};
constexpr FitParam kConeParams[] = {
    {2543, Cone_TopRadius, Copy::Real},    {2544, Cone_HeightSegments, Copy::Int},
    {2545, Cone_RotationSegments, Copy::Int}, {2556, Cone_Caps, Copy::Bool},
    {2557, 1134, Copy::Int},               {2558, 1141, Copy::Int},
    {2559, 1142, Copy::Bool},              {2560, 1143, Copy::Bool},
    {2561, 1137, Copy::Real},              {2562, 1138, Copy::Real},
    {2563, 1139, Copy::Real},              {2564, 1140, Copy::Real},
    {2566, kSweepOn, Copy::Bool},          {2567, kSweepFrom, Copy::Real},
    {2568, kSweepTo, Copy::Real},          {2569, kSweepRegular, Copy::Bool},
    {2570, kSweepWidth, Copy::Real},
};
constexpr FitParam kCylinderParams[] = {
    {2573, Cylinder_HeightSegments, Copy::Int}, {2574, Cylinder_RotationSegments, Copy::Int},
    {2583, Cylinder_Caps, Copy::Bool},          {2584, 5007, Copy::Int},
    {2585, 5002, Copy::Bool},                   {2586, 5003, Copy::Int},
    {2587, 5004, Copy::Real},                   {2589, kSweepOn, Copy::Bool},
    {2590, kSweepFrom, Copy::Real},             {2591, kSweepTo, Copy::Real},
    {2592, kSweepRegular, Copy::Bool},          {2593, kSweepWidth, Copy::Real},
};
constexpr FitParam kPyramidParams[] = {{2597, Pyramid_Segments, Copy::Int}};
constexpr FitParam kCapsuleParams[] = {
    {2601, Capsule_Segments1, Copy::Int}, {2602, Capsule_Segments2, Copy::Int},
    {2603, Capsule_Segments3, Copy::Int}, {2606, kSweepOn, Copy::BoolAsInt},
    {2607, kSweepFrom, Copy::Real},       {2608, kSweepTo, Copy::Real},
    {2609, kSweepRegular, Copy::Bool},    {2610, kSweepWidth, Copy::Real},
};
constexpr FitParam kOilTankParams[] = {
    {2615, OilTank_Segments1, Copy::Int}, {2616, OilTank_CapHeight, Copy::Real},
    {2617, OilTank_Segments2, Copy::Int}, {2618, OilTank_Segments3, Copy::Int},
    {2621, kSweepOn, Copy::BoolAsInt},    {2622, kSweepFrom, Copy::Real},
    {2623, kSweepTo, Copy::Real},         {2624, kSweepRegular, Copy::Bool},
    {2625, kSweepWidth, Copy::Real},
};
constexpr FitParam kTubeParams[] = {
    {2632, Tube_Segments3, Copy::Int},  {2633, Tube_Segments2, Copy::Int}, {2634, Tube_Segments1, Copy::Int},
    {2636, 1177, Copy::Bool},           {2637, 1178, Copy::Int},           {2638, 1179, Copy::Real},
    {2640, kSweepOn, Copy::BoolAsInt},  {2641, kSweepFrom, Copy::Real},    {2642, kSweepTo, Copy::Real},
    {2643, kSweepRegular, Copy::Bool},  {2644, kSweepWidth, Copy::Real},
};
constexpr FitParam kTorusParams[] = {
    {kTorusPipeRadius, Torus_PipeRadius, Copy::Real}, {2650, Torus_SegmentsA, Copy::Int},
    {2652, Torus_SegmentsB, Copy::Int},               {2655, kSweepOn, Copy::BoolAsInt},
    {2656, kSweepFrom, Copy::Real},                   {2657, kSweepTo, Copy::Real},
    {2658, kSweepRegular, Copy::Bool},                {2659, kSweepWidth, Copy::Real},
};

using hostapi::HostObj_Capsule, hostapi::HostObj_Cone, hostapi::HostObj_Cube, hostapi::HostObj_Cylinder,
    hostapi::HostObj_OilTank, hostapi::HostObj_Pyramid, hostapi::HostObj_Sphere, hostapi::HostObj_Torus,
    hostapi::HostObj_Tube;

constexpr FitKindRow kKinds[] = {
    {FitKindCube, HostObj_Cube, 2521, true, FitSize::Box, 0, 0, 0, Cube_Size, 0, kCubeParams},
    {FitKindSphere, HostObj_Sphere, 2528, true, FitSize::Sphere, 2537, 0, 0, Sphere_Radius, 0, kSphereParams},
    {FitKindCone, HostObj_Cone, 2541, true, FitSize::RadiusHeight, 2553, 2554, 2546, Cone_BottomRadius,
     Cone_Height, kConeParams},
    {FitKindCylinder, HostObj_Cylinder, 2571, true, FitSize::RadiusHeight, 2594, 2595, 2575, Cylinder_Radius,
     Cylinder_Height, kCylinderParams},
    {FitKindPyramid, HostObj_Pyramid, 2596, false, FitSize::Box, 0, 0, 2598, Pyramid_Size, 0, kPyramidParams},
    {FitKindCapsule, HostObj_Capsule, 2599, true, FitSize::RadiusHeight, 2611, 2612, 2604, Capsule_Radius,
     Capsule_Height, kCapsuleParams},
    {FitKindOilTank, HostObj_OilTank, 2613, true, FitSize::RadiusHeight, 2626, 2627, 2619, OilTank_Radius,
     OilTank_Height, kOilTankParams},
    {FitKindTube, HostObj_Tube, 2628, true, FitSize::Tube, 2646, 2647, 2635, Tube_Radius1, Tube_Height,
     kTubeParams},
    {FitKindTorus, HostObj_Torus, 2648, true, FitSize::Torus, 2664, 0, 2653, Torus_RingRadius, 0, kTorusParams},
};

/// The row of a FitPrimitiveKind value; null for the values without a
/// primitive (2509-2511, 2515, anything outside 2505-2517).
const FitKindRow* KindRow(int32_t kind) {
  for (const FitKindRow& row : kKinds)
    if (row.value == kind) return &row;
  return nullptr;
}

int32_t KindOf(const HSettings* settings) { return Cfg_GetInt(settings, FitPrimitiveKind, 0); }

// ===== 2. One record's primitive ============================================

/// FitOrientation values and what they write to Primitive_Orientation.
struct OrientationRow {
  int32_t value;
  int32_t hostOrientation;
  int32_t heightAxis;  ///< the height axis message 17 sets for it, which is also the
                       ///< primitive's own axis its host orientation lays the height along
};
constexpr OrientationRow kOrientations[] = {
    {FitOrientY1, 2, FitAxisY}, {FitOrientY2, 3, FitAxisY}, {FitOrientX1, 0, FitAxisX},
    {FitOrientX2, 1, FitAxisX}, {FitOrientZ1, 4, FitAxisZ}, {FitOrientZ2, 5, FitAxisZ},
};
const OrientationRow* Orientation(int32_t value) {
  for (const OrientationRow& row : kOrientations)
    if (row.value == value) return &row;
  return nullptr;
}

/// ext(A): the half-extent a FitSizeAxis value picks; 0 for any other value.
double Extent(const Vector3& h, int32_t axis) {
  switch (axis) {
    case FitAxisX: return h.x;
    case FitAxisY: return h.y;
    case FitAxisZ: return h.z;
    default: return 0.0;
  }
}

/// The stretch divisors of a kind with a radius r and a height 2e, along
/// the primitive's own x, y and z: e on the axis its orientation lays the
/// height along, r on the other two. An orientation outside the value set
/// writes nothing, and the host's primitive then stands on y.
Vector3 RadiusHeightDivisors(double r, double e, const OrientationRow* orientation) {
  switch (orientation != nullptr ? orientation->heightAxis : FitAxisY) {
    case FitAxisX: return {e, r, r};
    case FitAxisZ: return {r, r, e};
    default: return {r, e, r};
  }
}

/// The parameters of a record's primitive into `target`; answers the
/// stretch divisors along the primitive's own axes (none for the kinds
/// without stretch).
std::optional<Vector3> WriteFitParams(HSettings* target, const HSettings* settings, const FitKindRow& row,
                                      const Vector3& h) {
  const auto setting = [&](int32_t id) { return Cfg_GetInt(settings, id, 0); };
  const double r = row.radiusAxis != 0 ? Extent(h, setting(row.radiusAxis)) : 0.0;
  const double e = row.heightAxis != 0 ? Extent(h, setting(row.heightAxis)) : 0.0;
  const OrientationRow* orientation = row.orientation != 0 ? Orientation(setting(row.orientation)) : nullptr;
  std::optional<Vector3> divisors;
  switch (row.size) {
    case FitSize::Box:
      Cfg_SetVector(target, row.sizeParam, HVec3{2 * h.x, 2 * h.y, 2 * h.z});
      break;
    case FitSize::Sphere:
      Cfg_SetFloat(target, row.sizeParam, r);
      divisors = Vector3{r, r, r};
      break;
    case FitSize::RadiusHeight:
      Cfg_SetFloat(target, row.sizeParam, r);
      Cfg_SetFloat(target, row.heightParam, 2 * e);
      divisors = RadiusHeightDivisors(r, e, orientation);
      break;
    case FitSize::Tube: {
      const double t = Cfg_GetFloat(settings, kTubeThickness, 0.0);
      double outer = 0.0, inner = 0.0;
      switch (setting(kTubeRadiusMode)) {
        case FitRadiusInside: outer = r + t; inner = r; break;
        case FitRadiusOutside: outer = r; inner = r - t; break;
        default: break;  // no radius rule: both 0
      }
      // A wall thicker than the radius would give a negative radius.
      Cfg_SetFloat(target, Tube_Radius1, std::max(outer, 0.0));
      Cfg_SetFloat(target, Tube_Radius2, std::max(inner, 0.0));
      Cfg_SetFloat(target, row.heightParam, 2 * e);
      divisors = RadiusHeightDivisors(r, e, orientation);
      break;
    }
    case FitSize::Torus: {
      const double p = Cfg_GetFloat(settings, kTorusPipeRadius, 0.0);
      const int32_t mode = setting(kTorusRadiusMode);
      const double ring = mode == FitRadiusInside ? r - p : mode == FitRadiusOutside ? r + p : r;
      Cfg_SetFloat(target, row.sizeParam, std::max(ring, 0.0));
      break;
    }
  }
  for (const FitParam& p : row.params) {
    switch (p.how) {
      case Copy::Int: Cfg_SetInt(target, p.hostParam, setting(p.setting)); break;
      case Copy::Real: Cfg_SetFloat(target, p.hostParam, Cfg_GetFloat(settings, p.setting, 0.0)); break;
      case Copy::Bool: Cfg_SetBool(target, p.hostParam, Cfg_GetBool(settings, p.setting, false)); break;
      case Copy::BoolAsInt: Cfg_SetInt(target, p.hostParam, Cfg_GetBool(settings, p.setting, false) ? 1 : 0); break;
      case Copy::IntIfFlag:
        if (Cfg_GetBool(settings, p.flag, false)) Cfg_SetInt(target, p.hostParam, setting(p.setting));
        break;
      case Copy::RealIfFlag:
        if (Cfg_GetBool(settings, p.flag, false))
          Cfg_SetFloat(target, p.hostParam, Cfg_GetFloat(settings, p.setting, 0.0));
        break;
      case Copy::SphereType: {
        const int32_t v = setting(p.setting);
        if (v >= kSphereTypeFirst && v <= kSphereTypeLast) Cfg_SetInt(target, p.hostParam, v - kSphereTypeFirst);
        break;
      }
    }
  }
  if (orientation != nullptr) Cfg_SetInt(target, Primitive_Orientation, orientation->hostOrientation);
  return divisors;
}

/// The primitive's global matrix: the record's frame, or with FitStretch
/// and stretch divisors the frame with each of its own axes scaled by
/// half-extent / divisor along it. The half-extents lie along the source's
/// own axes, so the frame's axes are scaled as they are, turn, uneven
/// scale and mirroring kept: the primitive fills the box on any frame, not
/// only on one that stands unturned and unscaled in the world. A divisor of
/// 0 (a flat source) scales that axis by 1. The preview draws with this
/// matrix too.
Matrix4x3 FitMatrix(const FitRecord& record, const std::optional<Vector3>& divisors, const HSettings* settings) {
  if (!divisors || !Cfg_GetBool(settings, FitStretch, false)) return record.frame;
  const auto ratio = [](double h, double d) { return d != 0.0 && std::isfinite(h / d) ? h / d : 1.0; };
  const Vector3& h = record.halfExtent;
  Matrix4x3 m = record.frame;
  m.v1 = m.v1 * ratio(h.x, divisors->x);
  m.v2 = m.v2 * ratio(h.y, divisors->y);
  m.v3 = m.v3 * ratio(h.z, divisors->z);
  return m;
}

HNode* ResolveSource(HDoc* doc, const FitRecord& record) {
  constexpr int32_t kResolveFlags = 0;
  if (record.source == nullptr || doc == nullptr) return nullptr;
  return static_cast<HNode*>(Link_Resolve(record.source, doc, kResolveFlags));
}

}  // namespace

// ===== 3. Tool object =======================================================

MVpri::MVpri() : OwnToolBase(kIdentity) {}

MVpri::~MVpri() { ReleaseFitList(); }

bool MVpri::RegisterTool() {
  return RegisterToolPlugin(kIdentity.registration, []() -> DescriptionToolData* { return HOSTAPI_NEW MVpri(); });
}

void MVpri::ReleaseFitList() {
  if (FitList_ == nullptr) return;
  for (int32_t i = 0; i < FitRecordCount_; ++i)
    if (FitList_[i].source != nullptr) Link_Free(&FitList_[i].source);
  void* block = FitList_;
  Mem_FreeAndClear(&block);
  FitList_ = nullptr;
}

void MVpri::ClearFitList() {
  ReleaseFitList();
  FitListReady_ = 0;
  FitRecordCount_ = 0;
  FitGatheredKind_ = 0;
  Sys_PostUpdate(UpdateEventFlags);
}

bool MVpri::ActivateStep(HDoc*, HSettings* settings) {
  // The tool needs no document and no snap settings to become active; the
  // panel starts from the defaults file each time.
  ClearFitList();
  if (const ToolSettingsTraits* traits = SettingsTraitsFor(PluginId_PrimitiveFit))
    LoadToolDefaults(*traits, settings);
  return true;
}

void MVpri::DeactivateStep(HDoc* doc, HSettings* settings) {
  if (doc != nullptr) ClearFitList();
  DescriptionToolData::OnToolDeactivate(doc, settings);
}

MVpri::PressAdmission MVpri::AdmitPress(HDoc*, HSettings*, HView*, const PressInput&) {
  return PressAdmission::Taken();
}

bool MVpri::PressStep(HDoc*, HSettings*, HView*, HWindow*, const HSettings*, const PressInput&, bool) {
  Sys_PostUpdate(UpdateEventFlags);
  return true;
}

std::unique_ptr<ToolContractBase::HoverTake> MVpri::KeepHoverTake() const {
  class ListTake final : public HoverTake {
   public:
    explicit ListTake(const MVpri& tool) : tool_(tool), list_(tool.FitList_), ready_(tool.FitListReady_) {}
    bool Unchanged() const override { return tool_.FitList_ == list_ && tool_.FitListReady_ == ready_; }

   private:
    const MVpri& tool_;
    const FitRecord* list_;
    int32_t ready_;
  };
  return std::make_unique<ListTake>(*this);
}

bool MVpri::KeyStep(HDoc*, HSettings*, HView*, HWindow*, const HSettings*) {
  // No key does anything here, the cancel key included.
  return false;
}

void MVpri::InitToolDefaults(HDoc* doc, HSettings* settings) {
  const ToolSettingsTraits* traits = SettingsTraitsFor(PluginId_PrimitiveFit);
  if (traits != nullptr && settings != nullptr) {
    EnsureDefaultsFolder(doc, settings, traits->defaults.fileName);
    LoadToolDefaults(*traits, settings);
  }
  DescriptionToolData::InitToolDefaults(doc, settings);
}

// ===== 4. Gathering =========================================================

namespace {

constexpr int32_t kActiveObjectsAll = 0;
constexpr int32_t kActiveObjectsTopmost = 1;

/// frame := the object's global matrix with its offset moved to the local
/// point c.
Matrix4x3 FrameAt(HNode* object, const Vector3& c) {
  Matrix4x3 frame = FromHost(Obj_GetGlobalMatrix(object));
  frame.off = ApplyToPoint(frame, c);
  return frame;
}

bool FillFitRecordFromObject(FitRecord& record, HNode* object) {
  if (object == nullptr) return false;
  const Vector3 c = FromHost(Obj_BoundsCenter(object));
  record.halfExtent = FromHost(Obj_BoundsRadius(object));
  record.frame = FrameAt(object, c);
  record.source = Link_New();
  if (record.source != nullptr) Link_Set(record.source, reinterpret_cast<HElement*>(object));
  return record.source != nullptr;
}

bool FillFitRecordFromPoints(FitRecord& record, HNode* object) {
  if (object == nullptr) return false;
  HSelection* selection = Obj_NgonDataOf(object);
  const int32_t selected = selection != nullptr ? NgonData_IsValid(selection) : 0;
  if (selected <= 0) {
    record.halfExtent = {};
    return true;  // an empty record: no source
  }
  const auto* points = static_cast<const Vector3*>(Obj_ElementDataRead(object, ElementKind_Points));
  const int32_t count = Obj_ElementCount(object, ElementKind_Points);
  if (points == nullptr) return false;
  // Seed with the first selected point, then widen over the runs.
  Vector3 lo, hi;
  for (int32_t i = 0; i < count; ++i) {
    if (NgonData_IsSelected(selection, i)) {
      lo = hi = points[i];
      break;
    }
  }
  int32_t run = 0, first = 0, last = 0;
  while (NgonData_NextEdge(selection, &run, count, &first, &last)) {
    for (int32_t i = first; i <= last && i < count; ++i) {
      const Vector3& p = points[i];
      lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
      hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
  }
  record.halfExtent = (hi - lo) * 0.5;
  record.frame = FrameAt(object, (lo + hi) * 0.5);
  record.source = Link_New();
  if (record.source != nullptr) Link_Set(record.source, reinterpret_cast<HElement*>(object));
  return record.source != nullptr;
}

/// Turns the object's selected edges (1) or polygons (2) into its point
/// selection with the host's convert-selection command.
bool ConvertToPoints(HNode* object, int32_t from) {
  hostapi::Settings options;
  Cfg_SetInt(options.get(), ConvertSelFromKey, from);
  Cfg_SetInt(options.get(), ConvertSelToKey, SelectionKind_Points);
  HCommandRecord record{};
  record.command = HostCmd_ConvertSelection;
  record.object = object;
  record.options = options.get();
  const bool ok = Sys_RunObjectCommand(&record);
  if (record.result != nullptr) Cmd_FreeResult(&record.result);
  return ok;
}

}  // namespace

bool MVpri::GatherFitTargets(HDoc* doc, const HSettings* settings) {
  FitListReady_ = 0;
  if (doc == nullptr) return false;
  const HostArray objects;
  if (objects.get() == nullptr) return false;
  Doc_MakeSelected(doc, objects.get(), kActiveObjectsAll);
  const int32_t count = Arr_Count(objects.get());
  if (count <= 0) return false;

  ReleaseFitList();
  FitRecordCount_ = 0;
  void* block = Mem_AllocTracked(sizeof(FitRecord) * static_cast<size_t>(count), __FILE__, __LINE__);
  if (block == nullptr) return false;
  FitList_ = static_cast<FitRecord*>(block);
  for (int32_t i = 0; i < count; ++i) new (&FitList_[i]) FitRecord{};
  FitRecordCount_ = count;

  const int32_t mode = Doc_GetEditMode(doc);
  const bool elements = mode == EditMode_Points || mode == EditMode_Edges || mode == EditMode_Polygons;
  for (int32_t i = 0; i < count; ++i) {
    HNode* object = Arr_At(objects.get(), i);
    if (!elements) {
      if (!FillFitRecordFromObject(FitList_[i], object)) return false;
      continue;
    }
    if (mode == EditMode_Edges && !ConvertToPoints(object, SelectionKind_Edges)) return false;
    if (mode == EditMode_Polygons && !ConvertToPoints(object, SelectionKind_Polygons)) return false;
    if (!FillFitRecordFromPoints(FitList_[i], object)) return false;
  }
  FitListReady_ = 1;
  FitGatheredKind_ = KindOf(settings);
  Sys_RedrawViews(ToolRedrawFlags, 0);
  return true;
}

// ===== 5. Creation ==========================================================

namespace {

constexpr int32_t kAddFlags = 0;
constexpr int32_t kActiveBit = 2;

/// The source's carried-over data tag (5616), copied into a new tag of the
/// primitive when the source has one with data.
void CopyCarriedOverTag(HNode* source, HNode* primitive) {
  HNode* tag = Obj_FindTag(source, hostapi::HostTag_VariableData);
  if (tag == nullptr) return;
  int32_t size = 0;
  const void* data = TagData_Get(tag, &size);
  if (data == nullptr) return;
  if (HNode* copy = Obj_CreateAttachedTag(primitive, hostapi::HostTag_VariableData)) TagData_Set(copy, data, size);
}

/// The source's children move under the primitive, keeping their place in
/// the world and their order: each goes in after the one moved before it
/// (inserting each first would turn the list over).
void AdoptChildren(HDoc* doc, HNode* source, HNode* primitive) {
  HNode* previous = nullptr;
  while (HNode* child = Node_FirstChild(source)) {
    const HMat world = Obj_GetGlobalMatrix(child);
    Node_Remove(child);
    Doc_AddObject(doc, child, primitive, previous, kAddFlags);
    Obj_SetGlobalMatrix(child, &world);
    previous = child;
  }
}

}  // namespace

bool MVpri::CreateFittedPrimitives(HDoc* doc, const HSettings* settings) {
  if (doc == nullptr || FitRecordCount_ == 0 || FitListReady_ == 0) return false;
  const FitKindRow* row = KindRow(KindOf(settings));
  const bool replace = Cfg_GetBool(settings, FitReplaceSource, false);
  for (int32_t i = 0; row != nullptr && i < FitRecordCount_; ++i) {
    const FitRecord& record = FitList_[i];
    // An empty record, or one whose source is gone, makes nothing.
    HNode* source = ResolveSource(doc, record);
    if (source == nullptr) continue;
    HNode* primitive = Obj_New(row->hostType);
    if (primitive == nullptr) continue;
    const std::optional<Vector3> divisors = WriteFitParams(Node_GetSettings(primitive), settings, *row,
                                                           record.halfExtent);
    if (row->smoothing) {
      HNode* smoothing = Tag_New(hostapi::HostTag_Smoothing);
      if (smoothing == nullptr) {
        // Not inserted: ours to free. The primitives made so far stay.
        Node_FreeAndClear(&primitive);
        return false;
      }
      HSettings* tagSettings = Node_GetSettings(smoothing);
      Cfg_SetBool(tagSettings, SmoothingTag_Enable, true);
      Cfg_SetBool(tagSettings, SmoothingTag_AngleLimit, false);
      Obj_AttachTag(primitive, smoothing, nullptr);
    }
    const HMat global = ToHost(FitMatrix(record, divisors, settings));
    Doc_RecordUndo(doc, UndoKind_NewElement, primitive);
    Node_InsertBefore(primitive, source);
    Obj_SetGlobalMatrix(primitive, &global);
    AssignToolLayer(doc, settings, primitive);

    hostapi::Text sourceName;
    Node_GetName(source, sourceName.get());
    if (!replace) {
      CopyCarriedOverTag(source, primitive);
      hostapi::Text name("#");
      Txt_Insert(name.get(), name.length(), sourceName.get());
      Node_SetName(primitive, name.get());
      Node_SetBits(primitive, Node_GetBits(primitive) | kActiveBit);
      Node_SetBits(source, Node_GetBits(source) & ~kActiveBit);
      continue;
    }
    Doc_RecordUndo(doc, UndoKind_Replace, source);
    Node_SetName(primitive, sourceName.get());
    if (HNode* layer = Node_GetLayer(source, doc)) Node_AssignLayer(primitive, layer);
    CopyCarriedOverTag(source, primitive);
    if (Obj_Call1264(source, source)) AdoptChildren(doc, source, primitive);
    // The undo step holds the source as it was; the element taken out of
    // the document belongs to no one else and is freed, not left behind.
    Node_Remove(source);
    Node_FreeAndClear(&source);
    Node_SetBits(primitive, Node_GetBits(primitive) | kActiveBit);
  }
  ReleaseFitList();
  Sys_PostUpdate(UpdateEventFlags);
  FitListReady_ = 0;
  FitRecordCount_ = 0;
  FitGatheredKind_ = 0;
  Sys_PostUpdate(UpdateEventFlags);
  return true;
}

// ===== 6. Preview and hover =================================================

int32_t MVpri::DrawStep(HDoc* doc, HSettings* settings, HView* view, HDrawCtx* ctx, void*, int32_t flags) {
  using namespace drawkit;
  if ((flags & DrawFlagsNeedTool) == 0) return 0;
  if (FitListReady_ == 0 || view == nullptr) return DrawAnswerDone;
  const FitKindRow* row = KindRow(KindOf(settings));
  constexpr double kPreviewDetail = 1.0;
  constexpr int32_t kMeshBuildFlags = 0;
  const bool seeThrough = Cfg_GetBool(settings, ToolPreviewSeeThrough, false);
  for (int32_t i = 0; i < FitRecordCount_; ++i) {
    const FitRecord& record = FitList_[i];
    if (ResolveSource(doc, record) == nullptr) continue;
    if (row == nullptr) return 0;
    hostapi::Settings params;
    const std::optional<Vector3> divisors = WriteFitParams(params.get(), settings, *row, record.halfExtent);
    HNode* mesh = Obj_BuildPrimitiveMesh(nullptr, row->hostType, params.get(), kPreviewDetail, kMeshBuildFlags,
                                         nullptr);
    if (mesh == nullptr) return 0;
    const HMat global = ToHost(FitMatrix(record, divisors, settings));
    Obj_SetGlobalMatrix(mesh, &global);
    const bool drawn = View_DrawPolygonObject(view, ctx, mesh, seeThrough ? DrawPolygon_SeeThrough : DrawPolygon_Solid,
                                              0, nullptr, ToHost(Green));
    Node_FreeAndClear(&mesh);
    if (!drawn) return 0;
    DrawParamInt(view, DrawParamLineMode, LineModeNormal);
  }
  return DrawAnswerDone;
}

bool MVpri::HoverStep(HDoc* doc, HSettings*, HView*, double, double, HSettings* info) {
  drawkit::HoverStatus(info);
  if (doc == nullptr) return false;
  const HostArray objects;
  if (objects.get() == nullptr) return false;
  Doc_MakeSelected(doc, objects.get(), kActiveObjectsTopmost);
  // Nothing active any more: the list has nothing to fit.
  if (Arr_Count(objects.get()) == 0) {
    FitListReady_ = 0;
    ReleaseFitList();
  }
  return true;
}

// ===== 7. Panel =============================================================

namespace {

/// Elements hidden whatever the kind: the height axes that message 17
/// derives, and the torus's radius axis.
constexpr int32_t kAlwaysHidden[] = {2554, 2595, 2612, 2627, 2647, 2664};

/// Kinds whose primitive can be stretched to the record's box.
constexpr int32_t kStretchableKinds[] = {FitKindSphere, FitKindCone,    FitKindCylinder,
                                         FitKindCapsule, FitKindOilTank, FitKindTube};

/// One enabling rule: the parameter is enabled while the bool setting
/// `a` is on, and `b` too (0: no second condition); with `either`, while
/// a or b is on.
struct FitEnableRule {
  int32_t id;
  int32_t a;
  int32_t b = 0;
  bool either = false;
};
constexpr FitEnableRule kEnableRules[] = {
    {2526, 2525}, {2527, 2525},
    {2558, 2559, 2560, true}, {2561, 2559}, {2563, 2559}, {2562, 2560}, {2564, 2560},
    {2584, 2583}, {2585, 2583}, {2586, 2583, 2585}, {2587, 2583, 2585},
    {2637, 2636}, {2638, 2636},
};
/// The sweep groups (switch, from, to, regular, width): from, to and
/// regular need the switch; the width needs the switch and regular.
constexpr int32_t kSweepGroups[][5] = {
    {2566, 2567, 2568, 2569, 2570}, {2589, 2590, 2591, 2592, 2593}, {2606, 2607, 2608, 2609, 2610},
    {2621, 2622, 2623, 2624, 2625}, {2640, 2641, 2642, 2643, 2644}, {2655, 2656, 2657, 2658, 2659},
};

/// Orientation -> derived height axis, in the order message 17 updates them.
constexpr int32_t kHeightAxisPairs[][2] = {{2575, 2595}, {2546, 2554}, {2604, 2612}, {2619, 2627}, {2635, 2647}};

}  // namespace

bool MVpri::BuildToolDescription(HDoc* doc, HSettings* settings, HDescription* description, int32_t& flags) {
  if (description == nullptr) return false;
  const hostapi::Text symbol(Identity().resourceSymbol);
  if (!Desc_ReadResourceNamed(description, symbol.get())) return false;
  const int32_t kind = KindOf(settings);
  // Exactly the chosen kind's group shows; a kind without one shows none.
  for (const FitKindRow& row : kKinds) SetDescriptionHidden(description, row.group, row.value != kind);
  for (int32_t id : kAlwaysHidden) SetDescriptionHidden(description, id, true);
  flags |= DescFlagsLoaded | DescFlagsAdjusted;
  return DescriptionToolData::BuildToolDescription(doc, settings, description, flags);
}

bool MVpri::IsToolParameterEnabled(HDoc* doc, HSettings* settings, const HDescId* id, const HVariant* data,
                                   const HSettings* itemDesc) {
  if (doc == nullptr || settings == nullptr || id == nullptr) return false;
  const int32_t param = Desc_FirstLevelId(id);
  const auto on = [&](int32_t flag) { return Cfg_GetBool(settings, flag, false); };
  if (param == FitCreateButton) return FitListReady_ != 0;
  if (param == FitGatherButton) return FitListReady_ == 0;
  if (param == FitStretch) {
    const int32_t kind = KindOf(settings);
    return std::find(std::begin(kStretchableKinds), std::end(kStretchableKinds), kind) !=
           std::end(kStretchableKinds);
  }
  for (const FitEnableRule& rule : kEnableRules) {
    if (rule.id != param) continue;
    if (rule.either) return on(rule.a) || on(rule.b);
    return on(rule.a) && (rule.b == 0 || on(rule.b));
  }
  for (const auto& g : kSweepGroups) {
    if (param == g[1] || param == g[2] || param == g[3]) return on(g[0]);
    if (param == g[4]) return on(g[0]) && on(g[3]);
  }
  return DescriptionToolData::IsToolParameterEnabled(doc, settings, id, data, itemDesc);
}

bool MVpri::MessageStep(HDoc* doc, HSettings* settings, int32_t type, void* data) {
  switch (type) {
    case hostapi::MsgValidateSettings:
      // Every pair follows its orientation, whatever the chosen kind.
      for (const auto& pair : kHeightAxisPairs)
        if (const OrientationRow* o = Orientation(Cfg_GetInt(settings, pair[0], 0)))
          Cfg_SetInt(settings, pair[1], o->heightAxis);
      return true;
    case hostapi::MsgCommand: {
      if (data == nullptr) return true;
      switch (Desc_FirstLevelId(static_cast<const HDescId*>(data))) {
        case FitCreateButton:
          CreateFittedPrimitives(doc, settings);
          return true;
        case FitGatherButton:
          return GatherFitTargets(doc, settings);
        case FitClearButton:
          ClearFitList();
          return true;
        default:
          return true;
      }
    }
    case hostapi::MsgRefresh:
      Sys_PostUpdate(UpdateEventFlags);
      Sys_RedrawViews(ToolRedrawFlags, 0);
      return true;
    case hostapi::MsgDataChanged:
      if (FitListReady_ != 0 && KindOf(settings) != FitGatheredKind_) ClearFitList();
      return true;
    default:
      return true;
  }
}
