// The tool settings pushed back to the host: the active view's grid and the
// host snap settings (PushSnapSettings), and the snap-mode flags
// (PushSnapFlags). The pull is PullSnapSettings in mvtool.cpp.
//
//   tool setting            host                          note
//   2057 grid spacing       view 1052 (real)              floored first; only while 2058 is on
//   2058 grid override      view 1081 (0/1)               always written
//   2059, 2060              view 1053, 1054 (int)         only while 2058 is on
//   2061 grid mode          view 1056 (2062..2066 -> 0..4) other values: 1056 rewritten as it was
//   2021 snapping           snap 440000121 (bool)
//   2034 snap type          snap 431000020 (2035 -> 0, 2036 -> 1, else 2)
//   2043 quantising         snap 431000005 (bool)
//   2033 radius             snap 440000120 (real)
//   SnapFlagTable           Snap_SwitchMode per row
#include <cmath>

#include "hostapi/calls.h"
#include "hostapi/values.h"
#include "core/mvids.h"
#include "core/mvtool.h"

namespace {

void WriteViewParamFloat(HView* view, int32_t paramId, double value) {
  hostapi::Variant variant;
  Node_ReadParamById(view, paramId, variant.get());
  Var_SetFloat(variant.get(), value);
  const hostapi::DescId id(paramId);
  Node_WriteParam(view, id.get(), variant.get(), hostapi::ParamWriteFlags);
}

/// Writes a view parameter back with the value it has.
void RewriteViewParam(HView* view, int32_t paramId) {
  hostapi::Variant variant;
  Node_ReadParamById(view, paramId, variant.get());
  const hostapi::DescId id(paramId);
  Node_WriteParam(view, id.get(), variant.get(), hostapi::ParamWriteFlags);
}

int32_t HostSnapTypeOf(int32_t toolSnapType) {
  switch (toolSnapType) {
    case SnapTypeAuto:
      return HostSnapTypeAuto;
    case SnapType2D:
      return HostSnapType2D;
    default:
      return HostSnapType3D;
  }
}

void PushViewGrid(HView* view, const HSettings* settings, double spacing) {
  const bool overrideOn = Cfg_GetBool(settings, ToolViewGridOverride, false);
  WriteViewParamInt(view, hostapi::ViewParam_GridOverride, overrideOn ? 1 : 0);
  if (!overrideOn) return;
  // A spacing that is not a number never reaches the view.
  if (std::isfinite(spacing)) WriteViewParamFloat(view, hostapi::ViewParam_GridSpacing, spacing);
  WriteViewParamInt(view, hostapi::ViewParam_GridValueA, Cfg_GetInt(settings, ToolViewGridValueA, 0));
  WriteViewParamInt(view, hostapi::ViewParam_GridValueB, Cfg_GetInt(settings, ToolViewGridValueB, 0));
  const int32_t mode = Cfg_GetInt(settings, ToolViewGridMode, 0);
  if (mode >= ViewGridMode0 && mode <= ViewGridMode4) {
    WriteViewParamInt(view, hostapi::ViewParam_GridMode, mode - ViewGridMode0);
  } else {
    RewriteViewParam(view, hostapi::ViewParam_GridMode);
  }
}

}  // namespace

void MVTOOL::PushSnapSettings(HDoc* doc, HSettings* settings) const {
  if (settings == nullptr) return;
  const double spacing = std::floor(Cfg_GetFloat(settings, ToolGridSpacing, 0.0));
  if (std::isfinite(spacing)) Cfg_SetFloat(settings, ToolGridSpacing, spacing);
  if (doc == nullptr) return;

  if (HView* view = Doc_CurrentView(doc)) PushViewGrid(view, settings, spacing);

  hostapi::Settings host;
  Snap_CopySettings(doc, SnapSettingsOfDocument, host.get());
  Cfg_SetBool(host.get(), hostapi::SnapSetting_Enable, Cfg_GetBool(settings, ToolSnapEnable, false));
  Cfg_SetInt(host.get(), hostapi::SnapSetting_SnapType, HostSnapTypeOf(Cfg_GetInt(settings, ToolSnapType, 0)));
  Cfg_SetBool(host.get(), hostapi::SnapSetting_QuantizeEnable, Cfg_GetBool(settings, ToolQuantizeEnable, false));
  Cfg_SetFloat(host.get(), hostapi::SnapSetting_Radius,
               static_cast<double>(Cfg_GetInt(settings, ToolSnapRadius, 0)));
  Snap_StoreSettings(doc, host.get(), SnapSettingsOfDocument);
}

void MVTOOL::CopySnapFlagsToHost(HDoc* doc, const HSettings* settings) const {
  if (doc == nullptr || settings == nullptr) return;
  for (const SnapFlagRow& row : SnapFlagTable)
    Snap_SwitchMode(Cfg_GetBool(settings, row.toolFlag, false), doc, row.hostMode);
}

bool MVTOOL::PushSnapFlags(HDoc* doc, const HSettings* settings) const {
  CopySnapFlagsToHost(doc, settings);
  Sys_PostUpdate(UpdateEventFlags);
  return true;
}
