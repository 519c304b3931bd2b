// Dialog records, the value conversions of gadgets, modal scripts, and the
// test-facing Dialogs facet.
#include <cmath>

#include "session.h"
#include "ui/uistate.h"

namespace host {
namespace ui {

// Also names the kind in refusal messages and in GadgetInfo; a value outside the enumerators gives
// "unknown".
const char* gadgetKindName(GadgetKind k) {
  switch (k) {
    case GadgetKind::Group: return "group";
    case GadgetKind::Button: return "button";
    case GadgetKind::NumberField: return "number";
    case GadgetKind::TextField: return "text";
    case GadgetKind::CheckBox: return "check";
    case GadgetKind::Popup: return "popup";
    case GadgetKind::StaticText: return "static";
    case GadgetKind::Custom: return "custom";
    case GadgetKind::Divider: return "divider";
  }
  return "unknown";
}

// Returns the first match in gadget order, so a later gadget with a duplicate ID is never found.
Gadget* DialogRecord::find(int32_t id) {
  // Groups share ID 0; a lookup means a gadget that holds a value or acts.
  for (Gadget& g : gadgets)
    if (g.id == id && g.kind != GadgetKind::Group && g.kind != GadgetKind::Divider) return &g;
  return nullptr;
}

// Creates the record on first use and gives it the next creation order. The record is held by
// unique_ptr, so its address stays fixed while the map grows. Every call rewrites the dialog's
// hostHandle to point at the record.
DialogRecord& recordOf(GeDialog* d) {
  if (d == nullptr) fault("null dialog");
  UiState& u = ui();
  auto it = u.dialogs.find(d);
  if (it == u.dialogs.end()) {
    auto r = std::make_unique<DialogRecord>();
    r->dialog = d;
    r->order = u.nextOrder++;
    it = u.dialogs.emplace(d, std::move(r)).first;
  }
  d->hostHandle = it->second.get();
  return *it->second;
}

// Unlike recordOf, this never creates a record, and gives null for a null or unknown dialog.
DialogRecord* findRecord(const GeDialog* d) {
  if (d == nullptr) return nullptr;
  UiState& u = ui();
  auto it = u.dialogs.find(d);
  return it == u.dialogs.end() ? nullptr : it->second.get();
}

// The gadget ID goes both as the first argument and under key 1 of the message. The container
// lives only for this call.
bool dialogCommand(DialogRecord& r, int32_t id) {
  OwnedSettings msg;
  msg.c().set(1, id);  // the gadget that changed or was pressed
  GeDialog* d = r.dialog;
  return d->OnDialogCommand(id, &msg.slot);
}

// The number helper takes a double, an int, a bool as 1 or 0, or a string that std::stod must
// consume whole. "3.5x" is refused by the used count, "abc" by the exception, and "inf" parses but
// fails isfinite.
bool convertValue(GadgetKind kind, const DialogValue& in, DialogValue& out) {
  auto number = [&](double& v) {
    if (const auto* d = std::get_if<double>(&in)) v = *d;
    else if (const auto* i = std::get_if<int32_t>(&in)) v = *i;
    else if (const auto* b = std::get_if<bool>(&in)) v = *b ? 1 : 0;
    else if (const auto* s = std::get_if<std::string>(&in)) {
      size_t used = 0;
      try {
        v = std::stod(*s, &used);
      } catch (...) {
        return false;
      }
      if (used != s->size()) return false;
    }
    return std::isfinite(v);
  };
  switch (kind) {
    case GadgetKind::NumberField: {
      double v = 0;
      if (!number(v)) return false;
      out = v;
      return true;
    }
    case GadgetKind::Popup: {
      double v = 0;
      // A popup value must be a whole number inside the int32 range: 3.0 becomes 3, and 2.5 or
      // 3e10 is refused.
      if (!number(v) || v != std::floor(v) || v < -2147483648.0 || v > 2147483647.0) return false;
      out = static_cast<int32_t>(v);
      return true;
    }
    case GadgetKind::CheckBox: {
      // A string is accepted only as one of the six words. A number is true when nonzero, so 0.0
      // gives false and 2 gives true, while the string "2" is refused.
      if (const auto* s = std::get_if<std::string>(&in)) {
        if (*s == "true" || *s == "on" || *s == "1") out = true;
        else if (*s == "false" || *s == "off" || *s == "0") out = false;
        else return false;
        return true;
      }
      double v = 0;
      if (!number(v)) return false;
      out = v != 0;
      return true;
    }
    case GadgetKind::TextField:
    case GadgetKind::StaticText: {
      // Text gadgets take strings only; a number is refused, not formatted.
      if (const auto* s = std::get_if<std::string>(&in)) {
        out = *s;
        return true;
      }
      return false;
    }
    // Groups, buttons, dividers and custom gadgets hold no settable value.
    default: return false;
  }
}

// nullopt means the value was accepted and out holds it converted; otherwise the message says why.
// A popup value must also be one of its entry keys.
std::optional<std::string> refusal(const Gadget& g, const DialogValue& in, DialogValue& out) {
  if (!convertValue(g.kind, in, out))
    return std::string("the value does not fit gadget ") + std::to_string(g.id) + " (" + gadgetKindName(g.kind) + ")";
  if (g.kind == GadgetKind::Popup) {
    // A popup offers its entries and nothing else.
    const int32_t v = std::get<int32_t>(out);
    for (const auto& [entry, label] : g.entries)
      if (entry == v) return std::nullopt;
    return std::to_string(v) + " is not one of the entries of popup " + std::to_string(g.id);
  }
  return std::nullopt;
}

}  // namespace ui

namespace {

GadgetInfo infoOf(const ui::Gadget& g) {
  GadgetInfo i;
  i.id = g.id;
  i.kind = ui::gadgetKindName(g.kind);
  i.caption = g.caption;
  i.value = g.value;
  i.hasValue = g.hasValue;
  i.min = g.min;
  i.max = g.max;
  i.step = g.step;
  i.format = g.format;
  i.enabled = g.enabled;
  i.flags = g.flags;
  i.w = g.w;
  i.h = g.h;
  i.depth = g.depth;
  i.entries = g.entries;
  return i;
}

}  // namespace

// Gadgets are listed in the record's stored order.
DialogInfo ui::infoOf(const ui::DialogRecord& r) {
  DialogInfo i;
  i.pluginId = r.pluginId;
  i.kind = r.kind;
  i.subId = r.subId;
  i.x = r.x;
  i.y = r.y;
  i.w = r.w;
  i.h = r.h;
  i.shown = r.shown;
  i.modal = r.modal;
  i.title = r.title;
  for (const ui::Gadget& g : r.gadgets) i.gadgets.push_back(host::infoOf(g));
  return i;
}

namespace {

// The map is keyed by dialog pointer, so records are re-sorted by creation order, oldest first.
std::vector<ui::DialogRecord*> byOrder() {
  std::vector<ui::DialogRecord*> out;
  for (auto& [d, r] : ui::ui().dialogs) out.push_back(r.get());
  std::sort(out.begin(), out.end(), [](auto* a, auto* b) { return a->order < b->order; });
  return out;
}

/// The most recently opened shown, non-running dialog that has the gadget.
ui::DialogRecord* shownWith(int32_t gadgetId) {
  // Searches newest first, so when two shown dialogs share a gadget ID, the later one wins.
  std::vector<ui::DialogRecord*> all = byOrder();
  for (auto it = all.rbegin(); it != all.rend(); ++it)
    if ((*it)->shown && (*it)->find(gadgetId)) return *it;
  return nullptr;
}

}  // namespace

std::vector<DialogInfo> Dialogs::list() const {
  std::vector<DialogInfo> out;
  for (ui::DialogRecord* r : byOrder()) out.push_back(infoOf(*r));
  return out;
}

// Gives the newest shown dialog of the plug-in.
std::optional<DialogInfo> Dialogs::shown(int32_t pluginId) const {
  std::vector<ui::DialogRecord*> all = byOrder();
  for (auto it = all.rbegin(); it != all.rend(); ++it)
    if ((*it)->shown && (*it)->pluginId == pluginId) return infoOf(**it);
  return std::nullopt;
}

std::optional<GadgetInfo> Dialogs::gadget(int32_t gadgetId) const {
  // shownWith only returns a record where find succeeded, so dereferencing the result here is
  // sound.
  if (ui::DialogRecord* r = shownWith(gadgetId)) return infoOf(*r->find(gadgetId));
  return std::nullopt;
}

// The order is: find a shown dialog, require the gadget to be enabled, then convert and check the
// value. Only after all three pass is the converted value stored and the dialog told of the
// change; a refusal leaves the gadget untouched. The dialog's answer is ignored, and a scheduling
// cycle follows.
bool Dialogs::set(int32_t gadgetId, const DialogValue& v) {
  ui::DialogRecord* r = shownWith(gadgetId);
  if (!r) {
    hostError("dialog: no shown dialog has gadget " + std::to_string(gadgetId));
    return false;
  }
  ui::Gadget* g = r->find(gadgetId);
  if (!g->enabled) {
    hostError("dialog: gadget " + std::to_string(gadgetId) + " is disabled");
    return false;
  }
  DialogValue converted;
  if (const std::optional<std::string> why = ui::refusal(*g, v, converted)) {
    hostError("dialog: " + *why);
    return false;
  }
  g->value = converted;
  g->hasValue = true;
  ui::dialogCommand(*r, gadgetId);
  ui::cycle();
  return true;
}

// Same checks as set, with no value; the command alone goes to the dialog.
bool Dialogs::press(int32_t gadgetId) {
  ui::DialogRecord* r = shownWith(gadgetId);
  if (!r) {
    hostError("dialog: no shown dialog has gadget " + std::to_string(gadgetId));
    return false;
  }
  if (!r->find(gadgetId)->enabled) {
    hostError("dialog: gadget " + std::to_string(gadgetId) + " is disabled");
    return false;
  }
  ui::dialogCommand(*r, gadgetId);
  ui::cycle();
  return true;
}

// Closes the newest shown, non-modal dialog of the plug-in; modal ones are skipped. AskClose
// returning true refuses the close, which is logged. The record is looked up again because
// AskClose runs dialog code that may change the record map.
bool Dialogs::close(int32_t pluginId) {
  std::vector<ui::DialogRecord*> all = byOrder();
  for (auto it = all.rbegin(); it != all.rend(); ++it) {
    ui::DialogRecord* r = *it;
    if (!r->shown || r->pluginId != pluginId || r->modal) continue;
    GeDialog* d = r->dialog;
    if (d->AskClose()) {
      ui::ui().log.push_back("close refused by dialog " + std::to_string(pluginId));
      return false;
    }
    if (ui::DialogRecord* again = ui::findRecord(d)) again->shown = false;
    d->OnDestroyWindow();
    ui::cycle();
    return true;
  }
  hostError("dialog: no shown dialog of plug-in " + std::to_string(pluginId));
  return false;
}

// Wraps the fixed list in a responder whose own counter hands out one action per modal and then
// nullopt once the list is used up.
void Dialogs::queueModal(ModalScript script) {
  ui::ui().modalScripts.push_back(
      [script = std::move(script), next = size_t{0}](const DialogInfo&) mutable -> std::optional<ModalAction> {
        if (next == script.size()) return std::nullopt;
        return script[next++];
      });
}
void Dialogs::queueModalResponder(ModalResponder responder) {
  ui::ui().modalScripts.push_back(std::move(responder));
}
size_t Dialogs::pendingModalScripts() const { return ui::ui().modalScripts.size(); }
const std::vector<std::string>& Dialogs::log() const { return ui::ui().log; }

}  // namespace host
