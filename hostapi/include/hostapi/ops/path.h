// Host operations: path. Append only; never insert or reorder.
#pragma once

// HPath values are set up by the caller with Path_InitEmpty and released with Path_Destroy.
// Path_SetText and Path_GetText convert to and from HText, and Path_Join takes its name as a C
// string. File_Exists takes a bool named folder next to the path, and File_MakeFolder reports
// success as bool.
#define HOSTAPI_PATH_OPS(X)                                                                 \
  X(path, Path_InitEmpty, void, (HPath * p), (p))                                          \
  X(path, Path_Destroy, void, (HPath * p), (p))                                            \
  X(path, Path_SetText, void, (HPath * p, const HText* t), (p, t))                         \
  X(path, Path_GetText, void, (const HPath* p, HText* out), (p, out))                      \
  X(path, Path_Copy, void, (HPath * dst, const HPath* src), (dst, src))                    \
  X(path, Path_Join, void, (HPath * p, const char* name), (p, name))                       \
  X(path, Path_HostFolder, void, (int32_t kind, HPath* out), (kind, out))                  \
  X(path, File_Exists, bool, (const HPath* p, bool folder), (p, folder))                   \
  X(path, File_MakeFolder, bool, (const HPath* p), (p))
