// The mesh check of every object in the active document (host/meshcheck.h).
#include "host/meshcheck.h"

#include <cstddef>
#include <cstdint>

#include "core.h"
#include "scene/scene.h"
#include "session.h"

namespace host {

namespace {

bool within(int32_t index, size_t count) { return index >= 0 && static_cast<size_t>(index) < count; }

/// The first fault of the object's mesh, or "".
std::string firstFault(const NodeBody& n) {
  const size_t points = n.points.size();
  const std::string of = " (" + std::to_string(points) + " points)";
  for (size_t i = 0; i < n.polygons.size(); ++i) {
    const HPolygon& p = n.polygons[i];
    for (const int32_t corner : {p.a, p.b, p.c, p.d})
      if (!within(corner, points))
        return "polygon " + std::to_string(i) + " names point " + std::to_string(corner) + of;
  }
  for (size_t i = 0; i < n.ngons.size(); ++i) {
    const NodeBody::Ngon& g = n.ngons[i];
    for (const int32_t corner : g.loop)
      if (!within(corner, points))
        return "n-gon " + std::to_string(i) + " names point " + std::to_string(corner) + of;
    for (const int32_t polygon : g.polygons)
      if (!within(polygon, n.polygons.size()))
        return "n-gon " + std::to_string(i) + " is tiled by polygon " + std::to_string(polygon) + " (" +
               std::to_string(n.polygons.size()) + " polygons)";
  }
  return "";
}

}  // namespace

std::vector<std::string> brokenMeshes(const Host&) {
  std::vector<std::string> out;
  DocBody* doc = sessionDocument();
  if (doc == nullptr) return out;
  forEachNode(doc, [&](NodeBody* n) {
    if (n->cls != NodeClass::Object) return;
    if (const std::string fault = firstFault(*n); !fault.empty())
      out.push_back("mesh of '" + n->name + "': " + fault);
  });
  return out;
}

bool checkMeshes(Host& h) {
  const std::vector<std::string> broken = brokenMeshes(h);
  for (const std::string& b : broken) hostError(b);
  return broken.empty();
}

}  // namespace host
