// Host operations: doc. Append only; never insert or reorder.
#pragma once

// Every entry takes the HDoc first. Doc_AddObject places an object under a parent after a
// predecessor, with flags. Doc_MakeSelected and Doc_Call408 both fill an HArray the caller passes
// in and also take an int32_t option. Doc_OpenUndoGroup and Doc_CloseUndoGroup bracket
// Doc_RecordUndo calls, and each of those calls names a kind and the HNode it affects.
#define HOSTAPI_DOC_OPS(X)                                                                  \
  X(doc, Doc_CurrentView, HView*, (HDoc * doc), (doc))                                     \
  X(doc, Doc_GetToolSettings, HSettings*, (HDoc * doc, int32_t pluginId), (doc, pluginId)) \
  X(doc, Doc_AddObject, void, (HDoc * doc, HNode* o, HNode* parent, HNode* pred, int32_t flags), (doc, o, parent, pred, flags)) \
  X(doc, Doc_SelectedObject, HNode*, (HDoc * doc), (doc))                                  \
  X(doc, Doc_MakeSelected, void, (HDoc * doc, HArray* out, int32_t option), (doc, out, option)) \
  X(doc, Doc_Call408, void, (HDoc * doc, HArray* out, int32_t option), (doc, out, option)) \
  X(doc, Doc_ObjectNamed, HNode*, (HDoc * doc, const HText* name), (doc, name))            \
  X(doc, Doc_GetEditMode, int32_t, (HDoc * doc), (doc))                                    \
  X(doc, Doc_RecordUndo, void, (HDoc * doc, int32_t kind, HNode* n), (doc, kind, n))       \
  X(doc, Doc_OpenUndoGroup, void, (HDoc * doc), (doc))                                     \
  X(doc, Doc_CloseUndoGroup, void, (HDoc * doc), (doc))                                    \
  X(doc, Doc_LayerListHead, HNode*, (HDoc * doc), (doc))                                   \
  X(doc, Doc_FirstObject, HNode*, (HDoc * doc), (doc))
