// Declarations of the host's implementation of every operation. Each
// facility file defines its operations in namespace host::impl with exactly
// the signature of the operation list; table.cpp wraps them in noexcept
// trampolines and assembles the function table.
#pragma once

#include "core.h"
#include "hostapi/ops.h"

namespace host::impl {

#define HOST_IMPL_DECLARE(fac, name, ret, params, args) ret name params;
#define HOST_IMPL_DECLARE_FACILITY(member, Struct, LIST) LIST(HOST_IMPL_DECLARE)
HOSTAPI_FACILITIES(HOST_IMPL_DECLARE_FACILITY)
#define HOST_IMPL_DECLARE_LIBRARY(Struct, LIST, id) LIST(HOST_IMPL_DECLARE)
HOSTAPI_LIBRARIES(HOST_IMPL_DECLARE_LIBRARY)
#undef HOST_IMPL_DECLARE_LIBRARY
#undef HOST_IMPL_DECLARE_FACILITY
#undef HOST_IMPL_DECLARE

}  // namespace host::impl
