// The module's dialogs as the fuzz drivers know them: each dialog and every
// gadget it is built with, and the one enabling rule every dialog keeps (a
// confirming button is never disabled). tests/host/test_step_checks.cpp
// holds the table against the layouts the module builds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/dialogs.h"

namespace mvfuzz {

/// A gadget a module dialog is built with: its ID and kind, as the host's
/// dialog facet names kinds ("text", "number", "check", "popup", "button",
/// "custom"). `confirms`: a press ends the dialog with its answer ("Set
/// Plane", "Set", "OK", an arc picture of the arc dialog); no dialog ever
/// disables one.
struct KnownGadget {
  int32_t id;
  const char* kind;
  bool confirms = false;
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
  const KnownGadget* gadget(int32_t id) const {
    for (const KnownGadget& g : gadgets)
      if (g.id == id) return &g;
    return nullptr;
  }
  bool has(int32_t id) const { return gadget(id) != nullptr; }
};

inline const std::vector<KnownDialog>& knownDialogs() {
  static const std::vector<KnownDialog> d = {
      {"plane name", true, {{2109, "text"}, {2110, "button", true}, {2111, "button"}}},
      {"arc pictures",
       true,
       {{3134, "custom", true}, {3135, "custom", true}, {3136, "custom", true}, {3137, "custom", true}}},
      {"offset entry", true, {{3140, "number"}, {3141, "button"}, {3142, "button"}, {2102, "button", true}}},
      {"height", false, {{2092, "number"}, {2093, "button", true}}},
      {"snap settings", false, {{2021, "check"}, {2034, "popup"},  {2033, "number"}, {2103, "check"},
                                {2054, "check"}, {2043, "check"},  {2022, "check"},  {2023, "check"},
                                {2024, "check"}, {2027, "check"},  {2029, "check"},  {2039, "check"},
                                {2031, "check"}, {3145, "number"}, {2040, "check"},  {2025, "check"},
                                {2026, "check"}, {2041, "check"},  {2042, "check"},  {2030, "check"}}},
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

/// The known dialog a dialog the host has a record of is, or null.
inline const KnownDialog* knownDialog(const host::DialogInfo& d) {
  std::vector<int32_t> ids;
  for (const host::GadgetInfo& g : d.gadgets) ids.push_back(g.id);
  return knownDialog(d.modal, ids);
}

/// Whether the gadget is a confirming button of a known dialog of that kind
/// that has it.
inline bool confirming(bool modal, int32_t id) {
  for (const KnownDialog& d : knownDialogs())
    if (d.modal == modal)
      if (const KnownGadget* g = d.gadget(id); g && g->confirms) return true;
  return false;
}

/// The confirming buttons the dialog shows disabled, one line each ("" for
/// none): the host keeps each dialog's record, modal ones after their run
/// too, with the enabled states the module last gave its gadgets.
inline std::string disabledConfirmations(const host::DialogInfo& d) {
  const KnownDialog* known = knownDialog(d);
  if (!known) return "";
  std::string out;
  for (const host::GadgetInfo& g : d.gadgets)
    if (const KnownGadget* k = known->gadget(g.id); k && k->confirms && !g.enabled)
      out += "  dialog rule: the " + std::string(known->name) + " dialog shows its confirming button " +
             std::to_string(g.id) + " ('" + g.caption + "') disabled\n";
  return out;
}

}  // namespace mvfuzz
