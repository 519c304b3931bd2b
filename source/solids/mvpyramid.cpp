// The pyramid tool: drags out a host pyramid (size: width, height, depth).
// Everything it does is the shared solid engine reading its row,
// SolidPyramidTraits (below): like the cube, the dragged box is the
// pyramid's size and the frame stays unscaled; the preset is 3181 x 3182 x
// 3183; it gets no smoothing tag; its height dialog changes the height only
// and creates in the plane's rotation; its preview writes the size it draws
// into the live size fields; a dragged first free press measures a box.
#include "solids/mvpyramid.h"

#include "core/mvsettings.h"

// ===== The drag row =========================================================

using namespace solidrow;

namespace {

PresetShape PyramidPreset(const HSettings* s) { return BoxPreset(Real(s, 3181), Real(s, 3182), Real(s, 3183)); }

constexpr PrimitiveParam PyramidParams[] = {
    {Pyramid_Size, ParamSource::SizeVector},
    {Pyramid_Segments, ParamSource::SettingInt, 3196},
};

}  // namespace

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

// ===== The settings row =====================================================

namespace {

using namespace settingsrows;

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

}  // namespace

const ToolSettingsTraits& PyramidSettingsRow() { return kPyramid; }

MVpyramid::MVpyramid() : DragSolidBase(SolidPyramidTraits) {}

bool MVpyramid::RegisterTool() {
  return RegisterToolPlugin(SolidPyramidTraits.drag.identity.registration,
                            []() -> DescriptionToolData* { return HOSTAPI_NEW MVpyramid(); });
}
