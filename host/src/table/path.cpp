// Paths and file tests. A path keeps the host form (backslash separated);
// file operations map it to the file system at the boundary.
#include <filesystem>
#include <system_error>

#include "table/impl.h"

namespace host::impl {

namespace {

/// Host folder kind of the preferences folder.
constexpr int32_t kPrefsFolder = 1;

PathBody& pathOrNew(HPath* out) {
  checkSlot(out, "path");
  if (out->impl == nullptr) Path_InitEmpty(out);
  return pathOf(out);
}

}  // namespace

void Path_InitEmpty(HPath* p) {
  checkSlot(p, "path");
  if (p->impl != nullptr && state().registry.isLive(p->impl))
    fault("initialising a path slot that still holds a path");
  PathBody* b = state().registry.make<PathBody>();
  b->freeStanding = true;
  p->impl = handleOf<void>(b);
}

void Path_Destroy(HPath* p) {
  checkSlot(p, "path");
  if (p->impl == nullptr) return;
  PathBody& b = pathOf(p);
  if (!b.freeStanding) fault("destroying a path that the host owns");
  state().registry.release(&b);
  p->impl = nullptr;
}

void Path_SetText(HPath* p, const HText* t) {
  std::string text = textOf(t).s;
  pathOf(p).s = std::move(text);
}

void Path_GetText(const HPath* p, HText* out) {
  std::string text = pathOf(p).s;
  textOf(out).s = std::move(text);
}

void Path_Copy(HPath* dst, const HPath* src) {
  std::string text = pathOf(src).s;
  pathOf(dst).s = std::move(text);
}

void Path_Join(HPath* p, const char* name) {
  if (name == nullptr) fault("null path name");
  std::string& s = pathOf(p).s;
  std::string piece = name;
  if (piece.empty()) return;
  if (s.empty()) {
    s = piece;
    return;
  }
  // Exactly one separator between the parts, whichever side brings it.
  const bool endsWith = s.back() == '\\';
  const bool startsWith = piece.front() == '\\';
  if (endsWith && startsWith) {
    piece.erase(0, 1);
  } else if (!endsWith && !startsWith) {
    s += '\\';
  }
  s += piece;
}

void Path_HostFolder(int32_t kind, HPath* out) {
  PathBody& b = pathOrNew(out);
  if (kind == kPrefsFolder) {
    b.s = toHostPath(state().prefsFolder);
    return;
  }
  // Other host folders have no meaning in the stand-in host.
  record("Path_HostFolder " + std::to_string(kind));
  b.s.clear();
}

bool File_Exists(const HPath* p, bool folder) {
  const std::string& s = pathOf(p).s;
  if (s.empty()) return false;
  std::error_code ec;
  const std::filesystem::path fs = toFsPath(s);
  return folder ? std::filesystem::is_directory(fs, ec) : std::filesystem::is_regular_file(fs, ec);
}

bool File_MakeFolder(const HPath* p) {
  const std::string& s = pathOf(p).s;
  if (s.empty()) return false;
  std::error_code ec;
  const std::filesystem::path fs = toFsPath(s);
  std::filesystem::create_directory(fs, ec);  // one level: a missing parent fails
  return std::filesystem::is_directory(fs, ec);
}

}  // namespace host::impl
