// Host operations: viewbuf (a host library). Append only; never insert or reorder.
#pragma once

// Lists the operations of the viewbuf host library: creating a pick buffer and freeing it through
// a pointer to the caller's pointer. It can render an object into the buffer at a width and height
// for a view, set a radius mode, and write a value at a pixel x, y.
#define HOSTAPI_VIEWBUF_OPS(X) \
  X(viewbuf, ViewBuf_New, HPickBuffer*, (), ()) \
  X(viewbuf, ViewBuf_FreeAndClear, void, (HPickBuffer * *b), (b)) \
  X(viewbuf, ViewBuf_Render, bool, (HPickBuffer * b, int32_t w, int32_t h, HView* view, HNode* o, int32_t flags, int32_t a, int32_t c), (b, w, h, view, o, flags, a, c)) \
  X(viewbuf, ViewBuf_SetMode, void, (HPickBuffer * b, int32_t radius), (b, radius)) \
  X(viewbuf, ViewBuf_Call304, const void*, (HPickBuffer * b, HNode* o, int32_t* x, int32_t* y, int32_t radius, int32_t a, int32_t c, int32_t d), (b, o, x, y, radius, a, c, d)) \
  X(viewbuf, ViewBuf_Call320, const void*, (HPickBuffer * b, HNode* o, int32_t* x, int32_t* y, int32_t radius, int32_t a, int32_t c, int32_t d), (b, o, x, y, radius, a, c, d)) \
  X(viewbuf, ViewBuf_SetLine, void, (HPickBuffer * b, int32_t x, int32_t y, int32_t v), (b, x, y, v))
