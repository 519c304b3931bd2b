// The snap engine: candidates from the document's objects (through their
// caches), the work plane, its grid and the line guides; filtered by the
// snap radius around the cursor pixel and ranked by class, pixel distance
// and depth. A screen-space index of the scene's points, edges and
// triangles is kept per view and rebuilt only when the view or the scene
// changed, so that hovering over large meshes stays fast.
#pragma once

#include <vector>

#include "core.h"
#include "geom/vecmath.h"
#include "scene/scene.h"
#include "view/viewstate.h"

namespace host::snap {

/// Answers the snap of world point `p` (its pixel is the cursor) in `view`
/// of `doc`; false when nothing snaps or snapping is off.
bool snapPoint(DocBody& doc, ViewBody& view, HVec3 p, HSnapHit& hit);

/// Tests and the runner: move the hit's alternative position along the
/// view direction onto the work plane (off: it equals the snapped point).
void setAlternativeOnWorkPlane(bool on);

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
