// The ray collider's view of one mesh: a bounding volume hierarchy over its
// polygons, so that a ray visits the few polygons near its path instead of
// all of them. It is made in the mesh's own coordinates and reads the
// mesh's points and polygons where they are (it keeps no copy): a mesh
// holder keeps the one made for its current shape (rayMeshOf), so every
// hover over an unchanged mesh reuses it, and so does every hover after the
// object only moved.
//
// The answer is the one a test of every polygon in index order gives
// (shootEveryPolygon, kept as the reference): the nearest hit within the
// ray's length, on a tie the polygon of the lowest index, with the same
// distance, point and normal to the last bit. The volumes only decide which
// polygons are tested; each polygon is tested by the same steps.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "hostapi/abi.h"

namespace host {
struct NodeBody;
}

namespace host::geo {

struct RayMeshHit {
  double distance = 0.0;
  HVec3 point{};
  HVec3 normal{};
  int32_t polygon = -1;
};

/// The allocator of the hierarchy's large arrays: an array of some
/// megabytes is written in full right after it is made, and on a system
/// that gives large pages on request it asks for them, so that writing it
/// costs a few page faults instead of one for every 4 kB (those were most
/// of the time a build took).
void* allocateRayMeshArray(size_t bytes);
void freeRayMeshArray(void* p, size_t bytes) noexcept;

template <class T>
struct RayMeshAllocator {
  using value_type = T;
  RayMeshAllocator() = default;
  template <class U>
  RayMeshAllocator(const RayMeshAllocator<U>&) noexcept {}
  T* allocate(size_t n) { return static_cast<T*>(allocateRayMeshArray(n * sizeof(T))); }
  void deallocate(T* p, size_t n) noexcept { freeRayMeshArray(p, n * sizeof(T)); }
  template <class U>
  bool operator==(const RayMeshAllocator<U>&) const noexcept {
    return true;
  }
};

class RayMesh {
 public:
  /// The hierarchy over `points` and `polygons`. They are read at every
  /// shot, not copied: they must stay alive while it is used. A corner
  /// index is checked wherever it is read, so data written after the
  /// hierarchy was made is never read past; a polygon with a corner out of
  /// range is missed. Shots meet the answer of shootEveryPolygon while the
  /// data stays as it was, or as long as fitsTheData says so.
  RayMesh(std::span<const HVec3> points, std::span<const HPolygon> polygons);

  /// The nearest hit of the ray from `start` along `dir` (any length; only
  /// its direction counts) no farther than `length`, in the mesh's own
  /// coordinates; false for a miss, a start that is not finite, a zero
  /// direction or a length that is negative or not a number.
  bool shoot(HVec3 start, HVec3 dir, double length, RayMeshHit& out) const;
  /// The same answer, every polygon tested in index order.
  bool shootEveryPolygon(HVec3 start, HVec3 dir, double length, RayMeshHit& out) const;

  /// Whether it reads these very arrays (the same storage and sizes).
  bool reads(std::span<const HVec3> points, std::span<const HPolygon> polygons) const {
    return points.data() == points_.data() && points.size() == points_.size() &&
           polygons.data() == polygons_.data() && polygons.size() == polygons_.size();
  }
  /// Whether the hierarchy still fits the data it reads, as that data is
  /// now: the points span the same extents, the same polygons have all
  /// their corners, and each of those lies, widened as when it was made,
  /// inside its leaf's box. Every shot then gives the answer of
  /// shootEveryPolygon, as through a hierarchy made anew. One pass over the
  /// points and one over the polygons, cheaper than making it again.
  bool fitsTheData() const;

  size_t polygonCount() const { return polygons_.size(); }
  size_t nodeCount() const { return nodes_.size(); }
  /// The bytes it keeps beyond the mesh it reads: itself, its nodes and
  /// its order of the polygons. At most 24 a polygon once the mesh has a
  /// few dozen polygons (a leaf holds 6 to 12 of them, see raymesh.cpp).
  size_t keptBytes() const;
  /// Whether the mesh's extents along its three axes lie so far apart that
  /// rays are met in coordinates scaled per axis (see raymesh.cpp).
  bool balanced() const { return balanced_; }

 private:
  struct Node {
    double lo[3];
    double hi[3];
    /// A leaf: its polygons are order_[first, first + count). An inner
    /// node (count 0): its children are the next node and node `first`.
    uint32_t first = 0;
    uint32_t count = 0;
  };
  struct Ray;
  struct Builder;

  Ray rayFor(HVec3 start, HVec3 dir, double length, bool& usable) const;
  /// Point i as the rays meet it: the mesh's own, or scaled by 2^e[axis]
  /// along each axis where the mesh is balanced.
  HVec3 point(int32_t i) const;
  bool whole(const HPolygon& q) const;
  /// The box of a whole polygon's corners as the rays meet them, and how
  /// far it is widened beyond them for what the triangle test and rounding
  /// may answer.
  struct Box {
    HVec3 lo, hi;
    double pad;
  };
  Box widenedBox(const HPolygon& q) const;
  double polygonDistance(const Ray& ray, size_t p) const;
  void hitOf(const Ray& ray, size_t p, double t, RayMeshHit& out) const;
  void build(HVec3 lo, HVec3 hi);

  std::span<const HVec3> points_;
  std::span<const HPolygon> polygons_;
  /// The points' smallest and largest coordinates along each axis when it
  /// was made: they chose the scaling below.
  HVec3 extentLo_{}, extentHi_{};
  bool balanced_ = false;
  int exponent_[3] = {0, 0, 0};
  std::vector<Node, RayMeshAllocator<Node>> nodes_;
  std::vector<uint32_t, RayMeshAllocator<uint32_t>> order_;
};

/// The ray mesh of the holder's points and polygons as they are now (what
/// Ray_Init takes). The holder's is reused when it was made for the
/// holder's current shape over its current storage (a move of the object
/// changes its revision but not its shape) and, when a writable pointer to
/// that storage was handed out (data written through it changes no
/// revision), it still fits the data (RayMesh::fitsTheData); made anew
/// otherwise. The writes count as done when the event that handed the
/// pointer out has ended: the first check after that is the last one
/// until a new pointer is handed out.
std::shared_ptr<const RayMesh> rayMeshOf(NodeBody& holder);
/// Whether `mesh` is the holder's ray mesh, made for its current shape over
/// its current storage (what a shot with no new Ray_Init keeps). Data
/// written through a writable pointer since is not looked at.
bool rayMeshStillCurrent(const NodeBody& holder, const RayMesh* mesh);

}  // namespace host::geo
