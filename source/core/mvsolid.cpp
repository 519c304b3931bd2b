// The ten rows of the solid drag tools, side by side, and the base's
// constructor. Everything else of DragSolidBase lives in mvclickcycle.cpp,
// mvhoverdraw.cpp, mvcreate.cpp and mvheightdialog.cpp.
#include "core/mvsolid.h"

#include "hostapi/calls.h"

// solid_ is a reference to the row, so the row must outlive the tool; every row in this file is a
// constinit constant with static storage. Only the row's drag part goes to DragToolBase, while the
// engine keeps the whole row.
DragSolidBase::DragSolidBase(const SolidTraits& traits) : DragToolBase(traits.drag), solid_(traits) {}

namespace {

// Every solid row marks its height stage as having the dialog, and the other DragToolTraits fields
// keep their defaults; being constexpr, it can build the constinit rows below.
constexpr DragToolTraits SolidDragTraits(int32_t pluginId, int32_t nameId, const char* icon,
                                         std::span<const ExtraIcon> extraIcons, const char* symbol) {
  return DragToolTraits{
      .identity = {{pluginId, nameId, icon, extraIcons}, symbol},
      .hasHeightDialog = true,
  };
}

// A missing setting reads as 0.0, so a preset built from a container without its ids has zero size
// and zero lift.
double Real(const HSettings* s, int32_t id) { return Cfg_GetFloat(s, id, 0.0); }

// --- Preset shapes: size for creation, anchor footprint, lift -------------

PresetShape CubePreset(const HSettings* s) {
  // BoxPreset makes width and depth the footprint and half the height the lift: 200 x 100 x 50
  // gives a 200 by 50 footprint with the centre 50 above the click.
  return BoxPreset(Real(s, CubePresetWidth), Real(s, CubePresetHeight), Real(s, CubePresetDepth));
}
// The radius is size.x and the footprint is the diameter on both plane axes, with the centre half
// the height up. With r = 50, h = 200 and pickHeight 0 this gives size (50, 200, 0), pickStart
// (50, 0, 50), a 100 x 100 footprint, lift 100 and no picked-height minimum.
PresetShape RadiusHeightPreset(const HSettings* s, int32_t radiusId, int32_t heightId, double pickHeight) {
  const double r = Real(s, radiusId), h = Real(s, heightId);
  return {{r, h, 0.0}, {r, pickHeight * r, r}, 2 * r, 2 * r, h / 2, pickHeight * r};
}
// The cone and the cylinder read the same two settings, and with a factor of 0 neither has a
// picked-height minimum.
PresetShape ConePreset(const HSettings* s) { return RadiusHeightPreset(s, 3121, 3122, 0.0); }
PresetShape CylinderPreset(const HSettings* s) { return RadiusHeightPreset(s, 3121, 3122, 0.0); }
// The capsule's picked height starts as tall as it is wide and never ends
// lower.
PresetShape CapsulePreset(const HSettings* s) { return RadiusHeightPreset(s, 3111, 3112, 2.0); }
/// A ball of the setting's radius, whose size is its diameter.
PresetShape DiameterPreset(const HSettings* s, int32_t radiusId) {
  // Size and footprint are the diameter, the lift is the radius, and pickStart stays zero: r = 50
  // gives size (100, 100, 100), a 100 by 100 footprint and a lift of 50.
  const double r = Real(s, radiusId);
  return {{2 * r, 2 * r, 2 * r}, {}, 2 * r, 2 * r, r};
}
PresetShape SpherePreset(const HSettings* s) { return DiameterPreset(s, 3201); }
// The footprint spans the ring from outer edge to outer edge, and the lift is the pipe radius:
// ring 100 and pipe 25 give w = 250, size (100, 25, 0) and the centre 25 above the click.
PresetShape TorusPreset(const HSettings* s) {
  const double ring = Real(s, 3211), pipe = Real(s, 3212);
  const double w = 2 * (ring + pipe);
  return {{ring, pipe, 0.0}, {}, w, w, pipe};
}
// The size holds outer radius, height and inner radius, matching TubeParams' SizeX, SizeY and
// SizeZ. Outer 100, height 50 and inner 80 give a 200 by 200 footprint and a lift of 25, and
// pickStart keeps both radii with y at 0.
PresetShape TubePreset(const HSettings* s) {
  const double outer = Real(s, 3222), h = Real(s, 3223), inner = Real(s, 3221);
  return {{outer, h, inner}, {outer, 0.0, inner}, 2 * outer, 2 * outer, h / 2};
}
// The oil tank's picked height keeps the preset cap and is at least the
// tank's minimum height (which its centre drag uses too).
constexpr double kOilTankMinimumHeight = 50.0;
// With r 100, h 200 and cap 25, the size is (100, 200, 25) as radius, height and cap height for
// OilTankParams, with a 200 x 200 footprint and a lift of 100. The picked-height minimum is the
// fixed 50, whatever the settings.
PresetShape OilTankPreset(const HSettings* s) {
  const double r = Real(s, 3151), h = Real(s, 3152), cap = Real(s, 3164);
  return {{r, h, cap}, {r, 0.0, cap}, 2 * r, 2 * r, h / 2, kOilTankMinimumHeight};
}
// The three settings are the width, height and depth of a box preset, so the pyramid places like
// the cube.
PresetShape PyramidPreset(const HSettings* s) { return BoxPreset(Real(s, 3181), Real(s, 3182), Real(s, 3183)); }
// Like the sphere's, the platonic's size is its diameter on every path (the
// host radius is half of size.x), the preset's included.
PresetShape PlatonicPreset(const HSettings* s) { return DiameterPreset(s, 3171); }

// --- Height-dialog rules ----------------------------------------------------

constexpr HeightDialogRule ScaleAlways(Vector3 divisors, Vector3 size) {
  // The typed height always scales the shape through the divisors; both helpers pass the same
  // trailing 0.5.
  return {HeightDialogPolicy::Scale, divisors, size, 0.5};
}
// The same fields as ScaleAlways under the ScaleOrClamp policy.
constexpr HeightDialogRule ScaleOrClamp(Vector3 divisors, Vector3 size) {
  return {HeightDialogPolicy::ScaleOrClamp, divisors, size, 0.5};
}

// --- Primitive parameters, in write order ---------------------------------

constexpr PrimitiveParam CubeParams[] = {
    {Cube_Size, ParamSource::SizeVector},
    {Cube_SegmentsX, ParamSource::SettingInt, CubeSegmentsX},
    {Cube_SegmentsY, ParamSource::SettingInt, CubeSegmentsY},
    {Cube_SegmentsZ, ParamSource::SettingInt, CubeSegmentsZ},
};
// Size x and y carry the radius and height, and the settings follow in this order after them.
constexpr PrimitiveParam ConeParams[] = {
    {Cone_BottomRadius, ParamSource::SizeX},
    {Cone_Height, ParamSource::SizeY},
    {Cone_TopRadius, ParamSource::SettingFloat, 3134},
    {Cone_HeightSegments, ParamSource::SettingInt, 3135},
    {Cone_RotationSegments, ParamSource::SettingInt, 3136},
    {Cone_Caps, ParamSource::SettingBool, 3137},
};
// The write order is radius and height from the size, then rotation segments, caps and, last,
// height segments.
constexpr PrimitiveParam CylinderParams[] = {
    {Cylinder_Radius, ParamSource::SizeX},
    {Cylinder_Height, ParamSource::SizeY},
    {Cylinder_RotationSegments, ParamSource::SettingInt, 3135},
    {Cylinder_Caps, ParamSource::SettingBool, 3136},
    {Cylinder_HeightSegments, ParamSource::SettingInt, 3134},
};
// The sphere's size is its diameter on every path, the preset's included.
constexpr PrimitiveParam SphereParams[] = {
    {Sphere_Segments, ParamSource::SettingInt, 3220},
    {Sphere_Type, ParamSource::SettingIndex, 3213, 3214, 3219},
    {Sphere_Radius, ParamSource::HalfSizeX},
};
// Only size.x and size.y are written, so the torus never reads size.z.
constexpr PrimitiveParam TorusParams[] = {
    {Torus_RingRadius, ParamSource::SizeX},
    {Torus_PipeRadius, ParamSource::SizeY},
    {Torus_SegmentsA, ParamSource::SettingInt, 3224},
    {Torus_SegmentsB, ParamSource::SettingInt, 3225},
};
// All three size components are written; Radius2 takes size.z, which TubePreset fills with the
// inner-radius setting.
constexpr PrimitiveParam TubeParams[] = {
    {Tube_Radius1, ParamSource::SizeX},
    {Tube_Height, ParamSource::SizeY},
    {Tube_Radius2, ParamSource::SizeZ},
    {Tube_Segments3, ParamSource::SettingInt, 3236},
    {Tube_Segments2, ParamSource::SettingInt, 3237},
    {Tube_Segments1, ParamSource::SettingInt, 3238},
};
// Only size x and y are written, so the zero z of the capsule's preset and free size never reaches
// the host.
constexpr PrimitiveParam CapsuleParams[] = {
    {Capsule_Radius, ParamSource::SizeX},
    {Capsule_Height, ParamSource::SizeY},
    {Capsule_Segments2, ParamSource::SettingInt, 3125},
    {Capsule_Segments1, ParamSource::SettingInt, 3124},
    {Capsule_Segments3, ParamSource::SettingInt, 3126},
};
// The cap height comes from size.z, which OilTankPreset fills from its cap setting.
constexpr PrimitiveParam OilTankParams[] = {
    {OilTank_Radius, ParamSource::SizeX},
    {OilTank_Height, ParamSource::SizeY},
    {OilTank_CapHeight, ParamSource::SizeZ},
    {OilTank_Segments2, ParamSource::SettingInt, 3166},
    {OilTank_Segments3, ParamSource::SettingInt, 3167},
    {OilTank_Segments1, ParamSource::SettingInt, 3165},
};
// The whole size vector goes to the host, as for the cube.
constexpr PrimitiveParam PyramidParams[] = {
    {Pyramid_Size, ParamSource::SizeVector},
    {Pyramid_Segments, ParamSource::SettingInt, 3196},
};
// The platonic's size is its diameter, like the sphere's.
constexpr PrimitiveParam PlatonicParams[] = {
    {Platonic_Radius, ParamSource::HalfSizeX},
    {Platonic_Segments, ParamSource::SettingInt, 3191},
    {Platonic_Type, ParamSource::SettingIndex, 3183, 3184, 3189},
};

}  // namespace

// ===== The rows =============================================================
//
// Each row: identity, parameters, settings, then where the tool differs from
// the defaults of SolidTraits: shape (free sizing with its fixed size and
// divisors, centre mapping and clicks, height dialog) and the behaviour
// flags (line width, smoothing tag, FaceLockX off, end-of-click snap call,
// preset preview at the box middle, centre radius locks the extent,
// HeightPoint at the long depth click). The cube and the pyramid keep the
// default Direct sizing with a Box centre drag of three clicks.

constinit const SolidTraits SolidCubeTraits = {
    .drag = SolidDragTraits(PluginId_Cube, StrNameCube, "MVcube.tif", ModeIcons, "MVcube"),
    .primitiveType = hostapi::HostObj_Cube,
    .family = SolidCycleFamily::ModeFirst,
    .params = CubeParams,
    .anchorIds = {3111, 3108, 3109, 3106, CubeAnchorCentre, 3105, 3112, 3107, 3110},
    .presetAngleId = CubePresetAngle,
    .mirrorId = CubeMirrorFlag,
    .pickHeightId = CubePickHeightFlag,
    .presetShape = CubePreset,
    .drawLineWidth = 1.2,
    .presetPreviewAtBoxMiddle = true,
    .setsHeightPointAtDepth = false,
};

// In the Scaled free drag the dragged box divided by freeDivisors scales the fixed freeSize. A box
// 200 wide over divisor 100 scales by 2, so the 50 radius draws at 100, a diameter equal to the
// box. The centre drag maps to radius and height.
constinit const SolidTraits SolidConeTraits = {
    .drag = SolidDragTraits(PluginId_Cone, StrNameCone, "MVcone.tif", ModeIcons, "mvcone"),
    .primitiveType = hostapi::HostObj_Cone,
    .family = SolidCycleFamily::ModeFirst,
    .params = ConeParams,
    .anchorIds = {3129, 3126, 3127, 3124, 3131, 3123, 3130, 3125, 3128},
    .presetAngleId = 3140,
    .mirrorId = 3133,
    .pickHeightId = 3141,
    .presetShape = ConePreset,
    .freeSizing = FreeSizing::Scaled,
    .freeSize = {50.0, 200.0, 0.0},
    .freeDivisors = {100.0, 200.0, 100.0},
    .centreMapping = CentreMapping::RadiusHeight,
    .dialog = ScaleOrClamp({200.0, 200.0, 200.0}, {100.0, 200.0, 0.0}),
    .clearsFaceLockX = true,
    .presetPreviewAtBoxMiddle = true,
    .setsHeightPointAtDepth = false,
};

// The cylinder shares the cone's shape settings except the dialog's divisors and size. It alone
// among these rows ends a click without the snap engine's end-of-click call, and it has no extra
// mode icons.
constinit const SolidTraits SolidCylinderTraits = {
    .drag = SolidDragTraits(PluginId_Cylinder, StrNameCylinder, "MVcylinder.tif", {}, "MVcylinder"),
    .primitiveType = hostapi::HostObj_Cylinder,
    .family = SolidCycleFamily::ModeFirst,
    .params = CylinderParams,
    .anchorIds = {3129, 3126, 3127, 3124, 3131, 3123, 3130, 3125, 3128},
    .presetAngleId = 3139,
    .mirrorId = 3133,
    .pickHeightId = 3140,
    .presetShape = CylinderPreset,
    .freeSizing = FreeSizing::Scaled,
    .freeSize = {50.0, 200.0, 0.0},
    .freeDivisors = {100.0, 200.0, 100.0},
    .centreMapping = CentreMapping::RadiusHeight,
    .dialog = ScaleOrClamp({100.0, 200.0, 100.0}, {50.0, 200.0, 0.0}),
    .clearsFaceLockX = true,
    .endsClickWithSnapCall = false,
    .presetPreviewAtBoxMiddle = true,
    .setsHeightPointAtDepth = false,
};

// As a ClickModeFirst row, the click mode decides the sequence before the drag mode. With Ball
// mapping and two centre clicks the radius click creates: a point 100 from the centre gives size
// (200, 200, 200) lifted 100. Without a pickHeightId the preset has no picked height, and the
// radius draw does not lock the extent.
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
    .presetPreviewAtBoxMiddle = true,
    .centreRadiusLocksExtent = false,
};

// A box 800 wide scales the fixed 200 ring by 800 / 400 = 2. The centre drag keeps the default
// three clicks with RadiusHeight mapping, the radius draw does not lock the extent, and the preset
// preview stays at the snapped point rather than the box middle.
constinit const SolidTraits SolidTorusTraits = {
    .drag = SolidDragTraits(PluginId_Torus, StrNameTorus, "MVtorus.tif", {}, "MVtorus"),
    .primitiveType = hostapi::HostObj_Torus,
    .family = SolidCycleFamily::ClickModeFirst,
    .params = TorusParams,
    .anchorIds = {3219, 3216, 3217, 3214, 3221, 3213, 3220, 3215, 3218},
    .presetAngleId = 3228,
    .mirrorId = 3223,
    .presetShape = TorusPreset,
    .freeSizing = FreeSizing::Scaled,
    .freeSize = {200.0, 50.0, 0.0},
    .freeDivisors = {400.0, 100.0, 400.0},
    .centreMapping = CentreMapping::RadiusHeight,
    .dialog = ScaleAlways({400.0, 100.0, 400.0}, {200.0, 50.0, 0.0}),
    .clearsFaceLockX = true,
    .centreRadiusLocksExtent = false,
};

// Unlike the cube, cone and cylinder, the tube keeps the default that the long depth click also
// sets HeightPoint.
constinit const SolidTraits SolidTubeTraits = {
    .drag = SolidDragTraits(PluginId_Tube, StrNameTube, "MVtube.tif", {}, "MVtube"),
    .primitiveType = hostapi::HostObj_Tube,
    .family = SolidCycleFamily::ModeFirst,
    .params = TubeParams,
    .anchorIds = {3230, 3227, 3228, 3225, 3232, 3224, 3231, 3226, 3229},
    .presetAngleId = 3240,
    .mirrorId = 3234,
    .pickHeightId = 3241,
    .presetShape = TubePreset,
    .freeSizing = FreeSizing::Scaled,
    .freeSize = {200.0, 100.0, 50.0},
    .freeDivisors = {400.0, 100.0, 400.0},
    .centreMapping = CentreMapping::RadiusHeight,
    .dialog = ScaleOrClamp({400.0, 100.0, 400.0}, {200.0, 100.0, 50.0}),
    .clearsFaceLockX = true,
    .presetPreviewAtBoxMiddle = true,
};

// The capsule is the only Scaled ModeFirst row that leaves FaceLockX on the height tag. A dragged
// first press measures a box, and any click mode but short runs the four-click long sequence.
constinit const SolidTraits SolidCapsuleTraits = {
    .drag = SolidDragTraits(PluginId_Capsule, StrNameCapsule, "MVcapsule.tif", {}, "MVcapsule"),
    .primitiveType = hostapi::HostObj_Capsule,
    .family = SolidCycleFamily::ModeFirst,
    .params = CapsuleParams,
    .anchorIds = {3119, 3116, 3117, 3114, 3121, 3113, 3120, 3115, 3118},
    .presetAngleId = 3129,
    .mirrorId = 3123,
    .pickHeightId = 3130,
    .presetShape = CapsulePreset,
    .freeSizing = FreeSizing::Scaled,
    .freeSize = {50.0, 200.0, 0.0},
    .freeDivisors = {100.0, 200.0, 100.0},
    .centreMapping = CentreMapping::RadiusHeight,
    .dialog = ScaleOrClamp({100.0, 200.0, 100.0}, {50.0, 200.0, 0.0}),
    .pickHeightDrawsBaseBand = true,
    .firstPressMeasuresBox = true,
    .otherClickModeClicksLong = true,
};

// A radius of 100 over divisor 200 again makes the drawn diameter equal the box width. Other click
// modes take the long sequence, but a dragged first press measures the circle, not a box.
constinit const SolidTraits SolidOilTankTraits = {
    .drag = SolidDragTraits(PluginId_OilTank, StrNameOilTank, "MVoiltank.tif", {}, "MVoiltank"),
    .primitiveType = hostapi::HostObj_OilTank,
    .family = SolidCycleFamily::ModeFirst,
    .params = OilTankParams,
    .anchorIds = {3159, 3156, 3157, 3154, 3161, 3153, 3160, 3155, 3158},
    .presetAngleId = 3170,
    .mirrorId = 3163,
    .pickHeightId = 3171,
    .presetShape = OilTankPreset,
    .freeSizing = FreeSizing::Scaled,
    .freeSize = {100.0, 200.0, 25.0},
    .freeDivisors = {200.0, 200.0, 200.0},
    .centreMapping = CentreMapping::RadiusHeight,
    .dialog = ScaleOrClamp({200.0, 200.0, 200.0}, {100.0, 200.0, 25.0}),
    .clearsFaceLockX = true,
    .pickHeightDrawsBaseBand = true,
    .otherClickModeClicksLong = true,
};

// The pyramid keeps Direct sizing and the three-click Box centre drag, and its dialog sets the
// height in its own frame. The preview writes the size it draws into the shown size for the live
// fields and the popup, and no smoothing tag is added.
constinit const SolidTraits SolidPyramidTraits = {
    .drag = SolidDragTraits(PluginId_Pyramid, StrNamePyramid, "MVpyramid.tif", {}, "MVpyramid"),
    .primitiveType = hostapi::HostObj_Pyramid,
    .family = SolidCycleFamily::ModeFirst,
    .params = PyramidParams,
    .anchorIds = {3190, 3187, 3188, 3185, 3192, 3184, 3191, 3186, 3189},
    .presetAngleId = 3198,
    .mirrorId = 3194,
    .pickHeightId = 3199,
    .presetShape = PyramidPreset,
    .dialog = {.policy = HeightDialogPolicy::HeightOwnFrame},
    .addsSmoothingTag = false,
    .previewSetsShownSize = true,
    .firstPressMeasuresBox = true,
    .otherClickModeClicksLong = true,
};

// The platonic sets up its shape like the sphere, but it clears FaceLockX, adds no smoothing tag,
// keeps the default radius lock and draws its preset preview at the snapped point.
constinit const SolidTraits SolidPlatonicTraits = {
    .drag = SolidDragTraits(PluginId_Platonic, StrNamePlatonic, "MVplatonic.tif", {}, "MVplatonic"),
    .primitiveType = hostapi::HostObj_Platonic,
    .family = SolidCycleFamily::ClickModeFirst,
    .params = PlatonicParams,
    .anchorIds = {3178, 3175, 3176, 3173, 3180, 3172, 3179, 3174, 3177},
    .presetAngleId = 3192,
    .mirrorId = 3182,
    .presetShape = PlatonicPreset,
    .freeSizing = FreeSizing::Scaled,
    .freeSize = {200.0, 200.0, 200.0},
    .freeDivisors = {200.0, 200.0, 200.0},
    .centreMapping = CentreMapping::Ball,
    .centreClicks = 2,
    .dialog = ScaleAlways({200.0, 200.0, 200.0}, {200.0, 200.0, 200.0}),
    .addsSmoothingTag = false,
    .clearsFaceLockX = true,
};
