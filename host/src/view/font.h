// The host's built-in 6x8 ASCII font (5x7 glyphs in a 6x8 cell), scaled to
// the font size: a character is 6*size/12 pixels wide and a line `size`
// pixels high (the standard font has size 12).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host::font {

constexpr double kStandardSize = 12.0;

/// Eight rows of a glyph; bit 4 is the leftmost column.
const uint8_t* glyph(char c);
/// Width of a text in pixels: 6 * length * size / 12, truncated.
int32_t measure(const std::string& text, double size);
/// Draws `text` into an RGBA8 image with its top-left corner at (x, y).
void draw(std::vector<uint8_t>& rgba, int32_t width, int32_t height, int32_t x, int32_t y,
          const std::string& text, double size, const uint8_t colour[4]);

}  // namespace host::font
