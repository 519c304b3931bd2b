// Host facility nbr.
#include "table/impl.h"

namespace host::impl {}  // namespace host::impl
