// Mesh booleans with CGAL's Polygon Mesh Processing corefinement, on
// Surface_mesh with the exact-predicates, exact-constructions kernel: the
// predicates that decide the topology of the result are exact, so the
// result is closed and consistently oriented, and the new intersection
// points are exact too, so that a point the corefinement reaches along two
// ways (an edge through a face's diagonal, say) is one point, not two a
// rounding apart joined by faces of no area. Coordinates are rounded to
// doubles only when the result is handed out, which is all a polygon
// object can hold; points that are one exact place round to one double.
//
// Where the operands meet a hair off a common place (a face a rounding
// away from another's edge, as doubles put them) the exact result carries
// what no double can show: two points 1e-14 apart, faces of no area in
// doubles. So the result is cleaned on its doubles before it is handed
// out: faces of no area are taken out by collapsing and flipping edges
// (which keeps the surface closed), and so are faces whose area is only a
// rounding's (an edge shorter than a billionth of the surface's size, a
// corner off the line of the other two by such a length), then points on
// one place are merged. A step of that is kept only when the volume the
// surface bounds stays what it was up to rounding, since a result that is
// itself thin (a slab a hair thick) has such faces as true ones.
//
// This is the only file that includes CGAL.
#include "geom/meshboolean.h"

#include <CGAL/Exact_predicates_exact_constructions_kernel.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/bbox.h>
#include <CGAL/Polygon_mesh_processing/corefinement.h>
#include <CGAL/Polygon_mesh_processing/orientation.h>
#include <CGAL/Polygon_mesh_processing/polygon_soup_to_polygon_mesh.h>
#include <CGAL/Polygon_mesh_processing/repair_degeneracies.h>
#include <CGAL/Polygon_mesh_processing/self_intersections.h>
#include <CGAL/Surface_mesh.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <exception>
#include <map>
#include <stdexcept>
#include <vector>

namespace host::meshbool {

namespace {

using Kernel = CGAL::Exact_predicates_exact_constructions_kernel;
using Point = Kernel::Point_3;
using SurfaceMesh = CGAL::Surface_mesh<Point>;
/// The result on doubles, for the clean-up and the hand-out.
using RoundPoint = CGAL::Exact_predicates_inexact_constructions_kernel::Point_3;
using RoundMesh = CGAL::Surface_mesh<RoundPoint>;
namespace PMP = CGAL::Polygon_mesh_processing;

/// Builds a closed, outward-oriented surface mesh from `in`; false with the
/// reason when `in` does not bound a volume.
bool toSurfaceMesh(const TriangleMesh& in, SurfaceMesh& out, std::string& why) {
  // Only the points that triangles use, so that stray points cannot make an
  // otherwise closed mesh look incomplete.
  std::map<int32_t, std::size_t> used;
  std::vector<Point> points;
  std::vector<std::array<std::size_t, 3>> faces;
  const auto count = static_cast<int32_t>(in.points.size());
  for (const std::array<int32_t, 3>& t : in.triangles) {
    if (t[0] == t[1] || t[1] == t[2] || t[0] == t[2]) continue;
    std::array<std::size_t, 3> f{};
    for (std::size_t k = 0; k < 3; ++k) {
      if (t[k] < 0 || t[k] >= count) {
        why = "a triangle refers to a point that does not exist";
        return false;
      }
      const HVec3& p = in.points[static_cast<std::size_t>(t[k])];
      if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
        why = "a point is not finite";
        return false;
      }
      auto [it, fresh] = used.emplace(t[k], points.size());
      if (fresh) points.emplace_back(p.x, p.y, p.z);
      f[k] = it->second;
    }
    faces.push_back(f);
  }
  if (faces.empty()) {
    why = "no triangles";
    return false;
  }
  if (!PMP::is_polygon_soup_a_polygon_mesh(faces)) {
    why = "not a manifold surface";
    return false;
  }
  PMP::polygon_soup_to_polygon_mesh(points, faces, out);
  if (!CGAL::is_closed(out)) {
    why = "the surface has a border";
    return false;
  }
  if (PMP::does_self_intersect(out)) {
    why = "the surface intersects itself";
    return false;
  }
  PMP::orient_to_bound_a_volume(out);
  if (!PMP::does_bound_a_volume(out)) {
    why = "the surface does not bound a volume";
    return false;
  }
  return true;
}

/// The exact result rounded to doubles, face for face. The coordinates are
/// rounded from their exact values: a lazy number's own rounding may stop
/// at an interval that depends on how the point was made, so one exact
/// place could round to two doubles.
RoundMesh rounded(const SurfaceMesh& m) {
  RoundMesh out;
  std::map<SurfaceMesh::Vertex_index, RoundMesh::Vertex_index> to;
  for (SurfaceMesh::Vertex_index v : m.vertices()) {
    const Point& p = m.point(v);
    to.emplace(v, out.add_vertex(RoundPoint(CGAL::to_double(p.x().exact()), CGAL::to_double(p.y().exact()),
                                            CGAL::to_double(p.z().exact()))));
  }
  for (SurfaceMesh::Face_index f : m.faces()) {
    std::vector<RoundMesh::Vertex_index> corners;
    for (SurfaceMesh::Vertex_index v : CGAL::vertices_around_face(m.halfedge(f), m)) corners.push_back(to.at(v));
    if (out.add_face(corners) == RoundMesh::null_face()) throw std::runtime_error("the result could not be rounded");
  }
  return out;
}

/// The volume a closed surface bounds, and how far rounding its points to
/// doubles can move that volume: each point moves by at most half a unit
/// in the last place of the largest coordinate, so the volume by at most
/// that times the surface's area (counted twice, for the rounding before
/// and after a change). Summed about the middle of the surface in extended
/// precision, so that the sum's own rounding stays far below that bound.
struct Measure {
  long double volume = 0;
  long double rounding = 0;
};

Measure measure(const RoundMesh& m) {
  const CGAL::Bbox_3 box = PMP::bbox(m);
  const long double cx = (box.xmin() + box.xmax()) / 2, cy = (box.ymin() + box.ymax()) / 2,
                    cz = (box.zmin() + box.zmax()) / 2;
  const double largest = std::max({std::fabs(box.xmin()), std::fabs(box.xmax()), std::fabs(box.ymin()),
                                   std::fabs(box.ymax()), std::fabs(box.zmin()), std::fabs(box.zmax())});
  Measure out;
  long double area = 0;
  for (RoundMesh::Face_index f : m.faces()) {
    std::array<std::array<long double, 3>, 3> p{};
    std::size_t k = 0;
    for (RoundMesh::Vertex_index v : CGAL::vertices_around_face(m.halfedge(f), m)) {
      if (k < 3) p[k] = {m.point(v).x() - cx, m.point(v).y() - cy, m.point(v).z() - cz};
      ++k;
    }
    if (k != 3) continue;
    const auto cross = [](const std::array<long double, 3>& a, const std::array<long double, 3>& b) {
      return std::array<long double, 3>{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                                        a[0] * b[1] - a[1] * b[0]};
    };
    const auto n = cross(p[1], p[2]);
    out.volume += p[0][0] * n[0] + p[0][1] * n[1] + p[0][2] * n[2];
    const std::array<long double, 3> u{p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]},
        w{p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
    const auto a = cross(u, w);
    area += std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]) / 2;
  }
  out.volume /= 6;
  out.rounding = area * largest * std::numeric_limits<double>::epsilon();
  return out;
}

/// Takes the faces of no area out of a closed result, and those whose area
/// only rounding gives: zero-length and rounding-short edges are collapsed
/// and needles and caps flipped or collapsed, so that the surface stays
/// closed. A step is kept only when it leaves a valid closed triangle mesh
/// that bounds the volume the result bounded, up to rounding: a thin part
/// of the result (a slab a hair thick) looks like a needle too, and
/// collapsing it would change the shape. Otherwise the result keeps the
/// faces as they were: closed with a few flat faces is better than a hole
/// or a wrong shape.
void removeFlatFaces(RoundMesh& m) {
  if (m.is_empty()) return;
  const CGAL::Bbox_3 box = PMP::bbox(m);
  const double size = std::sqrt(CGAL::square(box.xmax() - box.xmin()) + CGAL::square(box.ymax() - box.ymin()) +
                                CGAL::square(box.zmax() - box.zmin()));
  const Measure before = measure(m);
  const auto keeps = [&](const RoundMesh& c) {
    return CGAL::is_valid_polygon_mesh(c) && CGAL::is_triangle_mesh(c) && CGAL::is_closed(c) &&
           std::fabs(measure(c).volume - before.volume) <= before.rounding;
  };
  // A check inside the geometry library may refuse a surface: the step is
  // then not made.
  RoundMesh flat = m;
  try {
    PMP::remove_degenerate_faces(flat);
    flat.collect_garbage();
  } catch (const std::exception&) {
    return;
  }
  if (!keeps(flat)) return;
  RoundMesh thin = flat;
  try {
    // A needle: its longest edge more than a billion times its shortest,
    // the shortest under a billionth of the surface's size. A cap: an angle
    // within about 1e-4 degrees of a straight one.
    PMP::experimental::remove_almost_degenerate_faces(thin, -1.0 + 1e-12, 1e9, 1e-9 * size);
    thin.collect_garbage();
  } catch (const std::exception&) {
    m = std::move(flat);
    return;
  }
  m = keeps(thin) ? std::move(thin) : std::move(flat);
}

/// The surface as points and triangles: only the points that faces use,
/// points on one place merged into the first of them (the surface mesh
/// keeps one vertex per sheet where the result touches itself at a point),
/// and a triangle left with a repeated corner dropped (its two other sides
/// run both ways along one line, so the surface stays closed).
void fromSurfaceMesh(const RoundMesh& m, TriangleMesh& out) {
  out = TriangleMesh{};
  std::map<RoundMesh::Vertex_index, int32_t> index;
  std::map<std::array<double, 3>, int32_t> at;
  for (RoundMesh::Vertex_index v : m.vertices()) {
    if (m.is_isolated(v)) continue;
    const RoundPoint& p = m.point(v);
    const std::array<double, 3> xyz{p.x(), p.y(), p.z()};
    const auto [it, fresh] = at.emplace(xyz, static_cast<int32_t>(out.points.size()));
    if (fresh) out.points.push_back(HVec3{xyz[0], xyz[1], xyz[2]});
    index.emplace(v, it->second);
  }
  for (RoundMesh::Face_index f : m.faces()) {
    std::array<int32_t, 3> t{};
    std::size_t k = 0;
    for (RoundMesh::Vertex_index v : CGAL::vertices_around_face(m.halfedge(f), m)) {
      if (k < 3) t[k] = index.at(v);
      ++k;
    }
    if (k == 3 && t[0] != t[1] && t[1] != t[2] && t[0] != t[2]) out.triangles.push_back(t);
  }
}

}  // namespace

bool cleanUp(const TriangleMesh& in, TriangleMesh& out) {
  out = TriangleMesh{};
  try {
    RoundMesh m;
    std::vector<RoundMesh::Vertex_index> vertices;
    vertices.reserve(in.points.size());
    for (const HVec3& p : in.points) {
      if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
      vertices.push_back(m.add_vertex(RoundPoint(p.x, p.y, p.z)));
    }
    const auto count = static_cast<int32_t>(vertices.size());
    for (const std::array<int32_t, 3>& t : in.triangles) {
      for (int32_t i : t)
        if (i < 0 || i >= count) return false;
      const RoundMesh::Face_index f =
          m.add_face(vertices[size_t(t[0])], vertices[size_t(t[1])], vertices[size_t(t[2])]);
      if (f == RoundMesh::null_face()) return false;
    }
    if (!CGAL::is_closed(m)) return false;
    removeFlatFaces(m);
    fromSurfaceMesh(m, out);
    return true;
  } catch (const std::exception&) {
    out = TriangleMesh{};
    return false;
  }
}

Outcome evaluate(Operation op, const TriangleMesh& a, const TriangleMesh& b, TriangleMesh& out,
                 std::string& why) {
  out = TriangleMesh{};
  why.clear();
  try {
    SurfaceMesh ma, mb, result;
    if (!toSurfaceMesh(a, ma, why)) {
      why = "first operand: " + why;
      return Outcome::NotClosed;
    }
    if (!toSurfaceMesh(b, mb, why)) {
      why = "second operand: " + why;
      return Outcome::NotClosed;
    }
    const bool ok = op == Operation::Union ? PMP::corefine_and_compute_union(ma, mb, result)
                                           : PMP::corefine_and_compute_difference(ma, mb, result);
    if (!ok) {
      why = "the result would not be a manifold surface";
      return Outcome::Failed;
    }
    RoundMesh round = rounded(result);
    removeFlatFaces(round);
    fromSurfaceMesh(round, out);
    return Outcome::Done;
  } catch (const std::exception& e) {
    out = TriangleMesh{};
    why = std::string("the evaluation stopped: ") + e.what();
    return Outcome::Failed;
  }
}

}  // namespace host::meshbool
