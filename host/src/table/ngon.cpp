// Host facility ngon.
#include "table/impl.h"

namespace host::impl {}  // namespace host::impl
