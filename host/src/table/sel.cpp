// Host facility sel.
#include "table/impl.h"

namespace host::impl {}  // namespace host::impl
