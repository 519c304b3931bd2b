// Dialogs without a screen: the host keeps a record per module dialog (its
// gadgets, values, ranges, enabled states and layout numbers). A test lists
// them, reads and types into gadgets and presses buttons; modal dialogs are
// answered from a FIFO of scripts queued beforehand.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "host/host.h"

namespace host {

using DialogValue = std::variant<bool, int32_t, double, std::string>;

struct GadgetInfo {
  int32_t id = 0;
  std::string kind;      ///< "group", "button", "number", "text", "check", "popup", "static", "custom", "divider"
  std::string caption;
  DialogValue value = 0.0;
  bool hasValue = false;
  double min = 0, max = 0, step = 0;
  int32_t format = 0;
  bool enabled = true;
  int32_t flags = 0, w = 0, h = 0, depth = 0;
  std::vector<std::pair<int32_t, std::string>> entries;
};

struct DialogInfo {
  int32_t pluginId = 0;
  int32_t kind = 0;
  int32_t subId = 0;
  int32_t x = 0, y = 0, w = 0, h = 0;
  bool shown = false;
  bool modal = false;
  std::string title;
  std::vector<GadgetInfo> gadgets;
};

/// One action of a modal script.
struct ModalAction {
  enum class Kind { Set, Press, Close };
  Kind kind = Kind::Press;
  int32_t id = 0;
  DialogValue value = 0.0;
  static ModalAction set(int32_t id, DialogValue v) { return {Kind::Set, id, std::move(v)}; }
  static ModalAction press(int32_t id) { return {Kind::Press, id, 0.0}; }
  /// The user closes the window: AskClose, then cancelled unless refused.
  static ModalAction close() { return {Kind::Close, 0, 0.0}; }
};
using ModalScript = std::vector<ModalAction>;
/// A modal script decided while the dialog runs: asked for each next action
/// with the dialog as it stands then (its gadgets, values and enabled
/// states); no action ends the script.
using ModalResponder = std::function<std::optional<ModalAction>(const DialogInfo&)>;

class Dialogs {
 public:
  explicit Dialogs(Host& h) : host_(h) {}

  /// Every dialog the host has a record of, in the order they were first opened.
  std::vector<DialogInfo> list() const;
  /// The shown non-modal dialog opened under that plug-in ID (sub-ID too
  /// when given), if any.
  std::optional<DialogInfo> shown(int32_t pluginId) const;
  /// A gadget of the shown dialog that has it (the most recently opened first).
  std::optional<GadgetInfo> gadget(int32_t gadgetId) const;
  /// Types a value into a gadget of a shown dialog, then OnDialogCommand(id).
  /// False (and a host error) when no shown dialog has an enabled gadget of
  /// that ID or the value does not fit it.
  bool set(int32_t gadgetId, const DialogValue& v);
  /// Presses a button (or any gadget): OnDialogCommand(id).
  bool press(int32_t gadgetId);
  /// Closes the shown dialog of a plug-in ID: AskClose, then hidden unless it refused.
  bool close(int32_t pluginId);

  /// Queues the script the next ModalDlg_Run follows.
  void queueModal(ModalScript script);
  /// Queues a responder in the same line: the modal dialog that takes it
  /// asks it for one action at a time.
  void queueModalResponder(ModalResponder responder);
  size_t pendingModalScripts() const;
  /// Dialog events the host logged (modal runs, cancelled defaults, refusals).
  const std::vector<std::string>& log() const;

 private:
  /// The host these dialogs act on. The host keeps one loaded state per
  /// process, which the calls reach; the reference names the host the
  /// facade was made for and is read by none of them.
  [[maybe_unused]] Host& host_;
};

}  // namespace host
