// iconmaker: turns a text pixel map into an RGBA TIFF icon.
//
//   iconmaker <map.txt> <out.tif>
//
// Map format (one item per line, '\r' ignored):
//
//   # a comment: any line that starts with '#' before the "=" line
//   32 32                 width and height, 1..1024 each
//   k #202020             palette: one character, a colour #RRGGBB (opaque)
//   s #4080C080           or #RRGGBBAA (straight, not premultiplied, alpha)
//   =                     end of the palette
//   ....kkkk....          exactly `height` rows of exactly `width` characters
//
// '.' is always transparent (0, 0, 0, 0) and cannot be redefined; '#', '='
// and spaces cannot be palette characters. Blank lines may follow the rows,
// nothing else. Any error names the line and exits with status 1 without
// leaving an output file behind.
//
// The TIFF is 8-bit RGBA, top-left origin, uncompressed, one strip, with
// the fourth sample marked as unassociated alpha.
#include <tiffio.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

// Holds the decoded pixels as width × height × 4 bytes, row by row from the top-left, in R, G, B,
// A order; parseMap fills it and writeTiff reads it one row at a time.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;
};

struct MapError {
  std::string message;
};

// Formats the message as "file:line: what" and throws, which unwinds out of parseMap straight to
// the catch in main.
[[noreturn]] void fail(const std::string& file, size_t line, const std::string& what) {
  throw MapError{file + ":" + std::to_string(line) + ": " + what};
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Each step of the loop reads the two hex digits after position i into byte i/2: for "#4080C080",
// i=0 reads "40" into red, i=2 "80" into green, i=4 "C0" into blue, i=6 "80" into alpha. With
// seven characters the loop stops after blue, so alpha keeps the 255 preset here.
bool parseColour(const std::string& s, std::array<uint8_t, 4>& out) {
  if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return false;
  out = {0, 0, 0, 255};
  for (size_t i = 0; i + 1 < s.size(); i += 2) {
    int hi = hexDigit(s[i + 1]);
    int lo = (i + 2 < s.size()) ? hexDigit(s[i + 2]) : -1;
    if (hi < 0 || lo < 0) return false;
    out[i / 2] = static_cast<uint8_t>(hi * 16 + lo);
  }
  return true;
}

// The limit of four digits keeps v from overflowing before the range check. Signs and spaces are
// rejected, and leading zeros are accepted: "0032" reads as 32.
bool parsePositive(const std::string& s, int& out) {
  if (s.empty() || s.size() > 4) return false;
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (v < 1 || v > 1024) return false;
  out = v;
  return true;
}

Image parseMap(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw MapError{file + ": cannot be read"};

  // The stages run in order, Size, then Palette, then Rows, then Tail. Each line is handled by the
  // current stage, and the stage reached at end of file decides which error, if any, is thrown.
  enum class Stage { Size, Palette, Rows, Tail } stage = Stage::Size;
  Image img;
  std::map<char, std::array<uint8_t, 4>> palette;
  // Preloading '.' makes it a known pixel character in the rows. Palette lines that try to
  // redefine it are rejected before they reach the map.
  palette['.'] = {0, 0, 0, 0};
  int row = 0;
  std::string line;
  size_t lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    // Dropping a trailing '\r' lets CRLF files parse, and keeps row lengths equal to the width.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const bool header = stage == Stage::Size || stage == Stage::Palette;
    // Comments are skipped only before the rows. After "=", a '#' is read as a pixel and fails as
    // an unknown character, because '#' can never be a palette character.
    if (header && !line.empty() && line[0] == '#') continue;  // comment
    switch (stage) {
      case Stage::Size: {
        if (line.empty()) continue;
        // The split is at the first space: "32 32" gives "32" and "32". With "32  32", the height
        // part is " 32", which parsePositive rejects.
        size_t sp = line.find(' ');
        if (sp == std::string::npos || !parsePositive(line.substr(0, sp), img.width) ||
            !parsePositive(line.substr(sp + 1), img.height))
          fail(file, lineNo, "expected the size \"WIDTH HEIGHT\" (1..1024 each), got \"" + line + "\"");
        img.rgba.assign(static_cast<size_t>(img.width) * static_cast<size_t>(img.height) * 4, 0);
        stage = Stage::Palette;
        break;
      }
      case Stage::Palette: {
        if (line.empty()) continue;
        if (line == "=") {
          stage = Stage::Rows;
          break;
        }
        std::array<uint8_t, 4> colour{};
        // The size check comes before line[1] is read, so short lines are rejected without reading
        // past the end.
        if (line.size() < 3 || line[1] != ' ' || !parseColour(line.substr(2), colour))
          fail(file, lineNo, "expected a palette entry \"c #RRGGBB\" or \"c #RRGGBBAA\", got \"" + line + "\"");
        char c = line[0];
        // The range 33..126 rejects control characters, space and every non-ASCII byte, whether
        // char is signed (negative values) or unsigned (values above 126).
        if (c == '.' || c == '#' || c == '=' || c == ' ' || c < 33 || c > 126)
          fail(file, lineNo, std::string("'") + c + "' cannot be a palette character");
        // emplace leaves the map unchanged on a repeated key, so a second definition fails here
        // instead of replacing the first.
        if (!palette.emplace(c, colour).second)
          fail(file, lineNo, std::string("palette character '") + c + "' defined twice");
        break;
      }
      case Stage::Rows: {
        // Because the width is at least 1, a blank line in the middle of the rows fails here too.
        if (static_cast<int>(line.size()) != img.width)
          fail(file, lineNo, "pixel row " + std::to_string(row + 1) + " has " + std::to_string(line.size()) +
                                 " characters, expected " + std::to_string(img.width));
        for (int x = 0; x < img.width; ++x) {
          auto it = palette.find(line[static_cast<size_t>(x)]);
          if (it == palette.end())
            fail(file, lineNo, std::string("unknown character '") + line[static_cast<size_t>(x)] + "' in column " +
                                   std::to_string(x + 1));
          // The byte offset is (row × width + x) × 4. For example, width 32, row 2, x 5 gives (64
          // + 5) × 4 = 276.
          size_t i = (static_cast<size_t>(row) * static_cast<size_t>(img.width) + static_cast<size_t>(x)) * 4;
          for (size_t k = 0; k < 4; ++k) img.rgba[i + k] = it->second[k];
        }
        if (++row == img.height) stage = Stage::Tail;
        break;
      }
      case Stage::Tail:
        if (!line.empty()) fail(file, lineNo, "text after the last pixel row");
        break;
    }
  }
  // Running out of lines before Tail is an error. For example, height 3 with only two rows reports
  // "2 pixel rows, expected 3".
  if (stage == Stage::Size) throw MapError{file + ": empty map, no size line"};
  if (stage == Stage::Palette) throw MapError{file + ": no \"=\" line ending the palette"};
  if (stage == Stage::Rows)
    throw MapError{file + ": " + std::to_string(row) + " pixel rows, expected " + std::to_string(img.height)};
  return img;
}

bool writeTiff(const Image& img, const std::string& out, std::string& error) {
  TIFF* tif = TIFFOpen(out.c_str(), "w");
  if (!tif) {
    error = out + ": cannot be written";
    return false;
  }
  // The extra-samples tag marks the fourth sample as unassociated alpha, which matches the
  // straight, not premultiplied, values the palette stores.
  const uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
  // Chaining with && stops at the first tag that fails. The row loop then never runs, but the file
  // is still closed below.
  bool ok = TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(img.width)) &&
            TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(img.height)) &&
            TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8) && TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 4) &&
            TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra) &&
            TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB) &&
            TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
            TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT) &&
            TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE) &&
            TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(img.height));
  // Each row is copied because TIFFWriteScanline takes a non-const buffer and the image is const
  // here.
  std::vector<uint8_t> rowBuf(static_cast<size_t>(img.width) * 4);
  for (int y = 0; ok && y < img.height; ++y) {
    const uint8_t* src = img.rgba.data() + static_cast<size_t>(y) * rowBuf.size();
    rowBuf.assign(src, src + rowBuf.size());
    // TIFFWriteScanline returns 1 on success and -1 on error.
    ok = TIFFWriteScanline(tif, rowBuf.data(), static_cast<uint32_t>(y), 0) == 1;
  }
  TIFFClose(tif);
  if (!ok) error = out + ": writing the TIFF failed";
  return ok;
}

}  // namespace

// Exit status is 2 for wrong arguments, 1 for a bad map or a failed write, and 0 otherwise.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: iconmaker <map.txt> <out.tif>\n");
    return 2;
  }
  const std::string mapFile = argv[1];
  const std::string outFile = argv[2];
  Image img;
  try {
    img = parseMap(mapFile);
  } catch (const MapError& e) {
    std::fprintf(stderr, "iconmaker: %s\n", e.message.c_str());
    // Removing the output on a map error also deletes any file of that name left by an earlier
    // run, so no output is left behind.
    std::remove(outFile.c_str());
    return 1;
  }
  std::string error;
  if (!writeTiff(img, outFile, error)) {
    std::fprintf(stderr, "iconmaker: %s\n", error.c_str());
    // This removes the partly written TIFF that TIFFClose has already closed.
    std::remove(outFile.c_str());
    return 1;
  }
  return 0;
}
