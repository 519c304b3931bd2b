// The host's inner core: checked handles, faults, and the per-run state
// that every facility file reaches through `host::state()`.
//
// Index
//   1. Handles: HostObj, Kind, the registry of slots and generations
//   2. Faults: HostFault, fault(), the trampoline contract
//   3. Values: the container data model shared by settings, nodes and files
//   4. Run state: HostState and its logs
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <new>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

#include "host/host.h"
#include "hostapi/abi.h"

namespace host {

// ===== 1. Handles ==========================================================

/// What a handle names. Every handle carries the kind and generation of its
/// object, so a stale or foreign handle is detected, not followed.
enum class Kind : uint32_t {
  Text = 1,
  Settings,
  Variant,
  Path,
  Array,
  Bitmap,
  SerFile,
  Node,
  Document,
  View,
  Link,
  CopyMap,
  SnapEngine,
  Description,
  Window,
  DrawContext,
  RunAnchor,
  PickBuffer,
  PickList,
  RayCollider,
  Canvas,
  Selection,
  MdlContext,
  NeighborTable,
  OwnedIndex,  ///< the settings containers' index of owned handles
};

const char* kindName(Kind k);

struct HostObj {
  explicit HostObj(Kind k) : kind(k) {}
  virtual ~HostObj() = default;
  HostObj(const HostObj&) = delete;
  HostObj& operator=(const HostObj&) = delete;

  Kind kind;
  /// Unique in the run: host code that keeps a body pointer across module
  /// calls compares it to tell its object from a later one at the same address.
  uint64_t generation = 0;
  /// What the module holds for this object (see Registry); zero for an
  /// object the registry did not make.
  uintptr_t handle = 0;
  /// Value bodies made by `*_InitEmpty` are free-standing and count as
  /// leaks when alive at unload; bodies owned by a node or a document do not.
  bool freeStanding = false;
};

/// A set of live body addresses, for host code that holds a body pointer:
/// open addressing with linear probing in one array, so that adding and
/// removing an address costs a few probes and no allocation of its own.
class BodySet {
 public:
  /// Adds an address that is not in the set.
  void insert(const HostObj* p);
  /// Removes the address; false when it was not in the set.
  bool erase(const HostObj* p);
  bool contains(const HostObj* p) const { return find(reinterpret_cast<uintptr_t>(p)) != kNone; }
  void clear();

 private:
  static constexpr uintptr_t kEmpty = 0;
  static constexpr uintptr_t kRemoved = 1;  ///< no body sits at address 1
  static constexpr size_t kNone = SIZE_MAX;
  size_t home(uintptr_t p) const {
    return static_cast<size_t>((uint64_t{p} * 0x9E3779B97F4A7C15ULL) >> shift_);
  }
  size_t find(uintptr_t p) const;
  /// A table of `cells` (a power of two) holding the live addresses only.
  void rebuild(size_t cells);

  std::vector<uintptr_t> cells_;
  unsigned shift_ = 64;
  size_t live_ = 0;
  size_t used_ = 0;  ///< live and removed cells: the probes' length follows these
};

/// Every live host object, found by the handle the module holds.
///
/// Bodies live on the ordinary heap. The module never sees their addresses:
/// a handle is a number that names a slot of the registry, the slot's
/// generation and the object's kind, kept in a pointer-sized value outside
/// any address a program can map (so a handle the module followed by
/// mistake faults at once). Freeing an object destroys it and bumps its
/// slot's generation; the slot then takes a later object, whose handle
/// differs in the generation, so a stale handle is recognised for the whole
/// run and never reaches the later object. A slot whose generation would
/// wrap is retired: those few bytes are all a freed object ever leaves.
class Registry {
 public:
  Registry() = default;
  ~Registry();
  Registry(const Registry&) = delete;
  Registry& operator=(const Registry&) = delete;

  template <class T, class... A>
  T* make(A&&... args) {
    T* raw = new T(std::forward<A>(args)...);
    raw->generation = ++nextGeneration_;
    try {
      adopt(raw);
    } catch (...) {
      delete raw;
      throw;
    }
    return raw;
  }

  /// Frees the object (by its body or its handle): it is destroyed and its
  /// handle is stale from now on.
  void release(const void* objOrHandle);
  /// Whether `p` is the handle of a live object, or the body of one.
  bool isLive(const void* p) const;
  /// Whether `p` is the handle of an object that was freed.
  bool wasFreed(const void* p) const;
  /// Whether `p` has the form of a handle (live, freed or foreign): a value
  /// no program can map, so host code must not read through it.
  static bool looksLikeHandle(const void* p) { return isHandle(reinterpret_cast<uintptr_t>(p)); }
  /// What a value of handle form names, for messages: "node", "freed
  /// text", "unknown handle".
  std::string describeHandle(const void* p) const;
  /// Checked lookup of a handle; raises a fault for null, freed, foreign
  /// or mistyped handles.
  HostObj* lookup(const void* handle, Kind k, const char* what) const {
    const auto h = reinterpret_cast<uintptr_t>(handle);
    if (isHandle(h)) {
      const uint32_t slot = slotOf(h);
      if (slot < slots_.size()) {
        const Slot& at = slots_[slot];
        if (at.generation == generationOf(h) && at.body != nullptr) {
          if (at.body->kind == k) return at.body;
          return mistyped(at.body, what);
        }
      }
    }
    return refused(handle, k, what);
  }

  /// The live object a handle names, of any kind; null for anything else.
  HostObj* find(const void* handle) const {
    const auto h = reinterpret_cast<uintptr_t>(handle);
    if (!isHandle(h) || slotOf(h) >= slots_.size()) return nullptr;
    const Slot& at = slots_[slotOf(h)];
    return at.generation == generationOf(h) ? at.body : nullptr;
  }

  /// A slot holding `obj`'s handle, for an object the module gets as a
  /// pointer to its slot (a value found in a container, a parameter's
  /// settings). The slot stays where it is, never reused, for the rest of
  /// the run, so a use after the object is freed reads its stale handle and
  /// is reported: eight bytes per such object.
  HVariant* stableVariantSlot(const HostObj* obj);
  HSettings* stableSettingsSlot(const HostObj* obj);

  /// Free-standing live objects, by kind, for the leak report.
  std::vector<const HostObj*> freeStandingLive() const;
  /// How many slots exist (live, free or retired): what the handles of the
  /// run cost, for tests of that bound.
  size_t slotCount() const { return slots_.size(); }
  /// How many objects of a kind are live, owned or free-standing.
  size_t liveCount(Kind k) const { return live_[static_cast<size_t>(k) % live_.size()]; }
  void clear();

  // The handle layout: tag (4 bits) | kind (8) | generation (20) | slot (28) | 0000.
  static constexpr unsigned kSlotShift = 4;
  static constexpr unsigned kSlotBits = 28;
  static constexpr unsigned kGenerationShift = 32;
  static constexpr unsigned kGenerationBits = 20;
  static constexpr unsigned kKindShift = 52;
  static constexpr unsigned kTagShift = 60;
  /// Bits 63..60 of every handle: never the top of a user-space address.
  static constexpr uint64_t kTag = 0x5;

 private:
  struct Slot {
    HostObj* body = nullptr;  ///< null while free or retired
    uint32_t generation = 1;  ///< the generation of the slot's current or next object
  };
  static bool isHandle(uintptr_t h) { return (uint64_t{h} >> kTagShift) == kTag; }
  static uint32_t slotOf(uintptr_t h) {
    return static_cast<uint32_t>((uint64_t{h} >> kSlotShift) & ((uint64_t{1} << kSlotBits) - 1));
  }
  static uint32_t generationOf(uintptr_t h) {
    return static_cast<uint32_t>((uint64_t{h} >> kGenerationShift) & ((uint64_t{1} << kGenerationBits) - 1));
  }
  static Kind kindOf(uintptr_t h) { return static_cast<Kind>((uint64_t{h} >> kKindShift) & 0xff); }
  static uintptr_t encode(uint32_t slot, uint32_t generation, Kind kind);
  /// Gives the new object a slot and its handle.
  void adopt(HostObj* obj);
  [[noreturn]] HostObj* mistyped(const HostObj* obj, const char* what) const;
  [[noreturn]] HostObj* refused(const void* handle, Kind k, const char* what) const;

  std::vector<Slot> slots_;
  std::vector<uint32_t> freeSlots_;  ///< slots ready for another object
  /// The live bodies, for host code that holds a body pointer.
  BodySet liveBodies_;
  std::deque<HVariant> variantSlots_;
  std::deque<HSettings> settingsSlots_;
  uint64_t nextGeneration_ = 0;
  std::array<size_t, 32> live_{};  ///< live objects by kind
};

/// The handle the module holds for a registry-made object.
template <class H>
H* handleOf(const HostObj* o) {
  return o == nullptr ? nullptr : reinterpret_cast<H*>(o->handle);
}

// ===== 2. Faults ===========================================================

/// A misuse of the host interface. Raised inside an operation; the
/// trampoline that called the operation records it as a host error and
/// answers the operation's neutral value.
struct HostFault : std::runtime_error {
  using std::runtime_error::runtime_error;
};

[[noreturn]] void fault(const std::string& message);

/// Raises the fault for a slot pointer that checkSlot refuses.
[[noreturn]] void refuseSlot(const void* slot, const char* what);

/// Checks a pointer the module passes as a slot (a value slot, the slot a
/// free clears) before anything reads through it: null, and a handle passed
/// in its place, are faults, never a read.
inline void checkSlot(const void* slot, const char* what) {
  if (slot == nullptr || Registry::looksLikeHandle(slot)) [[unlikely]]
    refuseSlot(slot, what);
}

/// Checked handle access: `as<TextBody>(slot->impl, Kind::Text, "text")`.
template <class T>
T* as(const void* handle, Kind k, const char* what);

// ===== 3. Values ===========================================================

struct Container;

/// A link as a container keeps it: element ID plus owning document.
struct LinkValue {
  uint64_t elementId = 0;
  const void* document = nullptr;
  bool operator==(const LinkValue&) const = default;
};

using ContainerPtr = std::shared_ptr<Container>;

/// One value of a settings container, a variant or a file entry.
using Value = std::variant<std::monostate, bool, int32_t, double, HVec3, std::string, LinkValue,
                           ContainerPtr, HPriority>;

/// A settings container: its own ID and insertion-ordered entries; setting
/// an existing key replaces the value in place.
struct Container {
  int32_t id = 0;
  std::vector<std::pair<int32_t, Value>> entries;

  const Value* find(int32_t key) const;
  Value* find(int32_t key);
  void set(int32_t key, Value v);
  bool remove(int32_t key);
  /// Deep copy (nested containers are copied, not shared).
  Container clone() const;

  // Typed reads with the host's conversions: bool <-> int as 0/1,
  // int -> real, real -> int truncated toward zero; anything else, or a
  // missing key, gives the default.
  bool getBool(int32_t key, bool def) const;
  int32_t getInt(int32_t key, int32_t def) const;
  double getFloat(int32_t key, double def) const;
  HVec3 getVector(int32_t key) const;
  std::string getText(int32_t key) const;
};

/// Value conversions shared by containers and variants.
bool valueToBool(const Value& v, bool def);
int32_t valueToInt(const Value& v, int32_t def);
double valueToFloat(const Value& v, double def);
Value cloneValue(const Value& v);

struct TextBody : HostObj {
  TextBody() : HostObj(Kind::Text) {}
  std::string s;
};
struct SettingsBody : HostObj {
  SettingsBody() : HostObj(Kind::Settings) {}
  /// Releases the handles the container handed out (found values, link
  /// handles): they die with it, whoever frees it.
  ~SettingsBody() override;
  Container c;
  /// Set once the container has handed out a handle that it owns.
  bool ownsHandles = false;
};
/// The handles that containers hand out and own (found values, link
/// handles), counted two ways: all that are alive, and those listed under a
/// container that is alive. While every container releases its handles as
/// it goes, the two are equal; more alive than listed is a handle kept past
/// its container.
struct OwnedHandleCount {
  size_t live = 0;
  size_t ofLiveContainers = 0;
  bool operator==(const OwnedHandleCount&) const = default;
};
OwnedHandleCount countOwnedHandles();

struct VariantBody : HostObj {
  VariantBody() : HostObj(Kind::Variant) {}
  Value v;
};
struct PathBody : HostObj {
  PathBody() : HostObj(Kind::Path) {}
  std::string s;  ///< host form, backslash separated
};

/// A link handle as `Cfg_ReadLinkHandle` or `Link_New` hands it out.
struct LinkBody : HostObj {
  LinkBody() : HostObj(Kind::Link) {}
  LinkValue v;
};

/// An RGBA8 image with an optional separate alpha channel.
struct BitmapBody : HostObj {
  BitmapBody() : HostObj(Kind::Bitmap) {}
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> rgba;   ///< width * height * 4
  bool hasAlphaChannel = false;
  std::vector<uint8_t> alpha;  ///< width * height, when hasAlphaChannel
  /// The texts a canvas drew into it, in order (so a drawn label can be
  /// read back as text).
  std::vector<std::string> texts;
};

/// One parameter of a description: its ID and its settings (name, type,
/// default, ranges, cycle, hide flag ... as the resource gives them).
struct DescParam {
  int32_t id = 0;
  Container settings;
};

/// A description being built for the panel, or one loaded from res/.
struct DescriptionBody : HostObj {
  DescriptionBody() : HostObj(Kind::Description) {}
  std::vector<DescParam> params;
};

// Slot helpers: the body behind a value slot, checked.
TextBody& textOf(const HText* slot);
SettingsBody& settingsOf(const HSettings* slot);
VariantBody& variantOf(const HVariant* slot);
PathBody& pathOf(const HPath* slot);

/// Host path (backslashes) to file-system path and back.
std::string toFsPath(const std::string& hostPath);
std::string toHostPath(const std::string& fsPath);

// ===== 4. Run state ========================================================

struct MemBlock {
  size_t size;
  std::string file;
  int32_t line;
};

struct ToolEntry {
  Registration info;
  DescriptionToolData* tool = nullptr;
};
struct TagEntry {
  Registration info;
  HTagAllocator alloc = nullptr;
};

/// Resources loaded by Res_InitPluginResource.
struct Resources {
  bool loaded = false;
  std::map<int32_t, std::string> strings;
  /// Description by resource symbol, includes already resolved.
  std::map<std::string, std::vector<DescParam>> descriptions;
};

/// A registered icon: a copy of the bitmap cell.
struct IconCell {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> rgba;
};

struct HostState {
  HostOptions options;
  Registry registry;
  std::string moduleFolder;  ///< POSIX folder holding the module and res/
  std::string prefsFolder;   ///< POSIX folder of host folder kind 1

  // memory
  std::unordered_map<const void*, MemBlock> blocks;
  std::unordered_set<const void*> freedBlocks;

  // registrations and icons
  std::vector<ToolEntry> tools;
  std::vector<TagEntry> tags;
  std::vector<Registration> registrations;  ///< in the order they were made
  /// Plug-in objects handed over with a refused registration: the host took
  /// them and deletes them at unload like the registered ones.
  std::vector<BaseData*> orphans;

  // input
  int32_t qualifiers = 0;  ///< bits answered under 'ipqa'

  /// The active document (a DocBody), or null while the host runs without one.
  HostObj* activeDocument = nullptr;

  // session (see session.h): the document, the editor window, the active tool
  HostObj* document = nullptr;  ///< the document the host keeps (a DocBody)
  HostObj* window = nullptr;    ///< the editor window of the active view
  bool documentless = false;
  int32_t activeTool = 0;
  /// Tool containers while the host runs without a document.
  std::map<int32_t, std::shared_ptr<void>> looseToolSettings;
  std::map<int32_t, IconCell> icons;
  Resources resources;

  // What changed since the mesh check last looked (host/meshcheck.h). The
  // handles of the elements touched since then, each once, stamped with
  // `touchEpoch`; `touchedAll` when no check has looked yet or they were too
  // many to keep, so that the next check walks the whole document.
  std::vector<const void*> touched;
  bool touchedAll = true;
  uint64_t touchEpoch = 1;
  /// Raised each time an element is put into a tree: while it stands still,
  /// no object has appeared in any document.
  uint64_t insertions = 0;
  /// Raised each time a generator's mesh is built for its cache (a first
  /// build, or again after the generator changed).
  uint64_t generatorMeshBuilds = 0;
  /// Raised each time a mesh's ray hierarchy is made (geom/raymesh.h): a
  /// first one, or again after the mesh changed.
  uint64_t rayMeshBuilds = 0;
  /// Raised each time a kept ray hierarchy is checked against data written
  /// through a writable pointer (RayMesh::fitsTheData).
  uint64_t rayMeshChecks = 0;
  /// Raised by each walk of a whole document's object tree (forEachNode):
  /// a step that walks none costs nothing for the elements it did not
  /// change.
  uint64_t treeWalks = 0;
  /// Top-level events ended (a hover, a press with its drag loop, a key, a
  /// dialog's command, a scheduling step asked for on its own): a writable
  /// pointer's writes are taken as done when the event that handed it out
  /// has ended.
  uint64_t eventsEnded = 0;
  /// The handles of the elements put into a tree since the runner last
  /// asked for them (SceneQuery::takeInsertedObjects), oldest first, one
  /// per insertion; `insertedOverflow` when more went in than are kept, so
  /// that the next ask walks the whole document instead.
  std::vector<const void*> inserted;
  bool insertedOverflow = false;

  // fault injection: calls counted per operation name
  std::map<std::string, int> callCounts;
  /// Fault injection: the world matrix Obj_GetGlobalMatrix answers for an
  /// object (by its handle) in place of the one its parents give.
  std::map<const void*, HMat> globalMatrixAnswers;

  // logs
  std::vector<std::string> errors;
  std::vector<std::string> callLog;
  std::vector<std::string> console;
  std::vector<MessageBoxRecord> messageBoxes;
  std::deque<int32_t> messageBoxAnswers;
  int redrawRequests = 0;
  int updateRequests = 0;
};

/// The state of the running host. Exactly one host runs at a time.
HostState& state();
void installState(HostState* s);
bool hasState();

/// Counts a call of an allocator and answers true when fault injection
/// says this call must fail.
bool injectFailure(const char* op);
/// Appends to the call log (recorded no-ops and trace).
void record(const std::string& line);
/// Records a host error.
void hostError(const std::string& message);
/// An operation the host does not provide yet: recorded, neutral answer.
void unimplemented(const char* op);

// Scene hooks for links (implemented with the scene): the identity a link
// stores for an element, and the element a link resolves to in a document
// (null when it is not in that document's trees).
bool elementIdentity(const HElement* element, LinkValue& out);
/// Fills a new tool container with the defaults its description gives.
void applyDescriptionDefaults(const std::string& symbol, Container& out);
HElement* resolveLink(const LinkValue& link, HDoc* doc);

template <class T>
T* as(const void* handle, Kind k, const char* what) {
  return static_cast<T*>(state().registry.lookup(handle, k, what));
}

}  // namespace host
