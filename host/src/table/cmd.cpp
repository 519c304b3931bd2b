// Host facility cmd.
#include "table/impl.h"

namespace host::impl {}  // namespace host::impl
