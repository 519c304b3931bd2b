// PlaneNameDialog: layout, initial values and commands.
#include "core/mvplanenamedialog.h"

#include "hostapi/calls.h"

namespace {

// Layout numbers: the outer group stacks one column (the field above the
// button row), the inner group lays out one row.
constexpr int32_t kGroupId = 0;
constexpr int32_t kGroupLayoutFlags = 8;
constexpr int32_t kGroupFlags = 0;
constexpr int32_t kMargin = 5;
constexpr int32_t kGadgetLayoutFlags = 56;
constexpr int32_t kFieldWidth = 15;
constexpr int32_t kFieldHeight = 10;
constexpr int32_t kFieldStyle = 0;
constexpr int32_t kButtonWidth = 0;
constexpr int32_t kButtonHeight = 5;

// ModalDlg_Finish results.
constexpr int32_t kFinishCancelled = 0;
constexpr int32_t kFinishOk = 1;

}  // namespace

bool PlaneNameDialog::BuildDialogLayout() {
  const hostapi::Text noTitle;
  Dlg_OpenGroup(this, kGroupId, kGroupLayoutFlags, 1, 0, noTitle.get(), kGroupFlags, 0, 0);
  Dlg_GroupMargins(this, kMargin, kMargin, kMargin, kMargin);
  Dlg_PutTextField(this, PlaneNameField, kGadgetLayoutFlags, kFieldWidth, kFieldHeight, kFieldStyle);
  Dlg_OpenGroup(this, kGroupId, kGroupLayoutFlags, 0, 1, noTitle.get(), kGroupFlags, 0, 0);
  const hostapi::Text setCaption("Set Plane");
  Dlg_PutButton(this, PlaneNameSetButton, kGadgetLayoutFlags, kButtonWidth, kButtonHeight, setCaption.get());
  const hostapi::Text cancelCaption("Cancel");
  Dlg_PutButton(this, PlaneNameCancelButton, kGadgetLayoutFlags, kButtonWidth, kButtonHeight,
                cancelCaption.get());
  Dlg_CloseGroup(this);
  Dlg_CloseGroup(this);
  return true;
}

// The name field opens empty; the dialog only opens for a tool the current
// document knows.
bool PlaneNameDialog::InitDialogValues() { return IsOwnerToolAvailable(); }

bool PlaneNameDialog::OnDialogCommand(int32_t id, const HSettings*) {
  if (id == PlaneNameSetButton) {
    if (result_ != nullptr) Dlg_ReadText(this, PlaneNameField, result_);
    ModalDlg_Finish(this, kFinishOk);
  } else if (id == PlaneNameCancelButton) {
    ModalDlg_Finish(this, kFinishCancelled);
  }
  return true;
}

bool PlaneNameDialog::AskClose() { return false; }
void PlaneNameDialog::OnDestroyWindow() {}

bool PlaneNameDialog::IsOwnerToolAvailable() {
  HDoc* doc = Sys_GetCurrentDocument();
  return doc != nullptr && Doc_GetToolSettings(doc, ownerPluginId_) != nullptr;
}

bool PlaneNameDialog::DialogSlot10() { return true; }

bool PlaneNameDialog::AskForName(hostapi::Text& name) {
  result_ = name.get();
  const bool ok = ModalDlg_Run(this, -1, -1, 0, 0);
  result_ = nullptr;
  return ok;
}
