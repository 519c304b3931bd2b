// The contract slots shared by every tool: the identity slots, the slots
// that report to the press witness, and the press's first step.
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

bool ToolContractBase::OnToolActivate(HDoc* doc, HSettings* settings) {
  pressWitness_.Forget();
  return ActivateStep(doc, settings);
}

void ToolContractBase::OnToolDeactivate(HDoc* doc, HSettings* settings) {
  pressWitness_.Forget();
  DeactivateStep(doc, settings);
}

bool ToolContractBase::OnToolKey(HDoc* doc, HSettings* settings, HView* view, HWindow* window,
                                 const HSettings* message) {
  pressWitness_.Doubt();
  return KeyStep(doc, settings, view, window, message);
}

int32_t ToolContractBase::OnToolDraw(HDoc* doc, HSettings* settings, HView* view, HDrawCtx* ctx, void* thread,
                                     int32_t flags) {
  pressWitness_.Drew();
  return DrawStep(doc, settings, view, ctx, thread, flags);
}

bool ToolContractBase::OnToolHover(HDoc* doc, HSettings* settings, HView* view, double x, double y,
                                   HSettings* info) {
  if (info != nullptr && Cfg_GetId(info) == hostapi::CursorInfoSkipId) return true;
  if (!HoverStep(doc, settings, view, x, y, info)) {
    pressWitness_.Doubt();
    return false;
  }
  Sys_RedrawViews(ToolRedrawFlags, 0);
  pressWitness_.Hovered(view, x, y);
  return true;
}

bool ToolContractBase::WriteToolParameter(HDoc* doc, HSettings* settings, const HDescId* id, const HVariant* data,
                                          int32_t& flags) {
  pressWitness_.Doubt();
  return WriteParameterStep(doc, settings, id, data, flags);
}

bool ToolContractBase::OnToolMessage(HDoc* doc, HSettings* settings, int32_t type, void* data) {
  pressWitness_.Doubt();
  return MessageStep(doc, settings, type, data);
}

bool ToolContractBase::WriteParameterStep(HDoc* doc, HSettings* settings, const HDescId* id, const HVariant* data,
                                          int32_t& flags) {
  return DescriptionToolData::WriteToolParameter(doc, settings, id, data, flags);
}

bool ToolContractBase::MessageStep(HDoc* doc, HSettings* settings, int32_t type, void* data) {
  return DescriptionToolData::OnToolMessage(doc, settings, type, data);
}

ToolContractBase::PressPixel::~PressPixel() {
  if (show_) Sys_RedrawViews(ToolRedrawFlags, 0);
}

ToolContractBase::PressPixel ToolContractBase::TakePressPixel(HDoc* doc, HSettings* settings, HView* view, double x,
                                                              double y) {
  const PressWitness::PressStep step = pressWitness_.StepOfPress(view, x, y);
  const bool took = step != PressWitness::PressStep::ActOnHover && HoverStep(doc, settings, view, x, y, nullptr);
  // The press takes the stage; the stage after it takes its own.
  pressWitness_.Forget();
  return PressPixel(took, took && step == PressWitness::PressStep::TakeAndShow);
}

void ToolContractBase::ShowPressPixel(HDoc* doc, HSettings* settings, HView* view, double x, double y) {
  if (pressWitness_.StepOfPress(view, x, y) == PressWitness::PressStep::TakeAndShow &&
      HoverStep(doc, settings, view, x, y, nullptr))
    Sys_RedrawViews(ToolRedrawFlags, 0);
}
