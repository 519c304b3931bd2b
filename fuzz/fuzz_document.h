// What the two targets that drive the module in the host check after each
// step: no host error, and every number the document holds finite. Also
// the picture a relief samples, made once per process beside the document.
#pragma once

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>

#include "core.h"
#include "fuzz_common.h"
#include "host/host.h"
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

/// What the host reports about the driver's own dialog input, not about the
/// module: a modal script step naming a gadget the running dialog lacks (the
/// driver's guess at which dialog opens next), and a value typed into a
/// dialog that the gadget does not take, or a gadget that is not there or
/// disabled (a session's `dialog` line).
inline bool ownScriptMiss(const std::string& error) {
  return error.rfind("modal script:", 0) == 0 || error.rfind("dialog:", 0) == 0;
}

/// Whether the text is well-formed UTF-8, as every text a person types or a
/// saved session holds is. The host's JSON dumps refuse anything else.
inline bool validUtf8(const std::string& s) {
  const auto at = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = at(i);
    size_t n = 0;
    unsigned char lo = 0x80, hi = 0xBF;  // the second byte's range (no overlong forms, no surrogates)
    if (c < 0x80) {
      n = 0;
    } else if (c >= 0xC2 && c <= 0xDF) {
      n = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
      n = 2;
      if (c == 0xE0) lo = 0xA0;
      if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      n = 3;
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;
    } else {
      return false;
    }
    if (i + n >= s.size() && n > 0) return false;
    for (size_t k = 1; k <= n; ++k) {
      const unsigned char d = at(i + k);
      if (k == 1 ? (d < lo || d > hi) : (d < 0x80 || d > 0xBF)) return false;
    }
    i += n + 1;
  }
  return true;
}

/// The text as a keyboard gives it: bytes outside ASCII become '?'.
inline std::string typedText(std::string s) {
  for (char& c : s)
    if (static_cast<unsigned char>(c) >= 0x80) c = '?';
  return s;
}

/// The host errors so far other than script misses, one a line ("" for
/// none); they are taken from the host.
inline std::string hostErrors(host::Host& h) {
  std::string all;
  for (const std::string& e : h.takeErrors())
    if (!ownScriptMiss(e)) all += "  " + e + "\n";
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
