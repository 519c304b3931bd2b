// Dialogs. A dialog that was never shown has no host record, so destroying
// it is a no-op.
#include "table/impl.h"

namespace host::impl {

void Dlg_Destroy(GeDialog* d) {
  if (d == nullptr || d->hostHandle == nullptr) return;
  record("Dlg_Destroy");
  d->hostHandle = nullptr;
}

void ModalDlg_Destroy(GeDialog* d) {
  if (d == nullptr || d->hostHandle == nullptr) return;
  record("ModalDlg_Destroy");
  d->hostHandle = nullptr;
}

void Dlg_Hide(GeDialog*) {}

bool Dlg_IsShown(GeDialog* d) { return d != nullptr && d->hostHandle != nullptr; }

}  // namespace host::impl
