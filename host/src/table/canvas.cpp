// Host library canvas.
#include "table/impl.h"

namespace host::impl {}  // namespace host::impl
