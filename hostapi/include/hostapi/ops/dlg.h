// Host operations: dlg. Append only; never insert or reorder.
#pragma once

#define HOSTAPI_DLG_OPS(X)                                                                  \
  X(dlg, Dlg_Destroy, void, (GeDialog * d), (d))                                           \
  X(dlg, ModalDlg_Destroy, void, (GeDialog * d), (d))                                      \
  X(dlg, Dlg_Hide, void, (GeDialog * d), (d))                                              \
  X(dlg, Dlg_IsShown, bool, (GeDialog * d), (d))
