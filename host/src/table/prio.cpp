// Priority records.
#include "table/impl.h"

namespace host::impl {

// Sets one of the record's four slots, 0 to 3. A null record or another index faults.
void Prio_Put(HPriority* p, int32_t element, int32_t value) {
  if (p == nullptr) fault("null priority record");
  if (element < 0 || element > 3) fault("priority element out of range");
  p->element[element] = value;
}

}  // namespace host::impl
