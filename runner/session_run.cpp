// mvhost run: the session file read, the folders of a run, the module
// loaded, the session replayed, and the files it leaves behind.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "host/events.h"
#include "host/host.h"
#include "host/scenequery.h"
#include "host/views.h"
#include "session.h"
#include "session_internal.h"

namespace mvrun {

std::string defaultPrefsFolder() {
  std::filesystem::path base;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = std::filesystem::path(home) / ".local" / "share";
  } else {
    return "";
  }
  std::filesystem::path prefs = base / "mvhost" / "prefs";
  std::error_code ec;
  std::filesystem::create_directories(prefs, ec);
  return ec ? "" : prefs.string();
}

namespace {

/// The user's own preferences folder. When there is none, the host keeps
/// the defaults in a temporary folder removed at exit: `err` is told at once
/// that they will not be kept, and "" is answered.
std::string userPrefsFolder(std::ostream& err) {
  std::string folder = defaultPrefsFolder();
  if (folder.empty())
    err << "mvhost: neither XDG_DATA_HOME nor HOME gives a preferences folder that can be made: "
           "defaults set in this run will not be kept (--prefs DIR names a folder)\n";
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
  if (!prefsFolder.empty()) {
    std::filesystem::create_directories(prefsFolder, ec);
    if (ec) {
      err << "mvhost: cannot make the preferences folder " << prefsFolder << "\n";
      return 2;
    }
  }
  host::HostOptions options;
  // A host's preferences folder is a whole path: the defaults files go
  // beside it, which a bare relative name ("prefs") has no folder for.
  if (!prefsFolder.empty()) {
    const std::filesystem::path whole = std::filesystem::absolute(prefsFolder, ec);
    options.prefsFolder = ec ? prefsFolder : whole.string();
  }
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
  if (!drawnLast) host::Events(h).redraw();
  host::SceneQuery scene(h);
  const std::string meshes = scene.sceneObj();
  const std::filesystem::path dir(outDir);
  std::string error;
  bool written = scene.writeFile((dir / "scene.json").string(), scene.sceneJson(), &error) &&
                 scene.writeFile((dir / "scene.obj").string(), meshes, &error);
  if (written && h.activeView())
    written = host::views::renderPng(h.activeView(), h.document(), (dir / "view.png").string(), &error);
  if (failure) err << sessionPath << ": " << *failure << "\n";
  if (!written) err << "mvhost: " << error << "\n";
  h.deselectTool();
  h.unload();
  for (const std::string& e : h.errors()) err << "host error: " << e << "\n";
  if (failure) return 1;
  return (!written || !h.errors().empty()) ? 1 : 0;
}

}  // namespace

int runSessionFile(const std::string& sessionPath, const std::string& outDir, const std::string& modulePath,
                   const std::optional<std::string>& prefsFolder, std::ostream& out, std::ostream& err) {
  // The session is read and checked first: a bad one makes no folder,
  // neither the output nor the preferences.
  std::optional<std::vector<Command>> commands = readSessionFile(sessionPath, err);
  if (!commands) return 2;
  return runCommands(sessionPath, *commands, outDir, modulePath, prefsFolder ? *prefsFolder : userPrefsFolder(err),
                     out, err);
}

}  // namespace mvrun