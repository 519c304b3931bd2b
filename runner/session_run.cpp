// mvhost run: the session file read, the folders of a run, the module
// loaded, the session replayed, and the files it leaves behind.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "files/folderpath.h"
#include "host/events.h"
#include "host/host.h"
#include "host/meshcheck.h"
#include "host/scenequery.h"
#include "host/views.h"
#include "session.h"
#include "session_internal.h"

namespace mvrun {

namespace {

/// The runner's preferences folder under a base folder named by an
/// environment variable, made when missing; "" with `why` (said of the
/// variable `name`: not set, empty, relative, or a folder that cannot be
/// made) when there is none. A relative base is ignored, as the XDG
/// convention asks of XDG_DATA_HOME, and for the same reason of HOME: it
/// would name a different folder from every folder a run starts in.
std::string prefsUnder(const char* name, const std::filesystem::path& tail, std::string& why) {
  const char* value = std::getenv(name);
  if (value == nullptr) {
    why = std::string(name) + " is not set";
    return "";
  }
  if (*value == '\0') {
    why = std::string(name) + " is empty";
    return "";
  }
  const std::filesystem::path base(value);
  if (!base.is_absolute()) {
    why = std::string(name) + " (" + value + ") is relative and is ignored";
    return "";
  }
  const std::string folder = host::wholeFolderPath((base / tail / "mvhost" / "prefs").string());
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec || !std::filesystem::is_directory(folder, ec)) {
    why = std::string(name) + " gives " + folder + ", which cannot be made" + (ec ? ": " + ec.message() : "");
    return "";
  }
  return folder;
}

/// defaultPrefsFolder, with why XDG_DATA_HOME gave none (`xdgWhy`) and,
/// when HOME was tried and gave none too, why (`homeWhy`).
std::string findPrefsFolder(std::string& xdgWhy, std::string& homeWhy) {
  std::string folder = prefsUnder("XDG_DATA_HOME", "", xdgWhy);
  if (folder.empty()) folder = prefsUnder("HOME", std::filesystem::path(".local") / "share", homeWhy);
  return folder;
}

}  // namespace

std::string defaultPrefsFolder() {
  std::string xdgWhy, homeWhy;
  return findPrefsFolder(xdgWhy, homeWhy);
}

namespace {

/// The user's own preferences folder. When XDG_DATA_HOME gives none, HOME
/// is tried, and `err` told why XDG_DATA_HOME was passed over when it was
/// set. When neither gives one, the host keeps the defaults in a temporary
/// folder removed at exit: `err` is told at once why, and that they will
/// not be kept, and "" is answered.
std::string userPrefsFolder(std::ostream& err) {
  std::string xdgWhy, homeWhy;
  const std::string folder = findPrefsFolder(xdgWhy, homeWhy);
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (folder.empty()) {
    err << "mvhost: no preferences folder (" << xdgWhy << "; " << homeWhy
        << "): defaults set in this run will not be kept (--prefs DIR names a folder)\n";
  } else if (xdg != nullptr && *xdg != '\0' && !xdgWhy.empty()) {
    err << "mvhost: " << xdgWhy << ": the preferences folder is " << folder << ", under HOME\n";
  }
  return folder;
}

}  // namespace

std::optional<std::vector<Command>> readSessionFile(const std::string& sessionPath, std::ostream& err) {
  // A folder opens as a stream that reads nothing: it would run as an
  // empty session.
  std::error_code ec;
  const bool folder = std::filesystem::is_directory(sessionPath, ec);
  std::ifstream f;
  if (!folder) f.open(sessionPath, std::ios::binary);
  // Read no further than past the bound, so that an endless stream
  // (/dev/zero) or a huge file is refused rather than read whole.
  std::string text;
  char chunk[1 << 16];
  while (f && text.size() <= kMaxSessionBytes) {
    f.read(chunk, sizeof chunk);
    text.append(chunk, static_cast<size_t>(f.gcount()));
  }
  const bool tooLarge = text.size() > kMaxSessionBytes;
  if (folder || !f.is_open() || f.bad() || tooLarge) {
    err << "mvhost: cannot read the session " << sessionPath << (folder ? ": it is a folder" : "");
    if (tooLarge) err << ": it is larger than " << (kMaxSessionBytes >> 20) << " MiB";
    err << "\n";
    return std::nullopt;
  }
  ParseResult parsed = parseSession(text);
  if (parsed.error) {
    err << sessionPath << ": " << *parsed.error << "\n";
    return std::nullopt;
  }
  return std::move(parsed.commands);
}

namespace {

/// The run of a parsed session (runSessionFile after the reading).
int runCommands(const std::string& sessionPath, const std::vector<Command>& commands, const std::string& outDir,
                const std::string& modulePath, const std::string& prefsFolder, std::ostream& out, std::ostream& err) {
  std::error_code ec;
  std::filesystem::create_directories(outDir, ec);
  if (ec) {
    err << "mvhost: cannot make the folder " << outDir << "\n";
    return 2;
  }
  // A host's preferences folder always exists; the tools' defaults files
  // go beside it, so without it "Set As Default" would have nowhere to save.
  // It is named once, whole and with ".." worked out as the host works it
  // out, and that one name is both made here and given to the host: the
  // system would take "link/.." to the link target's parent, and the
  // folder made would not be the one the host uses.
  const std::string prefs = host::wholeFolderPath(prefsFolder);
  if (!prefs.empty()) {
    std::filesystem::create_directories(prefs, ec);
    if (ec || !std::filesystem::is_directory(prefs, ec)) {
      err << "mvhost: cannot make the preferences folder " << prefsFolder << "\n";
      return 2;
    }
  }
  host::HostOptions options;
  options.prefsFolder = prefs;
  // The session stands for a document saved next to it: relative paths it
  // names (a relief's image) are found beside the session file.
  options.documentFolder = std::filesystem::absolute(sessionPath, ec).parent_path().string();
  host::Host h(options);
  if (!h.load(modulePath)) {
    for (const std::string& e : h.errors()) err << "host error: " << e << "\n";
    err << "mvhost: the module did not start\n";
    return 1;
  }
  RunOptions ro;
  ro.outDir = outDir;
  bool drawnLast = false;
  std::optional<std::string> failure = detail::replay(h, commands, ro, out, true, drawnLast);
  // The scene as a user last sees it, evaluated before anything is written:
  // drawn, and every generator's mesh built (scene.obj is those meshes), so
  // that the warnings of that pass (a relief whose image is missing) are in
  // scene.json's console. A session that ends with a render has drawn it
  // already: that is the last pass, as with the same session without it.
  // That pass is checked as every line is: a mesh it broke (a tool's or a
  // tag's draw) or a host error it raised fails the run. After a host error
  // the run fails already, and a mesh broken then would only be named twice.
  const size_t errorsBefore = h.errors().size();
  if (!drawnLast) host::Events(h).redraw();
  if (errorsBefore == 0) host::checkMeshes(h);
  if (!failure && h.errors().size() > errorsBefore)
    failure = "the draw pass after the last line: host error: " + h.errors()[errorsBefore];
  host::SceneQuery scene(h);
  const std::string meshes = scene.sceneObj();
  const std::filesystem::path dir(outDir);
  // Each file is written whatever became of the one before: a pipe whose
  // reader left, or a full disk, costs that file only.
  std::vector<std::string> unwritten;
  const auto write = [&](const std::function<bool(std::string*)>& writer) {
    std::string error;
    if (!writer(&error)) unwritten.push_back(error);
  };
  write([&](std::string* e) { return scene.writeFile((dir / "scene.json").string(), scene.sceneJson(), e); });
  write([&](std::string* e) { return scene.writeFile((dir / "scene.obj").string(), meshes, e); });
  if (HView* v = h.activeView())
    write([&](std::string* e) { return host::views::renderPng(v, h.document(), (dir / "view.png").string(), e); });
  if (failure) err << sessionPath << ": " << *failure << "\n";
  for (const std::string& error : unwritten) err << "mvhost: " << error << "\n";
  h.deselectTool();
  h.unload();
  for (const std::string& e : h.errors()) err << "host error: " << e << "\n";
  if (failure) return 1;
  return (!unwritten.empty() || !h.errors().empty()) ? 1 : 0;
}

}  // namespace

int runSessionFile(const std::string& sessionPath, const std::string& outDir, const std::string& modulePath,
                   const std::optional<std::string>& prefsFolder, std::ostream& out, std::ostream& err) {
  // An empty name is no folder: the host would keep the defaults in a
  // temporary one, and "Set As Default" would say they were saved.
  if (prefsFolder && prefsFolder->empty()) {
    err << "mvhost: --prefs needs a folder: an empty name would keep no defaults\n";
    return 2;
  }
  // The session is read and checked first: a bad one makes no folder,
  // neither the output nor the preferences.
  std::optional<std::vector<Command>> commands = readSessionFile(sessionPath, err);
  if (!commands) return 2;
  return runCommands(sessionPath, *commands, outDir, modulePath, prefsFolder ? *prefsFolder : userPrefsFolder(err),
                     out, err);
}

}  // namespace mvrun