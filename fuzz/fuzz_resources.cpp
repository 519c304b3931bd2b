// The resource loader (string table and descriptions) on arbitrary files.
//
// The loader reads a folder, so each input is written out as one: the
// input is split at lines "%%% NAME"; the part before the first such line
// becomes strings.json, each later part descriptions/NAME.json (NAME keeps
// only letters, digits and '_', so includes by file stem can be found).
// Without any "%%%" line there are no descriptions; "%%% -" before the
// first part leaves strings.json out.
//
// Checked: a failed load says why and leaves the output empty; a
// successful one has a string table and descriptions whose parameters all
// carry a type and unique IDs, and the defaults of each description can be
// written into a container.
#include <cstdint>
#include <fstream>
#include <set>
#include <string>

#include "files/resources.h"
#include "fuzz_common.h"

namespace fs = std::filesystem;

namespace {

std::string cleanName(const std::string& raw) {
  std::string s;
  for (char ch : raw)
    if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_') s += ch;
  return s.substr(0, 40);
}

void writeFile(const fs::path& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const fs::path res = mvfuzz::scratch() / "res";
  std::error_code ec;
  fs::remove_all(res, ec);
  fs::create_directories(res / "descriptions");

  // Split into parts at "%%% NAME" lines.
  std::string current;
  std::string currentName;  // "" for strings.json
  bool first = true;
  bool stringsWanted = true;
  int unnamed = 0;
  auto flush = [&]() {
    if (first) {
      if (stringsWanted) writeFile(res / "strings.json", current);
    } else {
      std::string name = cleanName(currentName);
      if (name.empty()) name = "d" + std::to_string(unnamed++);
      writeFile(res / "descriptions" / (name + ".json"), current);
    }
    first = false;
    current.clear();
  };
  size_t pos = 0;
  while (pos <= input.size()) {
    size_t end = input.find('\n', pos);
    if (end == std::string::npos) end = input.size();
    const std::string line = input.substr(pos, end - pos);
    if (line.rfind("%%% ", 0) == 0) {
      if (first && current.empty() && line == "%%% -") stringsWanted = false;
      flush();
      currentName = line.substr(4);
    } else {
      current += line;
      if (end < input.size()) current += '\n';
    }
    pos = end + 1;
  }
  flush();

  host::Resources out;
  out.strings[1] = "stale";
  std::string error;
  if (!host::loadResources(res.string(), out, &error)) {
    MVFUZZ_CHECK(!error.empty(), "a failed load must say why");
    MVFUZZ_CHECK(!out.loaded && out.strings.empty() && out.descriptions.empty(),
                 "a failed load left resources behind");
    return 0;
  }
  MVFUZZ_CHECK(out.loaded, "a successful load is not marked loaded");
  for (const auto& [symbol, params] : out.descriptions) {
    MVFUZZ_CHECK(!symbol.empty(), "a description without a symbol");
    std::set<int32_t> ids;
    for (const host::DescParam& p : params) {
      MVFUZZ_CHECK(ids.insert(p.id).second, symbol + ": parameter " + std::to_string(p.id) + " twice");
      const host::Value* type = p.settings.find(host::desckey::Type);
      MVFUZZ_CHECK(type && std::holds_alternative<std::string>(*type),
                   symbol + ": parameter " + std::to_string(p.id) + " has no type");
    }
    host::Container defaults;
    host::appendDescriptionDefaults(params, defaults);
    MVFUZZ_CHECK(defaults.entries.size() <= params.size(), symbol + ": more defaults than parameters");
  }
  return 0;
}
