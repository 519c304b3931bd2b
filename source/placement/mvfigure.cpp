// The figure tool: places the host's figure. It runs on the solid engine
// (click-mode-first cycle); its row below says how it differs:
//
//  - a free drag keeps the figure at its height parameter 600 and stretches
//    it over the dragged box by its frame, dividing by the figure's natural
//    extent at that height (610.2 x 600 x 105);
//  - the centre drag takes two clicks: the figure stands on the first and
//    is twice the dragged distance high (height parameter, unscaled frame);
//  - one preset click places a figure of FigureHeight 3141 standing on the
//    plane, shifted by the anchor by the footprint of the whole figure (its
//    parts made editable and joined, as the preset preview measures it);
//    the preset's mirror negates only the frame's normal;
//  - both previews draw every polygon object of the figure the host makes:
//    the preset in green, the dragged shape highlighted, see-through by
//    2048;
//  - the description is built only with a document, after the host's snap
//    settings are pulled; the world-plane button only redraws;
//  - the created figure gets the smoothing tag, and the height tag with
//    FaceLockX off (or is combined with qualifier 1); no typed-height popup.
#include "placement/mvfigure.h"

#include "hostapi/calls.h"
#include "hostapi/ids.h"
#include "core/mvhostids.h"
#include "core/mvids.h"
#include "core/mvsettings.h"

// ===== The settings row =====================================================

namespace {

using namespace settingsrows;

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
    // The mode toggle is not held back by a running sequence; the drag
    // mode and the click mode are.
    .modeButtonIgnoresStage = true,
    .missingAnchorIndexKeepsToggles = true,
};

}  // namespace

const ToolSettingsTraits& FigureSettingsRow() { return kFigure; }

using namespace solidgeo;

namespace {

/// The figure's natural extent at its height parameter 600: the free
/// drag's divisors.
constexpr Vector3 kFigureExtentAt600{610.2, 600.0, 105.0};
constexpr double kFigureFreeHeight = 600.0;
constexpr double kMeshDetail = 1.0;
constexpr int32_t kMeshFlags = 0;
/// Drawing parameter 2 while a preview draws, and after.
constexpr int32_t kLineModePreview = 0;
constexpr int32_t kLineModeNormal = 2;

constexpr PrimitiveParam kFigureParams[] = {
    {Figure_Height, ParamSource::SizeY},
    {Figure_Segments, ParamSource::SettingInt, FigureSegments},
};

/// The figure the host makes at a height, with the tool's segment count;
/// null when the host makes none.
HNode* BuildFigure(HDoc* doc, const HSettings* s, double height) {
  hostapi::Settings params;
  Cfg_SetFloat(params.get(), Figure_Height, height);
  Cfg_SetInt(params.get(), Figure_Segments, Cfg_GetInt(s, FigureSegments, 0));
  return Obj_BuildPrimitiveMesh(doc, hostapi::HostObj_Figure, params.get(), kMeshDetail, kMeshFlags, nullptr);
}

/// The figure as the preset measures it: its current state (the parts made
/// editable beneath it), joined into one polygon object when it has parts.
/// Takes the figure; answers the prepared object, or null when a command
/// fails.
HNode* PrepareFigure(HDoc* doc, HNode* figure) {
  HNode* state = RunObjectCommand(Cmd_CurrentStateToObject, doc, figure, nullptr, nullptr);
  Node_FreeAndClear(&figure);
  if (state == nullptr || !Obj_Call1264(state, state)) return state;
  HNode* joined = JoinHierarchy(state);
  Node_FreeAndClear(&state);
  return joined;
}

/// The preset figure: (h, h, h), standing on the plane; the anchors shift
/// it by the footprint of the whole figure at that height (the natural
/// proportions when the host makes none).
PresetShape FigurePreset(const HSettings* s) {
  const double h = Cfg_GetFloat(s, FigurePresetHeight, 0.0);
  double w = h * kFigureExtentAt600.x / kFigureExtentAt600.y;
  double d = h * kFigureExtentAt600.z / kFigureExtentAt600.y;
  HDoc* doc = Sys_GetCurrentDocument();
  if (HNode* figure = BuildFigure(doc, s, h)) {
    if (HNode* prepared = PrepareFigure(doc, figure)) {
      const HVec3 half = Obj_BoundsRadius(prepared);
      w = 2 * half.x;
      d = 2 * half.z;
      Node_FreeAndClear(&prepared);
    }
  }
  return {{h, h, h}, {}, w, d, h / 2};
}

}  // namespace

constinit const SolidTraits SolidFigureTraits = {
    .drag = {.identity = {{PluginId_Figure, StrNameFigure, "MVfigure.tif", {}}, "MVfigure"},
             .worldPlanePostsUpdate = false},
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

bool MVfigure::DescriptionMayBuild(HDoc* doc, HSettings* settings) {
  return doc != nullptr && MVTOOL().PullSnapSettings(doc, settings);
}

bool MVfigure::DrawPresetPreview(HDoc* doc, HView* view, const HSettings* settings, HDrawCtx* ctx, bool) {
  if (view == nullptr) return false;
  HNode* figure = BuildFigure(doc, settings, Cfg_GetFloat(settings, FigurePresetHeight, 0.0));
  HNode* prepared = figure != nullptr ? PrepareFigure(doc, figure) : nullptr;
  if (prepared == nullptr) {
    ResetToolState();
    return false;
  }
  // The placement the click makes (PresetAt): the frame turned by the
  // preset angle, its normal negated by the mirror; the figure's centre
  // half its height above the point, shifted by the anchor by the footprint
  // of the figure prepared here. It stands where the release places the
  // figure: while a press-drag runs, the middle of the dragged box.
  const HVec3 half = Obj_BoundsRadius(prepared);
  const double h = Cfg_GetFloat(settings, FigurePresetHeight, 0.0);
  const PresetShape shape{{h, h, h}, {}, 2 * half.x, 2 * half.z, h / 2};
  const Matrix4x3 frame = PresetAt(settings, shape, PresetPlacePoint()).axes;
  SetViewDrawInt(view, hostids::DrawParam_LineMode, kLineModePreview);
  const HMat host = ToHost(frame);
  Obj_SetGlobalMatrix(prepared, &host);
  MVTOOL().DrawPolygonHierarchy(view, ctx, prepared, 0, settings);
  Node_FreeAndClear(&prepared);
  SetViewDrawInt(view, hostids::DrawParam_LineMode, kLineModeNormal);
  return true;
}

bool MVfigure::DrawShapePreview(HDoc* doc, HView* view, const HSettings* settings, HDrawCtx* ctx, Matrix4x3 frame,
                                const Vector3& position, const Vector3& size) {
  if (view == nullptr) return false;
  HNode* figure = BuildFigure(doc, settings, size.y);
  if (figure == nullptr) {
    ResetToolState();
    return false;
  }
  frame.off = position;
  const HMat host = ToHost(frame);
  Obj_SetGlobalMatrix(figure, &host);
  SetViewDrawInt(view, hostids::DrawParam_LineMode, kLineModePreview);
  MVTOOL().DrawPolygonHierarchy(view, ctx, figure, 1, settings);
  Node_FreeAndClear(&figure);
  SetViewDrawInt(view, hostids::DrawParam_LineMode, kLineModeNormal);
  return true;
}
