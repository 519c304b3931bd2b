// Host values as JSON, shared by the dumps (scene.json, the panel and the
// draw list): non-finite numbers become null, links the name of the
// element they resolve to in the document.
#pragma once

#include <nlohmann/json.hpp>

#include "core.h"

namespace host {

struct DocBody;

nlohmann::json finiteJson(double v);
nlohmann::json vecJson(const HVec3& v);
/// {"off", "v1", "v2", "v3"}.
nlohmann::json matrixJson(const HMat& m);
nlohmann::json valueJson(const Value& v, DocBody* d);
/// Entries by their key, in the container's order.
nlohmann::json containerJson(const Container& c, DocBody* d);

}  // namespace host
