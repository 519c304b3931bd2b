// Host library ray.
#include "table/impl.h"

namespace host::impl {}  // namespace host::impl
