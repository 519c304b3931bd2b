// The ray collider (library 1000499): object-space rays against one
// polygon object's triangles (quads split a-b-c, a-c-d), met through the
// mesh's bounding volume hierarchy (geom/raymesh.h), which its holder keeps
// for as long as its shape stays: a move makes no new one.
//
// Ray_Init meets the mesh as it is then, whatever was written through a
// writable pointer before it. A shot meets the hierarchy of the last
// Ray_Init (or, after a change the host saw, one made for the mesh as it
// is): data written through a writable pointer after that Ray_Init is read
// as it is at the shot, so a hit lies on the mesh as it is, but a face
// moved out of its old place may be missed until the next Ray_Init. No
// corner index is read out of range: a polygon with one is missed.
#include <memory>

#include "geom/raymesh.h"
#include "geom/runstore.h"
#include "hostapi/ids.h"
#include "scene/scene.h"
#include "table/impl.h"

namespace host::impl {

using namespace geo;

namespace {

struct RayBody : HostObj {
  RayBody() : HostObj(kinds::RayCollider) {}
  /// The object given to Ray_Init (its handle: it may be freed since).
  const void* object = nullptr;
  /// The hierarchy of its mesh holder.
  std::shared_ptr<const RayMesh> mesh;
  bool hasHit = false;
  HRayHit hit{};
};

RayBody& rayOf(const HRayCollider* r) { return *as<RayBody>(r, kinds::RayCollider, "ray collider"); }

/// The polygon object whose mesh a ray meets on `n`: n itself, or the
/// cache of a generator; null for anything else.
NodeBody* meshHolder(NodeBody& n) { return n.type == hostapi::HostObj_Polygon ? &n : cacheOf(&n); }

/// The collider's hierarchy for its object's mesh. The hierarchy reads the
/// holder's data where it lies, so one taken before the mesh changed in a
/// way the host saw (or its holder was freed, or its storage replaced) is
/// never used again. Null when the object is gone or has no mesh.
const RayMesh* currentMesh(RayBody& r) {
  HostObj* live = r.object != nullptr ? state().registry.find(r.object) : nullptr;
  NodeBody* holder = live != nullptr && live->kind == Kind::Node ? meshHolder(*static_cast<NodeBody*>(live)) : nullptr;
  if (holder == nullptr) {
    r.mesh.reset();
    return nullptr;
  }
  if (!rayMeshStillCurrent(*holder, r.mesh.get())) r.mesh = rayMeshOf(*holder);
  return r.mesh.get();
}

}  // namespace

HRayCollider* Ray_New() {
  if (injectFailure("Ray_New")) return nullptr;
  RayBody* r = state().registry.make<RayBody>();
  r->freeStanding = true;
  return handleOf<HRayCollider>(r);
}

void Ray_Free(HRayCollider** r) {
  checkSlot(r, "ray collider");
  if (*r == nullptr) return;
  state().registry.release(&rayOf(*r));
  *r = nullptr;
}

bool Ray_Init(HRayCollider* collider, HNode* o, int32_t flags) {
  RayBody& r = rayOf(collider);
  r.object = nullptr;
  r.mesh.reset();
  r.hasHit = false;
  if (o == nullptr) return false;
  NodeBody& n = objectOf(o);
  if (flags != 1) record("Ray_Init flags " + std::to_string(flags));
  NodeBody* holder = meshHolder(n);
  if (holder == nullptr) return false;
  r.object = handleOf<void>(&n);
  r.mesh = rayMeshOf(*holder);
  return true;
}

bool Ray_Shoot(HRayCollider* collider, HVec3 start, HVec3 dir, double len, int32_t flags) {
  RayBody& r = rayOf(collider);
  r.hasHit = false;
  if (r.mesh == nullptr) return false;
  if (flags != 0) record("Ray_Shoot flags " + std::to_string(flags));
  const RayMesh* mesh = currentMesh(r);
  if (mesh == nullptr) return false;
  RayMeshHit found;
  if (!mesh->shoot(start, dir, len, found)) return false;
  r.hit.distance = found.distance;
  r.hit.point = found.point;
  r.hit.normal = found.normal;
  r.hit.polygon = found.polygon;
  r.hit.reserved = 0;
  r.hasHit = true;
  return true;
}

bool Ray_NearestHit(HRayCollider* collider, HRayHit* out) {
  RayBody& r = rayOf(collider);
  if (out == nullptr) fault("Ray_NearestHit: null record");
  if (!r.hasHit) return false;
  *out = r.hit;
  return true;
}

}  // namespace host::impl
