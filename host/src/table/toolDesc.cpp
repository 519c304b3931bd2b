// The default bodies of the tool base classes.
#include "hostapi/ids.h"
#include "table/impl.h"

namespace host::impl {

void ToolDesc_MarkDirty(DescriptionToolData*, HDoc*, HSettings*) { record("ToolDesc_MarkDirty"); }

// Sets the interactive setting to true; the document is ignored.
void ToolDesc_SetInteractive(HDoc*, HSettings* s) {
  settingsOf(s).c.set(hostapi::ToolSettingInteractive, true);
}

bool ToolDesc_DefaultFalse() { return false; }
// Both defaults test only the bit of value 2: flags 3 gives true, flags 1 gives false.
bool ToolDesc_DefaultGetParam(int32_t flags) { return (flags & 2) != 0; }
bool ToolDesc_DefaultEnabling(int32_t flags) { return (flags & 2) != 0; }
bool ToolDesc_DefaultTrue() { return true; }

}  // namespace host::impl
