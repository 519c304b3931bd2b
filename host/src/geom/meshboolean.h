// Boolean operations on closed triangle meshes: union and difference.
//
// The interface holds plain data only; the one file that implements it
// (meshboolean_cgal.cpp) is the only one that includes the geometry library
// (CGAL's corefinement), so that its build cost stays in one place.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "hostapi/abi.h"

namespace host::meshbool {

struct TriangleMesh {
  std::vector<HVec3> points;
  std::vector<std::array<int32_t, 3>> triangles;
};

enum class Operation {
  Union,       ///< a ∪ b
  Difference,  ///< a minus b
};

enum class Outcome {
  Done,       ///< `out` holds the result: closed, outward oriented (possibly empty)
  NotClosed,  ///< an input does not bound a volume (open, non-manifold, self-intersecting)
  Failed,     ///< the inputs are closed but the evaluation could not be made
};

/// Evaluates `a op b`. Triangles with a repeated corner are dropped, an
/// inward-facing input is turned outward. The intersection is computed
/// exactly and rounded to doubles at the end. The result has no two points
/// on one place and no faces of zero area or of an area only rounding gives
/// (as far as they can be taken out with the surface kept closed and the
/// volume it bounds kept up to rounding), and only points that its
/// triangles use.
/// On anything but Done, `out` is
/// empty and `why` says what stopped it.
Outcome evaluate(Operation op, const TriangleMesh& a, const TriangleMesh& b, TriangleMesh& out,
                 std::string& why);

/// The clean-up every result of evaluate gets, on its own: `in` is a closed,
/// consistently oriented surface whose triangles may have no area and whose
/// points may be unused or on one place. `out` is the same surface with its
/// faces of no area taken out (as far as that keeps it closed and keeps
/// the volume it bounds, up to rounding: a part a hair thick stays), points on
/// one place merged, triangles left with a repeated corner dropped, and
/// only the points that triangles use. False, with `out` empty, when `in`
/// is not such a surface (an open edge, an edge used twice one way, a
/// point that is not finite, an index out of range).
bool cleanUp(const TriangleMesh& in, TriangleMesh& out);

}  // namespace host::meshbool
