// Dialogs. A dialog that was never shown or run has no host record, so
// destroying it is a no-op. Layout calls build the record's gadget list
// (once for a non-modal dialog, at every run for a modal one);
// values, ranges and enabled states live per gadget; modal runs follow the
// queued scripts and never block.
#include <cmath>

#include "table/impl.h"
#include "ui/uistate.h"

namespace host::impl {

namespace {

using ui::DialogRecord;
using ui::Gadget;
using ui::GadgetKind;

// A null text handle reads as an empty string, so captions, titles and labels are optional
// everywhere below.
std::string textOrEmpty(const HText* t) { return t ? textOf(t).s : std::string(); }

// Appends one gadget to the dialog's record in call order and always returns true. The record's
// current groupDepth is stamped on the gadget, so after two Dlg_OpenGroup calls with no
// Dlg_CloseGroup a button gets depth 2.
bool put(GeDialog* d, GadgetKind kind, int32_t id, int32_t flags, int32_t w, int32_t h,
         std::string caption = {}, int32_t style = 0) {
  DialogRecord& r = ui::recordOf(d);
  Gadget g;
  g.kind = kind;
  g.id = id;
  g.flags = flags;
  g.w = w;
  g.h = h;
  g.style = style;
  g.caption = std::move(caption);
  g.depth = r.groupDepth;
  // Value-holding kinds start with a typed empty value, so a read works before any fill. Buttons,
  // groups, dividers and custom gadgets keep the default DialogValue.
  switch (kind) {
    case GadgetKind::NumberField: g.value = 0.0; break;
    case GadgetKind::TextField:
    case GadgetKind::StaticText: g.value = std::string(); break;
    case GadgetKind::CheckBox: g.value = false; break;
    case GadgetKind::Popup: g.value = int32_t{0}; break;
    default: break;
  }
  r.gadgets.push_back(std::move(g));
  return true;
}

/// The gadget a module call names, or null (recorded) when the layout has none.
Gadget* gadgetFor(GeDialog* d, int32_t id, const char* op) {
  // Looks the record up without creating one, so a call on a dialog that has no record is logged
  // and fails the same way as an unknown id.
  DialogRecord* r = ui::findRecord(d);
  Gadget* g = r ? r->find(id) : nullptr;
  if (!g) record(std::string(op) + ": no gadget " + std::to_string(id));
  return g;
}

// Booleans read as 1 or 0 and integers widen to double. Any other value, such as a text field's
// string, reads as 0.
double asNumber(const DialogValue& v) {
  if (const auto* d = std::get_if<double>(&v)) return *d;
  if (const auto* i = std::get_if<int32_t>(&v)) return *i;
  if (const auto* b = std::get_if<bool>(&v)) return *b ? 1 : 0;
  return 0;
}

/// Layout (first use) and initial values; false when either refuses.
bool open(DialogRecord& r) {
  GeDialog* d = r.dialog;
  // Only an unbuilt record has its gadgets cleared and rebuilt, so a shown non-modal dialog keeps
  // its layout and values across later Dlg_Show calls. ModalDlg_Run clears built to force a
  // rebuild.
  if (!r.built) {
    r.gadgets.clear();
    r.groupDepth = 0;
    if (!d->BuildDialogLayout()) {
      ui::ui().log.push_back("layout refused by dialog " + std::to_string(r.pluginId));
      return false;
    }
    // BuildDialogLayout runs module code, so the record is fetched again instead of relying on r.
    // If the record is gone, the open ends with false.
    DialogRecord* again = ui::findRecord(d);
    if (!again) return false;
    again->built = true;
  }
  // Initial values are asked for on every open, built or not, and only after the layout exists, so
  // the fills can find their gadgets.
  if (!d->InitDialogValues()) {
    ui::ui().log.push_back("initial values refused by dialog " + std::to_string(r.pluginId));
    return false;
  }
  // Succeeds only if the record still exists after the module has set its initial values.
  return ui::findRecord(d) != nullptr;
}

/// Follows one modal script until the dialog finishes or the script runs out.
void followScript(GeDialog* d, ModalResponder& script) {
  // Each pass takes one action from the script. The record is fetched again before and after the
  // script call, because the script and the dialog's commands can change or remove it.
  for (;;) {
    DialogRecord* r = ui::findRecord(d);
    if (!r || r->finished) return;
    // The script sees the dialog's current state and returns no action once it has nothing more to
    // do. That ends the loop with the dialog unfinished.
    const std::optional<ModalAction> next = script(ui::infoOf(*r));
    if (!next) return;
    const ModalAction& a = *next;
    if ((r = ui::findRecord(d)) == nullptr) return;
    if (a.kind == ModalAction::Kind::Close) {
      // A true result from AskClose keeps the dialog open, and the loop moves on to the script's
      // next action.
      if (d->AskClose()) {
        ui::ui().log.push_back("modal close refused");
        continue;
      }
      if ((r = ui::findRecord(d))) {
        r->finished = true;
        // A close that the dialog accepts finishes with result 0, so ModalDlg_Run returns false
        // for it.
        r->finishResult = 0;
      }
      return;
    }
    Gadget* g = r->find(a.id);
    // An absent or disabled gadget raises an error that lists the ids the dialog does have. The
    // action is then skipped and no command is sent.
    if (!g || !g->enabled) {
      // The gadgets the dialog does have, so that the script's author (or a
      // fuzz driver) can tell which dialog it met.
      std::string has;
      // Groups and dividers are left out of the list, so for gadgets 3, 5 and 7 the message reads
      // "the dialog has 3 5 7".
      for (const Gadget& other : r->gadgets)
        if (other.kind != GadgetKind::Group && other.kind != GadgetKind::Divider) {
          // Appended piece by piece: GCC 12 misreads a prefix joined to a
          // temporary string as an overlapping copy (-Wrestrict) in
          // optimized builds.
          if (!has.empty()) has += ' ';
          has += std::to_string(other.id);
        }
      hostError("modal script: gadget " + std::to_string(a.id) + (g ? " is disabled" : " is absent") +
                " (the dialog has " + (has.empty() ? "no gadget" : has) + ")");
      continue;
    }
    if (a.kind == ModalAction::Kind::Set) {
      DialogValue v;
      // refusal either names why the scripted value does not fit the gadget or fills v with the
      // converted value. A refused value is reported and no command is sent.
      if (const std::optional<std::string> why = ui::refusal(*g, a.value, v)) {
        hostError("modal script: " + *why);
        continue;
      }
      g->value = v;
      g->hasValue = true;
    }
    // Set actions, and every other kind of action except close, end in the dialog's command for
    // that gadget. A set value is therefore in place before the module reacts to it.
    ui::dialogCommand(*r, a.id);
  }
}

}  // namespace

void Dlg_Destroy(GeDialog* d) {
  // A dialog that was never shown or run has no host handle, so destroying it does nothing. Its
  // record is dropped only while host state exists.
  if (d == nullptr || d->hostHandle == nullptr) return;
  record("Dlg_Destroy");
  if (hasState()) ui::ui().dialogs.erase(d);
  d->hostHandle = nullptr;
}

// Behaves exactly as Dlg_Destroy, with its own log entry.
void ModalDlg_Destroy(GeDialog* d) {
  if (d == nullptr || d->hostHandle == nullptr) return;
  record("ModalDlg_Destroy");
  if (hasState()) ui::ui().dialogs.erase(d);
  d->hostHandle = nullptr;
}

void Dlg_Hide(GeDialog* d) {
  if (DialogRecord* r = ui::findRecord(d)) r->shown = false;
}

bool Dlg_IsShown(GeDialog* d) {
  DialogRecord* r = ui::findRecord(d);
  return r != nullptr && r->shown;
}

bool Dlg_Show(GeDialog* d, int32_t kind, int32_t pluginId, int32_t x, int32_t y, int32_t w, int32_t h,
              int32_t subId) {
  DialogRecord& r = ui::recordOf(d);
  // Showing a dialog during its own modal run is a fault.
  if (r.running) fault("showing a dialog while it runs modally");
  r.modal = false;
  r.kind = kind;
  r.pluginId = pluginId;
  r.subId = subId;
  r.x = x;
  r.y = y;
  r.w = w;
  r.h = h;
  if (!open(r)) return false;
  // open runs module code, so the record is fetched again rather than using r before it is marked
  // shown.
  ui::recordOf(d).shown = true;
  return true;
}

void Dlg_SetTitle(GeDialog* d, const HText* title) { ui::recordOf(d).title = textOrEmpty(title); }

bool Dlg_OpenGroup(GeDialog* d, int32_t id, int32_t flags, int32_t cols, int32_t rows, const HText* title,
                   int32_t groupFlags, int32_t w, int32_t h) {
  put(d, GadgetKind::Group, id, flags, w, h, textOrEmpty(title));
  DialogRecord& r = ui::recordOf(d);
  // A group's layout holds its column count, row count and group flags, in that order.
  // Dlg_GroupMargins may append more values.
  r.gadgets.back().layout = {cols, rows, groupFlags};
  // groupDepth counts the open groups; put stamps it on each later gadget until Dlg_CloseGroup
  // lowers it.
  ++r.groupDepth;
  return true;
}

bool Dlg_CloseGroup(GeDialog* d) {
  DialogRecord& r = ui::recordOf(d);
  // Closing more groups than were opened is a fault, which keeps groupDepth from going below zero.
  if (r.groupDepth == 0) fault("closing a dialog group that is not open");
  --r.groupDepth;
  return true;
}

bool Dlg_GroupMargins(GeDialog* d, int32_t l, int32_t t, int32_t r, int32_t b) {
  DialogRecord& rec = ui::recordOf(d);
  record("Dlg_GroupMargins " + std::to_string(l) + " " + std::to_string(t) + " " + std::to_string(r) +
         " " + std::to_string(b));
  // Margins go to the last group in the list, whether it is still open or already closed, so a
  // group laid out as {2, 1, 0} becomes {2, 1, 0, l, t, r, b}. With no group, the call is only
  // logged.
  for (auto it = rec.gadgets.rbegin(); it != rec.gadgets.rend(); ++it)
    if (it->kind == GadgetKind::Group) {
      it->layout.insert(it->layout.end(), {l, t, r, b});
      break;
    }
  return true;
}

bool Dlg_GroupGaps(GeDialog* d, int32_t x, int32_t y) {
  (void)ui::recordOf(d);
  record("Dlg_GroupGaps " + std::to_string(x) + " " + std::to_string(y));
  return true;
}

bool Dlg_PutButton(GeDialog* d, int32_t id, int32_t flags, int32_t w, int32_t h, const HText* caption) {
  return put(d, GadgetKind::Button, id, flags, w, h, textOrEmpty(caption));
}

bool Dlg_PutNumberField(GeDialog* d, int32_t id, int32_t flags, int32_t w, int32_t h) {
  return put(d, GadgetKind::NumberField, id, flags, w, h);
}

bool Dlg_PutTextField(GeDialog* d, int32_t id, int32_t flags, int32_t w, int32_t h, int32_t style) {
  return put(d, GadgetKind::TextField, id, flags, w, h, {}, style);
}

bool Dlg_PutOp41(GeDialog* d, int32_t a, int32_t b) {
  // Puts a divider with id 0 and keeps both arguments as its layout.
  put(d, GadgetKind::Divider, 0, 0, 0, 0);
  ui::recordOf(d).gadgets.back().layout = {a, b};
  return true;
}

void* Dlg_PutCustomGadget(GeDialog* d, int32_t id, int32_t type, const HText* name, int32_t flags,
                          int32_t minW, int32_t minH, const HSettings* s) {
  // When settings are given, they are only checked through settingsOf; nothing from them is kept
  // on the gadget.
  if (s) (void)settingsOf(s);
  put(d, GadgetKind::Custom, id, flags, minW, minH, textOrEmpty(name));
  DialogRecord& r = ui::recordOf(d);
  // The gadget's layout holds only its type.
  r.gadgets.back().layout = {type};
  // The gadget handle is the dialog record plus the gadget's place; it is
  // only handed back to the host (bitmap buttons), never followed.
  return &r.gadgets.back();
}

bool Dlg_PutCheckBox(GeDialog* d, int32_t id, int32_t flags, int32_t w, int32_t h, const HText* caption) {
  return put(d, GadgetKind::CheckBox, id, flags, w, h, textOrEmpty(caption));
}

bool Dlg_PutPopup(GeDialog* d, int32_t id, int32_t flags, int32_t w, int32_t h) {
  return put(d, GadgetKind::Popup, id, flags, w, h);
}

bool Dlg_AddPopupEntry(GeDialog* d, int32_t id, int32_t value, const HText* label) {
  // Entries are appended to the named gadget in call order, whatever its kind. An unknown id is
  // logged and the call fails.
  Gadget* g = gadgetFor(d, id, "Dlg_AddPopupEntry");
  if (!g) return false;
  g->entries.emplace_back(value, textOrEmpty(label));
  return true;
}

bool Dlg_PutStaticText(GeDialog* d, int32_t id, int32_t flags, int32_t w, int32_t h, const HText* text,
                       int32_t style) {
  put(d, GadgetKind::StaticText, id, flags, w, h, textOrEmpty(text), style);
  // The text becomes the gadget's value as well as its caption, so Dlg_ReadText on this gadget
  // returns the text.
  ui::recordOf(d).gadgets.back().value = textOrEmpty(text);
  return true;
}

bool Dlg_FillFloat(GeDialog* d, int32_t id, double v, double min, double max, double step, int32_t format) {
  Gadget* g = gadgetFor(d, id, "Dlg_FillFloat");
  if (!g) return false;
  // A non-finite value is a fault. It is checked after the gadget lookup, so an unknown id still
  // just fails.
  if (!std::isfinite(v)) fault("Dlg_FillFloat: the value is not a finite number");
  g->value = v;
  g->hasValue = true;
  g->min = min;
  g->max = max;
  g->step = step;
  g->format = format;
  return true;
}

bool Dlg_FillInt(GeDialog* d, int32_t id, int32_t v, int32_t min, int32_t max, int32_t step) {
  Gadget* g = gadgetFor(d, id, "Dlg_FillInt");
  if (!g) return false;
  // The integer is stored in the form the gadget's kind uses: a number field gets 5 as 5.0, a
  // check box gets 5 as true, and any other kind keeps the int32_t.
  if (g->kind == GadgetKind::NumberField) g->value = static_cast<double>(v);
  else if (g->kind == GadgetKind::CheckBox) g->value = v != 0;
  else g->value = v;
  g->hasValue = true;
  g->min = min;
  g->max = max;
  g->step = step;
  return true;
}

bool Dlg_FillBool(GeDialog* d, int32_t id, bool v) {
  Gadget* g = gadgetFor(d, id, "Dlg_FillBool");
  if (!g) return false;
  g->value = v;
  g->hasValue = true;
  return true;
}

bool Dlg_FillText(GeDialog* d, int32_t id, const HText* t) {
  Gadget* g = gadgetFor(d, id, "Dlg_FillText");
  if (!g) return false;
  g->value = textOrEmpty(t);
  g->hasValue = true;
  return true;
}

bool Dlg_ReadFloat(GeDialog* d, int32_t id, double* out) {
  if (out == nullptr) fault("null out value");
  Gadget* g = gadgetFor(d, id, "Dlg_ReadFloat");
  *out = g ? asNumber(g->value) : 0.0;
  return g != nullptr;
}

bool Dlg_ReadInt(GeDialog* d, int32_t id, int32_t* out) {
  if (out == nullptr) fault("null out value");
  Gadget* g = gadgetFor(d, id, "Dlg_ReadInt");
  if (!g) {
    *out = 0;
    return false;
  }
  const double v = asNumber(g->value);
  *out = std::fabs(v) < 2147483648.0 ? static_cast<int32_t>(v) : 0;
  return true;
}

bool Dlg_ReadBool(GeDialog* d, int32_t id, bool* out) {
  if (out == nullptr) fault("null out value");
  Gadget* g = gadgetFor(d, id, "Dlg_ReadBool");
  *out = g ? asNumber(g->value) != 0 : false;
  return g != nullptr;
}

bool Dlg_ReadText(GeDialog* d, int32_t id, HText* out) {
  // The output text is resolved first and always overwritten. It comes out empty when the gadget
  // is missing or holds a non-string value such as a number.
  TextBody& t = textOf(out);
  Gadget* g = gadgetFor(d, id, "Dlg_ReadText");
  const std::string* s = g ? std::get_if<std::string>(&g->value) : nullptr;
  t.s = s ? *s : std::string();
  return g != nullptr;
}

bool Dlg_GadgetCall32(GeDialog* d, int32_t id, bool enable) {
  Gadget* g = gadgetFor(d, id, "Dlg_GadgetCall32");
  if (!g) return false;
  // Modal scripts skip any action aimed at a disabled gadget.
  g->enabled = enable;
  return true;
}

bool ModalDlg_Run(GeDialog* d, int32_t x, int32_t y, int32_t w, int32_t h) {
  DialogRecord& r = ui::recordOf(d);
  // Starting ModalDlg_Run on a dialog that is already running modally is a fault.
  if (r.running) fault("a modal dialog run inside its own run");
  r.modal = true;
  r.x = x;
  r.y = y;
  r.w = w;
  r.h = h;
  // Every run opens a new window: its layout is built again, so each
  // gadget starts from the layout's initial value, not from what was
  // typed into the last run.
  r.built = false;
  if (!open(r)) return false;
  {
    // open runs module code, so the record is fetched again before the run is marked.
    DialogRecord& rec = ui::recordOf(d);
    rec.shown = true;
    rec.running = true;
    rec.finished = false;
    rec.finishResult = 0;
  }
  ui::UiState& u = ui::ui();
  // Scripts are queued ahead of time. With none left, the run is cancelled at once with result 0
  // and the call returns false.
  if (u.modalScripts.empty()) {
    u.log.push_back("modal dialog " + std::to_string(r.pluginId) + ": no script, cancelled");
    DialogRecord& rec = ui::recordOf(d);
    rec.finished = true;
    rec.finishResult = 0;
  } else {
    // Each run consumes the front script, so queued scripts are matched to modal runs in order.
    ModalResponder script = std::move(u.modalScripts.front());
    u.modalScripts.pop_front();
    followScript(d, script);
  }
  DialogRecord* after = ui::findRecord(d);
  if (!after) return false;  // destroyed by its own command
  after->shown = false;
  after->running = false;
  // If the script ran out before a finish or an accepted close, the run is cancelled with result
  // 0.
  if (!after->finished) {
    ui::ui().log.push_back("modal dialog " + std::to_string(after->pluginId) +
                           ": script ran out, cancelled");
    after->finishResult = 0;
  }
  // Returns true only when the dialog finished with a nonzero result, for example after
  // ModalDlg_Finish(d, 1) from a command handler.
  return after->finishResult != 0;
}

bool ModalDlg_Finish(GeDialog* d, int32_t result) {
  // Finishing is allowed only while the dialog runs modally. The finished flag it sets ends
  // followScript at its next pass.
  DialogRecord* r = ui::findRecord(d);
  if (!r || !r->running) {
    record("ModalDlg_Finish outside a modal run");
    return false;
  }
  r->finished = true;
  r->finishResult = result;
  return true;
}

}  // namespace host::impl
