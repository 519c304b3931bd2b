// Module-side glue: the stored host table, the host-library cache, the
// module folder, and the default bodies of the plug-in base classes.
#include <cstring>
#include <string>

#include "hostapi/calls.h"
#include "hostapi/plugin.h"
#include "hostapi/values.h"

namespace hostapi {
namespace {

// Module-wide state the module is allowed to keep: the host's table, the
// module path handed over at start, and each host library once looked up.
// Plain globals (not function-local statics), so that unloading the module
// really drops them.
const HHostTable* g_table = nullptr;
// Owned copy of the folder passed to SetModuleFolder. It is null until then, or after a null
// folder, and ModuleFolder reports an empty string while it is null.
std::string* g_moduleFolder = nullptr;

// One cache slot per host library: its id, whether the host was already asked, and the table the
// host answered, which is null when it had none.
struct CachedLibrary {
  int32_t id;
  bool looked;
  const void* table;
};

// Filled by expanding HOSTAPI_LIBRARIES into one {id, false, nullptr} entry per library, so every
// slot starts as not yet looked up.
CachedLibrary g_libraries[] = {
#define HOSTAPI_CACHE_ENTRY(Struct, LIST, id) {id, false, nullptr},
    HOSTAPI_LIBRARIES(HOSTAPI_CACHE_ENTRY)
#undef HOSTAPI_CACHE_ENTRY
};

// The two leading int32 fields that Library reads from the start of any host library table before
// handing that table out.
struct LibraryHead {
  int32_t size;
  int32_t version;
};

}  // namespace

// Null until SetTable has been called.
const HHostTable* Table() noexcept { return g_table; }

// Replacing the table also clears the library cache, so no table found through an earlier host
// table is handed out afterwards.
void SetTable(const HHostTable* table) noexcept {
  g_table = table;
  ResetLibraries();
}

const char* ModuleFolder() noexcept { return g_moduleFolder ? g_moduleFolder->c_str() : ""; }

// Deletes the previous copy before storing the new one, so repeated calls do not leak; a null
// folder just clears it.
void SetModuleFolder(const char* folder) noexcept {
  delete g_moduleFolder;
  g_moduleFolder = folder ? new std::string(folder) : nullptr;
}

// Finds the slot by linear search and asks the host at most once per slot until ResetLibraries
// runs. A null answer is cached too, so a missing library is not asked for again. Version and size
// are checked on every call: a cached table of version 2 is returned for minVersion 2 but refused
// for minVersion 3. An id with no slot gives null without asking the host.
const void* Library(int32_t libId, int32_t minVersion) noexcept {
  for (CachedLibrary& lib : g_libraries) {
    if (lib.id != libId) continue;
    if (!lib.looked) {
      lib.looked = true;
      lib.table = (g_table && g_table->libLookup) ? g_table->libLookup(libId) : nullptr;
    }
    if (lib.table == nullptr) return nullptr;
    const auto* head = static_cast<const LibraryHead*>(lib.table);
    // A table whose declared size is below that of the two-field head is treated as unavailable,
    // the same as a too-old version.
    if (head->version < minVersion || head->size < static_cast<int32_t>(sizeof(LibraryHead)))
      return nullptr;
    return lib.table;
  }
  return nullptr;
}

// Marks every slot as not looked up, so the next Library call for each id asks the host again.
void ResetLibraries() noexcept {
  for (CachedLibrary& lib : g_libraries) {
    lib.looked = false;
    lib.table = nullptr;
  }
}

}  // namespace hostapi

// Converts the stored folder to a host path, turning each '/' into a backslash, so "mods/x"
// becomes "mods\x". An unset folder passes empty text.
void Path_PluginFolder(HPath* out) {
  std::string folder = hostapi::ModuleFolder();
  for (char& c : folder)
    if (c == '/') c = '\\';
  hostapi::Text text(folder.c_str());
  Path_SetText(out, text.get());
}

// --- BaseData ------------------------------------------------------------

BaseData::~BaseData() = default;

// Allocates through the host's tracked allocator with the call site that HOSTAPI_NEW supplies.
// Because it is noexcept, a null result makes the new-expression yield null without running the
// constructor.
void* BaseData::operator new(size_t size, const char* file, int line) noexcept {
  return Mem_AllocTracked(size, file, line);
}

// Mem_FreeAndNull gets the address of the local parameter, so only that copy is nulled. Null
// blocks are skipped.
void BaseData::operator delete(void* block) noexcept {
  if (block) Mem_FreeAndNull(&block);
}

// The placement form is chosen by the language when a constructor called through HOSTAPI_NEW
// throws, and it frees the same way.
void BaseData::operator delete(void* block, const char*, int) noexcept {
  if (block) Mem_FreeAndNull(&block);
}

// --- ToolData / DescriptionToolData: the host's default bodies -----------

void* ToolData::AllocSubDialog() { return ToolSlot11(); }
// The bodies from here on answer with the host's defaults, so a plug-in overrides only the slots
// it handles.
void ToolData::FreeSubDialog(void*) {}
bool ToolData::OnToolActivate(HDoc*, HSettings*) { return true; }
// On deactivation the tool, document and settings go to ToolDesc_MarkDirty.
void ToolData::OnToolDeactivate(HDoc* doc, HSettings* s) {
  ToolDesc_MarkDirty(static_cast<DescriptionToolData*>(this), doc, s);
}
bool ToolData::OnToolMouse(HDoc*, HSettings*, HView*, HWindow*, const HSettings*) { return false; }
bool ToolData::OnToolKey(HDoc*, HSettings*, HView*, HWindow*, const HSettings*) { return false; }
int32_t ToolData::OnToolDraw(HDoc*, HSettings*, HView*, HDrawCtx*, void*, int32_t) { return 0; }
bool ToolData::ToolSlot08() { return true; }
bool ToolData::ToolSlot09() { return false; }
void ToolData::ToolSlot10() {}
void* ToolData::ToolSlot11() { return nullptr; }
bool ToolData::ToolSlot12() { return false; }
bool ToolData::OnToolHover(HDoc*, HSettings*, HView*, double, double, HSettings*) { return true; }
HText* ToolData::ToolResourceSymbol(HText* out) { return out; }
int32_t ToolData::ToolStateFlags(HDoc*) { return 0; }
// Default setup is delegated entirely to ToolDesc_SetInteractive.
void ToolData::InitToolDefaults(HDoc* doc, HSettings* s) { ToolDesc_SetInteractive(doc, s); }

// Each description default returns a host default routine's answer. The flags reference is passed
// on by value, so these defaults never change the caller's flags.
bool DescriptionToolData::BuildToolDescription(HDoc*, HSettings*, HDescription*, int32_t&) {
  return ToolDesc_DefaultFalse();
}
bool DescriptionToolData::ReadToolParameter(HDoc*, HSettings*, const HDescId*, HVariant*,
                                            int32_t& flags) {
  return ToolDesc_DefaultGetParam(flags);
}
bool DescriptionToolData::WriteToolParameter(HDoc*, HSettings*, const HDescId*, const HVariant*,
                                             int32_t& flags) {
  return ToolDesc_DefaultEnabling(flags);
}
bool DescriptionToolData::IsToolParameterEnabled(HDoc*, HSettings*, const HDescId*,
                                                 const HVariant*, const HSettings*) {
  return ToolDesc_DefaultTrue();
}
void* DescriptionToolData::ToolSlot21() { return nullptr; }
bool DescriptionToolData::OnToolMessage(HDoc*, HSettings*, int32_t, void*) { return true; }
int32_t DescriptionToolData::ToolPluginId() { return 0; }

// --- NodeData / TagData --------------------------------------------------

bool NodeData::InitNode(HNode*) { return true; }
// Node defaults answer true, with NodeSlot11 as the only exception.
bool NodeData::NodeSlot02() { return true; }
bool NodeData::NodeSlot03() { return true; }
bool NodeData::NodeSlot04() { return true; }
bool NodeData::NodeSlot05() { return true; }
bool NodeData::NodeMessage(HNode*, int32_t, void*) { return true; }
bool NodeData::NodeSlot07() { return true; }
bool NodeData::NodeSlot08() { return true; }
bool NodeData::NodeSlot09() { return true; }
bool NodeData::NodeSlot10() { return true; }
// The only node slot whose default answers false.
bool NodeData::NodeSlot11() { return false; }
bool NodeData::NodeSlot12() { return true; }
bool NodeData::NodeSlot13() { return true; }
bool NodeData::IsNodeParamEnabled(HNode*, const HDescId*, const HVariant*, const HSettings*) {
  return true;
}
bool NodeData::NodeSlot15() { return true; }
bool NodeData::NodeSlot16() { return true; }

bool TagData::DrawTag(HNode*, HNode*, HView*, HDrawCtx*) { return true; }
int32_t TagData::ExecuteTag(HNode*, HDoc*, HNode*, void*, int32_t, int32_t) { return 0; }
int32_t TagData::TagSlot19() { return 0; }
// Unlike the other tag defaults, which answer 0 or true, this slot answers 1.
int32_t TagData::TagSlot20() { return 1; }

// --- GeDialog / GeModalDialog --------------------------------------------

GeDialog::~GeDialog() { Dlg_Destroy(this); }
bool GeDialog::BuildDialogLayout() { return true; }
bool GeDialog::InitDialogValues() { return true; }
bool GeDialog::DialogSlot03() { return true; }
bool GeDialog::OnDialogCommand(int32_t, const HSettings*) { return true; }
// The only dialog default that answers false.
bool GeDialog::AskClose() { return false; }
bool GeDialog::DialogSlot06() { return true; }
void GeDialog::OnDestroyWindow() {}
int32_t GeDialog::DialogMessage(const HSettings*, HSettings*) { return 0; }

// This runs ModalDlg_Destroy first; the language then runs the base destructor, which calls
// Dlg_Destroy on the same address.
GeModalDialog::~GeModalDialog() { ModalDlg_Destroy(this); }
int32_t GeModalDialog::DialogMessage(const HSettings*, HSettings*) { return 0; }
