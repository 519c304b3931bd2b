// Reading image files (TIFF, through libtiff) into host bitmaps.
#pragma once

#include <string>

#include "core.h"
#include "files/filecache.h"

namespace host {

/// Answers of readImageFile, as Bmp_ReadImageFile passes them on.
enum class ImageRead : int32_t {
  Ok = 1,        ///< `out` holds the image
  Missing = -1,  ///< no file at that path
  Bad = 0,       ///< a file, but not an image this host reads
};

/// Reads frame `frame` of a TIFF file (a frame below 1 reads the first)
/// into `out`: RGBA8, top-left origin, colours not premultiplied. An image
/// with an alpha sample also fills the separate alpha channel. On failure
/// `out` is left as it was and the reason goes to the call log (libtiff's
/// own messages included; nothing is printed). Decoded images are kept
/// across reads while the file's size and modification time stay the same.
ImageRead readImageFile(const std::string& fsPath, int32_t frame, BitmapBody& out);

/// Images decoded and images taken from the process-wide cache of decoded
/// images (keyed by path, frame, size and modification time) so far.
FileCacheStats imageCacheStats();

/// Images larger than this (in pixels) are refused as unreadable, so that a
/// corrupt header cannot make the host allocate gigabytes.
constexpr int64_t kMaxImagePixels = int64_t{8192} * 8192;

}  // namespace host
