// Icon registration (`Icon_`, library 1009310): a copy of a bitmap cell
// under an icon ID. A later definition of the same ID replaces the earlier
// one, as a repeated registration (the cube's and the cone's mode icons)
// expects.
#include "table/impl.h"

namespace host::impl {

int32_t Icon_Define(int32_t id, HBitmap* b, int32_t x, int32_t y, int32_t w, int32_t h, int32_t flags) {
  const BitmapBody& bmp = *as<BitmapBody>(b, Kind::Bitmap, "icon bitmap");
  // The cell must lie wholly inside the image; a cell that reaches past an
  // edge (an icon file smaller than the module thinks) is refused.
  const int64_t right = int64_t{x} + w;
  const int64_t bottom = int64_t{y} + h;
  if (w <= 0 || h <= 0 || x < 0 || y < 0 || right > bmp.width || bottom > bmp.height) {
    record("Icon_Define " + std::to_string(id) + ": cell " + std::to_string(x) + "," + std::to_string(y) +
           " " + std::to_string(w) + "x" + std::to_string(h) + " outside the " + std::to_string(bmp.width) +
           "x" + std::to_string(bmp.height) + " bitmap");
    return 0;
  }
  if (flags != 1) record("Icon_Define " + std::to_string(id) + " flags " + std::to_string(flags));

  IconCell cell;
  cell.width = w;
  cell.height = h;
  cell.rgba.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  for (int32_t row = 0; row < h; ++row) {
    for (int32_t col = 0; col < w; ++col) {
      const size_t src = static_cast<size_t>(y + row) * static_cast<size_t>(bmp.width) + static_cast<size_t>(x + col);
      const size_t dst = static_cast<size_t>(row) * static_cast<size_t>(w) + static_cast<size_t>(col);
      for (size_t k = 0; k < 4; ++k) cell.rgba[dst * 4 + k] = bmp.rgba[src * 4 + k];
      if (bmp.hasAlphaChannel && src < bmp.alpha.size()) cell.rgba[dst * 4 + 3] = bmp.alpha[src];
    }
  }
  state().icons[id] = std::move(cell);
  return 1;
}

}  // namespace host::impl
