// The input and dialog state of a running host: the mouse and its gesture
// scripts, the drag loop, dialog records with their gadgets, and the FIFO
// of modal scripts. Reached through ui(); one per running host.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core.h"
#include "host/dialogs.h"
#include "host/events.h"
#include "scene/scene.h"

namespace host::ui {

enum class GadgetKind { Group, Button, NumberField, TextField, CheckBox, Popup, StaticText, Custom, Divider };
const char* gadgetKindName(GadgetKind k);

struct Gadget {
  GadgetKind kind = GadgetKind::Button;
  int32_t id = 0;
  int32_t flags = 0;
  int32_t w = 0, h = 0;
  int32_t style = 0;
  int32_t depth = 0;  ///< group nesting at the place it was put
  std::string caption;
  DialogValue value = 0.0;
  bool hasValue = false;
  double min = 0, max = 0, step = 0;
  int32_t format = 0;
  bool enabled = true;
  std::vector<std::pair<int32_t, std::string>> entries;  ///< popup entries
  std::vector<int32_t> layout;  ///< other layout numbers, recorded unchanged
};

struct DialogRecord {
  GeDialog* dialog = nullptr;
  bool built = false;
  bool shown = false;
  bool modal = false;
  bool running = false;  ///< inside ModalDlg_Run
  bool finished = false;
  int32_t finishResult = 0;
  int32_t kind = 0, pluginId = 0, subId = 0;
  int32_t x = 0, y = 0, w = 0, h = 0;
  std::string title;
  int32_t groupDepth = 0;
  std::vector<Gadget> gadgets;
  uint64_t order = 0;  ///< creation order, for listing

  Gadget* find(int32_t id);
};

struct DragLoop {
  bool active = false;
  Gesture gesture;
  size_t next = 0;
  double x = 0, y = 0;
  DragRecord record;
};

struct UiState {
  // mouse
  double mouseX = 0, mouseY = 0;
  int32_t button = 0;
  bool pressing = false;
  Gesture pressGesture;  ///< the gesture of the press being handled
  DragLoop drag;
  std::vector<DragRecord> drags;

  // cursor info of the last hover
  std::string status;
  int32_t cursor = 0;
  bool hasCursor = false;

  // dialogs
  std::map<const GeDialog*, std::unique_ptr<DialogRecord>> dialogs;
  uint64_t nextOrder = 1;
  std::deque<ModalResponder> modalScripts;
  std::vector<std::string> log;
};

/// The state of the running host (made on first use, dies with the host).
UiState& ui();

/// The record of a dialog, made on first use.
DialogRecord& recordOf(GeDialog* d);
/// The record of a dialog, or null when the host never made one.
DialogRecord* findRecord(const GeDialog* d);
/// A dialog as the Dialogs facet lists it.
DialogInfo infoOf(const DialogRecord& r);

/// Calls into a module dialog with a message container of the host.
bool dialogCommand(DialogRecord& r, int32_t id);
/// Converts a dialog value for a gadget of a kind; false when it does not fit.
bool convertValue(GadgetKind kind, const DialogValue& in, DialogValue& out);
/// Why a gadget does not take a value (it does not convert, or a popup has
/// no such entry); none when it does, with the converted value in `out`.
std::optional<std::string> refusal(const Gadget& g, const DialogValue& in, DialogValue& out);

/// Runs the scheduling cycle of the active document.
void cycle();

}  // namespace host::ui
