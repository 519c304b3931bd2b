// Serialised files as the module sees them: open for reading (the whole
// file is read and checked at open), or for writing (the container is kept
// and the file is written in one piece at close). Layout: files/serfile.h.
#include <cmath>
#include <filesystem>
#include <optional>
#include <system_error>

#include "files/serfile.h"
#include "table/impl.h"

namespace host {
namespace {

constexpr int32_t kModeRead = 1;
constexpr int32_t kModeWrite = 2;

struct SerFileBody : HostObj {
  SerFileBody() : HostObj(Kind::SerFile) {}
  enum class State { Closed, Reading, Writing };
  State st = State::Closed;
  int32_t ident = 0;
  std::string hostPath;
  /// Reading: the file's container until it is read. Writing: the container
  /// to write at close, once the module wrote it.
  std::optional<Container> data;
};

SerFileBody& serOf(const HSerFile* f) { return *as<SerFileBody>(f, Kind::SerFile, "file"); }

/// A non-finite real must never reach a file (the module checks its values
/// before it saves them); the host reports one but still writes the file.
void reportNonFinite(const Container& c, const std::string& where) {
  for (const auto& [key, value] : c.entries) {
    const std::string at = where + std::to_string(key);
    bool bad = false;
    if (const double* r = std::get_if<double>(&value)) bad = !std::isfinite(*r);
    if (const HVec3* v = std::get_if<HVec3>(&value))
      bad = !std::isfinite(v->x) || !std::isfinite(v->y) || !std::isfinite(v->z);
    if (bad) hostError("Ser_WriteSettings: non-finite value under key " + at);
    if (const ContainerPtr* nested = std::get_if<ContainerPtr>(&value); nested && *nested)
      reportNonFinite(**nested, at + "/");
  }
}

/// Closes the file; for a file open for writing, writes it. True when
/// everything was written without error.
bool closeFile(SerFileBody& f) {
  const SerFileBody::State was = f.st;
  std::optional<Container> data = std::move(f.data);
  f.st = SerFileBody::State::Closed;
  f.data.reset();
  if (was == SerFileBody::State::Closed) return false;
  if (was == SerFileBody::State::Reading) return true;
  if (!data) {
    // Opened for writing, closed without a container: the file is left alone.
    record("Ser_Close: nothing written to " + f.hostPath);
    return true;
  }
  std::string error;
  if (!writeSerFile(toFsPath(f.hostPath), f.ident, *data, &error)) {
    record("Ser_Close: " + error);
    return false;
  }
  return true;
}

}  // namespace

namespace impl {

HSerFile* Ser_New() {
  SerFileBody* f = state().registry.make<SerFileBody>();
  f->freeStanding = true;
  return handleOf<HSerFile>(f);
}

void Ser_Free(HSerFile** f) {
  checkSlot(f, "file");
  if (*f == nullptr) return;
  SerFileBody& body = serOf(*f);
  if (body.st != SerFileBody::State::Closed) {
    record("Ser_Free: closing " + body.hostPath + " on free");
    closeFile(body);
  }
  state().registry.release(&body);
  *f = nullptr;
}

bool Ser_Open(HSerFile* f, int32_t ident, const HPath* path, int32_t mode, int32_t errmode) {
  SerFileBody& body = serOf(f);
  const std::string hostPath = pathOf(path).s;
  record("Ser_Open " + hostPath + " mode " + std::to_string(mode) + " errmode " +
         std::to_string(errmode));
  if (body.st != SerFileBody::State::Closed) fault("opening a file that is already open");
  const std::string fsPath = toFsPath(hostPath);
  if (fsPath.empty()) return false;

  if (mode == kModeRead) {
    std::error_code ec;
    const bool exists = std::filesystem::exists(fsPath, ec);
    Container c;
    std::string error;
    if (!readSerFile(fsPath, ident, c, &error)) {
      // A missing file is the ordinary first run; a rejected one is worth a line.
      if (exists) record("Ser_Open: rejected " + hostPath + ": " + error);
      return false;
    }
    body.st = SerFileBody::State::Reading;
    body.data = std::move(c);
  } else if (mode == kModeWrite) {
    // The file is written at close; here only check that it can be.
    std::error_code ec;
    const std::filesystem::path p(fsPath);
    const std::filesystem::path folder = p.has_parent_path() ? p.parent_path() : ".";
    // A folder in the file's own place is refused; a link there is no
    // folder, whatever it leads to: a link that leads to no regular file is
    // a damaged file, replaced at close (writeSerFile).
    if (!std::filesystem::is_directory(folder, ec) ||
        std::filesystem::is_directory(std::filesystem::symlink_status(p, ec)))
      return false;
    body.st = SerFileBody::State::Writing;
    body.data.reset();
  } else {
    fault("unknown file mode " + std::to_string(mode));
  }
  body.ident = ident;
  body.hostPath = hostPath;
  return true;
}

bool Ser_ReadSettings(HSerFile* f, HSettings* s, int32_t) {
  SerFileBody& body = serOf(f);
  SettingsBody& out = settingsOf(s);
  if (body.st != SerFileBody::State::Reading || !body.data) {
    out.c = Container{};
    return false;
  }
  out.c = std::move(*body.data);  // the file holds one container
  body.data.reset();
  return true;
}

bool Ser_WriteSettings(HSerFile* f, const HSettings* s) {
  SerFileBody& body = serOf(f);
  const Container& c = settingsOf(s).c;
  if (body.st != SerFileBody::State::Writing) return false;
  if (body.data) {
    record("Ser_WriteSettings: " + body.hostPath + " already holds its container");
    return false;
  }
  reportNonFinite(c, "");
  body.data = c.clone();
  return true;
}

bool Ser_Close(HSerFile* f) { return closeFile(serOf(f)); }

}  // namespace impl
}  // namespace host
