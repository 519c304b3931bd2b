// The attribute panel of the active tool (host/panel.h): builds the tool's
// description, checks what a person could touch, and sends the tool the
// calls and messages that the host sends for a change or a press.
#include <cmath>
#include <nlohmann/json.hpp>

#include "core.h"
#include "files/resources.h"
#include "host/panel.h"
#include "hostapi/ids.h"
#include "scene/scene.h"
#include "scene/valuejson.h"

namespace host {

namespace {

/// Levels of a one-level description ID.
constexpr int32_t kOneLevel = 1;
/// Custom interface of a bitmap button.
constexpr int32_t kBitmapButtonGui = 1000479;
/// Flag bit by which a tool says it handled a parameter itself.
constexpr int32_t kHandledFlag = 2;
/// The flags of a parameter write the user made in the panel (a typed value,
/// a linked object, a pressed button): the tool can tell them from writes
/// made by code.
constexpr int32_t kUserChangeFlags = 4;
/// Deepest nesting of groups the visibility walk follows.
constexpr int kMaxGroupDepth = 64;

// A one-level description ID: the first slot holds id, the others 0, and the level count is 1.
HDescId oneLevel(int32_t id) { return HDescId{{id, 0, 0}, kOneLevel}; }

/// A variant that the host hands to a tool for one call.
class CallVariant {
 public:
  // Creates a registry variant holding v and points the slot at it. The destructor releases it
  // only if it is still live, because the tool may release it during the call.
  explicit CallVariant(Value v) : body_(state().registry.make<VariantBody>()) {
    body_->v = std::move(v);
    slot_.impl = handleOf<void>(body_);
  }
  ~CallVariant() {
    if (state().registry.isLive(slot_.impl)) state().registry.release(slot_.impl);
  }
  CallVariant(const CallVariant&) = delete;
  CallVariant& operator=(const CallVariant&) = delete;
  const HVariant* get() const { return &slot_; }
  /// The slot for a call that fills it (a parameter read).
  HVariant* out() { return &slot_; }
  /// What the slot holds after the call (empty when the body is gone).
  Value value() const { return state().registry.isLive(slot_.impl) ? cloneValue(body_->v) : Value{}; }

 private:
  VariantBody* body_;
  HVariant slot_{};
};

int32_t fourCC(const char (&s)[5]) { return desckey::fourCC(s); }

// min and max are set only when the description has them. Choices are the keys of the cycle
// container, in its entry order.
PanelParam toPanelParam(const DescParam& p) {
  const Container& c = p.settings;
  PanelParam out;
  out.id = p.id;
  out.type = c.getText(desckey::Type);
  out.name = c.getText(desckey::Name);
  out.group = c.getInt(desckey::Group, 0);
  out.hidden = c.getBool(desckey::Hide, false);
  out.customGui = c.getInt(desckey::CustomGui, 0);
  out.buttonMode = c.getBool(fourCC("butt"), false);
  out.key25 = c.getInt(25, 0);
  out.toggle = c.getBool(fourCC("togg"), false);
  out.tooltip = c.getText(fourCC("ttip"));
  out.icon = c.getInt(fourCC("ico1"), 0);
  out.otherIcon = c.getInt(fourCC("ico2"), 0);
  if (const Value* lo = c.find(desckey::Min)) out.min = valueToFloat(*lo, 0.0);
  if (const Value* hi = c.find(desckey::Max)) out.max = valueToFloat(*hi, 0.0);
  if (const Value* cycle = c.find(desckey::Cycle))
    if (const ContainerPtr* entries = std::get_if<ContainerPtr>(cycle); entries && *entries)
      for (const auto& [choice, label] : (*entries)->entries) out.choices.push_back(choice);
  return out;
}

bool isBitmapButton(const PanelParam& p) {
  return p.type == "bitmapbutton" || p.customGui == kBitmapButtonGui;
}

// A bound is checked only when present. valueToFloat falls back to v itself, so a bound that
// cannot convert lets v pass. With min 0 and max 10, 10 passes and 10.5 fails.
bool inRange(const Container& c, double v) {
  if (const Value* lo = c.find(desckey::Min); lo && v < valueToFloat(*lo, v)) return false;
  if (const Value* hi = c.find(desckey::Max); hi && v > valueToFloat(*hi, v)) return false;
  return true;
}

/// The panel value as the parameter's own kind, or why it does not fit.
std::optional<Value> convert(const Container& c, const PanelValue& value, std::string& why) {
  const std::string type = c.getText(desckey::Type);
  if (type == "bool") {
    if (const bool* b = std::get_if<bool>(&value)) return Value(*b);
  } else if (type == "int") {
    if (const int32_t* i = std::get_if<int32_t>(&value)) {
      // An int with a cycle must be one of its keys, and is checked against the range only after
      // that.
      if (const Value* cycle = c.find(desckey::Cycle)) {
        const ContainerPtr* entries = std::get_if<ContainerPtr>(cycle);
        if (entries && *entries && !(*entries)->find(*i)) {
          why = "not one of the parameter's choices";
          return std::nullopt;
        }
      }
      if (!inRange(c, *i)) {
        why = "outside the parameter's range";
        return std::nullopt;
      }
      return Value(*i);
    }
  } else if (type == "real") {
    // A real accepts an int too, so 3 becomes 3.0.
    double r = 0.0;
    if (const double* d = std::get_if<double>(&value)) {
      r = *d;
    } else if (const int32_t* i = std::get_if<int32_t>(&value)) {
      r = *i;
    } else {
      why = "not a number";
      return std::nullopt;
    }
    if (!std::isfinite(r)) {
      why = "not a finite number";
      return std::nullopt;
    }
    if (!inRange(c, r)) {
      why = "outside the parameter's range";
      return std::nullopt;
    }
    return Value(r);
  } else if (type == "vector") {
    if (const HVec3* p = std::get_if<HVec3>(&value)) {
      if (!std::isfinite(p->x) || !std::isfinite(p->y) || !std::isfinite(p->z)) {
        why = "not a vector of finite numbers";
        return std::nullopt;
      }
      // The range holds for each component, as the panel's three fields show it.
      if (!inRange(c, p->x) || !inRange(c, p->y) || !inRange(c, p->z)) {
        why = "outside the parameter's range";
        return std::nullopt;
      }
      return Value(*p);
    }
  } else if (type == "text") {
    if (const std::string* s = std::get_if<std::string>(&value)) return Value(*s);
  } else {
    // Types such as button, group and link land here, so set refuses a link; links go through
    // setLink instead.
    why = "a " + type + " holds no value";
    return std::nullopt;
  }
  // Reached when the value's kind differs from the parameter's, for example a bool for an int.
  why = "a value of another kind than the " + type + " parameter";
  return std::nullopt;
}

// Includes link so dumpJson shows link values, while value() excludes links itself.
bool holdsValue(const std::string& type) {
  return type == "bool" || type == "int" || type == "real" || type == "vector" || type == "text" || type == "link";
}

/// What the panel shows for a value parameter: the tool's own answer when
/// it gives one, else the value its settings hold.
Value shownValue(DescriptionToolData& tool, HDoc* doc, HSettings* settings, int32_t id) {
  const HDescId descId = oneLevel(id);
  int32_t flags = 0;
  CallVariant read(Value{});
  tool.ReadToolParameter(doc, settings, &descId, read.out(), flags);
  if ((flags & kHandledFlag) != 0) return read.value();
  if (const Value* held = settingsOf(settings).c.find(id)) return cloneValue(*held);
  return Value{};
}

}  // namespace

// Holds the description built last and the generation it had when made. live() needs both to
// match, so a released body whose slot was reused is not taken for the old one.
struct Panel::Impl {
  DescriptionBody* desc = nullptr;
  uint64_t generation = 0;
  int32_t toolId = 0;

  bool live() const {
    return desc && hasState() && state().registry.isLive(desc) &&
           static_cast<const HostObj*>(desc)->generation == generation;
  }
  void release() {
    if (live()) state().registry.release(desc);
    desc = nullptr;
    toolId = 0;
  }
  const DescParam* find(int32_t id) const {
    if (!live()) return nullptr;
    for (const DescParam& p : desc->params)
      if (p.id == id) return &p;
    return nullptr;
  }
  // Walks up the group chain and returns false if any level is hidden. The walk stops at group 0,
  // at a self-group, or at a group missing from the description, and all three count as visible.
  // After 64 levels a cycle is also treated as visible.
  bool visible(const DescParam& p) const {
    const DescParam* at = &p;
    for (int depth = 0; at && depth < kMaxGroupDepth; ++depth) {
      if (at->settings.getBool(desckey::Hide, false)) return false;
      const int32_t group = at->settings.getInt(desckey::Group, 0);
      if (group == 0 || group == at->id) return true;
      at = find(group);
    }
    return true;
  }
};

Panel::Panel(Host& h) : host_(h), impl_(new Impl) {}

Panel::~Panel() {
  impl_->release();
  delete impl_;
}

// Drops the old description and hands a fresh one to the tool. The body is synced only if it is
// still live after the call. Returns the tool's answer, or false with no description when there is
// no active tool.
bool Panel::build() {
  impl_->release();
  flags_ = 0;
  const int32_t id = host_.activeTool();
  DescriptionToolData* tool = host_.tool(id);
  if (tool == nullptr) return false;
  DescriptionBody* body = state().registry.make<DescriptionBody>();
  impl_->desc = body;
  impl_->generation = static_cast<const HostObj*>(body)->generation;
  impl_->toolId = id;
  HDescription* handle = handleOf<HDescription>(body);
  const bool answer = tool->BuildToolDescription(host_.document(), host_.toolSettings(id), handle, flags_);
  if (impl_->live()) syncDescription(*body);
  return answer;
}

// Switching the active tool makes an existing description stale.
bool Panel::built() const { return impl_->live() && impl_->toolId == host_.activeTool(); }

std::vector<PanelParam> Panel::params() const {
  std::vector<PanelParam> out;
  if (!impl_->live()) return out;
  for (const DescParam& p : impl_->desc->params) {
    PanelParam pp = toPanelParam(p);
    pp.visible = impl_->visible(p);
    out.push_back(std::move(pp));
  }
  return out;
}

std::optional<PanelParam> Panel::param(int32_t id) const {
  const DescParam* p = impl_->find(id);
  if (!p) return std::nullopt;
  PanelParam pp = toPanelParam(*p);
  pp.visible = impl_->visible(*p);
  return pp;
}

// A parameter that is not in the description counts as hidden.
bool Panel::hidden(int32_t id) const {
  const DescParam* p = impl_->find(id);
  return !p || !impl_->visible(*p);
}

// Asks the tool, passing a copy of the parameter's settings, or an empty container when the ID is
// unknown; a built description is not required.
bool Panel::enabled(int32_t id) {
  DescriptionToolData* tool = host_.tool(host_.activeTool());
  if (tool == nullptr) return false;
  const HDescId descId = oneLevel(id);
  OwnedSettings item;
  if (const DescParam* p = impl_->find(id)) item.c() = p->settings.clone();
  return tool->IsToolParameterEnabled(host_.document(), host_.toolSettings(host_.activeTool()), &descId, nullptr,
                                      &item.slot);
}

bool Panel::refuse(const std::string& why) {
  refusal_ = why;
  return false;
}

// Gives nullopt for non-value types, links, and values of any other kind, such as a container.
std::optional<PanelValue> Panel::value(int32_t id) {
  const int32_t toolId = host_.activeTool();
  DescriptionToolData* tool = host_.tool(toolId);
  const DescParam* p = impl_->find(id);
  if (tool == nullptr || p == nullptr || !built()) return std::nullopt;
  const std::string type = p->settings.getText(desckey::Type);
  if (!holdsValue(type) || type == "link") return std::nullopt;
  const Value v = shownValue(*tool, host_.document(), host_.toolSettings(toolId), id);
  if (const bool* b = std::get_if<bool>(&v)) return *b;
  if (const int32_t* i = std::get_if<int32_t>(&v)) return *i;
  if (const double* d = std::get_if<double>(&v)) return *d;
  if (const HVec3* q = std::get_if<HVec3>(&v)) return *q;
  if (const std::string* t = std::get_if<std::string>(&v)) return *t;
  return std::nullopt;
}

// The checks run in order: rebuild if stale, find the parameter, check visibility, convert, then
// check enabled. Any failure stores a reason and changes nothing. The write carries the
// user-change flags, and the tool sets the handled bit to keep the host from storing the value.
// The validate and data-changed messages follow, then a rebuild so visibility reflects the new
// value.
bool Panel::set(int32_t id, PanelValue value) {
  refusal_.clear();
  DescriptionToolData* tool = host_.tool(host_.activeTool());
  if (tool == nullptr) return refuse("no active tool");
  if (!built()) build();
  const DescParam* p = impl_->find(id);
  if (!p) return refuse("parameter " + std::to_string(id) + " is not in the description");
  if (!impl_->visible(*p)) return refuse("parameter " + std::to_string(id) + " is hidden");
  std::string why;
  std::optional<Value> v = convert(p->settings, value, why);
  if (!v) return refuse("parameter " + std::to_string(id) + ": " + why);
  if (!enabled(id)) return refuse("parameter " + std::to_string(id) + " is disabled");

  const int32_t toolId = host_.activeTool();
  HSettings* settings = host_.toolSettings(toolId);
  HDoc* doc = host_.document();
  const HDescId descId = oneLevel(id);
  int32_t flags = kUserChangeFlags;
  {
    // A clone, so *v is still whole for the host's own store below; the variant is released at the
    // end of this block.
    CallVariant variant(cloneValue(*v));
    tool->WriteToolParameter(doc, settings, &descId, variant.get(), flags);
  }
  if ((flags & kHandledFlag) == 0) settingsOf(settings).c.set(id, std::move(*v));
  tool->OnToolMessage(doc, settings, hostapi::MsgValidateSettings, nullptr);
  tool->OnToolMessage(doc, settings, hostapi::MsgDataChanged, nullptr);
  build();
  return true;
}

// Rebuilds each time, so the dump reflects the tool's current answers. Invalid UTF-8 in names is
// replaced rather than thrown.
std::string Panel::dumpJson() {
  nlohmann::json j;
  const int32_t toolId = host_.activeTool();
  DescriptionToolData* tool = host_.tool(toolId);
  if (tool == nullptr) {
    j["tool"] = nullptr;
    j["params"] = nlohmann::json::array();
    return j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
  }
  const bool answer = build();
  nlohmann::json t = {{"id", toolId}};
  // If several tool registrations share the ID, the last name wins.
  for (const Registration& r : host_.registrations())
    if (r.type == Registration::Type::Tool && r.pluginId == toolId) t["name"] = r.name;
  j["tool"] = t;
  j["built"] = answer;
  j["build_flags"] = flags_;
  j["params"] = nlohmann::json::array();
  if (!impl_->live()) return j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
  HSettings* settings = host_.toolSettings(toolId);
  DocBody* doc = host_.document() ? &docOf(host_.document()) : nullptr;
  // A snapshot: the tool's answers below must not pull the list from under the walk.
  const std::vector<DescParam> described = impl_->desc->params;
  for (const DescParam& d : described) {
    const PanelParam p = toPanelParam(d);
    nlohmann::json e = {{"id", p.id}, {"type", p.type}, {"name", p.name}, {"group", p.group},
                        {"hidden", p.hidden}, {"shown", impl_->live() && impl_->visible(d)},
                        {"enabled", enabled(p.id)}};
    if (holdsValue(p.type)) {
      const Value v = shownValue(*tool, host_.document(), settings, p.id);
      e["value"] = valueJson(v, doc);
      if (const Value* cycle = d.settings.find(desckey::Cycle)) {
        const ContainerPtr* entries = std::get_if<ContainerPtr>(cycle);
        const int32_t* chosen = std::get_if<int32_t>(&v);
        // The label of the chosen cycle entry, when the value is an int.
        if (entries && *entries && chosen) e["choice"] = (*entries)->getText(*chosen);
      }
    }
    if (isBitmapButton(p)) {
      e["bitmap_button"] = {{"icon", p.icon},         {"icon_registered", host_.hasIcon(p.icon)},
                            {"other_icon", p.otherIcon}, {"label", p.name},
                            {"tooltip", p.tooltip},   {"toggle", p.toggle}};
    }
    j["params"].push_back(std::move(e));
    // Stops if the tool's answers released the description during the walk.
    if (!impl_->live()) break;
  }
  return j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

// A null object writes an empty link, which clears it. Unlike set, enabled is checked before the
// object is tested for linking.
bool Panel::setLink(int32_t id, HNode* object) {
  refusal_.clear();
  DescriptionToolData* tool = host_.tool(host_.activeTool());
  if (tool == nullptr) return refuse("no active tool");
  if (!built()) build();
  const DescParam* p = impl_->find(id);
  if (!p) return refuse("parameter " + std::to_string(id) + " is not in the description");
  if (p->settings.getText(desckey::Type) != "link") return refuse("parameter " + std::to_string(id) + " is no link");
  if (!impl_->visible(*p)) return refuse("parameter " + std::to_string(id) + " is hidden");
  if (!enabled(id)) return refuse("parameter " + std::to_string(id) + " is disabled");
  LinkValue link;
  if (object != nullptr && !elementIdentity(object, link)) return refuse("the object cannot be linked");

  const int32_t toolId = host_.activeTool();
  HSettings* settings = host_.toolSettings(toolId);
  HDoc* doc = host_.document();
  const HDescId descId = oneLevel(id);
  int32_t flags = kUserChangeFlags;
  {
    CallVariant variant(link);
    tool->WriteToolParameter(doc, settings, &descId, variant.get(), flags);
  }
  if ((flags & kHandledFlag) == 0) settingsOf(settings).c.set(id, link);
  tool->OnToolMessage(doc, settings, hostapi::MsgValidateSettings, nullptr);
  tool->OnToolMessage(doc, settings, hostapi::MsgDataChanged, nullptr);
  build();
  return true;
}

// A bitmap button is written as true with the user-change flags, then validated and notified, but
// the host never stores that value. A plain button gets a command message carrying its description
// ID instead. Either way the description is rebuilt.
bool Panel::press(int32_t id) {
  refusal_.clear();
  DescriptionToolData* tool = host_.tool(host_.activeTool());
  if (tool == nullptr) return refuse("no active tool");
  if (!built()) build();
  const std::optional<PanelParam> p = param(id);
  if (!p) return refuse("parameter " + std::to_string(id) + " is not in the description");
  const bool bitmap = isBitmapButton(*p);
  if (!bitmap && p->type != "button") return refuse("parameter " + std::to_string(id) + " is no button");
  if (!p->visible) return refuse("parameter " + std::to_string(id) + " is hidden");
  if (!enabled(id)) return refuse("parameter " + std::to_string(id) + " is disabled");

  const int32_t toolId = host_.activeTool();
  HSettings* settings = host_.toolSettings(toolId);
  HDoc* doc = host_.document();
  HDescId descId = oneLevel(id);
  if (bitmap) {
    int32_t flags = kUserChangeFlags;
    {
      CallVariant variant(true);
      tool->WriteToolParameter(doc, settings, &descId, variant.get(), flags);
    }
    tool->OnToolMessage(doc, settings, hostapi::MsgValidateSettings, nullptr);
    tool->OnToolMessage(doc, settings, hostapi::MsgDataChanged, nullptr);
  } else {
    tool->OnToolMessage(doc, settings, hostapi::MsgCommand, &descId);
  }
  build();
  return true;
}

bool Panel::message(int32_t type, void* data) {
  const int32_t toolId = host_.activeTool();
  DescriptionToolData* tool = host_.tool(toolId);
  if (tool == nullptr) return false;
  return tool->OnToolMessage(host_.document(), host_.toolSettings(toolId), type, data);
}

bool Panel::command(int32_t id) {
  HDescId descId = oneLevel(id);
  return message(hostapi::MsgCommand, &descId);
}

// Only the fields present in change are applied, and modes are applied after them in order. So a
// master entry in modes overrides change.enabled. Without a document nothing changes, yet the tool
// is still told; with no active tool the call returns true.
bool Panel::changeHostSnap(const HostSnapChange& change) {
  HDoc* doc = host_.document();
  if (doc != nullptr) {
    SnapState& s = docOf(doc).snap;
    if (change.enabled) s.enabled = *change.enabled;
    if (change.radius) s.radius = *change.radius;
    if (change.quantize) s.quantize = *change.quantize;
    if (change.snapType) s.snapType = *change.snapType;
    for (const auto& [mode, on] : change.modes) {
      if (mode == hostapi::SnapMode_Master) {
        s.enabled = on;
      } else {
        s.modes[mode] = on;
      }
    }
  }
  if (host_.tool(host_.activeTool()) == nullptr) return true;
  return message(hostapi::MsgSnapSettingsChanged);
}

}  // namespace host
