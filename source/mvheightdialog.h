// The height dialog of the drag tools: a small non-modal popup with a number
// field and a "Set" button that types the height of the shape being dragged.
//
// The per-tool variants (SetHeightDialogCube, SetHeightDialogCone, ...) are
// one class here: what differs between them is data of the owning tool's
// traits row, which the dialog keeps a reference to. The layout, the
// initial values and the "Set" command come with the height stage of the
// click cycle; until then the dialog is only built and destroyed with its
// tool, and never opened.
#pragma once

#include "hostapi/plugin.h"

struct DragToolTraits;

class SolidHeightDialog : public GeDialog {
 public:
  explicit SolidHeightDialog(const DragToolTraits& owner) : owner_(owner) {}

  /// The tool whose height this dialog types.
  const DragToolTraits& Owner() const { return owner_; }

 private:
  const DragToolTraits& owner_;
};
