// The ray collider (library 1000499): object-space rays against one
// polygon object's triangles (quads split a-b-c, a-c-d).
#include <cmath>

#include "geom/runstore.h"
#include "geom/vecmath.h"
#include "hostapi/ids.h"
#include "scene/scene.h"
#include "table/impl.h"

namespace host::impl {

using namespace geo;

namespace {

struct RayBody : HostObj {
  RayBody() : HostObj(kinds::RayCollider) {}
  bool bound = false;
  std::vector<HVec3> points;
  std::vector<HPolygon> polys;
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
  r.bound = false;
  r.hasHit = false;
  if (o == nullptr) return false;
  NodeBody& n = objectOf(o);
  if (flags != 1) record("Ray_Init flags " + std::to_string(flags));
  NodeBody* holder = n.type == hostapi::HostObj_Polygon ? &n : cacheOf(&n);
  if (holder == nullptr) return false;
  r.points = holder->points;
  r.polys = holder->polygons;
  r.bound = true;
  return true;
}

bool Ray_Shoot(HRayCollider* collider, HVec3 start, HVec3 dir, double len, int32_t flags) {
  RayBody& r = rayOf(collider);
  r.hasHit = false;
  if (!r.bound) return false;
  if (flags != 0) record("Ray_Shoot flags " + std::to_string(flags));
  const HVec3 d = normalized(dir);
  if (!finite(start) || length(d) == 0.0 || !(len >= 0.0)) return false;
  double best = INFINITY;
  for (size_t p = 0; p < r.polys.size(); ++p) {
    const HPolygon& q = r.polys[p];
    auto ok = [&](int32_t v) { return v >= 0 && static_cast<size_t>(v) < r.points.size(); };
    if (!ok(q.a) || !ok(q.b) || !ok(q.c) || !ok(q.d)) continue;
    const HVec3 a = r.points[size_t(q.a)], b = r.points[size_t(q.b)], c = r.points[size_t(q.c)],
                dd = r.points[size_t(q.d)];
    double t = rayTriangle(start, d, a, b, c);
    if (q.c != q.d) {
      const double t2 = rayTriangle(start, d, a, c, dd);
      if (t2 >= 0.0 && (t < 0.0 || t2 < t)) t = t2;
    }
    if (t < 0.0 || t > len || t >= best) continue;
    best = t;
    r.hit.distance = t;
    r.hit.point = start + d * t;
    r.hit.normal = normalized(q.c == q.d ? cross(b - a, c - a) : cross(c - a, dd - b));
    r.hit.polygon = static_cast<int32_t>(p);
    r.hit.reserved = 0;
    r.hasHit = true;
  }
  return r.hasHit;
}

bool Ray_NearestHit(HRayCollider* collider, HRayHit* out) {
  RayBody& r = rayOf(collider);
  if (out == nullptr) fault("Ray_NearestHit: null record");
  if (!r.hasHit) return false;
  *out = r.hit;
  return true;
}

}  // namespace host::impl
