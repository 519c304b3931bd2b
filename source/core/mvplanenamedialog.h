// PlaneNameDialog: the modal dialog of command 2108 that asks for the name
// of a new construction plane: a text field above a row of "Set Plane" and
// "Cancel". Every tool that names planes builds it with itself and destroys
// it with itself; it is opened for one naming at a time.
#pragma once

#include <cstdint>

#include "hostapi/plugin.h"
#include "hostapi/values.h"

// Gadgets of the dialog.
constexpr int32_t PlaneNameField = 2109;
constexpr int32_t PlaneNameSetButton = 2110;
constexpr int32_t PlaneNameCancelButton = 2111;

class PlaneNameDialog : public GeModalDialog {
 public:
  /// ownerPluginId: the tool that runs the dialog; the dialog only opens
  /// while the current document has settings for that tool.
  explicit PlaneNameDialog(int32_t ownerPluginId) : ownerPluginId_(ownerPluginId) {}

  int32_t OwnerPluginId() const { return ownerPluginId_; }
  /// The caller sets the owner before each opening.
  void SetOwnerPluginId(int32_t pluginId) { ownerPluginId_ = pluginId; }
  /// The host text that "Set Plane" copies the typed name into; the caller
  /// owns it and it must outlive the run. Null: the name is not kept.
  void SetResult(HText* result) { result_ = result; }

  /// Runs the dialog modally. True when it ended with "Set Plane"; `name`
  /// then holds the typed text (possibly empty). The result binding is
  /// cleared again before answering.
  bool AskForName(hostapi::Text& name);

  // --- GeDialog slots -----------------------------------------------------
  bool BuildDialogLayout() override;                                // slot 1
  bool InitDialogValues() override;                                 // slot 2
  bool OnDialogCommand(int32_t id, const HSettings* msg) override;  // slot 4
  bool AskClose() override;                                         // slot 5
  void OnDestroyWindow() override;                                  // slot 7
  /// Slot 9: the current document has settings for the owning tool.
  virtual bool IsOwnerToolAvailable();
  /// Slot 10: answers true.
  virtual bool DialogSlot10();

 private:
  int32_t ownerPluginId_;
  HText* result_ = nullptr;
};
