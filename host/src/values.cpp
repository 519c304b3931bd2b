// The container data model shared by settings, nodes and files: entries,
// the typed reads with their conversions, deep copies, checked slot access
// and the mapping between host paths and file-system paths.
#include <cmath>
#include <limits>

#include "core.h"

namespace host {

// --- Conversions --------------------------------------------------------------
//
// The host converts only between closely related kinds:
//
//   stored \ read   bool      int                 real
//   bool            itself    0 / 1               default
//   int             != 0      itself              exact
//   real            default   truncated to zero   itself
//
// Everything else (texts, vectors, links, ...) reads as the default.

bool valueToBool(const Value& v, bool def) {
  if (const bool* b = std::get_if<bool>(&v)) return *b;
  if (const int32_t* i = std::get_if<int32_t>(&v)) return *i != 0;
  return def;
}

int32_t valueToInt(const Value& v, int32_t def) {
  if (const int32_t* i = std::get_if<int32_t>(&v)) return *i;
  if (const bool* b = std::get_if<bool>(&v)) return *b ? 1 : 0;
  if (const double* r = std::get_if<double>(&v)) {
    // A NaN has no integer value; a real beyond the int32 range saturates
    // instead of overflowing the conversion.
    if (std::isnan(*r)) return def;
    constexpr double lo = std::numeric_limits<int32_t>::min();
    constexpr double hi = std::numeric_limits<int32_t>::max();
    if (*r <= lo) return std::numeric_limits<int32_t>::min();
    if (*r >= hi) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(std::trunc(*r));
  }
  return def;
}

double valueToFloat(const Value& v, double def) {
  if (const double* r = std::get_if<double>(&v)) return *r;
  if (const int32_t* i = std::get_if<int32_t>(&v)) return static_cast<double>(*i);
  return def;
}

Value cloneValue(const Value& v) {
  if (const ContainerPtr* c = std::get_if<ContainerPtr>(&v)) {
    if (!*c) return ContainerPtr{};
    return std::make_shared<Container>((*c)->clone());
  }
  return v;
}

// --- Container ------------------------------------------------------------------

const Value* Container::find(int32_t key) const {
  for (const auto& [k, v] : entries)
    if (k == key) return &v;
  return nullptr;
}

Value* Container::find(int32_t key) {
  for (auto& [k, v] : entries)
    if (k == key) return &v;
  return nullptr;
}

void Container::set(int32_t key, Value v) {
  if (Value* existing = find(key)) {
    *existing = std::move(v);
    return;
  }
  entries.emplace_back(key, std::move(v));
}

bool Container::remove(int32_t key) {
  for (auto it = entries.begin(); it != entries.end(); ++it) {
    if (it->first == key) {
      entries.erase(it);
      return true;
    }
  }
  return false;
}

Container Container::clone() const {
  Container out;
  out.id = id;
  out.entries.reserve(entries.size());
  for (const auto& [k, v] : entries) out.entries.emplace_back(k, cloneValue(v));
  return out;
}

bool Container::getBool(int32_t key, bool def) const {
  const Value* v = find(key);
  return v ? valueToBool(*v, def) : def;
}

int32_t Container::getInt(int32_t key, int32_t def) const {
  const Value* v = find(key);
  return v ? valueToInt(*v, def) : def;
}

double Container::getFloat(int32_t key, double def) const {
  const Value* v = find(key);
  return v ? valueToFloat(*v, def) : def;
}

HVec3 Container::getVector(int32_t key) const {
  const Value* v = find(key);
  if (v == nullptr) return HVec3{0, 0, 0};
  if (const HVec3* p = std::get_if<HVec3>(v)) return *p;
  return HVec3{0, 0, 0};
}

std::string Container::getText(int32_t key) const {
  const Value* v = find(key);
  if (v == nullptr) return {};
  if (const std::string* s = std::get_if<std::string>(v)) return *s;
  return {};
}

// --- Slots ----------------------------------------------------------------------
//
// A null slot pointer and a slot that was never initialised are both misuse:
// the operation needs a body to read or write. A handle passed where a slot
// is expected (a node cast to a container slot) is recognised before the
// slot is read: a handle is no address.

namespace {

template <class Body, class Slot>
Body& bodyOf(const Slot* slot, Kind kind, const char* what) {
  checkSlot(slot, what);
  if (slot->impl == nullptr) fault(std::string("uninitialised ") + what + " slot");
  return *as<Body>(slot->impl, kind, what);
}

}  // namespace

TextBody& textOf(const HText* slot) { return bodyOf<TextBody>(slot, Kind::Text, "text"); }

SettingsBody& settingsOf(const HSettings* slot) {
  return bodyOf<SettingsBody>(slot, Kind::Settings, "settings");
}

VariantBody& variantOf(const HVariant* slot) {
  return bodyOf<VariantBody>(slot, Kind::Variant, "variant");
}

PathBody& pathOf(const HPath* slot) { return bodyOf<PathBody>(slot, Kind::Path, "path"); }

// --- Paths ----------------------------------------------------------------------

std::string toFsPath(const std::string& hostPath) {
  std::string out = hostPath;
  for (char& c : out)
    if (c == '\\') c = '/';
  return out;
}

std::string toHostPath(const std::string& fsPath) {
  std::string out = fsPath;
  for (char& c : out)
    if (c == '/') c = '\\';
  return out;
}

}  // namespace host
