// Whether the meshes of the document hold together: every corner of every
// polygon and n-gon names a point its object has, and every polygon an
// n-gon is tiled by is one the object has. A mesh that names a point past
// its last one is broken whatever made it (a tool, a boolean, a hand
// edit); whoever drives the host checks after each step it takes.
#pragma once

#include <string>
#include <vector>

#include "host/host.h"

namespace host {

/// What is broken in the meshes of the session document's objects (also
/// while the host runs without an active document), one line
/// per broken object ("mesh of 'Name': polygon 4 names point 9 (8
/// points)", the first fault of the object); empty when every mesh holds.
std::vector<std::string> brokenMeshes(const Host& h);

/// Records each line of brokenMeshes as a host error; true when there were
/// none.
bool checkMeshes(Host& h);

}  // namespace host
