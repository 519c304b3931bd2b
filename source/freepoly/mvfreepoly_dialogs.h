// The free polygon tool's own dialogs besides the height popup:
//
//   dialog           kind              opened by                  edits
//   ZTarkDialog      modal "Arc"       command 3131, the option   ArcChoice 3138
//                                      dialog's arc button 3131
//   OffsetDialog     modal, no title   a click on an axis tip or  OffsetX/Y/Z 3118/3120/3122
//                                      offset label of the HUD
//   SnapToolDialog   non-modal "Snap   the HUD gesture to the     snap settings of the tool
//                    Setting"          right                      and of the host
//   OptionToolDialog non-modal         the HUD gesture to the     drawing options; the arc
//                    "Option"          left                       kind of the next arc
//
// None of them holds a pointer to the tool's settings: each command asks
// the current document for the settings it keeps for the tool and does
// nothing without them; the gadget IDs are the IDs of the settings they
// edit. What they change in the tool object itself goes through the
// pointers the tool hands them just before it opens them.
#pragma once

#include <cstdint>

#include "hostapi/plugin.h"
#include "core/mvtoolcontract.h"

/// The tool settings the current document keeps for the free polygon tool,
/// or null.
HSettings* FreePolyDialogSettings();

/// Modal "Arc": four picture buttons; a press stores its arc kind in
/// ArcChoice 3138 and ends the dialog with 0.
class ZTarkDialog : public GeModalDialog {
 public:
  bool BuildDialogLayout() override;                                // slot 1
  bool InitDialogValues() override;                                 // slot 2
  bool OnDialogCommand(int32_t id, const HSettings* msg) override;  // slot 4
  /// Slot 9: the current document has settings for the tool.
  virtual bool IsOwnerToolAvailable();
};

/// Modal offset entry of one axis: the value, "F" negates it, "R" zeroes
/// it; every change is written at once.
class OffsetDialog : public GeModalDialog {
 public:
  bool BuildDialogLayout() override;                                // slot 1
  bool InitDialogValues() override;                                 // slot 2
  bool OnDialogCommand(int32_t id, const HSettings* msg) override;  // slot 4
  virtual bool IsOwnerToolAvailable();                              // slot 9
  virtual bool DialogSlot10() { return true; }                      // slot 10

  /// 1 X (3118), 2 Y (3120), 3 Z (3122); set by the tool before each run.
  int32_t OffsetAxis = 0;
};

/// Non-modal "Snap Setting": the snapping controls of the tool's panel.
class SnapToolDialog : public GeDialog {
 public:
  bool BuildDialogLayout() override;                                // slot 1
  bool InitDialogValues() override;                                 // slot 2
  bool OnDialogCommand(int32_t id, const HSettings* msg) override;  // slot 4
  virtual bool IsOwnerToolAvailable();                              // slot 9
  /// Enables the snap-mode check boxes by the states the dialog shows.
  void UpdateSnapEnabling();

  /// The tool's SnapSettingsDirty; every command sets it to 1.
  int32_t* SnapDirtyTarget = nullptr;
  /// The owning tool's press witness: every command may change what a
  /// hover takes.
  ToolDialogReports* Reports = nullptr;
};

/// Non-modal "Option": type, mode, width, constraints and the arc controls.
class OptionToolDialog : public GeDialog {
 public:
  bool BuildDialogLayout() override;                                // slot 1
  bool InitDialogValues() override;                                 // slot 2
  bool OnDialogCommand(int32_t id, const HSettings* msg) override;  // slot 4
  virtual bool IsOwnerToolAvailable();                              // slot 9
  /// Width controls by the mode shown, the mode and arc controls by
  /// DrawStageCopy; always true.
  bool UpdateOptionEnabling();

  /// The dialog's own arc dialog, run by its "Arc" button (3131).
  ZTarkDialog OptionArcDialog;
  /// The tool's DrawStage when the dialog was opened.
  int32_t DrawStageCopy = 0;
  /// The tool's ArcType.
  int32_t* ArcTypeTarget = nullptr;
  /// The owning tool's press witness: every command may change what a
  /// hover takes.
  ToolDialogReports* Reports = nullptr;
};
