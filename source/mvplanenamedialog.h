// PlaneNameDialog: the modal dialog of command 2108 that asks for the name
// of a new construction plane. Its layout, values and commands come with
// the construction planes; until then every tool that names planes builds
// it with itself and destroys it with itself, and never runs it.
#pragma once

#include <cstdint>

#include "hostapi/plugin.h"

class PlaneNameDialog : public GeModalDialog {
 public:
  /// ownerPluginId: the tool that runs the dialog (it names the dialog's
  /// host window).
  explicit PlaneNameDialog(int32_t ownerPluginId) : ownerPluginId_(ownerPluginId) {}

  int32_t OwnerPluginId() const { return ownerPluginId_; }

 private:
  int32_t ownerPluginId_;
};
