// Host operations: txt. Append only; never insert or reorder.
#pragma once

// Lists the host text operations as X-macro rows: init, destroy and copy for the text's lifetime,
// then length, insert, substring, last-character search and comparison. Number formatting and
// parsing report through out-parameters, and parsing also gives an error code. hostapi::Text pairs
// Txt_InitEmpty with Txt_Destroy. Its str() calls Txt_GetCString twice: first with a null buffer
// and size 0, using the result as the length, then with that length plus one. So a five-character
// text fills a six-byte buffer.
#define HOSTAPI_TXT_OPS(X)                                                                  \
  X(txt, Txt_InitEmpty, void, (HText * t), (t))                                            \
  X(txt, Txt_Destroy, void, (HText * t), (t))                                              \
  X(txt, Txt_SetCString, void, (HText * t, const char* s), (t, s))                         \
  X(txt, Txt_CopyTo, void, (const HText* src, HText* dst), (src, dst))                     \
  X(txt, Txt_Length, int32_t, (const HText* t), (t))                                       \
  X(txt, Txt_Insert, void, (HText * t, int32_t pos, const HText* other), (t, pos, other))  \
  X(txt, Txt_SubText, void, (const HText* t, int32_t start, int32_t count, HText* out), (t, start, count, out)) \
  X(txt, Txt_FindLast, bool, (const HText* t, int32_t ch, int32_t* pos), (t, ch, pos))     \
  X(txt, Txt_Compare, int32_t, (const HText* a, const HText* b), (a, b))                   \
  X(txt, Txt_FromInt, void, (int32_t v, HText* out), (v, out))                             \
  X(txt, Txt_FromFloat, void, (double v, int32_t before, int32_t after, bool exp, int32_t fill, HText* out), (v, before, after, exp, fill, out)) \
  X(txt, Txt_FromRealNew, void, (double v, HText* out), (v, out))                          \
  X(txt, Txt_FromCStringNew, void, (const char* s, HText* out), (s, out))                  \
  X(txt, Txt_ToFloat, double, (const HText* t, int32_t* err), (t, err))                    \
  X(txt, Txt_GetCString, int32_t, (const HText* t, char* buf, int32_t size), (t, buf, size))
