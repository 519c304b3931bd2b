// The contract slots shared by every tool: the identity slots, the hover
// slot and the press's first step.
#include "core/mvtoolcontract.h"

#include "hostapi/calls.h"
#include "hostapi/values.h"
#include "core/mvids.h"

bool ToolContractBase::ToolSlot12() { return true; }

HText* ToolContractBase::ToolResourceSymbol(HText* out) {
  if (out != nullptr) Txt_SetCString(out, identity_.resourceSymbol);
  return out;
}

int32_t ToolContractBase::ToolStateFlags(HDoc*) { return ToolStateFlagsAnswer; }

int32_t ToolContractBase::ToolPluginId() { return identity_.registration.pluginId; }

bool ToolContractBase::OnToolHover(HDoc* doc, HSettings* settings, HView* view, double x, double y,
                                   HSettings* info) {
  if (info != nullptr && Cfg_GetId(info) == hostapi::CursorInfoSkipId) return true;
  if (!HoverStep(doc, settings, view, x, y, info)) return false;
  Sys_RedrawViews(ToolRedrawFlags, 0);
  pressWitness_.Hovered(view, x, y);
  return true;
}

ToolContractBase::PressPixel::~PressPixel() {
  if (took_) Sys_RedrawViews(ToolRedrawFlags, 0);
}

ToolContractBase::PressPixel ToolContractBase::TakePressPixel(HDoc* doc, HSettings* settings, HView* view, double x,
                                                              double y) {
  const bool took = pressWitness_.PressTakesItsPixel(view, x, y) && HoverStep(doc, settings, view, x, y, nullptr);
  // The press takes the stage; the stage after it takes its own.
  pressWitness_.Forget();
  return PressPixel(took);
}

void ToolContractBase::ShowPressPixel(HDoc* doc, HSettings* settings, HView* view, double x, double y) {
  if (pressWitness_.PressTakesItsPixel(view, x, y) && HoverStep(doc, settings, view, x, y, nullptr))
    Sys_RedrawViews(ToolRedrawFlags, 0);
}
