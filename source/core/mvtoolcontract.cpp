// The contract slots shared by every tool: the identity slots, the slots
// that report to the press witness, and the press's first step.
#include "core/mvtoolcontract.h"

#include "hostapi/calls.h"
#include "hostapi/values.h"
#include "core/mvids.h"
#include "core/mvtool.h"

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
  pressWitness_.Unsure();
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

namespace {

/// Asks, as a press ends, for the draw that shows what its first step took
/// where the view does not show it. Not before it ends: a host draws while
/// a press's drag loop runs, and a draw at idle shows the idle point at the
/// pointer's last pixel, which the press has not kept yet.
class DrawAtPressEnd {
 public:
  explicit DrawAtPressEnd(bool show) : show_(show) {}
  ~DrawAtPressEnd() {
    if (show_) Sys_RedrawViews(ToolRedrawFlags, 0);
  }
  DrawAtPressEnd(const DrawAtPressEnd&) = delete;
  DrawAtPressEnd& operator=(const DrawAtPressEnd&) = delete;

 private:
  bool show_;
};

}  // namespace

bool ToolContractBase::OnToolMouse(HDoc* doc, HSettings* settings, HView* view, HWindow* window,
                                   const HSettings* message) {
  const PressInput press{Cfg_GetFloat(message, hostapi::InputXKey, 0.0), Cfg_GetFloat(message, hostapi::InputYKey, 0.0),
                         InputCode(message)};
  const PressAdmission admission = AdmitPress(doc, settings, view, press);
  if (admission.kind == PressAdmission::Kind::Answered) return admission.answer;
  const PixelTaken taken = TakePixel(doc, settings, view, press.x, press.y);
  if (admission.kind == PressAdmission::Kind::Refuses) {
    // Nothing was pressed: the press was a hover at its pixel, and shows
    // what a hover there shows.
    if (taken.show) Sys_RedrawViews(ToolRedrawFlags, 0);
    if (taken.took) pressWitness_.Hovered(view, press.x, press.y, taken.show);
    return false;
  }
  // The press takes the stage; the stage after it takes its own.
  pressWitness_.Forget();
  const DrawAtPressEnd draw(taken.show);
  return PressStep(doc, settings, view, window, message, press, taken.took);
}

ToolContractBase::PixelTaken ToolContractBase::TakePixel(HDoc* doc, HSettings* settings, HView* view, double x,
                                                         double y) {
  const PressWitness::PressStep step = pressWitness_.StepOfPress(view, x, y);
  if (step == PressWitness::PressStep::ActOnHover) return {};
  // Taken again, the pixel shows only where it took something else than
  // the tool held: where it took the same, the view shows it already.
  const std::unique_ptr<HoverTake> before =
      step == PressWitness::PressStep::TakeAgain ? KeepHoverTake() : nullptr;
  const bool took = HoverStep(doc, settings, view, x, y, nullptr);
  // A step that failed may have taken part of its stage.
  if (!took) pressWitness_.Doubt();
  return {took, took && (before == nullptr || !before->Unchanged())};
}
