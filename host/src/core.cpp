// Checked handles, faults, logs and the per-run state.
#include "core.h"

#include <cstdio>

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

Registry::~Registry() { clear(); }

void Registry::release(HostObj* obj) {
  if (obj == nullptr) return;
  auto it = live_.find(obj);
  if (it == live_.end()) {
    fault(wasFreed(obj) ? "double free of a " + std::string(kindName(obj->kind))
                        : std::string("free of an unknown handle"));
  }
  quarantine_.push_back(std::move(it->second));
  live_.erase(it);
  freedSet_.insert(obj);
  if (quarantine_.size() > kQuarantineLimit) {
    freedSet_.erase(quarantine_.front().get());
    quarantine_.pop_front();
  }
}

bool Registry::isLive(const void* p) const {
  return live_.count(static_cast<const HostObj*>(p)) != 0;
}

bool Registry::wasFreed(const void* p) const {
  return freedSet_.count(static_cast<const HostObj*>(p)) != 0;
}

HostObj* Registry::lookup(const void* handle, Kind k, const char* what) const {
  if (handle == nullptr) fault(std::string("null ") + what);
  auto it = live_.find(static_cast<const HostObj*>(handle));
  if (it == live_.end()) {
    if (wasFreed(handle)) fault(std::string("use of a freed ") + what);
    fault(std::string("unknown handle passed as ") + what);
  }
  HostObj* obj = it->second.get();
  if (obj->kind != k) {
    fault(std::string("a ") + kindName(obj->kind) + " passed as " + what);
  }
  return obj;
}

std::vector<const HostObj*> Registry::freeStandingLive() const {
  std::vector<const HostObj*> out;
  for (const auto& [ptr, obj] : live_)
    if (obj->freeStanding) out.push_back(ptr);
  return out;
}

void Registry::clear() {
  live_.clear();
  quarantine_.clear();
  freedSet_.clear();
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

void record(const std::string& line) { state().callLog.push_back(line); }

void hostError(const std::string& message) { state().errors.push_back(message); }

void unimplemented(const char* op) { record(std::string("unimplemented ") + op); }

}  // namespace host
