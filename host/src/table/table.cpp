// The function table and host libraries handed to the module.
//
// Every entry is a noexcept trampoline around host::impl: a fault raised by
// the implementation (a bad handle, a misuse) becomes a recorded host error
// and the operation's neutral answer, never an exception across the module
// boundary.
#include "table/table.h"

#include <type_traits>

#include "table/impl.h"

namespace host {
namespace {

// The answer a trampoline returns after catching a failure: a value-initialised R, such as 0,
// false, null or a zeroed struct; for void, nothing.
template <class R>
R neutral() {
  if constexpr (std::is_void_v<R>) {
    return;
  } else {
    return R{};
  }
}

// Defines tramp_<name> with the entry's own signature. With tracing on, the name is recorded
// before the call. Any exception becomes a host error naming the entry, and control falls through
// to neutral<ret>().
#define HOST_TRAMPOLINE(fac, name, ret, params, args)                     \
  ret tramp_##name params noexcept {                                      \
    try {                                                                 \
      if (state().options.trace) record(#name);                           \
      return impl::name args;                                             \
    } catch (const std::exception& hostFailure) {                         \
      hostError(std::string(#name) + ": " + hostFailure.what());          \
    } catch (...) {                                                       \
      hostError(std::string(#name) + ": unknown failure");                \
    }                                                                     \
    return neutral<ret>();                                                \
  }
// Each facility list and each library list is expanded once through HOST_TRAMPOLINE, giving one
// trampoline per entry.
#define HOST_TRAMPOLINES_FACILITY(member, Struct, LIST) LIST(HOST_TRAMPOLINE)
HOSTAPI_FACILITIES(HOST_TRAMPOLINES_FACILITY)
#define HOST_TRAMPOLINES_LIBRARY(Struct, LIST, id) LIST(HOST_TRAMPOLINE)
HOSTAPI_LIBRARIES(HOST_TRAMPOLINES_LIBRARY)

#define HOST_TABLE_ENTRY(fac, name, ret, params, args) t.name = &tramp_##name;

#define HOST_MAKE_FACILITY(member, Struct, LIST) \
  Struct make_##Struct() {                       \
    Struct t{};                                  \
    t.size = sizeof(Struct);                     \
    LIST(HOST_TABLE_ENTRY)                       \
    return t;                                    \
  }                                              \
  const Struct g_##Struct = make_##Struct();
HOSTAPI_FACILITIES(HOST_MAKE_FACILITY)

#define HOST_MAKE_LIBRARY(Struct, LIST, id) \
  Struct make_##Struct() {                  \
    Struct t{};                             \
    t.size = sizeof(Struct);                \
    t.version = 1;                          \
    LIST(HOST_TABLE_ENTRY)                  \
    return t;                               \
  }                                         \
  Struct g_##Struct = make_##Struct();
HOSTAPI_LIBRARIES(HOST_MAKE_LIBRARY)

const void* lookupLibrary(int32_t libId) noexcept {
  // Null comes back when there is no host state, when the library is withheld by the options, or
  // after a failure. Every lookup made with state is recorded.
  try {
    if (!hasState()) return nullptr;
    const HostOptions& o = state().options;
    // An id absent from the options leaves a default-constructed option.
    LibraryOption option;
    if (auto it = o.libraries.find(libId); it != o.libraries.end()) option = it->second;
    record("libLookup " + std::to_string(libId) + (option.present ? "" : " (withheld)"));
    if (!option.present) return nullptr;
#define HOST_LOOKUP(Struct, LIST, id) \
    if (libId == (id)) {              \
      g_##Struct.version = option.version; \
      return &g_##Struct;             \
    }
    // A matching id writes the option's version into the shared global library struct before
    // returning it, so every holder of that pointer sees the version from the latest lookup. An id
    // matching no library falls through to null.
    HOSTAPI_LIBRARIES(HOST_LOOKUP)
#undef HOST_LOOKUP
  } catch (...) {
    // catch (...) also takes std::exception, so no failure crosses the noexcept boundary.
    hostError("libLookup: unknown failure");
  }
  return nullptr;
}

}  // namespace

// Each call gives a new table value, but its facility members point at the same const globals
// built during static initialisation. The API version is stored as given, without checking.
HHostTable makeTable(int32_t apiVersion) {
  HHostTable t{};
  t.apiVersion = apiVersion;
  t.size = sizeof(HHostTable);
#define HOST_TABLE_MEMBER(member, Struct, LIST) t.member = &g_##Struct;
  HOSTAPI_FACILITIES(HOST_TABLE_MEMBER)
#undef HOST_TABLE_MEMBER
  t.libLookup = &lookupLibrary;
  return t;
}

}  // namespace host
