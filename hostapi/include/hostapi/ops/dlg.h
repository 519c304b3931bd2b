// Host operations: dlg. Append only; never insert or reorder.
#pragma once

// Every entry takes the GeDialog first. Layout is built with Dlg_OpenGroup, which takes an id,
// columns, rows, a title and sizes, and is closed with Dlg_CloseGroup; Dlg_GroupMargins and
// Dlg_GroupGaps adjust spacing. The Put entries add gadgets under an int32_t id, and the same id
// is later passed to the Fill and Read entries. Fill entries carry the value together with its
// limits: Dlg_FillInt(d, 7, 5, 0, 10, 1) passes value 5, range 0 to 10 and step 1 for gadget 7.
// Read entries return bool and put the value in an out pointer. Dlg_PutCustomGadget returns void*
// instead of bool.
#define HOSTAPI_DLG_OPS(X)                                                                  \
  X(dlg, Dlg_Destroy, void, (GeDialog * d), (d))                                           \
  X(dlg, ModalDlg_Destroy, void, (GeDialog * d), (d))                                      \
  X(dlg, Dlg_Hide, void, (GeDialog * d), (d))                                              \
  X(dlg, Dlg_IsShown, bool, (GeDialog * d), (d))                                           \
  X(dlg, Dlg_Show, bool, (GeDialog * d, int32_t kind, int32_t pluginId, int32_t x, int32_t y, int32_t w, int32_t h, int32_t subId), (d, kind, pluginId, x, y, w, h, subId)) \
  X(dlg, Dlg_SetTitle, void, (GeDialog * d, const HText* title), (d, title))               \
  X(dlg, Dlg_OpenGroup, bool, (GeDialog * d, int32_t id, int32_t flags, int32_t cols, int32_t rows, const HText* title, int32_t groupFlags, int32_t w, int32_t h), (d, id, flags, cols, rows, title, groupFlags, w, h)) \
  X(dlg, Dlg_CloseGroup, bool, (GeDialog * d), (d))                                        \
  X(dlg, Dlg_GroupMargins, bool, (GeDialog * d, int32_t l, int32_t t, int32_t r, int32_t b), (d, l, t, r, b)) \
  X(dlg, Dlg_GroupGaps, bool, (GeDialog * d, int32_t x, int32_t y), (d, x, y))             \
  X(dlg, Dlg_PutButton, bool, (GeDialog * d, int32_t id, int32_t flags, int32_t w, int32_t h, const HText* caption), (d, id, flags, w, h, caption)) \
  X(dlg, Dlg_PutNumberField, bool, (GeDialog * d, int32_t id, int32_t flags, int32_t w, int32_t h), (d, id, flags, w, h)) \
  X(dlg, Dlg_PutTextField, bool, (GeDialog * d, int32_t id, int32_t flags, int32_t w, int32_t h, int32_t style), (d, id, flags, w, h, style)) \
  X(dlg, Dlg_PutOp41, bool, (GeDialog * d, int32_t a, int32_t b), (d, a, b))               \
  X(dlg, Dlg_PutCustomGadget, void*, (GeDialog * d, int32_t id, int32_t type, const HText* name, int32_t flags, int32_t minW, int32_t minH, const HSettings* s), (d, id, type, name, flags, minW, minH, s)) \
  X(dlg, Dlg_PutCheckBox, bool, (GeDialog * d, int32_t id, int32_t flags, int32_t w, int32_t h, const HText* caption), (d, id, flags, w, h, caption)) \
  X(dlg, Dlg_PutPopup, bool, (GeDialog * d, int32_t id, int32_t flags, int32_t w, int32_t h), (d, id, flags, w, h)) \
  X(dlg, Dlg_AddPopupEntry, bool, (GeDialog * d, int32_t id, int32_t value, const HText* label), (d, id, value, label)) \
  X(dlg, Dlg_PutStaticText, bool, (GeDialog * d, int32_t id, int32_t flags, int32_t w, int32_t h, const HText* text, int32_t style), (d, id, flags, w, h, text, style)) \
  X(dlg, Dlg_FillFloat, bool, (GeDialog * d, int32_t id, double v, double min, double max, double step, int32_t format), (d, id, v, min, max, step, format)) \
  X(dlg, Dlg_FillInt, bool, (GeDialog * d, int32_t id, int32_t v, int32_t min, int32_t max, int32_t step), (d, id, v, min, max, step)) \
  X(dlg, Dlg_FillBool, bool, (GeDialog * d, int32_t id, bool v), (d, id, v))               \
  X(dlg, Dlg_FillText, bool, (GeDialog * d, int32_t id, const HText* t), (d, id, t))       \
  X(dlg, Dlg_ReadFloat, bool, (GeDialog * d, int32_t id, double* out), (d, id, out))       \
  X(dlg, Dlg_ReadInt, bool, (GeDialog * d, int32_t id, int32_t* out), (d, id, out))        \
  X(dlg, Dlg_ReadBool, bool, (GeDialog * d, int32_t id, bool* out), (d, id, out))          \
  X(dlg, Dlg_ReadText, bool, (GeDialog * d, int32_t id, HText* out), (d, id, out))         \
  X(dlg, Dlg_GadgetCall32, bool, (GeDialog * d, int32_t id, bool enable), (d, id, enable)) \
  X(dlg, ModalDlg_Run, bool, (GeDialog * d, int32_t x, int32_t y, int32_t w, int32_t h), (d, x, y, w, h)) \
  X(dlg, ModalDlg_Finish, bool, (GeDialog * d, int32_t result), (d, result))
