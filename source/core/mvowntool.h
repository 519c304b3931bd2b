// The shared base of the three tools that run their own interaction instead
// of the drag engine: the free polygon, camera/light and fitting tools.
//
// What they have in common is the contract, not the interaction: each answers
// the slots below itself (the drag tools get them from DragToolBase and
// DragSolidBase) and keeps its own state. The base states that contract
// once; the identity slots and the slots that report to the press witness
// come from ToolContractBase (each of these tools gives their steps), which
// also forbids copies.
#pragma once

#include <cstdint>

#include "hostapi/plugin.h"
#include "core/mvtoolcontract.h"

class OwnToolBase : public ToolContractBase {
 public:
  explicit OwnToolBase(const ToolIdentity& identity) : ToolContractBase(identity) {}

  // --- The contract slots every one of these tools answers itself --------
  void InitToolDefaults(HDoc* doc, HSettings* settings) override = 0;
  bool BuildToolDescription(HDoc* doc, HSettings* settings, HDescription* description,
                            int32_t& flags) override = 0;
  bool IsToolParameterEnabled(HDoc* doc, HSettings* settings, const HDescId* id, const HVariant* data,
                              const HSettings* itemDesc) override = 0;

 protected:
  // --- ... and the steps of the slots ToolContractBase answers ------------
  bool ActivateStep(HDoc* doc, HSettings* settings) override = 0;
  void DeactivateStep(HDoc* doc, HSettings* settings) override = 0;
  bool KeyStep(HDoc* doc, HSettings* settings, HView* view, HWindow* window, const HSettings* message) override = 0;
  int32_t DrawStep(HDoc* doc, HSettings* settings, HView* view, HDrawCtx* ctx, void* thread,
                   int32_t flags) override = 0;
  bool MessageStep(HDoc* doc, HSettings* settings, int32_t type, void* data) override = 0;
  PressAdmission AdmitPress(HDoc* doc, HSettings* settings, HView* view, const PressInput& press) override = 0;
  bool PressStep(HDoc* doc, HSettings* settings, HView* view, HWindow* window, const HSettings* message,
                 const PressInput& press, bool pixelTaken) override = 0;
};
