// The figure tool: places the host's figure. It runs on the solid engine
// (click-mode-first cycle); its row below says how it differs:
//
//  - a free drag keeps the figure at its height parameter 600 and stretches
//    it over the dragged box by its frame, dividing by the figure's natural
//    extent at that height (610.2 x 600 x 105);
//  - the centre drag takes two clicks: the figure stands on the first and
//    is twice the dragged distance high (height parameter, unscaled frame);
//  - one preset click places a figure of FigureHeight 3141 standing on the
//    plane, shifted by the anchor by the figure's measured footprint; the
//    preset's mirror negates only the frame's normal;
//  - the created figure gets the smoothing tag, and the height tag with
//    FaceLockX off (or is combined with qualifier 1); no typed-height popup.
#include "placement/mvfigure.h"

#include "hostapi/calls.h"
#include "hostapi/ids.h"
#include "core/mvids.h"

namespace {

/// The figure's natural extent at its height parameter 600: the free
/// drag's divisors.
constexpr Vector3 kFigureExtentAt600{610.2, 600.0, 105.0};
constexpr double kFigureFreeHeight = 600.0;
constexpr double kMeshDetail = 1.0;
constexpr int32_t kMeshFlags = 0;

constexpr PrimitiveParam kFigureParams[] = {
    {Figure_Height, ParamSource::SizeY},
    {Figure_Segments, ParamSource::SettingInt, FigureSegments},
};

/// The figure the host makes for `params`, as one polygon object to
/// measure: its current state, and when that is a hierarchy of parts, the
/// parts joined. Null when a step fails.
HNode* MeasuredFigure(const HSettings* params) {
  HNode* mesh =
      Obj_BuildPrimitiveMesh(nullptr, hostapi::HostObj_Figure, params, kMeshDetail, kMeshFlags, nullptr);
  if (mesh == nullptr) return nullptr;
  HNode* state = RunObjectCommand(Cmd_CurrentStateToObject, nullptr, mesh, nullptr, nullptr);
  Node_FreeAndClear(&mesh);
  if (state == nullptr || !Obj_Call1264(state, state)) return state;
  HArray* array = Arr_New();
  if (array == nullptr) {
    Node_FreeAndClear(&state);
    return nullptr;
  }
  Arr_Append(array, state);
  hostapi::Settings options;
  Cfg_SetBool(options.get(), CmdParam_Join, true);
  HNode* joined = RunObjectCommand(Cmd_JoinObjects, nullptr, nullptr, options.get(), array);
  Arr_Free(&array);
  Node_FreeAndClear(&state);
  return joined;
}

/// The preset figure: (h, h, h), standing on the plane, its anchor
/// footprint measured on the figure the host makes at that height (the
/// natural proportions when the host makes none).
PresetShape FigurePreset(const HSettings* s) {
  const double h = Cfg_GetFloat(s, FigurePresetHeight, 0.0);
  double w = h * kFigureExtentAt600.x / kFigureExtentAt600.y;
  double d = h * kFigureExtentAt600.z / kFigureExtentAt600.y;
  hostapi::Settings params;
  Cfg_SetFloat(params.get(), Figure_Height, h);
  Cfg_SetInt(params.get(), Figure_Segments, Cfg_GetInt(s, FigureSegments, 0));
  if (HNode* measured = MeasuredFigure(params.get())) {
    const HVec3 half = Obj_BoundsRadius(measured);
    w = 2 * half.x;
    d = 2 * half.z;
    Node_FreeAndClear(&measured);
  }
  return {{h, h, h}, {}, w, d, h / 2};
}

}  // namespace

constinit const SolidTraits SolidFigureTraits = {
    .drag = {.identity = {{PluginId_Figure, StrNameFigure, "MVfigure.tif", {}}, "MVfigure"}},
    .primitiveType = hostapi::HostObj_Figure,
    .family = SolidCycleFamily::ClickModeFirst,
    .params = kFigureParams,
    .anchorIds = {3148, 3145, 3146, 3143, FigureAnchorCentre, 3142, 3149, 3144, 3147},
    .presetAngleId = FigurePresetAngle,
    .mirrorId = FigureMirrorFlag,
    .presetShape = FigurePreset,
    .freeSizing = FreeSizing::Scaled,
    .freeSize = {0.0, kFigureFreeHeight, 0.0},
    .freeDivisors = kFigureExtentAt600,
    .centreMapping = CentreMapping::Ball,
    .centreClicks = 2,
    .clearsFaceLockX = true,
    .presetMirrorsNormalOnly = true,
};

MVfigure::MVfigure() : DragSolidBase(SolidFigureTraits) {}

bool MVfigure::RegisterTool() {
  return RegisterToolPlugin(SolidFigureTraits.drag.identity.registration,
                            []() -> DescriptionToolData* { return HOSTAPI_NEW MVfigure(); });
}

CentreShape MVfigure::MapCentreShape(const Vector3& measured, int32_t, const HSettings*) const {
  const double d = measured.x;
  return {{d, d, d}, {d, d, d}, d / 2};
}
