// Host operations: bmp. Append only; never insert or reorder.
#pragma once

// Each entry's argument list repeats its parameter names in the same order, so keep the two lists
// matched when editing. Bmp_GetPixel and Bmp_Size return their values through int32_t out
// pointers, not a return value. Bmp_AddAlphaChannel and Bmp_AlphaChannel yield the HAlphaChannel
// handle that Bmp_SetPixelAlpha writes into. Both release entries take HBitmap**.
#define HOSTAPI_BMP_OPS(X)                                                                  \
  X(bmp, Bmp_New, HBitmap*, (), ())                                                        \
  X(bmp, Bmp_Clone, HBitmap*, (const HBitmap* b), (b))                                     \
  X(bmp, Bmp_ReadImageFile, int32_t, (HBitmap * b, const HPath* path, int32_t frame, int32_t flags), (b, path, frame, flags)) \
  X(bmp, Bmp_LoadResourceImage, HBitmap*, (const char* name, double scale), (name, scale)) \
  X(bmp, Bmp_GetPixel, void, (const HBitmap* b, int32_t x, int32_t y, int32_t* r, int32_t* g, int32_t* bl), (b, x, y, r, g, bl)) \
  X(bmp, Bmp_Size, void, (const HBitmap* b, int32_t* w, int32_t* h), (b, w, h))            \
  X(bmp, Bmp_FreeAndClear, void, (HBitmap * *b), (b))                                      \
  X(bmp, Bmp_FreeAndClear2, void, (HBitmap * *b), (b)) \
  X(bmp, Bmp_AlphaChannel, HAlphaChannel*, (HBitmap * b), (b)) \
  X(bmp, Bmp_AddAlphaChannel, HAlphaChannel*, (HBitmap * b, int32_t bits, int32_t flags), (b, bits, flags)) \
  X(bmp, Bmp_SetPixelAlpha, void, (HAlphaChannel * alpha, int32_t x, int32_t y, int32_t v), (alpha, x, y, v))
