// The free polygon tool driven by runner session lines in the test's own
// host (views, scenes, settings and pointer events as a session writes
// them), with the shape the lines made at hand.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "../../runner/session.h"
#include "support/freepoly_support.h"
#include "support/session_text.h"

namespace mvtest {

class FreePolySession : public FreePolyScene {
 protected:
  /// Plays the lines on this host; false (with a failure naming the line)
  /// when one was refused. The shapes there before are remembered for
  /// made().
  bool play(const std::string& lines) {
    before_ = polygons();
    if (const std::optional<std::string> error = Replay(host_, lines)) {
      ADD_FAILURE() << *error << "\n" << lines;
      return false;
    }
    return true;
  }
  /// The world points of the one shape the last play made; empty (with a
  /// failure) unless it made exactly one.
  std::vector<HVec3> made() {
    std::vector<HNode*> fresh;
    for (HNode* o : polygons())
      if (std::find(before_.begin(), before_.end(), o) == before_.end()) fresh.push_back(o);
    if (fresh.size() != 1) {
      ADD_FAILURE() << fresh.size() << " shapes made";
      return {};
    }
    return world(fresh.front());
  }

 private:
  std::vector<HNode*> before_;
};

}  // namespace mvtest
