// Bitmap buttons (`BmpButton_`, library 1000479): the image of a custom
// gadget. Without a screen there is nothing to show; the call is recorded
// with the path, so tests can check which image a dialog asked for.
#include "table/impl.h"

namespace host::impl {

void BmpButton_SetImage(void* gadget, const HPath* path) {
  const std::string p = path ? pathOf(path).s : std::string("(null)");
  record("BmpButton_SetImage " + std::string(gadget ? "gadget" : "null gadget") + " " + p);
}

}  // namespace host::impl
