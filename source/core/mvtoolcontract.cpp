// The one-line contract slots shared by every tool.
#include "core/mvtoolcontract.h"

#include "hostapi/calls.h"
#include "core/mvids.h"

bool ToolContractBase::ToolSlot12() { return true; }

HText* ToolContractBase::ToolResourceSymbol(HText* out) {
  if (out != nullptr) Txt_SetCString(out, identity_.resourceSymbol);
  return out;
}

int32_t ToolContractBase::ToolStateFlags(HDoc*) { return ToolStateFlagsAnswer; }

int32_t ToolContractBase::ToolPluginId() { return identity_.registration.pluginId; }
