// Mesh booleans with CGAL's Polygon Mesh Processing corefinement, on
// Surface_mesh with the exact-predicates, inexact-constructions kernel: the
// predicates that decide the topology of the result are exact, so the
// result is closed and consistently oriented; the new intersection points
// are rounded to doubles, which is all a polygon object can hold anyway.
//
// That rounding can put two new points on one place or three on one line,
// and the surface mesh keeps a point where the result only touches itself
// once per sheet; so the result is cleaned before it is handed out: faces
// of no area are taken out by collapsing and flipping edges (which keeps
// the surface closed), then points on one place are merged.
//
// This is the only file that includes CGAL.
#include "geom/meshboolean.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/corefinement.h>
#include <CGAL/Polygon_mesh_processing/orientation.h>
#include <CGAL/Polygon_mesh_processing/polygon_soup_to_polygon_mesh.h>
#include <CGAL/Polygon_mesh_processing/repair_degeneracies.h>
#include <CGAL/Polygon_mesh_processing/self_intersections.h>
#include <CGAL/Surface_mesh.h>

#include <array>
#include <cmath>
#include <exception>
#include <map>

namespace host::meshbool {

namespace {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using Point = Kernel::Point_3;
using SurfaceMesh = CGAL::Surface_mesh<Point>;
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

/// Takes the faces of no area out of a closed result: zero-length edges are
/// collapsed and needles and caps flipped or collapsed, so that the
/// surface stays closed. Should that not leave a valid closed triangle
/// mesh, the result stays as it was: closed with a few flat faces is
/// better than a hole.
void removeFlatFaces(SurfaceMesh& m) {
  if (m.is_empty()) return;
  SurfaceMesh cleaned = m;
  PMP::remove_degenerate_faces(cleaned);
  cleaned.collect_garbage();
  if (CGAL::is_valid_polygon_mesh(cleaned) && CGAL::is_triangle_mesh(cleaned) && CGAL::is_closed(cleaned))
    m = std::move(cleaned);
}

/// The surface as points and triangles: only the points that faces use,
/// points on one place merged into the first of them (the surface mesh
/// keeps one vertex per sheet where the result touches itself at a point),
/// and a triangle left with a repeated corner dropped (its two other sides
/// run both ways along one line, so the surface stays closed).
void fromSurfaceMesh(const SurfaceMesh& m, TriangleMesh& out) {
  out = TriangleMesh{};
  std::map<SurfaceMesh::Vertex_index, int32_t> index;
  std::map<std::array<double, 3>, int32_t> at;
  for (SurfaceMesh::Vertex_index v : m.vertices()) {
    if (m.is_isolated(v)) continue;
    const Point& p = m.point(v);
    const std::array<double, 3> xyz{CGAL::to_double(p.x()), CGAL::to_double(p.y()), CGAL::to_double(p.z())};
    const auto [it, fresh] = at.emplace(xyz, static_cast<int32_t>(out.points.size()));
    if (fresh) out.points.push_back(HVec3{xyz[0], xyz[1], xyz[2]});
    index.emplace(v, it->second);
  }
  for (SurfaceMesh::Face_index f : m.faces()) {
    std::array<int32_t, 3> t{};
    std::size_t k = 0;
    for (SurfaceMesh::Vertex_index v : CGAL::vertices_around_face(m.halfedge(f), m)) {
      if (k < 3) t[k] = index.at(v);
      ++k;
    }
    if (k == 3 && t[0] != t[1] && t[1] != t[2] && t[0] != t[2]) out.triangles.push_back(t);
  }
}

}  // namespace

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
    removeFlatFaces(result);
    fromSurfaceMesh(result, out);
    return Outcome::Done;
  } catch (const std::exception& e) {
    out = TriangleMesh{};
    why = std::string("the evaluation stopped: ") + e.what();
    return Outcome::Failed;
  }
}

}  // namespace host::meshbool
