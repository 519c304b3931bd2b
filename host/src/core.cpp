// Checked handles, faults, logs and the per-run state.
#include "core.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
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

namespace {

/// Regions are taken from the system a few megabytes at a time, filled in
/// one go (one call instead of a page fault per page).
constexpr size_t kRegionSize = size_t{4} << 20;
/// Pages left with nothing live are given back this many at a time.
constexpr size_t kDeadPagesBatch = 64;
constexpr size_t kSlot = 16;

size_t pageSize() {
  static const size_t size = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  return size;
}

}  // namespace

// --- ObjectArena -------------------------------------------------------------

ObjectArena::~ObjectArena() { clear(); }

void* ObjectArena::allocate(size_t size) {
  size = (std::max<size_t>(size, 1) + kSlot - 1) / kSlot * kSlot;
  if (current_ >= regions_.size() || regions_[current_].size - regions_[current_].used < size) {
    const size_t page = pageSize();
    const size_t bytes = std::max(kRegionSize, (size + page - 1) / page * page);
    if (bytes / kSlot >= (size_t{1} << 24)) throw std::bad_alloc();
    void* base = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (base == MAP_FAILED) throw std::bad_alloc();
    Region r;
    r.base = static_cast<char*>(base);
    r.size = bytes;
    r.livePerPage.assign(bytes / page, 0);
    // Regions are kept in address order for the lookups; the new one is
    // where objects go from now on.
    auto at = std::upper_bound(regions_.begin(), regions_.end(), r.base,
                               [](const char* b, const Region& x) { return b < x.base; });
    at = regions_.insert(at, std::move(r));
    current_ = static_cast<size_t>(at - regions_.begin());
  }
  Region& r = regions_[current_];
  char* p = r.base + r.used;
  r.used += size;
  const size_t page = pageSize();
  const auto from = static_cast<size_t>(p - r.base);
  for (size_t i = from / page; i <= (from + size - 1) / page; ++i) ++r.livePerPage[i];
  return p;
}

void ObjectArena::noteStart(const void* p, Kind kind) {
  Region* r = regionOf(p);
  const auto slot = static_cast<uint32_t>((static_cast<const char*>(p) - r->base) / kSlot);
  const uint32_t entry = slot << 8 | static_cast<uint32_t>(kind);
  // Nearly always the last: an object made inside another's constructor
  // is noted before it.
  auto at = r->starts.end();
  while (at != r->starts.begin() && (*(at - 1) >> 8) > slot) --at;
  r->starts.insert(at, entry);
}

void ObjectArena::free(void* p, size_t size) {
  Region* r = regionOf(p);
  if (r == nullptr) return;
  size = (std::max<size_t>(size, 1) + kSlot - 1) / kSlot * kSlot;
  const size_t page = pageSize();
  const size_t from = static_cast<size_t>(static_cast<char*>(p) - r->base);
  for (size_t i = from / page; i <= (from + size - 1) / page; ++i) {
    if (--r->livePerPage[i] != 0) continue;
    // Nothing live is left on a page the bump pointer has passed: its
    // memory goes back (with others, in runs), its addresses stay reserved
    // (and read as zeros).
    if ((i + 1) * page <= r->used) r->deadPages.push_back(static_cast<uint32_t>(i));
  }
  if (r->deadPages.size() < kDeadPagesBatch) return;
  std::sort(r->deadPages.begin(), r->deadPages.end());
  for (size_t k = 0; k < r->deadPages.size();) {
    size_t end = k + 1;
    while (end < r->deadPages.size() && r->deadPages[end] == r->deadPages[end - 1] + 1) ++end;
    madvise(r->base + r->deadPages[k] * page, (end - k) * page, MADV_DONTNEED);
    k = end;
  }
  r->deadPages.clear();
}

const ObjectArena::Region* ObjectArena::regionOf(const void* p) const {
  const char* c = static_cast<const char*>(p);
  auto at = std::upper_bound(regions_.begin(), regions_.end(), c,
                             [](const char* b, const Region& x) { return b < x.base; });
  if (at == regions_.begin()) return nullptr;
  --at;
  return c < at->base + at->used ? &*at : nullptr;
}

ObjectArena::Region* ObjectArena::regionOf(const void* p) {
  return const_cast<Region*>(static_cast<const ObjectArena*>(this)->regionOf(p));
}

std::optional<Kind> ObjectArena::kindAt(const void* p) const {
  const Region* r = regionOf(p);
  if (r == nullptr) return std::nullopt;
  const size_t offset = static_cast<size_t>(static_cast<const char*>(p) - r->base);
  if (offset % kSlot != 0) return std::nullopt;
  const auto slot = static_cast<uint32_t>(offset / kSlot);
  auto at = std::lower_bound(r->starts.begin(), r->starts.end(), slot,
                             [](uint32_t entry, uint32_t s) { return (entry >> 8) < s; });
  if (at == r->starts.end() || (*at >> 8) != slot) return std::nullopt;
  return static_cast<Kind>(*at & 0xff);
}

void ObjectArena::clear() {
  for (Region& r : regions_) {
    munmap(r.base, r.size);
  }
  regions_.clear();
  current_ = 0;
}

// --- Registry ----------------------------------------------------------------

Registry::~Registry() { clear(); }

void Registry::release(HostObj* obj) {
  if (obj == nullptr) return;
  auto it = live_.find(obj);
  if (it == live_.end()) {
    const std::optional<Kind> was = arena_.kindAt(obj);
    fault(was ? "double free of a " + std::string(kindName(*was)) : std::string("free of an unknown handle"));
  }
  live_.erase(it);
  // What the object held goes back now; its address is never reused.
  const size_t size = obj->storageSize;
  obj->~HostObj();
  arena_.free(obj, size);
}

bool Registry::isLive(const void* p) const {
  return live_.count(static_cast<const HostObj*>(p)) != 0;
}

bool Registry::wasFreed(const void* p) const { return !isLive(p) && arena_.kindAt(p).has_value(); }

HostObj* Registry::lookup(const void* handle, Kind k, const char* what) const {
  if (handle == nullptr) fault(std::string("null ") + what);
  auto it = live_.find(static_cast<const HostObj*>(handle));
  if (it == live_.end()) {
    if (wasFreed(handle)) fault(std::string("use of a freed ") + what);
    fault(std::string("unknown handle passed as ") + what);
  }
  HostObj* obj = const_cast<HostObj*>(*it);
  if (obj->kind != k) {
    fault(std::string("a ") + kindName(obj->kind) + " passed as " + what);
  }
  return obj;
}

std::vector<const HostObj*> Registry::freeStandingLive() const {
  std::vector<const HostObj*> out;
  for (const HostObj* obj : live_)
    if (obj->freeStanding) out.push_back(obj);
  return out;
}

void Registry::clear() {
  // Destructors may free other objects; each is destroyed only if it is
  // still live when its turn comes.
  const std::vector<const HostObj*> all(live_.begin(), live_.end());
  for (const HostObj* p : all) {
    if (live_.erase(p) == 0) continue;
    auto* obj = const_cast<HostObj*>(p);
    obj->~HostObj();
  }
  live_.clear();
  arena_.clear();
}

// --- Faults and logs --------------------------------------------------------

void fault(const std::string& message) { throw HostFault(message); }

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
