// The headless stand-in host: what tests and the runner use.
//
// A Host loads the built module with dlopen, hands it the function table,
// keeps documents, views, settings, files and registrations, and lets the
// caller drive the registered tools and inspect what they did.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "hostapi/abi.h"
#include "hostapi/plugin.h"

namespace host {

/// Whether a host library is offered, and at which version.
struct LibraryOption {
  bool present = true;
  int32_t version = 1;
};

struct HostOptions {
  /// First integer of the function table.
  int32_t apiVersion = 17100;
  /// Folder holding the module's res/ (POSIX). Empty: the folder of the module file.
  std::string moduleFolder;
  /// Pass no module path at start (the module must refuse).
  bool passModulePath = true;
  /// Host folder of kind 1 (POSIX), kept as a whole path without a separator
  /// at the end (wholeFolderPath). Empty: a fresh temporary folder, removed
  /// at the end.
  std::string prefsFolder;
  /// Folder of the document (POSIX), as if it were saved there: relative
  /// paths that the document names (a relief's image, like a texture's)
  /// are taken under it. Empty: an unsaved document, whose relative paths
  /// find nothing.
  std::string documentFolder;
  /// Per library ID; an ID not listed is offered at version 1.
  std::map<int32_t, LibraryOption> libraries;
  /// Fault injection: operation name -> the N-th call (1-based) fails.
  std::map<std::string, int> failCall;
  /// Fault injection: a settings container that is freed keeps alive the
  /// found values and link handles it handed out, as a host that forgot to
  /// release them would; they go with the run's registry at the end. For
  /// the check that no such handle outlives its container.
  bool keepOwnedHandlesPastContainer = false;
  /// Plug-in IDs whose registration the host refuses.
  std::set<int32_t> refuseRegistration;
  /// Record every operation in the call log, not only the recorded no-ops.
  bool trace = false;
};

struct Registration {
  enum class Type { Tool, Tag };
  Type type = Type::Tool;
  int32_t pluginId = 0;
  std::string name;
  std::string help;
  std::string symbol;  ///< resource symbol of the description
  int32_t flags = 0;
  bool hasIcon = false;
};

struct MessageBoxRecord {
  std::string text;
  int32_t style = 0;
};

/// The answers of the start sequence, in order.
struct StartResult {
  int32_t start = 0;      ///< c4d_main(1)
  int32_t resources = 0;  ///< c4d_main(6, 1)
  int32_t plugins = 0;    ///< c4d_main(2)
  int32_t query = 0;      ///< c4d_main(4)
};

class Host {
 public:
  explicit Host(HostOptions options = {});
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  // --- Module life --------------------------------------------------------
  /// dlopen only; false (with a host error) when the file does not load or
  /// has no c4d_main.
  bool open(const std::string& modulePath);
  /// Calls c4d_main directly. Message 1 passes the table and the module
  /// folder unless a and b are given.
  int32_t main(int32_t message, void* a = nullptr, void* b = nullptr, void* c = nullptr);
  /// Messages 1, 6 (1), 2 and 4, as a host does at load. Non-success
  /// answers are logged as host errors only where the host would treat
  /// them as such (resources -1, query not 5).
  StartResult start();
  /// open + start; true when the module started and registered everything.
  bool load(const std::string& modulePath);
  /// Destroys every module object, sends message 3, dlcloses the module and
  /// checks for leaks (listed by leaks(), each also a host error).
  void unload();
  bool loaded() const;

  const HHostTable* table() const;

  // --- Observations -------------------------------------------------------
  const std::vector<Registration>& registrations() const;
  std::vector<int32_t> iconIds() const;
  bool hasIcon(int32_t iconId) const;
  const std::vector<std::string>& console() const;
  const std::vector<MessageBoxRecord>& messageBoxes() const;
  void queueMessageBoxAnswer(int32_t answer);
  /// Host errors: misuse of the interface, leaks, failed loads.
  const std::vector<std::string>& errors() const;
  /// Removes and answers the host errors so far (for tests that expect some).
  std::vector<std::string> takeErrors();
  const std::vector<std::string>& callLog() const;
  /// Leaks found by the last unload: "kind file:line" per item.
  const std::vector<std::string>& leaks() const;
  int redrawRequests() const;
  int updateRequests() const;

  // --- Fault injection during a run ---------------------------------------
  /// The `nth` call of the allocator `op` from now on fails (1: the very
  /// next one), as HostOptions::failCall does counting from the start; for a
  /// failure in the middle of an interaction, where the calls made before
  /// it are not worth counting.
  void failCallFromNow(const std::string& op, int nth = 1);
  /// From now on Obj_GetGlobalMatrix answers `m` for `object`, whatever its
  /// own and its parents' matrices give: a world matrix no document here
  /// holds (one past the range of doubles, the product of finite frames
  /// that the runner refuses to build), handed to the module as a host
  /// whose product overflowed would hand it. The host's own steps (drawing,
  /// snapping, the files) keep the object's real matrix.
  void answerGlobalMatrixFromNow(HNode* object, const HMat& m);
  /// From now on, as HostOptions::keepOwnedHandlesPastContainer: a container
  /// freed from here on leaves its found values and link handles alive.
  void keepOwnedHandlesPastContainerFromNow(bool keep = true);

  // --- Tools --------------------------------------------------------------
  DescriptionToolData* tool(int32_t pluginId) const;
  /// Makes the tool active in the active document: the tool's settings are
  /// created on first use (description defaults, then InitToolDefaults),
  /// then OnToolActivate. False leaves no tool active.
  bool selectTool(int32_t pluginId);
  /// OnToolDeactivate of the active tool; no tool is active afterwards.
  void deselectTool();
  int32_t activeTool() const;
  /// A key message with the key code to the active tool; its answer.
  bool key(int32_t code);
  /// The active document's settings container of a tool (created on demand).
  HSettings* toolSettings(int32_t pluginId);

  // --- Documents ----------------------------------------------------------
  HDoc* document() const;
  HView* activeView() const;
  /// The document's work-plane object (not in the tree).
  HNode* workPlane() const;
  /// Runs without an active document (for the refusal cases).
  void setDocumentless(bool none);

  /// The folder that host folder kind 1 maps to (POSIX).
  std::string prefsFolder() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

/// The module the build produced, as configured at build time.
std::string builtModulePath();

}  // namespace host
