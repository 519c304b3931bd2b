// Reading image files (TIFF through libtiff, PNG through libpng) into host
// bitmaps, and images that documents name by path (a relief's height image).
#pragma once

#include <string>
#include <vector>

#include "core.h"
#include "files/filecache.h"

namespace host {

/// Answers of readImageFile, as Bmp_ReadImageFile passes them on.
enum class ImageRead : int32_t {
  Ok = 1,        ///< `out` holds the image
  Missing = -1,  ///< no file at that path
  Bad = 0,       ///< a file, but not an image this host reads
};

/// Reads frame `frame` of a TIFF file (a frame below 1 reads the first), or
/// a PNG file (known by its signature; it has one frame), into `out`: RGBA8, top-left origin, colours not premultiplied. An image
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

/// The file-system path of a file that a document names by host path, as a
/// host takes a texture path: an absolute path as it stands, a relative one
/// under the document's folder (HostOptions::documentFolder). Empty for an
/// empty path, or a relative one while the document has no folder.
std::string documentFilePath(const std::string& hostPath);

/// An image's brightness, 0 (black) to 1 (white), row by row from the top.
struct GreyImage {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<double> grey;
  /// Bilinear sample at u (0 left edge pixel, 1 right edge pixel) and v (0
  /// top row, 1 bottom row); values outside are clamped.
  double sample(double u, double v) const;
};

/// Reads the image a document names by host path (documentFilePath) as its
/// brightness (Rec. 601 luma of the colour; alpha is ignored). False for an
/// empty path, a missing file or one that is not a readable PNG or TIFF
/// image: for a path that is not empty the console then gets one warning
/// per run naming it, and the call log the reason.
bool readDocumentImage(const std::string& hostPath, const std::string& user, GreyImage& out);

}  // namespace host
