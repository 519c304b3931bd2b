// Modelling contexts, neighbour tables and object commands of the host:
// the pieces shared by table/mdl.cpp, table/nbr.cpp, table/cmd.cpp and
// geom/commands.cpp.
#pragma once

#include <cstdint>
#include <vector>

#include "core.h"
#include "scene/scene.h"

namespace host {

namespace kinds {
// Handle kinds of the modelling library and the neighbour tables; outside
// the named range of Kind so that they cannot collide with a listed kind.
constexpr Kind MdlContext = Kind::MdlContext;
constexpr Kind NeighborTable = Kind::NeighborTable;
}  // namespace kinds

/// Parameter key under which a boolean object's evaluation leaves its type
/// on the result when the result only joins the inputs (no intersection).
constexpr int32_t kApproximateBooleanKey = -1010865;

/// A polygon object copy of what `o` shows (its own data, a generator's
/// cache, a boolean's joined children), with `o`'s global matrix as its own
/// matrix, its name and copies of its tags; null when `o` has no mesh.
NodeBody* makeEditableCopy(NodeBody* o);
/// One polygon object holding the meshes of `objects` in world
/// coordinates, identity matrix, named after the first; null when none of
/// them has a mesh.
NodeBody* joinInWorld(const std::vector<NodeBody*>& objects);
/// Object command 247 on a polygon object: converts its selection from
/// kind `from` to kind `to` (0 points, 1 edges, 2 polygons). False for other
/// kinds or objects.
bool convertSelection(NodeBody* o, int32_t from, int32_t to);
/// Object command 1011183 on a polygon object, in place: the selected faces
/// (all faces when none is selected) move to copies of their points, which
/// are appended in ascending old index and moved `offset` along the faces'
/// mean normal (so the cap is [old point count, new point count)); side
/// quads close the border; with `keepBottom` the original faces stay,
/// reversed. False for other objects or an object without faces.
bool extrudeFaces(NodeBody* o, bool keepBottom, double offset);

}  // namespace host
