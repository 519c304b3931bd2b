// Typed object-parameter writes from text.
#include "host/objectparams.h"

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "hostapi/ids.h"
#include "scene/scene.h"

namespace host::objectparams {
namespace {

bool number(const std::string& s, double& v) {
  if (s.empty()) return false;
  char* end = nullptr;
  v = std::strtod(s.c_str(), &end);
  return end == s.c_str() + s.size() && std::isfinite(v);
}

bool vector(const std::string& s, HVec3& v) {
  std::vector<std::string> parts;
  std::stringstream ss(s);
  std::string part;
  while (std::getline(ss, part, ',')) parts.push_back(part);
  return parts.size() == 3 && number(parts[0], v.x) && number(parts[1], v.y) && number(parts[2], v.z);
}

bool boolean(const std::string& s, bool& b) {
  if (s == "true" || s == "on" || s == "1") return (b = true);
  if (s == "false" || s == "off" || s == "0") return !(b = false);
  return false;
}

bool fail(std::string* error, const std::string& message) {
  if (error) *error = message;
  return false;
}

bool write(HNode* element, int32_t id, const std::string& text, std::string* error, bool asEdit) {
  NodeBody& n = nodeOf(element, "element");
  if (n.cls != NodeClass::Object && n.cls != NodeClass::Tag) return fail(error, "only objects and tags have parameters");
  Container& c = n.params.c();
  const Value* current = c.find(id);
  const std::string what = "parameter " + std::to_string(id);
  Value v;
  double d = 0;
  HVec3 vec{};
  bool b = false;
  if (current == nullptr || std::holds_alternative<std::monostate>(*current)) {
    // Not set yet: the text's shape decides.
    if (vector(text, vec)) v = vec;
    else if (boolean(text, b) && text != "1" && text != "0") v = b;
    else if (number(text, d)) v = d;
    else v = text;
  } else if (std::holds_alternative<bool>(*current)) {
    if (!boolean(text, b)) return fail(error, what + " takes true or false");
    v = b;
  } else if (std::holds_alternative<int32_t>(*current)) {
    if (!number(text, d) || d != std::floor(d) || std::fabs(d) > 2147483647.0)
      return fail(error, what + " takes a whole number");
    v = static_cast<int32_t>(d);
  } else if (std::holds_alternative<double>(*current)) {
    if (!number(text, d)) return fail(error, what + " takes a finite number");
    v = d;
  } else if (std::holds_alternative<HVec3>(*current)) {
    if (!vector(text, vec)) return fail(error, what + " takes a vector X,Y,Z of finite numbers");
    v = vec;
  } else if (std::holds_alternative<std::string>(*current)) {
    v = text;
  } else {
    return fail(error, what + " cannot be typed as text");
  }
  if (asEdit && n.doc && n.inTree) recordUndo(n.doc, UndoKindChange, &n);
  c.set(id, std::move(v));
  touch(&n);
  if (n.doc) n.doc->updatePending = true;
  // The attribute panel tells a plug-in tag that its data changed, so the
  // tag can take the new values into account before its next execution.
  if (n.cls == NodeClass::Tag && n.plugin != nullptr) {
    InCall call(&n);
    n.plugin->NodeMessage(handleOf<HNode>(&n), hostapi::MsgDataChanged, nullptr);
  }
  return true;
}

}  // namespace

bool set(HNode* element, int32_t id, const std::string& text, std::string* error) {
  return write(element, id, text, error, false);
}

bool setAsEdit(HNode* element, int32_t id, const std::string& text, std::string* error) {
  return write(element, id, text, error, true);
}

}  // namespace host::objectparams
