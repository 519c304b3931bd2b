// The snap engine: candidates from the document's objects (through their
// caches), the work plane, its grid and the line guides; filtered by the
// snap radius around the cursor pixel and ranked by class, pixel distance
// and depth. A screen-space index of the scene's points, edges and
// triangles is kept per view, one part per object (snapindex.h): a view
// change projects the kept object data again, an object change makes that
// object's part again, so the work follows what changed.
#pragma once

#include <functional>
#include <vector>

#include "core.h"
#include "geom/vecmath.h"
#include "scene/scene.h"
#include "view/viewstate.h"

namespace host::snap {

/// Answers the snap of world point `p` (its pixel is the cursor) in `view`
/// of `doc`; false when nothing snaps or snapping is off.
bool snapPoint(DocBody& doc, ViewBody& view, HVec3 p, HSnapHit& hit);

/// Fuzz targets: called with every hit snapPoint answers (a vertex, edge or
/// face of an object, a guide, the work plane or its grid), so that a
/// check can tell a click that snapped from one the plane alone placed.
/// An empty function removes the hook.
void setHitHook(std::function<void(const HSnapHit&)> hook);

/// Tests and the runner: move the hit's alternative position along the
/// view direction onto the work plane (off: it equals the snapped point).
void setAlternativeOnWorkPlane(bool on);

/// How the screen index is kept (tests and benchmarks). `incremental` off:
/// a separate reference index that any change of the view or the scene
/// makes again from nothing, which the incremental one must match;
/// `parallelFrom`: the element count from which a build
/// is split over threads; `threads`: the most threads a build uses (0: one
/// per core, at most 8).
struct IndexOptions {
  bool incremental = true;
  size_t parallelFrom = 32768;
  unsigned threads = 0;
};
void setIndexOptions(const IndexOptions& options);
IndexOptions indexOptions();

/// Time spent making index data (object data, projections, grids) since
/// the last reset, and the number of object parts projected.
struct IndexStats {
  uint64_t nanoseconds = 0;
  uint64_t builds = 0;
};
IndexStats indexStats();
void resetIndexStats();

/// A triangle of an object's mesh in world space.
struct WorldTriangle {
  HVec3 a, b, c;
  NodeBody* object;  ///< the scene object (not its cache)
  NodeBody* holder;  ///< the polygon object holding the mesh
  int32_t polygon;
};

/// Every triangle of every object in the document's tree (caches for
/// generators), quads split a-b-c, a-c-d.
std::vector<WorldTriangle> sceneTriangles(DocBody& doc);

/// The world matrix a mesh holder is shown with: its own for an object in
/// the tree, its generator's for a cache.
HMat holderWorld(NodeBody* holder, DocBody* doc);

/// The nearest hit of a ray with the scene's triangles; false for none.
bool rayScene(const std::vector<WorldTriangle>& tris, HVec3 origin, HVec3 dir, double& t, size_t& which);

}  // namespace host::snap
