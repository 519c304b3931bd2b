// The sphere tool: drags out a host sphere. Its row, SolidSphereTraits
// (below), says how it differs from the cube: the click mode decides
// the sequence first; a free drag stretches a sphere of radius 100 over the
// box (divisor 200); the centre drag takes two clicks, the point where the
// sphere touches the plane and its radius; the preset shifts the anchors by
// the full radius. What the row cannot say is the half sphere.
#include "solids/mvsphere.h"

#include "core/mvsettings.h"

// ===== The drag row =========================================================

using namespace solidrow;

namespace {

PresetShape SpherePreset(const HSettings* s) { return DiameterPreset(s, 3201); }

// The sphere's size is its diameter on every path, the preset's included.
constexpr PrimitiveParam SphereParams[] = {
    {Sphere_Segments, ParamSource::SettingInt, 3220},
    {Sphere_Type, ParamSource::SettingIndex, 3213, 3214, 3219},
    {Sphere_Radius, ParamSource::HalfSizeX},
};

}  // namespace

constinit const SolidTraits SolidSphereTraits = {
    .drag = SolidDragTraits(PluginId_Sphere, StrNameSphere, "MVsphere.tif", {}, "mvsphere"),
    .primitiveType = hostapi::HostObj_Sphere,
    .family = SolidCycleFamily::ClickModeFirst,
    .params = SphereParams,
    .anchorIds = {3208, 3205, 3206, 3203, 3210, 3202, 3209, 3204, 3207},
    .presetAngleId = 3222,
    .mirrorId = 3212,
    .presetShape = SpherePreset,
    .freeSizing = FreeSizing::Scaled,
    .freeSize = {200.0, 200.0, 200.0},
    .freeDivisors = {200.0, 200.0, 200.0},
    .centreMapping = CentreMapping::Ball,
    .centreClicks = 2,
    .dialog = ScaleAlways({200.0, 200.0, 200.0}, {200.0, 200.0, 200.0}),
    .centreRadiusLocksExtent = false,
};

// ===== The settings row =====================================================

namespace {

using namespace settingsrows;

constexpr int32_t kSphereAnchorCentre = 3210;
/// Sphere types 3214 (standard) to 3219 (hemisphere).
constexpr int32_t kSphereTypeFirst = 3214;
constexpr int32_t kSphereTypeLast = 3219;

constexpr DefaultsKey kSphereOwnKeys[] = {
    RealKey(3201, 100.0, Rule::PositiveFinite),  // preset radius
    AnchorIndexKey(kSphereAnchorCentre),
    IntKey(3213, kSphereTypeFirst, kSphereTypeFirst, kSphereTypeLast),  // type
    IntKey(3220, 24, kMinSegments),     // segments
    RealKey(3222, 0.0, Rule::Finite),  // preset angle
};
constexpr ExtraEnableRule kSphereEnabling[] = {
    {3213, When::Idle},  // the type cannot change under a drag
};

constexpr ToolSettingsTraits kSphere = {
    .presetGroup = 3221,
    .anchors = {3208, 3205, 3206, 3203, kSphereAnchorCentre, 3202, 3209, 3204, 3207},
    .extraEnabling = kSphereEnabling,
    .angleStepNeedsLongClicks = true,
    .setDefaultLabel = "Set Default:",
    .defaults = {.fileName = "sphere.dat", .ownKeys = kSphereOwnKeys, .tailKeys = SolidTailKeys},
};

}  // namespace

const ToolSettingsTraits& SphereSettingsRow() { return kSphere; }

namespace {

constexpr int32_t kSphereType = 3213;
constexpr int32_t kSphereTypeHalf = 3219;

}  // namespace

MVsphere::MVsphere() : DragSolidBase(SolidSphereTraits) {}

bool MVsphere::RegisterTool() {
  return RegisterToolPlugin(SolidSphereTraits.drag.identity.registration,
                            []() -> DescriptionToolData* { return HOSTAPI_NEW MVsphere(); });
}

bool MVsphere::CentreOnBase(const HSettings* settings) const {
  // The half sphere is one radius high: its centre is the middle of its
  // flat face, which lies on the base.
  return Cfg_GetInt(settings, kSphereType, 0) == kSphereTypeHalf;
}
