// The ray collider (library 1000499): object-space rays against one
// polygon object's triangles (quads split a-b-c, a-c-d), met through the
// mesh's bounding volume hierarchy (geom/raymesh.h).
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
  /// The mesh as it was at Ray_Init, shared with its holder while the
  /// holder's mesh stays the same.
  std::shared_ptr<const RayMesh> mesh;
  bool hasHit = false;
  HRayHit hit{};
};

RayBody& rayOf(const HRayCollider* r) { return *as<RayBody>(r, kinds::RayCollider, "ray collider"); }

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
  r.mesh.reset();
  r.hasHit = false;
  if (o == nullptr) return false;
  NodeBody& n = objectOf(o);
  if (flags != 1) record("Ray_Init flags " + std::to_string(flags));
  NodeBody* holder = n.type == hostapi::HostObj_Polygon ? &n : cacheOf(&n);
  if (holder == nullptr) return false;
  r.mesh = rayMeshOf(*holder);
  return true;
}

bool Ray_Shoot(HRayCollider* collider, HVec3 start, HVec3 dir, double len, int32_t flags) {
  RayBody& r = rayOf(collider);
  r.hasHit = false;
  if (r.mesh == nullptr) return false;
  if (flags != 0) record("Ray_Shoot flags " + std::to_string(flags));
  RayMeshHit found;
  if (!r.mesh->shoot(start, dir, len, found)) return false;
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
