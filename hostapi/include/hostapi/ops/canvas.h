// Host operations: canvas (a host library). Append only; never insert or reorder.
#pragma once

// Operations of the canvas host library, which ops.h lists under HOSTAPI_LIB_CANVAS. An HCanvas
// comes from Canvas_New and is released through its address by Canvas_Free. Canvas_Size and the
// font entries report success as bool, and the font entries carry the font in an HSettings. Text
// is measured and drawn from an HText, pen colour is four int32_t channels, and Canvas_Image
// returns an HBitmap*.
#define HOSTAPI_CANVAS_OPS(X) \
  X(canvas, Canvas_New, HCanvas*, (), ()) \
  X(canvas, Canvas_Free, void, (HCanvas * *c), (c)) \
  X(canvas, Canvas_Size, bool, (HCanvas * c, int32_t w, int32_t h, int32_t bits), (c, w, h, bits)) \
  X(canvas, Canvas_Lock, void, (HCanvas * c), (c)) \
  X(canvas, Canvas_Unlock, void, (HCanvas * c), (c)) \
  X(canvas, Canvas_MeasureWidth, int32_t, (HCanvas * c, const HText* t), (c, t)) \
  X(canvas, Canvas_LineHeight, int32_t, (HCanvas * c), (c)) \
  X(canvas, Canvas_Call56, void, (HCanvas * c), (c)) \
  X(canvas, Canvas_StandardFont, bool, (HSettings * font, int32_t kind), (font, kind)) \
  X(canvas, Canvas_FontValue, bool, (const HSettings* font, int32_t key, double* value), (font, key, value)) \
  X(canvas, Canvas_UseFont, bool, (HCanvas * c, const HSettings* font, double size), (c, font, size)) \
  X(canvas, Canvas_PenColor, void, (HCanvas * c, int32_t r, int32_t g, int32_t b, int32_t a), (c, r, g, b, a)) \
  X(canvas, Canvas_DrawText, void, (HCanvas * c, int32_t x, int32_t y, const HText* t), (c, x, y, t)) \
  X(canvas, Canvas_Image, HBitmap*, (HCanvas * c), (c))
