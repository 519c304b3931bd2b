// The settings rows of the drag tools whose panels are built: preset group,
// anchors, own enabling rules, the "Set As Default" label and the
// defaults-file key list with factory values and value rules.
//
// Rows: cube (the reference), cone, cylinder, sphere, torus, tube, then
// each further tool family in its own section.
#include <array>
#include <iterator>
#include <limits>

#include "core/mvids.h"
#include "core/mvsettings.h"

namespace {

using Rule = DefaultsValueRule;
using When = ExtraEnableRule::When;

/// Segment counts: at least 1.
constexpr int32_t kMinSegments = 1;

// ===== Cube =================================================================

constexpr int32_t kCubeAnchorCentre = 3104;

constexpr DefaultsKey kCubeOwnKeys[] = {
    RealKey(3101, 200.0, Rule::PositiveFinite),  // preset width
    RealKey(3102, 200.0, Rule::PositiveFinite),  // preset height
    RealKey(3103, 200.0, Rule::PositiveFinite),  // preset depth
    AnchorIndexKey(kCubeAnchorCentre),
    IntKey(3115, 1, kMinSegments),  // segments x
    IntKey(3116, 1, kMinSegments),  // segments y
    IntKey(3117, 1, kMinSegments),  // segments z
    RealKey(3120, 0.0, Rule::Finite),  // preset angle
};
constexpr DefaultsKey kCubeTailKeys[] = {CombineModeKey, BoolKey(3121, false), VisibleOnlyKey, SpareFlagKey};
constexpr ExtraEnableRule kCubeEnabling[] = {
    {3102, When::FlagOff, 3121},  // preset height: not with the picked height
    {3114, When::FlagOff, 3121},  // mirror
};

constexpr ToolSettingsTraits kCube = {
    .presetGroup = 3118,
    .anchors = {3111, 3108, 3109, 3106, kCubeAnchorCentre, 3105, 3112, 3107, 3110},
    .extraEnabling = kCubeEnabling,
    .angleStepNeedsLongClicks = false,
    .setDefaultLabel = "Set Default:",
    .defaults = {.fileName = "cube.dat",
                 .loadErrorMode = 2,
                 .saveErrorMode = 0,
                 .ownKeys = kCubeOwnKeys,
                 .tailKeys = kCubeTailKeys},
};

// ===== Cone and cylinder (the same anchors) =================================

constexpr int32_t kConeAnchorCentre = 3131;

constexpr DefaultsKey kConeOwnKeys[] = {
    RealKey(3121, 100.0, Rule::PositiveFinite),  // preset radius
    RealKey(3122, 200.0, Rule::PositiveFinite),  // preset height
    AnchorIndexKey(kConeAnchorCentre),
    IntKey(3135, 8, kMinSegments),   // height segments
    IntKey(3136, 24, kMinSegments),  // rotation segments
    RealKey(3134, 0.0, Rule::NonNegativeFinite),  // top radius
    BoolKey(3137, true),  // caps
};
constexpr ExtraEnableRule kConeEnabling[] = {
    {3122, When::FlagOff, 3141},
    {3133, When::FlagOff, 3141},
};

constexpr ToolSettingsTraits kCone = {
    .presetGroup = 3138,
    .anchors = {3129, 3126, 3127, 3124, kConeAnchorCentre, 3123, 3130, 3125, 3128},
    .extraEnabling = kConeEnabling,
    .angleStepNeedsLongClicks = false,
    // The cone's button carries no text, like the two toggles.
    .setDefaultLabel = " ",
    .defaults = {.fileName = "cone.dat", .ownKeys = kConeOwnKeys, .tailKeys = SolidTailKeys},
};

constexpr DefaultsKey kCylinderOwnKeys[] = {
    RealKey(3121, 50.0, Rule::PositiveFinite),   // preset radius
    RealKey(3122, 200.0, Rule::PositiveFinite),  // preset height
    AnchorIndexKey(kConeAnchorCentre),
    IntKey(3134, 1, kMinSegments),   // height segments
    IntKey(3135, 24, kMinSegments),  // rotation segments
    BoolKey(3136, true),              // caps
    RealKey(3139, 0.0, Rule::Finite),  // preset angle
};
constexpr ExtraEnableRule kCylinderEnabling[] = {
    {3122, When::FlagOff, 3140},
    {3133, When::FlagOff, 3140},
};

constexpr ToolSettingsTraits kCylinder = {
    .presetGroup = 3137,
    .anchors = {3129, 3126, 3127, 3124, kConeAnchorCentre, 3123, 3130, 3125, 3128},
    .extraEnabling = kCylinderEnabling,
    .angleStepNeedsLongClicks = false,
    .setDefaultLabel = "Set Default:",
    .defaults = {.fileName = "cylinder.dat", .ownKeys = kCylinderOwnKeys, .tailKeys = SolidTailKeys},
};

// ===== Sphere ===============================================================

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

// ===== Torus ================================================================

constexpr int32_t kTorusAnchorCentre = 3221;

constexpr DefaultsKey kTorusOwnKeys[] = {
    RealKey(3211, 200.0, Rule::PositiveFinite),  // preset ring radius
    RealKey(3212, 50.0, Rule::PositiveFinite),   // preset pipe radius
    // The torus file keeps the centre toggle itself, not an anchor index.
    AnchorCentreBoolKey(kTorusAnchorCentre),
    IntKey(3224, 24, kMinSegments),     // ring segments
    IntKey(3225, 18, kMinSegments),     // pipe segments
    RealKey(3228, 0.0, Rule::Finite),  // preset angle
};

constexpr ToolSettingsTraits kTorus = {
    .presetGroup = 3226,
    .anchors = {3219, 3216, 3217, 3214, kTorusAnchorCentre, 3213, 3220, 3215, 3218},
    .extraEnabling = {},
    .angleStepNeedsLongClicks = true,
    .setDefaultLabel = "Set Default:",
    .defaults = {.fileName = "torus.dat", .ownKeys = kTorusOwnKeys, .tailKeys = SolidTailKeys},
};

// ===== Tube =================================================================

constexpr int32_t kTubeAnchorCentre = 3232;

constexpr DefaultsKey kTubeOwnKeys[] = {
    RealKey(3222, 200.0, Rule::PositiveFinite),     // preset outer radius
    RealKey(3223, 100.0, Rule::PositiveFinite),     // preset height
    RealKey(3221, 50.0, Rule::NonNegativeFinite),   // preset inner radius
    AnchorIndexKey(kTubeAnchorCentre),
    IntKey(3236, 24, kMinSegments),     // rotation segments
    IntKey(3237, 1, kMinSegments),      // cap segments
    IntKey(3238, 1, kMinSegments),      // height segments
    RealKey(3240, 0.0, Rule::Finite),  // preset angle
};
constexpr ExtraEnableRule kTubeEnabling[] = {
    {3223, When::FlagOff, 3241},
    {3234, When::FlagOff, 3241},
};

constexpr ToolSettingsTraits kTube = {
    .presetGroup = 3235,
    .anchors = {3230, 3227, 3228, 3225, kTubeAnchorCentre, 3224, 3231, 3226, 3229},
    .extraEnabling = kTubeEnabling,
    .angleStepNeedsLongClicks = false,
    .setDefaultLabel = "Set Default:",
    .defaults = {.fileName = "tube.dat", .ownKeys = kTubeOwnKeys, .tailKeys = SolidTailKeys},
};

// --- special solids: capsule, oil tank, pyramid, platonic ------------------

// ===== Capsule ==============================================================

constexpr DefaultsKey kCapsuleOwnKeys[] = {
    RealKey(3111, 50.0, Rule::PositiveFinite),   // preset radius
    RealKey(3112, 200.0, Rule::PositiveFinite),  // preset height
    AnchorIndexKey(CapsuleAnchorCentre),
    IntKey(3124, 8, kMinSegments),     // segments 1
    IntKey(3125, 8, kMinSegments),     // segments 2
    IntKey(3126, 24, kMinSegments),    // segments 3
    RealKey(3129, 0.0, Rule::Finite),  // preset angle
};
constexpr ExtraEnableRule kCapsuleEnabling[] = {
    {3112, When::FlagOff, 3130},  // preset height: not with the picked height
    {3123, When::FlagOff, 3130},  // mirror
};

constexpr ToolSettingsTraits kCapsule = {
    .presetGroup = 3127,
    .anchors = {3119, 3116, 3117, 3114, CapsuleAnchorCentre, 3113, 3120, 3115, 3118},
    .extraEnabling = kCapsuleEnabling,
    .angleStepNeedsLongClicks = false,
    .setDefaultLabel = "Set Default:",
    .defaults = {.fileName = "capsule.dat", .ownKeys = kCapsuleOwnKeys, .tailKeys = SolidTailKeys},
};

// ===== Oil tank =============================================================

constexpr DefaultsKey kOilTankOwnKeys[] = {
    RealKey(3151, 100.0, Rule::PositiveFinite),    // preset radius
    RealKey(3152, 200.0, Rule::PositiveFinite),    // preset height
    RealKey(3164, 25.0, Rule::NonNegativeFinite),  // preset cap height
    AnchorIndexKey(OilTankAnchorCentre),
    IntKey(3165, 1, kMinSegments),     // segments 1
    IntKey(3166, 8, kMinSegments),     // segments 2
    IntKey(3167, 24, kMinSegments),    // segments 3
    RealKey(3170, 0.0, Rule::Finite),  // preset angle
};
constexpr ExtraEnableRule kOilTankEnabling[] = {
    {3152, When::FlagOff, 3171},
    {3163, When::FlagOff, 3171},
};

constexpr ToolSettingsTraits kOilTank = {
    .presetGroup = 3168,
    .anchors = {3159, 3156, 3157, 3154, OilTankAnchorCentre, 3153, 3160, 3155, 3158},
    .extraEnabling = kOilTankEnabling,
    .angleStepNeedsLongClicks = false,
    .setDefaultLabel = "Set Default:",
    .defaults = {.fileName = "oiltank.dat", .ownKeys = kOilTankOwnKeys, .tailKeys = SolidTailKeys},
};

// ===== Pyramid ==============================================================

constexpr DefaultsKey kPyramidOwnKeys[] = {
    RealKey(3181, 200.0, Rule::PositiveFinite),  // preset width
    RealKey(3182, 200.0, Rule::PositiveFinite),  // preset height
    RealKey(3183, 200.0, Rule::PositiveFinite),  // preset depth
    IntKey(3196, 1, kMinSegments),               // segments
    AnchorIndexKey(PyramidAnchorCentre),
    RealKey(3198, 0.0, Rule::Finite),  // preset angle
};
constexpr ExtraEnableRule kPyramidEnabling[] = {
    {3182, When::FlagOff, 3199},
    {3194, When::FlagOff, 3199},
};

constexpr ToolSettingsTraits kPyramid = {
    .presetGroup = 3197,
    .anchors = {3190, 3187, 3188, 3185, PyramidAnchorCentre, 3184, 3191, 3186, 3189},
    .extraEnabling = kPyramidEnabling,
    .angleStepNeedsLongClicks = false,
    .setDefaultLabel = "Set Default:",
    .defaults = {.fileName = "pyramid.dat", .ownKeys = kPyramidOwnKeys, .tailKeys = SolidTailKeys},
};

// ===== Platonic =============================================================

constexpr DefaultsKey kPlatonicOwnKeys[] = {
    RealKey(3171, 100.0, Rule::PositiveFinite),  // preset radius
    AnchorIndexKey(PlatonicAnchorCentre),
    IntKey(PlatonicKind, 3188, PlatonicKindFirst, PlatonicKindLast),
    IntKey(3191, 1, kMinSegments),     // segments
    RealKey(3192, 0.0, Rule::Finite),  // preset angle
};

constexpr ToolSettingsTraits kPlatonic = {
    .presetGroup = 3190,
    .anchors = {3178, 3175, 3176, 3173, PlatonicAnchorCentre, 3172, 3179, 3174, 3177},
    .extraEnabling = {},
    .angleStepNeedsLongClicks = true,
    .setDefaultLabel = "Set Default:",
    .defaults = {.fileName = "platonic.dat", .ownKeys = kPlatonicOwnKeys, .tailKeys = SolidTailKeys},
};

// --- end special solids ---

// --- flat shapes and guide: plane, single polygon, guide --------------------

constexpr DefaultsKey kPlaneOwnKeys[] = {
    RealKey(PlaneWidth, 400.0, Rule::PositiveFinite),
    RealKey(PlaneDepth, 400.0, Rule::PositiveFinite),
    IntKey(PlaneWidthSegments, 1, kMinSegments),
    IntKey(PlaneDepthSegments, 1, kMinSegments),
    AnchorIndexKey(PlaneAnchorCentre),
    RealKey(PlanePresetAngle, 0.0, Rule::Finite),
};

constexpr ToolSettingsTraits kPlane = {
    .presetGroup = PlanePresetGroup,
    .anchors = {3169, 3166, 3167, 3164, PlaneAnchorCentre, 3163, 3170, 3165, 3168},
    .extraEnabling = {},
    .angleStepNeedsLongClicks = true,
    .setDefaultLabel = "Set Default:",
    .defaults = {.fileName = "plane.dat", .ownKeys = kPlaneOwnKeys, .tailKeys = SolidTailKeys},
    .clickShortIcon = IconPlaneClickShort,
    .clickLongIcon = IconPlaneClickLong,
};

constexpr DefaultsKey kSinglePolyOwnKeys[] = {
    RealKey(SinglePolyWidth, 100.0, Rule::PositiveFinite),
    RealKey(SinglePolyHeight, 100.0, Rule::PositiveFinite),
    AnchorIndexKey(SinglePolyAnchorCentre),
    // The file keeps 1272, not the segment count 3205 that the polygon gets.
    IntKey(SinglePolyStoredSegments, 1, kMinSegments),
    BoolKey(SinglePolyFlag, false),
    RealKey(SinglePolyPresetAngle, 0.0, Rule::Finite),
};

constexpr ToolSettingsTraits kSinglePoly = {
    .presetGroup = SinglePolyPresetGroup,
    .anchors = {3199, 3196, 3197, 3194, SinglePolyAnchorCentre, 3193, 3200, 3195, 3198},
    .extraEnabling = {},
    .angleStepNeedsLongClicks = true,
    .setDefaultLabel = "Set Default:",
    .defaults = {.fileName = "singlepoly.dat", .ownKeys = kSinglePolyOwnKeys, .tailKeys = SolidTailKeys},
    .clickShortIcon = IconPlaneClickShort,
    .clickLongIcon = IconPlaneClickLong,
};

constexpr DefaultsKey kGuideOwnKeys[] = {
    IntKey(GuideKind, GuideKindLine, GuideKindLine, GuideKindPlane),
    IntKey(GuideLineKind, GuideLineKind0, GuideLineKind0, GuideLineKind2),
    BoolKey(GuideOption, false),
    RealKey(GuideWidth, 200.0, Rule::PositiveFinite),
    RealKey(GuideLength, 200.0, Rule::PositiveFinite),
    BoolKey(GuideSpareFlag, false),
    // Only the centre toggle is kept, as a flag.
    AnchorCentreBoolKey(GuideAnchorCentre),
    RealKey(GuideAngle, 0.0, Rule::Finite),
};
/// The guide neither combines nor stores 2097.
constexpr DefaultsKey kGuideTailKeys[] = {VisibleOnlyKey, SpareFlagKey};
constexpr ExtraEnableRule kGuideEnabling[] = {
    {GuideLineKind, When::IntNot, GuideKind, GuideKindPlane},  // a line's kind: not for plane guides
    {GuideWidth, When::IntNot, GuideKind, GuideKindLine},      // a width: not for line guides
};
/// The guide's panel has no mode toggles: the shared resource's 2104 and
/// 2105 stay out of sight with the elements the guide never uses.
constexpr int32_t kGuideHidden[] = {ToolHiddenGroup, ToolAutoWeld,   ToolLiveSizeGroup,  ToolAngleStep,
                                    ToolCombineMode, ToolModeButton, ToolClickModeButton};
constexpr HideWhenRule kGuideHiddenWhen[] = {
    {GuidePresetGroup, GuideKind, GuideKindLine},
    {ToolShapeGroupA, GuideKind, GuideKindLine},
    {ToolShapeGroupB, GuideKind, GuideKindLine},
};

constexpr ToolSettingsTraits kGuide = {
    .presetGroup = GuidePresetGroup,
    .anchors = {6254, 6255, 6256, 6257, GuideAnchorCentre, 6258, 6259, 6260, 6261},
    .extraEnabling = kGuideEnabling,
    .angleStepNeedsLongClicks = true,
    .setDefaultLabel = "Set Default:",
    .defaults = {.fileName = "guide.dat", .ownKeys = kGuideOwnKeys, .tailKeys = kGuideTailKeys},
    .setDefaultButton = GuideSetAsDefaultButton,
    .hasModeButtons = false,
    .centreDragForcesShortClicks = true,
    .hiddenIds = kGuideHidden,
    .hiddenWhen = kGuideHiddenWhen,
    // 2091 is hidden; it keeps the host's answer.
    .angleStepAlwaysEnabled = true,
};
// --- end flat shapes and guide ---

// --- disc and relief --------------------------------------------------------

// Disc: "disk.dat" with the radii, segment counts, anchor and angle; the
// angle step is always enabled; the click-mode toggle shows the flat tools'
// icons.
constexpr DefaultsKey kDiscOwnKeys[] = {
    RealKey(DiscInnerRadius, 0.0, Rule::NonNegativeFinite),
    RealKey(DiscOuterRadius, 200.0, Rule::PositiveFinite),
    IntKey(DiscRotationSegments, 1, kMinSegments),
    IntKey(DiscRadialSegments, 24, kMinSegments),
    AnchorIndexKey(DiscAnchorCentre),
    RealKey(DiscPresetAngle, 0.0, Rule::Finite),
};

constexpr ToolSettingsTraits kDisc = {
    .presetGroup = DiscPresetGroup,
    .anchors = {3139, 3136, 3137, 3134, DiscAnchorCentre, 3133, 3140, 3135, 3138},
    .extraEnabling = {},
    .angleStepNeedsLongClicks = false,
    .setDefaultLabel = "Set Default:",
    .defaults = {.fileName = "disk.dat", .ownKeys = kDiscOwnKeys, .tailKeys = SolidTailKeys},
    .angleStepAlwaysEnabled = true,
    .clickShortIcon = IconPlaneClickShort,
    .clickLongIcon = IconPlaneClickLong,
};

// Relief: everything waits for the image file; "relief.dat" is written by
// "Set As Default" and never read (no factory values: the description's
// defaults stand); the combine settings are hidden.
constexpr DefaultsKey kReliefOwnKeys[] = {
    {ReliefPresetSize, DefaultsKeyType::Vector, 0.0, Rule::NonNegativeFinite},
    AnchorIndexKey(ReliefAnchorCentre),
    RealKey(ReliefPresetAngle, 0.0, Rule::Finite),
};
constexpr DefaultsKey kReliefTailKeys[] = {VisibleOnlyKey, SpareFlagKey};
constexpr int32_t kReliefHidden[] = {ToolAutoWeld, ToolCombineMode};
constexpr int32_t kReliefTextGated[] = {ToolPlaneObject,      ToolDragMode,        ToolInsertMode,
                                        ToolPresetSize,       ToolPickPlaneButton, ToolResetPlaneButton,
                                        ToolAngleStep,        ReliefMirrorFlag};
constexpr ExtraEnableRule kReliefEnabling[] = {
    {ReliefMirrorFlag, When::PresetShown},
};

constexpr ToolSettingsTraits kRelief = {
    .presetGroup = ReliefPresetGroup,
    .anchors = {3238, 3235, 3236, 3233, ReliefAnchorCentre, 3232, 3239, 3234, 3237},
    .extraEnabling = kReliefEnabling,
    .angleStepNeedsLongClicks = false,
    .setDefaultLabel = "Set Default:",
    .defaults = {.fileName = "relief.dat",
                 .ownKeys = kReliefOwnKeys,
                 .tailKeys = kReliefTailKeys,
                 .loadedAtInit = false},
    .hiddenIds = kReliefHidden,
    .angleStepAlwaysEnabled = true,
    .requiredTextId = ReliefImageFile,
    .textGatedIds = kReliefTextGated,
    .linkGatesSeeThroughAndClickMode = true,
};
// --- end disc and relief ---

// --- figure and instance ----------------------------------------------------

constexpr DefaultsKey kFigureOwnKeys[] = {
    RealKey(FigurePresetHeight, 600.0, Rule::PositiveFinite),
    AnchorIndexKey(FigureAnchorCentre),
    IntKey(FigureSegments, 14, kMinSegments),
    RealKey(FigurePresetAngle, 0.0, Rule::Finite),
};
/// The figure never shows the auto-weld switch.
constexpr int32_t kFigureHidden[] = {ToolAutoWeld};

constexpr ToolSettingsTraits kFigure = {
    .presetGroup = FigurePresetGroup,
    .anchors = {3148, 3145, 3146, 3143, FigureAnchorCentre, 3142, 3149, 3144, 3147},
    .extraEnabling = {},
    .angleStepNeedsLongClicks = false,
    .setDefaultLabel = "Set Default:",
    .defaults = {.fileName = "figure.dat", .ownKeys = kFigureOwnKeys, .tailKeys = SolidTailKeys},
    .hiddenIds = kFigureHidden,
    .angleStepAlwaysEnabled = true,
    .missingAnchorIndexKeepsToggles = true,
};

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
    .extraAnchor = InstanceReferenceAxisAnchor,
    .presetNeedsLinkId = InstanceReferenceObject,
};

// --- end figure and instance ---

// --- null, camera/light and fitting -----------------------------------------

/// The CommonDefaultsGroup of a tool whose angle step has another factory
/// value (same keys, same order, same rules).
constexpr std::array<DefaultsKey, std::size(CommonDefaultsGroup)> CommonGroupWithAngleStep(double angleStep) {
  std::array<DefaultsKey, std::size(CommonDefaultsGroup)> out{};
  for (size_t i = 0; i < out.size(); ++i) {
    out[i] = CommonDefaultsGroup[i];
    if (out[i].key == ToolAngleStep) out[i].factory = angleStep;
  }
  return out;
}

// ===== Null =================================================================

/// The null tool stores an angle step it never reads; its factory value is
/// 10 (the other tools: 10 degrees in radians).
constexpr auto kNullCommonKeys = CommonGroupWithAngleStep(10.0);
constexpr DefaultsKey kNullOwnKeys[] = {
    IntKey(NullDisplay, NullDisplayCircle, NullDisplayFirst, NullDisplayLast),
    RealKey(NullRadius, 10.0, Rule::NonNegativeFinite),
    IntKey(NullAspectRatio, 1, 0),
    IntKey(NullOrientation, NullOrientationFirst, NullOrientationFirst, NullOrientationLast),
};
constexpr DefaultsKey kNullTailKeys[] = {VisibleOnlyKey, SpareFlagKey};
constexpr ExtraEnableRule kNullEnabling[] = {
    // The point display has no size, ratio or orientation.
    {NullRadius, When::IntNot, NullDisplay, NullDisplayPoint},
    {NullAspectRatio, When::IntNot, NullDisplay, NullDisplayPoint},
    {NullOrientation, When::IntNot, NullDisplay, NullDisplayPoint},
};
constexpr int32_t kNullHidden[] = {ToolClickMode,      ToolAutoWeld,       ToolLiveSizeGroup,
                                   ToolShapeGroupB,    ToolShapeGroupA,    ToolCombineMode};

constexpr ToolSettingsTraits kNull = {
    .presetGroup = 0,
    .anchors = {},
    .extraEnabling = kNullEnabling,
    .angleStepNeedsLongClicks = false,
    .setDefaultLabel = "Set Default:",
    .defaults = {.fileName = "null.dat",
                 .ownKeys = kNullOwnKeys,
                 .tailKeys = kNullTailKeys,
                 .commonKeys = kNullCommonKeys},
    .setDefaultButton = NullSetAsDefaultButton,
    .hasModeButtons = false,
    .hiddenIds = kNullHidden,
    .planeCommandsIgnoreStage = true,
};

// ===== Camera/light =========================================================

constexpr DefaultsKey kCamLightOwnKeys[] = {
    IntKey(CamLightPanel, CamLightPanelB, CamLightPanelA, CamLightPanelB),
    // Stored under the camera and light buttons; nothing reads them.
    BoolKey(PlaceCameraButton, true),
    BoolKey(PlaceLightButton, true),
};
constexpr DefaultsKey kCamLightTailKeys[] = {VisibleOnlyKey, SpareFlagKey};

/// Only the defaults file of this row is used: the camera/light tool has
/// its own panel and messages.
constexpr ToolSettingsTraits kCamLight = {
    .presetGroup = 0,
    .anchors = {},
    .extraEnabling = {},
    .angleStepNeedsLongClicks = false,
    .setDefaultLabel = "Set Default:",
    .defaults = {.fileName = "CL.dat", .ownKeys = kCamLightOwnKeys, .tailKeys = kCamLightTailKeys},
};

// ===== Fitting ==============================================================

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

// --- end null, camera/light and fitting ---

// --- free polygon -----------------------------------------------------------
// No anchors and no preset group; "freepoly.dat" stores the common group
// without the angle step, and ToolClickMode is written but never read back.

constexpr DefaultsKey kFreePolyOwnKeys[] = {
    IntKey(PolygonMode, PolygonModePlane, PolygonModePlane, PolygonModeOutline),
    IntKey(WidthAlign, WidthAlignCenter, WidthAlignRight, WidthAlignCenter),
    RealKey(OffsetX, 0.0, Rule::Finite),
    RealKey(OffsetY, 0.0, Rule::Finite),
    RealKey(OffsetZ, 0.0, Rule::Finite),
    BoolKey(OffsetXEnable, true),
    BoolKey(OffsetYEnable, true),
    BoolKey(OffsetZEnable, true),
    IntKey(AngleReference, AngleReferenceGlobal, AngleReferenceGlobal, AngleReferenceLocal),
    RealKey(StripWidth, 100.0, Rule::PositiveFinite),
    IntKey(ShapeType, ShapeTypeSolid, ShapeTypeSolid, ShapeTypePlane),
    IntKey(ArcSubdivision, 12, 2),
};
constexpr DefaultsKey kFreePolyCommonKeys[] = {
    IntKey(ToolPlaneMode, PlaneModeXZ, PlaneModeXZ, PlaneModeSurface),
    IntKey(ToolDragMode, DragModeFree, DragModeCenter, DragModeFree),
    IntKey(ToolInsertMode, InsertModeTop, InsertModeTop, InsertModeAsSibling),
    BoolKey(ToolViewGridOverride, false),
    RealKey(ToolGridSpacing, 100.0, Rule::PositiveFinite),
    {ToolViewGridValueA, DefaultsKeyType::Int, 100.0, Rule::Any, 0, std::numeric_limits<int32_t>::max(), false},
    {ToolViewGridValueB, DefaultsKeyType::Int, 10.0},
    IntKey(ToolViewGridMode, ViewGridMode1, ViewGridMode0, ViewGridMode4),
    {ToolClickMode, DefaultsKeyType::Int, 0.0, Rule::Any, 0, std::numeric_limits<int32_t>::max(), true, false},
};
constexpr DefaultsKey kFreePolyTailKeys[] = {CombineModeKey, VisibleOnlyKey, SpareFlagKey,
                                             IntKey(SolidCapMode, SolidCapKeep, SolidCapKeep, SolidCapWithClosingFace)};

constexpr ToolSettingsTraits kFreePoly = {
    .presetGroup = 0,
    .anchors = {},
    .extraEnabling = {},
    .angleStepNeedsLongClicks = false,
    .setDefaultLabel = "Set Default:",
    .defaults = {.fileName = "freepoly.dat",
                 .ownKeys = kFreePolyOwnKeys,
                 .tailKeys = kFreePolyTailKeys,
                 .commonKeys = kFreePolyCommonKeys},
};
// --- end free polygon ---

// ===== Lookup ===============================================================

struct SettingsRow {
  int32_t pluginId;
  const ToolSettingsTraits* traits;
};

constexpr SettingsRow kRows[] = {
    {PluginId_Cube, &kCube},         {PluginId_Cone, &kCone},   {PluginId_Cylinder, &kCylinder},
    {PluginId_Sphere, &kSphere},     {PluginId_Torus, &kTorus}, {PluginId_Tube, &kTube},
    // --- rows: special solids ---
    {PluginId_Capsule, &kCapsule},   {PluginId_OilTank, &kOilTank}, {PluginId_Pyramid, &kPyramid},
    {PluginId_Platonic, &kPlatonic},
    // --- rows: flat shapes and guide ---
    {PluginId_Plane, &kPlane},       {PluginId_SinglePolygon, &kSinglePoly}, {PluginId_Guide, &kGuide},
    // --- rows: disc and relief ---
    {PluginId_Disc, &kDisc},         {PluginId_Relief, &kRelief},
    // --- rows: figure and instance ---
    {PluginId_Figure, &kFigure},     {PluginId_Instance, &kInstance},
    // --- rows: null, camera/light and fitting ---
    {PluginId_Null, &kNull}, {PluginId_CameraLight, &kCamLight}, {PluginId_PrimitiveFit, &kPrimitiveFit},
    // --- rows: free polygon ---
    {PluginId_FreePolygon, &kFreePoly},
};

}  // namespace

const ToolSettingsTraits* SettingsTraitsFor(int32_t pluginId) {
  for (const SettingsRow& row : kRows)
    if (row.pluginId == pluginId) return row.traits;
  return nullptr;
}
