// Timing every host operation the module calls: the host's function table
// (and every library the module looks up) is patched, before the module
// loads, with trampolines that time the outermost host call and put it into
// one of three buckets: the snap library, the view facility, everything else.
// What is left of an event's time is the module's own share.
#pragma once

#include <cstdint>
#include <string>

#include "hostapi/abi.h"

namespace mvbench {

/// Points the host's table at timed copies of its facilities and of the
/// libraries it hands out. Call before the module loads; each later call
/// (for a new host) replaces the previous instrumentation.
void InstrumentTable(const HHostTable* table);

/// Per-event shares in µs, the timing's own cost taken off.
struct Shares {
  double total = 0;   ///< the whole event
  double snap = 0;    ///< the host's snap library (Snap_Init, Snap_SnapPoint ...)
  double view = 0;    ///< the host's view facility (projection, the draw list)
  double host = 0;    ///< every other host operation
  double module = 0;  ///< the rest: the module's own code and the host's dispatch around it
  double calls = 0;   ///< host operations per event
  double snapCalls = 0;
  double snapHits = 0;     ///< Snap_SnapPoint calls that found a target
  double timingCost = 0;   ///< what the clock reads cost per event (already taken off)
};

/// Times a run of events: start() clears the buckets, stop(n) answers the
/// shares per event over the n events since start().
class ShareTimer {
 public:
  void start();
  Shares stop(int64_t events) const;

 private:
  uint64_t start_ = 0;
};

/// Prints the most expensive host operations since the last start(), per
/// event, to stderr (MVBENCH_HOVER_OPS=1).
void PrintHostOps(const std::string& title, int64_t events);
bool HostOpsWanted();

}  // namespace mvbench
