// Texts: UTF-8 strings whose lengths and positions count characters, and
// the host's conversions between reals and text.
//
// Index
//   1. Characters (UTF-8 positions)
//   2. Life cycle and plain string operations
//   3. Numbers to text
//   4. Text to numbers
#include <algorithm>
#include <array>
#include <charconv>
#include <cctype>
#include <cmath>
#include <cstdint>

#include "table/impl.h"

namespace host {
namespace {

// ===== 1. Characters ========================================================

bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

int32_t charCount(const std::string& s) {
  int32_t n = 0;
  for (char c : s)
    if (!isContinuation(static_cast<unsigned char>(c))) ++n;
  return n;
}

/// Byte offset of character `index`, clamped to [0, size].
size_t byteOffset(const std::string& s, int32_t index) {
  if (index <= 0) return 0;
  int32_t seen = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if (isContinuation(static_cast<unsigned char>(s[i]))) continue;
    if (seen == index) return i;
    ++seen;
  }
  return s.size();
}

/// UTF-8 encoding of a code point; empty for one that has none.
std::string encode(int32_t cp) {
  std::string out;
  if (cp < 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return out;
  auto byte = [](int32_t v) { return static_cast<char>(static_cast<unsigned char>(v)); };
  if (cp < 0x80) {
    out += byte(cp);
  } else if (cp < 0x800) {
    out += byte(0xC0 | (cp >> 6));
    out += byte(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += byte(0xE0 | (cp >> 12));
    out += byte(0x80 | ((cp >> 6) & 0x3F));
    out += byte(0x80 | (cp & 0x3F));
  } else {
    out += byte(0xF0 | (cp >> 18));
    out += byte(0x80 | ((cp >> 12) & 0x3F));
    out += byte(0x80 | ((cp >> 6) & 0x3F));
    out += byte(0x80 | (cp & 0x3F));
  }
  return out;
}

/// The body of an out slot that the caller may hand over empty.
TextBody& textOrNew(HText* out) {
  checkSlot(out, "text");
  if (out->impl == nullptr) impl::Txt_InitEmpty(out);
  return textOf(out);
}

// ===== 3. Numbers to text ===================================================

std::string fixed(double v, int precision) {
  std::array<char, 400> buf{};  // %.6f of the largest double fits in ~320 characters
  auto r = std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::fixed,
                         precision);
  if (r.ec != std::errc{}) return "NaN";
  return std::string(buf.data(), r.ptr);
}

std::string scientific(double v, int precision) {
  std::array<char, 64> buf{};
  auto r = std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::scientific,
                         precision);
  if (r.ec != std::errc{}) return "NaN";
  return std::string(buf.data(), r.ptr);
}

/// Drops trailing zeros after the point, and the point itself when nothing follows.
void trimFraction(std::string& s) {
  size_t point = s.find('.');
  if (point == std::string::npos) return;
  size_t exp = s.find_first_of("eE", point);
  std::string tail = exp == std::string::npos ? std::string() : s.substr(exp);
  std::string body = s.substr(0, exp);
  while (!body.empty() && body.back() == '0') body.pop_back();
  if (!body.empty() && body.back() == '.') body.pop_back();
  s = body + tail;
}

/// A negative value that rounds to zero prints as zero, without the sign.
void dropNegativeZero(std::string& s) {
  if (s.empty() || s[0] != '-') return;
  size_t exp = s.find_first_of("eE");
  std::string mantissa = s.substr(1, exp == std::string::npos ? std::string::npos : exp - 1);
  if (mantissa.find_first_not_of("0.") == std::string::npos) s.erase(0, 1);
}

// ===== 4. Text to numbers ===================================================

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

/// A plain decimal number: [+-] digits [. digits] [(e|E) [+-] digits], with
/// at least one digit in the mantissa. NaN, infinities and hex are refused.
bool isDecimal(const std::string& s) {
  size_t i = 0, n = s.size();
  if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
  size_t digits = 0;
  while (i < n && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
  if (i < n && s[i] == '.') {
    ++i;
    while (i < n && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < n && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
    size_t expDigits = 0;
    while (i < n && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++expDigits;
    if (expDigits == 0) return false;
  }
  return i == n;
}

/// The host's real-to-text conversion (shared with Txt_FromRealNew).
std::string formatReal(double v, int32_t before, int32_t after, bool exp, int32_t fill) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Inf" : "-Inf";

  std::string s;
  if (exp) {
    // Design choice: exponent notation with `after` digits, or up to 6 trimmed.
    s = scientific(v, after >= 0 ? std::min(after, 17) : 6);
    if (after < 0) trimFraction(s);
  } else if (after < 0) {
    s = fixed(v, 6);
    trimFraction(s);
  } else {
    s = fixed(v, std::min(after, 30));
  }
  dropNegativeZero(s);

  if (before > 0) {
    // Pad the integer digits to `before` with the fill character. A zero
    // fill goes between the sign and the digits; any other before the sign.
    const char padChar = (fill > 0 && fill < 0x80) ? static_cast<char>(fill) : ' ';
    const bool negative = !s.empty() && s[0] == '-';
    const size_t digitsStart = negative ? 1 : 0;
    size_t intEnd = s.find_first_of(".eE", digitsStart);
    if (intEnd == std::string::npos) intEnd = s.size();
    const size_t intDigits = intEnd - digitsStart;
    const size_t want = static_cast<size_t>(std::min(before, 64));
    if (intDigits < want) {
      std::string pad(want - intDigits, padChar);
      s.insert(padChar == '0' ? digitsStart : 0, pad);
    }
  }
  return s;
}

}  // namespace

namespace impl {

// ===== 2. Life cycle and plain string operations ============================

void Txt_InitEmpty(HText* t) {
  checkSlot(t, "text");
  if (t->impl != nullptr && state().registry.isLive(t->impl))
    fault("initialising a text slot that still holds a text");
  TextBody* b = state().registry.make<TextBody>();
  b->freeStanding = true;
  t->impl = handleOf<void>(b);
}

void Txt_Destroy(HText* t) {
  checkSlot(t, "text");
  if (t->impl == nullptr) return;
  TextBody& b = textOf(t);
  if (!b.freeStanding) fault("destroying a text that the host owns");
  state().registry.release(&b);
  t->impl = nullptr;
}

void Txt_SetCString(HText* t, const char* s) {
  if (s == nullptr) fault("null C string");
  textOf(t).s = s;
}

void Txt_CopyTo(const HText* src, HText* dst) {
  std::string copy = textOf(src).s;
  textOf(dst).s = std::move(copy);
}

int32_t Txt_Length(const HText* t) { return charCount(textOf(t).s); }

void Txt_Insert(HText* t, int32_t pos, const HText* other) {
  std::string piece = textOf(other).s;  // before the insert: `other` may be `t`
  std::string& s = textOf(t).s;
  s.insert(byteOffset(s, pos), piece);
}

void Txt_SubText(const HText* t, int32_t start, int32_t count, HText* out) {
  const std::string& s = textOf(t).s;
  std::string piece;
  if (count > 0) {
    size_t from = byteOffset(s, start);
    size_t to = byteOffset(s, static_cast<int32_t>(std::min<int64_t>(
                                    int64_t{std::max(start, 0)} + count, INT32_MAX)));
    piece = s.substr(from, to - from);
  }
  textOf(out).s = std::move(piece);
}

bool Txt_FindLast(const HText* t, int32_t ch, int32_t* pos) {
  const std::string& s = textOf(t).s;
  const std::string needle = encode(ch);
  size_t at = needle.empty() ? std::string::npos : s.rfind(needle);
  if (at == std::string::npos) {
    if (pos) *pos = -1;
    return false;
  }
  if (pos) *pos = charCount(s.substr(0, at));
  return true;
}

int32_t Txt_Compare(const HText* a, const HText* b) {
  int c = textOf(a).s.compare(textOf(b).s);  // std::string compares bytes as unsigned
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

void Txt_FromInt(int32_t v, HText* out) { textOf(out).s = std::to_string(v); }

void Txt_FromFloat(double v, int32_t before, int32_t after, bool exp, int32_t fill, HText* out) {
  // The layout arguments shape the text only in some combinations (the fill
  // only pads fixed widths): a trace shows what the caller asked for.
  if (state().options.trace) {
    record("Txt_FromFloat format " + std::to_string(before) + " " + std::to_string(after) + " " +
           std::to_string(exp ? 1 : 0) + " " + std::to_string(fill));
  }
  textOf(out).s = formatReal(v, before, after, exp, fill);
}

void Txt_FromRealNew(double v, HText* out) { textOrNew(out).s = formatReal(v, -1, -1, false, 0); }

void Txt_FromCStringNew(const char* s, HText* out) {
  if (s == nullptr) fault("null C string");
  textOrNew(out).s = s;
}

double Txt_ToFloat(const HText* t, int32_t* err) {
  const std::string& raw = textOf(t).s;
  size_t b = 0, e = raw.size();
  while (b < e && isBlank(raw[b])) ++b;
  while (e > b && isBlank(raw[e - 1])) --e;
  std::string s = raw.substr(b, e - b);
  double value = 0;
  bool ok = isDecimal(s);
  if (ok) {
    const char* first = s.data() + (s[0] == '+' ? 1 : 0);  // from_chars takes no '+'
    auto r = std::from_chars(first, s.data() + s.size(), value);
    ok = r.ec == std::errc{} && r.ptr == s.data() + s.size() && std::isfinite(value);
  }
  if (err) *err = ok ? 0 : 1;
  return ok ? value : 0.0;
}

int32_t Txt_GetCString(const HText* t, char* buf, int32_t size) {
  const std::string& s = textOf(t).s;
  if (buf != nullptr && size > 0) {
    size_t n = std::min(s.size(), static_cast<size_t>(size) - 1);
    s.copy(buf, n);
    buf[n] = '\0';
  }
  return static_cast<int32_t>(s.size());
}

}  // namespace impl
}  // namespace host
