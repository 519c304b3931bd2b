// The platonic tool: drags out a host platonic solid. Everything it does is
// the shared solid engine reading its row, SolidPlatonicTraits
// (below): like the sphere, the click mode decides the sequence first,
// a free drag stretches a solid of radius 100 over the box (divisor 200,
// in the height dialog too), and the centre drag takes two clicks, the
// point where the solid touches the plane and its radius; the kind 3183
// (3184..3189) becomes the host kind 0..5; it gets no smoothing tag.
#include "solids/mvplatonic.h"

#include "core/mvsettings.h"

// ===== The drag row =========================================================

using namespace solidrow;

namespace {

// Like the sphere's, the platonic's size is its diameter on every path (the
// host radius is half of size.x), the preset's included.
PresetShape PlatonicPreset(const HSettings* s) { return DiameterPreset(s, 3171); }

// The platonic's size is its diameter, like the sphere's.
constexpr PrimitiveParam PlatonicParams[] = {
    {Platonic_Radius, ParamSource::HalfSizeX},
    {Platonic_Segments, ParamSource::SettingInt, 3191},
    {Platonic_Type, ParamSource::SettingIndex, 3183, 3184, 3189},
};

}  // namespace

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
    // The tetrahedron is not symmetric under the negated axes: its mirrored
    // preset is previewed in the frame it is made in.
    .presetPreviewInMadeFrame = true,
};

// ===== The settings row =====================================================

namespace {

using namespace settingsrows;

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

}  // namespace

const ToolSettingsTraits& PlatonicSettingsRow() { return kPlatonic; }

MVplatonic::MVplatonic() : DragSolidBase(SolidPlatonicTraits) {}

bool MVplatonic::RegisterTool() {
  return RegisterToolPlugin(SolidPlatonicTraits.drag.identity.registration,
                            []() -> DescriptionToolData* { return HOSTAPI_NEW MVplatonic(); });
}
