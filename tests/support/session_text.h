// Session text for tests that drive a loaded host through the runner's
// language: points written as its commands take them, and text replayed
// against a host.
#pragma once

#include <cstdio>
#include <optional>
#include <sstream>
#include <string>

#include "../../runner/session.h"
#include "host/host.h"
#include "hostapi/abi.h"

namespace mvtest {

/// A point as the session's mouse commands take it: "@x,y,z", every digit
/// kept.
inline std::string At(const HVec3& p) {
  char text[128];
  std::snprintf(text, sizeof text, "@%.17g,%.17g,%.17g", p.x, p.y, p.z);
  return text;
}

/// A point as the view and scene commands take it: "x y z".
inline std::string Words(const HVec3& p) {
  char text[128];
  std::snprintf(text, sizeof text, "%.17g %.17g %.17g", p.x, p.y, p.z);
  return text;
}

/// Runs session text against the host; the failure (of the parse or of a
/// line), if any. What the lines print is dropped.
inline std::optional<std::string> Replay(host::Host& h, const std::string& text, const mvrun::RunOptions& options = {}) {
  const mvrun::ParseResult r = mvrun::parseSession(text);
  if (r.error) return r.error;
  std::ostringstream out;
  return mvrun::runSession(h, r.commands, options, out);
}

}  // namespace mvtest
