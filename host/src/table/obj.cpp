// Objects: creation with the type's defaults, matrices, scale, tags,
// polygon data, caches and bounds.
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "geom/mesh.h"
#include "hostapi/ids.h"
#include "scene/scene.h"
#include "table/impl.h"

namespace host {
namespace {

constexpr int32_t kPoints = 5600;
constexpr int32_t kPolygons = 5604;

double length(const HVec3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

HVec3 scaled(const HVec3& v, double s) { return {v.x * s, v.y * s, v.z * s}; }

}  // namespace

namespace impl {

HNode* Obj_New(int32_t type) {
  if (injectFailure("Obj_New")) return nullptr;
  NodeBody* n = newObject(type);
  return n ? handleOf<HNode>(n) : nullptr;
}

HMat Obj_GetGlobalMatrix(HNode* o) {
  NodeBody& n = objectOf(o);
  const auto& answers = state().globalMatrixAnswers;
  if (const auto it = answers.find(o); it != answers.end()) {
    record("injected world matrix: '" + n.name + "'");
    return it->second;
  }
  return globalMatrix(&n);
}

void Obj_SetGlobalMatrix(HNode* o, const HMat* m) {
  if (m == nullptr) fault("null matrix");
  // Under a parent whose frame has no inverse no local matrix gives that
  // world matrix: the object stays where it is rather than taking the
  // world matrix as its local one.
  NodeBody& n = objectOf(o);
  if (!setGlobalMatrix(&n, *m))
    record("Obj_SetGlobalMatrix: the frame of the parent of '" + n.name + "' has no inverse");
}

HMat Obj_GetLocalMatrix(HNode* o) { return objectOf(o).local; }

void Obj_SetLocalMatrix(HNode* o, const HMat* m) {
  if (m == nullptr) fault("null matrix");
  NodeBody& b = objectOf(o);
  b.local = *m;
  touchPlacement(&b);
}

HVec3 Obj_GetScale(HNode* o) {
  const HMat& m = objectOf(o).local;
  return {length(m.v1), length(m.v2), length(m.v3)};
}

void Obj_SetScale(HNode* o, HVec3 scale) {
  NodeBody& b = objectOf(o);
  HMat& m = b.local;
  // An axis of length zero has no direction to keep: it takes the identity's.
  const HVec3 unit[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  HVec3* axes[3] = {&m.v1, &m.v2, &m.v3};
  const double want[3] = {scale.x, scale.y, scale.z};
  for (int i = 0; i < 3; ++i) {
    const double l = length(*axes[i]);
    *axes[i] = l > 0 ? scaled(*axes[i], want[i] / l) : scaled(unit[i], want[i]);
  }
  touchPlacement(&b);
}

int32_t Obj_ElementCount(HNode* o, int32_t kind) {
  NodeBody& b = objectOf(o);
  if (b.type != hostapi::HostObj_Polygon) return 0;
  if (kind == kPoints) return static_cast<int32_t>(b.points.size());
  if (kind == kPolygons) return static_cast<int32_t>(b.polygons.size());
  record("Obj_ElementCount kind " + std::to_string(kind));
  return 0;
}

void* Obj_ElementData(HNode* o, int32_t kind) {
  NodeBody& b = objectOf(o);
  if (b.type != hostapi::HostObj_Polygon) return nullptr;
  touch(&b);  // the caller may write through the pointer while this event runs
  b.writableEvent = state().eventsEnded;
  if (kind == kPoints && !b.points.empty()) {
    b.writablePoints = b.points.data();
    return b.points.data();
  }
  if (kind == kPolygons && !b.polygons.empty()) {
    b.writablePolygons = b.polygons.data();
    return b.polygons.data();
  }
  return nullptr;
}

const void* Obj_ElementDataRead(HNode* o, int32_t kind) {
  NodeBody& b = objectOf(o);
  if (b.type != hostapi::HostObj_Polygon) return nullptr;
  if (kind == kPoints) return b.points.empty() ? nullptr : b.points.data();
  if (kind == kPolygons) return b.polygons.empty() ? nullptr : b.polygons.data();
  return nullptr;
}

HVec3 Obj_BoundsCenter(HNode* o) {
  HVec3 c, r;
  boundsOf(&objectOf(o), c, r);
  return c;
}

HVec3 Obj_BoundsRadius(HNode* o) {
  HVec3 c, r;
  boundsOf(&objectOf(o), c, r);
  return r;
}

HNode* Obj_GetCache(HNode* o) {
  NodeBody* c = cacheOf(&objectOf(o));
  return c ? handleOf<HNode>(c) : nullptr;
}

HNode* Obj_BuildPrimitiveMesh(HDoc* doc, int32_t type, const HSettings* s, double lod, int32_t flags,
                              void*) {
  if (doc) (void)docOf(doc);
  const Container empty;
  const Container& params = s ? settingsOf(s).c : empty;
  NodeBody* mesh = buildPrimitiveObject(type, params);
  if (mesh == nullptr) {
    record("Obj_BuildPrimitiveMesh " + std::to_string(type) + ": no generator");
    return nullptr;
  }
  if (lod != 1.0 || flags != 0)
    record("Obj_BuildPrimitiveMesh lod " + std::to_string(lod) + " flags " + std::to_string(flags));
  return handleOf<HNode>(mesh);
}

void Obj_AttachTag(HNode* o, HNode* tag, HNode* pred) {
  NodeBody& obj = objectOf(o);
  NodeBody* p = pred ? &tagOf(pred) : nullptr;
  attachTag(&obj, &tagOf(tag), p, false);
}

HNode* Obj_FirstTag(HNode* o) {
  NodeBody& b = objectOf(o);
  return b.tags.empty() ? nullptr : handleOf<HNode>(b.tags.front());
}

HNode* Obj_FindTag(HNode* o, int32_t type) {
  for (NodeBody* t : objectOf(o).tags)
    if (t->type == type) return handleOf<HNode>(t);
  return nullptr;
}

HNode* Obj_CreateAttachedTag(HNode* o, int32_t type) {
  NodeBody& b = objectOf(o);
  if (injectFailure("Tag_New")) return nullptr;
  NodeBody* t = newTag(type);
  if (t == nullptr) return nullptr;
  attachTag(&b, t, nullptr, true);
  return handleOf<HNode>(t);
}

bool Obj_Call1264(HNode* a, HNode* b) {
  NodeBody& first = objectOf(a);
  if (b) (void)objectOf(b);
  record("Obj_Call1264");
  return !first.children.empty();
}

}  // namespace impl
}  // namespace host

// --- selections of polygon objects ---------------------------------------

#include "scene/selectionbody.h"

namespace host::impl {
namespace {
HSelection* polygonObjectSelection(HNode* o, SelectionOf which) {
  NodeBody& b = objectOf(o);
  if (b.type != hostapi::HostObj_Polygon) return nullptr;
  return selectionHandle(b, which);
}
}  // namespace

HSelection* Obj_NgonDataOf(HNode* o) { return polygonObjectSelection(o, SelectionOf::Points); }
HSelection* Obj_Call520(HNode* o) { return polygonObjectSelection(o, SelectionOf::Polygons); }
HSelection* Obj_Call840(HNode* o) { return polygonObjectSelection(o, SelectionOf::Edges); }

}  // namespace host::impl

// --- display colour and the n-gon translation of polygon objects ----------

namespace host::impl {

void Obj_Query864(HNode* o, const HColorRecord* colour) {
  NodeBody& b = objectOf(o);
  if (colour == nullptr) fault("null colour record");
  // Design choice: the record is the object's display-colour override; the
  // two integers are kept as given.
  b.colorRecord = {colour->mode, colour->reserved};
  record("Obj_Query864 " + std::to_string(colour->mode) + " " + std::to_string(colour->reserved));
}

HNgonTable* Obj_Call1048(HNode* o) {
  NodeBody& b = objectOf(o);
  record("Obj_Call1048");
  if (b.type != hostapi::HostObj_Polygon || b.ngons.empty()) return nullptr;
  // The table handle is the object itself (what Ngon_Call96 expects).
  return reinterpret_cast<HNgonTable*>(o);
}

void Obj_Call1008(HNode* o) {
  (void)objectOf(o);
  record("Obj_Call1008");
}

bool Obj_Call992(HNode* o, int32_t* count, int32_t** map) {
  NodeBody& b = objectOf(o);
  if (count == nullptr || map == nullptr) fault("null out-slot");
  record("Obj_Call992");
  *count = 0;
  *map = nullptr;
  if (b.type != hostapi::HostObj_Polygon) return false;
  // Per polygon: the n-gon that it tiles, or -1.
  const size_t n = b.polygons.size();
  auto* block = static_cast<int32_t*>(Mem_AllocTracked(std::max<size_t>(n, 1) * sizeof(int32_t), __FILE__, __LINE__));
  if (block == nullptr) return false;
  for (size_t i = 0; i < n; ++i) block[i] = -1;
  for (size_t g = 0; g < b.ngons.size(); ++g)
    for (int32_t p : b.ngons[g].polygons)
      if (p >= 0 && static_cast<size_t>(p) < n) block[static_cast<size_t>(p)] = static_cast<int32_t>(g);
  *count = static_cast<int32_t>(n);
  *map = block;
  return true;
}

bool Obj_Call1000(HNode* o, int32_t count, const int32_t* map, int32_t*** lists) {
  NodeBody& b = objectOf(o);
  if (lists == nullptr) fault("null out-slot");
  record("Obj_Call1000");
  *lists = nullptr;
  if (b.type != hostapi::HostObj_Polygon || count < 0 || (count > 0 && map == nullptr)) return false;
  // Entry i: {n-gon, polygon standing for it}; the n-gons first (by their
  // first polygon), then the polygons that no n-gon covers. Each record and
  // the pointer array (max(count, 1) slots) are tracked blocks that the
  // caller frees.
  std::vector<std::pair<int32_t, int32_t>> entries;
  for (size_t g = 0; g < b.ngons.size(); ++g)
    entries.push_back({static_cast<int32_t>(g), b.ngons[g].polygons.empty() ? -1 : b.ngons[g].polygons.front()});
  for (int32_t i = 0; i < count; ++i)
    if (map[i] < 0) entries.push_back({-1, i});
  // The pointer array has one slot per map entry (at least one); the slots
  // past the records are null.
  const size_t n = std::max<size_t>({entries.size(), static_cast<size_t>(count), 1});
  auto** array = static_cast<int32_t**>(Mem_AllocTracked(n * sizeof(int32_t*), __FILE__, __LINE__));
  if (array == nullptr) return false;
  for (size_t i = 0; i < n; ++i) array[i] = nullptr;
  for (size_t i = 0; i < entries.size(); ++i) {
    auto* rec = static_cast<int32_t*>(Mem_AllocTracked(2 * sizeof(int32_t), __FILE__, __LINE__));
    if (rec == nullptr) {
      for (size_t k = 0; k < i; ++k) {
        void* p = array[k];
        Mem_FreeAndClear(&p);
      }
      void* a = array;
      Mem_FreeAndClear(&a);
      return false;
    }
    rec[0] = entries[i].first;
    rec[1] = entries[i].second;
    array[i] = rec;
  }
  *lists = array;
  return true;
}

int32_t Obj_Call1016(HNode* o) {
  NodeBody& b = objectOf(o);
  record("Obj_Call1016");
  return static_cast<int32_t>(b.ngons.size());
}

}  // namespace host::impl
