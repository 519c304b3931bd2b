// Host values as JSON for the dumps.
#include "scene/valuejson.h"

#include <cmath>

#include "scene/scene.h"

namespace host {

// JSON has no NaN or infinity, so any non-finite double is written as null instead of producing
// output a reader would reject.
nlohmann::json finiteJson(double v) { return std::isfinite(v) ? nlohmann::json(v) : nlohmann::json(nullptr); }

nlohmann::json vecJson(const HVec3& v) {
  return nlohmann::json::array({finiteJson(v.x), finiteJson(v.y), finiteJson(v.z)});
}

nlohmann::json matrixJson(const HMat& m) {
  return {{"off", vecJson(m.off)}, {"v1", vecJson(m.v1)}, {"v2", vecJson(m.v2)}, {"v3", vecJson(m.v3)}};
}

// Dispatches on the alternative the variant holds; d is consulted only to resolve links, and a
// null d is allowed.
nlohmann::json valueJson(const Value& v, DocBody* d) {
  struct Visitor {
    DocBody* d;
    nlohmann::json operator()(std::monostate) const { return nullptr; }
    nlohmann::json operator()(bool b) const { return b; }
    nlohmann::json operator()(int32_t i) const { return i; }
    nlohmann::json operator()(double r) const { return finiteJson(r); }
    nlohmann::json operator()(const HVec3& p) const { return vecJson(p); }
    nlohmann::json operator()(const std::string& s) const { return s; }
    nlohmann::json operator()(const LinkValue& l) const {
      // With no document, or no element under that id, the link is written as {"link": null};
      // otherwise it is written by the element's name.
      NodeBody* n = d ? findInDocument(d, l.elementId) : nullptr;
      return nlohmann::json{{"link", n ? nlohmann::json(n->name) : nlohmann::json(nullptr)}};
    }
    nlohmann::json operator()(const ContainerPtr& c) const {
      nlohmann::json o = nlohmann::json::object();
      if (c)
        for (const auto& [k, x] : c->entries) o[std::to_string(k)] = std::visit(*this, x);
      return o;
    }
    nlohmann::json operator()(const HPriority& p) const {
      // The four elements of a priority are written as a plain JSON array.
      return nlohmann::json::array({p.element[0], p.element[1], p.element[2], p.element[3]});
    }
  };
  return std::visit(Visitor{d}, v);
}

nlohmann::json containerJson(const Container& c, DocBody* d) {
  nlohmann::json o = nlohmann::json::object();
  // Same key and value handling as a nested container inside valueJson, for a container held
  // directly.
  for (const auto& [k, v] : c.entries) o[std::to_string(k)] = valueJson(v, d);
  return o;
}

}  // namespace host
