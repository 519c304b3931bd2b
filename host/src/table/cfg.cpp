// Settings containers: life cycle, typed reads and writes, links, nested
// containers, and the handles that point into a container.
//
// Index
//   1. Handles owned by a container (link handles, found values)
//   2. Life cycle
//   3. Typed reads and writes
//   4. Links
//   5. Keys and nested containers
#include <algorithm>
#include <unordered_map>

#include "scene/scene.h"
#include "table/impl.h"

namespace host {
namespace {

// ===== 1. Handles owned by a container ===================================
//
// `Cfg_ReadLinkHandle` and `Cfg_FindValue` answer handles that point into
// the container: they stay valid while the container lives and die with it.
// The host keeps one handle per (container, key), refreshed at every read,
// in an index that is itself a host object of the run, so that it goes away
// with the run's registry and never outlives the objects it lists.
//
// A container that has handed out such a handle releases its entry when it
// is destroyed, whoever destroys it: `Cfg_Destroy`, or the host freeing an
// element, a document or an event's message container. So what the index
// holds follows the live containers, not the run's events. An entry whose
// container is no longer live under the same generation (it cannot arise
// while the release above holds; HostOptions::keepOwnedHandlesPastContainer
// turns that release off, for the tests of the check that catches it) is
// still recognised as stale, and released when the index has grown and when
// its address is reused.

/// Kind tag of the index: outside the list of handle kinds on purpose, so
/// that no handle check ever accepts it.
constexpr Kind kOwnedIndexKind = Kind::OwnedIndex;

struct OwnedRef {
  HostObj* obj = nullptr;
  uint64_t generation = 0;
};

struct OwnedByContainer {
  uint64_t generation = 0;  ///< of the container body
  std::unordered_map<int32_t, OwnedRef> links;
  std::unordered_map<int32_t, OwnedRef> values;
};

struct OwnedIndex : HostObj {
  OwnedIndex() : HostObj(kOwnedIndexKind) {}
  /// Keyed by the container body; an entry may outlive its container.
  std::unordered_map<const HostObj*, OwnedByContainer> byBody;
  size_t pruneAt = 64;
};

/// The index of the running host. Kept as a HostObj* and checked by kind:
/// after a host ends, the address may belong to another run's object.
HostObj* g_index = nullptr;

OwnedIndex& ownedIndex() {
  Registry& r = state().registry;
  if (g_index == nullptr || !r.isLive(g_index) || g_index->kind != kOwnedIndexKind)
    g_index = r.make<OwnedIndex>();
  return *static_cast<OwnedIndex*>(g_index);
}

bool stillLive(const OwnedRef& ref) {
  return ref.obj != nullptr && state().registry.isLive(ref.obj) &&
         ref.obj->generation == ref.generation;
}

void releaseOwned(OwnedByContainer& e) {
  for (auto* group : {&e.links, &e.values})
    for (auto& [key, ref] : *group)
      if (stillLive(ref)) state().registry.release(ref.obj);
  e.links.clear();
  e.values.clear();
}

bool containerLive(const HostObj* obj, uint64_t generation) {
  return state().registry.isLive(obj) && obj->kind == Kind::Settings &&
         obj->generation == generation;
}

void prune(OwnedIndex& index) {
  for (auto it = index.byBody.begin(); it != index.byBody.end();) {
    if (containerLive(it->first, it->second.generation)) {
      ++it;
      continue;
    }
    releaseOwned(it->second);
    it = index.byBody.erase(it);
  }
  index.pruneAt = std::max<size_t>(64, 2 * index.byBody.size());
}

OwnedByContainer& ownedBy(SettingsBody& body) {
  body.ownsHandles = true;
  OwnedIndex& index = ownedIndex();
  if (index.byBody.size() >= index.pruneAt) prune(index);
  OwnedByContainer& e = index.byBody[static_cast<const HostObj*>(&body)];
  if (e.generation != body.generation) {
    // The address belonged to a container that died outside Cfg_Destroy.
    releaseOwned(e);
    e.generation = body.generation;
  }
  return e;
}

/// Frees what the container owns (it is being freed itself). An entry left
/// at its address by an earlier container is that container's, which is
/// gone too: its handles are freed all the same.
void forgetOwned(const SettingsBody& body) {
  if (g_index == nullptr || !state().registry.isLive(g_index) || g_index->kind != kOwnedIndexKind)
    return;
  OwnedIndex& index = *static_cast<OwnedIndex*>(g_index);
  auto it = index.byBody.find(static_cast<const HostObj*>(&body));
  if (it == index.byBody.end()) return;
  releaseOwned(it->second);
  index.byBody.erase(it);
}

/// The handle of `key` in `group`, made on first use and owned by the container.
template <class Body>
Body& ownedHandle(std::unordered_map<int32_t, OwnedRef>& group, int32_t key) {
  OwnedRef& ref = group[key];
  if (!stillLive(ref)) {
    Body* made = state().registry.make<Body>();  // not free-standing: the container owns it
    ref.obj = made;
    ref.generation = made->generation;
  }
  return *static_cast<Body*>(ref.obj);
}

/// The owned handles alive, counted by their own life rather than by the
/// index, so that a handle the index lost or kept for a container that is
/// gone still counts (countOwnedHandles).
size_t g_liveOwnedHandles = 0;

/// A value found in a container: `Cfg_FindValue` answers a pointer to a
/// variant slot, which outlives the body (see Registry::stableVariantSlot),
/// so a stale slot is reported, not followed.
struct FoundValue : VariantBody {
  FoundValue() { ++g_liveOwnedHandles; }
  ~FoundValue() override { --g_liveOwnedHandles; }
  FoundValue(const FoundValue&) = delete;
  FoundValue& operator=(const FoundValue&) = delete;
  HVariant* slot = nullptr;
};

/// A link handle that `Cfg_ReadLinkHandle` answers, owned by its container.
struct OwnedLink : LinkBody {
  OwnedLink() { ++g_liveOwnedHandles; }
  ~OwnedLink() override { --g_liveOwnedHandles; }
  OwnedLink(const OwnedLink&) = delete;
  OwnedLink& operator=(const OwnedLink&) = delete;
};

SettingsBody& freeStandingSettings(const HSettings* s) {
  SettingsBody& b = settingsOf(s);
  if (!b.freeStanding) fault("destroying a container that the host owns");
  return b;
}

void initSlot(HSettings* s, Container c) {
  checkSlot(s, "settings");
  if (s->impl != nullptr && state().registry.isLive(s->impl))
    fault("initialising a settings slot that still holds a container");
  SettingsBody* b = state().registry.make<SettingsBody>();
  b->freeStanding = true;
  b->c = std::move(c);
  s->impl = handleOf<void>(b);
}

const LinkValue* linkAt(const Container& c, int32_t key) {
  const Value* v = c.find(key);
  const LinkValue* l = v ? std::get_if<LinkValue>(v) : nullptr;
  return (l && l->elementId != 0) ? l : nullptr;
}

}  // namespace

OwnedHandleCount countOwnedHandles() {
  OwnedHandleCount n;
  n.live = g_liveOwnedHandles;
  if (g_index == nullptr || !state().registry.isLive(g_index) || g_index->kind != kOwnedIndexKind) return n;
  for (const auto& [body, e] : static_cast<const OwnedIndex*>(g_index)->byBody) {
    if (!containerLive(body, e.generation)) continue;
    for (const auto* group : {&e.links, &e.values})
      for (const auto& [key, ref] : *group)
        if (stillLive(ref)) ++n.ofLiveContainers;
  }
  return n;
}

SettingsBody::~SettingsBody() {
  // At the end of a run the index may be gone already; the registry then
  // frees the handles itself.
  if (ownsHandles && hasState() && !state().options.keepOwnedHandlesPastContainer) forgetOwned(*this);
}

namespace impl {

// ===== 2. Life cycle ======================================================

void Cfg_InitEmpty(HSettings* s) { initSlot(s, Container{}); }

void Cfg_InitCopy(HSettings* s, const HSettings* src) { initSlot(s, settingsOf(src).c.clone()); }

void Cfg_Assign(HSettings* dst, const HSettings* src) {
  Container copy = settingsOf(src).c.clone();  // before touching dst: they may be one
  settingsOf(dst).c = std::move(copy);
}

void Cfg_Destroy(HSettings* s) {
  checkSlot(s, "settings");
  if (s->impl == nullptr) return;
  SettingsBody& b = freeStandingSettings(s);
  state().registry.release(&b);  // with the handles it owns
  s->impl = nullptr;
}

int32_t Cfg_GetId(const HSettings* s) { return settingsOf(s).c.id; }

void Cfg_SetId(HSettings* s, int32_t id) { settingsOf(s).c.id = id; }

// ===== 3. Typed reads and writes ==========================================

bool Cfg_GetBool(const HSettings* s, int32_t key, bool def) {
  return settingsOf(s).c.getBool(key, def);
}

int32_t Cfg_GetInt(const HSettings* s, int32_t key, int32_t def) {
  return settingsOf(s).c.getInt(key, def);
}

double Cfg_GetFloat(const HSettings* s, int32_t key, double def) {
  return settingsOf(s).c.getFloat(key, def);
}

HVec3 Cfg_GetVector(const HSettings* s, int32_t key) { return settingsOf(s).c.getVector(key); }

void Cfg_GetText(const HSettings* s, int32_t key, HText* out) {
  std::string text = settingsOf(s).c.getText(key);
  textOf(out).s = std::move(text);
}

void Cfg_SetBool(HSettings* s, int32_t key, bool v) { settingsOf(s).c.set(key, v); }

void Cfg_SetInt(HSettings* s, int32_t key, int32_t v) { settingsOf(s).c.set(key, v); }

void Cfg_SetFloat(HSettings* s, int32_t key, double v) { settingsOf(s).c.set(key, v); }

void Cfg_SetVector(HSettings* s, int32_t key, HVec3 v) { settingsOf(s).c.set(key, v); }

void Cfg_SetText(HSettings* s, int32_t key, const HText* v) {
  std::string text = textOf(v).s;
  settingsOf(s).c.set(key, std::move(text));
}

// ===== 4. Links ===========================================================

void Cfg_SetLink(HSettings* s, int32_t key, HElement* n) {
  SettingsBody& b = settingsOf(s);
  LinkValue link;
  // An element the scene does not know stores an empty link.
  if (n != nullptr && !elementIdentity(n, link)) link = LinkValue{};
  b.c.set(key, link);
}

HLink* Cfg_ReadLinkHandle(const HSettings* s, int32_t key) {
  SettingsBody& b = settingsOf(s);
  const LinkValue* link = linkAt(b.c, key);
  if (link == nullptr) return nullptr;
  LinkBody& handle = ownedHandle<OwnedLink>(ownedBy(b).links, key);
  handle.v = *link;
  return handleOf<HLink>(&handle);
}

HNode* Cfg_ReadLinkedObject(const HSettings* s, int32_t key, HDoc* doc) {
  const LinkValue* link = linkAt(settingsOf(s).c, key);
  if (link == nullptr) return nullptr;
  HElement* e = resolveLink(*link, doc);
  if (e == nullptr || nodeOf(e).cls != NodeClass::Object) return nullptr;
  return static_cast<HNode*>(e);
}

const HVariant* Cfg_FindValue(const HSettings* s, int32_t key) {
  SettingsBody& b = settingsOf(s);
  const Value* v = b.c.find(key);
  if (v == nullptr) return nullptr;
  FoundValue& found = ownedHandle<FoundValue>(ownedBy(b).values, key);
  found.v = cloneValue(*v);
  if (found.slot == nullptr) found.slot = state().registry.stableVariantSlot(&found);
  return found.slot;
}

// ===== 5. Keys and nested containers ======================================

bool Cfg_HasKey(const HSettings* s, int32_t key) { return settingsOf(s).c.find(key) != nullptr; }

bool Cfg_RemoveKey(HSettings* s, int32_t key) { return settingsOf(s).c.remove(key); }

bool Cfg_GetContainer(const HSettings* s, int32_t key, HSettings* out) {
  const Value* v = settingsOf(s).c.find(key);
  const ContainerPtr* nested = v ? std::get_if<ContainerPtr>(v) : nullptr;
  SettingsBody& target = settingsOf(out);
  // Nothing nested under the key: `out` keeps what it holds.
  if (nested == nullptr || !*nested) return false;
  Container copy = (*nested)->clone();
  target.c = std::move(copy);
  return true;
}

void Cfg_SetContainer(HSettings* s, int32_t key, const HSettings* v) {
  auto copy = std::make_shared<Container>(settingsOf(v).c.clone());
  settingsOf(s).c.set(key, std::move(copy));
}

int32_t Cfg_Count(const HSettings* s) {
  return static_cast<int32_t>(settingsOf(s).c.entries.size());
}

int32_t Cfg_KeyAt(const HSettings* s, int32_t index) {
  const Container& c = settingsOf(s).c;
  if (index < 0 || static_cast<size_t>(index) >= c.entries.size())
    fault("key index " + std::to_string(index) + " out of range");
  return c.entries[static_cast<size_t>(index)].first;
}

}  // namespace impl
}  // namespace host
