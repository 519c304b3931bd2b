// The settings rows of the drag tools whose panels are built: preset group,
// anchors, own enabling rules, the "Set As Default" label and the
// defaults-file key list with factory values and value rules.
//
// Rows: cube (the reference), cone, cylinder, sphere, torus, tube, then
// each further tool family in its own section.
#include <limits>

#include "mvids.h"
#include "mvsettings.h"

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
// --- end special solids ---

// --- flat shapes and guide: plane, single polygon, guide --------------------
// --- end flat shapes and guide ---

// --- disc and relief --------------------------------------------------------
// --- end disc and relief ---

// --- figure and instance ----------------------------------------------------
// --- end figure and instance ---

// --- null, camera/light and fitting -----------------------------------------
// --- end null, camera/light and fitting ---

// --- free polygon -----------------------------------------------------------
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
    // --- rows: flat shapes and guide ---
    // --- rows: disc and relief ---
    // --- rows: figure and instance ---
    // --- rows: null, camera/light and fitting ---
    // --- rows: free polygon ---
};

}  // namespace

const ToolSettingsTraits* SettingsTraitsFor(int32_t pluginId) {
  for (const SettingsRow& row : kRows)
    if (row.pluginId == pluginId) return row.traits;
  return nullptr;
}
