// Checked handles, faults, logs and the per-run state.
#include "core.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <new>

namespace host {

const char* kindName(Kind k) {
  switch (k) {
    case Kind::Text: return "text";
    case Kind::Settings: return "settings";
    case Kind::Variant: return "variant";
    case Kind::Path: return "path";
    case Kind::Array: return "array";
    case Kind::Bitmap: return "bitmap";
    case Kind::SerFile: return "serialised file";
    case Kind::Node: return "node";
    case Kind::Document: return "document";
    case Kind::View: return "view";
    case Kind::Link: return "link";
    case Kind::CopyMap: return "copy map";
    case Kind::SnapEngine: return "snap engine";
    case Kind::Description: return "description";
    case Kind::Window: return "window";
    case Kind::DrawContext: return "drawing context";
    case Kind::RunAnchor: return "run anchor";
    case Kind::PickBuffer: return "pick buffer";
    case Kind::PickList: return "pick list";
    case Kind::RayCollider: return "ray collider";
    case Kind::Canvas: return "canvas";
    case Kind::Selection: return "selection";
    case Kind::MdlContext: return "modelling context";
    case Kind::NeighborTable: return "neighbour table";
    case Kind::OwnedIndex: return "owned-handle index";
  }
  return "unknown";
}

// --- Registry ----------------------------------------------------------------

static_assert(static_cast<size_t>(Kind::OwnedIndex) < 32, "Registry::live_ has a counter per kind");

size_t BodySet::find(uintptr_t p) const {
  if (cells_.empty()) return kNone;
  const size_t mask = cells_.size() - 1;
  for (size_t i = home(p);; i = (i + 1) & mask) {
    if (cells_[i] == p) return i;
    if (cells_[i] == kEmpty) return kNone;
  }
}

void BodySet::insert(const HostObj* body) {
  // At most half the cells in use, removed ones included, so that a probe
  // always ends at an empty cell within a few steps.
  if (2 * (used_ + 1) > cells_.size()) {
    size_t cells = 16;
    while (cells < 4 * (live_ + 1)) cells *= 2;
    rebuild(cells);
  }
  const auto p = reinterpret_cast<uintptr_t>(body);
  const size_t mask = cells_.size() - 1;
  size_t i = home(p);
  while (cells_[i] != kEmpty && cells_[i] != kRemoved) i = (i + 1) & mask;
  if (cells_[i] == kEmpty) ++used_;
  cells_[i] = p;
  ++live_;
}

bool BodySet::erase(const HostObj* body) {
  const size_t i = find(reinterpret_cast<uintptr_t>(body));
  if (i == kNone) return false;
  cells_[i] = kRemoved;
  --live_;
  return true;
}

void BodySet::clear() {
  cells_.clear();
  shift_ = 64;
  live_ = used_ = 0;
}

void BodySet::rebuild(size_t cells) {
  std::vector<uintptr_t> old;
  old.swap(cells_);
  cells_.assign(cells, kEmpty);
  shift_ = 64 - static_cast<unsigned>(std::countr_zero(cells));
  used_ = live_;
  const size_t mask = cells - 1;
  for (const uintptr_t p : old) {
    if (p == kEmpty || p == kRemoved) continue;
    size_t i = home(p);
    while (cells_[i] != kEmpty) i = (i + 1) & mask;
    cells_[i] = p;
  }
}

Registry::~Registry() { clear(); }

uintptr_t Registry::encode(uint32_t slot, uint32_t generation, Kind kind) {
  const uint64_t v = kTag << kTagShift | uint64_t{static_cast<uint32_t>(kind) & 0xff} << kKindShift |
                     uint64_t{generation} << kGenerationShift | uint64_t{slot} << kSlotShift;
  return static_cast<uintptr_t>(v);
}

void Registry::adopt(HostObj* obj) {
  uint32_t slot = 0;
  if (!freeSlots_.empty()) {
    slot = freeSlots_.back();
    freeSlots_.pop_back();
  } else {
    if (slots_.size() >= (size_t{1} << kSlotBits)) throw std::bad_alloc();
    slot = static_cast<uint32_t>(slots_.size());
    slots_.emplace_back();
  }
  liveBodies_.insert(obj);
  ++live_[static_cast<size_t>(obj->kind) % live_.size()];
  Slot& at = slots_[slot];
  at.body = obj;
  obj->handle = encode(slot, at.generation, obj->kind);
}

void Registry::release(const void* objOrHandle) {
  if (objOrHandle == nullptr) return;
  const auto h = reinterpret_cast<uintptr_t>(objOrHandle);
  HostObj* obj = nullptr;
  if (isHandle(h)) {
    const uint32_t slot = slotOf(h);
    if (slot >= slots_.size() || slots_[slot].body == nullptr || slots_[slot].generation != generationOf(h)) {
      fault(wasFreed(objOrHandle) ? "double free of a " + std::string(kindName(kindOf(h)))
                                  : std::string("free of an unknown handle"));
    }
    obj = slots_[slot].body;
    liveBodies_.erase(obj);
  } else {
    obj = static_cast<HostObj*>(const_cast<void*>(objOrHandle));
    // A body pointer says nothing once its object is gone: a second free
    // and a foreign pointer look alike here.
    if (!liveBodies_.erase(obj)) fault("double free of a host object (or free of an unknown one)");
  }
  const uintptr_t handle = obj->handle;
  Slot& at = slots_[slotOf(handle)];
  at.body = nullptr;
  --live_[static_cast<size_t>(obj->kind) % live_.size()];
  // The slot's next object gets the next generation; one whose generation
  // would wrap is never used again, so no later handle can equal a stale one.
  if (++at.generation < (uint32_t{1} << kGenerationBits)) freeSlots_.push_back(slotOf(handle));
  // What the object held goes back now (its destructor may free others).
  delete obj;
}

bool Registry::isLive(const void* p) const {
  if (p == nullptr) return false;
  const auto h = reinterpret_cast<uintptr_t>(p);
  if (isHandle(h)) {
    const uint32_t slot = slotOf(h);
    return slot < slots_.size() && slots_[slot].body != nullptr && slots_[slot].generation == generationOf(h);
  }
  return liveBodies_.contains(static_cast<const HostObj*>(p));
}

bool Registry::wasFreed(const void* p) const {
  const auto h = reinterpret_cast<uintptr_t>(p);
  if (!isHandle(h)) return false;
  const uint32_t slot = slotOf(h);
  // Generations of a slot only grow: an older one than the slot's current
  // object (or its next, while free) was handed out and freed.
  return slot < slots_.size() && generationOf(h) < slots_[slot].generation && generationOf(h) != 0;
}

HostObj* Registry::mistyped(const HostObj* obj, const char* what) const {
  fault(std::string("a ") + kindName(obj->kind) + " passed as " + what);
}

HostObj* Registry::refused(const void* handle, Kind k, const char* what) const {
  if (handle == nullptr) fault(std::string("null ") + what);
  if (wasFreed(handle)) {
    // The handle says what it named: a freed text passed as a container is
    // reported as the text it was.
    const Kind was = kindOf(reinterpret_cast<uintptr_t>(handle));
    if (was == k) fault(std::string("use of a freed ") + what);
    fault(std::string("use of a freed ") + kindName(was) + " passed as " + what);
  }
  fault(std::string("unknown handle passed as ") + what);
}

std::string Registry::describeHandle(const void* p) const {
  if (const HostObj* live = find(p)) return kindName(live->kind);
  if (wasFreed(p)) return std::string("freed ") + kindName(kindOf(reinterpret_cast<uintptr_t>(p)));
  return "unknown handle";
}

HVariant* Registry::stableVariantSlot(const HostObj* obj) {
  variantSlots_.push_back(HVariant{handleOf<void>(obj)});
  return &variantSlots_.back();
}

HSettings* Registry::stableSettingsSlot(const HostObj* obj) {
  settingsSlots_.push_back(HSettings{handleOf<void>(obj)});
  return &settingsSlots_.back();
}

std::vector<const HostObj*> Registry::freeStandingLive() const {
  std::vector<const HostObj*> out;
  for (const Slot& at : slots_)
    if (at.body != nullptr && at.body->freeStanding) out.push_back(at.body);
  return out;
}

void Registry::clear() {
  // Destructors may free other objects; each is destroyed only if it is
  // still live when its turn comes.
  std::vector<HostObj*> all;
  for (const Slot& at : slots_)
    if (at.body != nullptr) all.push_back(at.body);
  for (HostObj* obj : all) {
    if (!liveBodies_.contains(obj)) continue;
    release(obj);
  }
  slots_.clear();
  freeSlots_.clear();
  variantSlots_.clear();
  settingsSlots_.clear();
  liveBodies_.clear();
}

// --- Faults and logs --------------------------------------------------------

void fault(const std::string& message) { throw HostFault(message); }

void refuseSlot(const void* slot, const char* what) {
  if (slot == nullptr) fault(std::string("null ") + what + " slot");
  const auto article = [](const std::string& noun) {
    return std::string(noun.find_first_of("aeiou") == 0 ? "an " : "a ") + noun;
  };
  const std::string named = hasState() ? state().registry.describeHandle(slot) : "handle";
  fault(article(named) + " passed as " + article(std::string(what) + " slot"));
}

namespace {
HostState* g_state = nullptr;
}

void installState(HostState* s) { g_state = s; }

HostState& state() {
  if (g_state == nullptr) {
    std::fputs("host: no host is running\n", stderr);
    std::abort();
  }
  return *g_state;
}

bool hasState() { return g_state != nullptr; }

bool injectFailure(const char* op) {
  HostState& s = state();
  int n = ++s.callCounts[op];
  auto it = s.options.failCall.find(op);
  if (it != s.options.failCall.end() && it->second == n) {
    record(std::string("injected failure: ") + op + " call " + std::to_string(n));
    return true;
  }
  return false;
}

namespace {
/// The call log holds at least the last this many lines, at most twice as many.
constexpr size_t kCallLogKept = size_t{1} << 14;
}  // namespace

void record(const std::string& line) {
  // The log keeps the recent past: a long session records a few lines per
  // event, and no one reads lines that old. Trimmed in halves so that the
  // cost stays constant per line.
  std::vector<std::string>& log = state().callLog;
  if (log.size() >= 2 * kCallLogKept) log.erase(log.begin(), log.begin() + static_cast<std::ptrdiff_t>(kCallLogKept));
  log.push_back(line);
}

void hostError(const std::string& message) { state().errors.push_back(message); }

void unimplemented(const char* op) { record(std::string("unimplemented ") + op); }

}  // namespace host
