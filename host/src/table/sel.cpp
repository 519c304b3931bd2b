// Host facility sel: selections of polygon objects as sorted index sets.
#include <algorithm>
#include <map>
#include <tuple>

#include "scene/selectionbody.h"
#include "table/impl.h"

namespace host {

std::set<int32_t>& selectionOf(NodeBody& object, SelectionOf which) {
  switch (which) {
    case SelectionOf::Edges: return object.edgeSelection;
    case SelectionOf::Polygons: return object.polygonSelection;
    case SelectionOf::Points: break;
  }
  return object.pointSelection;
}

HSelection* selectionHandle(NodeBody& object, SelectionOf which) {
  // Handles are reused per object and selection. The cache is checked by
  // content on every use (the handle is live, of our kind, and names this
  // very object), so entries of an earlier run or of a freed object are
  // simply replaced.
  using Key = std::tuple<const NodeBody*, uint64_t, SelectionOf>;
  static std::map<Key, const void*> cache;
  const Key key{&object, object.generation, which};
  Registry& reg = state().registry;
  if (auto it = cache.find(key); it != cache.end() && reg.isLive(it->second)) {
    // Live, but the address may have been reused by another kind of object.
    const HostObj* held = static_cast<const HostObj*>(it->second);
    if (held->kind == kSelectionKind) {
      auto* body = static_cast<const SelectionBody*>(held);
      if (body->node == &object && body->nodeGeneration == object.generation && body->which == which)
        return handleOf<HSelection>(body);
    }
  }
  // Now and then the handles of freed objects are freed and entries of
  // earlier runs dropped, so that what is kept follows the live selections;
  // the next time waits until the cache has doubled.
  static size_t pruneAt = 4096;
  if (cache.size() > pruneAt) {
    std::erase_if(cache, [&](const auto& entry) {
      if (!reg.isLive(entry.second)) return true;
      const auto& [node, generation, of] = entry.first;
      const auto* obj = static_cast<const HostObj*>(static_cast<const void*>(node));
      if (reg.isLive(obj) && obj->kind == Kind::Node && obj->generation == generation) return false;
      // The object is gone: its handle is freed if it is still the one this
      // entry made (the address may hold something else of a later run).
      auto* held = static_cast<HostObj*>(const_cast<void*>(entry.second));
      if (held->kind == kSelectionKind) {
        auto* body = static_cast<SelectionBody*>(held);
        if (body->node == node && body->nodeGeneration == generation && body->which == of) reg.release(body);
      }
      return true;
    });
    pruneAt = std::max<size_t>(4096, 2 * cache.size());
  }
  SelectionBody* body = reg.make<SelectionBody>();
  body->node = &object;
  body->nodeGeneration = object.generation;
  body->which = which;
  cache[key] = body;
  return handleOf<HSelection>(body);
}

std::set<int32_t>& selectionSet(HSelection* handle) {
  auto* body = as<SelectionBody>(handle, kSelectionKind, "selection");
  Registry& reg = state().registry;
  if (!reg.isLive(body->node) || body->node->generation != body->nodeGeneration)
    fault("a selection of an object that was freed");
  return selectionOf(*body->node, body->which);
}

}  // namespace host

namespace host::impl {

int32_t NgonData_IsValid(HSelection* sel) { return static_cast<int32_t>(selectionSet(sel).size()); }

bool NgonData_AddEdge(HSelection* sel, int32_t index) {
  std::set<int32_t>& s = selectionSet(sel);
  if (index < 0) fault("NgonData_AddEdge: negative index " + std::to_string(index));
  s.insert(index);
  return true;
}

bool NgonData_Call40(HSelection* sel, int32_t from, int32_t to) {
  std::set<int32_t>& s = selectionSet(sel);
  if (from < 0 || to < 0) fault("NgonData_Call40: negative index");
  // An empty range (from above to) selects nothing; a huge one is refused
  // rather than filling memory.
  if (static_cast<int64_t>(to) - from >= (int64_t{1} << 24)) fault("NgonData_Call40: range too large");
  for (int64_t i = from; i <= to; ++i) s.insert(static_cast<int32_t>(i));
  return true;
}

bool NgonData_Call56(HSelection* sel) {
  selectionSet(sel).clear();
  return true;
}

bool NgonData_NextEdge(HSelection* sel, int32_t* seg, int32_t max, int32_t* first, int32_t* last) {
  std::set<int32_t>& s = selectionSet(sel);
  if (seg == nullptr || first == nullptr || last == nullptr) fault("NgonData_NextEdge: null out-parameter");
  if (*seg < 0) return false;
  // Walk the runs of consecutive indices; run *seg is answered, clipped to
  // indices below max, and *seg moves on to the next run.
  int32_t run = 0;
  auto it = s.begin();
  while (it != s.end()) {
    const int32_t a = *it;
    int32_t b = a;
    ++it;
    while (it != s.end() && *it == b + 1) {
      b = *it;
      ++it;
    }
    if (a >= max) return false;
    if (run == *seg) {
      *first = a;
      *last = b < max ? b : max - 1;
      ++*seg;
      return true;
    }
    ++run;
  }
  return false;
}

bool NgonData_IsSelected(HSelection* sel, int32_t index) { return selectionSet(sel).count(index) != 0; }

}  // namespace host::impl
