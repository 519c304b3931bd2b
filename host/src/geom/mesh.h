// Polygon meshes: the parametric primitives' generators and the mesh an
// object shows (its own points, its generator cache, an instance's
// reference).
//
// Index
//   1. Mesh and the primitive generators
//   2. Object meshes
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core.h"
#include "geom/vecmath.h"

namespace host {

struct NodeBody;

// ===== 1. Meshes and generators ===============================================

struct Mesh {
  std::vector<HVec3> points;
  std::vector<HPolygon> polys;  ///< a triangle has c == d
};

geo::Box meshBounds(const Mesh& m);

/// Parameter of every generator: the axis the shape is built along
/// (0 +X, 1 -X, 2 +Y default, 3 -Y, 4 +Z, 5 -Z).
constexpr int32_t Primitive_Orientation = 1300;

/// True for the object types that build their mesh from parameters.
bool hasGenerator(int32_t type);
/// Builds the mesh of a primitive type from `params` (missing keys take the
/// type's defaults). False for types without a generator and for
/// parameters that are not finite. Segment counts are clamped to sane
/// ranges so that a huge count cannot exhaust memory.
bool buildPrimitiveMesh(int32_t type, const Container& params, Mesh& out);
/// A part of a primitive that a host builds as a hierarchy of polygon
/// objects (the figure): its mesh about its own origin, which lies at
/// `offset` from its parent's (-1: the root, whose own mesh is empty).
struct PrimitivePart {
  std::string name;
  int parent = -1;
  HVec3 offset{0, 0, 0};
  Mesh mesh;
};
/// The parts of a primitive built as a hierarchy, orientation included;
/// false (and no parts) for a primitive built as one mesh. The flat mesh
/// of buildPrimitiveMesh holds the same parts at their places.
bool primitiveParts(int32_t type, const Container& params, std::vector<PrimitivePart>& out);
/// The object-space box of the points the generator makes of the
/// parameters, orientation included, found without making them. A round
/// generator's ring points lie on their radii, so with a segment count that
/// is not a multiple of 4 the box is narrower than the diameter across the
/// axes no ring point reaches.
bool primitiveBox(int32_t type, const Container& params, geo::Box& out);

// ===== 2. Object meshes =========================================================

/// The mesh an object shows: its own polygon data, its cache's, or for an
/// instance its reference's; with the holder and the world matrix it is
/// shown with.
struct MeshRef {
  NodeBody* holder = nullptr;  ///< the polygon object that holds the points
  HMat world = geo::identity();
  const std::vector<HVec3>* points = nullptr;
  const std::vector<HPolygon>* polys = nullptr;
};

/// False for objects without a mesh (nulls, cameras, lights, splines, an
/// instance without a reference ...).
bool objectMesh(NodeBody* o, MeshRef& out);
/// The object whose shape `o` shows: `o` itself, or for an instance the
/// object at the end of its chain of references; null for an instance
/// whose chain does not end at a shape (no reference, a cycle).
NodeBody* shownShape(NodeBody* o);

/// Fills a polygon object with the mesh of a primitive (the scene's
/// primitive mesher).
bool meshPrimitiveInto(int32_t type, const Container& params, NodeBody& out);

/// The free-standing polygon object that a host's generator of `type` makes
/// for `params` (Obj_BuildPrimitiveMesh): one polygon object, or for a
/// primitive built of parts (the figure) a root without points holding the
/// parts as polygon objects beneath it, each placed by its matrix. Null for
/// a type without a generator or bad parameters. A generator object in a
/// document keeps the flat mesh as its cache, so that what it shows,
/// snaps to and exports is the whole shape.
NodeBody* buildPrimitiveObject(int32_t type, const Container& params);

/// Installs the mesher and the draw-pass hook into the scene (done once at
/// start-up; safe to repeat).
void installGeometry();

}  // namespace host
