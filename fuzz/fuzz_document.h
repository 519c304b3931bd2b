// What the two targets that drive the module in the host check after each
// step: no host error (a broken mesh is one), no dialog showing a
// confirming button disabled, and every number the document holds (the
// tools' settings included) finite, and so every point of the meshes the
// objects show, carried to the world (what scene.obj writes): an object's
// numbers can all be finite while its mesh, placed by a matrix with axes
// of 1e100, lies past the largest double. Also the picture a relief
// samples, made once per process beside the document.
#pragma once

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core.h"
#include "fuzz_common.h"
#include "fuzz_dialogs.h"
#include "geom/mesh.h"
#include "geom/vecmath.h"
#include "host/host.h"
#include "host/meshcheck.h"
#include "host/views.h"
#include "scene/scene.h"
#include "session.h"

namespace mvfuzz {

inline bool finite(const HVec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
inline bool finite(const HMat& m) { return finite(m.off) && finite(m.v1) && finite(m.v2) && finite(m.v3); }

inline bool finite(const host::Value& v) {
  if (const double* d = std::get_if<double>(&v)) return std::isfinite(*d);
  if (const HVec3* p = std::get_if<HVec3>(&v)) return finite(*p);
  if (const host::ContainerPtr* c = std::get_if<host::ContainerPtr>(&v)) {
    if (*c)
      for (const auto& [key, inner] : (*c)->entries)
        if (!finite(inner)) return false;
  }
  return true;
}

inline std::string firstNonFinite(host::NodeBody* n) {
  const std::string who = "'" + n->name + "' (type " + std::to_string(n->type) + ")";
  if (!finite(n->local)) return who + ": matrix";
  for (const auto& [key, v] : n->params.c().entries)
    if (!finite(v)) return who + ": parameter " + std::to_string(key);
  for (const HVec3& p : n->points)
    if (!finite(p)) return who + ": a point";
  return "";
}

/// The first point of the mesh `n` shows that is not finite in the world
/// ("" for none): its own points, its generator's, an instance's
/// reference's, each carried by the object's world matrix.
inline std::string firstNonFiniteWorldPoint(host::NodeBody* n) {
  host::MeshRef mesh;
  if (!host::objectMesh(n, mesh) || mesh.points == nullptr) return "";
  for (const HVec3& p : *mesh.points)
    if (!finite(host::geo::apply(mesh.world, p)))
      return "'" + n->name + "' (type " + std::to_string(n->type) + "): a world point of its mesh";
  return "";
}

/// The host errors so far, one a line ("" for none), but for those `skip`
/// answers true for; they are all taken from the host. The meshes are
/// checked first (a broken one is a host error), and a dialog showing a
/// confirming button disabled is listed too.
inline std::string hostErrors(host::Host& h, const std::function<bool(const std::string&)>& skip = {}) {
  host::checkMeshes(h);
  std::string all;
  for (const std::string& e : h.takeErrors())
    if (!skip || !skip(e)) all += "  " + e + "\n";
  for (const host::DialogInfo& d : host::Dialogs(h).list()) all += disabledConfirmations(d);
  return all;
}

/// The first value of the active document that is not finite ("" for none).
inline std::string nonFiniteValue() {
  host::DocBody* d = host::sessionDocument();
  if (!d) return "";
  std::string bad;
  host::forEachNode(d, [&](host::NodeBody* n) {
    if (bad.empty()) bad = firstNonFinite(n);
    if (bad.empty()) bad = firstNonFiniteWorldPoint(n);
  });
  if (bad.empty() && d->workPlane) bad = firstNonFinite(d->workPlane);
  // The tools' settings live in the document too: a tool that stores a
  // number that is not finite shows it in its panel and builds from it.
  for (const auto& [tool, settings] : d->toolSettings) {
    if (!bad.empty() || !settings) break;
    for (const auto& [key, v] : settings->c().entries)
      if (!finite(v)) {
        bad = "the settings of tool " + std::to_string(tool) + ": parameter " + std::to_string(key);
        break;
      }
  }
  return bad;
}

/// A small render of the active view as `file`, once per process: a real
/// image with shades for a relief to sample. The view keeps its size.
inline bool writeReliefImage(host::Host& h, const std::filesystem::path& file, std::string& error) {
  if (std::filesystem::exists(file)) return true;
  HView* v = h.activeView();
  if (!v) return (error = "no active view", false);
  int32_t w = 0, ht = 0;
  host::views::size(v, w, ht);
  host::views::setSize(v, 24, 16);
  const bool ok = host::views::renderPng(v, h.document(), file.string(), &error);
  host::views::setSize(v, w, ht);
  return ok;
}

}  // namespace mvfuzz
