// Serialised settings files: encoder, checked decoder, file I/O and the
// JSON dump. The byte layout is documented in serfile.h.
#include "files/serfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <set>

#include <nlohmann/json.hpp>

#include "files/wholefile.h"

namespace host {
namespace {

// The four magic bytes have no terminating zero, so sizeof kMagic is 4 and both the writer and
// decodeSerFile use it as the magic's length.
constexpr char kMagic[4] = {'H', 'S', 'F', '1'};
constexpr uint32_t kFormat = 1;

// These numbers are the kind bytes in the file. Writer::entry writes them and Decoder::value
// switches on them, so renumbering one makes existing files decode as another kind or fail as
// unknown.
enum class FileKind : uint8_t {
  None = 0,
  Bool = 1,
  Int = 2,
  Real = 3,
  Vector = 4,
  Text = 5,
  Container = 6,
  Link = 7,
  Priority = 8,
};

/// Smallest entry: key and kind with an empty payload.
constexpr size_t kMinEntrySize = 5;

// Every error path goes through here, so a caller that only wants the bool may pass null, as
// dumpSerFileJson does.
void setError(std::string* error, const std::string& message) {
  if (error) *error = message;
}

// ===== Encoding ================================================================

class Writer {
 public:
  // Writer keeps a reference to the caller's vector and only appends to it, so that vector must
  // outlive the Writer.
  explicit Writer(std::vector<uint8_t>& out) : out_(out) {}

  void u8(uint8_t v) { out_.push_back(v); }
  // The least significant byte goes first: 0x01020304 is written as 04 03 02 01, the order
  // Reader::u32 reassembles.
  void u32(uint32_t v) {
    for (int i = 0; i < 4; ++i) out_.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  // The value is stored as its two's-complement bits: -1 goes out as FF FF FF FF, and Reader::i32
  // casts it back to -1.
  void i32(int32_t v) { u32(static_cast<uint32_t>(v)); }
  // The bit pattern is copied rather than the number converted, so NaN and the infinities come
  // back exactly as written.
  void f64(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    for (int i = 0; i < 8; ++i) out_.push_back(static_cast<uint8_t>(bits >> (8 * i)));
  }
  void bytes(const void* p, size_t n) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    out_.insert(out_.end(), b, b + n);
  }

  // depth is the level of the container being written. encodeSerFile starts at 1 and each nesting
  // adds one, so with kSerMaxDepth 32 a 33rd level is refused, the same limit Decoder::container
  // applies. Entries go out in vector order, which the reader keeps.
  bool container(const Container& c, int depth, std::string* error) {
    if (depth > kSerMaxDepth) {
      setError(error, "containers nested deeper than " + std::to_string(kSerMaxDepth));
      return false;
    }
    i32(c.id);
    u32(static_cast<uint32_t>(c.entries.size()));
    for (const auto& [key, value] : c.entries) {
      i32(key);
      // When a nested container is refused, the bytes already written stay in the buffer;
      // encodeSerFile drops its local buffer, so the caller's output is unchanged.
      if (!entry(value, depth, error)) return false;
    }
    return true;
  }

 private:
  void kind(FileKind k) { u8(static_cast<uint8_t>(k)); }

  // Writes the kind byte and then its payload. None and link write only the kind byte, which is
  // why an entry is never shorter than five bytes.
  bool entry(const Value& value, int depth, std::string* error) {
    if (std::holds_alternative<std::monostate>(value)) {
      kind(FileKind::None);
    } else if (const bool* b = std::get_if<bool>(&value)) {
      kind(FileKind::Bool);
      u8(*b ? 1 : 0);
    } else if (const int32_t* i = std::get_if<int32_t>(&value)) {
      kind(FileKind::Int);
      i32(*i);
    } else if (const double* r = std::get_if<double>(&value)) {
      kind(FileKind::Real);
      f64(*r);
    } else if (const HVec3* v = std::get_if<HVec3>(&value)) {
      kind(FileKind::Vector);
      f64(v->x);
      f64(v->y);
      f64(v->z);
    } else if (const std::string* s = std::get_if<std::string>(&value)) {
      kind(FileKind::Text);
      u32(static_cast<uint32_t>(s->size()));
      bytes(s->data(), s->size());
    } else if (std::holds_alternative<LinkValue>(value)) {
      kind(FileKind::Link);
    } else if (const ContainerPtr* c = std::get_if<ContainerPtr>(&value)) {
      kind(FileKind::Container);
      // A null pointer is written as an empty container, so decoding always puts a non-null
      // ContainerPtr in its place.
      return container(*c ? **c : Container{}, depth + 1, error);
    } else if (const HPriority* p = std::get_if<HPriority>(&value)) {
      kind(FileKind::Priority);
      // Each element is written in order, matching the reads in the decoder's priority case.
      for (int32_t e : p->element) i32(e);
    }
    return true;
  }

  std::vector<uint8_t>& out_;
};

// ===== Decoding ================================================================

/// Reads from a byte range; every read checks what remains first.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}

  // p_ only advances after a read has checked what remains, so it never passes end_ and the
  // difference is never negative.
  size_t remaining() const { return static_cast<size_t>(end_ - p_); }
  bool atEnd() const { return p_ == end_; }

  bool u8(uint8_t& v) {
    if (remaining() < 1) return false;
    v = *p_++;
    return true;
  }
  // Example: the bytes 01 00 00 00 give 1. On failure p_ does not move and v keeps its old value.
  bool u32(uint32_t& v) {
    if (remaining() < 4) return false;
    v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t{p_[i]} << (8 * i);
    p_ += 4;
    return true;
  }
  bool i32(int32_t& v) {
    uint32_t u;
    if (!u32(u)) return false;
    v = static_cast<int32_t>(u);
    return true;
  }
  bool f64(double& v) {
    if (remaining() < 8) return false;
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits |= uint64_t{p_[i]} << (8 * i);
    p_ += 8;
    std::memcpy(&v, &bits, sizeof v);
    return true;
  }
  // n may be any u32 taken from the file. It is compared with what remains before assign runs, so
  // a huge length fails without allocating.
  bool bytes(std::string& out, size_t n) {
    if (remaining() < n) return false;
    out.assign(reinterpret_cast<const char*>(p_), n);
    p_ += n;
    return true;
  }

 private:
  const uint8_t* p_;
  const uint8_t* end_;
};

class Decoder {
 public:
  explicit Decoder(Reader& r) : r_(r) {}
  std::string error;

  // Fills c in place, so on failure c may hold some of its entries. This is why decodeSerFile
  // decodes into a local container and moves it out only on success.
  bool container(Container& c, int depth) {
    if (depth > kSerMaxDepth) return fail("containers nested deeper than " + std::to_string(kSerMaxDepth));
    uint32_t count = 0;
    if (!r_.i32(c.id) || !r_.u32(count)) return fail("truncated container header");
    // Each entry takes at least its key and kind: a larger count cannot be
    // honest, and must not drive an allocation.
    if (count > r_.remaining() / kMinEntrySize)
      return fail("entry count " + std::to_string(count) + " exceeds the file");
    // Worked example of the bound above: with 100 bytes left, count is at most 20, so reserve
    // never allocates more than 20 entries.
    c.entries.reserve(count);
    // Uniqueness is checked per container. A key used again inside a nested container is tracked
    // by that container's own set and is allowed.
    std::set<int32_t> seen;
    for (uint32_t i = 0; i < count; ++i) {
      int32_t key = 0;
      uint8_t kind = 0;
      if (!r_.i32(key) || !r_.u8(kind)) return fail("truncated entry");
      if (!seen.insert(key).second) return fail("key " + std::to_string(key) + " appears twice");
      Value v;
      // The raw byte is passed along so that a kind with no case can still be named in the error
      // message after the cast.
      if (!value(static_cast<FileKind>(kind), kind, v, depth)) return false;
      c.entries.emplace_back(key, std::move(v));
    }
    return true;
  }

 private:
  // Only the first message is kept. A failure deep inside a nested container is reported as it is,
  // not overwritten as the calls unwind.
  bool fail(const std::string& message) {
    if (error.empty()) error = message;
    return false;
  }

  // Reads exactly the payload Writer::entry wrote for each kind; none and link read nothing.
  bool value(FileKind kind, uint8_t raw, Value& v, int depth) {
    switch (kind) {
      case FileKind::None:
        v = std::monostate{};
        return true;
      case FileKind::Bool: {
        uint8_t b = 0;
        if (!r_.u8(b)) return fail("truncated bool");
        // Any byte other than 0 or 1 rejects the file rather than being read as true.
        if (b > 1) return fail("bool byte " + std::to_string(b));
        v = b == 1;
        return true;
      }
      case FileKind::Int: {
        int32_t i = 0;
        if (!r_.i32(i)) return fail("truncated int");
        v = i;
        return true;
      }
      case FileKind::Real: {
        double d = 0;
        if (!r_.f64(d)) return fail("truncated real");
        v = d;
        return true;
      }
      case FileKind::Vector: {
        HVec3 p{};
        if (!r_.f64(p.x) || !r_.f64(p.y) || !r_.f64(p.z)) return fail("truncated vector");
        v = p;
        return true;
      }
      case FileKind::Text: {
        uint32_t n = 0;
        std::string s;
        if (!r_.u32(n)) return fail("truncated text length");
        if (!r_.bytes(s, n)) return fail("text length " + std::to_string(n) + " exceeds the file");
        v = std::move(s);
        return true;
      }
      case FileKind::Container: {
        // The nested container is allocated before its entries are read straight into it. On
        // failure it is dropped and v is never assigned.
        auto nested = std::make_shared<Container>();
        if (!container(*nested, depth + 1)) return false;
        v = std::move(nested);
        return true;
      }
      case FileKind::Link:
        v = LinkValue{};
        return true;
      case FileKind::Priority: {
        HPriority p{};
        for (int32_t& e : p.element)
          if (!r_.i32(e)) return fail("truncated priority");
        v = p;
        return true;
      }
    }
    // Reached for a byte that matches no case, such as 9 or 255, since an out-of-range byte cast
    // to the enum matches no label.
    return fail("unknown kind " + std::to_string(raw));
  }

  Reader& r_;
};

// ===== File I/O ================================================================

/// The whole file at `fsPath`. Only a regular file is read: a folder, a
/// pipe or a device in its place is refused without being opened, and the
/// open itself never waits (a pipe swapped in after the test).
bool readBytes(const std::string& fsPath, std::vector<uint8_t>& out, std::string* error) {
  // The stat on the path refuses a folder, pipe or device before open could block on it.
  struct stat st {};
  if (::stat(fsPath.c_str(), &st) != 0) {
    setError(error, "no file " + fsPath);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    setError(error, "not a regular file: " + fsPath);
    return false;
  }
  // O_NONBLOCK keeps the open from waiting on a pipe put in place after the stat. O_NOCTTY keeps a
  // terminal from becoming the controlling one, and O_CLOEXEC keeps the descriptor out of child
  // processes.
  const int fd = ::open(fsPath.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    setError(error, "cannot open " + fsPath + ": " + std::strerror(errno));
    return false;
  }
  // The type is checked again on the opened descriptor, since the path may now name something
  // other than what stat saw.
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (!ok) setError(error, "not a regular file: " + fsPath);
  std::vector<uint8_t> bytes;
  uint8_t buf[65536];
  while (ok) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    // A read interrupted by a signal is retried, not reported.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      setError(error, "read error in " + fsPath + ": " + std::strerror(errno));
      ok = false;
    } else if (n == 0) {
      break;
    } else {
      bytes.insert(bytes.end(), buf, buf + n);
      // The size is checked after appending, so at most one buffer beyond the cap is read before
      // stopping. A file of exactly kSerMaxFileSize bytes is accepted.
      if (bytes.size() > kSerMaxFileSize) {
        setError(error, "file larger than " + std::to_string(kSerMaxFileSize) + " bytes");
        ok = false;
      }
    }
  }
  ::close(fd);
  // out changes only on success; on any failure the caller's vector keeps its content.
  if (ok) out = std::move(bytes);
  return ok;
}

// ===== JSON ====================================================================

using Json = nlohmann::ordered_json;

// JSON has no NaN or infinity, so these become the strings NaN, Inf and -Inf, while every finite
// value stays a number.
Json realJson(double d) {
  if (std::isnan(d)) return "NaN";
  if (std::isinf(d)) return d > 0 ? "Inf" : "-Inf";
  return d;
}

Json containerJson(const Container& c);

// Returns the value and sets kind to the name containerJson writes beside it. None and link both
// give JSON null and differ only in kind.
Json valueJson(const Value& value, const char*& kind) {
  if (const bool* b = std::get_if<bool>(&value)) {
    kind = "bool";
    return *b;
  }
  if (const int32_t* i = std::get_if<int32_t>(&value)) {
    kind = "int";
    return *i;
  }
  if (const double* r = std::get_if<double>(&value)) {
    kind = "real";
    return realJson(*r);
  }
  if (const HVec3* v = std::get_if<HVec3>(&value)) {
    kind = "vector";
    return Json::array({realJson(v->x), realJson(v->y), realJson(v->z)});
  }
  if (const std::string* s = std::get_if<std::string>(&value)) {
    kind = "text";
    return *s;
  }
  if (const ContainerPtr* c = std::get_if<ContainerPtr>(&value)) {
    kind = "container";
    // A null container is shown as an empty one, matching how Writer encodes it.
    return containerJson(*c ? **c : Container{});
  }
  if (std::holds_alternative<LinkValue>(value)) {
    kind = "link";
    return nullptr;
  }
  if (const HPriority* p = std::get_if<HPriority>(&value)) {
    kind = "priority";
    return Json::array({p->element[0], p->element[1], p->element[2], p->element[3]});
  }
  kind = "none";
  return nullptr;
}

// ordered_json keeps insertion order, so each entry prints key, kind and value in that order, and
// entries follow the container's order.
Json containerJson(const Container& c) {
  Json entries = Json::array();
  for (const auto& [key, value] : c.entries) {
    const char* kind = "none";
    Json v = valueJson(value, kind);
    Json e = Json::object();
    e["key"] = key;
    e["kind"] = kind;
    e["value"] = std::move(v);
    entries.push_back(std::move(e));
  }
  Json out = Json::object();
  out["id"] = c.id;
  out["entries"] = std::move(entries);
  return out;
}

}  // namespace

// Builds into a local buffer, so out changes only on success. The header order of magic, format
// and ident must match what decodeSerFile reads.
bool encodeSerFile(int32_t ident, const Container& c, std::vector<uint8_t>& out,
                   std::string* error) {
  std::vector<uint8_t> bytes;
  Writer w(bytes);
  w.bytes(kMagic, sizeof kMagic);
  w.u32(kFormat);
  w.i32(ident);
  if (!w.container(c, 1, error)) return false;
  out = std::move(bytes);
  return true;
}

// The header checks run in file order and stop at the first mismatch, each with its own message in
// error.
bool decodeSerFile(const std::vector<uint8_t>& bytes, int32_t ident, Container& out,
                   int32_t* identOut, std::string* error) {
  Reader r(bytes.data(), bytes.size());
  std::string magic;
  uint32_t format = 0;
  int32_t fileIdent = 0;
  if (!r.bytes(magic, sizeof kMagic) || std::memcmp(magic.data(), kMagic, sizeof kMagic) != 0) {
    setError(error, "bad magic");
    return false;
  }
  if (!r.u32(format) || format != kFormat) {
    setError(error, "unsupported format " + std::to_string(format));
    return false;
  }
  if (!r.i32(fileIdent)) {
    setError(error, "truncated header");
    return false;
  }
  // kSerAnyIdent skips the comparison; dumpSerFileJson uses it to show a file of any ident.
  if (ident != kSerAnyIdent && fileIdent != ident) {
    setError(error, "ident " + std::to_string(fileIdent) + ", expected " + std::to_string(ident));
    return false;
  }
  Container c;
  Decoder d(r);
  // The Decoder's first recorded message becomes the caller's error.
  if (!d.container(c, 1)) {
    setError(error, d.error);
    return false;
  }
  // Ensures the file holds exactly one container: any byte after it rejects the whole file.
  if (!r.atEnd()) {
    setError(error, std::to_string(r.remaining()) + " bytes after the container");
    return false;
  }
  out = std::move(c);
  if (identOut) *identOut = fileIdent;
  return true;
}

bool writeSerFile(const std::string& fsPath, int32_t ident, const Container& c,
                  std::string* error) {
  std::vector<uint8_t> bytes;
  if (!encodeSerFile(ident, c, bytes, error)) return false;
  // Anything but a regular file where a settings file belongs (or where a
  // link there leads) is replaced, as a damaged file is: only the host's
  // callers make these files.
  return writeWholeFile(fsPath, std::string(bytes.begin(), bytes.end()), error, SpecialTarget::Replace);
}

// Here the ident is only checked against the file; the ident found in the file is not handed back.
bool readSerFile(const std::string& fsPath, int32_t ident, Container& out, std::string* error) {
  std::vector<uint8_t> bytes;
  if (!readBytes(fsPath, bytes, error)) return false;
  return decodeSerFile(bytes, ident, out, nullptr, error);
}

// Errors are discarded, so any read or decode failure gives an empty string.
std::string dumpSerFileJson(const std::string& fsPath) {
  std::vector<uint8_t> bytes;
  Container c;
  int32_t ident = 0;
  if (!readBytes(fsPath, bytes, nullptr) || !decodeSerFile(bytes, kSerAnyIdent, c, &ident, nullptr))
    return {};
  Json out = Json::object();
  // The decoder accepts only kFormat, so this always equals the file's own format field.
  out["format"] = kFormat;
  out["ident"] = ident;
  out["settings"] = containerJson(c);
  // Texts are bytes from outside: invalid UTF-8 is replaced, not thrown on.
  return out.dump(2, ' ', false, Json::error_handler_t::replace);
}

}  // namespace host
