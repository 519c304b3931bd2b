// The host's serialised settings files (the tools' ".dat" defaults files).
//
// Byte layout, all numbers little-endian:
//
//   header     "HSF1"                    4 bytes of magic
//              u32 format                always 1
//              i32 ident                 chosen by the writer, checked by the reader
//   container  i32 own ID
//              u32 count                 number of entries
//              count x entry
//   entry      i32 key
//              u8  kind
//              payload, by kind:
//                0 none        nothing      (a value slot that holds no value)
//                1 bool        u8 0 or 1
//                2 int         i32
//                3 real        f64 (IEEE 754; NaN and infinities are kept)
//                4 vector      3 x f64 (x, y, z)
//                5 text        u32 byte length, then that many bytes of UTF-8
//                6 container   a nested container as above
//                7 link        nothing: a file holds no scene, links are written empty
//                8 priority    4 x i32 (the priority record)
//
// A file holds exactly one container and nothing after it. Entries keep
// the container's order, so the key order of a defaults file (999 last) is
// visible in the file.
//
// The reader treats a file as outside input: every length and count is
// checked against the bytes that remain, nesting is limited, keys must be
// unique within a container, and a truncated file, an unknown kind, a bool
// byte other than 0/1 or bytes after the container reject the file as a
// whole. A rejected file never yields a partial container.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core.h"

namespace host {

/// Passed as `ident` to accept any ident.
constexpr int32_t kSerAnyIdent = -1;
/// Deepest nesting of containers in a file (the top container is level 1).
constexpr int kSerMaxDepth = 32;
/// Largest file the reader accepts.
constexpr size_t kSerMaxFileSize = size_t{64} << 20;

/// Encodes a file; false (with `error`) only for a container nested deeper
/// than the reader would accept.
bool encodeSerFile(int32_t ident, const Container& c, std::vector<uint8_t>& out,
                   std::string* error);

/// Decodes a whole file. On success `out` (and `identOut` when given) hold
/// the file's content; on failure they are left as they were.
bool decodeSerFile(const std::vector<uint8_t>& bytes, int32_t ident, Container& out,
                   int32_t* identOut, std::string* error);

/// Writes the file in one piece: to a temporary sibling first, renamed over
/// `fsPath` once complete, so that a failed write never leaves a torn file
/// (writeWholeFile). A link to a regular file is written through. A pipe or
/// a device in the file's place, or a link there that loops, dangles or
/// leads to anything but a regular file, is a damaged file: that entry is
/// replaced by a regular file and what a link led to is left untouched. A
/// read-only file is a failed write.
bool writeSerFile(const std::string& fsPath, int32_t ident, const Container& c,
                  std::string* error);

/// Reads and decodes a file; `ident` is the expected ident or kSerAnyIdent.
/// Only a regular file is read; nothing waits on a pipe or a device.
bool readSerFile(const std::string& fsPath, int32_t ident, Container& out, std::string* error);

/// The file as JSON text (entries in file order), or empty when the file
/// cannot be read or is rejected.
std::string dumpSerFileJson(const std::string& fsPath);

}  // namespace host
