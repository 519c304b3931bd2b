// Whether the meshes of the document hold together: every corner of every
// polygon and n-gon names a point its object has, and every polygon an
// n-gon is tiled by is one the object has. A mesh that names a point past
// its last one is broken whatever made it (a tool, a boolean, a hand
// edit, a generator); whoever drives the host checks after each step it
// takes.
//
// The mesh a generator (a primitive) shows is its cache, made here when
// the generator has none yet or changed since: it is what a render, the
// snap engine or an OBJ export reads.
//
// A check walks only the meshes that changed since they were last found
// whole: each mesh holder is remembered with its revision, which every
// write of its points, polygons or n-gons raises. A broken mesh is not
// remembered, so it is reported again at every check until it is mended.
// A check looks only at the objects touched since the last one (written,
// or put into the document with everything below them); the first check,
// a check of another document, one after a broken mesh was found and one
// after more touches than are kept look at every object.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/host.h"

namespace host {

/// What is broken in the meshes of the session document's objects (also
/// while the host runs without an active document), one line
/// per broken object ("mesh of 'Name': polygon 4 names point 9 (8
/// points)", the first fault of the object; "generated mesh of 'Name'"
/// for a generator's); empty when every mesh holds.
std::vector<std::string> brokenMeshes(const Host& h);

/// Records each line of brokenMeshes as a host error; true when there were
/// none.
bool checkMeshes(Host& h);

/// What the checks of this run have walked so far (tests watch these to
/// see that an unchanged mesh is not walked again).
struct MeshCheckCounts {
  uint64_t objects = 0;   ///< objects looked at
  uint64_t meshes = 0;    ///< meshes walked
  uint64_t polygons = 0;  ///< polygons walked in them
};
MeshCheckCounts meshCheckCounts(const Host& h);

}  // namespace host
