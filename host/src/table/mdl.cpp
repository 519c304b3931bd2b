// Host facility mdl.
#include "table/impl.h"

namespace host::impl {}  // namespace host::impl
