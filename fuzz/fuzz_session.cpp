// The runner's session parser on arbitrary text.
//
// Checked: a failed parse names its line and keeps no commands; a
// successful one keeps only named commands in line order with the points
// its mouse commands need, every coordinate finite; and writing the parsed
// commands back out as text parses to the same commands (comments and
// spacing are the only things the parser drops).
#include <cmath>
#include <cstdint>
#include <string>

#include "fuzz_common.h"
#include "../runner/session.h"  // host/src has a session.h of its own

namespace {

std::string text(const mvrun::Command& c) {
  std::string s = c.name;
  for (const std::string& w : c.words) s += " " + w;
  return s;
}

bool samePoint(const mvrun::Point& a, const mvrun::Point& b) {
  return a.world == b.world && a.x == b.x && a.y == b.y && a.z == b.z;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const mvrun::ParseResult r = mvrun::parseSession(input);
  if (r.error) {
    MVFUZZ_CHECK(r.commands.empty(), "a failed parse kept commands");
    MVFUZZ_CHECK(r.error->rfind("line ", 0) == 0, "the error names no line: " + *r.error);
    return 0;
  }

  std::string rewritten;
  int lastLine = 0;
  for (const mvrun::Command& c : r.commands) {
    MVFUZZ_CHECK(!c.name.empty() && c.line > lastLine, "command out of order: " + text(c));
    lastLine = c.line;
    const bool mouse = c.name == "hover" || c.name == "click" || c.name == "press" || c.name == "drag";
    if (mouse)
      MVFUZZ_CHECK(c.points.size() == (c.name == "drag" ? 2u : 1u), "points missing: " + text(c));
    for (const mvrun::Point& p : c.points)
      MVFUZZ_CHECK(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z),
                   "a point is not finite: " + text(c));
    MVFUZZ_CHECK(c.steps >= 1, "a drag of no steps: " + text(c));
    rewritten += text(c) + "\n";
  }

  const mvrun::ParseResult again = mvrun::parseSession(rewritten);
  MVFUZZ_CHECK(!again.error, "the rewritten session does not parse: " + again.error.value_or("") + "\n" + rewritten);
  MVFUZZ_CHECK(again.commands.size() == r.commands.size(), "the rewritten session differs:\n" + rewritten);
  for (size_t i = 0; i < r.commands.size(); ++i) {
    const mvrun::Command& a = r.commands[i];
    const mvrun::Command& b = again.commands[i];
    bool same = a.name == b.name && a.words == b.words && a.steps == b.steps && a.points.size() == b.points.size();
    for (size_t k = 0; same && k < a.points.size(); ++k) same = samePoint(a.points[k], b.points[k]);
    MVFUZZ_CHECK(same, "command changed by rewriting: " + text(a) + " / " + text(b));
  }
  return 0;
}
