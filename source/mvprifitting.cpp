// The primitive fitting tool: object, registration, activation,
// deactivation and keys.
#include "mvprifitting.h"

#include "hostapi/calls.h"
#include "mvids.h"
#include "mvregister.h"

namespace {

constexpr ToolIdentity kIdentity = {{PluginId_PrimitiveFit, StrNamePrimitiveFit,
                                            "MVprifit.tif", {}}, "PriFitting_Des"};

}  // namespace

MVpri::MVpri() : ToolContractBase(kIdentity) {}

MVpri::~MVpri() { ReleaseFitList(); }

void MVpri::ReleaseFitList() {
  if (FitList_ == nullptr) return;
  void* block = FitList_;
  Mem_FreeAndClear(&block);
  FitList_ = nullptr;
}

void MVpri::ClearFitList() {
  ReleaseFitList();
  FitListReady_ = 0;
  FitRecordCount_ = 0;
  FitGatheredKind_ = 0;
  Sys_PostUpdate(UpdateEventFlags);
}

bool MVpri::OnToolActivate(HDoc*, HSettings*) {
  // The tool needs no document and no snap settings to become active.
  ClearFitList();
  return true;
}

void MVpri::OnToolDeactivate(HDoc* doc, HSettings* settings) {
  if (doc != nullptr) ClearFitList();
  DescriptionToolData::OnToolDeactivate(doc, settings);
}

bool MVpri::OnToolKey(HDoc*, HSettings*, HView*, HWindow*, const HSettings*) {
  // No key does anything here, the cancel key included.
  return false;
}

bool MVpri::RegisterTool() {
  return RegisterToolPlugin(kIdentity.registration, []() -> DescriptionToolData* { return HOSTAPI_NEW MVpri(); });
}
