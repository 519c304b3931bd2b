// The one-line contract slots shared by every tool.
#include "mvtoolcontract.h"

#include "hostapi/calls.h"
#include "mvids.h"

bool ToolContractBase::ToolSlot12() { return true; }

// Writes the identity's resource symbol into out only when out is non-null; a null out is returned
// as is.
HText* ToolContractBase::ToolResourceSymbol(HText* out) {
  if (out != nullptr) Txt_SetCString(out, identity_.resourceSymbol);
  return out;
}

// Every document, null included, gets the same constant answer.
int32_t ToolContractBase::ToolStateFlags(HDoc*) { return ToolStateFlagsAnswer; }

int32_t ToolContractBase::ToolPluginId() { return identity_.registration.pluginId; }
