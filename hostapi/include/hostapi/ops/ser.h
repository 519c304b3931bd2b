// Host operations: ser. Append only; never insert or reorder.
#pragma once

// HSerFile handles come from Ser_New and are freed through their address by Ser_Free. Ser_Open
// takes an ident, a path, a mode and an error mode. Settings are then read or written as whole
// HSettings containers, and Ser_Close returns a bool.
#define HOSTAPI_SER_OPS(X)                                                                  \
  X(ser, Ser_New, HSerFile*, (), ())                                                       \
  X(ser, Ser_Free, void, (HSerFile * *f), (f))                                             \
  X(ser, Ser_Open, bool, (HSerFile * f, int32_t ident, const HPath* path, int32_t mode, int32_t errmode), (f, ident, path, mode, errmode)) \
  X(ser, Ser_ReadSettings, bool, (HSerFile * f, HSettings* s, int32_t flags), (f, s, flags)) \
  X(ser, Ser_WriteSettings, bool, (HSerFile * f, const HSettings* s), (f, s))              \
  X(ser, Ser_Close, bool, (HSerFile * f), (f))
