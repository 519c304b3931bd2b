// Editor views.
#include "scene/scene.h"
#include "table/impl.h"

namespace host::impl {

int32_t View_Projection(HView* view) { return viewOf(view).projection; }

}  // namespace host::impl
