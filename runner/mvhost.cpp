// mvhost: runs the module in the headless stand-in host.
//
//   mvhost run SESSION [--out DIR] [--prefs DIR] [--module PATH]
//                                   replay a session; write scene.json, scene.obj, view.png
//   mvhost tools [--module PATH]    load the module and list what registered
//   mvhost dat dump FILE            print a defaults file as JSON
//   mvhost --help                   the usage on stdout
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iomanip>
#include <iostream>
#include <optional>
#include <streambuf>
#include <string>
#include <vector>

#include "files/serfile.h"
#include "files/wholefile.h"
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

/// Standard output as an output like the files a run writes: every write
/// checked. A reader that leaves early (SIGPIPE is ignored, so the write
/// fails with EPIPE), a file at the file-size limit (SIGXFSZ is ignored:
/// EFBIG), a full disk or a closed descriptor is kept as the
/// first failure; what comes after it is dropped, so that the run goes on
/// to write its files, and finish() tells. Output goes out in blocks of
/// the size the C library gives a pipe, so that a reader sees the run's
/// lines as it goes, and one that leaves during the run is seen; a
/// terminal gets each output when it is made.
class StandardOutput : public std::streambuf {
 public:
  StandardOutput() { setp(buffer_, buffer_ + sizeof buffer_); }
  StandardOutput(const StandardOutput&) = delete;
  StandardOutput& operator=(const StandardOutput&) = delete;

  /// Writes what is held; the errno of the first failed write, or 0.
  int finish() {
    drain();
    return error_;
  }

 protected:
  int_type overflow(int_type ch) override {
    drain();
    if (!traits_type::eq_int_type(ch, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(ch);
      pbump(1);
    }
    return traits_type::not_eof(ch);
  }
  int sync() override {
    drain();
    return error_ == 0 ? 0 : -1;
  }

 private:
  void drain() {
    if (error_ == 0) error_ = host::writeEvery(STDOUT_FILENO, pbase(), static_cast<size_t>(pptr() - pbase()));
    setp(buffer_, buffer_ + sizeof buffer_);
  }

  char buffer_[4096];
  int error_ = 0;
};

/// The exit code of a call whose output went to `stdoutBuffer`: `code`,
/// or 1 (with why on stderr) when standard output did not take it all.
int finished(StandardOutput& stdoutBuffer, int code) {
  if (const int error = stdoutBuffer.finish()) {
    std::fprintf(stderr, "mvhost: cannot write standard output: %s\n", std::strerror(error));
    return code == 0 ? 1 : code;
  }
  return code;
}

/// A standard descriptor the caller closed (mvhost >&-) is held open on
/// /dev/null, so that no file the run opens takes its number: standard
/// output is held read-only, so that its writes fail as to a closed one.
void holdStandardDescriptors() {
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int held = ::open("/dev/null", fd == STDERR_FILENO ? O_WRONLY : O_RDONLY);
    if (held >= 0 && held != fd) {
      ::dup2(held, fd);
      ::close(held);
    }
  }
}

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

/// One row of the registrations table: ID, kind and icon in columns.
void row(std::ostream& out, const std::string& id, const char* kind, const char* icon, const std::string& name) {
  out << std::left << std::setw(9) << id << " " << std::setw(5) << kind << " " << std::setw(6) << icon << " " << name
      << "\n";
}

int listTools(const std::string& modulePath, std::ostream& out) {
  host::Host h;
  if (!h.open(modulePath)) {
    reportErrors(h);
    return 1;
  }
  host::StartResult r = h.start();
  out << "module " << modulePath << "\nstart " << r.start << ", resources " << r.resources << ", plug-ins "
      << r.plugins << "\n\n";
  row(out, "ID", "kind", "icon", "name");
  for (const host::Registration& reg : h.registrations()) {
    row(out, std::to_string(reg.pluginId), reg.type == host::Registration::Type::Tool ? "tool" : "tag",
        reg.hasIcon ? "yes" : "no", reg.name);
  }
  out << "\n" << h.registrations().size() << " registrations, " << h.iconIds().size() << " icons\n";
  for (const std::string& line : h.console()) out << "console: " << line << "\n";
  h.unload();
  bool failed = reportErrors(h);
  return (failed || r.plugins != 1) ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  // A reader of standard output that leaves early, or a standard output
  // that is a file at the file-size limit, makes a failed write (EPIPE,
  // EFBIG), told by name at the end, rather than the end of the process:
  // the first block of standard output goes out before any file is
  // written, so neither signal may be left as it comes until then.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  holdStandardDescriptors();
  StandardOutput stdoutBuffer;
  std::ostream out(&stdoutBuffer);
  if (::isatty(STDOUT_FILENO) == 1) out.setf(std::ios::unitbuf);
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return usage();
  // Asking for help (mvhost --help, mvhost run --help ...) makes nothing on disk.
  const auto isHelp = [](const std::string& a) { return a == "--help" || a == "-h" || a == "help"; };
  if (isHelp(args[0]) || (args.size() >= 2 && (args[1] == "--help" || args[1] == "-h"))) {
    out << kUsage;
    return finished(stdoutBuffer, 0);
  }
  if (args[0] == "run" && args.size() >= 2) {
    std::string outDir = ".", module = host::builtModulePath();
    std::optional<std::string> prefs;
    for (size_t i = 2; i < args.size(); ++i) {
      if (args[i] == "--out" && i + 1 < args.size()) {
        outDir = args[++i];
      } else if (args[i] == "--prefs" && i + 1 < args.size()) {
        prefs = args[++i];  // an empty one is refused by the run
      } else if (args[i] == "--module" && i + 1 < args.size()) {
        module = args[++i];
      } else {
        return usage();
      }
    }
    return finished(stdoutBuffer, mvrun::runSessionFile(args[1], outDir, module, prefs, out, std::cerr));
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
    return finished(stdoutBuffer, listTools(module, out));
  }
  if (args[0] == "dat" && args.size() == 3 && args[1] == "dump") {
    std::string json = host::dumpSerFileJson(args[2]);
    if (json.empty()) {
      std::fprintf(stderr, "mvhost: %s is not a readable defaults file\n", args[2].c_str());
      return 1;
    }
    out << json << "\n";
    return finished(stdoutBuffer, 0);
  }
  return usage();
}
