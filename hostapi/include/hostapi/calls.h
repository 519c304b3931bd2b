// One inline function per host operation, named as the module calls it.
//
// Core operations forward to the table handed over at module start. Host
// library operations go through the library cache: when the library is
// withheld, older than the module needs, or too small to hold the
// operation, the call does nothing and answers a neutral value (zero,
// false, null, or an out-slot left empty); `Icon_Define` answers -1 then.
#pragma once

#include <type_traits>

#include "hostapi/abi.h"

namespace hostapi {

/// The table stored at module start; null before it and after module end.
const HHostTable* Table() noexcept;
void SetTable(const HHostTable* table) noexcept;

/// The module's folder as the host passed it at start (empty when none).
const char* ModuleFolder() noexcept;
void SetModuleFolder(const char* folder) noexcept;

/// The cached table of a host library, or null when it is missing or too old.
const void* Library(int32_t libId, int32_t minVersion) noexcept;
/// Forget every cached library table (module end).
void ResetLibraries() noexcept;

template <class R>
inline R Neutral() noexcept {
  if constexpr (std::is_void_v<R>) {
    return;
  } else {
    return R{};
  }
}

/// True when the facility table `fac` holds the entry at `offset`.
template <class Fac>
inline bool Holds(const Fac* fac, size_t offset) noexcept {
  return fac != nullptr && static_cast<size_t>(fac->size) >= offset + sizeof(void*);
}

}  // namespace hostapi

// Core operations: the facility struct is found from the table member.
#define HOSTAPI_CORE_WRAPPER(fac, name, ret, params, args)                          \
  inline ret name params {                                                          \
    using Fac = std::remove_cv_t<std::remove_pointer_t<decltype(HHostTable::fac)>>; \
    const HHostTable* hostapi_table_ = ::hostapi::Table();                          \
    const Fac* hostapi_fns_ = hostapi_table_ ? hostapi_table_->fac : nullptr;       \
    if (!::hostapi::Holds(hostapi_fns_, offsetof(Fac, name)) ||                     \
        hostapi_fns_->name == nullptr)                                              \
      return ::hostapi::Neutral<ret>();                                             \
    return hostapi_fns_->name args;                                                 \
  }
#define HOSTAPI_EXPAND_CORE(member, Struct, LIST) LIST(HOSTAPI_CORE_WRAPPER)
HOSTAPI_FACILITIES(HOSTAPI_EXPAND_CORE)

// Library operations: `fac` names nothing here; the struct comes from the
// library list, so each library gets its own adaptor below.
#define HOSTAPI_LIB_WRAPPER(Lib, libId, minVersion, name, ret, params, args) \
  inline ret name params {                                                   \
    const Lib* hostapi_fns_ =                                                \
        static_cast<const Lib*>(::hostapi::Library(libId, minVersion));      \
    if (!::hostapi::Holds(hostapi_fns_, offsetof(Lib, name)) ||              \
        hostapi_fns_->name == nullptr)                                       \
      return ::hostapi::Neutral<ret>();                                      \
    return hostapi_fns_->name args;                                          \
  }

#define HOSTAPI_SNAP_WRAPPER(fac, name, ret, params, args) \
  HOSTAPI_LIB_WRAPPER(HSnapLib, HOSTAPI_LIB_SNAP, HOSTAPI_LIB_MIN_VERSION, name, ret, params, args)
#define HOSTAPI_DESC_WRAPPER(fac, name, ret, params, args) \
  HOSTAPI_LIB_WRAPPER(HDescLib, HOSTAPI_LIB_DESC, HOSTAPI_LIB_MIN_VERSION, name, ret, params, args)
#define HOSTAPI_BMPBUTTON_WRAPPER(fac, name, ret, params, args) \
  HOSTAPI_LIB_WRAPPER(HBmpButtonLib, HOSTAPI_LIB_BMPBUTTON, HOSTAPI_LIB_MIN_VERSION, name, ret, params, args)
#define HOSTAPI_PRIO_WRAPPER(fac, name, ret, params, args) \
  HOSTAPI_LIB_WRAPPER(HPrioLib, HOSTAPI_LIB_PRIO, HOSTAPI_LIB_MIN_VERSION, name, ret, params, args)

#define HOSTAPI_VIEWBUF_WRAPPER(fac, name, ret, params, args) \
  HOSTAPI_LIB_WRAPPER(HViewBufLib, HOSTAPI_LIB_VIEWBUF, HOSTAPI_LIB_MIN_VERSION, name, ret, params, args)
#define HOSTAPI_PICK_WRAPPER(fac, name, ret, params, args) \
  HOSTAPI_LIB_WRAPPER(HPickLib, HOSTAPI_LIB_PICK, HOSTAPI_LIB_MIN_VERSION, name, ret, params, args)
#define HOSTAPI_RAY_WRAPPER(fac, name, ret, params, args) \
  HOSTAPI_LIB_WRAPPER(HRayLib, HOSTAPI_LIB_RAY, HOSTAPI_LIB_MIN_VERSION, name, ret, params, args)
#define HOSTAPI_CANVAS_WRAPPER(fac, name, ret, params, args) \
  HOSTAPI_LIB_WRAPPER(HCanvasLib, HOSTAPI_LIB_CANVAS, HOSTAPI_LIB_MIN_VERSION, name, ret, params, args)

#define HOSTAPI_MDL_WRAPPER(fac, name, ret, params, args) \
  HOSTAPI_LIB_WRAPPER(HMdlLib, HOSTAPI_LIB_MDL, HOSTAPI_LIB_MIN_VERSION, name, ret, params, args)
#define HOSTAPI_NGON_WRAPPER(fac, name, ret, params, args) \
  HOSTAPI_LIB_WRAPPER(HNgonLib, HOSTAPI_LIB_NGON, HOSTAPI_LIB_MIN_VERSION, name, ret, params, args)

HOSTAPI_MDL_OPS(HOSTAPI_MDL_WRAPPER)
HOSTAPI_NGON_OPS(HOSTAPI_NGON_WRAPPER)
HOSTAPI_SNAP_OPS(HOSTAPI_SNAP_WRAPPER)
HOSTAPI_VIEWBUF_OPS(HOSTAPI_VIEWBUF_WRAPPER)
HOSTAPI_PICK_OPS(HOSTAPI_PICK_WRAPPER)
HOSTAPI_RAY_OPS(HOSTAPI_RAY_WRAPPER)
HOSTAPI_CANVAS_OPS(HOSTAPI_CANVAS_WRAPPER)
HOSTAPI_DESC_OPS(HOSTAPI_DESC_WRAPPER)
HOSTAPI_BMPBUTTON_OPS(HOSTAPI_BMPBUTTON_WRAPPER)
HOSTAPI_PRIO_OPS(HOSTAPI_PRIO_WRAPPER)

/// Registers an icon cell; answers -1 when the icon library is missing.
inline int32_t Icon_Define(int32_t id, HBitmap* b, int32_t x, int32_t y, int32_t w, int32_t h,
                           int32_t flags) {
  const HIconLib* fns = static_cast<const HIconLib*>(
      ::hostapi::Library(HOSTAPI_LIB_ICON, HOSTAPI_LIB_MIN_VERSION));
  if (!::hostapi::Holds(fns, offsetof(HIconLib, Icon_Define)) || fns->Icon_Define == nullptr)
    return -1;
  return fns->Icon_Define(id, b, x, y, w, h, flags);
}

// The module's folder, kept at start, as a host path (backslash separated).
void Path_PluginFolder(HPath* out);
