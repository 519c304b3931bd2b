// What the two targets that drive the module in the host check after each
// step: no host error (a broken mesh is one), and every number the
// document holds (the tools' settings included) finite. Also the gadgets of
// the module's dialogs, and the picture a relief samples, made once per
// process beside the document.
#pragma once

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core.h"
#include "fuzz_common.h"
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

/// A gadget a module dialog is built with: its ID and kind, as the host's
/// dialog facet names kinds ("text", "number", "check", "popup", "button",
/// "custom").
struct KnownGadget {
  int32_t id;
  const char* kind;
  bool field() const {
    const std::string k = kind;
    return k == "text" || k == "number" || k == "check" || k == "popup";
  }
};

/// A dialog of the module and every gadget it is built with (the static
/// labels left out). A dialog that runs is told apart by the gadgets it
/// has: the dialogs of one kind (modal, or not) share none.
struct KnownDialog {
  const char* name;
  bool modal;
  std::vector<KnownGadget> gadgets;
  bool has(int32_t id) const {
    for (const KnownGadget& g : gadgets)
      if (g.id == id) return true;
    return false;
  }
};

inline const std::vector<KnownDialog>& knownDialogs() {
  static const std::vector<KnownDialog> d = {
      {"plane name", true, {{2109, "text"}, {2110, "button"}, {2111, "button"}}},
      {"arc pictures", true, {{3134, "custom"}, {3135, "custom"}, {3136, "custom"}, {3137, "custom"}}},
      {"offset entry", true, {{3140, "number"}, {3141, "button"}, {3142, "button"}, {2102, "button"}}},
      {"height", false, {{2092, "number"}, {2093, "button"}}},
      {"snap settings", false, {{2021, "check"}, {2034, "popup"},  {2033, "number"}, {2103, "check"},
                                {2054, "check"}, {2043, "check"},  {2022, "check"},  {2023, "check"},
                                {2024, "check"}, {2027, "check"},  {2029, "check"},  {2039, "check"},
                                {2031, "check"}, {3145, "number"}}},
      {"free polygon options", false, {{3127, "popup"},  {3102, "popup"},  {3114, "number"}, {3111, "popup"},
                                       {3106, "check"},  {3107, "number"}, {3108, "check"},  {3109, "number"},
                                       {3123, "popup"},  {3134, "custom"}, {3135, "custom"}, {3136, "custom"},
                                       {3137, "custom"}, {3131, "button"}, {3132, "number"}, {3133, "check"}}},
  };
  return d;
}

/// The module dialog of that kind (modal or not) that has the most of the
/// given gadgets; null when it has none of any.
inline const KnownDialog* knownDialog(bool modal, const std::vector<int32_t>& ids) {
  const KnownDialog* best = nullptr;
  size_t most = 0;
  for (const KnownDialog& d : knownDialogs()) {
    if (d.modal != modal) continue;
    size_t n = 0;
    for (int32_t id : ids) n += d.has(id) ? 1 : 0;
    if (n > most) {
      most = n;
      best = &d;
    }
  }
  return best;
}

/// The host errors so far, one a line ("" for none), but for those `skip`
/// answers true for; they are all taken from the host. The meshes are
/// checked first: a broken one is a host error.
inline std::string hostErrors(host::Host& h, const std::function<bool(const std::string&)>& skip = {}) {
  host::checkMeshes(h);
  std::string all;
  for (const std::string& e : h.takeErrors())
    if (!skip || !skip(e)) all += "  " + e + "\n";
  return all;
}

/// The first value of the active document that is not finite ("" for none).
inline std::string nonFiniteValue() {
  host::DocBody* d = host::sessionDocument();
  if (!d) return "";
  std::string bad;
  host::forEachNode(d, [&](host::NodeBody* n) {
    if (bad.empty()) bad = firstNonFinite(n);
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
