// The host's function table: one complete table for a run of a given API version.
#pragma once

#include "hostapi/abi.h"

namespace host {

/// A complete function table for a run with the given API version.
HHostTable makeTable(int32_t apiVersion);

}  // namespace host
