// The Host: loading the module, the start sequence, unloading with the leak
// check, and the event entry points that tests and the runner use.
#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>

#include "core.h"
#include "files/folderpath.h"
#include "hostapi/ids.h"
#include "scene/scene.h"
#include "session.h"
#include "table/table.h"

namespace host {

namespace {

using MainFn = int32_t (*)(int32_t, void*, void*, void*);

// Carries an integer message argument in the pointer slot that c4d_main takes, widened through
// intptr_t so a negative value keeps its sign.
void* messageArg(int32_t v) { return reinterpret_cast<void*>(static_cast<intptr_t>(v)); }

}  // namespace

// Holds the host's whole state and the loaded module; the constructor installs st as the running
// state, and the destructor uninstalls it.
struct Host::Impl {
  HostState st;
  // dl and mainFn are set together by open and cleared together by unload; loaded() looks only at
  // dl.
  void* dl = nullptr;
  MainFn mainFn = nullptr;
  HHostTable table{};
  /// The temporary folder made for a host given no preferences folder,
  /// removed with the host (or with a constructor that failed after it).
  std::string tempPrefs;
  // Cleared at each open and filled by checkLeaks at unload, so it holds the leaks of the last
  // unloaded module only.
  std::vector<std::string> leaks;

  // The error_code keeps a failed removal from throwing out of a destructor. This runs after
  // ~Host's body, once the state is already uninstalled.
  ~Impl() {
    if (!tempPrefs.empty()) {
      std::error_code ec;
      std::filesystem::remove_all(tempPrefs, ec);
    }
  }

  /// Module objects die before the module's code goes away: documents
  /// (plug-in tag data), then the registered and refused plug-in objects.
  void destroyModuleObjects() {
    // The document is freed first because its plug-in tag data belongs to the module. The tool and
    // orphan lists are moved out before deleting, so any destructor that reaches the state finds
    // them already empty.
    freeSessionDocument();
    st.looseToolSettings.clear();
    std::vector<ToolEntry> tools = std::move(st.tools);
    st.tools.clear();
    for (ToolEntry& t : tools) delete t.tool;
    std::vector<BaseData*> orphans = std::move(st.orphans);
    st.orphans.clear();
    for (BaseData* o : orphans) delete o;
    st.tags.clear();
    st.activeTool = 0;
  }

  // Whatever is still in st.blocks or still free-standing in the registry after MainEnd and
  // dlclose counts as a leak. Each one is also added to the errors with a "leak: " prefix.
  void checkLeaks() {
    for (const auto& [ptr, block] : st.blocks)
      leaks.push_back("memory block of " + std::to_string(block.size) + " bytes from " + block.file +
                      ":" + std::to_string(block.line));
    for (const HostObj* obj : st.registry.freeStandingLive())
      leaks.push_back(std::string("free-standing ") + kindName(obj->kind));
    for (const std::string& l : leaks) st.errors.push_back("leak: " + l);
  }
};

// A constructor that throws leaves no host behind: everything that can fail
// without the host's state is done before the state is installed, what
// needs it is undone on a throw, and the state's owner (impl_) and the
// temporary folder go with the half-made host. The next host can start.
Host::Host(HostOptions options) : impl_(std::make_unique<Impl>()) {
  // Only one HostState can be installed; a second host aborts instead of replacing the running
  // one's state.
  if (hasState()) {
    std::fputs("host: only one host may run at a time\n", stderr);
    std::abort();
  }
  impl_->st.options = std::move(options);
  impl_->table = makeTable(impl_->st.options.apiVersion);
  if (impl_->st.options.prefsFolder.empty()) {
    // mkdtemp rewrites the XXXXXX in pattern's own buffer, so afterwards pattern names the folder
    // that was made.
    std::string pattern = (std::filesystem::temp_directory_path() / "mvhost-prefs-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
      throw std::filesystem::filesystem_error("host: no temporary preferences folder", pattern,
                                              std::error_code(errno, std::generic_category()));
    impl_->tempPrefs = pattern;
    // The module keeps its files beneath the parent of this folder, so the
    // folder itself sits one level down inside the temporary one.
    std::error_code ec;
    // A failure here is ignored through ec; prefsFolder is set to the subfolder either way.
    std::filesystem::create_directory(impl_->tempPrefs + "/prefs", ec);
    impl_->st.prefsFolder = impl_->tempPrefs + "/prefs";
  } else {
    impl_->st.prefsFolder = wholeFolderPath(impl_->st.options.prefsFolder);
  }
  // From here on a throw must undo the installed state. Freeing the document and uninstalling
  // before the rethrow lets ~Impl remove the temporary folder and lets the next host pass the
  // hasState check.
  installState(&impl_->st);
  try {
    resetSessionDocument();
  } catch (...) {
    freeSessionDocument();
    installState(nullptr);
    throw;
  }
}

// The module is unloaded first, so its objects die while its code is still mapped; the document
// goes while the state is still installed.
Host::~Host() {
  if (loaded()) unload();
  freeSessionDocument();
  impl_->st.looseToolSettings.clear();
  installState(nullptr);
}

bool Host::open(const std::string& modulePath) {
  // Clears any earlier dlerror so the message read after a failed dlopen belongs to this call; the
  // path stands in when there is none.
  dlerror();
  impl_->dl = dlopen(modulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!impl_->dl) {
    const char* why = dlerror();
    hostError("module does not load: " + std::string(why ? why : modulePath));
    return false;
  }
  // Without c4d_main the library is closed again and the host stays unloaded.
  impl_->mainFn = reinterpret_cast<MainFn>(dlsym(impl_->dl, "c4d_main"));
  if (!impl_->mainFn) {
    hostError("module has no c4d_main: " + modulePath);
    dlclose(impl_->dl);
    impl_->dl = nullptr;
    return false;
  }
  // The module folder comes from the options, or else from the module path's folder: "/a/b/mod.so"
  // gives "/a/b".
  impl_->st.moduleFolder = impl_->st.options.moduleFolder.empty()
                               ? std::filesystem::path(modulePath).parent_path().string()
                               : impl_->st.options.moduleFolder;
  impl_->leaks.clear();
  return true;
}

int32_t Host::main(int32_t message, void* a, void* b, void* c) {
  if (!impl_->mainFn) {
    hostError("c4d_main called without a loaded module");
    return 0;
  }
  // Only a MainStart with both a and b null is filled in, with the function table and, when
  // passModulePath is set, the module folder; any other call passes its arguments through
  // unchanged.
  if (message == hostapi::MainStart && a == nullptr && b == nullptr) {
    a = &impl_->table;
    b = impl_->st.options.passModulePath ? const_cast<char*>(impl_->st.moduleFolder.c_str()) : nullptr;
  }
  return impl_->mainFn(message, a, b, c);
}

// All four start messages are sent in this order whatever the earlier answers were; a failed
// resource load and a wrong query answer are also recorded as host errors.
StartResult Host::start() {
  StartResult r;
  r.start = main(hostapi::MainStart);
  r.resources = main(hostapi::MainPluginMessage, messageArg(hostapi::PluginMessageLoadResources));
  if (r.resources == -1) hostError("the module's resources did not load");
  r.plugins = main(hostapi::MainPluginStart);
  r.query = main(hostapi::MainQuery);
  if (r.query != 5) hostError("message 4 answered " + std::to_string(r.query) + ", not 5");
  return r;
}

// A false answer after open succeeded leaves the module open, so loaded() stays true.
bool Host::load(const std::string& modulePath) {
  if (!open(modulePath)) return false;
  StartResult r = start();
  return r.start == 1 && r.resources == 1 && r.plugins == 1 && r.query == 5;
}

// Does nothing when no module is loaded. Module objects die before MainEnd, the code is unmapped
// after it, and the leak check runs last.
void Host::unload() {
  if (!impl_->dl) return;
  impl_->destroyModuleObjects();
  main(hostapi::MainEnd);
  dlclose(impl_->dl);
  impl_->dl = nullptr;
  impl_->mainFn = nullptr;
  impl_->checkLeaks();
  // A fresh document for whatever the caller does next.
  resetSessionDocument();
}

bool Host::loaded() const { return impl_->dl != nullptr; }
const HHostTable* Host::table() const { return &impl_->table; }

const std::vector<Registration>& Host::registrations() const { return impl_->st.registrations; }

std::vector<int32_t> Host::iconIds() const {
  std::vector<int32_t> ids;
  for (const auto& [id, cell] : impl_->st.icons) ids.push_back(id);
  return ids;
}
bool Host::hasIcon(int32_t iconId) const { return impl_->st.icons.count(iconId) != 0; }
const std::vector<std::string>& Host::console() const { return impl_->st.console; }
const std::vector<MessageBoxRecord>& Host::messageBoxes() const { return impl_->st.messageBoxes; }
void Host::queueMessageBoxAnswer(int32_t answer) { impl_->st.messageBoxAnswers.push_back(answer); }
const std::vector<std::string>& Host::errors() const { return impl_->st.errors; }
// Moves the errors out and clears them, so the next call returns only errors raised after this
// one.
std::vector<std::string> Host::takeErrors() {
  std::vector<std::string> out = std::move(impl_->st.errors);
  impl_->st.errors.clear();
  return out;
}
const std::vector<std::string>& Host::callLog() const { return impl_->st.callLog; }
const std::vector<std::string>& Host::leaks() const { return impl_->leaks; }
int Host::redrawRequests() const { return impl_->st.redrawRequests; }
int Host::updateRequests() const { return impl_->st.updateRequests; }

// Stores the count op will reach after nth more calls: a current count of 3 and nth 2 store 5.
void Host::failCallFromNow(const std::string& op, int nth) {
  impl_->st.options.failCall[op] = impl_->st.callCounts[op] + nth;
}
void Host::answerGlobalMatrixFromNow(HNode* object, const HMat& m) { impl_->st.globalMatrixAnswers[object] = m; }
void Host::keepOwnedHandlesPastContainerFromNow(bool keep) {
  impl_->st.options.keepOwnedHandlesPastContainer = keep;
}

DescriptionToolData* Host::tool(int32_t pluginId) const {
  ToolEntry* t = findTool(pluginId);
  return t ? t->tool : nullptr;
}

// Any active tool is deactivated before the new one activates, so a refusal from OnToolActivate
// leaves no tool active.
bool Host::selectTool(int32_t pluginId) {
  ToolEntry* t = findTool(pluginId);
  if (!t || !t->tool) return false;
  if (impl_->st.activeTool != 0) deselectTool();
  HSettings* s = toolSettingsFor(pluginId);
  if (!t->tool->OnToolActivate(sessionDocHandle(), s)) return false;
  impl_->st.activeTool = pluginId;
  return true;
}

void Host::deselectTool() {
  ToolEntry* t = activeToolEntry();
  if (t && t->tool) t->tool->OnToolDeactivate(sessionDocHandle(), toolSettingsFor(t->info.pluginId));
  impl_->st.activeTool = 0;
}

int32_t Host::activeTool() const { return impl_->st.activeTool; }

// Passes the key code to the active tool under InputChannelKey in a settings container; false when
// no tool is active.
bool Host::key(int32_t code) {
  ToolEntry* t = activeToolEntry();
  if (!t || !t->tool) return false;
  OwnedSettings msg;
  msg.c().set(hostapi::InputChannelKey, code);
  return t->tool->OnToolKey(sessionDocHandle(), toolSettingsFor(t->info.pluginId),
                            sessionViewHandle(), sessionWindowHandle(), &msg.slot);
}

HSettings* Host::toolSettings(int32_t pluginId) { return toolSettingsFor(pluginId); }

HDoc* Host::document() const { return sessionDocHandle(); }
HView* Host::activeView() const { return sessionViewHandle(); }
HNode* Host::workPlane() const {
  DocBody* d = sessionDocument();
  return (d && d->workPlane) ? handleOf<HNode>(d->workPlane) : nullptr;
}
void Host::setDocumentless(bool none) { host::setDocumentless(none); }
std::string Host::prefsFolder() const { return impl_->st.prefsFolder; }

// MVHOST_MODULE in the environment overrides the built-in module path.
std::string builtModulePath() {
  if (const char* env = std::getenv("MVHOST_MODULE")) return env;
  return MVHOST_MODULE_PATH;
}

}  // namespace host
