// The serialised settings file reader (the tools' defaults files) on
// arbitrary bytes.
//
// Besides "no sanitizer report", the reader's own promises are checked:
// a rejected file says why and leaves the output untouched; an accepted
// file encodes back to exactly the same bytes (the format has one spelling
// per content, NaN payloads included); the file reader and the JSON dump
// agree with the in-memory decoder; an ident mismatch rejects.
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "files/serfile.h"
#include "fuzz_common.h"

namespace {

std::string hex(const std::vector<uint8_t>& b) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < b.size() && i < 256; ++i) {
    s += digits[b[i] >> 4];
    s += digits[b[i] & 15];
  }
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> bytes(data, data + size);

  host::Container c;
  c.id = 123456;
  int32_t ident = 77;
  std::string error;
  const bool ok = host::decodeSerFile(bytes, host::kSerAnyIdent, c, &ident, &error);
  if (!ok) {
    MVFUZZ_CHECK(!error.empty(), "a rejected file must say why");
    MVFUZZ_CHECK(c.id == 123456 && c.entries.empty() && ident == 77,
                 "a rejected file must leave the output as it was");
  } else {
    std::vector<uint8_t> again;
    std::string encodeError;
    MVFUZZ_CHECK(host::encodeSerFile(ident, c, again, &encodeError), encodeError);
    MVFUZZ_CHECK(again == bytes, "re-encoded: " + hex(again) + "\ninput:      " + hex(bytes));

    // The expected ident passes, another one rejects.
    host::Container same;
    MVFUZZ_CHECK(host::decodeSerFile(bytes, ident, same, nullptr, nullptr), "own ident rejected");
    // Another ident: never the "any ident" wildcard (-1) and never an overflow.
    const int32_t foreign =
        (ident == INT32_MAX || ident + 1 == host::kSerAnyIdent) ? ident - 1 : ident + 1;
    host::Container other;
    MVFUZZ_CHECK(!host::decodeSerFile(bytes, foreign, other, nullptr, nullptr) && other.entries.empty(),
                 "a foreign ident was accepted");
  }

  // The same bytes through the file reader and the JSON dump.
  const std::filesystem::path file = mvfuzz::scratch() / "input.dat";
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  host::Container fromFile;
  std::string fileError;
  const bool fileOk = host::readSerFile(file.string(), host::kSerAnyIdent, fromFile, &fileError);
  MVFUZZ_CHECK(fileOk == ok, "readSerFile and decodeSerFile disagree: " + fileError);
  const std::string dumped = host::dumpSerFileJson(file.string());
  MVFUZZ_CHECK(dumped.empty() != ok, "the JSON dump disagrees with the decoder");
  return 0;
}
