// mvhost: runs the module in the headless stand-in host.
//
//   mvhost run SESSION [--out DIR] [--prefs DIR] [--module PATH]
//                                   replay a session; write scene.json, scene.obj, view.png
//   mvhost tools [--module PATH]    load the module and list what registered
//   mvhost dat dump FILE            print a defaults file as JSON
//   mvhost --help                   the usage on stdout
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "files/serfile.h"
#include "host/host.h"
#include "session.h"

namespace {

const char* const kUsage =
      "usage:\n"
      "  mvhost run SESSION [--out DIR] [--prefs DIR] [--module PATH]\n"
      "                                 replay a session, write scene.json, scene.obj, view.png\n"
      "  mvhost tools [--module PATH]   load the module and list its registrations\n"
      "  mvhost dat dump FILE           print a defaults file as JSON\n"
      "  mvhost --help                  this text\n";

/// A call the runner does not understand: the usage on stderr.
int usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

/// Prints the host errors of a run to stderr; answers whether there were any.
bool reportErrors(const host::Host& h) {
  for (const std::string& e : h.errors()) std::fprintf(stderr, "host error: %s\n", e.c_str());
  return !h.errors().empty();
}

int listTools(const std::string& modulePath) {
  host::Host h;
  if (!h.open(modulePath)) {
    reportErrors(h);
    return 1;
  }
  host::StartResult r = h.start();
  std::printf("module %s\nstart %d, resources %d, plug-ins %d\n\n", modulePath.c_str(), r.start,
              r.resources, r.plugins);
  std::printf("%-9s %-5s %-6s %s\n", "ID", "kind", "icon", "name");
  for (const host::Registration& reg : h.registrations()) {
    std::printf("%-9d %-5s %-6s %s\n", reg.pluginId,
                reg.type == host::Registration::Type::Tool ? "tool" : "tag",
                reg.hasIcon ? "yes" : "no", reg.name.c_str());
  }
  std::printf("\n%zu registrations, %zu icons\n", h.registrations().size(), h.iconIds().size());
  for (const std::string& line : h.console()) std::printf("console: %s\n", line.c_str());
  h.unload();
  bool failed = reportErrors(h);
  return (failed || r.plugins != 1) ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return usage();
  // Asking for help (mvhost --help, mvhost run --help ...) makes nothing on disk.
  const auto isHelp = [](const std::string& a) { return a == "--help" || a == "-h" || a == "help"; };
  if (isHelp(args[0]) || (args.size() >= 2 && (args[1] == "--help" || args[1] == "-h"))) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (args[0] == "run" && args.size() >= 2) {
    std::string out = ".", module = host::builtModulePath();
    std::optional<std::string> prefs;
    for (size_t i = 2; i < args.size(); ++i) {
      if (args[i] == "--out" && i + 1 < args.size()) {
        out = args[++i];
      } else if (args[i] == "--prefs" && i + 1 < args.size()) {
        prefs = args[++i];  // an empty one is refused by the run
      } else if (args[i] == "--module" && i + 1 < args.size()) {
        module = args[++i];
      } else {
        return usage();
      }
    }
    return mvrun::runSessionFile(args[1], out, module, prefs, std::cout, std::cerr);
  }
  if (args[0] == "tools") {
    std::string module = host::builtModulePath();
    for (size_t i = 1; i < args.size(); ++i) {
      if (args[i] == "--module" && i + 1 < args.size()) {
        module = args[++i];
      } else {
        return usage();
      }
    }
    return listTools(module);
  }
  if (args[0] == "dat" && args.size() == 3 && args[1] == "dump") {
    std::string json = host::dumpSerFileJson(args[2]);
    if (json.empty()) {
      std::fprintf(stderr, "mvhost: %s is not a readable defaults file\n", args[2].c_str());
      return 1;
    }
    std::cout << json << "\n";
    return 0;
  }
  return usage();
}
