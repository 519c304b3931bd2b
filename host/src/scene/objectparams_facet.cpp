// Typed object-parameter writes from text.
#include "host/objectparams.h"

#include <cmath>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <vector>

#include "hostapi/ids.h"
#include "scene/finiteplace.h"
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

/// Every comma-separated part reads as a number, but one of them is not
/// finite ("nan", "inf", "1e999"): a number a user mistyped, not a text.
bool nonFiniteNumber(const std::string& s) {
  std::stringstream ss(s);
  std::string part;
  bool anyNonFinite = false;
  while (std::getline(ss, part, ',')) {
    if (part.empty()) return false;
    char* end = nullptr;
    const double d = std::strtod(part.c_str(), &end);
    if (end != part.c_str() + part.size()) return false;
    anyNonFinite = anyNonFinite || !std::isfinite(d);
  }
  return anyNonFinite;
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

/// The host's own tags start with nothing but their priority set; these are
/// the parameters their attribute panels show, each with the value type it
/// takes, so that a typed value finds its type before it is first written.
std::optional<Value> builtInTagSlot(int32_t tagType, int32_t id) {
  struct Slot {
    int32_t tag, id;
    Value type;
  };
  static const Slot slots[] = {
      {hostapi::HostTag_Smoothing, 1001, false},  // smoothing on
      {hostapi::HostTag_Smoothing, 1002, 0.0},    // the angle, in radians
      {hostapi::HostTag_Smoothing, 1003, false},  // the angle limit
      {hostapi::HostTag_Target, 1001, LinkValue{}},
      {hostapi::HostTag_Target, 1003, false},
  };
  for (const Slot& s : slots)
    if (s.tag == tagType && s.id == id) return s.type;
  return std::nullopt;
}

/// How a message names the element: 'Box', or tag 'Phong' of 'Box'.
std::string elementName(const NodeBody& n) {
  if (n.cls == NodeClass::Tag)
    return "tag '" + n.name + "'" + (n.tagOwner ? " of '" + n.tagOwner->name + "'" : std::string());
  return "'" + n.name + "'";
}

/// `text` as a value for parameter `id` of the element, in the type the
/// parameter has; nothing, with `error` set, when it does not fit.
std::optional<Value> typed(const NodeBody& n, int32_t id, const std::string& text, std::string* error) {
  if (n.cls != NodeClass::Object && n.cls != NodeClass::Tag) {
    fail(error, "only objects and tags have parameters");
    return std::nullopt;
  }
  const Value* current = n.params.c().find(id);
  const std::string what = "parameter " + std::to_string(id);
  // A parameter the element does not have would only be stored beside the
  // real ones, changing nothing a user could see.
  std::optional<Value> slot;
  if (current != nullptr) slot = cloneValue(*current);
  else if (n.cls == NodeClass::Tag) slot = builtInTagSlot(n.type, id);
  if (!slot) {
    fail(error, elementName(n) + " has no " + what);
    return std::nullopt;
  }
  double d = 0;
  HVec3 vec{};
  bool b = false;
  const auto refuse = [&](const std::string& message) {
    fail(error, message);
    return std::optional<Value>();
  };
  if (std::holds_alternative<std::monostate>(*slot)) {
    // Present but empty: the text's shape decides. A non-finite number is
    // a mistyped number, not a text to keep.
    if (nonFiniteNumber(text)) return refuse(what + " takes finite numbers");
    if (vector(text, vec)) return Value(vec);
    if (boolean(text, b) && text != "1" && text != "0") return Value(b);
    if (number(text, d)) return Value(d);
    return Value(text);
  }
  if (std::holds_alternative<bool>(*slot)) {
    if (!boolean(text, b)) return refuse(what + " takes true or false");
    return Value(b);
  }
  if (std::holds_alternative<int32_t>(*slot)) {
    // The whole int32 range, whose lowest value has no positive twin.
    if (!number(text, d) || d != std::floor(d) || d < -2147483648.0 || d > 2147483647.0)
      return refuse(what + " takes a whole number");
    return Value(static_cast<int32_t>(d));
  }
  if (std::holds_alternative<double>(*slot)) {
    if (!number(text, d)) return refuse(what + " takes a finite number");
    return Value(d);
  }
  if (std::holds_alternative<HVec3>(*slot)) {
    if (!vector(text, vec)) return refuse(what + " takes a vector X,Y,Z of finite numbers");
    return Value(vec);
  }
  if (std::holds_alternative<std::string>(*slot)) return Value(text);
  return refuse(what + " cannot be typed as text");
}

/// `text` as the value of parameter `id`, as `typed`; refused too when the
/// object's shape would then have points that are not finite, where it
/// stands or where an instance shows it.
std::optional<Value> checked(const NodeBody& n, int32_t id, const std::string& text, std::string* error) {
  std::optional<Value> v = typed(n, id, text, error);
  if (!v || n.cls != NodeClass::Object || n.doc == nullptr || !n.inTree) return v;
  Container changed = n.params.c().clone();
  changed.set(id, cloneValue(*v));
  if (!finiteWithShape(n, changed, error)) return std::nullopt;
  return v;
}

bool write(HNode* element, int32_t id, const std::string& text, std::string* error, bool asEdit) {
  NodeBody& n = nodeOf(element, "element");
  std::optional<Value> v = checked(n, id, text, error);
  if (!v) return false;
  if (asEdit && n.doc && n.inTree) recordUndo(n.doc, UndoKindChange, &n);
  n.params.c().set(id, std::move(*v));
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

bool accepts(HNode* element, int32_t id, const std::string& text, std::string* error) {
  return checked(nodeOf(element, "element"), id, text, error).has_value();
}

}  // namespace host::objectparams
