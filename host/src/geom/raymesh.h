// The ray collider's view of one mesh: its points and polygons as they were
// when it was made, and a bounding volume hierarchy over the polygons, so
// that a ray visits the few polygons near its path instead of all of them.
// A mesh holder keeps the one made for its current revision (rayMeshOf), so
// every hover over an unchanged mesh reuses it.
//
// The answer is the one a test of every polygon in index order gives
// (shootEveryPolygon, kept as the reference): the nearest hit within the
// ray's length, on a tie the polygon of the lowest index, with the same
// distance, point and normal to the last bit. The volumes only decide which
// polygons are tested; each polygon is tested by the same steps.
#pragma once

#include <cstdint>
#include <memory>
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

class RayMesh {
 public:
  RayMesh(std::vector<HVec3> points, std::vector<HPolygon> polygons);

  /// The nearest hit of the ray from `start` along `dir` (any length; only
  /// its direction counts) no farther than `length`, in the mesh's own
  /// coordinates; false for a miss, a start that is not finite, a zero
  /// direction or a length that is negative or not a number.
  bool shoot(HVec3 start, HVec3 dir, double length, RayMeshHit& out) const;
  /// The same answer, every polygon tested in index order.
  bool shootEveryPolygon(HVec3 start, HVec3 dir, double length, RayMeshHit& out) const;

  size_t polygonCount() const { return polygons_.size(); }
  size_t nodeCount() const { return nodes_.size(); }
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

  Ray rayFor(HVec3 start, HVec3 dir, double length, bool& usable) const;
  double polygonDistance(const Ray& ray, size_t p) const;
  void hitOf(const Ray& ray, size_t p, double t, RayMeshHit& out) const;
  void build();
  uint32_t buildRange(std::vector<uint64_t>& keys, const std::vector<double>& boxes, size_t first, size_t last);

  /// The points as the rays meet them: the mesh's own, or scaled by 2^e[i]
  /// along axis i where the mesh is balanced.
  std::vector<HVec3> points_;
  std::vector<HPolygon> polygons_;
  bool balanced_ = false;
  int exponent_[3] = {0, 0, 0};
  std::vector<Node> nodes_;
  std::vector<uint32_t> order_;
};

/// The ray mesh of the holder's points and polygons, made when the holder
/// has none for its current revision (or a writable pointer to its data has
/// been handed out since that revision began), reused otherwise.
std::shared_ptr<const RayMesh> rayMeshOf(NodeBody& holder);

}  // namespace host::geo
