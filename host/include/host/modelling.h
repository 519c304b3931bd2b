// What tests and the runner read about the host's modelling commands.
#pragma once

#include <cstdint>
#include <optional>

#include "hostapi/abi.h"

namespace host {

/// The boolean type (0 union, 1 subtraction) when `o` is the result of a
/// boolean object made editable whose meshes were joined without being
/// intersected (the stand-in host evaluates booleans only that far); empty
/// for every other object.
std::optional<int32_t> approximateBoolean(HNode* o);

}  // namespace host
