// The meshes of runner sessions: the box `scene add polygon` makes
// without points, and the check that a selection names elements a mesh has.
#include <string>
#include <vector>

#include "session_internal.h"

namespace mvrun {

namespace {

std::string countOf(size_t n, const std::string& what) {
  return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

}  // namespace

namespace detail {

/// The box `scene add polygon` makes without points: eight corners and six
/// quads around its axis.
std::vector<HVec3> boxPoints(HVec3 size) {
  const double x = size.x / 2, y = size.y / 2, z = size.z / 2;
  return {{-x, -y, -z}, {x, -y, -z}, {x, y, -z}, {-x, y, -z}, {-x, -y, z}, {x, -y, z}, {x, y, z}, {-x, y, z}};
}

std::vector<HPolygon> boxPolygons() {
  return {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {2, 3, 7, 6}, {1, 2, 6, 5}, {0, 4, 7, 3}};
}

/// Throws unless every index names an element of a mesh of `pointCount`
/// points and these polygons; `owner` names the object in the message. An
/// edge is 4 * polygon + side; a triangle repeats its third corner, so its
/// sides are 0, 1 and 3 (side 2 would join that corner to itself).
void checkElements(host::selections::Elements which, const std::vector<int32_t>& indices, size_t pointCount,
                   const std::vector<HPolygon>& polygons, const std::string& owner) {
  using host::selections::Elements;
  for (const int32_t i : indices) {
    const size_t k = static_cast<size_t>(i);
    const std::string has = owner + " has no ";
    if (which == Elements::Points && k >= pointCount)
      throw LineError{has + "point " + std::to_string(i) + ": it has " + countOf(pointCount, "point")};
    if (which == Elements::Polygons && k >= polygons.size())
      throw LineError{has + "polygon " + std::to_string(i) + ": it has " + countOf(polygons.size(), "polygon")};
    if (which != Elements::Edges) continue;
    const size_t p = k / 4;
    if (p >= polygons.size())
      throw LineError{has + "edge " + std::to_string(i) + ": an edge is 4 * polygon + side, and it has " +
                      countOf(polygons.size(), "polygon")};
    if (k % 4 == 2 && polygons[p].c == polygons[p].d)
      throw LineError{has + "edge " + std::to_string(i) + ": polygon " + std::to_string(p) +
                      " is a triangle, its sides are " + std::to_string(4 * p) + ", " + std::to_string(4 * p + 1) +
                      " and " + std::to_string(4 * p + 3)};
  }
}

}  // namespace detail

}  // namespace mvrun
