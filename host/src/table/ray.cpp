// The ray collider (library 1000499): object-space rays against one
// polygon object's triangles (quads split a-b-c, a-c-d).
#include <algorithm>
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

double largestComponent(HVec3 v) { return std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}); }

HVec3 timesPowerOfTwo(HVec3 v, int exponent) {
  return {std::ldexp(v.x, exponent), std::ldexp(v.y, exponent), std::ldexp(v.z, exponent)};
}

/// The exponent e for which largest times 2^e lies in [1, 2); 0 for a zero
/// or non-finite largest.
int exponentToOne(double largest) {
  return largest != 0.0 && std::isfinite(largest) ? -std::ilogb(largest) : 0;
}

/// v at about unit size, by a power of two: for a direction only.
HVec3 scaledToOne(HVec3 v) { return timesPowerOfTwo(v, exponentToOne(largestComponent(v))); }

/// The distance along the unit direction d from o to the triangle a, b, c,
/// or -1 for a miss. The rays are in the object's own space, where a mesh
/// drawn on axes of 1e300 is 1e-298 across and one on axes of 1e-300 is
/// 1e302: the plain test multiplies three such lengths and underflows or
/// overflows. Edges between 2^-400 and 2^400 (about 1e-120 and 1e120) take
/// the plain test, whose products hold there; others, and the start's
/// offset, are brought to about unit size by one power of two first, which
/// is exact and leaves the barycentric coordinates as they are; the
/// distance is scaled back.
double rayTriangleAtAnySize(HVec3 o, HVec3 d, HVec3 a, HVec3 b, HVec3 c) {
  const HVec3 e1 = b - a, e2 = c - a;
  const double largest = std::max(largestComponent(e1), largestComponent(e2));
  if (largest >= 0x1p-400 && largest <= 0x1p400) return rayTriangle(o, d, a, b, c);
  const int exponent = exponentToOne(largest);
  const double t = rayTriangle(timesPowerOfTwo(o - a, exponent), d, HVec3{0, 0, 0}, timesPowerOfTwo(e1, exponent),
                               timesPowerOfTwo(e2, exponent));
  return t >= 0.0 ? std::ldexp(t, -exponent) : t;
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
  const HVec3 d = normalized(scaledToOne(dir));
  if (!finite(start) || length(d) == 0.0 || !(len >= 0.0)) return false;
  double best = INFINITY;
  for (size_t p = 0; p < r.polys.size(); ++p) {
    const HPolygon& q = r.polys[p];
    auto ok = [&](int32_t v) { return v >= 0 && static_cast<size_t>(v) < r.points.size(); };
    if (!ok(q.a) || !ok(q.b) || !ok(q.c) || !ok(q.d)) continue;
    const HVec3 a = r.points[size_t(q.a)], b = r.points[size_t(q.b)], c = r.points[size_t(q.c)],
                dd = r.points[size_t(q.d)];
    double t = rayTriangleAtAnySize(start, d, a, b, c);
    if (q.c != q.d) {
      const double t2 = rayTriangleAtAnySize(start, d, a, c, dd);
      if (t2 >= 0.0 && (t < 0.0 || t2 < t)) t = t2;
    }
    if (t < 0.0 || t > len || t >= best) continue;
    best = t;
    r.hit.distance = t;
    r.hit.point = start + d * t;
    // Each factor at about unit size: the direction is the product's, and
    // the plain product of two edges of 1e-160 would be nothing.
    r.hit.normal = normalized(q.c == q.d ? cross(scaledToOne(b - a), scaledToOne(c - a))
                                         : cross(scaledToOne(c - a), scaledToOne(dd - b)));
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
