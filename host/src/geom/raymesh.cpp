// The ray collider's mesh and its bounding volume hierarchy (raymesh.h).
#include "geom/raymesh.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "geom/vecmath.h"
#include "scene/scene.h"

namespace host::geo {

namespace {

/// Edges whose largest component lies between these (about 1e-120 and
/// 1e120) take the plain ray-triangle test, whose products of three
/// lengths hold there; others are first brought to about unit size by one
/// power of two.
constexpr double kPlainEdgeSmallest = 0x1p-400;
constexpr double kPlainEdgeLargest = 0x1p400;

/// How many binary orders of magnitude a mesh's extents along its three
/// axes may lie apart before rays are met in coordinates scaled per axis.
/// A mesh drawn on axes of 1e250, 1e-250 and 1 is 1e-248 across one axis
/// and 1e252 along another: a face across the short axis is then thinner,
/// beside its length, than the plain test tells from a ray along it, and
/// the unit direction of a ray there keeps no share of the short axis.
/// Scaled per axis by powers of two (exact, and a ray meets the same
/// polygon at the same place of it in any such coordinates) every axis is
/// about 1 across. Ordinary meshes, however long and thin, lie well inside.
constexpr int kMeshAxesApartExponent = 64;

/// How much a polygon's box is widened beyond its corners, as a share of
/// its largest extent: the triangle test accepts a hit up to 1e-9 of the
/// triangle outside it, and rounds the point where it meets the plane.
constexpr double kBoxSlack = 0x1p-16;
/// The same for the rounding of the corners' coordinates themselves.
constexpr double kCoordinateSlack = 0x1p-50;
/// How far the slab test's distances are widened for their own rounding.
constexpr double kSlabSlack = 0x1p-50;

/// Polygons per leaf of the hierarchy: a range of at most kLeafMost
/// polygons is a leaf, and a split never leaves fewer than kLeafLeast on
/// either side. So every leaf but that of a mesh of fewer than kLeafLeast
/// polygons holds at least kLeafLeast, the hierarchy has at most
/// 2 * count / kLeafLeast nodes of 56 bytes, and with its order of the
/// polygons (4 bytes each) it keeps at most 56 / 3 + 4 < 24 bytes a polygon.
constexpr size_t kLeafMost = 12;
constexpr size_t kLeafLeast = 6;
static_assert(2 * kLeafLeast <= kLeafMost + 1, "a range of kLeafMost + 1 polygons splits into two of kLeafLeast");

/// Bits of a Morton code: ten along each axis.
constexpr int kCodeBits = 30;

/// The traversal's stack. A split at a bit in which the range's codes
/// differ leaves each side's codes differing only in lower bits (a side
/// shortened to kLeafLeast polygons is a leaf; the other side then holds
/// codes of one value of that bit), so a path from the root meets at most
/// kCodeBits such splits; a range of one code is halved, and a range of
/// fewer than 2^32 polygons is down to kLeafMost after at most 32 halvings.
/// So the hierarchy is at most kCodeBits + 32 levels deep. The stack holds,
/// for each level of the path to the node being looked at, at most the one
/// sibling not yet visited, and two children of the deepest: at most one
/// entry more than the depth.
constexpr int kMaxDepth = kCodeBits + 32;
constexpr int kStackEntries = kMaxDepth + 2;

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

double& at(HVec3& v, int i) { return i == 0 ? v.x : i == 1 ? v.y : v.z; }
double at(const HVec3& v, int i) { return i == 0 ? v.x : i == 1 ? v.y : v.z; }

/// v with component i times 2^(e[i] - shift), shift chosen so that the
/// largest result lies in [1, 2): the direction of diag(2^e) v without
/// leaving the doubles. shift is that power of two.
HVec3 scaledPerAxis(HVec3 v, const int e[3], int& shift) {
  shift = std::numeric_limits<int>::min();
  for (int i = 0; i < 3; ++i)
    if (at(v, i) != 0.0) shift = std::max(shift, std::ilogb(at(v, i)) + e[i]);
  if (shift == std::numeric_limits<int>::min()) {
    shift = 0;
    return v;
  }
  HVec3 out;
  for (int i = 0; i < 3; ++i) at(out, i) = std::ldexp(at(v, i), e[i] - shift);
  return out;
}

/// The distance along the unit direction d from o to the triangle a, b, c,
/// or -1 for a miss. Edges past the plain test's range and the start's
/// offset are brought to about unit size by one power of two first, which
/// is exact and leaves the barycentric coordinates as they are; the
/// distance is scaled back.
double rayTriangleAtAnySize(HVec3 o, HVec3 d, HVec3 a, HVec3 b, HVec3 c) {
  const HVec3 e1 = b - a, e2 = c - a;
  const double largest = std::max(largestComponent(e1), largestComponent(e2));
  if (largest >= kPlainEdgeSmallest && largest <= kPlainEdgeLargest) return rayTriangle(o, d, a, b, c);
  const int exponent = exponentToOne(largest);
  const double t = rayTriangle(timesPowerOfTwo(o - a, exponent), d, HVec3{0, 0, 0}, timesPowerOfTwo(e1, exponent),
                               timesPowerOfTwo(e2, exponent));
  return t >= 0.0 ? std::ldexp(t, -exponent) : t;
}

/// The smallest and largest coordinates of the points along each axis
/// (infinite and the wrong way round for none). Kept in locals while the
/// points are read, which the compiler could not tell apart from them.
void extentsOf(std::span<const HVec3> points, HVec3& lowest, HVec3& highest) {
  HVec3 lo{INFINITY, INFINITY, INFINITY}, hi{-INFINITY, -INFINITY, -INFINITY};
  for (const HVec3& p : points)
    for (int i = 0; i < 3; ++i) {
      at(lo, i) = std::min(at(lo, i), at(p, i));
      at(hi, i) = std::max(at(hi, i), at(p, i));
    }
  lowest = lo;
  highest = hi;
}

bool sameBits(const HVec3& a, const HVec3& b) { return std::memcmp(&a, &b, sizeof(HVec3)) == 0; }

/// 10 bits spread to every third of 30.
uint32_t spreadBits(uint32_t v) {
  v = (v | (v << 16)) & 0x030000FFu;
  v = (v | (v << 8)) & 0x0300F00Fu;
  v = (v | (v << 4)) & 0x030C30C3u;
  v = (v | (v << 2)) & 0x09249249u;
  return v;
}

}  // namespace

namespace {
/// Arrays from this size on are made of large pages where the system has
/// them (2 MB on x86-64 and most others).
constexpr size_t kLargePage = size_t{2} << 20;
constexpr size_t kLargeArray = 2 * kLargePage;
}  // namespace

void* allocateRayMeshArray(size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  if (bytes >= kLargeArray) {
    const size_t rounded = (bytes + kLargePage - 1) / kLargePage * kLargePage;
    void* p = std::aligned_alloc(kLargePage, rounded);
    if (p == nullptr) throw std::bad_alloc();
    // Only advice: where it is refused the pages are the ordinary ones.
    (void)madvise(p, rounded, MADV_HUGEPAGE);
    return p;
  }
#endif
  return ::operator new(bytes);
}

void freeRayMeshArray(void* p, size_t bytes) noexcept {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  if (bytes >= kLargeArray) {
    std::free(p);
    return;
  }
#endif
  ::operator delete(p);
}

struct RayMesh::Ray {
  HVec3 start{};  ///< as given, in the mesh's own coordinates
  HVec3 o{};      ///< the start where the points are met (scaled when balanced)
  HVec3 d{};      ///< the unit direction there
  double reach = 0.0;
  /// A length there per unit of length in the mesh's own coordinates.
  double ratio = 1.0;
};

RayMesh::RayMesh(std::span<const HVec3> points, std::span<const HPolygon> polygons)
    : points_(points), polygons_(polygons) {
  // The extent along each axis, from the halves so that a mesh wider than
  // the largest double still has one.
  HVec3 lo, hi;
  extentsOf(points_, lo, hi);
  extentLo_ = lo;
  extentHi_ = hi;
  int spanning = 0, smallest = std::numeric_limits<int>::max(), largest = std::numeric_limits<int>::min();
  bool flat[3] = {true, true, true};
  if (!points_.empty() && finite(lo) && finite(hi)) {
    for (int i = 0; i < 3; ++i) {
      const double extent = at(hi, i) * 0.5 - at(lo, i) * 0.5;
      if (extent == 0.0) continue;
      flat[i] = false;
      exponent_[i] = -std::ilogb(extent);
      smallest = std::min(smallest, exponent_[i]);
      largest = std::max(largest, exponent_[i]);
      ++spanning;
    }
  }
  balanced_ = spanning >= 2 && largest - smallest > kMeshAxesApartExponent;
  if (balanced_) {
    // An axis the mesh does not span is scaled by its place, or with the
    // middle of the others where it lies at 0.
    for (int i = 0; i < 3; ++i) {
      if (!flat[i]) continue;
      const double place = std::max(std::fabs(at(lo, i)), std::fabs(at(hi, i)));
      exponent_[i] = place != 0.0 ? -std::ilogb(place) : smallest / 2 + largest / 2;
    }
    for (int i = 0; i < 3; ++i) {
      at(lo, i) = std::ldexp(at(lo, i), exponent_[i]);
      at(hi, i) = std::ldexp(at(hi, i), exponent_[i]);
    }
  } else {
    exponent_[0] = exponent_[1] = exponent_[2] = 0;
  }
  build(lo, hi);
}

size_t RayMesh::keptBytes() const {
  return sizeof(RayMesh) + nodes_.capacity() * sizeof(Node) + order_.capacity() * sizeof(uint32_t);
}

inline HVec3 RayMesh::point(int32_t i) const {
  const HVec3 p = points_[static_cast<size_t>(i)];
  if (!balanced_) return p;
  // The same scaling, exact, as a copy of the points scaled once would hold.
  return {std::ldexp(p.x, exponent_[0]), std::ldexp(p.y, exponent_[1]), std::ldexp(p.z, exponent_[2])};
}

inline bool RayMesh::whole(const HPolygon& q) const {
  const auto ok = [this](int32_t v) { return v >= 0 && static_cast<size_t>(v) < points_.size(); };
  return ok(q.a) && ok(q.b) && ok(q.c) && ok(q.d);
}

inline RayMesh::Box RayMesh::widenedBox(const HPolygon& q) const {
  HVec3 lo = point(q.a), hi = lo;
  for (const int32_t v : {q.b, q.c, q.d}) {
    const HVec3 c = point(v);
    for (int i = 0; i < 3; ++i) {
      at(lo, i) = std::min(at(lo, i), at(c, i));
      at(hi, i) = std::max(at(hi, i), at(c, i));
    }
  }
  double extent = 0.0, place = 0.0;
  for (int i = 0; i < 3; ++i) {
    extent = std::max(extent, at(hi, i) * 0.5 - at(lo, i) * 0.5);
    place = std::max({place, std::fabs(at(lo, i)), std::fabs(at(hi, i))});
  }
  const double pad = 2.0 * extent * kBoxSlack + place * kCoordinateSlack;
  return {lo, hi, pad};
}

bool RayMesh::fitsTheData() const {
  // Past the hierarchy's numbering every shot tests every polygon.
  if (polygons_.size() > std::numeric_limits<uint32_t>::max()) return true;
  // The extents chose the scaling the rays meet the points in.
  HVec3 lo, hi;
  extentsOf(points_, lo, hi);
  if (!sameBits(lo, extentLo_) || !sameBits(hi, extentHi_)) return false;
  // The polygons in the leaves, whole and inside their leaves' boxes. A
  // comparison that fails on a NaN passes, as taking the box's minimum and
  // maximum with it left the box as it was when the hierarchy was made.
  size_t inLeaves = 0;
  for (const Node& n : nodes_) {
    for (uint32_t k = n.first; k < n.first + n.count; ++k) {
      const HPolygon& q = polygons_[order_[k]];
      if (!whole(q)) return false;
      const Box box = widenedBox(q);
      for (int i = 0; i < 3; ++i)
        if (at(box.lo, i) - box.pad < n.lo[i] || at(box.hi, i) + box.pad > n.hi[i]) return false;
    }
    inLeaves += n.count;
  }
  // ... and no polygon whole now that was not then.
  size_t wholeNow = 0;
  for (const HPolygon& q : polygons_) wholeNow += whole(q) ? 1 : 0;
  return wholeNow == inLeaves;
}

RayMesh::Ray RayMesh::rayFor(HVec3 start, HVec3 dir, double length, bool& usable) const {
  Ray r;
  r.start = start;
  if (!balanced_) {
    r.o = start;
    r.d = normalized(scaledToOne(dir));
    r.reach = length;
    usable = finite(start) && geo::length(r.d) != 0.0 && length >= 0.0;
    return r;
  }
  usable = false;
  if (!finite(start) || !finite(dir) || !(length >= 0.0)) return r;
  r.o = HVec3{std::ldexp(start.x, exponent_[0]), std::ldexp(start.y, exponent_[1]), std::ldexp(start.z, exponent_[2])};
  int shift = 0;
  const HVec3 scaled = scaledPerAxis(dir, exponent_, shift);
  r.d = normalized(scaled);
  // |diag(2^e) u| for the unit direction u of dir: the length of the scaled
  // direction over that of dir, each taken at about unit size.
  const HVec3 unscaled = scaledToOne(dir);
  r.ratio = std::ldexp(geo::length(scaled) / geo::length(unscaled),
                       shift + exponentToOne(largestComponent(dir)));
  r.reach = length * r.ratio;
  usable = finite(r.o) && geo::length(r.d) != 0.0 && r.ratio > 0.0;
  return r;
}

double RayMesh::polygonDistance(const Ray& ray, size_t p) const {
  const HPolygon& q = polygons_[p];
  // Its corners as they are now: one out of range is a broken polygon.
  if (!whole(q)) return -1.0;
  const HVec3 a = point(q.a), b = point(q.b), c = point(q.c);
  double t = rayTriangleAtAnySize(ray.o, ray.d, a, b, c);
  if (q.c != q.d) {
    const double t2 = rayTriangleAtAnySize(ray.o, ray.d, a, c, point(q.d));
    if (t2 >= 0.0 && (t < 0.0 || t2 < t)) t = t2;
  }
  return t;
}

void RayMesh::hitOf(const Ray& ray, size_t p, double t, RayMeshHit& out) const {
  const HPolygon& q = polygons_[p];
  const HVec3 a = point(q.a), b = point(q.b), c = point(q.c), dd = point(q.d);
  // Each factor at about unit size: the direction is the product's, and
  // the plain product of two edges of 1e-160 would be nothing.
  const HVec3 n =
      q.c == q.d ? cross(scaledToOne(b - a), scaledToOne(c - a)) : cross(scaledToOne(c - a), scaledToOne(dd - b));
  out.polygon = static_cast<int32_t>(p);
  if (!balanced_) {
    out.distance = t;
    out.point = ray.start + ray.d * t;
    out.normal = normalized(n);
    return;
  }
  // Back to the mesh's own coordinates: a point takes 2^-e per axis, a
  // normal (perpendicular to the face's directions) 2^e.
  out.distance = t / ray.ratio;
  const HVec3 p2 = ray.o + ray.d * t;
  out.point = HVec3{std::ldexp(p2.x, -exponent_[0]), std::ldexp(p2.y, -exponent_[1]), std::ldexp(p2.z, -exponent_[2])};
  int shift = 0;
  out.normal = normalized(scaledPerAxis(n, exponent_, shift));
}

bool RayMesh::shootEveryPolygon(HVec3 start, HVec3 dir, double length, RayMeshHit& out) const {
  bool usable = false;
  const Ray ray = rayFor(start, dir, length, usable);
  if (!usable) return false;
  double best = INFINITY;
  size_t found = polygons_.size();
  for (size_t p = 0; p < polygons_.size(); ++p) {
    const double t = polygonDistance(ray, p);
    if (t < 0.0 || t > ray.reach || t >= best) continue;
    best = t;
    found = p;
  }
  if (found == polygons_.size()) return false;
  hitOf(ray, found, best, out);
  return true;
}

bool RayMesh::shoot(HVec3 start, HVec3 dir, double length, RayMeshHit& out) const {
  // A mesh of more polygons than the hierarchy numbers has none.
  if (nodes_.empty() && polygons_.size() > std::numeric_limits<uint32_t>::max())
    return shootEveryPolygon(start, dir, length, out);
  bool usable = false;
  const Ray ray = rayFor(start, dir, length, usable);
  if (!usable || nodes_.empty()) return false;
  double best = INFINITY;
  size_t found = polygons_.size();
  // Where the ray enters the node's box no later than `limit`, or false.
  // Widened for rounding: the box already holds every point the triangle
  // test can answer, so a box missed is a box whose polygons are missed.
  const auto enters = [&ray](const Node& n, double limit, double& entry) {
    double tmin = 0.0, tmax = limit;
    for (int i = 0; i < 3; ++i) {
      const double o = at(ray.o, i), d = at(ray.d, i);
      if (d == 0.0) {
        if (o < n.lo[i] || o > n.hi[i]) return false;
        continue;
      }
      double t0 = (n.lo[i] - o) / d, t1 = (n.hi[i] - o) / d;
      if (t0 > t1) std::swap(t0, t1);
      t0 *= t0 > 0.0 ? 1.0 - kSlabSlack : 1.0 + kSlabSlack;
      t1 *= t1 > 0.0 ? 1.0 + kSlabSlack : 1.0 - kSlabSlack;
      tmin = std::max(tmin, t0);
      tmax = std::min(tmax, t1);
      if (!(tmin <= tmax)) return false;
    }
    entry = tmin;
    return true;
  };
  struct Pending {
    uint32_t node;
    double entry;
  };
  // kStackEntries is enough for any hierarchy this class builds (see there).
  Pending stack[kStackEntries];
  int top = 0;
  double entry = 0.0;
  if (enters(nodes_[0], ray.reach, entry)) stack[top++] = {0, entry};
  while (top > 0) {
    const Pending next = stack[--top];
    // A box entered past the nearest hit holds none nearer; one entered at
    // it may hold a tie of a lower index.
    if (next.entry > best) continue;
    const Node& n = nodes_[next.node];
    if (n.count > 0) {
      for (uint32_t k = n.first; k < n.first + n.count; ++k) {
        const size_t p = order_[k];
        const double t = polygonDistance(ray, p);
        if (t < 0.0 || t > ray.reach) continue;
        if (t < best || (t == best && p < found)) {
          best = t;
          found = p;
        }
      }
      continue;
    }
    const double limit = std::min(ray.reach, best);
    double nearEntry = 0.0, farEntry = 0.0;
    uint32_t nearNode = next.node + 1, farNode = n.first;
    bool nearHit = enters(nodes_[nearNode], limit, nearEntry);
    bool farHit = enters(nodes_[farNode], limit, farEntry);
    if (nearHit && farHit && farEntry < nearEntry) {
      std::swap(nearNode, farNode);
      std::swap(nearEntry, farEntry);
    } else if (!nearHit && farHit) {
      nearNode = farNode;
      nearEntry = farEntry;
      nearHit = true;
      farHit = false;
    }
    if (farHit) stack[top++] = {farNode, farEntry};
    if (nearHit) stack[top++] = {nearNode, nearEntry};
  }
  if (found == polygons_.size()) return false;
  hitOf(ray, found, best, out);
  return true;
}

/// The hierarchy over sorted keys (a polygon's Morton code in the high 32
/// bits, its index in the low ones): the same splits counted once to size
/// the nodes exactly, then made.
struct RayMesh::Builder {
  RayMesh& mesh;
  const uint64_t* keys;

  static uint32_t codeOf(uint64_t key) { return static_cast<uint32_t>(key >> 32); }

  /// Where the range splits: where the highest bit in which its codes
  /// differ turns to 1, a range of one code halved; moved so that neither
  /// side holds fewer than kLeafLeast polygons.
  size_t splitOf(size_t first, size_t last) const {
    const uint32_t codeFirst = codeOf(keys[first]), codeLast = codeOf(keys[last - 1]);
    size_t split = first + (last - first) / 2;
    if (codeFirst != codeLast) {
      const int bit = 31 - std::countl_zero(codeFirst ^ codeLast);
      split = static_cast<size_t>(std::partition_point(keys + first, keys + last, [bit](uint64_t key) {
                                    return ((key >> (32 + bit)) & 1u) == 0;
                                  }) -
                                  keys);
    }
    return std::clamp(split, first + kLeafLeast, last - kLeafLeast);
  }

  size_t leaves(size_t first, size_t last) const {
    if (last - first <= kLeafMost) return 1;
    const size_t split = splitOf(first, last);
    return leaves(first, split) + leaves(split, last);
  }

  /// Appends the node of the range and those below it (before it in the
  /// order of the nodes: the node, its first child's, its second's), and
  /// the range's polygons to the order.
  uint32_t node(size_t first, size_t last) {
    auto& nodes = mesh.nodes_;
    const uint32_t index = static_cast<uint32_t>(nodes.size());
    nodes.push_back(Node{});
    Node n{};
    if (last - first <= kLeafMost) {
      for (int i = 0; i < 3; ++i) {
        n.lo[i] = INFINITY;
        n.hi[i] = -INFINITY;
      }
      for (size_t k = first; k < last; ++k) {
        const uint32_t p = static_cast<uint32_t>(keys[k]);
        mesh.order_.push_back(p);
        const Box box = mesh.widenedBox(mesh.polygons_[p]);
        for (int i = 0; i < 3; ++i) {
          n.lo[i] = std::min(n.lo[i], at(box.lo, i) - box.pad);
          n.hi[i] = std::max(n.hi[i], at(box.hi, i) + box.pad);
        }
      }
      n.first = static_cast<uint32_t>(first);
      n.count = static_cast<uint32_t>(last - first);
      nodes[index] = n;
      return index;
    }
    const size_t split = splitOf(first, last);
    node(first, split);
    const uint32_t right = node(split, last);
    const Node& a = nodes[index + 1];
    const Node& b = nodes[right];
    for (int i = 0; i < 3; ++i) {
      n.lo[i] = std::min(a.lo[i], b.lo[i]);
      n.hi[i] = std::max(a.hi[i], b.hi[i]);
    }
    n.first = right;
    n.count = 0;
    nodes[index] = n;
    return index;
  }
};

void RayMesh::build(HVec3 lo, HVec3 hi) {
  const size_t total = polygons_.size();
  if (total == 0 || total > std::numeric_limits<uint32_t>::max()) return;

  // Morton codes of the centres of the boxes of the polygons whose corners
  // all exist, on a 1024^3 lattice over the points' range, with the
  // polygon's index beside them. Nothing here or below is zeroed first:
  // every element is written before it is read.
  // The keys and their sorting space, with the large pages of the nodes.
  struct Scratch {
    uint64_t* data;
    size_t size;
    explicit Scratch(size_t n)
        : data(static_cast<uint64_t*>(allocateRayMeshArray(n * sizeof(uint64_t)))), size(n) {}
    ~Scratch() { freeRayMeshArray(data, size * sizeof(uint64_t)); }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    uint64_t* get() const { return data; }
    uint64_t& operator[](size_t k) const { return data[k]; }
  };
  const Scratch keys(total);
  size_t count = 0;
  double from[3], perUnit[3];
  for (int i = 0; i < 3; ++i) {
    const double span = at(hi, i) * 0.5 - at(lo, i) * 0.5;
    from[i] = at(lo, i) * 0.5;
    perUnit[i] = span > 0.0 ? 1023.0 / span : 0.0;
  }
  for (size_t p = 0; p < total; ++p) {
    const HPolygon& q = polygons_[p];
    if (!whole(q)) continue;
    HVec3 a = point(q.a), b = a;
    for (const int32_t v : {q.b, q.c, q.d}) {
      const HVec3 c = point(v);
      for (int i = 0; i < 3; ++i) {
        at(a, i) = std::min(at(a, i), at(c, i));
        at(b, i) = std::max(at(b, i), at(c, i));
      }
    }
    uint32_t code = 0;
    for (int i = 0; i < 3; ++i) {
      const double centre = at(a, i) * 0.5 + at(b, i) * 0.5;
      double cell = (centre * 0.5 - from[i]) * perUnit[i];
      if (!(cell >= 0.0)) cell = 0.0;
      if (cell > 1023.0) cell = 1023.0;
      code |= spreadBits(static_cast<uint32_t>(cell)) << (2 - i);
    }
    keys[count++] = (uint64_t{code} << 32) | p;
  }
  if (count == 0) return;

  // Sorted by three stable passes of ten bits, so that the polygons of one
  // code stay in index order.
  const Scratch spare(count);
  size_t offsets[3][1024] = {};
  for (size_t k = 0; k < count; ++k)
    for (int pass = 0; pass < 3; ++pass) ++offsets[pass][(keys[k] >> (32 + 10 * pass)) & 1023u];
  uint64_t* sorted = keys.get();
  uint64_t* to = spare.get();
  for (int pass = 0; pass < 3; ++pass) {
    size_t sum = 0;
    for (size_t& o : offsets[pass]) sum += std::exchange(o, sum);
    for (size_t k = 0; k < count; ++k) {
      const uint64_t key = sorted[k];
      to[offsets[pass][(key >> (32 + 10 * pass)) & 1023u]++] = key;
    }
    std::swap(sorted, to);
  }

  Builder builder{*this, sorted};
  nodes_.reserve(2 * builder.leaves(0, count) - 1);
  order_.reserve(count);
  builder.node(0, count);
}

std::shared_ptr<const RayMesh> rayMeshOf(NodeBody& holder) {
  const uint64_t now = hasState() ? state().eventsEnded : 0;
  bool current = rayMeshStillCurrent(holder, holder.rayMesh.get());
  // Writes through a writable pointer change no revision. While the event
  // that handed the pointer out runs, the hierarchy is checked against the
  // data at every Ray_Init; once it has ended the writes are done, and one
  // more check (or a hierarchy made anew) after that is trusted until a
  // new pointer is handed out.
  if (current && writableStillOut(holder) && holder.rayMeshCheckedEvent <= holder.writableEvent) {
    if (hasState()) ++state().rayMeshChecks;
    current = holder.rayMesh->fitsTheData();
    if (current) holder.rayMeshCheckedEvent = now;
  }
  if (!current) {
    // The old one first, so that the two are never kept at once here.
    holder.rayMesh.reset();
    holder.rayMesh = std::make_shared<const RayMesh>(holder.points, holder.polygons);
    holder.rayMeshRevision = holder.shapeRevision;
    holder.rayMeshCheckedEvent = now;
    if (hasState()) ++state().rayMeshBuilds;
  }
  return holder.rayMesh;
}

bool rayMeshStillCurrent(const NodeBody& holder, const RayMesh* mesh) {
  return mesh != nullptr && holder.rayMesh.get() == mesh && holder.rayMeshRevision == holder.shapeRevision &&
         mesh->reads(holder.points, holder.polygons);
}

}  // namespace host::geo
